#include "ui/windows/archive/copy_ecg.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/archive_reading.h"
#include "archive/exam_store.h"
#include "archive/blank_records.h"
#include "archive/glob.h"
#include "archive/pos_obj.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum::ui {
namespace {

namespace fs = std::filesystem;

struct ArchiveFile {
  std::string_view name;
  std::size_t recordSize;
};

// The files copied record by record, in this order.
constexpr std::array<ArchiveFile, 8> kArchiveFiles = {{{files::kDan, Ishod::kSize},
                                                       {files::kDan2, ishod_d::kSize},
                                                       {files::kKat, katal::kSize},
                                                       {files::kOtv, Otved::kSize},
                                                       {files::kEkg2, kTarr3Size},
                                                       {files::kEkgd, kTarrdSize},
                                                       {files::kEkgp, kTarrpSize},
                                                       {files::kDgnCodes, Zaklu::kSize}}};

// One source file and the destination file its records go to. A destination file the source lacks gets
// blank records, so that the copied examination owns its slot whole (none of the slot's earlier
// examination stays).
struct CopyPair {
  bool fromSource;  ///< false: blank records
  fs::path dest;
  std::size_t recordSize;
  std::string_view name;
};

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

TCopyECGResult Refuse(TCopyField focus, const std::string& utf8Text) {
  TCopyECGResult r;
  r.Outcome = TCopyOutcome::Refused;
  r.Text = Ansi(utf8Text);
  r.Focus = focus;
  return r;
}

// A file with its modification time, for the doctor files, which keep their date in the copy.
int ReadFileWithDate(const fs::path& source, std::vector<std::uint8_t>& bytes, fs::file_time_type& when) {
  std::error_code ec;
  when = fs::last_write_time(source, ec);
  if (ec) return status::kFileNotFound;
  return ReadWholeFile(source, bytes);
}

int WriteFileWithDate(const fs::path& dest, std::span<const std::uint8_t> bytes, fs::file_time_type when) {
  if (const int s = WriteWholeFileAtomic(dest, bytes)) return s;
  std::error_code ec;
  fs::last_write_time(dest, when, ec);
  return ec ? status::kWriteError : 0;
}

// Step 3 with the mended checks; the fields are corrected as the warnings say.
std::optional<TCopyECGResult> CheckFields(TCopyECGFields& f, std::int32_t src, std::int32_t dst) {
  if (src == 0) return Refuse(TCopyField::InFolder, "В исходном каталоге нет архива ЭКГ!");
  if (f.OutFolder.empty()) return Refuse(TCopyField::OutFolder, "Не задан каталог, куда копировать ЭКГ!");
  if (SameFolder(f.InFolder, f.OutFolder))
    return Refuse(TCopyField::OutFolder, "Нельзя копировать ЭКГ в тот же каталог, из которого они копируются!");
  if (f.StartNum < 1) {
    f.StartNum = 1;
    return Refuse(TCopyField::StartNum, "Начальный номер не может быть меньше 1!");
  }
  if (f.StartNum > src) {
    f.StartNum = src;
    return Refuse(TCopyField::StartNum, "Начальный номер не может превышать размер архива!");
  }
  if (f.EndNum > src) {
    f.EndNum = src;
    return Refuse(TCopyField::EndNum, "Конечный номер не может превышать размер архива!");
  }
  if (f.StartNum > f.EndNum) {
    f.EndNum = f.StartNum;
    return Refuse(TCopyField::EndNum, "Конечный номер не может быть меньше начального!");
  }
  if (!f.AddECGToEnd && f.AddECGFromNum < 1) {
    f.AddECGFromNum = 1;
    return Refuse(TCopyField::AddECGFromNum, "Номер ЭКГ \"куда записывать\" не может быть меньше 1!");
  }
  if (!f.AddECGToEnd && f.AddECGFromNum > dst + 1) {
    f.AddECGFromNum = dst + 1;
    return Refuse(TCopyField::AddECGFromNum,
                  "Номер ЭКГ \"куда записывать\" не может быть больше размера записываемой БД+1 (" +
                      std::to_string(dst + 1) + ")!");
  }
  return std::nullopt;
}

// The copy runs as a chain of steps that stops at the first failure, which it keeps.
class CopyRun {
 public:
  explicit CopyRun(TCopyECGResult& r) : r_(r) {}
  bool Failed() const { return r_.Outcome == TCopyOutcome::Failed; }
  /// Keeps a failure of the operation on `file`; true when the status is 0.
  bool Check(int status, const fs::path& file) {
    if (status == 0 || Failed()) return status == 0;
    r_.Outcome = TCopyOutcome::Failed;
    r_.Status = status;
    r_.Text = Ansi("Ошибка при копировании ЭКГ: ") + codepage::Utf8ToAnsi1251(status::Text(status)) + " (" +
              codepage::Utf8ToAnsi1251(file.string()) + Ansi("). Копирование остановлено.");
    r_.Focus = TCopyField::StartNum;
    return false;
  }
  /// The source could not be read for examination `number` (another program stores into it and the wait
  /// ended without the lock): told as every reader tells it.
  bool SourceNotRead(int status, const std::string& file, std::int32_t number, const fs::path& in) {
    r_.Outcome = TCopyOutcome::Failed;
    r_.Status = status;
    r_.Text = Ansi("ЭКГ № ") + std::to_string(number) + Ansi(" не скопирована: ") +
              codepage::Utf8ToAnsi1251(StoreFailureText(status, file)) + " (" + codepage::Utf8ToAnsi1251(in.string()) +
              Ansi("). Копирование остановлено.");
    r_.Focus = TCopyField::StartNum;
    return false;
  }

