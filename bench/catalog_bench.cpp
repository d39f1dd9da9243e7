// The catalogue on a clinic's full archive: the load of 50,000 examinations and a name filter with an error
// budget of 2 over them (targets: under 300 ms and under 20 ms in a Release build).
// The archive is made by veltrum-tool make-archive and fill-archive in a temporary folder, or taken from
// VELTRUM_BENCH_ARCHIVE when that names a folder already filled.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "archive/catalog_arr.h"
#include "archive/glob.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExaminations = 50000;

// Made once per run; removed at exit (a given archive is only read).
class BenchArchive {
 public:
  BenchArchive() {
    root_ = fs::temp_directory_path() / ("veltrum_catalog_bench_" + std::to_string(::getpid()));
    // A private settings folder, so that the run neither reads nor changes the user's ecg.ini.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    if (const char* given = std::getenv("VELTRUM_BENCH_ARCHIVE"); given && *given) {
      dir_ = given;
      return;
    }
    dir_ = root_ / "data";
    const std::string tool = VELTRUM_TOOL_PATH;
    const std::string n = std::to_string(kExaminations);
    if (std::system((tool + " make-archive " + dir_.string() + " --size " + n).c_str()) != 0 ||
        std::system((tool + " fill-archive " + dir_.string() + " --count " + n + " --seed 1 >/dev/null").c_str()) != 0) {
      std::cerr << "the benchmark archive could not be made in " << dir_ << "\n";
      std::exit(1);
    }
  }
  ~BenchArchive() { fs::remove_all(root_); }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path root_;
  fs::path dir_;
};

const BenchArchive& Archive() {
  static const BenchArchive a;
  return a;
}

void BM_CatalogLoad(benchmark::State& state) {
  const std::string dir = Archive().Dir().string();
  for (auto _ : state) {
    veltrum::TCatalogArr cat;
    cat.SetDBPath(dir);
    cat.SetActive(true);
    if (!cat.DBLoaded()) state.SkipWithError("the catalogue did not load");
    benchmark::DoNotOptimize(cat.ActualListSize());
  }
  state.SetItemsProcessed(state.iterations() * kExaminations);
}
BENCHMARK(BM_CatalogLoad)->Unit(benchmark::kMillisecond);

void BM_NameFilterBudget2(benchmark::State& state) {
  veltrum::TCatalogArr cat;
  cat.SetDBPath(Archive().Dir().string());
  cat.SetActive(true);
  cat.SetMaxErrors(2);
  // Alternate two criteria, so that every iteration really rebuilds the list for a changed name.
  const std::string names[] = {veltrum::Ansi("ПЕТРОВА"), veltrum::Ansi("ИВАНОВ")};
  int k = 0;
  for (auto _ : state) {
    cat.SetFIO(names[k]);
    k ^= 1;
    benchmark::DoNotOptimize(cat.ActualListSize());
  }
  state.counters["listed"] = cat.ActualListSize();
  state.SetItemsProcessed(state.iterations() * kExaminations);
}
BENCHMARK(BM_NameFilterBudget2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
