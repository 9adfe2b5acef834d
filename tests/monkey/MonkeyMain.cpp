// The impatient user's controller: one process per seed, each watched for a
// crash and a hang, and in suite mode the worksheet checked afterwards.
//
//   lumivane_monkey [--seed N] [--steps N] [--runs N | --minutes M]
//                   [--mode mixed|standalone|suite] [--during-jobs]
//                   [--bad-worksheets] [--huge-ranges] [--cancel-loads] [--all]
//                   [--step-seconds S] [--run-seconds S]
//
// Each run prints how many actions of each kind it carried out; a run fails
// when a check of it fails or when an option asked for did nothing.  A
// failing run prints its seed, how to run it alone, and its action log.
// Every run works in a folder of its own below the system's temporary
// folder (its files, preferences, temporary files and Qt's runtime files),
// removed once it has passed; the controller's folder goes at the end when
// every run passed.
#include "Monkey.h"

#include "../import/WSTestSupport.h"
#include "FakeMessages.h"
#include "platform/Globals.h"
#include "worksheet/WorkSheet1.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace monkey {

namespace fs = std::filesystem;

namespace {

const fs::path kData = LUMIVANE_TEST_DATA;
const fs::path kSource = fs::path(LUMIVANE_TEST_DATA).parent_path().parent_path();

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

} // namespace

void PrepareFiles(const fs::path& dir, std::uint64_t seed) {
  const fs::path files = dir / "files";
  fs::create_directories(files);
  const std::vector<fs::path> good = {kSource / "examples" / "NaCl.cif", kData / "LaCl3.cif", kData / "ReS2.cif",
                                      kData / "no42.cif", kData / "COD_1540955_aP16.cif",
                                      kData / "zeolite_gismondine.cif", kData / "AFLOW_mC24.cif",
                                      kData / "ETV_triclinic.cif"};
  for (const fs::path& p : good) fs::copy_file(p, files / ("good_" + p.filename().string()));

  std::mt19937_64 rng(seed * 7919 + 17);
  const std::string nacl = Bytes(kSource / "examples" / "NaCl.cif");
  const std::string zeolite = Bytes(kData / "zeolite_gismondine.cif");
  Write(files / "bad_empty.cif", "");
  Write(files / "bad_blank.cif", "\n   \n\t\n");
  Write(files / "bad_truncated_third.cif", nacl.substr(0, nacl.size() / 3));
  Write(files / "bad_truncated_most.cif", nacl.substr(0, nacl.size() * 2 / 3));
  Write(files / "bad_truncated_random.cif", zeolite.substr(0, rng() % zeolite.size()));
  std::string garbage(2000, '\0');
  for (char& c : garbage) c = static_cast<char>(rng() % 256);
  Write(files / "bad_garbage.cif", garbage);
  Write(files / "bad_zeros.cif", std::string(4096, '\0'));
  fs::copy_file(kData / "INTENTIONALLY_BAD_CIF.cif", files / "bad_intentional.cif");

  Write(files / "notes.txt", "not a picture\n");

  // The large model: atoms on a grid in a P 1 cell, 3 A apart, with the
  // occupancies and displacements a refined structure lists (its file is
  // read as from a slow disk, see MonkeyRun.cpp; it spans two of the
  // reader's windows, so that its load reads on past the first).
  constexpr int kGrid = kLargeModelGrid;
  std::ostringstream cif;
  cif << "data_" << kLargeModelName << "\n"
      << "_cell_length_a " << 3 * kGrid << "\n_cell_length_b " << 3 * kGrid << "\n_cell_length_c " << 3 * kGrid
      << "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      << "_symmetry_space_group_name_H-M 'P 1'\n"
      << "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n"
      << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n";
  cif << std::fixed << std::setprecision(8);
  static const char* const elements[] = {"Na", "Cl", "K", "Br"};
  int label = 0;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        const char* e = elements[(i + j + k) % 4];
        cif << e << ++label << ' ' << e << ' ' << (i + 0.5) / kGrid << ' ' << (j + 0.5) / kGrid << ' '
            << (k + 0.5) / kGrid << " 1.0000 0.0" << 100 + (i + j + k) % 50 << " Uiso\n";
      }
  Write(files / kLargeModelFile, cif.str());
}

