#include "archive/stat_rebuild.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/analysis_output_error.h"
#include "archive/exam_store.h"
#include "archive/simulator_mark.h"
#include "archive/verification_passport.h"
#include "archive/services.h"
#include "archive/stored_examination.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

namespace {

constexpr double kMSecsPerDay = 86400000.0;

TDateTime SystemNow() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return 25569.0 + static_cast<double>(ms) / kMSecsPerDay;  // 1970-01-01 is day 25569
}

void Call(const std::function<void()>& f) {
  if (f) f();
}

/// The new files of a rebuild, in "statnew.tmp~" of the data folder until they replace the old ones.
class StagedStatFiles {
 public:
  explicit StagedStatFiles(const fs::path& folder) : folder_(folder), dir_(folder / "statnew.tmp~") {
    // What an earlier run left is removed (a link only as a link), and the folder is made new: one that
    // is there again, or a link to another folder, is never written into.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (::mkdir(dir_.c_str(), 0777) != 0) throw TStatRebuildError(Ansi("Не удалось создать папку для новой статистики"));
  }
  ~StagedStatFiles() {
    std::error_code ec;
    if (!keep_) fs::remove_all(dir_, ec);
  }
  const fs::path& Dir() const { return dir_; }
  /// Puts the new files in place of `old` (the files the rebuild replaces). The old files are moved aside
  /// first and removed only once every new file is in; a move that fails puts everything back as it was.
  void Replace(const std::vector<fs::path>& old) {
    const fs::path aside = dir_ / "old";
    std::error_code ec;
    fs::create_directories(aside, ec);
    if (ec) Fail(aside, status::FromErrno(ec.value()));
    std::vector<std::pair<fs::path, fs::path>> movedAside, placed;  // (from, to)
    // An old file that cannot be moved back stays in the staging folder, which is then kept.
    const auto undo = [&] {
      for (auto it = placed.rbegin(); it != placed.rend(); ++it) RenameFile(it->second, it->first);
      for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
        if (RenameFile(it->second, it->first) != status::kOk) keep_ = true;
    };
    for (const fs::path& f : old) {
      if (!fs::is_regular_file(f, ec)) continue;
      const fs::path to = aside / f.filename();
      if (const int s = RenameFile(f, to); s != status::kOk) {
        undo();
        Fail(f, s);
      }
      movedAside.emplace_back(f, to);
    }
    for (const fs::path& f : StatFilesIn(dir_)) {
      const fs::path to = ResolveInFolder(folder_, f.filename().string());
      if (const int s = RenameFile(f, to); s != status::kOk) {
        undo();
        Fail(to, s);
      }
      placed.emplace_back(f, to);
    }
    // Every new file is in: the old ones go with the staging folder.
  }

 private:
  static void Fail(const fs::path& f, int s) {
    throw TStatRebuildError(Ansi("Ошибка при замене файла статистики ") + codepage::Utf8ToAnsi1251(f.filename().string()) +
                            ": " + codepage::Utf8ToAnsi1251(status::Text(s)));
  }
  fs::path folder_;
  fs::path dir_;
  bool keep_ = false;
};

/// Step 3 (also after an exception): the batch flags back, progress closed.
class BatchScope {
 public:
  BatchScope(TVeltrumECG_DB& db, const TStatRebuildCalls& calls) : db_(db), calls_(calls) { Glob().BatchMode = true; }
  ~BatchScope() {
    if (progressShown_) Call(calls_.ProgressClose);
    Glob().ProcessMode = 3;
    Glob().BatchMode = false;
    db_.Pacient().SetGroupeLoad(false);
  }
  void ProgressShown() { progressShown_ = true; }

 private:
  TVeltrumECG_DB& db_;
  const TStatRebuildCalls& calls_;
  bool progressShown_ = false;
};

std::string ExaminationFailure(std::int32_t n, const char* what, const std::string& causeUtf8) {
  return Ansi("Обследование ") + std::to_string(n) + Ansi(what) + codepage::Utf8ToAnsi1251(causeUtf8) +
         Ansi(". Пересчет статистики прерван");
}

