/*
 * Sets up the harness once per process and loads files into a scene the way the program does, with
 * the harness standing in for the user at the progress sheets. LLVMFuzzerInitialize installs a
 * message presenter that stays silent and a progress presenter that is the single User() object.
 * It also loads the atom table, points the globals at the space-group file and makes the process's
 * scratch folder. LoadAsTheProgramDoes lends User() its scene and step limit for one load, and
 * clears the scene again when the load ends. After a load that succeeded, it checks the scene; any
 * failed check ends in Fail.
 */
#include "FuzzSupport.h"

#include "crystal/mAtom.h"
#include "platform/Globals.h"
#include "platform/MsgBox.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The readers report bad input in message boxes; an input may raise many.
class NoMessages : public platform::MessagePresenter {
public:
  void Show(const std::string&) override {}
  // Every question is answered No, so no prompt waits for input.
  platform::Answer Ask(const std::string&, bool) override { return platform::Answer::No; }
};

// The process's folder, removed by the process that made it.
struct OwnFolder {
  fs::path path;
  // A process forked after the folder was made inherits this object; the pid check keeps such a
  // child from removing a folder its parent still uses.
  pid_t owner = 0;
  ~OwnFolder() {
    if (path.empty() || owner != ::getpid()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

OwnFolder& TheFolder() {
  static OwnFolder folder;
  return folder;
}

fs::path MakeFolder() {
  std::error_code ec;
  fs::path base = "/dev/shm";
  // /dev/shm is used only when it is a directory this process may write to; otherwise the system
  // temporary folder is used.
  if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
  std::string pattern = (base / "lumivane-fuzz-XXXXXX").string();
  // mkdtemp replaces the XXXXXX with unique characters and creates the directory, so each process
  // gets a folder of its own.
  if (!::mkdtemp(pattern.data())) fuzz::Fail("cannot make a folder in " + base.string());
  return pattern;
}

// The user at the progress sheets of a load (see LoadAsTheProgramDoes).
class TheUser : public platform::ProgressPresenter {
public:
  const ModelOpenGL* scene = nullptr;
  std::chrono::milliseconds stepLimit{0};

  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
    // The expansion reads neither the imported atoms' copies nor the
    // operations, so they can be looked at while it runs.
    if (scene && sheet.Title == kExpansionTitle) {
      // Counts the atoms the expansion could make. For example, 1000 atoms with 600 operations and
      // a centre of symmetry give 1,200,000, which is above kMaxImages (2^20 = 1,048,576), so the
      // sheet is cancelled before it is waited on.
      const std::size_t images =
          scene->OriginalAtoms.size() * scene->Sym.Count() * (scene->WorkSheet1->IsCenterOfSymmetry ? 2 : 1);
      if (images > fuzz::kMaxImages) sheet.Cancel();
    }
    const auto start = std::chrono::steady_clock::now();
    while (!sheet.IsFinished()) {
      // A zero limit never cancels. Once the limit has passed, Cancel is pressed again on every
      // 100 µs poll until the step reports that it has finished.
      if (stepLimit.count() > 0 && std::chrono::steady_clock::now() - start >= stepLimit) sheet.Cancel();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

private:
  // The title of the expansion's sheet (crystal/Model.cpp).
  static constexpr const char* kExpansionTitle = "Create Atoms From Symmetry";
};

TheUser& User() {
  static TheUser user;
  return user;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NoMessages messages;
  platform::SetMessagePresenter(&messages);
  platform::SetProgressPresenter(&User());
  mAtom::InitAtom();
  // The suite's space-group table, which the worksheet writer reads.
  mGlobals::gSymmetryFile = LUMIVANE_FUZZ_SYMMETRY_FILE;
  mGlobals::gResourcesFolder = mGlobals::gSymmetryFile.parent_path();
  OwnFolder& folder = TheFolder();
  // A second call keeps the folder made by the first.
  if (folder.path.empty()) {
    folder.path = MakeFolder();
    folder.owner = ::getpid();
  }
  return 0;
}

namespace fuzz {

const fs::path& Folder() { return TheFolder().path; }

fs::path WriteFile(const std::string& name, std::string_view bytes) {
  const fs::path file = Folder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is closed before it is checked, so a write that fails on flush also reaches Fail.
  out.close();
  if (!out) Fail("cannot write " + file.string());
  return file;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  // Aborting, rather than throwing, keeps the targets' catch blocks from absorbing a failed check.
  std::abort();
}

void CheckFinite(const std::vector<Atom>& atoms, const char* which) {
  for (const Atom& a : atoms)
    if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(a.Z))
      Fail(std::string(which) + " " + a.Name + " has a position that is not a finite number");
}

void LoadAsTheProgramDoes(FileKind kind, const fs::path& file, std::chrono::milliseconds stepLimit) {
  ModelOpenGL scene;
  // The user looks at this scene until the load has ended, also by an
  // exception.
  struct Watching {
    TheUser& user;
    // Runs on every exit path, exceptions included, so the presenter never keeps a pointer to a
    // scene that has been destroyed.
    ~Watching() { user.scene = nullptr; }
  } watching{User()};
  watching.user.scene = &scene;
  watching.user.stepLimit = stepLimit;
  bool loaded = false;
  try {
    loaded = kind == FileKind::CIF ? scene.InitializeWithCIF(nullptr, file, true)
                                   : scene.InitializeWithWS(nullptr, file, false);
  } catch (const UnsupportedFormatException&) {
    return;
  }
  // A load that returned false has no scene to check.
  if (!loaded) return;

  CheckFinite(scene.Atoms, "atom");
  CheckFinite(scene.RenderAtoms(), "render atom");
  if (!scene.trans || !scene.Grid || !scene.GridPlane) Fail("the loaded scene has no transform or no grid");
  // The sphere count is compared with the number of render atoms, as int64.
  if (!scene.HQAtoms || scene.HQAtoms->GetSize() != static_cast<std::int64_t>(scene.RenderAtoms().size()))
    Fail("the loaded scene has not one sphere per render atom");
}

}  // namespace fuzz
