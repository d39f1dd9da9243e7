#include "ui/windows/service/compare_diagnostics.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/exam_store.h"
#include "archive/simulator_mark.h"
#include "archive/records.h"
#include "archive/stored_examination.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/lock_wait.h"

namespace veltrum::ui {
namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kBatchProcessMode = 6;  // Processing neither compares nor reads the lists back
constexpr std::int16_t kWorkProcessMode = 3;
constexpr double kMsPerDay = 86400000.0;

bool Contains(const TResultCodes& codes, std::uint8_t c) {
  for (int i = 1; i <= 10; ++i)
    if (codes[i] == c) return true;
  return false;
}

// The previous result file: its record count K and its records, as many as the archive has examinations
// (the batch never reads further).
struct PreviousFile {
  std::int64_t count = 0;
  std::vector<Zaklu> records;
  /// Record n - 1; empty past the end of a shorter file.
  Zaklu Record(std::int32_t n) const {
    return n >= 1 && n <= static_cast<std::int64_t>(records.size()) ? records[static_cast<std::size_t>(n - 1)] : Zaklu{};
  }
};

int ReadPreviousFile(const fs::path& file, std::int32_t dbSize, PreviousFile& prev) {
  if (!fs::is_regular_file(file)) return status::kFileNotFound;
  if (const int s = RecordCount(file, Zaklu::kSize, prev.count); s != 0) return s;
  const std::int64_t wanted = std::min<std::int64_t>(prev.count, dbSize);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted) * Zaklu::kSize);
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return status::kReadError;
  for (std::int64_t i = 0; i < wanted; ++i) prev.records.push_back(Zaklu::Decode(bytes.data() + i * Zaklu::kSize));
  return 0;
}

struct Refusal {
  TCompareField field;
  QString text;
};

// Names, the previous file and the numbers, all checked before anything is written, in the dialog's
// order. The new name is cut to 20 first.
struct CheckedFields {
  std::string prev, next;
  fs::path prevFile, newFile;
  int first = 0, last = 0;
  PreviousFile previous;
};

std::optional<Refusal> CheckFields(const TCompareFields& f, const fs::path& folder, std::int32_t dbSize,
                                   CheckedFields& out) {
  const QString prev = f.Prev.trimmed();
  if (!PlainResultName(prev)) return Refusal{TCompareField::Prev, QStringLiteral(" недопустимое имя файла ") + f.Prev};
  out.prev = prev.toStdString();
  out.prevFile = ResolveInFolder(folder, out.prev + ".dta");
  if (ReadPreviousFile(out.prevFile, dbSize, out.previous) != 0)
    return Refusal{TCompareField::Prev, QStringLiteral(" нет файла ") + f.Prev};
  const QString next = f.New.trimmed().left(kResultNameLength);
  if (!PlainResultName(next) || ArchiveFileName(next))
    return Refusal{TCompareField::New, QStringLiteral(" недопустимое имя файла ") + f.New};
  out.next = next.toStdString();
  out.newFile = ResolveInFolder(folder, out.next + ".dta");
  bool ok = false;
  out.first = f.First.trimmed().toInt(&ok, 10);
  if (!ok) return Refusal{TCompareField::First, QStringLiteral(" не число ") + f.First};
  out.last = f.Last.trimmed().toInt(&ok, 10);
  if (!ok) return Refusal{TCompareField::Last, QStringLiteral(" не число ") + f.Last};
  if (out.first < 1 || out.first > out.last || out.last > dbSize)
    return Refusal{TCompareField::First, QStringLiteral(" диапазон 1..") + QString::number(dbSize)};
  return std::nullopt;
}

// The examination loaded afresh (also when it is the current one); the load's status.
int LoadExamination(TPacientInfo& p, std::int32_t n) {
  const bool autoLoad = p.AutoLoadInfo();
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(n);
  p.SetAutoLoadInfo(autoLoad);
  return p.LoadInfo(true);
}

// "Ошибка при обработке номера: " + n, with the cause (UTF-8) in brackets.
std::string FailureLine(std::int32_t n, const std::string& cause) {
  return Ansi("Ошибка при обработке номера: ") + std::to_string(n) + " (" + Ansi(cause) + ")";
}

// The new result file as the run starts it: all records empty, or, when it is the previous file itself, a
// copy of that file, so that a run over part of the archive keeps the earlier run's other records.
std::vector<std::uint8_t> StartingRecords(const CheckedFields& f, std::int32_t dbSize) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dbSize) * Zaklu::kSize, 0);
  if (f.newFile != f.prevFile) return bytes;
  for (std::size_t i = 0; i < f.previous.records.size(); ++i)
    f.previous.records[i].Encode(bytes.data() + i * Zaklu::kSize);
  return bytes;
}