/// The examination loaded afresh; a load that failed ends the rebuild before anything is written over it.
void LoadExamination(TPacientInfo& p, std::int32_t n) {
  const bool autoLoad = p.AutoLoadInfo();
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(n);
  p.SetAutoLoadInfo(autoLoad);
  if (const int s = p.LoadInfo(true); s != status::kOk)
    throw TStatRebuildError(ExaminationFailure(n, " не прочитано: ", status::Text(s)));
}

/// The analysis of the loaded examination: what it leaves in CurZaklu and the comment, or a refusal with
/// the codes the refused run set (CurZaklu is cleared before it, so no other examination's codes stay).
/// An analysis whose output could not be written ends the rebuild: nothing is stored for it.
void Analyse(std::int32_t n, std::int32_t i, const TStatRebuildCalls& calls) {
  AnalysisGlobals& g = Glob();
  g.ZaklFile.IOResult();
  g.ZaklFile.Rewrite();
  g.ZaklFile.Close();
  if (const int s = g.ZaklFile.IOResult(); s != status::kOk)
    throw TStatRebuildError(
        ExaminationFailure(n, " не обработано: ", status::TextAboutFile(s, g.ZaklFile.Path().filename().string())));
  g.AnExamNum = i;
  Call(calls.ClearDebugView);
  g.CurZaklu = Zaklu{};
  g.AnalysisFailed = false;
  try {
    Call(calls.Processing);
  } catch (const TAnalysisOutputError& e) {
    throw TStatRebuildError(ExaminationFailure(n, " не обработано: ", e.what()));
  } catch (...) {
    g.AnalysisFailed = true;
  }
  if (g.AnalysisFailed) g.AnIsh.Q.Assign(AnsiToOemStr(Ansi("отказ")));
}

/// Step 2c for one examination: everything that could fail before a write is decided first.
void RebuildOne(TVeltrumECG_DB& db, TCatalogArr& cat, std::int32_t n, std::int32_t i, bool onlyFromArchive,
                const TStatRebuildCalls& calls, const fs::path& target) {
  TPacientInfo& p = db.Pacient();
  Call(calls.ProcessMessages);
  LoadExamination(p, n);
  if (!StoredExamination(p)) return;  // emptied since the catalogue was read: nothing to count or store
  if (!onlyFromArchive) {
    // Emptied only when the ECG is interpreted anew: taking the stored conclusions writes no file.
    Analyse(n, i, calls);
    TakeAnalysisResult(p);
    if (const int s = p.SaveInfo(true, true); s != status::kOk)
      throw TStatRebuildError(Ansi("Обследование ") + std::to_string(n) + Ansi(" не сохранено: ") +
                              codepage::Utf8ToAnsi1251(StoreFailureText(s, p.SaveFailedFile())));
    cat.LoadOnePacientRec(n);
  }
  // A module's verification is no patient: its store counts it in no statistics, nor does a rebuild.
  if (IsVerificationPassport(p.FIO(), p.BirthYear())) return;
  if (const int s = AddStatInfo(target, StatEntryOf(p)); s != status::kOk)
    throw TStatRebuildError(Ansi("Произошла ошибка при открытии файла статистики!"));
}

