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
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class Model;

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

// What a loaded scene does with an imported model: the element list, and
// for a crystal the operations of its worksheet and the expansion of its
// atoms by them, on the expansion's worker body with a progress sheet.  An
// operation text refused with a RuntimeException ends it there.  Expansions
// that would give more than kMaxImages atoms are skipped: they are correct
// but too slow to be worth an input.  Fails when an atom position is not a
// finite number afterwards.
inline constexpr std::size_t kMaxImages = std::size_t{1} << 21;
void ExpandAsTheSceneDoes(Model& model);

}  // namespace fuzz
