/*
 * Runs the analysis stages on one examination for the developer views and turns module-check
 * amplitudes into JSON. The runs pass their settings through shared globals, so each one sets the
 * Glob() and Startup() fields it touches before the stages start. The JSON function works only
 * from the record handed to it.
 */
#include "tools/developer_runs.h"

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/processing_order.h"
#include "tools/analysis_run.h"
#include "tools/analyze_conclusion.h"
#include "ui/windows/service/module_check_report.h"

namespace veltrum::tool {

int AnalyseForDumps(TVeltrumECG_DB& db, int num, const nlohmann::ordered_json& ruleBase) {
  Glob().StdDiagnsCopy = db.StdDiagns();
  Glob().CurMeas = TMeasRec{};
  PrepareExamination(db, num);
  // RunStages needs this as an argument; its value is not used here.
  bool stage1Reached = false;
  return RunStages(db.DBPath(), stage1Reached, nullptr, nullptr, [&] { ConclusionJson(db, ruleBase); });
}

void AnalyseForModuleCheck(TVeltrumECG_DB& db, const std::string& dir) {
  Startup().QORMode = true;
  Glob().ProcessMode = 1;  // the archive window's mode with the service switch
  ProcessForModuleCheck(db, ProcessingCallsIn(db, dir));
  Glob().ZaklFile.Close();
}

nlohmann::ordered_json ModuleCheckJson(const QORResultsRec& q) {
  nlohmann::ordered_json r = nlohmann::ordered_json::array(), t = nlohmann::ordered_json::array();
  nlohmann::ordered_json marked = nlohmann::ordered_json::array();
  // Leads count from 1 in q, so element 0 of both JSON arrays is lead 1.
  for (int lead = 1; lead <= 12; ++lead) {
    r.push_back(q.RAmp[lead]);
    t.push_back(q.TAmp[lead]);
    if (ui::ModuleCheckMarks(lead, q.RAmp[lead], q.TAmp[lead]).Any())
      marked.push_back(ui::ModuleCheckLeadName(lead).toStdString());
  }
  return {{"hr", q.HeartRate}, {"r", r}, {"t", t}, {"marked", marked}};
}

}  // namespace veltrum::tool
