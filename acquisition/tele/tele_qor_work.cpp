#include "acquisition/tele/tele_qor_work.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "acquisition/tele/tele_xml.h"
#include "platform/codepage.h"

namespace veltrum::acquisition {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTicksPerDay = 864'000'000'000;
constexpr std::int64_t kDaysTo1899 = 693'593;  // days from 0001-01-01 to 1899-12-30
constexpr std::int64_t kDaysTo10000 = 3'652'059;  // days from 0001-01-01 to 10000-01-01

// A decimal integer as the text of an element: an optional sign and digits; none when it is no number.
// Too large for 64 bits is a number all the same, and answered as out of range.
struct ParsedInt {
  bool number = false;
  bool inRange = false;
  std::int64_t value = 0;
};

ParsedInt ParseDecimal(const std::string& s) {
  ParsedInt r;
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return r;
  r.inRange = true;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return ParsedInt{};
    const int d = s[i] - '0';
    if (r.value > (std::numeric_limits<std::int64_t>::max() - d) / 10) r.inRange = false;
    else r.value = r.value * 10 + d;
  }
  r.number = true;
  if (negative) r.value = -r.value;
  return r;
}

std::string ElementName(const std::string& path) { return "/ROOT/" + path; }

// The number at a path: none without the element; an error naming the element when it is no number.
std::optional<ParsedInt> NumberAt(const TTeleXml& x, const std::string& path, const std::string& file) {
  const std::optional<std::string> t = x.Text(path);
  if (!t) return std::nullopt;
  const ParsedInt n = ParseDecimal(*t);
  if (!n.number)
    throw TTeleJobError("Элемент " + ElementName(path) + " файла " + file + " не является числом: \"" + *t + "\"");
  return n;
}

// A tick count at a path: whether the element is there, and the date-time when the count denotes one.
struct TicksAt {
  bool present = false;
  std::optional<TDateTime> date;
};

TicksAt DateTimeAt(const TTeleXml& x, const std::string& path, const std::string& file) {
  const std::optional<ParsedInt> n = NumberAt(x, path, file);
  if (!n) return {};
  TDateTime d = 0;
  if (!n->inRange || !TicksToDateTime(n->value, d)) return {true, std::nullopt};
  return {true, d};
}

int DiagnosisAt(const TTeleXml& x, const std::string& path, const std::string& file) {
  const std::optional<ParsedInt> n = NumberAt(x, path, file);
  if (!n) return -1;
  // The examination keeps a diagnosis in a 16-bit field: a larger number would wrap round to another code.
  if (!n->inRange || n->value < std::numeric_limits<std::int16_t>::min() ||
      n->value > std::numeric_limits<std::int16_t>::max())
    throw TTeleJobError("Элемент " + ElementName(path) + " файла " + file + " вне диапазона кодов диагнозов");
  return static_cast<int>(n->value);
}

std::string Ansi1251At(const TTeleXml& x, const std::string& path) {
  const std::optional<std::string> t = x.Text(path);
  return t ? codepage::Utf8ToAnsi1251(*t) : std::string();
}

TDateTime ToDateTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

std::optional<TDateTime> ModificationTime(const fs::path& f) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(f, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(t);
  return ToDateTime(std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys)));
}

std::string XmlPathOf(const std::string& folder) {
  std::string f = folder;
  if (f.empty() || (f.back() != '/' && f.back() != '\\')) f += '/';
  return f + kDataXml;
}

// The file's bytes, at most the limit: a missing or larger file is an error naming it.
std::vector<std::uint8_t> ReadXmlFile(const std::string& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) throw TTeleJobError("Файл " + file + " не найден или не читается");
  if (size > kDataXmlMaxBytes) throw TTeleJobError("Файл " + file + " больше 1 МиБ");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TTeleJobError("Файл " + file + " не найден или не читается");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

bool TicksToDateTime(std::int64_t ticks, TDateTime& out) {
  if (ticks < 0 || ticks / kTicksPerDay >= kDaysTo10000) return false;
  const std::int64_t days = ticks / kTicksPerDay - kDaysTo1899;
  const double fraction = static_cast<double>(ticks % kTicksPerDay) / static_cast<double>(kTicksPerDay);
  // Before 1899-12-30 the serial counts the days down while the time of day still counts up.
  out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

TDateTime NowDateTime() { return ToDateTime(std::time(nullptr)); }

TMeasurementInfo ParseMeasurementInfo(std::span<const std::uint8_t> xml, const std::string& file,
                                      std::optional<TDateTime> fileTime, TDateTime now) {
  const TTeleXml x(xml, file);
  TMeasurementInfo m;
  m.ObjectID = Ansi1251At(x, "Object/ID");
  const TicksAt t = DateTimeAt(x, "DateTimeOfCreated", file);
  if (t.present) m.DateTimeOfCreated = t.date.value_or(now);
  else m.DateTimeOfCreated = fileTime.value_or(now);
  return m;
}

TPatientInfo ParsePatientInfo(std::span<const std::uint8_t> xml, const std::string& file) {
  const TTeleXml x(xml, file);
  TPatientInfo p;
  p.DateOfCreated = Ansi1251At(x, "DateOfCreated");
  p.Name = Ansi1251At(x, "Name");
  p.Address = Ansi1251At(x, "Address");
  p.BirthDate = DateTimeAt(x, "BirthDate", file).date.value_or(0);
  if (x.Text("Gender")) p.Gender = codepage::UpperLocaleStr(Ansi1251At(x, "Gender")) == Ansi("М");
  const std::string c = codepage::UpperLocaleStr(Ansi1251At(x, "Constitution"));
  p.Constitution = c == Ansi("ГИПЕРСТЕНИК") ? 1 : c == Ansi("АСТЕНИК") ? 2 : 0;
  p.Diagnose1 = DiagnosisAt(x, "Diagnose1", file);
  p.Diagnose2 = DiagnosisAt(x, "Diagnose2", file);
  return p;
}

TMeasurementInfo ReadMeasurementInfo(const std::string& folder, const std::function<TDateTime()>& now) {
  const std::string file = XmlPathOf(folder);
  const std::optional<TDateTime> mtime = ModificationTime(file);
  const std::vector<std::uint8_t> bytes = ReadXmlFile(file);
  return ParseMeasurementInfo(bytes, file, mtime, now());
}

TPatientInfo ReadPatientInfo(const std::string& folder) {
  const std::string file = XmlPathOf(folder);
  return ParsePatientInfo(ReadXmlFile(file), file);
}

TMeasurementInfo TTeleQORReaders::ReadMeasurement(const std::string& measurementFolder) {
  return ReadMeasurementInfo(measurementFolder);
}

TPatientInfo TTeleQORReaders::ReadPatient(const std::string& patientFolder) { return ReadPatientInfo(patientFolder); }

void TTeleQORReaders::ReadChannels(const std::filesystem::path& dataBin, tarr& leads) {
  ReadChannelsFile(dataBin, leads);
}

}  // namespace veltrum::acquisition
