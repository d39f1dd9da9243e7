// Encode and decode of one main ECG record (10 channels of 2500 samples, 28130 bytes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "archive/delta_code.h"

namespace veltrum {
namespace {

// A 12-lead record shaped like an ECG: a slow wave plus a sharp spike every 200 samples, so that
// the code sees small differences and some clipped ones.
std::unique_ptr<tarr> MakeECG() {
  auto t = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead) {
    for (int i = 1; i <= ECGBufLen; ++i) {
      const double wave = 40.0 * std::sin(i * 0.03 + lead);
      const int spike = (i % 200 < 6) ? 150 * (3 - std::abs(i % 200 - 3)) : 0;
      (*t)[lead][i] = static_cast<std::int16_t>(std::nearbyint(wave) + spike);
    }
  }
  return t;
}

void BM_EncodeMainECG(benchmark::State& state) {
  const auto t = MakeECG();
  auto code = std::make_unique<tarr3>();
  for (auto _ : state) {
    EncodeMainECG(*t, *code);
    benchmark::DoNotOptimize(code->Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(tarr3)));
}
BENCHMARK(BM_EncodeMainECG);

void BM_DecodeMainECG(benchmark::State& state) {
  const auto t = MakeECG();
  auto code = std::make_unique<tarr3>();
  EncodeMainECG(*t, *code);
  auto out = std::make_unique<tarr>();
  for (auto _ : state) {
    DecodeMainECG(*code, *out);
    benchmark::DoNotOptimize(out->Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(tarr3)));
}
BENCHMARK(BM_DecodeMainECG)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum
