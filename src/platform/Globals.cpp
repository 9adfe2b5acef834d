/*
 * Names the suite's folders and files from a Places record. The program folder comes from
 * /proc/self/exe; Documents and Preferences come from overrides set through SetStandardFolders, or
 * else from the XDG variables or HOME. From these InitGlobalsFrom derives the suite, data,
 * symmetry and preference paths into the mGlobals variables. The two overrides are read and
 * written under one mutex, and ReleaseGlobals clears every derived global.
 */
#include "platform/Globals.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/RuntimeException.h"

namespace fs = std::filesystem;

namespace mGlobals {
namespace {

std::mutex gFoldersMutex;
fs::path gStandardDocuments;
fs::path gStandardPreferences;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The folder of a path without a trailing separator ("/Suite/Programs/" is
// the folder "/Suite/Programs").
fs::path WithoutTrailingSeparator(fs::path p) {
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  // A root such as "/" has no relative path, so the loop stops there instead of stripping it to
  // nothing.
  return p;
}

fs::path FromHome(const char* child) {
  std::string home = Env("HOME");
  // An unset or empty HOME yields an empty path, which Required later turns into
  // NilObjectException.
  if (home.empty()) return {};
  return fs::path(home) / child;
}

fs::path Required(const fs::path& p, const char* what) {
  if (p.empty()) throw NilObjectException(std::string("No folder for ") + what + ".");
  return WithoutTrailingSeparator(p);
}

bool FolderExists(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

} // namespace

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

void SetStandardFolders(const fs::path& documents, const fs::path& preferences) {
  std::lock_guard<std::mutex> lock(gFoldersMutex);
  gStandardDocuments = documents;
  gStandardPreferences = preferences;
}

fs::path DocumentsFolder() {
  {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    // The lock covers only the override; an empty override falls through to the environment
    // lookups, which run unlocked.
    if (!gStandardDocuments.empty()) return gStandardDocuments;
  }
  std::string xdg = Env("XDG_DOCUMENTS_DIR");
  if (!xdg.empty()) return xdg;
  return FromHome("Documents");
}

fs::path PreferencesFolder() {
  {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    if (!gStandardPreferences.empty()) return gStandardPreferences;
  }
  std::string xdg = Env("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  return FromHome(".config");
}

Places CurrentPlaces() {
  Places places;
  places.SystemVersion = std::nullopt;  // Linux has no such query
  places.MyFolder = ProgramFolder();
  places.Documents = DocumentsFolder();
  places.Preferences = PreferencesFolder();
  return places;
}

void InitGlobals() { InitGlobalsFrom(CurrentPlaces()); }

void InitGlobalsFrom(const Places& places) {
  // Without a system version, gIsAqua keeps whatever value it already had.
  if (places.SystemVersion) gIsAqua = *places.SystemVersion >= 0x1000;

  gMyFolder = Required(places.MyFolder, "the program");

  fs::path documents = Required(places.Documents, "Documents");
  gDataFolder = documents / "Pelmora Data";
  if (!FolderExists(gDataFolder)) gDataFolder = documents;

  fs::path suite = gMyFolder.parent_path();
  // "/Suite/Programs" gives suite "/Suite" and "/Suite/Resources". For "/" the path has no
  // relative part, so the suite is "/"; a bare "Programs" has an empty parent, so the suite is
  // "Programs" itself.
  if (!gMyFolder.has_relative_path() || suite.empty()) suite = gMyFolder;
  gDocumentationFolder = suite / "Documents";
  gResourcesFolder = suite / "Resources";
  gProgramsFolder = suite / "Programs";
  gPrograms64Folder = suite / "Programs64";

  gSymmetryFile = gResourcesFolder / "Symmetry";

  gPreferenceFile = Required(places.Preferences, "Preferences") / "Pelmora.ini";
}

void ReleaseGlobals() {
  gIsAqua = false;
  gMyFolder.clear();
  gDataFolder.clear();
  gDocumentationFolder.clear();
  gResourcesFolder.clear();
  gProgramsFolder.clear();
  gPrograms64Folder.clear();
  gSymmetryFile.clear();
  gPreferenceFile.clear();
}

void QuitChecking() {}

} // namespace mGlobals
