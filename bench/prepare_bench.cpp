// Preparation and R-peak search of one 12-lead ECG (a 10 s real record, 2500 samples per lead).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"

namespace veltrum {
namespace {

tarr LoadRecord() {
  tarr ecg{};
  std::ifstream f(std::string(VELTRUM_SHARED_DATA) + "/ludb/1.dat", std::ios::binary);
  // The file interleaves the leads, so time is the outer loop; both indices start at 1.
  for (int i = 1; i <= 2500; ++i)
    for (int l = 1; l <= 12; ++l) {
      unsigned char b[2] = {0, 0};
      f.read(reinterpret_cast<char*>(b), 2);
      // Low byte first: bytes 0xFE, 0xFF give 65534, which the cast turns into -2.
      ecg[l][i] = static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
  return ecg;
}

void BM_PrepareRow12Lead(benchmark::State& state) {
  const tarr ecg = LoadRecord();
  AnalysisGlobals& g = Glob();
  g.LeadsPerRow = 12;
  g.RowCount = 1;
  g.SamplesPerRow = 2500;
  g.AnIsh = Ishod{};
  for (auto _ : state) {
    // Restored on every pass, so that each starts from the same samples whatever PrepareRow leaves
    // in the buffer; the copy counts in the measured time.
    g.AnalysisECG = ecg;
    PrepareRow(1);
    benchmark::DoNotOptimize(Arrays().Cikl[1]);
  }
}
BENCHMARK(BM_PrepareRow12Lead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
