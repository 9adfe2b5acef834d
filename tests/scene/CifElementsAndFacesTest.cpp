// Which element each atom of a CIF file is, and how its symmetry copies near
// the cell faces are drawn, each file loaded through the scene as the window
// loads it.  Each case checks the spheres of the display range 0..1 on
// every axis, counted by element, and the messages shown.
#include "ElementTableEnvironment.h"
#include "FakeMessages.h"

#include "scene/ModelOpenGL.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::filesystem::path Case(const std::string& name) {
  return std::filesystem::path(LUMIVANE_TEST_DATA) / "cif-cases" / name;
}

struct Drawn {
  const char* file;
  std::map<int, std::int64_t> spheresByElement;  // -1: naming no element
  std::vector<std::string> messages;
};

void PrintTo(const Drawn& d, std::ostream* os) { *os << d.file; }

class CifElementsAndFaces : public ::testing::TestWithParam<Drawn> {};

TEST_P(CifElementsAndFaces, SpheresByElementAndMessages) {
  const Drawn& d = GetParam();
  FakeMessages messages;
  ModelOpenGL s;
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, Case(d.file), true));
  ASSERT_TRUE(s.HQAtoms);
  std::map<int, std::int64_t> drawn;
  for (const Atom& a : s.RenderAtoms()) ++drawn[a.Type];
  EXPECT_EQ(drawn, d.spheresByElement);
  std::int64_t total = 0;
  for (const auto& [element, count] : d.spheresByElement) total += count;
  EXPECT_EQ(s.HQAtoms->GetSize(), total);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), total);
  EXPECT_EQ(messages.shown, d.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CifElementsAndFaces,
    ::testing::Values(
        // No type-symbol column: H2A is hydrogen, C1A carbon, O-H oxygen, each
        // with its image under -1; FeT names no element and is drawn once.
        Drawn{"labels_no_type_symbol.cif",
              {{1, 2}, {6, 2}, {8, 2}, {-1, 1}},
              {"1 atom of the CIF file \"labels_no_type_symbol.cif\" names no element the program knows (FeT); it "
               "is drawn once, without its symmetry copies."}},
        // Iron sites FeT and FeM and water OW1 drawn once each, O1 twice; the
        // message names the first two.
        Drawn{"unknown_sites.cif",
              {{8, 2}, {-1, 3}},
              {"3 atoms of the CIF file \"unknown_sites.cif\" name no element the program knows (FeT, FeM, "
               "\u2026); they are drawn once, without their symmetry copies."}},
        // Atoms 0.001 from a face, and their images 0.001 from the face
        // across, stay off the faces whichever face they are near: two
        // spheres each, none doubled on the faces.
        Drawn{"face_inversion.cif", {{11, 2}, {17, 2}, {19, 2}}, {}},
        // The same reached by a translation of 1/2 (0.501 + 1/2, 0.499 + 1/2).
        Drawn{"face_centring.cif", {{11, 2}, {17, 2}}, {}}),
    [](const ::testing::TestParamInfo<Drawn>& info) {
      std::string name;
      for (const char* c = info.param.file; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
