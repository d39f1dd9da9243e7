// The ectopy steps of veltrum-tool analyze in the driver's order: what it prints, and that the state
// one ECG leaves behind does not change the next ECG's results once stage 4 has cleared it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "interpretation/analysis/migration_state.h"
#include "tests/interpretation/analysis/ectopy_fixture.h"
#include "tools/analyze_ectopy.h"

namespace veltrum {
namespace {

using Json = nlohmann::ordered_json;

void RunSteps() {
  tool::RunMigrationSteps();
  tool::RunEctopySteps();
}

struct Results {
  std::vector<int> codes, findings;
  bool operator==(const Results&) const = default;
};

Results Current() {
  Results r{test::RowCodes(), {}};
  for (int k = 1; k <= 34; ++k) r.findings.push_back(Glob().CurMeas.Tp0[k]);
  return r;
}

void NoPWaves() {
  for (int l = 1; l <= 12; ++l)
    for (int c = 1; c <= Arrays().Cikl[1]; ++c) Arrays().C3[l][c][pmP] = 0;
}

// ECG B under flutter (the migration is skipped): a short-RR cycle that a stale migration mark would
// turn into a supraventricular extrasystole.
void FlutterEcg() {
  test::LoadEctopyRow({0, 0, 0, 0, 0}, {0, 200, 170, 230, 200});
  Arrays().Arit[1][3] = 1;
  Stage4().RhythmCand[12] = 1;
}
void LeaveMigMark() { Migration().MigMark[1][3] = 2; }

// ECG B under fibrillation (the aberrancy detection does not run): a wide cycle after a deformed T that
// a stale AbReverted would send through the detection again.
void FibrillationEcg() {
  test::LoadEctopyRow({0, 0, 4, 0, 0}, {0, 200, 150, 250, 200});
  NoPWaves();
  for (int l = 1; l <= 12; ++l) Arrays().C3[l][2][pmTPlus] = 6;
  Arrays().Xt[1][2] = static_cast<std::int16_t>(Arrays().X6[1][3] - 20);
  Arrays().Ekstr = 1;
  Glob().CurMeas.Tp0[ftRhythm] = 9;
  Stage4().RhythmCand[9] = 1;
}
void LeaveAbReverted() { Ectopy().AbReverted = true; }

// ECG B without stage 1's ventricular flag (step 17 does not run): a wide cycle inside a
// supraventricular run that a stale comparison result would take into the run.
void SupraventricularRunEcg() {
  test::LoadEctopyRow({0, 1, 4, 1, 1, 0}, {0, 150, 150, 150, 150});
  NoPWaves();
}
void LeaveAmpDiffLeads() { Stage4().AmpDiffLeads[1][3] = 1; }

TEST(AnalyzeEctopy, StateOfThePreviousEcgIsCleared) {
  struct Case {
    const char* name;
    void (*loadB)();
    void (*leave)();
  } cases[] = {{"MigMark", FlutterEcg, LeaveMigMark},
               {"AbReverted", FibrillationEcg, LeaveAbReverted},
               {"AmpDiffLeads", SupraventricularRunEcg, LeaveAmpDiffLeads}};
  for (const Case& k : cases) {
    k.loadB();
    RunSteps();
    const Results alone = Current();
    k.loadB();
    k.leave();  // as if stage 4 had not cleared what the previous ECG left
    RunSteps();
    EXPECT_NE(Current(), alone) << k.name << " does not matter to this ECG";
    k.leave();  // ECG A leaves it set; B's stage 4 opens with the clear
    k.loadB();
    RunSteps();
    EXPECT_EQ(Current(), alone) << k.name;
  }
}

TEST(AnalyzeEctopy, PrintsMarksCodesAndEpisodeCandidates) {
  test::LoadEctopyRow({0, 4, 4, 4, 0}, {0, 120, 100, 150});
  RunSteps();
  Migration().MigMark[1][1] = 3;  // the fixture has no P waves to migrate
  Migration().IzmPq = 2;
  Json cycles = Json::array();
  for (int c = 1; c <= 5; ++c) cycles.push_back({{"qrs_on", Arrays().RowPt6[1][c]}});
  Json out = {{"rows", Json::array({{{"row", 1}, {"cycles", cycles}}})}};
  tool::AddEctopyValues(out);
  const Json& printed = out["rows"][0]["cycles"];
  EXPECT_EQ(printed[0]["mig_mark"], 3);
  EXPECT_EQ(printed[1]["mig_mark"], 0);
  std::vector<int> classes;
  for (const Json& c : printed) classes.push_back(c["class"].get<int>());
  EXPECT_EQ(classes, (std::vector<int>{0, 6, 6, 6, 0}));
  EXPECT_EQ(out["izm_pq"], 2);
  EXPECT_EQ(out["episode_candidates"], Json({0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Glob().CurMeas.Tp0[ftEpisode], 6);
}

}  // namespace
}  // namespace veltrum
