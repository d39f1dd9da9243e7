// Fuzz target: the WFDB header parser. Input: the header text. A header taken holds only what the
// importer can use: a rate of 50..10000 Hz, at most 3 min, formats 16 and 212 with finite gains above 0
// and finite baselines, one format and byte offset per signal file.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/wfdb/wfdb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  tool::WfdbHeader h;
  std::string error;
  if (!tool::ParseWfdbHeader({reinterpret_cast<const char*>(data), size}, h, error)) {
    fuzz::Check(!error.empty(), "a refused header says why");
    return 0;
  }
  fuzz::Check(h.frequency >= tool::kWfdbMinFrequency && h.frequency <= tool::kWfdbMaxFrequency, "rate in range");
  fuzz::Check(h.samples >= 0 && h.samples <= tool::kWfdbMaxSeconds * h.frequency, "at most 3 min");
  fuzz::Check(!h.signals.empty(), "at least one signal");
  std::map<std::string, const tool::WfdbSignalLine*> files;
  for (const tool::WfdbSignalLine& s : h.signals) {
    fuzz::Check(s.format == 16 || s.format == 212, "format 16 or 212");
    fuzz::Check(std::isfinite(s.gain) && s.gain > 0, "finite gain above 0");
    fuzz::Check(std::isfinite(s.baseline), "finite baseline");
    fuzz::Check(s.byteOffset >= 0, "offset not negative");
    const auto [it, added] = files.emplace(s.file, &s);
    fuzz::Check(added || (it->second->format == s.format && it->second->byteOffset == s.byteOffset),
                "one format and offset per file");
  }
  return 0;
}
