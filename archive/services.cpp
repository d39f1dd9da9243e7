/*
 * Holds the replaceable function bodies through which the archive calls its neighbours, and runs
 * the database start-up. Interpretation() and Workstation() each own one table for the whole
 * process; the plain functions look up the body there at each call, so a body installed later
 * takes effect at once.
 */
#include "archive/services.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/status.h"

namespace veltrum::services {
namespace {

// The check comes first so that the exception names the service; an empty std::function would only
// throw bad_function_call.
void Call(const std::function<void()>& f, const char* name) {
  if (!f) throw ServiceMissing(std::string("service not installed: ") + name);
  f();
}

void ResetRunFlags() {
  AnalysisGlobals& g = Glob();
  g.ProcessMode = 1;
  g.AnalysisFailed = false;
  g.RuleLoadError = 0;
  g.TraceStage1 = g.TraceStage2 = g.TraceStage3a = g.TraceStage3b = 0;
  g.VerificationMode = false;
  g.TraceStage4 = 1;
  g.DebugBuild = IsDebugBuild();
}

}  // namespace

InterpretationCalls& Interpretation() {
  static InterpretationCalls calls;
  return calls;
}

WorkstationCalls& Workstation() {
  static WorkstationCalls calls;
  return calls;
}

void RunAnalysis() { Call(Interpretation().RunAnalysis, "RunAnalysis"); }
void Stage4Rhythm() { Call(Interpretation().Stage4Rhythm, "Stage4Rhythm"); }
void BuildConclusion() { Call(Interpretation().BuildConclusion, "BuildConclusion"); }
void LoadRuleBase() { Call(Interpretation().LoadRuleBase, "LoadRuleBase"); }
void Processing() { Call(Workstation().Processing, "Processing"); }
void KatalogCreate() { Call(Workstation().KatalogCreate, "KatalogCreate"); }

// Steps run from flags to paths to files. When the folder check fails, the flags, both start-up
// folders and the rule-base path are already set, but db has no database path and is not made the
// main object.
bool StartUpDatabase(TVeltrumECG_DB& db, const std::string& dbDir, const std::string& usDir, bool archiveOrSingleMode,
                     const FileCreationProgress& progress) {
  ResetRunFlags();
  Startup().DBDir = dbDir;
  Startup().USDir = usDir;
  db.SetUSPath(usDir);
  if (!TVeltrumECG_DB::CheckDB(dbDir)) {
    Messages().Show(MessageKind::Error, Ansi("База данных не найдена! Программа будет закрыта"));
    return false;
  }
  db.SetDBPath(dbDir);
  // Installing a rule-base loader is optional here; without this test the call would throw
  // ServiceMissing and end the start-up.
  if (Interpretation().LoadRuleBase) LoadRuleBase();
  std::string failed;
  // A failure to create files is only reported: the start-up goes on, db still becomes the main
  // object and the result is true.
  if (const int s = db.CreateMissingFiles(archiveOrSingleMode, progress, &failed); s != 0)
    Messages().Show(MessageKind::Error, codepage::Utf8ToAnsi1251(status::TextAboutFile(s, failed)));
  SetMainDB(&db);
  return true;
}

// The two bodies work as a pair: an accepted run leaves the file open after the "1", and
// BuildConclusion appends its lines and closes it. A refused run closes the file itself.
void InstallConclusionDouble(std::vector<std::string> lines, bool refuse) {
  Interpretation().RunAnalysis = [refuse] {
    AnalysisGlobals& g = Glob();
    g.ZaklFile.Close();
    g.ZaklFile.Assign(ResolveInFolder(Startup().DBDir, files::kZakl));
    g.ZaklFile.Rewrite();
    g.ZaklFile.WriteLine("1");
    g.AnalysisFailed = refuse;
    if (!refuse) return;
    g.ZaklFile.WriteLine("2");
    g.ZaklFile.WriteLine(Ansi("Отказ"));
    g.CurZaklu.cito = 4;
    g.ZaklFile.Close();
  };
  // The closure owns the lines and does not use them up, so each later run writes the same
  // conclusion.
  Interpretation().BuildConclusion = [lines = std::move(lines)] {
    AnalysisGlobals& g = Glob();
    for (const std::string& l : lines) g.ZaklFile.WriteLine(l);
    g.ZaklFile.Close();
  };
}

}  // namespace veltrum::services
