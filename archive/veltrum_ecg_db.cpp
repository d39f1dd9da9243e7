#include "archive/veltrum_ecg_db.h"

#include <array>
#include <cctype>

#include "archive/blank_records.h"
#include "archive/exam_store.h"
#include "archive/store_journal.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {
namespace {

template <typename Rec>
void ReadOneRecord(const std::filesystem::path& file, Rec& r) {
  std::array<std::uint8_t, Rec::kSize> b{};
  if (ReadRecord(file, 0, b) == 0) r = Rec::Decode(b.data());
}

template <typename Rec>
int WriteOneRecord(const std::filesystem::path& file, const Rec& r) {
  std::array<std::uint8_t, Rec::kSize> b{};
  r.Encode(b.data());
  return WriteWholeFileAtomic(file, b);
}

// A tag line is at most 2 characters and a decimal integer.
bool ParseTag(const std::string& line, int& v) {
  if (line.empty() || line.size() > 2) return false;
  std::size_t i = 0;
  const bool negative = line[0] == '-';
  if (line[0] == '-' || line[0] == '+') i = 1;
  if (i == line.size()) return false;
  int n = 0;
  for (; i < line.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    n = n * 10 + (line[i] - '0');
  }
  v = negative ? -n : n;
  return true;
}

// Lines without their ends; CR LF, LF and a lone CR all end a line.
std::vector<std::string> SplitLines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      cur += c;
      open = true;
    }
  }
  if (open) lines.push_back(cur);
  return lines;
}

std::string DiagnosisText(const TString35& oem) { return codepage::UpperLatinStr(OemToAnsiStr(oem.Str())); }

TVeltrumECG_DB* g_mainDB = nullptr;

}  // namespace

TVeltrumECG_DB::TVeltrumECG_DB()
    : FPacient(std::make_unique<TPacientInfo>()), FPacient4Di(std::make_unique<TPacientInfo>()) {}

std::filesystem::path TVeltrumECG_DB::DataFile(std::string_view name) const {
  return ResolveInFolder(FDBPath, name);
}

bool TVeltrumECG_DB::CheckDB(const std::string& path) {
  return FileExistsInFolder(path, files::kKat) && FileExistsInFolder(path, files::kEkg2) &&
         FileExistsInFolder(path, files::kDan);
}

int TVeltrumECG_DB::Day() const {
  int y, m, d;
  DecodeDate(Today(), y, m, d);
  return d;
}

int TVeltrumECG_DB::Month() const {
  int y, m, d;
  DecodeDate(Today(), y, m, d);
  return m;
}

int TVeltrumECG_DB::Year() const { return CurrentYear(); }

void TVeltrumECG_DB::SetDBPath(const std::string& path) {
  if (path == FDBPath) return;
  // 1. The folder and both examinations.
  FDBPath = path;
  FPacient->SetDBPath(path);
  FPacient4Di->SetDBPath(path);
  // 2. Archive size, settings and lists.
  FDBSize = 0;
  if (FileExistsInFolder(path, files::kDan)) {
    std::int64_t count = 0;
    if (RecordCount(DataFile(files::kDan), Ishod::kSize, count) == 0) FDBSize = static_cast<std::int32_t>(count);
    LoadSettings();
    LoadLists();
  }
  // A store that did not finish (a crash, a killed program) is rolled back before anything is read; one
  // another program has under way is waited for. The store writes its journal under this exact name
  // only, so no listing of the folder is needed. A wait that ends without the lock is kept, so that the
  // program's start does not ask the user again (OpeningStatus).
  FOpeningStatus = 0;
  FOpeningFailedFile.clear();
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(path) / kStoreJournalName, ec))) {
    TExaminationStore store(path);
    FOpeningStatus = store.Commit();
    FOpeningFailedFile = store.FailedFile();
  }
  // 3. The last number.
  FPosObj.SetPath(path);
  FPosObj.SetMaxNum(FDBSize);
  // 4. A last number not read, or read from a backup, is shown to the user; one in doubt is checked.
  ReportLastNumLoad();
  FLastNumCheck = CheckLastNum(FPosObj, path);
  if (FLastNumCheck.replaced) Messages().Show(MessageKind::Warning, LastNumCheckText(FLastNumCheck));
  // 5.
  if (OnChangeDB) OnChangeDB(*this);
}

