#pragma once
// Where the suite's folders and files are.  The program lies in the suite's
// Programs folder; the suite's other folders (Documents, Resources, Programs,
// Programs64) lie beside it.  The suite's data folder and preference file are
// looked for in the user's Documents and Preferences folders.  Nothing here
// creates, opens, reads or writes a file or folder: the globals only name
// places, which may or may not exist.
//
// A folder item is a path; an empty path stands for no item (nil).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace mGlobals {

// Set once by InitGlobals at start-up and only read afterwards.
inline bool gIsAqua = false;
inline std::filesystem::path gMyFolder;             // the folder that holds the program
inline std::filesystem::path gDataFolder;           // Documents/"Pelmora Data", or Documents
inline std::filesystem::path gDocumentationFolder;  // <suite>/Documents
inline std::filesystem::path gResourcesFolder;      // <suite>/Resources
inline std::filesystem::path gProgramsFolder;       // <suite>/Programs
inline std::filesystem::path gPrograms64Folder;     // <suite>/Programs64
inline std::filesystem::path gSymmetryFile;         // <suite>/Resources/Symmetry
inline std::filesystem::path gPreferenceFile;       // Preferences/"Pelmora.ini"

// The places InitGlobals starts from.
struct Places {
  // The system version the operating system reports (selector "sysv");
  // none when it cannot be asked, as on Linux.
  std::optional<std::int32_t> SystemVersion;
  std::filesystem::path MyFolder;     // the folder that holds the program
  std::filesystem::path Documents;    // the user's Documents folder
  std::filesystem::path Preferences;  // the user's Preferences folder
};

// The folder that holds the running program (from /proc/self/exe).
std::filesystem::path ProgramFolder();

// The user's Documents and Preferences folders.  The user-interface side sets
// them at start-up from the desktop's standard locations; until then (and for
// an empty argument) they follow the XDG variables: $XDG_DOCUMENTS_DIR or
// ~/Documents, $XDG_CONFIG_HOME or ~/.config.  Empty when none can be found.
void SetStandardFolders(const std::filesystem::path& documents,
                        const std::filesystem::path& preferences);
std::filesystem::path DocumentsFolder();
std::filesystem::path PreferencesFolder();

// The places of the running program: no system version, ProgramFolder(),
// DocumentsFolder(), PreferencesFolder().
Places CurrentPlaces();

// Fills the globals from CurrentPlaces().  Called once at start-up.
void InitGlobals();
// Fills the globals from the given places, in this order: gIsAqua (a system
// version of at least 0x1000; False when there is none), gMyFolder,
// gDataFolder, the four suite folders, gSymmetryFile, gPreferenceFile.  The
// suite folder is the parent of MyFolder, or MyFolder itself when it has no
// parent (a root folder).  An empty MyFolder, Documents or Preferences raises
// NilObjectException at its step; the globals set before it keep their values.
void InitGlobalsFrom(const Places& places);

// Releases every global: False and empty paths, as before InitGlobals.
void ReleaseGlobals();

// Does nothing; the picture preview window calls it when it closes.
void QuitChecking();

} // namespace mGlobals
