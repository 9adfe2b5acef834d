// Worksheet import of an atom database of 1,000,000 rows into a model.
// The worksheet and its database are made once per run in a temporary
// folder; each iteration imports them into a new model.
#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "import/WSToModelImporter.h"
#include "platform/MsgBox.h"
#include "worksheet/WorkSheet1.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t kRows = 1000000;

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "sqlite3_exec failed";
    sqlite3_free(err);
    throw std::runtime_error(m);
  }
}

// A crystal worksheet with physical coordinates (so every coordinate is
// scaled) and its database of kRows rows.  `indexed`: exindex is the
// table's integer key, so the rows need no sort; otherwise it is a plain
// column that the query sorts by.
class Fixture {
public:
  explicit Fixture(bool indexed) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-rdb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    ws_ = dir_ / "bench.WS1";

    WorkSheet1 ws;
    ws.Title = "Benchmark";
    ws.Cell = {5.43, 5.43, 5.43, 90, 90, 90};
    if (!ws.SaveToFile(ws_)) throw std::runtime_error("cannot write the worksheet");

    sqlite3* db = nullptr;
    const std::string rdb = (dir_ / "bench.RDB").string();
    if (sqlite3_open_v2(rdb.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot create the database");
    Exec(db, indexed ? "CREATE TABLE DA (exindex INTEGER PRIMARY KEY, Name TEXT, X REAL, Y REAL, "
                       "Z REAL, Occupancy REAL, Thermal REAL, AtmType INTEGER)"
                     : "CREATE TABLE DA (exindex INTEGER, Name TEXT, X REAL, Y REAL, "
                       "Z REAL, Occupancy REAL, Thermal REAL, AtmType INTEGER)");
    Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DA VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1, &st, nullptr);
    static const char* kNames[] = {"Si1", "O1", "O2", "Al1", "Fe12", "Ca3"};
    for (std::int64_t i = 0; i < kRows; ++i) {
      // Stored out of order in the unindexed table: the query sorts.
      const std::int64_t ex = indexed ? i + 1 : (i * 7919) % kRows + 1;
      sqlite3_bind_int64(st, 1, ex);
      sqlite3_bind_text(st, 2, kNames[i % 6], -1, SQLITE_STATIC);
      sqlite3_bind_double(st, 3, static_cast<double>(i % 1000) * 0.001);
      sqlite3_bind_double(st, 4, static_cast<double>(i % 777) * 0.002);
      sqlite3_bind_double(st, 5, static_cast<double>(i % 555) * 0.003);
      sqlite3_bind_double(st, 6, 1.0);
      sqlite3_bind_double(st, 7, 0.5);
      sqlite3_bind_int64(st, 8, 14);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close_v2(db);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& Worksheet() const { return ws_; }

private:
  std::filesystem::path dir_;
  std::filesystem::path ws_;
};

const Fixture& Keyed() {
  static Fixture f(true);
  return f;
}
const Fixture& Unkeyed() {
  static Fixture f(false);
  return f;
}

// Messages of a failed import go to the benchmark's error state.
class Messages : public platform::MessagePresenter {
public:
  void Show(const std::string& text) override { last = text; }
  platform::Answer Ask(const std::string&, bool) override { return platform::Answer::No; }
  std::string last;
};

void Run(benchmark::State& state, bool indexed) {
  const Fixture& f = indexed ? Keyed() : Unkeyed();
  Messages messages;
  platform::MessagePresenter* previous = platform::SetMessagePresenter(&messages);
  mAtom::InitAtom();
  for (auto _ : state) {
    auto m = std::make_unique<Model>();
    const bool fail = WSToModelImporterThread::ImportByThread(nullptr, f.Worksheet(), *m, false);
    if (fail || m->Atoms.size() != static_cast<std::size_t>(kRows)) {
      state.SkipWithError(("import failed: " + messages.last).c_str());
      break;
    }
    benchmark::DoNotOptimize(m->Atoms.data());
    // Freeing the model is no part of the import.
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  platform::SetMessagePresenter(previous);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RDBImport(benchmark::State& state) { Run(state, true); }
void BM_RDBImportUnsortedExindex(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_RDBImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RDBImportUnsortedExindex)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
