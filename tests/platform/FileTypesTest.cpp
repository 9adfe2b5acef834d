/*
 * Tests the file type tables FileTypes1 and typesFiles and the path helpers in platform.
 * Initialize builds a table's members in a fixed order, Members returns that list, and each
 * accessor returns a reference into it. ToString gives filter text, and + joins types into a
 * FileTypeFilter whose ToString separates entries with ";;". The path helpers judge a file by the
 * extension after the last period of its final name, in any case.
 */
#include "platform/FileTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One expected table member: display name, extension with its leading period, and Mac type and
// creator codes compared as plain strings, where empty means none.
struct Row {
  const char* name;
  const char* ext;
  const char* type;
  const char* creator;
};

// The sizes are asserted first so that members[i] stays in range. SCOPED_TRACE names the row in
// any failure below it.
void ExpectMembers(const std::vector<FileType>& members, const std::vector<Row>& rows) {
  ASSERT_EQ(members.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(members[i].Name, rows[i].name);
    EXPECT_EQ(members[i].Extensions, rows[i].ext);
    EXPECT_EQ(members[i].MacType, rows[i].type);
    EXPECT_EQ(members[i].MacCreator, rows[i].creator);
  }
}

// Initialize must run before Members is read; the rows give the exact build order.
TEST(FileTypes, DocumentSetInBuildOrder) {
  FileTypes1::Initialize();
  ExpectMembers(FileTypes1::Members(), {
                                           {"WorkSheet1", ".WS1", "*WS1", "EM*1"},
                                           {"CIF", ".cif", "TEXT", ""},
                                       });
}

TEST(FileTypes, PictureSetInBuildOrderWithOddCodesKept) {
  typesFiles::Initialize();
  ExpectMembers(typesFiles::Members(),
                {
                    {"BMP", ".bmp", "BMPf", "ogle"},
                    {"GIF", ".gif", "GIFf", "prvw"},
                    {"JPEG", ".jpg", "JPEG", "prvw"},
                    {"PNG", ".png", "PNGf", "ogle"},
                    {"TIFF", ".tif", "TIFF", "????"},
                    {"PICT", ".pct", "PICT", "ttxt"},
                    {"Text File", ".txt", "TEXT", "????"},
                    {"GFX", ".gfx", "GFX", "?????"},
                    {"Portable Floatmap File", ".pfm", "", ""},
                    {"Comma Separated Values File", ".csv", "", ""},
                });
}

// Identity checks: PNG is Members()[3] and CIF is Members()[1]. Calling Initialize again must
// leave CIF at that same address.
TEST(FileTypes, AccessorsReturnTheSameObjectEveryCall) {
  EXPECT_EQ(&typesFiles::PNG(), &typesFiles::PNG());
  EXPECT_EQ(&FileTypes1::CIF(), &FileTypes1::CIF());
  EXPECT_EQ(&typesFiles::PNG(), &typesFiles::Members()[3]);
  EXPECT_EQ(typesFiles::JPEG().Name, "JPEG");
  EXPECT_EQ(typesFiles::TIFF().Name, "TIFF");
  EXPECT_EQ(typesFiles::PICT().Extensions, ".pct");
  EXPECT_EQ(FileTypes1::CIF().Extensions, ".cif");
  FileTypes1::Initialize();  // a second build changes nothing
  EXPECT_EQ(&FileTypes1::CIF(), &FileTypes1::Members()[1]);
}

TEST(FileTypes, StringFormAndJoinedFilter) {
  // The string form is the name, then the extension in lower and upper case, each with "*". For
  // example, ".WS1" gives "*.ws1 *.WS1".
  EXPECT_EQ(FileTypes1::CIF().ToString(), "CIF (*.cif *.CIF)");
  EXPECT_EQ(FileTypes1::Members()[0].ToString(), "WorkSheet1 (*.ws1 *.WS1)");
  // Chained + keeps the operands in order, so the filter holds four types and prints them in that
  // order.
  const FileTypeFilter filter =
      typesFiles::PNG() + typesFiles::JPEG() + typesFiles::TIFF() + typesFiles::PICT();
  ASSERT_EQ(filter.Types.size(), 4u);
  EXPECT_EQ(filter.ToString(),
            "PNG (*.png *.PNG);;JPEG (*.jpg *.JPG);;TIFF (*.tif *.TIF);;PICT (*.pct *.PCT)");
  EXPECT_EQ(FileTypeFilter(FileTypes1::CIF()).ToString(), FileTypes1::CIF().ToString());
}

