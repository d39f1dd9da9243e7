// Fuzz target: Data.bin of a tele-ECG job. Input: the file's bytes. The file is read or refused with
// TTeleJobError; a read takes 1..2700 frames, derives lead III from I and II as the frame gives them, and
// leaves every sample after the frames 0.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "acquisition/tele/tele_qor_work.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  static const auto leads = std::make_unique<tarr>();
  std::istringstream s(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const int frames = acquisition::ReadChannels(s, *leads);
    fuzz::Check(frames >= 1 && frames <= ECGBufLen, "1..2700 frames");
    const tarr& l = *leads;
    for (int i = 1; i <= frames; ++i)
      fuzz::Check(l[3][i] == std::clamp(l[2][i] - l[1][i], -32768, 32767), "lead III = II - I");
    for (int i = frames + 1; i <= ECGBufLen; ++i)
      for (int L = 1; L <= 12; ++L) fuzz::Check(l[L][i] == 0, "no sample after the frames");
  } catch (const acquisition::TTeleJobError&) {
    for (int L = 1; L <= 12; ++L) fuzz::Check((*leads)[L][1] == 0, "a refused file leaves no samples");
  }
  return 0;
}
