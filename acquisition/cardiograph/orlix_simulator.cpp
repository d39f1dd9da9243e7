/*
 * Plays both cardiographs in memory, with synthetic ECGs and scripted faults. A JSON script, or
 * the built-in one, is parsed into a TOrlixSimScript that each simulator owns. Device calls are
 * logged by Call before they act, and Call may end one with a timeout. ECG bytes are generated
 * only when an ECG is read. The Orlix-06 set of ECGs can change between calls, through an erase or
 * a repeated directory query, so the order of calls matters there.
 */
#include "acquisition/cardiograph/orlix_simulator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "acquisition/cardiograph/orlix_convert.h"
#include "acquisition/cardiograph/orlix_directory.h"
#include "platform/date_time.h"
#include "simulation/synthesize.h"

namespace veltrum::cardiograph {
namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;
constexpr int kMaxSimSamples = 10000;
// Caps the buffer built for a scripted length, not the size that ECGSize reports, so a script can
// claim 2000000000 bytes without that much being built here.
constexpr int kMaxSimBytes = 1000000;
constexpr int kMaxWaitMs = 2000;

using nlohmann::json;

// The result is false in every case, so a parser can set the message and leave with one return.
bool Fail(std::string& error, const std::string& text) {
  error = "Сценарий кардиографа: " + text;
  return false;
}

// A missing key is a success and leaves `out` at the caller's default. The range is checked in 64
// bits before narrowing, so 3000000000 is refused rather than wrapped; 2.0 is refused as well,
// being no JSON integer.
bool IntIn(const json& j, const char* key, int lo, int hi, int& out, std::string& error) {
  if (!j.contains(key)) return true;
  const json& v = j.at(key);
  if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
    return Fail(error, std::string("поле ") + key + " должно быть целым от " + std::to_string(lo) + " до " +
                           std::to_string(hi));
  out = static_cast<int>(v.get<std::int64_t>());
  return true;
}

bool Flag(const json& j, const char* key, bool& out, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j.at(key).is_boolean()) return Fail(error, std::string("поле ") + key + " должно быть true или false");
  out = j.at(key).get<bool>();
  return true;
}

// Overrides only the fields whose keys are present, so `e` must arrive filled with defaults. On
// failure it may be half changed; ParseECGs then discards it.
bool ParseECG(const json& j, TOrlixSimECG& e, std::string& error) {
  if (!j.is_object()) return Fail(error, "ЭКГ задаётся объектом");
  int id = e.Id, samples = e.Samples, seed = static_cast<int>(e.Seed), bytes = 0;
  if (!IntIn(j, "id", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), id, error) ||
      !IntIn(j, "samples", 0, kMaxSimSamples, samples, error) || !IntIn(j, "seed", 0, 1000000, seed, error) ||
      !Flag(j, "bad_checksum", e.BadChecksum, error))
    return false;
  // The whole int range is accepted so that negative and oversized lengths can be played. Without
  // the key the length follows from the samples.
  if (j.contains("bytes")) {
    if (!IntIn(j, "bytes", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), bytes,
               error))
      return false;
    e.Bytes = bytes;
  }
  e.Id = id;
  e.Samples = samples;
  e.Seed = static_cast<std::uint64_t>(seed);
  if (j.contains("heart_rate")) {
    const json& hr = j.at("heart_rate");
    if (!hr.is_number() || !(hr.get<double>() >= 30 && hr.get<double>() <= 250))
      return Fail(error, "поле heart_rate должно быть от 30 до 250");
    e.HeartRate = hr.get<double>();
  }
  if (j.contains("time")) {
    // JSON has no literal for NaN, hence the string. Numbers are not checked as dates, which lets
    // a script play times that RecordingTime refuses.
    const json& t = j.at("time");
    if (t.is_string() && t.get<std::string>() == "nan")
      e.Time = std::numeric_limits<double>::quiet_NaN();
    else if (t.is_number())
      e.Time = t.get<double>();
    else
      return Fail(error, "поле time должно быть числом или \"nan\"");
  }
  return true;
}