// One examination, sub-steps 1 to 8 of the batch; false when it failed. An examination that could not be
// loaded or analysed is not stored and its record of the new file is left as it was.
bool CompareOne(TVeltrumECG_DB& db, const RuleBase& rules, std::int32_t n, const PreviousFile& prev,
                const fs::path& newFile, TCompareDiagnosticsIo& io, TToldAfterLock& told) {
  AnalysisGlobals& g = Glob();
  TPacientInfo& p = db.Pacient();
  // 1.
  g.PrepExamNum = n;
  if (io.progress.Step) io.progress.Step(n);
  // 2.
  g.ZaklFile.Rewrite();
  g.ZaklFile.Close();
  g.ZaklFile.IOResult();
  const int load = LoadExamination(p, n);
  // A slot that holds no examination is left as it is: nothing is analysed or stored there, and its
  // record of the new file stays as the run started it.
  if (load == 0 && !StoredExamination(p)) return true;
  g.AnExamNum = n;
  g.CurZaklu = Zaklu{};
  FDebug().ClearOnlyView();
  // 3.
  std::string cause = load != 0 ? status::Text(load) : std::string();
  if (load == 0) {
    try {
      io.ECGWork.Processing();
    } catch (const std::exception& e) {
      cause = e.what();
    } catch (...) {
      cause = "сбой анализа";
    }
  }
  if (!cause.empty()) {
    if (IsDebugBuild()) told.Add(BoxKind::Error, FromAnsi(FailureLine(n, cause)));
    io.AddLine(FailureLine(n, cause));
    return false;
  }
  // 4., 5.
  const Zaklu before = prev.Record(n);
  if (g.AnalysisFailed) g.AnIsh.Q.Assign(AnsiToOemStr(Ansi("отказ")));
  // 6.
  std::uint8_t rec[Zaklu::kSize];
  g.CurZaklu.Encode(rec);
  bool ok = true;
  if (const int s = WriteRecord(newFile, n - 1, rec); s != 0) {
    io.AddLine(Ansi(status::TextAboutFile(s, newFile.filename().string())));
    ok = false;
  }
  // 7.
  TakeAnalysisResult(p);
  if (const int s = p.SaveInfo(true, true); s != 0) {
    io.AddLine(Ansi("Ошибка сохранения номера ") + std::to_string(n) + ": " + Ansi(StoreFailureText(s, p.SaveFailedFile())));
    ok = false;
  }
  // 8.
  if (!g.AnalysisFailed) {
    const std::string line = DiagnosticChangeLine(
        n, before.zakl, g.CurZaklu.zakl, [&rules](int code) { return StatementShortName(rules, code); });
    if (!line.empty()) io.AddLine(line);
  }
  return ok;
}

// Steps 2 to 11 with the folder's lock held; a debug build's failure boxes are kept in `told`.
TCompareOutcome RunBatch(TVeltrumECG_DB& db, const RuleBase& rules, const TCompareFields& fields,
                         TCompareDiagnosticsIo& io, TToldAfterLock& told) {
  AnalysisGlobals& g = Glob();
  const fs::path folder = db.DBPath();
  TCompareOutcome out;
  auto refuse = [&](const Refusal& r) {
    out.Refused = true;
    out.Focus = r.field;
    out.Message = r.text;
    return out;
  };
  // 2. to 4.: the names, the previous file and the numbers.
  CheckedFields f;
  if (const std::optional<Refusal> r = CheckFields(fields, folder, db.DBSize(), f)) return refuse(*r);
  const PreviousFile& prev = f.previous;
  const fs::path& newFile = f.newFile;
  TTempFile tmp(newFile);
  if (const int s = tmp.Write(StartingRecords(f, db.DBSize())); s != 0)
    return refuse({TCompareField::New, QString::fromStdString(status::TextAboutFile(s, f.next + ".dta"))});
  g.BatchResultFile = newFile.string();
  io.AddLine(Ansi("Создан"));
  // 5.
  if (io.CloseDialog) io.CloseDialog();
  const auto start = std::chrono::steady_clock::now();
  g.BatchTimeStart = 0;
  g.BatchTimeTotal = 0;
  io.ClearReport();
  g.ProcessMode = kBatchProcessMode;
  // 6., 7.
  io.AddLine(CompareHeaderLine(f.next, f.first, f.last, f.prev, prev.count));
  g.ZaklFile.Assign(ResolveInFolder(folder, files::kZakl));
  db.Pacient4Di().SetPacientNum(0);
  // 8., 9.
  if (io.progress.Begin) io.progress.Begin(f.first, f.last);
  for (std::int32_t n = f.first; n <= f.last; ++n)
    if (!CompareOne(db, rules, n, prev, tmp.Path(), io, told)) ++out.Failed;
  // The new file replaces the old one only now, and only after a run without failures (the temporary
  // file goes with it otherwise).
  if (out.Failed > 0) {
    io.AddLine(Ansi("Файл результата ") + newFile.filename().string() + Ansi(" оставлен прежним: номеров с ошибкой ") +
               std::to_string(out.Failed));
  } else if (const int s = tmp.Commit(); s != 0) {
    io.AddLine(Ansi(status::TextAboutFile(s, newFile.filename().string())));
  } else {
    out.ResultWritten = true;
  }
  // 10.
  out.ElapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  g.BatchTimeNow = out.ElapsedMs / kMsPerDay;
  g.BatchTimeTotal += g.BatchTimeNow - g.BatchTimeStart;
  g.BatchHour = static_cast<std::uint16_t>(out.ElapsedMs / 3600000 % 24);
  g.BatchMin = static_cast<std::uint16_t>(out.ElapsedMs / 60000 % 60);
  g.BatchSec = static_cast<std::uint16_t>(out.ElapsedMs / 1000 % 60);
  g.BatchMSec = static_cast<std::uint16_t>(out.ElapsedMs % 1000);
  io.AddLine(BatchTimeText(out.ElapsedMs));
  // 11.
  g.ProcessMode = kWorkProcessMode;
  g.ZaklFile.Close();
  if (io.progress.End) io.progress.End();
  return out;
}

}  // namespace