namespace {

struct Run {
  std::uint64_t seed;
  std::string mode;  // "standalone", "suite crystal", "suite noncrystal", + " cut N"
  fs::path dir;
  fs::path worksheet;
  std::string worksheetBefore;
  bool damaged = false;  // the worksheet does not read whole before the run
};

// What reading a worksheet says: empty when it reads whole and without a
// message.
std::string ReadProblems(const fs::path& file) {
  mGlobals::gSymmetryFile = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
  FakeMessages messages;
  std::string problems;
  try {
    WorkSheet1 ws;
    ws.LoadFromFile(file);
  } catch (const std::exception& e) {
    problems += std::string("it cannot be read: ") + e.what() + "\n";
  } catch (...) {
    problems += "it cannot be read\n";
  }
  for (const std::string& m : messages.shown) problems += "reading it says: " + m + "\n";
  return problems;
}

// The suite's worksheet for a run: a copy of a test worksheet with its atom
// database, whole or (with --bad-worksheets) cut short.
void PrepareWorksheet(Run& run, bool crystal, std::int64_t cut) {
  const std::string name = crystal ? "crystal.WS1" : "noncrystal.WS1";
  run.worksheet = run.dir / name;
  std::string bytes = Bytes(kData / "worksheet" / name);
  if (cut > 0 && static_cast<std::size_t>(cut) < bytes.size()) bytes.resize(static_cast<std::size_t>(cut));
  Write(run.worksheet, bytes);
  wstest::WriteRDB(run.dir / (run.worksheet.stem().string() + ".RDB"), wstest::FixtureRows(crystal));
  run.worksheetBefore = Bytes(run.worksheet);
  run.damaged = !ReadProblems(run.worksheet).empty();
}

// The worksheet after a run: unchanged, or a worksheet that reads whole and
// without a message.  One that could not be read whole before the run must
// not have been written at all.  Empty when it is sound, else what is wrong.
std::string CheckWorksheet(const Run& run) {
  if (run.worksheet.empty()) return {};
  std::string problems;
  for (const auto& e : fs::directory_iterator(run.dir))
    if (e.path().filename().string().find(".lumivane-saving-") != std::string::npos)
      problems += "a leftover of a save lies beside the worksheet: " + e.path().filename().string() + "\n";
  if (!fs::exists(run.worksheet)) return problems + "the worksheet is gone\n";
  const std::string after = Bytes(run.worksheet);
  if (after == run.worksheetBefore) return problems;
  if (run.damaged) {
    problems += "the worksheet could not be read whole, yet it was rewritten\n";
  } else {
    const std::string after = ReadProblems(run.worksheet);
    if (!after.empty()) problems += "the rewritten worksheet is not sound: " + after;
  }
  if (!problems.empty()) {
    const fs::path before = run.dir / (run.worksheet.filename().string() + ".before");
    Write(before, run.worksheetBefore);
    problems += "(before: " + before.string() + ", after: " + run.worksheet.string() + ")\n";
  }
  return problems;
}

std::string SelfPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "lumivane_monkey";
  buffer[n] = '\0';
  return buffer;
}

// The folders of a run's temporary files and of Qt's runtime files, inside
// the run's own folder: a run leaves nothing in the system's temporary
// folder.
const char* const kRunFolders[][2] = {{"TMPDIR", "tmp"}, {"XDG_RUNTIME_DIR", "runtime"}};

// The environment of a run: the controller's, with those folders.
std::vector<std::string> RunEnvironment(const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, folder] : kRunFolders) replaced |= entry.rfind(std::string(name) + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, folder] : kRunFolders) {
    fs::create_directories(dir / folder);
    // Qt takes a runtime folder that only its owner may enter.
    fs::permissions(dir / folder, fs::perms::owner_all, fs::perm_options::replace);
    env.push_back(std::string(name) + "=" + (dir / folder).string());
  }
  return env;
}

// Starts one run in a process of its own, in the environment `env`, its
// output into `log`; waits for it at most `seconds`.  Returns the wait
// status, or -1 when it was killed for taking too long.
int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& env, const fs::path& log,
             int seconds) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
    return 1 << 8;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGABRT);
      std::this_thread::sleep_for(std::chrono::seconds(5));
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string Describe(int status) {
  if (status == -1) return "killed after the run's time limit (hang)";
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 3) return "hang (exit status 3)";
    if (code == 4) return "an error report appeared (exit status 4)";
    if (code == 5) return "a check of the run failed, or an option asked for did nothing (exit status 5)";
    return "exit status " + std::to_string(code);
  }
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
  return "ended oddly";
}

