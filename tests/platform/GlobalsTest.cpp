// The suite's folder globals.
#include "platform/Globals.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture: each test starts and ends with released globals and a fresh scratch folder holding
// Documents and Preferences, so tests neither see each other's state nor touch the real user
// folders.
class Globals : public ::testing::Test {
protected:
  void SetUp() override {
    mGlobals::ReleaseGlobals();
    // The process id in the name keeps parallel test processes from sharing, and deleting, one
    // scratch folder; remove_all first clears anything left by an earlier run that died before
    // TearDown.
    temp_ = fs::temp_directory_path() / ("lumivane-globals-" + std::to_string(::getpid()));
    fs::remove_all(temp_);
    fs::create_directories(temp_ / "Documents");
    fs::create_directories(temp_ / "Preferences");
  }
  void TearDown() override {
    mGlobals::ReleaseGlobals();
    fs::remove_all(temp_);
  }
  // Builds Places with no system version, the given program folder and the scratch Documents and
  // Preferences folders; tests that need a version or an empty field change the returned value.
  mGlobals::Places PlacesFor(const fs::path& myFolder) const {
    return {std::nullopt, myFolder, temp_ / "Documents", temp_ / "Preferences"};
  }
  fs::path temp_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  // Saves the variable's current value, if any, before changing it; a null value unsets the
  // variable. The destructor restores the saved value or unsets it again, so every environment
  // change ends with its scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

private:
  // Only the caller's pointer is kept, not a copy, so the name passed in must outlive the object;
  // the string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

} // namespace

// The suite folder is the parent of the program folder, with a trailing slash ignored:
// "/Suite/Programs/" gives "/Suite". Documents, Resources, Programs, Programs64 and the symmetry
// file hang off that suite folder, while the preference file comes from the Preferences place.
TEST_F(Globals, SuiteLayoutBesideTheProgramsFolder) {
  struct Case { const char* myFolder; const char* suite; };
  for (Case c : {Case{"/Suite/Programs", "/Suite"}, Case{"/Suite/Programs/", "/Suite"},
                 Case{"/opt/Pelmora Suite/Programs", "/opt/Pelmora Suite"},
                 Case{"/", "/"}}) {
    SCOPED_TRACE(c.myFolder);
    mGlobals::InitGlobalsFrom(PlacesFor(c.myFolder));
    fs::path suite = c.suite;
    EXPECT_EQ(mGlobals::gDocumentationFolder, suite / "Documents");
    EXPECT_EQ(mGlobals::gResourcesFolder, suite / "Resources");
    EXPECT_EQ(mGlobals::gProgramsFolder, suite / "Programs");
    EXPECT_EQ(mGlobals::gPrograms64Folder, suite / "Programs64");
    EXPECT_EQ(mGlobals::gSymmetryFile, suite / "Resources" / "Symmetry");
    EXPECT_EQ(mGlobals::gPreferenceFile, temp_ / "Preferences" / "Pelmora.ini");
  }
  // Compares the text form too, so the joined path must read with a single leading slash.
  EXPECT_EQ(mGlobals::gSymmetryFile.string(), "/Resources/Symmetry");
  EXPECT_EQ(mGlobals::gMyFolder, fs::path("/"));
}

TEST_F(Globals, BuildTreeIsLaidOutAsASuite) {
  // LUMIVANE_SUITE_DIR is a macro naming the build tree's suite folder; unlike the made-up paths
  // above, its Resources folder must really exist.
  const fs::path suite = LUMIVANE_SUITE_DIR;
  mGlobals::InitGlobalsFrom(PlacesFor(suite / "Programs"));
  EXPECT_EQ(mGlobals::gSymmetryFile, suite / "Resources" / "Symmetry");
  EXPECT_TRUE(fs::is_directory(mGlobals::gResourcesFolder));
}

