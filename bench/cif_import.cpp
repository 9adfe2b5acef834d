// CIF import end to end: a generated P1 file with 200,000 atom sites (about
// 11 MB, values with standard uncertainties) read from disk into a filled
// atom list and worksheet, by the reader alone and by the threaded import
// into a model behind a progress sheet (no user interface: the owner waits
// for its worker), the latter also as a fresh process meets it, with
// memory it has never touched.
#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "import/CIFImporter.h"
#include "import/CIFToModelImporter.h"
#include "platform/ProgressWindow.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAtoms = 200000;

// Collects the atoms into one contiguous list, as the model does.
class Collector : public CIFImporter {
public:
  std::vector<Atom> Atoms;
  std::shared_ptr<WorkSheet1> WS;

protected:
  void NewAtom(Atom&& a, double) override { Atoms.push_back(std::move(a)); }
  void NewWorkSheet1(std::shared_ptr<WorkSheet1> ws) override { WS = std::move(ws); }
};

std::filesystem::path MakeFile() {
  const auto dir = std::filesystem::temp_directory_path() / ("lumivane-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "p1_200k.cif";
  std::string text;
  text.reserve(12u << 20);
  text += "data_generated_P1\n"
          "_cell_length_a 54.3096(6)\n_cell_length_b 61.2345(7)\n_cell_length_c 70.1234(8)\n"
          "_cell_angle_alpha 90\n_cell_angle_beta 101.25(3)\n_cell_angle_gamma 90\n"
          "_symmetry_space_group_name_H-M 'P 1'\n_symmetry_Int_Tables_number 1\n"
          "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n"
          "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
          "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
  static const char* const kElements[] = {"O", "Si", "Fe", "Al", "Ca", "Na"};
  std::mt19937 rng(7);
  char row[160];
  for (int i = 0; i < kAtoms; ++i) {
    const char* el = kElements[i % 6];
    const double x = (rng() % 100000) / 100000.0, y = (rng() % 100000) / 100000.0, z = (rng() % 100000) / 100000.0;
    const int n = std::snprintf(row, sizeof row, "%s%d %s %.5f(%u) %.5f(%u) %.5f(%u) %.4f(%u) 1\n", el, i + 1, el, x,
                                static_cast<unsigned>(rng() % 9 + 1), y, static_cast<unsigned>(rng() % 9 + 1), z,
                                static_cast<unsigned>(rng() % 9 + 1), 0.005 + (rng() % 100) / 10000.0,
                                static_cast<unsigned>(rng() % 9 + 1));
    text.append(row, static_cast<std::size_t>(n));
  }
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  return file;
}

// The generated file for one benchmark, removed at its end, and the bytes
// read per iteration.
class BenchFile {
public:
  BenchFile() : file_(MakeFile()), size_(static_cast<std::int64_t>(std::filesystem::file_size(file_))) {
    mAtom::InitAtom();
  }
  ~BenchFile() {
    std::error_code ec;
    std::filesystem::remove_all(file_.parent_path(), ec);
  }
  const std::filesystem::path& Path() const { return file_; }
  void Report(benchmark::State& state) const {
    state.SetBytesProcessed(state.iterations() * size_);
    state.counters["file_MB"] = static_cast<double>(size_) / 1e6;
  }

private:
  std::filesystem::path file_;
  std::int64_t size_;
};

void BM_CIFImport(benchmark::State& state) {
  const BenchFile file;
  for (auto _ : state) {
    Collector c;
    c.Mode = 2;
    c.Atoms.reserve(kAtoms);
    c.Import(file.Path());
    if (c.Atoms.size() != static_cast<std::size_t>(kAtoms)) state.SkipWithError("wrong atom count");
    benchmark::DoNotOptimize(c.Atoms.data());
  }
  file.Report(state);
}
BENCHMARK(BM_CIFImport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file into a new model on a worker thread, as the scene loads it: the
// model's atoms, name and worksheet filled, the worker joined.
class ModelImport {
public:
  ModelImport() { previous_ = platform::SetProgressPresenter(&waiting_); }
  ~ModelImport() { platform::SetProgressPresenter(previous_); }
  void Into(Model& m, benchmark::State& state) const {
    const bool canceled = CIFToModelImportThread::ImportByThread(nullptr, file_.Path(), m);
    if (canceled || m.Atoms.size() != static_cast<std::size_t>(kAtoms) || !m.WorkSheet1)
      state.SkipWithError("incomplete import");
    benchmark::DoNotOptimize(m.Atoms.data());
  }
  void Report(benchmark::State& state) const { file_.Report(state); }

private:
  platform::WaitingProgressPresenter waiting_;
  platform::ProgressPresenter* previous_ = nullptr;
  BenchFile file_;
};

void BM_CIFImportToModelByThread(benchmark::State& state) {
  const ModelImport import;
  for (auto _ : state) {
    Model m;
    import.Into(m, state);
  }
  import.Report(state);
}
BENCHMARK(BM_CIFImportToModelByThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same import as a fresh process pays for it: each iteration fills a new
// model, which is then freed and its memory returned to the system (outside
// the timing), so the next import touches new pages again, as the first
// import of a program run does.  The allocator's threshold for blocks of
// their own mapping is pinned at its start-up value (a set value stops it
// from rising after the first free), so large blocks come and go as fresh
// mappings in every iteration, as in a new process.
void BM_CIFImportToModelFresh(benchmark::State& state) {
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const ModelImport import;
  ::malloc_trim(0);
  for (auto _ : state) {
    auto m = std::make_unique<Model>();
    import.Into(*m, state);
    state.PauseTiming();
    m.reset();
    ::malloc_trim(0);
    state.ResumeTiming();
  }
  import.Report(state);
}
BENCHMARK(BM_CIFImportToModelFresh)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
