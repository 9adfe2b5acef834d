// Space-group names from the suite's Symmetry file, and operation counts.
#include "crystal/mSymmetry.h"
#include "platform/Globals.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An empty or blank string counts as one operation. Otherwise the count is the number of ';' plus
// one, so a trailing ';' adds an operation.
TEST(DataNo, CountsOperations) {
  EXPECT_EQ(mSymmetry::Data_No(""), 1);
  EXPECT_EQ(mSymmetry::Data_No("   \r\n"), 1);
  EXPECT_EQ(mSymmetry::Data_No("x,y,z"), 1);
  EXPECT_EQ(mSymmetry::Data_No("x,y,z;-x,-y,-z"), 2);
  EXPECT_EQ(mSymmetry::Data_No("x,y,z;-x,-y,-z;"), 3);
  EXPECT_EQ(mSymmetry::Data_No(";"), 2);
}

class SymmetryFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder name carries the process id and the test name, so runs in parallel do not share a
    // file.
    dir_ = fs::temp_directory_path() /
           ("lumivane-symmetry-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    file_ = dir_ / "Symmetry";
  }
  void TearDown() override {
    // The global path is cleared here so that later tests do not read this test's file.
    mGlobals::gSymmetryFile.clear();
    fs::remove_all(dir_);
  }
  void Write(const std::string& text) {
    // Binary mode writes line ends exactly as given, which LineEndsOfEveryKind depends on.
    std::ofstream out(file_, std::ios::binary);
    out << text;
  }
  std::string Name(std::string_view no, bool cif = false) { return mSymmetry::GetSymmetryName(file_, no, cif); }

  fs::path dir_;
  fs::path file_;
};

// The number sits right-aligned in columns 1 to 4 and the name starts at column 14. The number
// must match exactly ("062" and "62 " do not), the first matching line wins, and the name ends at
// the next blank.
TEST_F(SymmetryFile, LooksUpTheNumberInColumnsOneToFour) {
  Write("  61         Pbca\n"
        "  62         Pnma  orthorhombic\n"
        "  62         Pbnm\n"
        "  63\n"
        "  64          Cmca\n");
  EXPECT_EQ(Name("62"), "62: Pnma");
  EXPECT_EQ(Name("62", true), "cif (62): Pnma");
  EXPECT_EQ(Name("61"), "61: Pbca");
  EXPECT_EQ(Name("062"), "");
  EXPECT_EQ(Name("62 "), "");
  EXPECT_EQ(Name("99"), "");
  EXPECT_EQ(Name("63"), "63: ");  // a line shorter than 14 characters
  EXPECT_EQ(Name("64"), "64: ");  // a blank in column 14
}

// A lone \r, \r\n, and no line end at all each end a line.
TEST_F(SymmetryFile, LineEndsOfEveryKind) {
  Write("   1         P1\r   2         P-1\r\n   3         P2");
  EXPECT_EQ(Name("1"), "1: P1");
  EXPECT_EQ(Name("2"), "2: P-1");
  EXPECT_EQ(Name("3"), "3: P2");  // no line end at all: runs to the end
}

// A number that is not positive, or not a number, gives "999: Special" even with the cif flag. No
// exception is thrown, which shows the missing file is never opened.
TEST_F(SymmetryFile, NoNumberMeansSpecialWithoutTouchingTheFile) {
  // The file does not exist.
  for (const char* no : {"0", "", "abc", " 0"}) {
    EXPECT_EQ(Name(no), "999: Special") << no;
    EXPECT_EQ(Name(no, true), "999: Special") << no;
  }
}

// A missing file, a folder in its place and an empty path each throw RuntimeException.
TEST_F(SymmetryFile, MissingFileOrFolder) {
  try {
    Name("62");
    FAIL() << "no exception";
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message, "Symmetry file not found.");
  }
  fs::create_directories(file_);
  EXPECT_THROW(Name("62"), RuntimeException);
  EXPECT_THROW(mSymmetry::GetSymmetryName(fs::path(), "62", false), RuntimeException);
}

TEST_F(SymmetryFile, UnreadableFile) {
  // Permission bits do not stop root from reading, so the test cannot fail the open as root.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  Write("  62         Pnma\n");
  fs::permissions(file_, fs::perms::none);
  try {
    Name("62");
    FAIL() << "no exception";
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message, "Couldn't open Symmetry file.");
  }
}

// The overload without a path reads mGlobals::gSymmetryFile.
TEST_F(SymmetryFile, TheGlobalSymmetryFileIsUsed) {
  Write("   2         P-1\n");
  mGlobals::gSymmetryFile = file_;
  EXPECT_EQ(mSymmetry::GetSymmetryName("2", true), "cif (2): P-1");
}

TEST(FormatSymmetryLineToName, Parts) {
  EXPECT_EQ(mSymmetry::FormatSymmetryLineToName(" 225         Fm-3m", false), "225: Fm-3m");
  // Here column 14 is a blank, so the name is empty even though text follows. An empty line gives
  // ": ".
  EXPECT_EQ(mSymmetry::FormatSymmetryLineToName("225           Fm-3m", true), "cif (225): ");
  EXPECT_EQ(mSymmetry::FormatSymmetryLineToName("", false), ": ");
}

// The table the build lays out beside the program.
TEST(SuiteSymmetryTable, HoldsAllSpaceGroups) {
  // The table beside the built program must give a non-empty name for each number from 1 to 230,
  // and all 230 names must differ. 231 must not be found.
  const fs::path table = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
  ASSERT_TRUE(fs::is_regular_file(table));
  std::set<std::string> names;
  for (int n = 1; n <= 230; ++n) {
    const std::string name = mSymmetry::GetSymmetryName(table, std::to_string(n), false);
    const std::string head = std::to_string(n) + ": ";
    ASSERT_EQ(name.rfind(head, 0), 0u) << n;
    EXPECT_GT(name.size(), head.size()) << n;
    names.insert(name.substr(head.size()));
  }
  EXPECT_EQ(names.size(), 230u);
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "1", false), "1: P1");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "14", false), "14: P2_1/c");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "62", true), "cif (62): Pnma");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "136", false), "136: P4_2/mnm");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "194", false), "194: P6_3/mmc");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "216", false), "216: F-43m");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "225", false), "225: Fm-3m");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "227", false), "227: Fd-3m");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "230", false), "230: Ia-3d");
  EXPECT_EQ(mSymmetry::GetSymmetryName(table, "231", false), "");
}

}  // namespace
