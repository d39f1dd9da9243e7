/*
 * Reads a WFDB record into named signals scaled to 100 units per millivolt. The header text is
 * parsed first; its signal lines are then grouped by file, and each file's bytes are read, decoded
 * to integers, separated by signal and scaled. Frequency, length and format are checked before
 * sample data is loaded, so buffer sizes follow from validated numbers. Failures return false with
 * a Russian message in `error`, and the output is meaningful only after true.
 */
#include "tools/wfdb/wfdb_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <system_error>

namespace veltrum::tool {
namespace {

constexpr std::size_t kMaxHeaderBytes = 1 << 20;  // a header is a few lines; anything this big is not one

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

std::string Number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// ---- Fields: decimal digits only, or a finite decimal number.

bool Digits(std::string_view s, long long& v) {
  // The digit test keeps out the minus sign that from_chars would accept. A number too large for
  // long long fails through ec.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// The whole field must be consumed, so "250Hz" fails, and isfinite refuses the "inf" and "nan"
// that from_chars reads. `v` may have been changed even when the result is false.
bool FiniteNumber(std::string_view s, double& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// Splits off at most `count` fields and leaves the remainder in `rest` with its inner blanks: "a b
// c d" with count 2 gives "a", "b" and "c d". The views point into `line`, which must outlive
// them.
std::vector<std::string_view> Fields(std::string_view line, std::size_t count, std::string_view& rest) {
  std::vector<std::string_view> f;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (f.size() < count) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    f.push_back(line.substr(i, j - i));
    i = j;
  }
  while (i < line.size() && blank(line[i])) ++i;
  rest = line.substr(i);
  return f;
}

// ---- The record line: "name nsig fs[/counter[(base)]] [nsamp ...]".

bool ParseRecordLine(std::string_view line, WfdbHeader& h, long long& nsig, std::string& error) {
  std::string_view rest;
  const auto f = Fields(line, 4, rest);
  const std::string unreadable = "Заголовок записи WFDB не читается: " + std::string(line);
  // Name, signal count and frequency are mandatory; only the sample count may be absent.
  if (f.size() < 3 || !Digits(f[1], nsig) || nsig < 1) return Fail(error, unreadable);
  // Cuts off the counter part: "360/720(0)" leaves "360".
  const std::string_view fs = f[2].substr(0, f[2].find_first_of("/("));
  if (!FiniteNumber(fs, h.frequency)) return Fail(error, unreadable);
  if (!(h.frequency >= kWfdbMinFrequency && h.frequency <= kWfdbMaxFrequency))
    return Fail(error, "Частота дискретизации записи WFDB должна быть от 50 до 10000 Гц, задано: " + std::string(fs));
  // A missing count leaves samples at the value set by the caller's reset; FramesToRead treats 0
  // as no count given and then judges the length by the file size.
  if (f.size() > 3 && !Digits(f[3], h.samples)) return Fail(error, unreadable);
  if (static_cast<double>(h.samples) > kWfdbMaxSeconds * h.frequency)
    return Fail(error, "Запись WFDB длиннее 3 мин: " + std::to_string(h.samples) + " отсчётов на сигнал при " +
                           Number(h.frequency) + " Гц");
  return true;
}

// ---- A signal line: "file format[xN][:skew][+offset] [gain[(baseline)][/units] adcres adczero ...]".

bool ParseFormat(std::string_view s, WfdbSignalLine& sig) {
  // Suffixes are peeled from the right, each from what the previous step left: "16x1+512" gives
  // offset 512, then one sample per frame, then format 16. A suffix that is absent leaves the text
  // whole, since substr accepts npos as a length.
  const std::size_t plus = s.find('+');
  if (plus != std::string_view::npos && !Digits(s.substr(plus + 1), sig.byteOffset)) return false;
  s = s.substr(0, plus);
  const std::size_t colon = s.find(':');
  long long skew = 0;
  if (colon != std::string_view::npos && !Digits(s.substr(colon + 1), skew)) return false;
  s = s.substr(0, colon);
  const std::size_t x = s.find('x');
  long long perFrame = 1;
  // Only one sample per signal and frame is accepted, because DecodeWfdbFrames assumes that layout
  // when it separates the signals.
  if (x != std::string_view::npos && (!Digits(s.substr(x + 1), perFrame) || perFrame != 1)) return false;
  long long format = 0;
  // The upper bound keeps the cast to int in range; ParseSignalLine decides which formats are
  // supported.
  if (!Digits(s.substr(0, x), format) || format > 100000) return false;
  sig.format = static_cast<int>(format);
  return true;
}

// ASCII letters compared without regard to case: headers written by other tools spell the unit "mv",
// "MV" or "uv" as well as "mV".
bool SameUnit(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool ParseUnits(std::string_view unit, WfdbSignalLine& sig) {
  // unitsPerMv is the number of these units in one millivolt, by which WfdbUnits divides. The
  // micro sign is matched as its two UTF-8 bytes, which the ASCII-only case folding leaves
  // unchanged.
  if (SameUnit(unit, "mV")) sig.unitsPerMv = 1;
  else if (SameUnit(unit, "uV") || SameUnit(unit, "\xC2\xB5V")) sig.unitsPerMv = 1000;
  else if (SameUnit(unit, "V")) sig.unitsPerMv = 0.001;
  else return false;
  return true;
}

// For "200(1024)/mV" the slash splits off the unit, the parentheses give baseline 1024 and what
// remains is gain 200. Without a slash the unit is mV. hasBaseline tells ParseSignalLine whether
// the ADC zero is still needed.
bool ParseGain(std::string_view s, WfdbSignalLine& sig, bool& hasBaseline, std::string& error) {
  const std::size_t slash = s.find('/');
  const std::string_view unit = slash == std::string_view::npos ? "mV" : s.substr(slash + 1);
  std::string_view g = s.substr(0, slash);
  const std::size_t open = g.find('(');
  hasBaseline = open != std::string_view::npos;
  if (hasBaseline) {
    // back() has a character to read, since an opening parenthesis was found. The length drops
    // both parentheses: in "200(1024)" it is 9 - 3 - 2 = 4.
    if (g.back() != ')' || !FiniteNumber(g.substr(open + 1, g.size() - open - 2), sig.baseline))
      return Fail(error, "Базовая линия сигнала WFDB должна быть конечным числом, задано: " + std::string(s));
    g = g.substr(0, open);
  }
  // Zero must be refused because WfdbUnits divides by the gain.
  if (!FiniteNumber(g, sig.gain) || !(sig.gain > 0))
    return Fail(error, "Коэффициент усиления сигнала WFDB должен быть конечным числом больше 0, задано: " + std::string(s));
  if (!ParseUnits(unit, sig)) return Fail(error, "Единица измерения сигнала WFDB не поддерживается: " + std::string(unit));
  return true;
}

bool ParseSignalLine(std::string_view line, WfdbSignalLine& sig, std::string& error) {
  std::string_view rest;
  // Eight fields precede the free-text name, which may contain blanks. In "a.dat 212 200 11 1024 0
  // 0 0 lead II" field 4 supplies baseline 1024 and the rest is the name "lead II".
  const auto f = Fields(line, 8, rest);
  if (f.size() < 2 || !ParseFormat(f[1], sig))
    return Fail(error, "Строка сигнала в заголовке WFDB не читается: " + std::string(line));
  sig.file = std::string(f[0]);
  if (sig.format != 16 && sig.format != 212)
    return Fail(error, "Формат сигнала WFDB " + std::to_string(sig.format) + " не поддерживается (только 16 и 212)");
  bool hasBaseline = false;
  if (f.size() > 2 && !ParseGain(f[2], sig, hasBaseline, error)) return false;
  // Without a baseline in the gain field, the ADC zero is the baseline.
  if (!hasBaseline && f.size() > 4 && !FiniteNumber(f[4], sig.baseline))
    return Fail(error, "Нуль АЦП сигнала WFDB должен быть конечным числом, задано: " + std::string(f[4]));
  sig.name = std::string(rest);
  while (!sig.name.empty() && (sig.name.back() == ' ' || sig.name.back() == '\t')) sig.name.pop_back();
  return true;
}

// The signals of one file share its format and byte offset.
bool CheckFiles(const std::vector<WfdbSignalLine>& lines, std::string& error) {
  // ReadWfdbRecord takes format and offset from a file's first signal for the whole file, so later
  // signals must agree with it. The pointers refer to elements of `lines`, which is not modified
  // meanwhile.
  std::map<std::string, const WfdbSignalLine*> first;
  for (const WfdbSignalLine& s : lines) {
    const auto [it, added] = first.emplace(s.file, &s);
    if (added) continue;
    if (it->second->format != s.format)
      return Fail(error, "Сигналы одного файла WFDB записаны в разных форматах: " + s.file);
    if (it->second->byteOffset != s.byteOffset)
      return Fail(error, "Сигналы одного файла WFDB начинаются с разных смещений: " + s.file);
  }
  return true;
}

// ---- Files.

class CFile {
 public:
  explicit CFile(const std::filesystem::path& p) : f_(std::fopen(p.c_str(), "rb")) {}
  ~CFile() {
    if (f_) std::fclose(f_);
  }
  // Copying is disabled because two owners would close the same FILE twice.
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  std::FILE* get() const { return f_; }

 private:
  std::FILE* f_;
};

bool IsRegularFile(const std::filesystem::path& p, std::uintmax_t& size) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  size = std::filesystem::file_size(p, ec);
  return !ec;
}

// Up to `count` bytes from `offset`; false when the file cannot be read.
bool ReadBytes(const std::filesystem::path& p, long long offset, std::size_t count, std::vector<std::uint8_t>& out) {
  CFile f(p);
  // Seeking beyond the end is not an error in itself; the read then returns no bytes.
  if (!f.get() || fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  out.resize(count);
  // Shrinks the buffer to what was actually read, so a short file gives fewer bytes and still
  // returns true.
  out.resize(std::fread(out.data(), 1, count, f.get()));
  return !std::ferror(f.get());
}

bool ReadHeaderText(const std::filesystem::path& hea, std::string& text, std::string& error) {
  std::uintmax_t size = 0;
  std::error_code ec;
  // Existence is tested first to give a missing header a different message from a folder or
  // device.
  if (!std::filesystem::exists(hea, ec)) return Fail(error, "Не удаётся открыть заголовок записи WFDB: " + hea.string());
  if (!IsRegularFile(hea, size)) return Fail(error, "Заголовок записи WFDB не является обычным файлом: " + hea.string());
  // Checked before ReadBytes allocates a buffer of this size.
  if (size > kMaxHeaderBytes) return Fail(error, "Заголовок записи WFDB слишком велик: " + hea.string());
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(hea, 0, static_cast<std::size_t>(size), bytes))
    return Fail(error, "Не удаётся открыть заголовок записи WFDB: " + hea.string());
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// The frames of one signal file to read: those asked for, at most the header's count and what the file
// holds; a file whose length stands for a record above 3 min (the header giving no count) is refused.
bool FramesToRead(const WfdbHeader& h, const WfdbSignalLine& first, std::size_t signals, std::uintmax_t fileSize,
                  double seconds, std::size_t& frames, std::string& error) {
  // The comparison guards the unsigned subtraction: an offset at or past the end gives 0 bytes
  // instead of wrapping round.
  const std::uintmax_t data = fileSize > static_cast<std::uintmax_t>(first.byteOffset) ? fileSize - first.byteOffset : 0;
  // Counts in pairs of frames, since two frames hold an even number of samples and thus fill whole
  // three-byte groups in format 212. The loop then adds a last single frame if it fits. With 3
  // signals and 16 bytes, a pair takes 9 bytes, giving 2 frames; three frames need 15 bytes, so
  // the result is 3.
  std::size_t available = static_cast<std::size_t>(data / WfdbFrameBytes(first.format, signals, 2) * 2);
  while (WfdbFrameBytes(first.format, signals, available + 1) <= data) ++available;
  if (h.samples == 0 && static_cast<double>(available) > kWfdbMaxSeconds * h.frequency)
    return Fail(error, "Запись WFDB длиннее 3 мин: файл " + first.file + " держит " + std::to_string(available) +
                           " отсчётов на сигнал при " + Number(h.frequency) + " Гц");
  // A part of a sample period rounds up: 1.001 s at 250 Hz asks for 251 frames. Negative seconds
  // ask for none.
  const double wanted = std::ceil(std::max(0.0, seconds) * h.frequency);
  // The limit is applied while the value is still a double, so a huge `seconds` cannot overflow
  // the conversion.
  frames = std::min<std::size_t>(available, static_cast<std::size_t>(std::min(wanted, kWfdbMaxSeconds * h.frequency)));
  if (h.samples > 0) frames = std::min<std::size_t>(frames, static_cast<std::size_t>(h.samples));
  return true;
}

}  // namespace

bool ParseWfdbHeader(std::string_view text, WfdbHeader& h, std::string& error) {
  h = {};
  // -1 means that the record line has not been seen yet; the first line that is neither empty nor
  // a comment is taken as that line.
  long long nsig = -1;
  std::size_t pos = 0;
  // Stops after the declared number of signals, so later lines are not examined. A last line
  // without a newline sets pos to size + 1, which ends the loop.
  while (pos <= text.size() && (nsig < 0 || static_cast<long long>(h.signals.size()) < nsig)) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts headers with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (nsig < 0) {
      if (!ParseRecordLine(line, h, nsig, error)) return false;
      continue;
    }
    WfdbSignalLine s;
    if (!ParseSignalLine(line, s, error)) return false;
    h.signals.push_back(std::move(s));
  }
  if (nsig < 0 || static_cast<long long>(h.signals.size()) != nsig)
    return Fail(error, "В заголовке записи WFDB меньше строк сигналов, чем в нём объявлено");
  return CheckFiles(h.signals, error);
}

std::size_t WfdbFrameBytes(int format, std::size_t signals, std::size_t frames) {
  // In format 212 an odd sample count still takes a whole group: 3 samples need (3 + 1) / 2 * 3 =
  // 6 bytes.
  const std::size_t samples = signals * frames;
  return format == 16 ? 2 * samples : (samples + 1) / 2 * 3;
}

void DecodeWfdbFrames(std::span<const std::uint8_t> b, int format, std::size_t signals,
                      std::vector<std::vector<int>>& raw) {
  std::vector<int> flat;
  if (format == 16) {
    // Samples are little-endian and signed: FF FF becomes 65535, then -1. A trailing single byte
    // is ignored.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
      flat.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8))));
  } else {  // 212: two 12-bit samples in three bytes
    for (std::size_t i = 0; i + 2 < b.size(); i += 3) {
      // The middle byte holds the top four bits of both samples, low half for the first. Bytes 34
      // F2 10 give 0x234 = 564 and 0xF10 = 3856; values from 2048 up are negative, so the second
      // is 3856 - 4096 = -240.
      const int s0 = b[i] | ((b[i + 1] & 0x0F) << 8);
      const int s1 = b[i + 2] | ((b[i + 1] & 0xF0) << 4);
      flat.push_back(s0 >= 2048 ? s0 - 4096 : s0);
      flat.push_back(s1 >= 2048 ? s1 - 4096 : s1);
    }
  }
  raw.assign(signals, {});
  // Leaves before the division below when there are no signals.
  if (signals == 0) return;
  // Whole frames only, which also drops the filler of an odd group: one frame of 3 signals decodes
  // to 4 values, and 4 / 3 = 1 frame.
  const std::size_t frames = flat.size() / signals;
  for (auto& r : raw) r.reserve(frames);
  for (std::size_t t = 0; t < frames; ++t)
    for (std::size_t k = 0; k < signals; ++k) raw[k].push_back(flat[t * signals + k]);
}

