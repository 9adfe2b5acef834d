#include "FuzzSupport.h"

#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "platform/Globals.h"
#include "platform/MsgBox.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "worksheet/WorkSheet1.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The readers report bad input in message boxes; an input may raise many.
class NoMessages : public platform::MessagePresenter {
public:
  void Show(const std::string&) override {}
  platform::Answer Ask(const std::string&, bool) override { return platform::Answer::No; }
};

// The process's folder, removed by the process that made it.
struct OwnFolder {
  fs::path path;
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
  if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
  std::string pattern = (base / "lumivane-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) fuzz::Fail("cannot make a folder in " + base.string());
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NoMessages messages;
  platform::SetMessagePresenter(&messages);
  mAtom::InitAtom();
  // The suite's space-group table, which the worksheet writer reads.
  mGlobals::gSymmetryFile = LUMIVANE_FUZZ_SYMMETRY_FILE;
  mGlobals::gResourcesFolder = mGlobals::gSymmetryFile.parent_path();
  OwnFolder& folder = TheFolder();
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
  std::abort();
}

void ExpandAsTheSceneDoes(Model& model) {
  model.InitElementList();
  const auto& ws = model.WorkSheet1;
  if (ws && ws->m_isCrystal) {
    try {
      model.InitSymmetry(1, ws->Symmetry);
    } catch (const RuntimeException&) {
      return;
    }
    const bool centro = ws->IsCenterOfSymmetry;
    if (model.Atoms.size() * model.Sym.Count() * (centro ? 2 : 1) <= kMaxImages) {
      ProgressWindow::ProgressWindow sheet;
      CreateAtomsFromSymmetryThread worker;
      worker.Model = &model;
      worker.atoms = &model.Atoms;
      worker.IsSymmetry = centro;
      worker.ProgressWindow = &sheet;
      worker.Event_Run();
      if (!worker.Finished || !sheet.IsFinished()) Fail("the expansion did not finish");
    }
  }
  for (const Atom& a : model.Atoms)
    if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(a.Z))
      Fail("atom " + a.Name + " has a position that is not a finite number");
}

}  // namespace fuzz
