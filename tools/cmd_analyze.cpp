// veltrum-tool analyze DIR N: prepares examination N of the archive in DIR and runs what exists of the
// analysis, printing one JSON object. Later stages add their results to the same object.
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "measurement/analysis_arrays.h"
#include "measurement/ecg_prepare.h"
#include "measurement/r_peak_search.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "tools/commands.h"

namespace veltrum::tool {
namespace {

struct AnalyzeArgs {
  std::string Dir;
  int Num = 0;
};

std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

// The refusal lines of the later stages, read back from the conclusion text file when there is one.
nlohmann::ordered_json RefusalLines(const std::string& dir) {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  const auto path = ResolveInFolder(dir, files::kZakl);
  std::ifstream f(path, std::ios::binary);
  std::string line;
  while (f && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(codepage::Ansi1251ToUtf8(line));
  }
  return lines;
}

// The beats of each row: BeatPos holds those of the row searched last only, so each row is searched
// again on the prepared signal. Sets failed when a row has no usable lead.
nlohmann::ordered_json Rows(bool& failed) {
  AnalysisGlobals& g = Glob();
  const AnalysisArrays& a = Arrays();
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int r = 1; r <= g.RowCount && r <= 2; ++r) {
    nlohmann::ordered_json leads = nlohmann::ordered_json::array(), peaks = nlohmann::ordered_json::array();
    for (int c = 1; c <= g.LeadsPerRow; ++c) leads.push_back(LeadName(LeadOfColumn(r, c, g.LeadsPerRow)));
    g.AnalysisFailed = false;
    FindRPeaks(0, r);
    if (g.AnalysisFailed) {
      failed = true;
    } else {
      for (int k = 1; k <= a.Cikl[r]; ++k) peaks.push_back(a.BeatPos[k]);
    }
    rows.push_back({{"row", r}, {"leads", leads}, {"r_peaks", peaks}});
  }
  return rows;
}

nlohmann::ordered_json Noise() {
  nlohmann::ordered_json noise = nlohmann::ordered_json::object();
  for (int l = 1; l <= 12; ++l) noise[LeadName(l)] = Arrays().Trem[l];
  return noise;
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
  TPacientInfo& p = db->Pacient();
  const int status = (args.Num < 1 || args.Num > p.DBSize()) ? status::kOutsideArchive : 0;
  if (status == 0) {
    p.SetPacientNum(args.Num);
    if (p.PacientNum() != args.Num) p.LoadInfo(true);
  }
  if (status != 0 || p.PacientNum() != args.Num) {
    std::cerr << status::Text(status::kOutsideArchive) << ": " << args.Num << "\n";
    SetMainDB(nullptr);
    exitCode = kExitRefused;
    return;
  }
  AnalysisGlobals& g = Glob();
  g.AnExamNum = args.Num;
  g.AnalysisFailed = false;
  PrepareEcg(true, false);
  bool failed = g.AnalysisFailed;
  nlohmann::ordered_json rows = Rows(failed);
  g.AnalysisFailed = failed;
  nlohmann::ordered_json out = {{"exam", args.Num}, {"failed", failed}, {"refusal", RefusalLines(args.Dir)}};
  out["rows"] = rows;
  out["noise"] = Noise();
  out["stage"] = "preparation";
  std::cout << out.dump() << "\n";
  SetMainDB(nullptr);
  exitCode = 0;
}

}  // namespace

void AddAnalyzeCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<AnalyzeArgs>();
  CLI::App* cmd = app.add_subcommand("analyze", "prepare examination N and print the analysis as JSON");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->callback([args, &exitCode] { RunAnalyze(*args, exitCode); });
}

}  // namespace veltrum::tool