// Defaults depend on the position: the first ECG gets identifier 1 and 9:00, the second 2 and
// 10:00. Repeated identifiers are accepted. A failure leaves `out` partly filled, so the caller
// parses into a script it can drop.
bool ParseECGs(const json& j, std::vector<TOrlixSimECG>& out, std::string& error) {
  if (!j.is_array() || j.size() > static_cast<std::size_t>(kMaxOrlixECGCount))
    return Fail(error, "список ЭКГ должен быть массивом не длиннее 1000");
  out.clear();
  for (std::size_t i = 0; i < j.size(); ++i) {
    TOrlixSimECG e;
    e.Id = static_cast<std::int32_t>(i + 1);
    e.Seed = i + 1;
    e.Time = EncodeDate(2026, 12, 15) + (9.0 + static_cast<double>(i)) / 24;
    if (!ParseECG(j[i], e, error)) return false;
    out.push_back(e);
  }
  return true;
}

// Cuts the buffer or pads it with zeros to the scripted length; -5 is clamped to 0 and gives an
// empty buffer.
std::vector<std::uint8_t> Resized(std::vector<std::uint8_t> b, const std::optional<int>& bytes) {
  if (bytes) b.resize(static_cast<std::size_t>(std::clamp(*bytes, 0, kMaxSimBytes)), 0);
  return b;
}

}  // namespace

// The identifiers have gaps, so an Orlix-06 identifier cannot be mistaken for a list position. The
// times come out as 9:30, 9:55 and 10:20.
TOrlixSimScript DefaultOrlixSimScript() {
  TOrlixSimScript s;
  const int ids[] = {3, 5, 9};
  const double rates[] = {60, 75, 90};
  for (int i = 0; i < 3; ++i) {
    TOrlixSimECG e;
    e.Id = ids[i];
    e.HeartRate = rates[i];
    e.Seed = static_cast<std::uint64_t>(i + 1);
    e.Time = EncodeDate(2026, 12, 15) + (9 * 60 + 30 + 25 * i) / 1440.0;
    s.ECGs.push_back(e);
  }
  return s;
}

// Starts from the default script, so `{}` plays the three built-in ECGs while an empty `ecgs`
// array plays an empty device. `out` is assigned only after every check has passed.
bool ParseOrlixSimScript(const std::string& text, TOrlixSimScript& out, std::string& error) {
  if (text.size() > kMaxScriptBytes) return Fail(error, "файл больше 1 МБ");
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Fail(error, "не JSON-объект");
  TOrlixSimScript s = DefaultOrlixSimScript();
  if (j.contains("ecgs") && !ParseECGs(j.at("ecgs"), s.ECGs, error)) return false;
  // The optional is set before parsing, so an empty array still counts as a change: the device
  // then loses its ECGs.
  if (j.contains("changed_ecgs")) {
    s.ChangedECGs.emplace();
    if (!ParseECGs(j.at("changed_ecgs"), *s.ChangedECGs, error)) return false;
  }
  bool unplugged = false;
  if (!Flag(j, "unplugged", unplugged, error) || !IntIn(j, "open_result", -1000, 1000, s.OpenResult, error) ||
      !IntIn(j, "timeout_at_call", 0, 1000000, s.TimeoutAtCall, error) ||
      !IntIn(j, "timeout_wait_ms", 0, kMaxWaitMs, s.TimeoutWaitMs, error) ||
      !Flag(j, "erase_fails", s.EraseFails, error) || !Flag(j, "directory_fails", s.DirectoryFails, error) ||
      !IntIn(j, "directory_extra_bytes", 0, kOrlix06DirEntryBytes - 1, s.DirectoryExtraBytes, error) ||
      !IntIn(j, "min_index", -1000000, 1000000, s.MinIndex, error))
    return false;
  // Kept optional because 0 is a meaningful value; when unset, the last index is derived from the
  // number of ECGs.
  if (j.contains("max_index")) {
    int m = 0;
    if (!IntIn(j, "max_index", -1000000, 1000000, m, error)) return false;
    s.MaxIndex = m;
  }
  // The load functions take only a positive Open result as a failure, so 0 or a negative one
  // becomes 1, while a scripted 5 stays 5.
  if (unplugged && s.OpenResult <= 0) s.OpenResult = 1;
  out = std::move(s);
  return true;
}

