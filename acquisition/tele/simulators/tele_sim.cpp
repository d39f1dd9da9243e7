/*
 * Builds the bytes of temp12.bin and Data.bin and the text of both DATA.xml files in memory from a
 * lead table and a patient. WriteTeleJob alone puts them on disk, through the local Write helpers;
 * temp12 bytes are only returned to the caller. One fault value steers everything: Temp12Bytes
 * reacts to the faults of the receiver's file and WriteTeleJob to those of the job tree, and each
 * treats the other's faults like None. No state is kept between calls.
 */
#include "acquisition/tele/simulators/tele_sim.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <utility>

#include "simulation/synthesize.h"

namespace veltrum::acquisition::sim {
namespace {

namespace fs = std::filesystem;

// Serves both the lookup by name and the usage list, so a fault without a row here can be neither
// selected nor shown.
constexpr std::pair<TTeleFault, std::string_view> kFaultNames[] = {
    {TTeleFault::None, "none"},
    {TTeleFault::Truncated, "truncated"},
    {TTeleFault::Short, "short"},
    {TTeleFault::Long, "long"},
    {TTeleFault::Empty, "empty"},
    {TTeleFault::MissingDataBin, "missing-data-bin"},
    {TTeleFault::CutFrame, "cut-frame"},
    {TTeleFault::FewChannels, "few-channels"},
    {TTeleFault::BadTicks, "bad-ticks"},
    {TTeleFault::ExternalEntity, "external-entity"},
    {TTeleFault::NestedEntities, "nested-entities"},
    {TTeleFault::EscapingId, "escaping-id"},
};

constexpr int kLeadIn = 24, kLeadOut = 25;
constexpr const char* kObjectId = "P0001";

// Appends the low 16 bits of v, low byte first: -2 becomes FE FF.
void PutValue(Bytes& b, int v) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
  b.push_back(static_cast<std::uint8_t>(u & 0xFF));
  b.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Escapes element text only. Quotes stay as they are, so the result does not suit attribute
// values.
std::string XmlEscaped(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '&') r += "&amp;";
    else if (c == '<') r += "&lt;";
    else if (c == '>') r += "&gt;";
    else r += c;
  }
  return r;
}

bool Write(const fs::path& file, std::string_view bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the stream state tested next.
  out.close();
  if (!ec && out) return true;
  error = "Не удалось записать файл " + file.string();
  return false;
}

bool Write(const fs::path& file, const Bytes& bytes, std::string& error) {
  return Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Puts nameRef in unescaped. Passed as p.Name it would go through XmlEscaped, and "&e9;" would
// turn into the plain text "&amp;e9;".
std::string PatientWithDoctype(const TSimPatient& p, const std::string& doctype, const std::string& nameRef) {
  std::string x = PatientXml(p);
  const std::size_t root = x.find("<ROOT>");
  x.insert(root, doctype + "\n");
  // Searched after the insertion, which shifts every later offset; 6 is the length of "<Name>".
  const std::size_t from = x.find("<Name>") + 6;
  x.replace(from, x.find("</Name>") - from, nameRef);
  return x;
}

// Each level refers ten times to the one before: e1 stands for 10 copies of "lol", e2 for 100, e9
// for 10^9.
std::string NestedEntityDoctype() {
  std::string d = "<!DOCTYPE ROOT [\n  <!ENTITY e0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    d += "  <!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) d += "&e" + std::to_string(i - 1) + ";";
    d += "\">\n";
  }
  return d + "]>";
}

}  // namespace

// The match is exact, case included.
std::optional<TTeleFault> TeleFaultByName(std::string_view name) {
  for (const auto& [f, n] : kFaultNames)
    if (n == name) return f;
  return std::nullopt;
}

std::string TeleFaultNames() {
  std::string r;
  for (const auto& [f, n] : kFaultNames) {
    if (!r.empty()) r += ", ";
    r += n;
  }
  return r;
}

tarr SimulatedEcg(std::uint64_t seed) {
  synth::SynthOptions o;
  o.Seed = seed;
  return synth::Synthesize(o).Ecg;
}

Bytes Temp12Bytes(const tarr& ecg, TTeleFault fault) {
  Bytes b;
  if (fault == TTeleFault::Empty) return b;
  const int n = fault == TTeleFault::Short ? 40 : fault == TTeleFault::Long ? 3000
              : fault == TTeleFault::Truncated ? 1000 : kLeadIn + ECGLen + kLeadOut;
  // The clamp repeats the edge samples. With 2500 samples, values 1 to 25 all give sample 1, value
  // 2524 gives sample 2500, and the lead-out holds that last one. Short ends at sample 16,
  // Truncated at 976.
  for (int L = 1; L <= 12; ++L)
    for (int k = 1; k <= n; ++k) PutValue(b, ecg[L][std::clamp(k - kLeadIn, 1, int{ECGLen})]);
  if (fault == TTeleFault::Truncated)
    for (int k = 0; k < 6; ++k) PutValue(b, 0);
  return b;
}

Bytes Temp12Numbered(int valuesPerLead, int extraValues) {
  Bytes b;
  for (int L = 1; L <= 12; ++L)
    for (int k = 1; k <= valuesPerLead; ++k) PutValue(b, L * 1000 + k);
  for (int k = 0; k < extraValues; ++k) PutValue(b, -1);
  return b;
}

