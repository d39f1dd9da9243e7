// Fuzz target: what an Orlix-06 delivers, its directory and an ECG. Input: [directory length (16 bits)]
// [directory bytes][ECG bytes]. Every directory entry's recording time gives a date and a time of day
// within the day; the ECG's type follows its length, and after the spike repair every sample after the
// first lies within ±800 or repeats the first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "acquisition/cardiograph/orlix_convert.h"
#include "acquisition/cardiograph/orlix_directory.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  fuzz::Input in(data, size);
  const std::size_t dirBytes = in.Word();
  const auto dirSpan = in.Take(dirBytes);
  const std::vector<std::uint8_t> dir(dirSpan.begin(), dirSpan.end());
  const std::vector<cardiograph::TOrlix06DirEntry> entries = cardiograph::ParseOrlix06Directory(dir);
  fuzz::Check(entries.size() == dir.size() / 12, "one entry per 12 bytes");
  for (const cardiograph::TOrlix06DirEntry& d : entries) {
    const cardiograph::TRecordingTime t = cardiograph::RecordingTime(d.Time);
    fuzz::Check(t.Minutes >= 0 && t.Minutes < 1440, "a time of day within the day");
    fuzz::Check(t.Valid || t.Minutes == 0, "no valid date: no ECG time");
  }
  const auto rest = in.Rest();
  const std::vector<std::uint8_t> ecg(rest.begin(), rest.end());
  const int N = static_cast<int>(ecg.size() / 32);
  const TECG e = cardiograph::ConvertOrlix06ECG(ecg, N);
  fuzz::Check(e.ekgtype == (std::min(N, static_cast<int>(ECGLen)) > 1300 ? 1 : 2), "type by length");
  for (int lead = 1; lead <= 12; ++lead)
    for (int s = 2; s <= ECGLen; ++s)
      fuzz::Check(std::abs(static_cast<int>(e.data[lead][s])) <= 800 || e.data[lead][s] == e.data[lead][1],
                  "spikes repaired");
  return 0;
}