bool LoadOrlixSimScript(const std::string& path, TOrlixSimScript& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return Fail(error, "не удалось открыть " + path);
  std::string text;
  // One byte more than the limit is enough for the parser to recognise an oversized file without
  // reading all of it.
  text.resize(kMaxScriptBytes + 1);
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(f.gcount()));
  return ParseOrlixSimScript(text, out, error);
}

// The scripted byte length is applied last, to the encoded bytes, so a buffer may end in the
// middle of a sample.
std::vector<std::uint8_t> SimulatedOrlixBuffer(const TOrlixSimECG& e, bool orlix06) {
  synth::SynthOptions o;
  o.Seed = e.Seed;
  o.HeartRate = e.HeartRate;
  const synth::SynthResult r = synth::Synthesize(o);
  TOrlixChannels c = ChannelsOfECG(r.Ecg, std::min(e.Samples, static_cast<int>(ECGLen)));
  // A recording longer than the generator's 10 s holds its last value.
  for (auto& ch : c.ch) ch.resize(static_cast<std::size_t>(e.Samples), ch.empty() ? std::int16_t{0} : ch.back());
  c.M = e.Samples;
  return Resized(orlix06 ? EncodeOrlix06ECG(c) : EncodeOrlix03ECG(c), e.Bytes);
}

// ---- The call log.

int TOrlixSimLog::Count(const std::string& call) const {
  // Compares the whole logged text, arguments included: "ReadECG(5)" matches, "ReadECG" alone does
  // not.
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// The call is logged before the throw, so one that times out is counted too. The position is
// 1-based and matched exactly: with 3, a fresh simulator under LoadOrlix03 fails in MaxIndex,
// after Open and MinIndex, and later calls go on normally. 0 disables it.
void TOrlixSimLog::Call(const std::string& name) {
  calls_.push_back(name);
  if (timeoutAt_ > 0 && static_cast<int>(calls_.size()) == timeoutAt_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(waitMs_, 0, kMaxWaitMs)));
    throw TOrlixTimeout("Кардиограф не отвечает (" + name + ")");
  }
}

// ---- Orlix-03.

TOrlix03Simulator::TOrlix03Simulator(TOrlixSimScript s) : TOrlixSimLog(s), s_(std::move(s)) {}

int TOrlix03Simulator::Open(std::uint8_t Port) {
  Call("Open(" + std::to_string(Port) + ")");
  return Port == 0 ? 1 : s_.OpenResult;
}

int TOrlix03Simulator::MaxIndex() {
  Call("MaxIndex");
  if (s_.MaxIndex) return *s_.MaxIndex;
  return s_.ECGs.empty() ? 0 : s_.MinIndex + static_cast<int>(s_.ECGs.size()) - 1;
}

int TOrlix03Simulator::MinIndex() {
  Call("MinIndex");
  return s_.MinIndex;
}

// Maps a device index to a position: with MinIndex 5, index 6 is the second ECG. The script's
// identifiers play no part. Subtracting in 64 bits avoids overflow at extreme indices.
const TOrlixSimECG* TOrlix03Simulator::At(int index) const {
  const long long i = static_cast<long long>(index) - s_.MinIndex;
  return i >= 0 && i < static_cast<long long>(s_.ECGs.size()) ? &s_.ECGs[static_cast<std::size_t>(i)] : nullptr;
}

int TOrlix03Simulator::ECGSize(int Index) {
  Call("ECGSize(" + std::to_string(Index) + ")");
  const TOrlixSimECG* e = At(Index);
  if (e == nullptr) return 0;
  // The scripted length is reported unclamped, so it may differ from the bytes ReadECG has to
  // offer.
  return e->Bytes ? *e->Bytes : 36 * e->Samples;
}

