// Stage 1 with its preparation on one 12-lead ECG (target: under 2 ms on one core in a Release build).
// Real annotated records are imported with veltrum-tool into a temporary archive, as a recording is stored
// (resampled to 250 Hz, 10 s, delta-coded), and read back through the examination object; each iteration
// prepares the examination (its unfiltered copy, so every pass starts from the same samples) and runs
// stage 1 on it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "measurement/analysis_arrays.h"
#include "measurement/ecg_prepare.h"
#include "measurement/stage1_cycles.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// Records of the annotated set: a slow, a typical and the fastest rhythm of the set.
constexpr int kRecords[] = {1, 14, 35};

class BenchArchive {
 public:
  BenchArchive() {
    root_ = fs::temp_directory_path() / ("veltrum_stage1_bench_" + std::to_string(::getpid()));
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    dir_ = root_ / "data";
    const std::string tool = VELTRUM_TOOL_PATH;
    bool ok = std::system((tool + " make-archive " + dir_.string() + " --size 10 >/dev/null").c_str()) == 0;
    for (int rec : kRecords) {
      const std::string hea = std::string(VELTRUM_SHARED_DATA) + "/ludb/" + std::to_string(rec) + ".hea";
      ok = ok && std::system((tool + " import-wfdb " + dir_.string() + " " + hea + " >/dev/null").c_str()) == 0;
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

const BenchArchive& Archive() {
  static const BenchArchive a;
  return a;
}

// Examination `exam` (1-based import order) becomes the current one of a database object on the archive.
std::unique_ptr<TVeltrumECG_DB> OpenExamination(int exam) {
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(Archive().Dir().string());
  db->Pacient().SetPacientNum(exam);
  if (db->Pacient().PacientNum() != exam) db->Pacient().LoadInfo(true);
  return db;
}

void BM_Stage1WithPreparation(benchmark::State& state) {
  const int exam = static_cast<int>(state.range(0));
  const auto db = OpenExamination(exam);
  SetMainDB(db.get());
  AnalysisGlobals& g = Glob();
  g.AnExamNum = exam;
  g.ZaklFile.Close();
  g.ZaklFile.Assign(Archive().Dir() / "t_zakl.txt");
  g.ZaklFile.Rewrite();
  for (auto _ : state) {
    g.AnalysisFailed = false;
    PrepareEcg(true, false);
    g.AnalysisFailed = false;
    Stage1Cycles();
    benchmark::DoNotOptimize(Arrays().Css);
  }
  g.ZaklFile.Close();
  state.counters["refused"] = g.AnalysisFailed ? 1 : 0;
  state.counters["cycles"] = Arrays().Cikl[1];
  state.SetLabel("LUDB record " + std::to_string(kRecords[exam - 1]));
  SetMainDB(nullptr);
}
BENCHMARK(BM_Stage1WithPreparation)->DenseRange(1, static_cast<int>(std::size(kRecords)))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
