#pragma once
// Support for the CIF reader tests: a reader that records its events, and
// a temporary folder for small CIF files written by the tests.
#include "import/CIFImporter.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ciftest {

class Recorder : public CIFImporter {
public:
  Recorder() { Mode = 2; }
  std::vector<std::string> Events;
  std::vector<Atom> Atoms;
  std::vector<double> Progress;
  std::shared_ptr<WorkSheet1> WS;
  std::vector<std::string> Names;
  // Cancels once IsCanceled has been asked this many times (-1: never).
  long CancelAfter = -1;
  long Checks = 0;

  bool IsCanceled() override { return CancelAfter >= 0 && ++Checks > CancelAfter; }

  // Reads the operations of a space group from the symmetry file into a new
  // worksheet and returns it.
  std::shared_ptr<WorkSheet1> LoadSymmetry(const std::string& no) {
    pWorkSheet1 = std::make_shared<WorkSheet1>();
    pLoadSymmetry(no);
    return pWorkSheet1;
  }

protected:
  void Start() override { Events.push_back("Start"); }
  void DataName(const std::string& name) override {
    Events.push_back("DataName " + name);
    Names.push_back(name);
  }
  void NewAtom(Atom&& a, double progress) override {
    Events.push_back("NewAtom " + a.Name);
    Atoms.push_back(std::move(a));
    Progress.push_back(progress);
  }
  void NewWorkSheet1(std::shared_ptr<WorkSheet1> ws) override {
    Events.push_back("NewWorkSheet1");
    WS = std::move(ws);
  }
  void SaveAtomNum(std::int64_t block, std::int64_t count) override {
    Events.push_back("SaveAtomNum " + std::to_string(block) + " " + std::to_string(count));
  }
  void Finish() override { Events.push_back("Finish"); }
};

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lumivane-cif-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

private:
  std::filesystem::path path_;
};

// A test name made of a case's description: every run of characters other
// than ASCII letters and digits becomes one underscore.
inline std::string CaseName(std::string_view description) {
  std::string name;
  for (const char c : description) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep)
      name.push_back(c);
    else if (!name.empty() && name.back() != '_')
      name.push_back('_');
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

} // namespace ciftest
