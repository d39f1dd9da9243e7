#pragma once
// A temporary archive holding real annotated records imported with veltrum-tool, as a recording is
// stored (resampled to 250 Hz, 10 s, delta-coded), for the benchmarks of the analysis stages; each is
// read back through the examination object.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"

namespace veltrum::bench {

namespace fs = std::filesystem;

/// Records of the annotated set: a slow, a typical and the fastest rhythm of the set; with
/// VELTRUM_BENCH_ALL set in the environment, every record of the set (for the median over all).
inline std::vector<int> SelectBenchRecords() {
  if (std::getenv("VELTRUM_BENCH_ALL") == nullptr) return {1, 14, 35};
  std::vector<int> all;
  for (int rec = 1; fs::exists(std::string(VELTRUM_SHARED_DATA) + "/ludb/" + std::to_string(rec) + ".hea"); ++rec)
    all.push_back(rec);
  return all;
}

inline const std::vector<int>& BenchRecords() {
  static const std::vector<int> records = SelectBenchRecords();
  return records;
}

class BenchArchive {
 public:
  BenchArchive() {
    root_ = fs::temp_directory_path() / ("veltrum_stage_bench_" + std::to_string(::getpid()));
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    dir_ = root_ / "data";
    const std::string tool = VELTRUM_TOOL_PATH;
    bool ok = std::system((tool + " make-archive " + dir_.string() + " --size " + std::to_string(BenchRecords().size() + 1) + " >/dev/null").c_str()) == 0;
    for (int rec : BenchRecords()) {
      const std::string hea = std::string(VELTRUM_SHARED_DATA) + "/ludb/" + std::to_string(rec) + ".hea";
      ok = ok && std::system((tool + " import-wfdb " + dir_.string() + " " + hea + " --name LUDB >/dev/null").c_str()) == 0;
    }
    if (!ok) {
      std::cerr << "the benchmark archive could not be made in " << dir_ << "\n";
      std::exit(1);
    }
  }
  ~BenchArchive() { fs::remove_all(root_); }
  BenchArchive(const BenchArchive&) = delete;
  BenchArchive& operator=(const BenchArchive&) = delete;
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path root_;
  fs::path dir_;
};

inline const BenchArchive& Archive() {
  static const BenchArchive a;
  return a;
}

/// Examination `exam` (1-based import order) becomes the current one of a database object on the archive.
inline std::unique_ptr<TVeltrumECG_DB> OpenExamination(int exam) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(Archive().Dir().string());
  db->Pacient().SetPacientNum(exam);
  if (db->Pacient().PacientNum() != exam) db->Pacient().LoadInfo(true);
  return db;
}

/// Benchmark body: examination state.range(0) is prepared (its unfiltered copy, so every pass starts
/// from the same samples) and the stages run on it in each iteration; a 50-year-old patient.
template <typename Stages>
void RunPreparedStages(benchmark::State& state, Stages stages) {
  const int exam = static_cast<int>(state.range(0));
  const auto db = OpenExamination(exam);
  SetMainDB(db.get());
  AnalysisGlobals& g = Glob();
  g.AnExamNum = exam;
  g.AnAge = 50;
  g.ZaklFile.Close();
  g.ZaklFile.Assign(Archive().Dir() / "t_zakl.txt");
  g.ZaklFile.Rewrite();
  for (auto _ : state) {
    g.AnalysisFailed = false;
    PrepareEcg(true, false);
    g.AnalysisFailed = false;
    stages();
    benchmark::DoNotOptimize(Arrays().Css);
  }
  g.ZaklFile.Close();
  state.counters["refused"] = g.AnalysisFailed ? 1 : 0;
  state.counters["cycles"] = Arrays().Cikl[1];
  state.SetLabel("LUDB record " + std::to_string(BenchRecords()[static_cast<std::size_t>(exam - 1)]));
  SetMainDB(nullptr);
}

inline int BenchRecordCount() { return static_cast<int>(BenchRecords().size()); }

}  // namespace veltrum::bench