void TVeltrumECG_DB::ReportLastNumLoad() {
  if (FPosObj.Loaded() == lsLoaded) return;
  const std::string reason =
      FPosObj.Loaded() == lsNotLoaded
          ? Ansi("Не определен номер последнего исследования")
          : Ansi("Номер последнего исследования не мог быть прочитан") + "\r" +
                Ansi("Программа воостановила одно из предыдущих значений");
  const std::string text = Ansi("При загрузке данных произощла следующая ошибка:") + "\r<" + reason + ">\r" +
                           Ansi("Пожалуйста, не забудьте проверить правильность установки последнего исследования в каталоге!");
  Messages().Show(MessageKind::Error, text);
}

void TVeltrumECG_DB::LoadSettings() {
  ReadOneRecord(DataFile(files::kNast), FNA);
  SetSettings(FNA);
}

void TVeltrumECG_DB::SetSettings(const Nas& na) {
  FNA = na;
  FOwnerOrganization = OemToAnsiStr(Kod0ToStr(FNA.Kod2()).Str());
}

int TVeltrumECG_DB::SaveSettings() { return WriteOneRecord(DataFile(files::kNast), FNA); }

void TVeltrumECG_DB::LoadLists() {
  ReadOneRecord(DataFile(files::kUca), FAreas);
  ReadOneRecord(DataFile(files::kWra), FDoctors);
  ReadOneRecord(ResolveInFolder(FUSPath, files::kDia), FStdDiagns);
  ReadOneRecord(DataFile(files::kDgn), FDiagns);
}

int TVeltrumECG_DB::SaveAreas() { return WriteOneRecord(DataFile(files::kUca), FAreas); }
int TVeltrumECG_DB::SaveDoctors() { return WriteOneRecord(DataFile(files::kWra), FDoctors); }
int TVeltrumECG_DB::SaveDiagns() { return WriteOneRecord(DataFile(files::kDgn), FDiagns); }

int TVeltrumECG_DB::SaveLists(std::string* failedFile) {
  const int a = SaveAreas();
  const int d = SaveDoctors();
  const int g = SaveDiagns();
  if (failedFile && (a != 0 || d != 0 || g != 0))
    *failedFile = DataFile(a != 0 ? files::kUca : (d != 0 ? files::kWra : files::kDgn)).string();
  return a != 0 ? a : (d != 0 ? d : g);
}

void TVeltrumECG_DB::LoadDecision() {
  DMain.clear();
  DDin.clear();
  DRecom.clear();
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(DataFile(files::kZakl), bytes) != 0) return;
  int section = 7, style = 0;
  for (const std::string& line : SplitLines(bytes)) {
    if (line.size() > 2) {
      DecisionList& list = section == 8 ? DDin : (section == 9 ? DRecom : DMain);
      list.push_back({line, style});
      continue;
    }
    int v = 0;
    if (!ParseTag(line, v)) continue;
    if (v >= 0 && v <= 3) {
      style = v;
    } else if (v >= 7 && v <= 9) {
      section = v;
    } else if (v == 10) {
      section = 9;
      style = 3;
    }
  }
}

bool TVeltrumECG_DB::FillDiaList(std::vector<DiaListEntry>& list, bool NewStyle) const {
  // 1. 45 empty slots, slot 0 "-".
  list.assign(45, DiaListEntry{});
  list[0].text.assign(1, '-');
  // 2. Standard entry i before own entry i; a later write replaces an earlier one.
  for (int i = 1; i <= 22; ++i) {
    const int std_slot = FStdDiagns.ndia[i];
    if (std_slot < 0 || std_slot > 44) return false;
    list[static_cast<std::size_t>(std_slot)] = {DiagnosisText(FStdDiagns.texdia[i]), i};
    const int own_slot = FDiagns.ndia[i] + 22;
    if (own_slot < 0 || own_slot > 44) return false;
    list[static_cast<std::size_t>(own_slot)] = {DiagnosisText(FDiagns.texdia[i]), i + 22};
  }
  if (NewStyle) return true;
  // 3. Empty entries go; the others are numbered by their position in the shortened list.
  std::vector<DiaListEntry> shown;
  for (const DiaListEntry& e : list) {
    if (e.text.empty()) continue;
    shown.push_back({std::to_string(shown.size()) + ". " + e.text, e.number});
  }
  list = std::move(shown);
  return true;
}

// The number shown is the one the store will take unless another program stores first: pos.dta as it
// is on disk now, not the number this program read earlier.
void TVeltrumECG_DB::NewRecord() {
  FPosObj.Load();  // keeps the number in memory when nothing can be read
  FPosObj.IncLastNum();
  FPacient->NewExamination(FPosObj.Num());
}

