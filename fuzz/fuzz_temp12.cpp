// Fuzz target: temp12.bin of the telephone receiver. Input: the file's bytes. A file is taken exactly
// when its values are a multiple of 12 with at least 50 per lead; each lead then holds its taken run and
// repeats the last value taken up to sample 2500, and nothing is written past it.
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/tele/temp12.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  static const auto ft = std::make_unique<tarr>();
  const acquisition::TTemp12Read r = acquisition::ReadTemp12(std::span(data, size), *ft);
  const std::size_t values = size / 2;
  fuzz::Check(r.ok == (values % 12 == 0 && values / 12 >= 50), "taken exactly the well-formed files");
  for (int L = 1; L <= 12; ++L) {
    const int taken = r.taken[static_cast<std::size_t>(L - 1)];
    fuzz::Check(r.ok ? taken >= 1 && taken <= ECGLen : taken == 0, "a lead takes 1..2500 values");
    for (int i = taken + 1; i <= ECGLen && r.ok; ++i) fuzz::Check((*ft)[L][i] == (*ft)[L][taken], "the last value repeats");
    for (int i = ECGLen + 1; i <= ECGBufLen; ++i) fuzz::Check((*ft)[L][i] == 0, "nothing past sample 2500");
  }
  return 0;
}