 private:
  TCopyECGResult& r_;
};

// Step 5: the destination folder.
bool MakeFolder(CopyRun& run, const fs::path& out) {
  std::error_code ec;
  fs::create_directories(out, ec);
  return run.Check(ec ? status::kPathNotFound : 0, out);
}

// Step 6: the settings record, when the destination has none.
bool CopySettings(CopyRun& run, const fs::path& in, const fs::path& out) {
  if (FileExistsInFolder(out, files::kNast) || !FileExistsInFolder(in, files::kNast)) return true;
  std::array<std::uint8_t, Nas::kSize> rec{};
  const fs::path source = ResolveInFolder(in, files::kNast);
  const fs::path dest = ResolveInFolder(out, files::kNast);
  return run.Check(ReadRecord(source, 0, rec), source) && run.Check(WriteWholeFileAtomic(dest, rec), dest);
}

// One examination of the source as it is stored, read under the source folder's shared lock
// (archive/archive_reading.h): a store another program has under way there is waited for, and never
// copied half made. Its records in the order of the source's files, and its doctor file when it has one.
struct SourceExamination {
  std::vector<std::vector<std::uint8_t>> records;
  std::optional<std::vector<std::uint8_t>> doctor;
  fs::file_time_type doctorTime;
};

// The archive files the source holds, in the copy's order.
std::vector<ArchiveFile> SourceFiles(const fs::path& in) {
  std::vector<ArchiveFile> present;
  for (const ArchiveFile& f : kArchiveFiles)
    if (FileExistsInFolder(in, f.name)) present.push_back(f);
  return present;
}

// Step 9's read of source examination k (0-based). A source that cannot be read now (another program
// stores into it and the wait ended without the lock) stops the copy with the readers' busy message.
bool ReadSourceExamination(CopyRun& run, const fs::path& in, const std::vector<ArchiveFile>& files, std::int32_t k,
                           SourceExamination& e) {
  const TArchiveReading reading(in);
  if (!reading.Held()) return run.SourceNotRead(reading.Status(), reading.FailedFile(), k + 1, in);
  for (const ArchiveFile& f : files) {
    const fs::path source = ResolveInFolder(in, f.name);
    e.records.emplace_back(f.recordSize, std::uint8_t{0});
    if (!run.Check(ReadRecord(source, k, e.records.back()), source)) return false;
  }
  if (const std::string doctor = SlotPartFile(TSlotPart::DoctorDecision, k + 1); FileExistsInFolder(in, doctor)) {
    const fs::path source = ResolveInFolder(in, doctor);
    e.doctor.emplace();
    if (!run.Check(ReadFileWithDate(source, *e.doctor, e.doctorTime), source)) return false;
  }
  return true;
}

// Step 7: every archive file of the source with its destination. A destination file that is missing is
// made blank at the destination's size first, so that the records written at t line up with the others.
std::vector<CopyPair> OpenPairs(CopyRun& run, const std::vector<ArchiveFile>& sourceFiles, const fs::path& out,
                                std::int32_t dst) {
  std::vector<CopyPair> pairs;
  TExaminationStore store(out);
  for (const ArchiveFile& f : kArchiveFiles) {
    const bool inSource = std::any_of(sourceFiles.begin(), sourceFiles.end(),
                                      [&](const ArchiveFile& s) { return s.name == f.name; });
    if (!inSource) {
      if (FileExistsInFolder(out, f.name)) pairs.push_back({false, ResolveInFolder(out, f.name), f.recordSize, f.name});
      continue;
    }
    const fs::path dest = ResolveInFolder(out, f.name);
    if (!FileExistsInFolder(out, f.name) &&
        !run.Check(store.ChangeFilesBy({&dest, 1}, [&] { return CreateBlankRecordFile(out, f.name, f.recordSize, dst); }),
                   dest))
      return {};
    pairs.push_back({true, dest, f.recordSize, f.name});
  }
  if (!run.Check(store.Commit(), out)) return {};
  return pairs;
}

// Step 9's write of one examination into destination record t: its records and its doctor file, which
// replaces (or removes) the old one, as one store of the destination: a failure leaves the destination
// examination as it was.
bool CopyExamination(CopyRun& run, const std::vector<CopyPair>& pairs, const SourceExamination& e,
                     const fs::path& out, std::int32_t t) {
  TExaminationStore store(out);
  std::size_t fromSource = 0;
  for (const CopyPair& p : pairs) {
    std::vector<std::uint8_t> rec;
    if (p.fromSource) {
      rec = e.records[fromSource++];
    } else {
      rec.resize(p.recordSize);
      BlankRecord(p.name, t + 1, rec);
    }
    // A new examination of the destination: a window there that read the slot's earlier one (the same
    // examination copied back, say) must not take it for its own.
    if (p.name == files::kDan2) GiveNewExaminationMark(rec, store.ReadSlot(t + 1)[TSlotPart::PassportEx]);
    if (!run.Check(store.WriteRecord(p.dest, t, rec), p.dest)) return false;
  }
  const fs::path dest = ResolveInFolder(out, SlotPartFile(TSlotPart::DoctorDecision, t + 1));
  if (e.doctor) {
    if (!run.Check(store.ChangeFilesBy({&dest, 1}, [&] { return WriteFileWithDate(dest, *e.doctor, e.doctorTime); }),
                   dest))
      return false;
  } else if (!run.Check(store.RemoveFile(dest), dest)) {
    return false;
  }
  return run.Check(store.Commit(), dest);
}

// Step 11: the destination's last number is its new count, dated today.
bool WriteLastNumber(CopyRun& run, const fs::path& out) {
  const std::int32_t count = ArchiveCount(out.string());
  TPosObj pos;
  pos.SetPath(out.string());
  pos.SetMaxNum(count);
  int y = 0, m = 0, d = 0;
  DecodeDate(Today(), y, m, d);
  pos.SetDay(static_cast<std::uint16_t>(d));
  pos.SetMonth(static_cast<std::uint16_t>(m));
  pos.SetYear(static_cast<std::uint16_t>(y));
  pos.SetNum(count);
  TExaminationStore store(out);
  return run.Check(store.SaveLastNum(pos), ResolveInFolder(out, files::kPos)) &&
         run.Check(store.Commit(), ResolveInFolder(out, files::kPos));
}

}  // namespace

