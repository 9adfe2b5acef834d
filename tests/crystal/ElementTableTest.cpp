// The element table, the element list of a model, and the Element record.
#include "crystal/Element.h"
#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "platform/RuntimeException.h"

#include "ChildDeadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// InitAtom runs before each test, so every TEST_F sees a built table.
class ElementTable : public ::testing::Test {
protected:
  void SetUp() override { mAtom::InitAtom(); }
};

Atom AtomOfType(int type) {
  Atom a;
  a.Type = type;
  return a;
}

// The threadsafe style re-runs the test binary for the child, so the child starts before any
// fixture has called InitAtom.
TEST(ElementTableBeforeInit, LookupsBeforeTheTableIsBuilt) {
  // Runs in a fresh process, where InitAtom has not been called yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const childdeadline::DeathTestDeadline deadline;
  // The child exits with 0 only when both name lookups are empty and AtomNameToNo throws
  // NilObjectException. It exits with 2 if it throws but a lookup was not empty, and with 1 if it
  // does not throw.
  EXPECT_EXIT(
      {
        const bool emptyName = mAtom::AtomNoToName(26).empty() && mAtom::kAtomNameList().empty();
        try {
          mAtom::AtomNameToNo("Fe");
        } catch (const NilObjectException&) {
          std::exit(emptyName ? 0 : 2);
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The letters of the label, taken together and in either case, must spell a symbol. Digits, signs
// and spaces are skipped, so "2Si-" gives 14. "Ca1a" (letters Caa) and "OW1" give -1, as does a
// label with no letters.
TEST_F(ElementTable, AtomNameToNoReadsTheLettersOfALabel) {
  const struct {
    const char* label;
    int number;
  } cases[] = {
      {"Fe2+", 26}, {"FE", 26}, {"fe1", 26}, {"O1", 8},  {"Cl1", 17}, {"U", 92}, {"H", 1},
      {"Ca1a", -1}, {"OW1", -1}, {"CA", 20}, {"CO", 27}, {"12", -1},  {"?", -1}, {"", -1},
      {"2Si-", 14}, {"Zr 3", 40}, {"Xx", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(mAtom::AtomNameToNo(c.label), c.number) << '"' << c.label << '"';
}

TEST_F(ElementTable, AtomNoToNameAndTheNameList) {
  EXPECT_EQ(mAtom::AtomNoToName(1), "H");
  EXPECT_EQ(mAtom::AtomNoToName(26), "Fe");
  EXPECT_EQ(mAtom::AtomNoToName(92), "U");
  EXPECT_EQ(mAtom::AtomNoToName(0), "");
  EXPECT_EQ(mAtom::AtomNoToName(93), "");
  EXPECT_EQ(mAtom::AtomNoToName(-1), "");

  // The name list has 93 entries with an empty entry 0, so names[n] is the symbol of element n.
  EXPECT_EQ(mAtom::kAtomNames.size(), 262u);
  const auto& names = mAtom::kAtomNameList();
  ASSERT_EQ(names.size(), 93u);
  EXPECT_EQ(names[0], "");
  // Every symbol maps back to its own number.
  for (int n = 1; n <= 92; ++n) EXPECT_EQ(mAtom::AtomNameToNo(names[static_cast<std::size_t>(n)]), n);
}

// Eight threads each call InitAtom and look up a label 200 times. Every lookup must succeed, so
// building the table again must not disturb readers, and it must leave the same table behind.
TEST_F(ElementTable, InitAtomAgainFromManyThreadsKeepsTheSameTable) {
  std::vector<std::thread> threads;
  std::vector<int> results(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &results] {
      for (int k = 0; k < 200; ++k) {
        mAtom::InitAtom();
        results[static_cast<std::size_t>(t)] += mAtom::AtomNameToNo("Si4+") == 14 ? 1 : 0;
      }
    });
  for (auto& th : threads) th.join();
  for (int r : results) EXPECT_EQ(r, 200);
  EXPECT_EQ(mAtom::kAtomNameList().size(), 93u);
  EXPECT_EQ(mAtom::AtomNoToName(8), "O");
}

// The types appear in order of first appearance with repeats dropped, and -1 is kept as an entry.
// The entry for 99 that was there before is gone.
TEST_F(ElementTable, MakeElementListInOrderOfFirstAppearance) {
  std::vector<Atom> atoms;
  for (int type : {8, 14, 8, 26, -1, 14}) atoms.push_back(AtomOfType(type));
  std::vector<Element> elements{Element{99, {}, 3.0f}};
  const Element* storage = nullptr;
  elements.reserve(8);
  storage = elements.data();

  mAtom::MakeElementList(elements, atoms);

  ASSERT_EQ(elements.size(), 4u);
  // reserve(8) leaves room for the four entries, so an unchanged data pointer shows the list is
  // filled into the caller's vector rather than replaced.
  EXPECT_EQ(elements.data(), storage);  // the caller's array, filled in place
  const int numbers[] = {8, 14, 26, -1};
  const std::uint32_t colours[] = {0xF00000, 0x00F000, 0x0080F0, 0xF08000};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(elements[k].Element, numbers[k]);
    EXPECT_EQ(elements[k].myColor.ToRGB(), colours[k]);
    // Each new entry gets Size 0.5 and the colour at its position in the palette.
    EXPECT_EQ(elements[k].Size, 0.5f);
  }
}

TEST_F(ElementTable, SeventeenElementsWrapTheColours) {
  std::vector<Atom> atoms;
  for (int type = 1; type <= 17; ++type) atoms.push_back(AtomOfType(type));
  std::vector<Element> elements;
  mAtom::MakeElementList(elements, atoms);
  ASSERT_EQ(elements.size(), 17u);
  const std::uint32_t table[16] = {0xF00000, 0x00F000, 0x0080F0, 0xF08000, 0xF00080, 0x00F080,
                                   0x80F000, 0xF0F000, 0x00F0F0, 0xF000F0, 0x800080, 0x008080,
                                   0x808000, 0x8080F0, 0xF08080, 0x80F080};
  // The seventeenth element takes palette entry 0 again (16 % 16).
  for (std::size_t k = 0; k < 17; ++k) EXPECT_EQ(elements[k].myColor.ToRGB(), table[k % 16]) << k;
  // mAtom::myColor exposes the same palette that the entries' colours come from.
  EXPECT_EQ(mAtom::myColor()[13], (Color{128, 128, 240}));

  // An empty atom list leaves an empty element list.
  mAtom::MakeElementList(elements, {});
  EXPECT_TRUE(elements.empty());
}

TEST_F(ElementTable, FindAndAddElements) {
  std::vector<Element> elements;
  // A missing element gives index 0, the same as a match in the first slot; FindElement's nullptr
  // tells the two apart.
  EXPECT_EQ(mAtom::FindElementIndex(elements, 8), 0u);
  EXPECT_EQ(mAtom::FindElement(elements, 8), nullptr);

  EXPECT_TRUE(mAtom::AddElement(elements, Element{8, Color::FromRGB(0xF00000), 0.5f}));
  EXPECT_TRUE(mAtom::AddElement(elements, Element{14, Color::FromRGB(0x00F000), 0.5f}));
  // A second entry for element 8 is refused, and the first entry keeps its Size.
  EXPECT_FALSE(mAtom::AddElement(elements, Element{8, Color::FromRGB(0x0000FF), 2.0f}));
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].Size, 0.5f);

  EXPECT_EQ(mAtom::FindElementIndex(elements, 14), 1u);
  EXPECT_EQ(mAtom::FindElementIndex(elements, 26), 0u);
  Element* found = mAtom::FindElement(elements, 14);
  // The pointer aims into the vector, so edits through it change the list. It stays valid only
  // until the vector reallocates.
  ASSERT_EQ(found, &elements[1]);  // the entry itself
  found->Size = 1.25f;
  EXPECT_EQ(elements[1].Size, 1.25f);
}

TEST_F(ElementTable, ElementCompareAndCopy) {
  const Element a{26, Color::FromRGB(0xF08000), 0.5f};
  Element b = a;
  // Compare looks at Size and at each colour channel; a change of Blue alone makes it false.
  EXPECT_TRUE(a.Compare(b));
  b.Size = 0.75f;
  EXPECT_FALSE(a.Compare(b));
  b.Copy(a);
  EXPECT_TRUE(a.Compare(b));
  b.myColor.Blue = 1;
  EXPECT_FALSE(a.Compare(b));

  const Element fresh;
  EXPECT_EQ(fresh.Element, 0);
  EXPECT_EQ(fresh.myColor.ToRGB(), 0u);
  EXPECT_EQ(fresh.Size, 0.0f);
}

// Expanding the cell adds images of the same types after the source atoms. Rebuilding the element
// list afterwards must give the same entries in the same order.
TEST_F(ElementTable, ModelElementListSurvivesTheExpansion) {
  Model model;
  model.Atoms = {Atom{.Name = "Na1", .Type = 11, .X = 0, .Y = 0, .Z = 0},
                 Atom{.Name = "Cl1", .Type = 17, .X = 0.5, .Y = 0.5, .Z = 0.5}};
  model.InitElementList();
  const std::vector<Element> before = model.Elements;
  model.InitSymmetry(1, "x,y,z;-x,-y,-z;x+1/2,y+1/2,z");
  model.CreateAtomsFromSymmetry(model.Atoms, false);
  EXPECT_EQ(model.Atoms.size(), 4u);
  model.InitElementList();
  ASSERT_EQ(model.Elements.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_TRUE(model.Elements[k].Compare(before[k]));
}

}  // namespace