int TVeltrumECG_DB::SaveNewRecord(bool ReloadInfo) { return SaveNewRecordOf(*FPacient, ReloadInfo); }

namespace {

const std::array<std::string_view, 3> kPosFiles = {files::kPos, files::kPos1, files::kPos2};

std::array<TSlotPartBytes, 3> ReadPosFiles(const std::string& folder) {
  std::array<TSlotPartBytes, 3> r;
  for (std::size_t i = 0; i < kPosFiles.size(); ++i) {
    if (!FileExistsInFolder(folder, kPosFiles[i])) r[i].status = status::kFileNotFound;
    else r[i].status = ReadWholeFile(ResolveInFolder(folder, kPosFiles[i]), r[i].bytes);
  }
  return r;
}

// Writes `before` back into the slot through the store: each record file's record (a blank one where
// the slot had none), and d<N>.dta as it was, or none.
int PutSlotBack(TExaminationStore& store, const std::string& folder, const TSlotRecords& before) {
  for (int i = 0; i < kSlotParts; ++i) {
    const auto part = static_cast<TSlotPart>(i);
    const std::string name = SlotPartFile(part, before.number);
    const TSlotPartBytes& old = before[part];
    const std::filesystem::path file = ResolveInFolder(folder, name);
    int s = 0;
    if (part == TSlotPart::DoctorDecision) {
      s = old.status == 0 ? store.WriteWholeFile(file, old.bytes) : store.RemoveFile(file);
    } else if (FileExistsInFolder(folder, name)) {
      std::vector<std::uint8_t> rec = old.bytes;
      if (old.status != 0) {
        rec.assign(SlotPartRecordSize(part), std::uint8_t{0});
        BlankRecord(name, before.number, rec);
      }
      s = store.WriteRecord(file, before.number - 1, rec);
    }
    if (s != 0) return s;
  }
  return 0;
}

}  // namespace

int TVeltrumECG_DB::SaveNewRecordOf(TPacientInfo& p, bool ReloadInfo) {
  int s = 0;
  bool joined = false;
  NewRecordUndo undo;
  {
    TExaminationStore store(FDBPath);
    s = store.Status();
    if (s == 0) {
      // Under the folder's lock, from pos.dta as it is now: another program may have stored since.
      undo.posBefore = ReadPosFiles(FDBPath);
      std::int32_t n = store.TakeNewNumber(FPosObj, p.PacientNum());
      if (FUnsavedLastNum != 0 && n == FUnsavedLastNum) {
        FPosObj.IncLastNum();  // that number holds an examination stored here whose number was not saved
        n = FPosObj.Num();
      }
      if (n < 1 || n > FDBSize) s = status::kNoValidNumber;
      if (s == 0) {
        undo.before = store.ReadSlot(n);
        p.SetNewNumber(n);
        s = p.SaveNewExamination(store);
      }
      if (s == 0) s = store.SaveLastNum(FPosObj);
      if (s == 0) undo.posAfter = ReadPosFiles(FDBPath);
    }
    s = store.Commit(s);  // nothing of a new examination stays half-written
    FStoreFailedFile = store.FailedFile();
    joined = store.Joined();
  }
  if (s != 0) {
    FPosObj.Load();  // the number was not taken
    // Put back, the examination shows what the archive holds; inside a caller's store that is put
    // back only when the caller's store ends, and the caller reads it again then. Nothing was written
    // when another program kept the archive (its wait cancelled): no second wait for it to read.
    if (!joined && s != status::kFolderBusy) p.LoadInfo(true);
    return s;
  }
  FUnsavedLastNum = 0;
  FNewRecordUndo = std::move(undo);
  static_cast<void>(ReloadInfo);  // the stored ECG is always read back, as SaveECG does
  return p.LoadInfo(true);
}