// With baseline 1024, gain 200 and mV, raw 1224 gives 200 / 200 / 1 * 100 = 100, which is one
// millivolt.
double WfdbUnits(const WfdbSignalLine& s, int raw) { return (raw - s.baseline) / s.gain / s.unitsPerMv * 100.0; }

bool ReadWfdbRecord(const std::filesystem::path& hea, double seconds, WfdbRecord& rec, std::string& error) {
  // Clears earlier contents at once; a failure in a later file can still leave the signals of
  // earlier files filled in.
  rec = {};
  std::string text;
  WfdbHeader h;
  if (!ReadHeaderText(hea, text, error) || !ParseWfdbHeader(text, h, error)) return false;
  rec.frequency = h.frequency;
  // Signals of one file are interleaved in the order of the header.
  std::map<std::string, std::vector<std::size_t>> byFile;
  for (std::size_t k = 0; k < h.signals.size(); ++k) byFile[h.signals[k].file].push_back(k);
  // Sized in advance because files are visited in name order, while results are stored at their
  // header positions.
  rec.signals.resize(h.signals.size());
  for (const auto& [file, members] : byFile) {
    const WfdbSignalLine& first = h.signals[members.front()];
    const std::filesystem::path path = hea.parent_path() / file;
    std::uintmax_t size = 0;
    if (!IsRegularFile(path, size)) return Fail(error, "Файл сигналов WFDB не является обычным файлом: " + file);
    // Computed per file, so signals from files of different length can end up with different
    // sample counts.
    std::size_t frames = 0;
    if (!FramesToRead(h, first, members.size(), size, seconds, frames, error)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadBytes(path, first.byteOffset, WfdbFrameBytes(first.format, members.size(), frames), bytes))
      return Fail(error, "Не удаётся прочитать файл сигналов WFDB: " + file);
    std::vector<std::vector<int>> raw;
    DecodeWfdbFrames(bytes, first.format, members.size(), raw);
    for (std::size_t m = 0; m < members.size(); ++m) {
      // Format and offset are common to the file, but gain, baseline and unit belong to the
      // signal, so scaling uses its own header line.
      const WfdbSignalLine& s = h.signals[members[m]];
      WfdbSignal& out = rec.signals[members[m]];
      out.name = s.name;
      out.units.reserve(raw[m].size());
      for (int v : raw[m]) out.units.push_back(WfdbUnits(s, v));
    }
  }
  return true;
}

}  // namespace veltrum::tool
