// veltrum-tool analyze DIR N: prepares examination N of the archive in DIR and runs what exists of the
// analysis the way the analysis driver runs it (t_zakl.txt rewritten with the tag "1", the stages, the
// refusal lines "2" and "Отказ" on failure), printing one JSON object: "refusal" the refusal's text lines
// (empty unless "failed"), "zakl_lines" the conclusion file as written. "stage" names the last stage whose
// values are printed; later stages add their results to the same object.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/analysis/analysis_run.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/rpeaks/r_peak_search.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "tools/analyze_stage2.h"
#include "tools/analyze_stage3.h"
#include "tools/analyze_complex.h"
#include "tools/analyze_conclusion.h"
#include "tools/analyze_compare.h"
#include "tools/analyze_avg_complex.h"
#include "tools/analyze_stage4.h"
#include "tools/analyze_ectopy.h"
#include "tools/analyze_p_waves.h"
#include "tools/analysis_run.h"
#include "tools/analyze_run.h"
#include "tools/commands.h"
#include "tools/exam_report.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxPrintedCycles = 30;  // the per-cycle result tables of the later stages hold 30

struct AnalyzeArgs {
  std::string Dir;
  int Num = 0;
  std::string Complex;  ///< ROW,CYCLE,LEAD of --complex; empty without it
  ConclusionArgs Conclusion;
  CompareArgs Compare;
};

std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

// The text lines of the conclusion file after a refused analysis; tag lines (at most 2 characters) are
// left out.
Json RefusalLines(const std::string& dir) {
  Json lines = Json::array();
  std::ifstream f(ResolveInFolder(dir, files::kZakl), std::ios::binary);
  std::string line;
  while (f && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2) lines.push_back(codepage::Ansi1251ToUtf8(line));
  }
  return lines;
}

// ---- Preparation ----

// The beats of each row: BeatPos holds those of the row searched last only, so each row is searched
// again on the prepared signal. A row without a usable lead has no r_peaks (stage 1 searches again).
Json PreparationRows() {
  AnalysisGlobals& g = Glob();
  const AnalysisArrays& a = Arrays();
  Json rows = Json::array();
  for (int r = 1; r <= g.RowCount && r <= 2; ++r) {
    Json leads = Json::array(), peaks = Json::array();
    for (int c = 1; c <= g.LeadsPerRow; ++c) leads.push_back(LeadName(LeadOfColumn(r, c, g.LeadsPerRow)));
    g.AnalysisFailed = false;
    FindRPeaks(0, r);
    if (!g.AnalysisFailed)
      for (int k = 1; k <= a.Cikl[r]; ++k) peaks.push_back(a.BeatPos[k]);
    rows.push_back({{"row", r}, {"leads", leads}, {"r_peaks", peaks}});
  }
  return rows;
}

// The repeated searches above must not leave their tables to stage 1, which the driver runs straight
// after the preparation: everything they write is put back as the preparation left it.
class SearchStateGuard {
 public:
  SearchStateGuard()
      : arrays_(std::make_unique<AnalysisArrays>(Arrays())),
        leadBuf2_(Glob().LeadBuf2),
        rSearchEnd_(Glob().RSearchEnd),
        failed_(Glob().AnalysisFailed) {}
  SearchStateGuard(const SearchStateGuard&) = delete;
  SearchStateGuard& operator=(const SearchStateGuard&) = delete;
  ~SearchStateGuard() {
    Arrays() = *arrays_;
    Glob().LeadBuf2 = leadBuf2_;
    Glob().RSearchEnd = rSearchEnd_;
    Glob().AnalysisFailed = failed_;
  }

 private:
  std::unique_ptr<AnalysisArrays> arrays_;
  LeadBuffer leadBuf2_;
  std::int16_t rSearchEnd_;
  bool failed_;
};

Json Noise() {
  Json noise = Json::object();
  for (int l = 1; l <= 12; ++l) noise[LeadName(l)] = Arrays().Trem[l];
  return noise;
}

}  // namespace

// ---- The driver's run ----

void PrepareExamination(TVeltrumECG_DB& db, int num) {
  AnalysisGlobals& g = Glob();
  g.AnExamNum = num;
  g.AnAge = static_cast<std::int16_t>(db.Pacient().InputYear() - db.Pacient().BirthYear());
  g.AnalysisFailed = false;
  PrepareEcg(true, false);
}