std::int32_t ArchiveCount(const std::string& folder) {
  if (folder.empty()) return 0;
  std::int64_t count = 0;
  if (RecordCount(ResolveInFolder(folder, files::kDan), Ishod::kSize, count) != 0) return 0;
  return static_cast<std::int32_t>(count);
}

std::string ArchiveCountText(std::int32_t count) { return std::to_string(count) + Ansi(" записей"); }

TCopyECGResult CopyECG(TCopyECGFields& f, const TCopyProgress& progress) {
  // 2, 3.
  const bool append = f.AddECGToEnd;
  const std::int32_t src = ArchiveCount(f.InFolder);
  const std::int32_t dst = ArchiveCount(f.OutFolder);
  if (auto refused = CheckFields(f, src, dst)) return *refused;
  // 4.
  std::int32_t t = append ? dst : f.AddECGFromNum - 1;
  TCopyECGResult result;
  CopyRun run(result);
  const fs::path in(f.InFolder), out(f.OutFolder);
  // 5 .. 9. Each examination is read from the source as it is stored, then stored into the destination;
  // the destination is touched only once the first one has been read.
  const std::vector<ArchiveFile> sourceFiles = SourceFiles(in);
  std::vector<CopyPair> pairs;
  const std::int32_t total = f.EndNum - f.StartNum + 1;
  for (std::int32_t k = f.StartNum - 1; k <= f.EndNum - 1; ++k, ++t) {
    SourceExamination e;
    if (!ReadSourceExamination(run, in, sourceFiles, k, e)) return result;
    if (pairs.empty()) {
      if (!MakeFolder(run, out) || !CopySettings(run, in, out)) return result;
      pairs = OpenPairs(run, sourceFiles, out, dst);
      if (run.Failed()) return result;
    }
    if (!CopyExamination(run, pairs, e, out, t)) return result;
    result.Copied = k - f.StartNum + 2;
    if (progress) progress(result.Copied, total);
  }
  // 11.
  if (append) WriteLastNumber(run, out);
  return result;
}

int CopyFileKeepDate(const fs::path& source, const fs::path& dest) {
  std::vector<std::uint8_t> bytes;
  fs::file_time_type when;
  if (const int s = ReadFileWithDate(source, bytes, when)) return s;
  return WriteFileWithDate(dest, bytes, when);
}

}  // namespace veltrum::ui
