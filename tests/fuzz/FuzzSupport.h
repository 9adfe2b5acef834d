#pragma once
// What the fuzz targets of the readers share.  Each target is one
// LLVMFuzzerTestOneInput (FuzzCIF.cpp, FuzzSymmetry.cpp, FuzzWorksheet.cpp,
// FuzzRDB.cpp); it is linked either with libFuzzer (the LUMIVANE_FUZZ build)
// or with ReplayMain.cpp, which runs files through it as an ordinary test.
//
// An input may end in any exception the reader documents; anything else that
// escapes a target (another exception, a failed check, a crash, a hang) is a
// failure.  A failed check prints what failed and aborts, which libFuzzer and
// the replay both report as a crash of that input.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class Atom;

// Called once per process by libFuzzer and by the replay, before any input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// The bytes of an input as text.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own (in /dev/shm where there is one, so that
// the saves' fsync costs nothing), made by LLVMFuzzerInitialize and removed
// when the process ends normally.
const std::filesystem::path& Folder();

// Writes the bytes to the file `name` in Folder(), replacing it.
std::filesystem::path WriteFile(const std::string& name, std::string_view bytes);

// The whole content of a file.
std::string ReadFile(const std::filesystem::path& file);

// Prints "fuzz check failed: <what>" and aborts.
[[noreturn]] void Fail(const std::string& what);

// Fails when the position of one of the atoms is not a finite number;
// `which` names them in the message ("atom", "render atom").
void CheckFinite(const std::vector<Atom>& atoms, const char* which);

// Loads the file into a new scene as the program opens it: ModelOpenGL's
// InitializeWithCIF for a CIF file (stand-alone), InitializeWithWS for a
// worksheet (started by the suite).  The harness is the user at the progress
// sheets of the load's steps: it waits for each step and presses Cancel
//   - at once on a symmetry expansion that could give more than kMaxImages
//     atoms: correct, but too slow to be worth an input;
//   - when a step still runs after `stepLimit` (never when it is zero): a
//     step that would not end on its own (a query that never returns) must
//     end on Cancel.
// A step that does not end on Cancel either is a hang of the input.
//
// An operation text refused by the scene's symmetry reading
// (UnsupportedFormatException) is an expected outcome; the readers'
// exceptions pass on to the target.  After a load that succeeded, fails when
// an atom position (of the model or of the render atoms) is not a finite
// number, or when the scene lacks its transform, grid or a sphere per render
// atom.
inline constexpr std::size_t kMaxImages = std::size_t{1} << 20;
enum class FileKind { CIF, Worksheet };
void LoadAsTheProgramDoes(FileKind kind, const std::filesystem::path& file, std::chrono::milliseconds stepLimit);

}  // namespace fuzz