// Fills exactly Size bytes on success: longer data is cut, shorter data is followed by zeros, so
// the caller's buffer holds no leftovers.
int TOrlix03Simulator::ReadECG(int Index, std::uint8_t* Buffer, int Size) {
  Call("ReadECG(" + std::to_string(Index) + ")");
  const TOrlixSimECG* e = At(Index);
  if (e == nullptr || e->BadChecksum || Size < 0) return 1;
  const std::vector<std::uint8_t> b = SimulatedOrlixBuffer(*e, false);
  const std::size_t n = std::min(b.size(), static_cast<std::size_t>(Size));
  // With nothing to copy, either pointer may be null, which memcpy does not allow even for a
  // length of 0.
  if (n > 0) std::memcpy(Buffer, b.data(), n);
  if (static_cast<std::size_t>(Size) > n) std::memset(Buffer + n, 0, static_cast<std::size_t>(Size) - n);
  return 0;
}

// ---- Orlix-06.

TOrlix06Simulator::TOrlix06Simulator(TOrlixSimScript s) : TOrlixSimLog(s), s_(std::move(s)) {}

int TOrlix06Simulator::Open(std::uint8_t Port) {
  Call("Open(" + std::to_string(Port) + ")");
  return Port == 0 ? 1 : s_.OpenResult;
}

void TOrlix06Simulator::Close() { Call("Close"); }

// Empties this simulator's own copy of the script. A changed set still pending can fill it again
// at a later GetDirectory.
int TOrlix06Simulator::ClearMemory() {
  Call("ClearMemory");
  if (s_.EraseFails) return 1;
  s_.ECGs.clear();
  return 0;
}

int TOrlix06Simulator::GetDirectory(std::vector<std::uint8_t>& Data) {
  Call("GetDirectory");
  // A recording made between the status query and the load: the stored set changes after the first query.
  if (directoryRead_ && s_.ChangedECGs) {
    s_.ECGs = *s_.ChangedECGs;
    // Dropped after use, so the swap happens once and does not undo a later erase.
    s_.ChangedECGs.reset();
  }
  // Set before the failure test, so a failed query counts as the first one too.
  directoryRead_ = true;
  if (s_.DirectoryFails) return 1;
  std::vector<TOrlix06DirEntry> dir;
  for (const TOrlixSimECG& e : s_.ECGs) dir.push_back({e.Id, e.Time});
  Data = EncodeOrlix06Directory(dir);
  Data.resize(Data.size() + static_cast<std::size_t>(s_.DirectoryExtraBytes), 0);
  return 0;
}

// Has two kinds of failure: an unknown identifier returns 1 with no data, a bad checksum returns 0
// with the data filled in and Ok at 0. Callers must test both. Of duplicated identifiers, the
// first ECG is the one found.
int TOrlix06Simulator::ReadECG(int Id, std::vector<std::uint8_t>& Data, std::int16_t& Ok) {
  Call("ReadECG(" + std::to_string(Id) + ")");
  Ok = 0;
  Data.clear();
  const auto it = std::find_if(s_.ECGs.begin(), s_.ECGs.end(), [Id](const TOrlixSimECG& e) { return e.Id == Id; });
  if (it == s_.ECGs.end()) return 1;
  Data = SimulatedOrlixBuffer(*it, true);
  Ok = it->BadChecksum ? 0 : -1;  // the server's Boolean true is all bits set
  return 0;
}

// ---- The simulated cardiographs of a script.

namespace {
// The given path wins over the environment variable, and an empty variable counts as unset. A
// named script that cannot be loaded is a failure and does not fall back to the default one.
bool ScriptFor(const std::string& given, TOrlixSimScript& s) {
  std::string path = given;
  if (path.empty())
    if (const char* env = std::getenv(kOrlixSimEnv)) path = env;
  if (path.empty()) {
    s = DefaultOrlixSimScript();
    return true;
  }
  std::string error;
  return LoadOrlixSimScript(path, s, error);
}
}  // namespace

// Null means that the script could not be loaded; Orlix03Status reports a null device as not
// connected.
std::unique_ptr<TOrlix03Simulator> MakeOrlix03Simulator(const std::string& script) {
  TOrlixSimScript s;
  if (!ScriptFor(script, s)) return nullptr;
  return std::make_unique<TOrlix03Simulator>(std::move(s));
}

std::unique_ptr<TOrlix06Simulator> MakeOrlix06Simulator(const std::string& script) {
  TOrlixSimScript s;
  if (!ScriptFor(script, s)) return nullptr;
  return std::make_unique<TOrlix06Simulator>(std::move(s));
}

}  // namespace veltrum::cardiograph