/// Steps 2 and 3 over `count` entries, entry i being examination numberOf(i); the new files go to `target`.
void RebuildLoop(TVeltrumECG_DB& db, TCatalogArr& cat, std::int32_t count,
                 const std::function<std::int32_t(std::int32_t)>& numberOf, bool onlyFromArchive,
                 const TStatRebuildCalls& calls, BatchScope& scope, const fs::path& target) {
  AnalysisGlobals& g = Glob();
  Call(calls.ProcessMessages);
  g.ProcessMode = 6;  // above 3: no comparison, no reload of the conclusion lists
  g.ZaklFile.Assign(ResolveInFolder(db.DBPath(), "t_zakl.txt"));
  db.Pacient4Di().SetPacientNum(0);
  db.Pacient().SetGroupeLoad(true);
  if (calls.ProgressShow) calls.ProgressShow(count - 1);
  scope.ProgressShown();
  const auto now = calls.Now ? calls.Now : std::function<TDateTime()>(SystemNow);
  TDateTime accumulated = kStatRebuildStartTime;
  TDateTime previous = now();
  for (std::int32_t i = 0; i < count; ++i) {
    const TDateTime t = now();
    const TDateTime step = t - previous;
    previous = t;
    if (step > 0) accumulated += step;
    if (calls.ProgressStep) calls.ProgressStep(i, StatRebuildLabel(i, count, step, accumulated));
    RebuildOne(db, cat, numberOf(i), i, onlyFromArchive, calls, target);
  }
}

}  // namespace

std::string FormatLongTime(TDateTime t) {
  const double frac = t - std::floor(t);
  const auto ms = static_cast<long long>(std::nearbyint(frac * kMSecsPerDay)) % static_cast<long long>(kMSecsPerDay);
  const long long secs = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

std::string StatRebuildLabel(int i, int n, TDateTime stepTime, TDateTime accumulated) {
  std::string s = std::to_string(i + 1) + Ansi(" из ") + std::to_string(n) + " ( " +
                  std::to_string(n > 0 ? (i + 1) * 100 / n : 0) + "% )";
  if (stepTime > 0) {
    const TDateTime remaining = accumulated / (i + 32001) * (n - i);
    const auto stepMs = static_cast<long long>(std::nearbyint(stepTime * kMSecsPerDay)) % 1000;
    s += Ansi(" осталось ") + FormatLongTime(remaining) + " ;  " + std::to_string(stepMs);
  }
  return s;
}

TStatEntry StatEntryOf(TPacientInfo& p) {
  TStatEntry e;
  e.ExamDate = p.InputDate();
  e.BirthYear = static_cast<std::uint16_t>(p.BirthYear());
  e.Gender = p.Sex() == sMale;
  e.Area = p.Area();
  e.Doctor = p.Doctor();
  for (int k = 1; k <= 10; ++k) e.ResultCodes[static_cast<std::size_t>(k - 1)] = p.FZaklu().zakl[k];
  return e;
}

void RecalcAll(TVeltrumECG_DB& db, TCatalogArr& cat, bool onlyFromArchive, const TStatRebuildCalls& calls) {
  const fs::path folder = db.DBPath();
  StagedStatFiles staged(folder);
  BatchScope scope(db, calls);
  const std::int32_t n = cat.ActualListSize();
  if (n > 0) {
    // Entry i is the examination the catalogue lists there: i + 1 in an archive without empty records,
    // and never an empty record where one lies between stored ones.
    RebuildLoop(db, cat, n, [&cat](std::int32_t i) { return cat.GetRecIndex(i) + 1; }, onlyFromArchive, calls, scope,
                staged.Dir());
  }
  staged.Replace(StatFilesIn(folder));
}

void RecalcYear(TVeltrumECG_DB& db, TCatalogArr& cat, int year, bool onlyFromArchive, const TStatRebuildCalls& calls) {
  const fs::path folder = db.DBPath();
  StagedStatFiles staged(folder);
  BatchScope scope(db, calls);
  if (cat.ActualListSize() > 0) {
    struct DatesBack {
      TCatalogArr& cat;
      TDateTime from, to;
      ~DatesBack() { cat.SetDates(from, to); }
    } back{cat, cat.FromThisDate(), cat.UpToThatDate()};
    cat.SetDates(EncodeDate(year, 1, 1), EncodeDate(year, 12, 31));
    const std::int32_t n = cat.ActualListSize();
    RebuildLoop(db, cat, n, [&cat](std::int32_t i) { return cat.GetRecIndex(i) + 1; }, onlyFromArchive, calls, scope,
                staged.Dir());
  }
  staged.Replace({StatFileOfYear(folder, year)});
}

}  // namespace veltrum
