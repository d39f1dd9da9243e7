// Fuzz target: an Orlix-03 ECG buffer as the cardiograph delivers it, through the conversion. Input: the
// buffer (N = size div 36). The record has type 2, twelve rows, lead numbers 0, and from sample N on
// (N ≤ 2500) every lead repeats its sample N.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "acquisition/cardiograph/orlix_convert.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  const std::vector<std::uint8_t> buffer(data, data + size);
  const int N = static_cast<int>(size / 36);
  const TECG e = cardiograph::ConvertOrlix03ECG(buffer, N);
  fuzz::Check(e.ekgtype == 2 && e.strok == 12, "type 2, twelve rows");
  for (int n = 1; n <= 12; ++n) fuzz::Check(e.numotv[n] == 0, "lead numbers 0");
  const int M = std::min(N, static_cast<int>(ECGLen));
  if (M > 0)
    for (int lead = 1; lead <= 12; ++lead)
      for (int s = M; s <= ECGLen; ++s) fuzz::Check(e.data[lead][s] == e.data[lead][M], "the padding repeats sample M");
  return 0;
}
