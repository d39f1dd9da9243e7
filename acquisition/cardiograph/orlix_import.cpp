#include "acquisition/cardiograph/orlix_import.h"

#include <cstdio>

#include "acquisition/cardiograph/orlix_convert.h"
#include "archive/analysis_globals.h"
#include "archive/analysis_output_error.h"
#include "archive/glob.h"
#include "archive/exam_store.h"
#include "archive/records.h"
#include "archive/shortest_ecg.h"
#include "archive/simulator_mark.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"

namespace veltrum::cardiograph {
namespace {

std::string Ansi(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }

bool CountFits(long long minIndex, long long maxIndex) {
  return minIndex <= maxIndex && maxIndex - minIndex + 1 <= kMaxOrlixECGCount;
}

// Calls Close when it leaves, also when a call of the connection raised; a raise of Close itself is
// dropped there (the call that broke off the connection carries the error).
class TOrlix06Connection {
 public:
  explicit TOrlix06Connection(IOrlix06Control& c) : c_(c) {}
  ~TOrlix06Connection() {
    try {
      c_.Close();
    } catch (...) {
    }
  }
  TOrlix06Connection(const TOrlix06Connection&) = delete;
  TOrlix06Connection& operator=(const TOrlix06Connection&) = delete;

 private:
  IOrlix06Control& c_;
};

// A new entry as the load makes it: no name, today, no ECG time, nothing entered yet; the simulator's
// mark when the device is a simulated one.
TOrlixEntry& AddEntry(TOrlixEntries& entries, std::int32_t id, bool simulated) {
  TOrlixEntry& e = entries.emplace_back();
  e.Id = id;
  e.Text = OrlixEntryText(id);
  e.Pacient->SetFIO(OrlixNoName());
  e.Pacient->SetInputDate(Today());
  e.Pacient->SetECGTime(0);
  if (simulated) MarkSimulated(*e.Pacient);
  return e;
}

void Converted(TOrlixEntry& e, const TECG& ecg, int samples) {
  e.Pacient->SetECG(ecg);
  e.ReadOk = true;
  e.Samples = samples;
}

// A read error: the entry stays listed, unticked, and is never stored; the user is told why.
void ReadFailed(TOrlixEntry& e, const TOrlixLoadView& view, std::string error = Ansi("Ошибка при чтении ЭКГ!")) {
  e.ReadOk = false;
  e.Checked = false;
  e.Error = std::move(error);
  if (view.ReadError) view.ReadError(e.Error);
}

void Label(const TOrlixLoadView& view, long long k, std::size_t i, long long n) {
  if (view.Label)
    view.Label(Ansi("Чтение ЭКГ ") + std::to_string(k) + " (" + std::to_string(i) + Ansi(" из ") + std::to_string(n) +
               ")");
}

// The bytes of one averaged sample: eight channels of two 16-bit samples (the Orlix-03 reserves 4 more).
constexpr int kOrlix03SampleBytes = 36;
constexpr int kOrlix06SampleBytes = 32;

// Fewer samples than the analysis needs for any finding (archive/shortest_ecg.h) are no ECG worth a slot: told
// as too short, with their length, and never stored.
bool TooShort(TOrlixEntry& e, const TOrlixLoadView& view, std::int64_t bytes, int sampleBytes) {
  if (bytes < 0 || bytes >= std::int64_t{kMinStoredSamples} * sampleBytes) return false;
  ReadFailed(e, view, ShortECGText(static_cast<int>(bytes / sampleBytes)));
  return true;
}

void ReadOrlix03Entry(IOrlixComm& comm, TOrlixEntry& e, const TOrlixLoadView& view) {
  const int size = comm.ECGSize(e.Id);
  if (TooShort(e, view, size, kOrlix03SampleBytes)) return;
  if (size < 0 || size > kMaxOrlix03ECGBytes) return ReadFailed(e, view);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  if (comm.ReadECG(e.Id, buffer.data(), size) > 0) return ReadFailed(e, view);
  const int N = size / kOrlix03SampleBytes;
  Converted(e, ConvertOrlix03ECG(buffer, N), std::min(N, static_cast<int>(ECGLen)));
}

void ReadOrlix06Entry(IOrlix06Control& comm, TOrlixEntry& e, const TOrlixLoadView& view) {
  std::vector<std::uint8_t> data;
  std::int16_t ok = 0;
  const int r = comm.ReadECG(e.Id, data, ok);
  if (r != 0 || ok == 0) return ReadFailed(e, view);
  if (TooShort(e, view, static_cast<std::int64_t>(data.size()), kOrlix06SampleBytes)) return;
  if (data.size() > static_cast<std::size_t>(kMaxOrlix06ECGBytes)) return ReadFailed(e, view);
  const int N = static_cast<int>(data.size() / kOrlix06SampleBytes);
  Converted(e, ConvertOrlix06ECG(data, N), std::min(N, static_cast<int>(ECGLen)));
}

bool Ticked(const std::vector<TOrlixListItem>& items, std::int32_t id) {
  for (const TOrlixListItem& it : items)
    if (it.Checked && it.Entry.Id == id) return true;
  return false;
}

enum class TDirectoryRead { Ok, Failed, Unreadable };

// The directory within its bound.
TDirectoryRead ReadDirectory(IOrlix06Control& comm, std::vector<TOrlix06DirEntry>& dir) {
  std::vector<std::uint8_t> data;
  dir.clear();
  if (comm.GetDirectory(data) != 0) return TDirectoryRead::Failed;
  if (data.size() > static_cast<std::size_t>(kMaxOrlix06DirBytes)) return TDirectoryRead::Unreadable;
  dir = ParseOrlix06Directory(data);
  return TDirectoryRead::Ok;
}

}  // namespace

std::string OrlixNoName() { return Ansi("<нет имени>"); }

std::string OrlixEntryText(std::int32_t id) { return std::to_string(id) + ". " + OrlixNoName(); }

std::string OrlixPacientText(const TPacientInfo& p) {
  return p.FIO() + ";" + p.SexS() + ";" + std::to_string(p.BirthYear());
}

std::string OrlixListItemText(const TOrlix06DirEntry& e) {
  std::string text = std::to_string(e.Id) + ". ";
  const TRecordingTime t = RecordingTime(e.Time);
  if (!t.Valid) return text;
  char hm[16];
  std::snprintf(hm, sizeof hm, " %d:%02d", t.Minutes / 60, t.Minutes % 60);
  return text + FormatShortDate(t.Date) + hm;
}

std::string OrlixListUnreadableText() { return Ansi("Не удалось прочитать список ЭКГ кардиографа!"); }

std::string OrlixLoadedText(std::size_t count) {
  return Ansi("Загружено с кардиографа ") + std::to_string(count) + Ansi(" ЭКГ");
}

// ---- The status queries.

TOrlixDeviceStatus Orlix03Status(IOrlixComm* comm, int port, int& MinIndex, int& MaxIndex) {
  if (comm == nullptr || port == 0) return osNotConnected;
  try {
    if (comm->Open(static_cast<std::uint8_t>(port)) > 0) return osNotConnected;
    MinIndex = comm->MinIndex();
    MaxIndex = comm->MaxIndex();
    if (MaxIndex == 0) return osEmpty;
    return CountFits(MinIndex, MaxIndex) ? osNormal : osListUnreadable;
  } catch (...) {
    return osNotConnected;
  }
}

TOrlix06Status Orlix06Status(IOrlix06Control* comm, int port, int& MinIndex, int& MaxIndex,
                             std::vector<TOrlixListItem>& items) {
  if (comm == nullptr || port == 0) return osNotConnected06;
  try {
    TOrlix06Connection connection(*comm);
    if (comm->Open(static_cast<std::uint8_t>(port)) != 0) return osNotConnected06;
    MinIndex = 1;
    MaxIndex = 0;
    std::vector<TOrlix06DirEntry> dir;
    switch (ReadDirectory(*comm, dir)) {
      case TDirectoryRead::Failed: return osNotConnected06;  // "нет связи с кардиографом!" inside the query
      case TDirectoryRead::Unreadable: return osListUnreadable06;
      case TDirectoryRead::Ok: break;
    }
    MaxIndex = static_cast<int>(dir.size());
    items.clear();
    for (const TOrlix06DirEntry& e : dir) items.push_back({e, true});
    return MaxIndex != 0 ? osNormal06 : osEmpty06;
  } catch (...) {
    return osNotConnected06;
  }
}

// ---- The loads.

TOrlixLoadResult LoadOrlix03(IOrlixComm& comm, int port, TOrlixEntries& entries, int& MinIndex, int& MaxIndex,
                             const TOrlixLoadView& view) {
  if (comm.Open(static_cast<std::uint8_t>(port)) > 0) return TOrlixLoadResult::NotConnected;
  if (view.Connected) view.Connected();
  MinIndex = comm.MinIndex();
  MaxIndex = comm.MaxIndex();
  entries.clear();
  if (MaxIndex == 0) return TOrlixLoadResult::Loaded;
  if (!CountFits(MinIndex, MaxIndex)) return TOrlixLoadResult::ListUnreadable;
  const long long n = static_cast<long long>(MaxIndex) - MinIndex + 1;
  entries.reserve(static_cast<std::size_t>(n));
  for (long long k = MinIndex; k <= MaxIndex; ++k) {
    Label(view, k, entries.size() + 1, n);
    TOrlixEntry& e = AddEntry(entries, static_cast<std::int32_t>(k), comm.Simulated());
    ReadOrlix03Entry(comm, e, view);
    if (view.EntryDone) view.EntryDone(static_cast<int>(entries.size()) - 1);
  }
  return TOrlixLoadResult::Loaded;
}

TOrlixLoadResult LoadOrlix06(IOrlix06Control& comm, int port, const std::vector<TOrlixListItem>& items,
                             TOrlixEntries& entries, int& MinIndex, int& MaxIndex, const TOrlixLoadView& view) {
  TOrlix06Connection connection(comm);
  if (comm.Open(static_cast<std::uint8_t>(port)) > 0) return TOrlixLoadResult::NotConnected;
  if (view.Connected) view.Connected();
  MinIndex = 1;
  std::vector<TOrlix06DirEntry> dir;
  switch (ReadDirectory(comm, dir)) {
    case TDirectoryRead::Failed: return TOrlixLoadResult::DirectoryFailed;
    case TDirectoryRead::Unreadable: return TOrlixLoadResult::ListUnreadable;
    case TDirectoryRead::Ok: break;
  }
  MaxIndex = static_cast<int>(dir.size());
  entries.clear();
  long long m = 0;
  for (const TOrlixListItem& it : items) m += it.Checked ? 1 : 0;
  for (std::size_t p = 0; p < dir.size(); ++p) {
    Label(view, static_cast<long long>(p), entries.size() + 1, m);
    if (!Ticked(items, dir[p].Id)) continue;
    TOrlixEntry& e = AddEntry(entries, dir[p].Id, comm.Simulated());
    const TRecordingTime t = RecordingTime(dir[p].Time);
    e.Pacient->SetInputDate(t.Date);
    e.Pacient->SetECGTime(t.Minutes);
    ReadOrlix06Entry(comm, e, view);
    if (view.EntryDone) view.EntryDone(static_cast<int>(entries.size()) - 1);
  }
  return TOrlixLoadResult::Loaded;
}

int ClearOrlix06(IOrlix06Control& comm, int port) {
  TOrlix06Connection connection(comm);
  if (comm.Open(static_cast<std::uint8_t>(port)) != 0) return 1;
  return comm.ClearMemory() == 0 ? 0 : 2;
}

// ---- The check and the save.

TOrlixCheck CheckPacients(const TOrlixEntries& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TOrlixEntry& e = entries[i];
    if (!e.ToStore()) continue;
    const std::string name = e.Pacient->FIO();
    const int index = static_cast<int>(i);
    if (codepage::Trim(name).empty() || name[0] == '<') return {index, TOrlixMissing::Name};
    if (!e.BirthYearEntered) return {index, TOrlixMissing::BirthYear};
    if (!e.ConstitutionEntered) return {index, TOrlixMissing::Constitution};
  }
  return {};
}