void Usage() {
  std::cerr << "usage: lumivane_monkey [--seed N] [--steps N] [--runs N | --minutes M]\n"
               "                       [--mode mixed|standalone|suite] [--during-jobs] [--bad-worksheets]\n"
               "                       [--huge-ranges] [--cancel-loads] [--all] [--step-seconds S]\n"
               "                       [--run-seconds S]\n"
               "                       [--verbose]\n";
}

} // namespace

} // namespace monkey

int main(int argc, char** argv) {
  using namespace monkey;
  // The display CTest handed this test ("id:<number>,slots:1", from the
  // run's resource spec) becomes DISPLAY for every run; without one,
  // DISPLAY stays as it is.
  if (const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY")) {
    std::string id(given);
    if (id.rfind("id:", 0) == 0) {
      id = id.substr(3, id.find(',') == std::string::npos ? std::string::npos : id.find(',') - 3);
      if (!id.empty()) setenv("DISPLAY", (":" + id).c_str(), 1);
    }
  }
  Options o;
  bool verbose = false;  // every run's output, not only a failing one's
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed") o.seed = std::stoull(value());
    else if (a == "--steps") o.steps = std::stoi(value());
    else if (a == "--runs") o.runs = std::stoi(value());
    else if (a == "--minutes") o.minutes = std::stod(value());
    else if (a == "--mode") o.mode = value();
    else if (a == "--during-jobs") o.duringJobs = true;
    else if (a == "--bad-worksheets") o.badWorksheets = true;
    else if (a == "--huge-ranges") o.hugeRanges = true;
    else if (a == "--cancel-loads") o.cancelLoads = true;
    else if (a == "--all") o.duringJobs = o.badWorksheets = o.hugeRanges = o.cancelLoads = true;
    else if (a == "--step-seconds") o.stepSeconds = std::stoi(value());
    else if (a == "--run-seconds") o.runSeconds = std::stoi(value());
    else if (a == "--verbose") verbose = true;
    else if (a == "--child") o.child = true;
    else if (a == "--work") o.workDir = value();
    else if (a == "--worksheet") o.worksheet = value();
    else {
      Usage();
      return 2;
    }
  }
  if (o.runSeconds <= 0) o.runSeconds = std::max(120, o.steps * 4);
  if (o.child) return RunOne(o, argc, argv);
  if (o.mode != "mixed" && o.mode != "standalone" && o.mode != "suite") {
    Usage();
    return 2;
  }
  if (o.runs <= 0 && o.minutes <= 0) o.runs = 1;

  const std::string self = SelfPath();
  const fs::path root = fs::temp_directory_path() / ("lumivane-monkey-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(o.minutes * 60000));
  std::vector<std::string> failures;
  int done = 0;
  int suiteRuns = 0;
  int cutRuns = 0;
  for (std::uint64_t seed = o.seed;; ++seed) {
    if (o.runs > 0 && done >= o.runs) break;
    if (o.runs <= 0 && std::chrono::steady_clock::now() >= deadline) break;
    ++done;
    Run run;
    run.seed = seed;
    run.dir = root / ("seed-" + std::to_string(seed));
    fs::create_directories(run.dir);
    PrepareFiles(run.dir, seed);
    const bool suite = o.mode == "suite" || (o.mode == "mixed" && seed % 2 == 1);
    run.mode = "standalone";
    if (suite) {
      // The worksheet, and where a damaged copy is cut, from the seed alone
      // (so that a run again with --mode suite starts on the same file), but
      // not from its parity, which chooses the mode: every worksheet with
      // every cut can come.
      std::mt19937_64 choose(seed * 0x9e3779b97f4a7c15ULL + 0x5ca1ab1eULL);
      const bool crystal = choose() % 2 == 0;
      const bool damaged = o.badWorksheets && choose() % 2 == 0;
      const std::uint64_t where = choose() % 4;
      std::int64_t cut = 0;
      if (damaged) {
        const std::int64_t size = static_cast<std::int64_t>(fs::file_size(kData / "worksheet" / (crystal ? "crystal.WS1" : "noncrystal.WS1")));
        const std::int64_t cuts[] = {300, 700, size / 2, size - 40};
        cut = cuts[where];
        ++cutRuns;
      }
      ++suiteRuns;
      PrepareWorksheet(run, crystal, cut);
      run.mode = std::string("suite ") + (crystal ? "crystal" : "noncrystal") + (cut ? " cut at " + std::to_string(cut) : "");
    }

    std::vector<std::string> args = {self, "--child", "--seed", std::to_string(seed), "--steps", std::to_string(o.steps),
                                     "--work", run.dir.string(), "--step-seconds", std::to_string(o.stepSeconds),
                                     "--run-seconds", std::to_string(o.runSeconds)};
    if (!run.worksheet.empty()) {
      args.push_back("--worksheet");
      args.push_back(run.worksheet.string());
    }
    if (o.duringJobs) args.push_back("--during-jobs");
    if (o.hugeRanges) args.push_back("--huge-ranges");
    if (o.cancelLoads) args.push_back("--cancel-loads");

    const fs::path log = run.dir / "run.log";
    const auto started = std::chrono::steady_clock::now();
    const int status = RunChild(args, RunEnvironment(run.dir), log, o.runSeconds + 30);
    for (const auto& [name, folder] : kRunFolders) {
      std::error_code ec;
      fs::remove_all(run.dir / folder, ec);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string problem;
    if (status != 0) {
      // The run's watchdog names a hang before it aborts the run.
      const bool hang = Bytes(log).find("[monkey] HANG") != std::string::npos;
      problem = (hang ? "hang, then " : "") + Describe(status) + "\n";
    }
    problem += CheckWorksheet(run);

    // The same run alone: its seed, mode and flags.
    std::ostringstream again;
    again << "lumivane_monkey --seed " << seed << " --runs 1 --steps " << o.steps << " --mode "
          << (suite ? "suite" : "standalone");
    if (o.duringJobs) again << " --during-jobs";
    if (o.badWorksheets) again << " --bad-worksheets";
    if (o.hugeRanges) again << " --huge-ranges";
    if (o.cancelLoads) again << " --cancel-loads";

    // How many actions of each kind the run carried out.
    const std::string output = Bytes(log);
    const std::size_t countsAt = output.rfind(kCountsHeading);
    const std::string counts = countsAt == std::string::npos
                                   ? std::string("actions: ?")
                                   : output.substr(countsAt + std::strlen("[monkey] "),
                                                   output.find('\n', countsAt) - countsAt - std::strlen("[monkey] "));
    if (problem.empty()) {
      // How far the run went: the program may end early (Close, Quit, a failed first load).
      const std::size_t at = output.rfind("the program ended with status");
      const std::string end = at == std::string::npos ? std::string("?") : output.substr(at, output.find('\n', at) - at);
      std::printf("monkey: seed %llu (%s): passed in %.1f s; %s\n  %s\n", static_cast<unsigned long long>(seed),
                  run.mode.c_str(), seconds, end.c_str(), counts.c_str());
      if (verbose) std::fwrite(output.data(), 1, output.size(), stdout);
      std::fflush(stdout);
      std::error_code ec;
      fs::remove_all(run.dir, ec);
      continue;
    }
    failures.push_back("seed " + std::to_string(seed) + " (" + run.mode + "): " + problem);
    std::printf("monkey: seed %llu (%s) FAILED after %.1f s:\n%s  %s\n  again: %s\n  the run's output (%s):\n",
                static_cast<unsigned long long>(seed), run.mode.c_str(), seconds, problem.c_str(), counts.c_str(),
                again.str().c_str(), log.c_str());
    std::fflush(stdout);
    // The end of a long output holds the crash and the whole action log.
    constexpr std::size_t kShown = 200000;
    std::fwrite(output.data() + (output.size() > kShown ? output.size() - kShown : 0), 1,
                std::min(output.size(), kShown), stdout);
    std::printf("\n");
    std::fflush(stdout);
  }
  // A damaged worksheet is chosen by the seed: an option asked for that no
  // run carried out is a failure of the run, not a silent pass.
  if (o.badWorksheets && suiteRuns > 0 && cutRuns == 0)
    failures.push_back("--bad-worksheets was asked for, but no suite run started on a damaged worksheet\n");
  std::printf("monkey: %d run(s), %zu failed", done, failures.size());
  if (o.badWorksheets) std::printf("; %d started on a damaged worksheet", cutRuns);
  std::printf("\n");
  for (const std::string& f : failures) std::printf("  %s", f.c_str());
  std::fflush(stdout);
  if (failures.empty()) {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  return failures.empty() ? 0 : 1;
}