std::string StatementShortName(const RuleBase& rules, int code) {
  if (code < 1 || code > StatementCapacity) return {};
  return rules.Statements[code].ShortRu.Str();
}

std::string DiagnosticChangeLine(std::int32_t n, const TResultCodes& before, const TResultCodes& after,
                                 const std::function<std::string(int)>& shortName) {
  std::string line;
  for (int i = 1; i <= 10; ++i) {
    const std::uint8_t c = before[i];
    if (c == 0 || Contains(after, c)) continue;
    if (line.empty()) line = std::to_string(n) + " --- ";
    line += ' ';
    line += shortName(c);
  }
  bool newWritten = false;
  for (int i = 1; i <= 10; ++i) {
    const std::uint8_t c = after[i];
    if (c == 0 || Contains(before, c)) continue;
    if (line.empty()) line = std::to_string(n);
    if (!newWritten) line += "   +++ ";
    newWritten = true;
    line += ' ';
    line += shortName(c);
  }
  return line;
}

std::string BatchTimeText(std::int64_t elapsedMs) {
  const std::int64_t ms = std::max<std::int64_t>(elapsedMs, 0);
  const std::int64_t minutes = ms / 60000 % 60, seconds = ms / 1000 % 60, milli = ms % 1000;
  return std::to_string(minutes) + ":" + std::to_string(seconds) + "." + std::to_string(milli);
}

std::string CompareHeaderLine(const std::string& newName, int first, int last, const std::string& prevName,
                              std::int64_t prevCount) {
  std::string s = (Ansi("    файл ") + newName).substr(0, 29);
  s = (s + "  ").substr(0, 31);
  return s + std::to_string(first) + "-" + std::to_string(last) + Ansi("   сравн. с ") + prevName + "  " +
         std::to_string(prevCount);
}

bool PlainResultName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return plain.match(name).hasMatch();
}

bool ArchiveFileName(const QString& name) {
  // The record files, the last-number file and its copies, the consultation-export file; then the
  // numbered ones: the doctor's conclusions, the yearly statistics and the received consultation files.
  static const std::string_view kept[] = {files::kDan,  files::kDan2, files::kKat,  files::kOtv,
                                          files::kDgnCodes, files::kEkg2, files::kEkgd, files::kEkgp,
                                          files::kPos,  files::kPos1, files::kPos2, "Travon.dta"};
  for (const std::string_view f : kept) {
    const std::string_view stem = f.substr(0, f.size() - 4);
    if (name.compare(QString::fromLatin1(stem.data(), static_cast<qsizetype>(stem.size())), Qt::CaseInsensitive) == 0)
      return true;
  }
  static const QRegularExpression numbered(QStringLiteral("^(d|stat|travon)[0-9]+$"),
                                           QRegularExpression::CaseInsensitiveOption);
  return numbered.match(name).hasMatch();
}

// The batch holds the data folder's lock for its whole run: one wait for another program, and without
// the lock (the wait cancelled, the lock file refused) nothing is written, rather than a failure and a
// wait for every examination. Its refusal and its boxes are shown once the lock is let go.
TCompareOutcome CompareDiagnostics(TVeltrumECG_DB& db, const RuleBase& rules, const TCompareFields& fields,
                                   TCompareDiagnosticsIo& io) {
  // 1.
  Glob().BatchMode = true;
  TCompareOutcome out;
  TToldAfterLock told;
  {
    const FolderLock lock(db.DBPath());
    if (lock.Held()) {
      out = RunBatch(db, rules, fields, io, told);
    } else {
      out.Refused = true;
      out.Message = QString::fromStdString(status::TextAboutFile(lock.Status(), kFolderLockName));
    }
  }
  if (out.Refused) io.boxes.Show(BoxKind::Information, out.Message);
  told.Tell(io.boxes);
  return out;
}

}  // namespace veltrum::ui