std::string OrlixMissingText(TOrlixMissing m) {
  switch (m) {
    case TOrlixMissing::Name: return Ansi("Не введены ФИО пациента!");
    case TOrlixMissing::BirthYear: return Ansi("Не введен год рождения пациента!");
    case TOrlixMissing::Constitution: return Ansi("Не введена конституция пациента!");
    case TOrlixMissing::None: break;
  }
  return {};
}

namespace {

// Step 4: the analysis of the stored examination n, whose result is stored with it. A failure inside
// the analysis is a refusal, as in the other imports: the examination is stored. A conclusion file that
// cannot be written is no refusal of the ECG: the save stops there (status and the file in `file`), since
// every further ECG would be stored as a refusal too.
int AnalyseStored(TVeltrumECG_DB& db, std::int32_t n, const TOrlixSaveCalls& calls, std::string& file) {
  AnalysisGlobals& g = Glob();
  // The conclusion file emptied before the analysis, as a new file renamed into place.
  const std::filesystem::path zakl = ResolveInFolder(db.DBPath(), files::kZakl);
  if (const int s = WriteWholeFileAtomic(zakl, {})) {
    file = zakl.string();
    return s;
  }
  g.ProcessMode = 3;
  g.CurZaklu = Zaklu{};
  TPacientInfo& cur = db.Pacient();
  if (cur.PacientNum() == n)
    cur.LoadInfo(true);
  else
    cur.SetPacientNum(n);
  try {
    calls.Processing();
  } catch (const TAnalysisOutputError& e) {
    file = ResolveInFolder(db.DBPath(), e.File()).string();
    return e.Status();
  } catch (...) {
    g.AnalysisFailed = true;
  }
  if (g.AnalysisFailed) g.AnIsh.Q.Assign(AnsiToOemStr(Ansi("отказ")));
  TakeAnalysisResult(cur);
  return cur.SaveInfo(true, true);
}

}  // namespace