int TVeltrumECG_DB::UndoNewRecord(TPacientInfo& p) {
  if (FNewRecordUndo.before.number < 1 || FNewRecordUndo.before.number != p.PacientNum()) return status::kNoValidNumber;
  int s = 0;
  {
    TExaminationStore store(FDBPath);
    s = store.Status();
    // Another program that stored a new examination since has advanced pos.dta: putting the number
    // back would hand its examination's number out again.
    if (s == 0 && ReadPosFiles(FDBPath) != FNewRecordUndo.posAfter) s = status::kLastNumChanged;
    if (s == 0) s = store.CheckSlot(p.SlotIdentity());
    if (s == 0) s = PutSlotBack(store, FDBPath, FNewRecordUndo.before);
    for (std::size_t i = 0; s == 0 && i < kPosFiles.size(); ++i) {
      const std::filesystem::path file = ResolveInFolder(FDBPath, kPosFiles[i]);
      const TSlotPartBytes& old = FNewRecordUndo.posBefore[i];
      s = old.status == 0 ? store.WriteWholeFile(file, old.bytes) : store.RemoveFile(file);
    }
    s = store.Commit(s);
    FStoreFailedFile = store.FailedFile();
  }
  FPosObj.Load();
  if (s == 0) FNewRecordUndo = NewRecordUndo{};
  return s;
}

std::int32_t TVeltrumECG_DB::LastNumOnDisk() const {
  TPosObj onDisk;
  onDisk.SetPath(FDBPath);
  return onDisk.Loaded() != lsNotLoaded ? onDisk.Num() : FPosObj.Num();
}

int TVeltrumECG_DB::SaveLastNum(std::int32_t readNum) {
  TExaminationStore store(FDBPath);
  int s = store.Status();
  if (s == 0) {
    TPosObj onDisk;
    onDisk.SetPath(FDBPath);
    if (onDisk.Loaded() != lsNotLoaded && onDisk.Num() != readNum) s = status::kLastNumChanged;
  }
  if (s == 0) s = store.SaveLastNum(FPosObj);
  s = store.Commit(s);
  FStoreFailedFile = store.FailedFile();
  if (s != 0) FPosObj.Load();
  return s;
}

bool TVeltrumECG_DB::HidesStoredExaminations(std::int32_t readNum, std::int32_t newNum) const {
  if (newNum >= readNum || newNum < 0) return false;
  std::vector<std::uint8_t> dan;
  if (ReadWholeFile(DataFile(files::kDan), dan) != 0) return true;  // cannot tell: ask
  for (std::int32_t n = newNum + 1; n <= readNum; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * Ishod::kSize;
    if (at + Ishod::kSize > dan.size()) break;
    if (!codepage::Trim(Ishod::Decode(dan.data() + at).FIO.Str()).empty()) return true;
  }
  return false;
}

int TVeltrumECG_DB::AdvanceLastNumTo(std::int32_t n) {
  TExaminationStore store(FDBPath);
  int s = store.Status();
  if (s == 0) {
    TPosObj onDisk;
    onDisk.SetPath(FDBPath);
    onDisk.SetMaxNum(FDBSize);
    onDisk.IncLastNum();
    if (onDisk.Loaded() == lsNotLoaded || onDisk.Num() == n) {
      FPosObj.SetNum(n);
      s = store.SaveLastNum(FPosObj);
      FUnsavedLastNum = s == 0 ? 0 : n;
    } else {
      FPosObj.Load();  // pos.dta holds n already, or another program has stored since: it stays
    }
  }
  s = store.Commit(s);
  FStoreFailedFile = store.FailedFile();
  if (s != 0) FPosObj.Load();
  return s;
}

int TVeltrumECG_DB::CreateMissingFiles(bool archiveOrSingleMode, const FileCreationProgress& progress,
                                       std::string* failedFile) {
  int result = 0;
  auto create = [&](std::string_view name, std::size_t recordSize, const std::function<void(int, int)>& step) {
    if (FileExistsInFolder(FDBPath, name)) return;
    const int s = CreateBlankRecordFile(FDBPath, name, recordSize, FDBSize, step);
    if (result != 0 || s == 0) return;
    result = s;
    if (failedFile != nullptr) *failedFile = name;
  };
  // The recordings' files, each under its own progress window.
  if (!archiveOrSingleMode) {
    for (const auto& [name, size] : {std::pair{files::kEkgp, kTarrpSize}, std::pair{files::kEkgd, kTarrdSize}}) {
      if (FileExistsInFolder(FDBPath, name)) continue;
      if (progress.Begin) progress.Begin();
      create(name, size, progress.Step);
      if (progress.End) progress.End();
    }
  }
  create(files::kDgnCodes, Zaklu::kSize, {});
  create(files::kOtv, Otved::kSize, {});
  return result;
}

TVeltrumECG_DB* MainDB() { return g_mainDB; }
void SetMainDB(TVeltrumECG_DB* db) { g_mainDB = db; }

}  // namespace veltrum
