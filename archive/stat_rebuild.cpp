#include "archive/stat_rebuild.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include "archive/analysis_globals.h"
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
    fs::remove_all(dir_, ec);
  }
  const fs::path& Dir() const { return dir_; }
  /// Removes `old` (the files the rebuild replaces), then moves every new file into the data folder.
  void Replace(const std::vector<fs::path>& old) {
    for (const fs::path& f : old) {
      if (const int s = DeleteFileIfExists(f); s != status::kOk) Fail(f, s);
    }
    for (const fs::path& f : StatFilesIn(dir_)) {
      const fs::path to = ResolveInFolder(folder_, f.filename().string());
      if (const int s = RenameFile(f, to); s != status::kOk) Fail(to, s);
    }
  }

 private:
  static void Fail(const fs::path& f, int s) {
    throw TStatRebuildError(Ansi("Ошибка при замене файла статистики ") + codepage::Utf8ToAnsi1251(f.filename().string()) +
                            ": " + codepage::Utf8ToAnsi1251(status::Text(s)));
  }
  fs::path folder_;
  fs::path dir_;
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

/// Step 2c for one examination.
void RebuildOne(TVeltrumECG_DB& db, TCatalogArr& cat, std::int32_t n, std::int32_t i, bool onlyFromArchive,
                const TStatRebuildCalls& calls, const fs::path& target) {
  AnalysisGlobals& g = Glob();
  TPacientInfo& p = db.Pacient();
  Call(calls.ProcessMessages);
  if (p.PacientNum() == n) p.LoadInfo(true);
  else p.SetPacientNum(n);
  if (!onlyFromArchive) {
    // Emptied only when the ECG is interpreted anew: taking the stored conclusions writes no file.
    g.ZaklFile.Rewrite();
    g.ZaklFile.Close();
    g.AnExamNum = i;
    Call(calls.ClearDebugView);
    g.AnalysisFailed = false;
    try {
      Call(calls.Processing);
    } catch (...) {
      g.AnalysisFailed = true;
    }
    if (g.AnalysisFailed) g.AnIsh.Q.Assign(AnsiToOemStr(Ansi("отказ")));
    p.SetComment(OemToAnsiStr(g.AnIsh.Q.Str()));
    p.FZaklu() = g.CurZaklu;
    if (const int s = p.SaveInfo(true, true); s != status::kOk)
      throw TStatRebuildError(Ansi("Обследование ") + std::to_string(n) + Ansi(" не сохранено: ") +
                              codepage::Utf8ToAnsi1251(status::Text(s)));
    cat.LoadOnePacientRec(n);
  }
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