TOrlixSaveResult SaveOrlixEntries(TVeltrumECG_DB& db, TOrlixEntries& entries, const TOrlixSaveCalls& calls) {
  TOrlixSaveResult r;
  db.Pacient4Di().SetPacientNum(0);
  for (TOrlixEntry& e : entries) {
    if (!e.ToStore()) continue;
    TPacientInfo& p = *e.Pacient;
    p.SetAutoLoadInfo(false);
    p.SetDBPath(db.DBPath());
    p.DoctorDecision().clear();  // a reused number's conclusion belongs to the examination it replaces
    std::int32_t n = 0;
    {
      TExaminationStore store(db.DBPath());
      r.Status = store.Status();
      if (r.Status == 0) r.Status = db.SaveNewRecordOf(p, false);
      n = p.PacientNum();
      std::string analysisFile;
      if (r.Status == 0) r.Status = AnalyseStored(db, n, calls, analysisFile);
      // A failure the store did not see puts everything back too.
      r.Status = store.Commit(r.Status);
      r.FailedFile = analysisFile.empty() ? store.FailedFile() : analysisFile;
    }
    if (r.Status != 0) {
      // Everything of this entry was put back: the number and the examination shown are read again.
      db.LastNum().Load();
      if (db.Pacient().PacientNum() == n) db.Pacient().LoadInfo(true);
      return r;
    }
    r.FailedFile.clear();
    e.Number = n;
    ++r.Stored;
    if (calls.Stored) calls.Stored(n);
  }
  return r;
}

}  // namespace veltrum::cardiograph