// ".cif.txt" ends in ".txt", and "/data.cif/quartz" has its period in a folder name, so neither
// matches.
TEST(FileTypes, DropAcceptsOnlyTheCifKind) {
  const FileType& cif = FileTypes1::CIF();
  EXPECT_TRUE(cif.Matches("/data/quartz.cif"));
  EXPECT_TRUE(cif.Matches("/data/QUARTZ.CIF"));
  EXPECT_FALSE(cif.Matches("/data/quartz.cif.txt"));
  EXPECT_FALSE(cif.Matches("/data.cif/quartz"));  // a period in a folder name is not an extension
}

struct ModelFileCase {
  const char* path;
  bool model;
};

// Shown by gtest for GetParam(): the path and the expected answer.
void PrintTo(const ModelFileCase& c, std::ostream* os) {
  *os << '"' << c.path << "\" " << (c.model ? "is a model file" : "is not a model file");
}

class ModelFileTest : public ::testing::TestWithParam<ModelFileCase> {};

// The path as a test name: "/data/quartz.cif" -> "data_quartz_cif".
std::string ModelFileCaseName(const ::testing::TestParamInfo<ModelFileCase>& info) {
  // Each byte that is not a letter or digit becomes '_'. The cast to unsigned char keeps isalnum
  // defined for bytes above 127. Leading underscores are then dropped, so "/data/quartz.cif" gives
  // "data_quartz_cif". The empty path finds no other character and is named "NoPath".
  std::string name;
  for (const char* c = info.param.path; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  const auto first = name.find_first_not_of('_');
  return first == std::string::npos ? "NoPath" : name.substr(first);
}

TEST_P(ModelFileTest, ByExtensionInAnyCase) {
  EXPECT_EQ(platform::IsModelFile(GetParam().path), GetParam().model) << GetParam().path;
}

// "/data/quartz." ends in a bare period, and "quartz.cif.png" ends in ".png", so neither counts as
// a model file.
INSTANTIATE_TEST_SUITE_P(FileTypes, ModelFileTest,
                         ::testing::Values(ModelFileCase{"/data/quartz.cif", true},
                                           ModelFileCase{"/data/QUARTZ.CIF", true},
                                           ModelFileCase{"/data/Quartz.Cif", true},
                                           ModelFileCase{"/data/my.model.cIf", true},
                                           ModelFileCase{"/data/quartz.txt", false},
                                           ModelFileCase{"/data/quartz", false},
                                           ModelFileCase{"/data.cif/quartz", false},
                                           ModelFileCase{"/data/quartz.", false},
                                           ModelFileCase{"/data/quartz.cif.png", false},
                                           ModelFileCase{"", false}),
                         ModelFileCaseName);

// Here macType gives "" for an existing path and a missing one alike. SetMacTypeCreator reports
// success even for an empty path or a missing folder.
TEST(FileTypes, LinuxFilesHaveNoMacTypeAndWritingOneSucceeds) {
  EXPECT_EQ(platform::macType("/data/quartz.cif"), "");
  EXPECT_EQ(platform::macType("/no/such/file"), "");
  EXPECT_TRUE(platform::SetMacTypeCreator("/data/view.png", "PNGf", "ogle"));
  EXPECT_TRUE(platform::SetMacTypeCreator("/no/such/folder/x.WS1", "*WS1", "EM*1"));
  EXPECT_TRUE(platform::SetMacTypeCreator("", "", ""));
}

// A name that starts with a period counts wholly as its extension, as ".hidden" shows. A trailing
// period yields ".". EqualsIgnoringCase is false when the lengths differ.
TEST(FileTypes, NameExtensionLooksAtTheLastPeriodOfTheName) {
  EXPECT_EQ(platform::NameExtension("quartz.cif"), ".cif");
  EXPECT_EQ(platform::NameExtension("/a/my.model.cif"), ".cif");
  EXPECT_EQ(platform::NameExtension("/a.b/README"), "");
  EXPECT_EQ(platform::NameExtension("name."), ".");
  EXPECT_EQ(platform::NameExtension("/x/.hidden"), ".hidden");
  EXPECT_TRUE(platform::EqualsIgnoringCase(".Cif", ".cIF"));
  EXPECT_FALSE(platform::EqualsIgnoringCase(".cif", ".ci"));
}

}  // namespace
