#pragma once
// Reader of WFDB records (header .hea and signal files in formats 16 and 212), giving each signal in
// the system's signal units: 100 units = 1 mV, from the header's gain and baseline.
#include <filesystem>
#include <string>
#include <vector>

namespace veltrum::tool {

struct WfdbSignal {
  std::string name;            ///< the description field of the header, as written
  std::vector<double> units;   ///< samples in signal units (100 = 1 mV), not rounded
};

struct WfdbRecord {
  double frequency = 0;        ///< samples per second per signal
  std::vector<WfdbSignal> signals;
};

/// Reads the record of header file hea. On failure returns false with a Russian message (UTF-8).
bool ReadWfdbRecord(const std::filesystem::path& hea, WfdbRecord& rec, std::string& error);

}  // namespace veltrum::tool