// The analysis run (interpretation/analysis/analysis_run.h) with its files in dir; the conclusion file, left
// open after a successful run for the conclusion writer, is closed here as the writer would. Stage 1
// is not reached when the preparation left no row to analyse. Returns the first I/O status of the run.
int RunStages(const std::string& dir, bool& stage1Reached, int* stagesDone, std::string* ioFile,
              const std::function<void()>& whileOpen) {
  stage1Reached = Glob().RowCount >= 1;
  const AnalysisRunOutcome run = RunAnalysisIn(dir);
  if (whileOpen && run.IoStatus == 0 && !Glob().AnalysisFailed) whileOpen();
  if (stagesDone != nullptr) *stagesDone = run.StagesDone;
  Glob().ZaklFile.Close();
  const int closing = Glob().ZaklFile.IOResult();
  if (ioFile != nullptr) *ioFile = run.IoStatus != 0 ? run.IoFile : files::kZakl;
  return run.IoStatus != 0 ? run.IoStatus : closing;
}

namespace {

// ---- Stage 1 values ----

// R of cycle k of the row: the first lead in the row's lead order that has an R there.
int RowR(int row, int k) {
  const AnalysisArrays& a = Arrays();
  for (int p = 1; p <= Glob().LeadsPerRow; ++p) {
    const int n = a.RLeadOrder[row][p];
    if (n >= 1 && n <= 12 && a.R[n][k] > 0) return a.R[n][k];
  }
  return 0;
}

// One QRS point of every lead 1..12 for cycle k of the row; 0 for the leads of the other row.
Json LeadPoints(int row, int k, const LeadCyc40& point) {
  const int perRow = Glob().LeadsPerRow;
  Json v = Json::array();
  for (int l = 1; l <= 12; ++l) {
    bool inRow = false;
    for (int c = 1; c <= perRow; ++c) inRow = inRow || LeadOfColumn(row, c, perRow) == l;
    v.push_back(inRow ? point[l][k] : 0);
  }
  return v;
}

Json Cycles(int row) {
  const AnalysisArrays& a = Arrays();
  Json cycles = Json::array();
  const int count = std::min<int>(a.Cikl[row], kMaxPrintedCycles);
  for (int k = 1; k <= count; ++k)
    cycles.push_back({{"qrs_on", a.X6[row][k]},
                      {"r", RowR(row, k)},
                      {"qrs_off", a.QrsEnd[row][k]},
                      {"class", a.Eks[row][k]},
                      {"rr", a.RR[row][k]},
                      {"rhythm", a.Arit[row][k]},
                      {"leads_qn", LeadPoints(row, k, a.Qn)},
                      {"leads_st", LeadPoints(row, k, a.ST)}});
  return cycles;
}

void AddStage1Values(Json& out) {
  const AnalysisArrays& a = Arrays();
  for (auto& row : out["rows"]) {
    const int r = row["row"].get<int>();
    row["cycles"] = Cycles(r);
    row["mean_rr"] = a.RR_[r];
  }
  out["heart_rate"] = a.Css;
  out["hr_min"] = a.micss;
  out["hr_max"] = a.macss;
  out["rr_irregular"] = a.Ar_w == 1;
}

// ---- One complex (--complex) ----

// A request the record cannot answer: the reason on stderr, exit code 2, nothing printed.
bool RefusedComplex(const std::string& why, int& exitCode) {
  if (why.empty()) return false;
  std::cerr << why << "\n";
  SetMainDB(nullptr);
  exitCode = kExitRefused;
  return true;
}

// ---- Command ----

// 103 outside the archive, else the status of the examination's load.
int LoadExamination(TVeltrumECG_DB& db, const AnalyzeArgs& args) {
  TPacientInfo& p = db.Pacient();
  if (args.Num < 1 || args.Num > p.DBSize()) return status::kOutsideArchive;
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(args.Num);
  p.SetAutoLoadInfo(true);
  return p.LoadInfo(true);
}

void RunAnalyze(const AnalyzeArgs& args, int& exitCode) {
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) {
    std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n";
    exitCode = kExitRefused;
    return;
  }
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(args.Dir);
  SetMainDB(db.get());
  if (const int s = LoadExamination(*db, args); s != 0) {
    if (s == status::kOutsideArchive) std::cerr << status::Text(s) << ": " << args.Num << "\n";
    else ReportLoadFailure(db->Pacient(), s);
    SetMainDB(nullptr);
    exitCode = s == status::kOutsideArchive ? kExitRefused : 1;
    return;
  }
  if (!StoredExamination(db->Pacient())) {
    std::cerr << NotStoredText(args.Num) << "\n";
    SetMainDB(nullptr);
    exitCode = kExitRefused;
    return;
  }
  if (!LoadComparedExamination(*db, args.Num, args.Compare, exitCode)) return;
  ComplexRequest complex;
  const bool withComplex = !args.Complex.empty();
  if (withComplex && RefusedComplex(ParseComplexRequest(args.Complex, complex), exitCode)) return;
  AnalysisGlobals& g = Glob();
  PrepareExamination(*db, args.Num);
  if (withComplex && RefusedComplex(CheckComplexLead(complex), exitCode)) return;  // before t_zakl.txt is written
  Json rows;
  {
    const SearchStateGuard guard;
    rows = PreparationRows();
  }
  int stagesDone = 0;
  bool stage1Reached = false;
  std::string ioFile;
  const Json ruleBase = PrepareConclusion(args.Conclusion);
  if (!args.Conclusion.Rules.empty() && ruleBase["rule_load_error"].get<int>() != 0) {
    std::cerr << "Ошибка загрузки базы правил из папки " << args.Conclusion.Rules << "\n";
    SetMainDB(nullptr);
    exitCode = 1;
    return;
  }
  const auto compare = AnalyseComparedExamination(*db, args.Dir, args.Num, args.Compare, exitCode);
  if (!compare) return;
  Json conclusion = Json::object();
  const int io =
      RunStages(args.Dir, stage1Reached, &stagesDone, &ioFile, [&] { conclusion = ConclusionJson(*db, ruleBase); });
  SetMainDB(nullptr);
  if (io != 0) {
    std::cerr << "Ошибка записи файла " << ioFile << ": " << status::Text(io, status::Operation::File) << "\n";
    exitCode = 1;
    return;
  }
  // "refusal" holds the refusal only: after an analysis that did not fail the same file holds the
  // conclusion, which "zakl_lines" and "conclusion" give.
  Json out = {{"exam", args.Num},
              {"failed", g.AnalysisFailed},
              {"refusal", g.AnalysisFailed ? RefusalLines(args.Dir) : Json::array()}};
  out["rows"] = rows;
  out["noise"] = Noise();
  out["stage"] = stage1Reached ? "stage1" : "preparation";
  if (stage1Reached) AddStage1Values(out);
  if (stagesDone >= 2) AddStage2Values(out);
  if (stagesDone >= 3) AddStage3Values(out);
  if (stagesDone >= 4) AddStage4Values(out);
  out["zakl_lines"] = ZaklLines(args.Dir);
  if (withComplex) {
    if (RefusedComplex(CheckComplexCycle(complex), exitCode)) return;
    out["complex"] = StageDescribesComplexes(out["stage"].get<std::string>()) ? ComplexDescriptionJson(complex) : Json();
  }
  if (stagesDone >= 4) {
    out["cur_meas"] = CurMeasJson();
    AddBlockedP(out["rows"]);
  }
  if (out["stage"] == "stage4") out["p_waves"] = PWavesJson();  // after stage 4's P-wave step
  if (out["stage"] == "stage4") AddEctopyValues(out);
  out.update(conclusion);
  if (!compare->is_null()) out["compare"] = *compare;
  std::cout << out.dump() << "\n";
  exitCode = 0;
}

}  // namespace

void AddAnalyzeCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<AnalyzeArgs>();
  CLI::App* cmd = app.add_subcommand("analyze", "prepare examination N, run the analysis and print it as JSON");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->add_option("--complex", args->Complex,
                  "ROW,CYCLE,LEAD: also print the stored description of that complex (\"complex\": ref_pts by "
                  "name, c3 parameters 1..29, p3 shape codes 1..15, recog_fail; null before stage 3)");
  AddConclusionOptions(*cmd, args->Conclusion);
  AddCompareOption(*cmd, args->Compare);
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { RunAnalyze(*args, exitCode); });
  });
}

}  // namespace veltrum::tool