// InitGlobalsFrom only computes paths: neither the absent suite folder nor the preference file is
// created.
TEST_F(Globals, MissingFoldersAreNamedButNotCreated) {
  const fs::path myFolder = temp_ / "Suite" / "Programs";
  mGlobals::InitGlobalsFrom(PlacesFor(myFolder));
  EXPECT_EQ(mGlobals::gResourcesFolder, temp_ / "Suite" / "Resources");
  EXPECT_EQ(mGlobals::gSymmetryFile, temp_ / "Suite" / "Resources" / "Symmetry");
  EXPECT_FALSE(fs::exists(temp_ / "Suite"));
  EXPECT_FALSE(fs::exists(mGlobals::gPreferenceFile));
}

// gDataFolder becomes the data subfolder of Documents only when that entry exists and is a
// directory; when it is missing or is a regular file, gDataFolder stays at Documents itself.
TEST_F(Globals, DataFolderOnlyWhenItIsAFolder) {
  const fs::path documents = temp_ / "Documents";
  mGlobals::InitGlobalsFrom(PlacesFor("/Suite/Programs"));
  EXPECT_EQ(mGlobals::gDataFolder, documents);  // none: Documents itself
  EXPECT_FALSE(fs::exists(documents / "Pelmora Data"));

  // Writes an ordinary file under the data-folder name, so the name exists but is not a directory.
  std::ofstream(documents / "Pelmora Data") << "not a folder";
  mGlobals::InitGlobalsFrom(PlacesFor("/Suite/Programs"));
  EXPECT_EQ(mGlobals::gDataFolder, documents);  // a file of that name

  fs::remove(documents / "Pelmora Data");
  fs::create_directory(documents / "Pelmora Data");
  mGlobals::InitGlobalsFrom(PlacesFor("/Suite/Programs"));
  EXPECT_EQ(mGlobals::gDataFolder, documents / "Pelmora Data");
}

// gIsAqua follows the system version: these cases put the switch between 0x0FFF (false) and 0x1000
// (true), and an absent version gives false.
TEST_F(Globals, IsAquaFromTheSystemVersion) {
  struct Case { std::optional<std::int32_t> version; bool aqua; };
  for (Case c : {Case{0x0FFF, false}, Case{0x1000, true}, Case{0x1068, true},
                 Case{std::nullopt, false}}) {
    // Each case starts from released globals, so no value set by the previous case carries over.
    mGlobals::ReleaseGlobals();
    mGlobals::Places places = PlacesFor("/Suite/Programs");
    places.SystemVersion = c.version;
    mGlobals::InitGlobalsFrom(places);
    // The streamed value names the failing case, with -1 standing for an absent version.
    EXPECT_EQ(mGlobals::gIsAqua, c.aqua) << (c.version ? *c.version : -1);
  }
}

// Initialization stops at the first empty place with NilObjectException and keeps what earlier
// steps set: an empty Documents leaves gIsAqua and gMyFolder set but the data, resources and
// symmetry paths empty.
TEST_F(Globals, NoFolderRaisesNilObjectAndKeepsEarlierSteps) {
  mGlobals::Places places = PlacesFor("/Suite/Programs");
  places.SystemVersion = 0x1000;
  places.Documents.clear();
  EXPECT_THROW(mGlobals::InitGlobalsFrom(places), NilObjectException);
  EXPECT_TRUE(mGlobals::gIsAqua);
  EXPECT_EQ(mGlobals::gMyFolder, fs::path("/Suite/Programs"));
  EXPECT_TRUE(mGlobals::gDataFolder.empty());
  EXPECT_TRUE(mGlobals::gResourcesFolder.empty());
  EXPECT_TRUE(mGlobals::gSymmetryFile.empty());

  mGlobals::ReleaseGlobals();
  places = PlacesFor("/Suite/Programs");
  // With only Preferences empty, the suite paths are already set when the throw comes, and only
  // the preference file stays empty.
  places.Preferences.clear();
  EXPECT_THROW(mGlobals::InitGlobalsFrom(places), NilObjectException);
  EXPECT_EQ(mGlobals::gSymmetryFile, fs::path("/Suite/Resources/Symmetry"));
  EXPECT_TRUE(mGlobals::gPreferenceFile.empty());

  mGlobals::ReleaseGlobals();
  // An empty program folder fails at the first step, so gMyFolder itself stays empty.
  places = PlacesFor("");
  EXPECT_THROW(mGlobals::InitGlobalsFrom(places), NilObjectException);
  EXPECT_TRUE(mGlobals::gMyFolder.empty());
}

