// Runs inputs through the fuzz target it is linked with, without libFuzzer,
// so that the seed corpora and the inputs that once failed are replayed by
// CTest with the normal compiler.
//
//   replay_<target> [--timeout SECONDS] [--big TARGET] PATH...
//
// Each PATH is an input file or a folder whose files (in name order) are
// inputs; --big adds the large inputs that BigInputs.cpp makes for the
// target of that name.  Every input runs in a child process of its own with a time limit
// (10 s unless told), so a crash, a failed check or a hang is reported with
// the input's name and the next input still runs.  The exit status is 0 when
// every input passed.
#include "BigInputs.h"
#include "FuzzSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// Runs one input in a child process; the text of its failure, or empty.
std::string Run(const fuzz::Input& input, unsigned timeout) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "could not be run (fork failed)";
  if (child == 0) {
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.bytes.data()), input.bytes.size());
    std::fflush(nullptr);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return "could not be waited for";
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGALRM) return "took longer than " + std::to_string(timeout) + " s";
    return std::string("crashed: ") + ::strsignal(sig);
  }
  return "ended in an unknown way";
}

void AddFile(const fs::path& file, std::vector<fuzz::Input>& inputs) {
  inputs.push_back({file.string(), fuzz::ReadFile(file)});
}

int Usage() {
  std::fprintf(stderr, "usage: replay [--timeout SECONDS] [--big TARGET] PATH...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout = 10;
  std::string big;
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--big" && i + 1 < argc) {
      big = argv[++i];
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
      if (timeout == 0) return Usage();
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty() && big.empty()) return Usage();

  LLVMFuzzerInitialize(&argc, &argv);

  std::vector<fuzz::Input> inputs;
  for (const fs::path& p : paths) {
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(p))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) AddFile(f, inputs);
    } else if (fs::is_regular_file(p)) {
      AddFile(p, inputs);
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", p.c_str());
      return 2;
    }
  }
  if (!big.empty()) {
    std::vector<fuzz::Input> made = fuzz::BigInputs(big);
    if (made.empty()) return Usage();
    for (fuzz::Input& input : made) inputs.push_back(std::move(input));
  }

  int passed = 0, failed = 0;
  for (const fuzz::Input& input : inputs) {
    const std::string failure = Run(input, timeout);
    if (failure.empty()) {
      ++passed;
    } else {
      ++failed;
      std::printf("FAILED %s: %s\n", input.name.c_str(), failure.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
