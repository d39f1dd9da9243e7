/*
 * Reads a WFDB header and its signal files into per-signal samples in signal units. ReadHeader
 * turns the record line and the signal lines into SignalSpec entries, in header order.
 * ReadWfdbRecord then groups those entries by file name, has ReadRaw decode each file once and
 * split it by signal, and scales the raw values with each signal's gain and baseline. Failures
 * come back as false with the message left in error.
 */
#include "tools/wfdb_reader.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

namespace veltrum::tool {
namespace {

// The parsers overwrite only the fields a signal line gives, so these defaults are what a short
// line ends up with.
struct SignalSpec {
  std::string file;
  int format = 0;
  long byteOffset = 0;
  double gain = 200;      // WFDB's default gain
  double baseline = 0;
  double unitsPerMv = 1;  // physical unit of the gain, relative to mV
  std::string name;
};

// Returns false in every case, so a caller can set the message and leave in one statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// "fs", "fs/counter" or "fs(base)" of the record line.
double ParseFrequency(const std::string& s) { return std::stod(s.substr(0, s.find_first_of("/("))); }

// "format[xN][:skew][+offset]".
bool ParseFormat(const std::string& s, SignalSpec& sig) {
  // stoi stops at the first character that is not a digit: "16x1+512" gives format 16 here and
  // byte offset 512 below.
  std::size_t end = 0;
  sig.format = std::stoi(s, &end);
  const std::size_t plus = s.find('+');
  if (plus != std::string::npos) sig.byteOffset = std::stol(s.substr(plus + 1));
  // Only one sample per signal and frame is accepted, because ReadRaw steps through frames of one
  // value per signal.
  const std::size_t x = s.find('x');
  return x == std::string::npos || std::stoi(s.substr(x + 1)) == 1;
}

// "gain[(baseline)][/units]"; the baseline defaults to the ADC zero, set by the caller.
bool ParseGain(const std::string& s, SignalSpec& sig, bool& hasBaseline) {
  sig.gain = std::stod(s);
  // The gain is a divisor in ReadWfdbRecord, so a written 0 takes the default as well.
  if (sig.gain == 0) sig.gain = 200;
  const std::size_t open = s.find('(');
  hasBaseline = open != std::string::npos;
  if (hasBaseline) sig.baseline = std::stod(s.substr(open + 1));
  const std::size_t slash = s.find('/');
  const std::string unit = slash == std::string::npos ? "mV" : s.substr(slash + 1);
  if (unit == "mV") sig.unitsPerMv = 1;
  else if (unit == "uV" || unit == "\xC2\xB5V") sig.unitsPerMv = 1000;
  else if (unit == "V") sig.unitsPerMv = 0.001;
  else return false;
  return true;
}

bool ParseSignalLine(const std::string& line, SignalSpec& sig) {
  std::istringstream in(line);
  std::string format, gain, adcres, adczero, initval, checksum, blocksize;
  // Only the file name and the format are required. Once a later field is missing the stream has
  // failed, and the remaining strings stay empty.
  if (!(in >> sig.file >> format)) return false;
  if (!ParseFormat(format, sig)) return false;
  bool hasBaseline = false;
  if (in >> gain && !ParseGain(gain, sig, hasBaseline)) return false;
  in >> adcres >> adczero >> initval >> checksum >> blocksize;
  if (!hasBaseline && !adczero.empty()) sig.baseline = std::stod(adczero);
  std::getline(in >> std::ws, sig.name);
  return true;
}

// Raw samples of the signals of one file, interleaved by frame.
bool ReadRaw(const std::filesystem::path& path, long offset, int format, std::size_t nsig,
             std::vector<std::vector<int>>& raw) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(offset);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int> flat;
  if (format == 16) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
      flat.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8))));
  } else {  // 212: two 12-bit samples in three bytes
    // Bytes E8 F3 FF give s0 = 0x3E8 = 1000 and s1 = 0xFFF = 4095; values from 2048 up are
    // negative in 12 bits, so s1 becomes -1.
    for (std::size_t i = 0; i + 2 < b.size(); i += 3) {
      int s0 = b[i] | ((b[i + 1] & 0x0F) << 8);
      int s1 = b[i + 2] | ((b[i + 1] & 0xF0) << 4);
      flat.push_back(s0 >= 2048 ? s0 - 4096 : s0);
      flat.push_back(s1 >= 2048 ? s1 - 4096 : s1);
    }
  }
  raw.assign(nsig, {});
  // The division drops an incomplete last frame: 7 values of 3 signals make 2 frames.
  const std::size_t frames = flat.size() / nsig;
  for (std::size_t t = 0; t < frames; ++t)
    for (std::size_t k = 0; k < nsig; ++k) raw[k].push_back(flat[t * nsig + k]);
  return true;
}