// Repeated QuitChecking calls leave the globals as they were; ReleaseGlobals clears them,
// resetting gIsAqua to false and each of the eight paths to empty.
TEST_F(Globals, ReleaseAndQuitChecking) {
  mGlobals::InitGlobalsFrom(PlacesFor("/Suite/Programs"));
  const fs::path symmetry = mGlobals::gSymmetryFile;
  for (int i = 0; i < 3; ++i) mGlobals::QuitChecking();
  EXPECT_EQ(mGlobals::gSymmetryFile, symmetry);
  mGlobals::ReleaseGlobals();
  EXPECT_FALSE(mGlobals::gIsAqua);
  for (const fs::path* p : {&mGlobals::gMyFolder, &mGlobals::gDataFolder,
                            &mGlobals::gDocumentationFolder, &mGlobals::gResourcesFolder,
                            &mGlobals::gProgramsFolder, &mGlobals::gPrograms64Folder,
                            &mGlobals::gSymmetryFile, &mGlobals::gPreferenceFile}) {
    EXPECT_TRUE(p->empty());
  }
}

// ProgramFolder gives the absolute folder of the running executable, which must hold
// test_platform; InitGlobals takes gMyFolder from it and the suite from its parent.
TEST_F(Globals, ProgramFolderIsTheRunningProgramsFolder) {
  const fs::path folder = mGlobals::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(fs::exists(folder / "test_platform"));
  mGlobals::InitGlobals();
  EXPECT_EQ(mGlobals::gMyFolder, folder);
  EXPECT_EQ(mGlobals::gSymmetryFile, folder.parent_path() / "Resources" / "Symmetry");
}

// SetStandardFolders with empty values drops any handed-over folders, so the environment decides:
// without the XDG variables, Documents and .config under HOME; with them, their values.
TEST_F(Globals, StandardFoldersFallBackToXdgAndHome) {
  mGlobals::SetStandardFolders({}, {});
  {
    ScopedEnv home("HOME", "/home/tester");
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(mGlobals::DocumentsFolder(), fs::path("/home/tester/Documents"));
    EXPECT_EQ(mGlobals::PreferencesFolder(), fs::path("/home/tester/.config"));
  }
  {
    ScopedEnv home("HOME", "/home/tester");
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/data/docs");
    ScopedEnv config("XDG_CONFIG_HOME", "/data/config");
    EXPECT_EQ(mGlobals::DocumentsFolder(), fs::path("/data/docs"));
    EXPECT_EQ(mGlobals::PreferencesFolder(), fs::path("/data/config"));

    // What the desktop side hands over wins.
    mGlobals::SetStandardFolders("/desk/Documents", "/desk/config");
    EXPECT_EQ(mGlobals::DocumentsFolder(), fs::path("/desk/Documents"));
    EXPECT_EQ(mGlobals::PreferencesFolder(), fs::path("/desk/config"));
    // CurrentPlaces takes the standard folders as they now resolve and, here, carries no system
    // version.
    mGlobals::Places places = mGlobals::CurrentPlaces();
    EXPECT_FALSE(places.SystemVersion.has_value());
    EXPECT_EQ(places.Documents, fs::path("/desk/Documents"));
    // Clears the handed-over folders again, so later tests fall back to the environment.
    mGlobals::SetStandardFolders({}, {});
  }
  {
    // With HOME and both XDG variables unset, no Documents folder can be found, and InitGlobals
    // fails with NilObjectException.
    ScopedEnv home("HOME", nullptr);
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_TRUE(mGlobals::DocumentsFolder().empty());
    EXPECT_THROW(mGlobals::InitGlobals(), NilObjectException);
  }
}