Bytes DataBinBytes(const tarr& ecg, int channels, int frames, int cutBytes) {
  Bytes b;
  PutValue(b, channels);
  static constexpr const char* kNames[] = {"I", "II", "V1", "V2", "V3", "V4", "V5", "V6"};
  for (int c = 0; c < channels; ++c) {
    const std::string name = c < 8 ? std::string(kNames[c]) : std::to_string(c);
    b.push_back(static_cast<std::uint8_t>(name.size()));
    // ReadChannels steps over the name and the nine bytes after it by length alone, so their
    // contents do not affect the samples.
    b.insert(b.end(), name.begin(), name.end());
    for (int k = 0; k < 9; ++k) b.push_back(static_cast<std::uint8_t>(k == 0 ? 100 : 0));  // gain, offset, unit
  }
  static constexpr int kLeadOfChannel[] = {1, 2, 7, 8, 9, 10, 11, 12};
  for (int i = 1; i <= frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int sample = std::min(i, int{ECGBufLen});
      PutValue(b, c < 8 ? ecg[kLeadOfChannel[c]][sample] : 0);
    }
  // A negative cut counts as 0 and one beyond the size leaves an empty result.
  b.resize(b.size() - std::min<std::size_t>(b.size(), static_cast<std::size_t>(std::max(cutBytes, 0))));
  return b;
}

// Inverse of TicksToDateTime up to its epoch shift. 0001-01-02 00:00:01 is 1 day, so 86401 seconds
// and 864010000000 ticks. The month must be 1 to 12; a day past its end runs on into the next
// month.
std::int64_t TicksOf(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                   std::chrono::day{static_cast<unsigned>(day)}};
  const sys_days first{std::chrono::year{1} / January / 1};
  const std::int64_t days = (d - first).count();
  return (days * 86400 + hour * 3600 + minute * 60 + second) * 10'000'000;
}

// Ticks come as text so that a value that is no number, such as "12a", can be written too.
std::string MeasurementXml(const std::string& objectId, const std::string& ticks) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ROOT>\n  <Object>\n    <ID>" + XmlEscaped(objectId) +
         "</ID>\n  </Object>\n  <DateTimeOfCreated>" + XmlEscaped(ticks) + "</DateTimeOfCreated>\n</ROOT>\n";
}

std::string PatientXml(const TSimPatient& p) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ROOT>\n  <DateOfCreated>2010-03-19</DateOfCreated>\n  <Name>" +
         XmlEscaped(p.Name) + "</Name>\n  <BirthDate>" + std::to_string(TicksOf(p.BirthYear, p.BirthMonth, p.BirthDay)) +
         "</BirthDate>\n  <Gender>" + XmlEscaped(p.Gender) + "</Gender>\n  <Address>" + XmlEscaped(p.Address) +
         "</Address>\n  <Constitution>" + XmlEscaped(p.Constitution) + "</Constitution>\n  <Diagnose1>" +
         std::to_string(p.Diagnose1) + "</Diagnose1>\n  <Diagnose2>" + std::to_string(p.Diagnose2) +
         "</Diagnose2>\n</ROOT>\n";
}

// Files already under root are not removed, so MissingDataBin needs a root without an earlier
// Data.bin. After a failed write, the files written before it remain.
fs::path WriteTeleJob(const fs::path& root, const tarr& ecg, TTeleFault fault, std::string& error,
                      const TSimPatient& patient) {
  const fs::path job = root / "Measurements" / "2010" / "03" / "M0001";
  const std::string id = fault == TTeleFault::EscapingId ? "../../escape" : kObjectId;
  const std::string ticks = fault == TTeleFault::BadTicks ? "12a" : std::to_string(TicksOf(2010, 3, 19, 14, 30));
  std::string patientXml = PatientXml(patient);
  if (fault == TTeleFault::ExternalEntity) {
    const std::string marker = (root / "marker.txt").string();
    if (!Write(root / "marker.txt", std::string_view(kEntityMarker), error)) return {};
    patientXml = PatientWithDoctype(patient, "<!DOCTYPE ROOT [\n  <!ENTITY xxe SYSTEM \"file://" + marker + "\">\n]>", "&xxe;");
  } else if (fault == TTeleFault::NestedEntities) {
    patientXml = PatientWithDoctype(patient, NestedEntityDoctype(), "&e9;");
  }
  if (!Write(job / "DATA.xml", MeasurementXml(id, ticks), error)) return {};
  if (fault != TTeleFault::EscapingId && !Write(root / "Objects" / kObjectId / "DATA.xml", patientXml, error)) return {};
  if (fault != TTeleFault::MissingDataBin) {
    const int channels = fault == TTeleFault::FewChannels ? 7 : 8;
    // Cutting 5 of the last frame's 16 bytes leaves five whole values and the low byte of the
    // sixth. ReadChannels still counts that frame and takes the lost bytes as 0.
    if (!Write(job / "Data.bin", DataBinBytes(ecg, channels, ECGLen, fault == TTeleFault::CutFrame ? 5 : 0), error))
      return {};
  }
  return job;
}

}  // namespace veltrum::acquisition::sim