bool ReadHeader(const std::filesystem::path& hea, double& fs, std::vector<SignalSpec>& specs, std::string& error) {
  std::ifstream in(hea);
  if (!in) return Fail(error, "Не удаётся открыть заголовок записи WFDB: " + hea.string());
  std::string line;
  int nsig = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The number parsers throw on text that is not a number or is out of range; the catch turns
    // that into a message.
    try {
      // A negative nsig means that the record line has not been read yet.
      if (nsig < 0) {
        std::istringstream r(line);
        std::string name, n, f;
        if (!(r >> name >> n >> f)) return Fail(error, "Заголовок записи WFDB не читается: " + hea.string());
        nsig = std::stoi(n);
        fs = ParseFrequency(f);
        continue;
      }
      SignalSpec s;
      if (!ParseSignalLine(line, s)) return Fail(error, "Строка сигнала в заголовке WFDB не читается: " + line);
      if (s.format != 16 && s.format != 212)
        return Fail(error, "Формат сигнала WFDB " + std::to_string(s.format) + " не поддерживается (только 16 и 212)");
      specs.push_back(s);
    } catch (const std::exception&) {
      return Fail(error, "Заголовок записи WFDB не читается: " + line);
    }
    if (static_cast<int>(specs.size()) == nsig) break;
  }
  // Written as !(fs > 0) so that a NaN frequency is refused too.
  if (nsig <= 0 || static_cast<int>(specs.size()) != nsig || !(fs > 0))
    return Fail(error, "Заголовок записи WFDB не читается: " + hea.string());
  return true;
}

}  // namespace

bool ReadWfdbRecord(const std::filesystem::path& hea, WfdbRecord& rec, std::string& error) {
  std::vector<SignalSpec> specs;
  rec = {};
  if (!ReadHeader(hea, rec.frequency, specs, error)) return false;
  // Signals of one file are interleaved in the order of the header.
  std::map<std::string, std::vector<std::size_t>> byFile;
  // Going through k in ascending order keeps each file's members in the order its samples are
  // interleaved.
  for (std::size_t k = 0; k < specs.size(); ++k) byFile[specs[k].file].push_back(k);
  rec.signals.resize(specs.size());
  for (const auto& [file, members] : byFile) {
    const SignalSpec& first = specs[members.front()];
    std::vector<std::vector<int>> raw;
    if (!ReadRaw(hea.parent_path() / file, first.byteOffset, first.format, members.size(), raw))
      return Fail(error, "Не удаётся прочитать файл сигналов WFDB: " + file);
    // With gain 200 per mV and baseline 1024, raw 1224 becomes 200 / 200 / 1 * 100 = 100 units.
    for (std::size_t m = 0; m < members.size(); ++m) {
      const SignalSpec& s = specs[members[m]];
      WfdbSignal& out = rec.signals[members[m]];
      out.name = s.name;
      // Signal units: 100 per mV.
      for (int v : raw[m]) out.units.push_back((v - s.baseline) / s.gain / s.unitsPerMv * 100.0);
    }
  }
  return true;
}

}  // namespace veltrum::tool
