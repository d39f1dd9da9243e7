#pragma once
// Reader of WFDB records (header .hea and signal files in formats 16 and 212), giving each signal in
// the system's signal units: 100 units = 1 mV, from the header's gain and baseline.
//
// The header is outside input and is checked before anything is read by it: a sampling frequency of
// 50..10000 Hz, a record of at most the longest recording the archive keeps (3 min), finite gains above
// 0 and finite baselines, one format and one byte offset per signal file, decimal fields only. A signal
// file must be a regular file, and only the bytes of the frames asked for are read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrum::tool {

constexpr double kWfdbMinFrequency = 50;
constexpr double kWfdbMaxFrequency = 10000;
/// The longest recording of the archive (the 3-minute long recording): no record may be longer.
constexpr double kWfdbMaxSeconds = 180;

/// One signal line of the header.
struct WfdbSignalLine {
  std::string file;
  int format = 0;           ///< 16 or 212
  long long byteOffset = 0;
  double gain = 200;        ///< ADC units per physical unit (WFDB's default 200)
  double baseline = 0;      ///< ADC value of 0 physical units
  double unitsPerMv = 1;    ///< physical unit of the gain, relative to mV
  std::string name;         ///< the description field, as written
};

struct WfdbHeader {
  double frequency = 0;        ///< samples per second per signal
  long long samples = 0;       ///< samples per signal; 0 when the header does not say
  std::vector<WfdbSignalLine> signals;
};

struct WfdbSignal {
  std::string name;            ///< the description field of the header, as written
  std::vector<double> units;   ///< samples in signal units (100 = 1 mV), not rounded
};

struct WfdbRecord {
  double frequency = 0;        ///< samples per second per signal
  std::vector<WfdbSignal> signals;
};

/// Parses the text of a header. On failure returns false with a Russian message (UTF-8).
bool ParseWfdbHeader(std::string_view text, WfdbHeader& header, std::string& error);

/// Frames of a signal file: the samples of its signals interleaved, frame after frame.
/// Bytes a file of `signals` interleaved signals takes for `frames` frames in a format.
std::size_t WfdbFrameBytes(int format, std::size_t signals, std::size_t frames);

/// Decodes the whole frames in bytes (the file's content from its byte offset) into raw ADC values per
/// signal: raw[k] is signal k of the file.
void DecodeWfdbFrames(std::span<const std::uint8_t> bytes, int format, std::size_t signals,
                      std::vector<std::vector<int>>& raw);

/// Signal units of one raw ADC value.
double WfdbUnits(const WfdbSignalLine& line, int raw);

/// Reads the record of header file hea: at most the first `seconds` of every signal (the whole record
/// when shorter). On failure returns false with a Russian message (UTF-8).
bool ReadWfdbRecord(const std::filesystem::path& hea, double seconds, WfdbRecord& rec, std::string& error);

}  // namespace veltrum::tool
