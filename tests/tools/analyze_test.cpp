// veltrum-tool analyze: the cycles of stage 1 against the truth of synthetic records, the conclusion file
// written as the analysis driver writes it (success and each refusal, byte for byte), and bad input
// refused with nothing written.
#include <gtest/gtest.h>

#include "tests/tools/tool_runner.h"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace veltrum::tooltest;

namespace fs = std::filesystem;
using nlohmann::json;

// "Отказ" and the stage-1 reason as the conclusion file holds them (code page 1251).
const std::string kRefusal1251 = "\xCE\xF2\xEA\xE0\xE7";
const std::string kFewCycles1251 =
    "\xCC\xE0\xEB\xEE \xED\xEE\xF0\xEC\xE0\xEB\xFC\xED\xFB\xF5 \xEA\xE0\xF0\xE4\xE8\xEE\xF6\xE8\xEA\xEB\xEE\xE2 ";

std::vector<std::string> SplitArgs(const std::string& s) {
  std::vector<std::string> v;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t j = s.find(' ', i);
    const std::size_t end = j == std::string::npos ? s.size() : j;
    if (end > i) v.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return v;
}

class AnalyzeTool : public ToolArchiveTest {
 protected:

  // Stores a synthetic record; returns its examination number and fills its truth.
  int Synth(const std::string& options, json& truth) const {
    std::vector<std::string> args = {"synth", archive_.string(), "--truth", (root_ / "truth.json").string()};
    for (const auto& o : SplitArgs(options)) args.push_back(o);
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream f(root_ / "truth.json");
    truth = json::parse(f);
    return std::atoi(r.out.c_str());
  }

  // Without a rule base (a copy of the tool with no US beside it), whatever US lies beside the built tool:
  // the conclusion file then keeps only its first line.
  json Analyze(int exam) const {
    const RunResult r =
        RunProgram(ToolWithoutRules(root_ / "bare"), {"analyze", archive_.string(), std::to_string(exam)}, root_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out);
  }

  std::string Zakl() const { return ReadFileBytes(archive_ / "t_zakl.txt"); }

};

// The truth beats of one row, in time order.
std::vector<json> RowBeats(const json& truth, int row) {
  std::vector<json> v;
  for (const auto& b : truth["beats"])
    if (b["row"] == row && b["r"].get<int>() > 0) v.push_back(b);
  return v;
}

const json* BeatNear(const std::vector<json>& beats, int r, int tol) {
  for (const auto& b : beats)
    if (std::abs(b["r"].get<int>() - r) <= tol) return &b;
  return nullptr;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& p) {
  return p.param.name;
}

bool LeadInRow(const json& row, int lead) {
  static const char* const kNames[] = {"I", "II", "III", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  for (const auto& n : row["leads"])
    if (n == kNames[lead - 1]) return true;
  return false;
}

// ---- Regular records: every cycle lies on a true beat of its row ----

struct RegularCase {
  const char* name;
  const char* options;
  int rows;
  int boundsTol;  // samples
};

class RegularRecord : public AnalyzeTool, public ::testing::WithParamInterface<RegularCase> {};

// Cycle bounds and R of a regular record against the truth (boundsTol samples for the bounds); every
// beat away from the record's edges is a cycle, up to the cap of 30; the per-lead points of a cycle lie
// on its own complex, and are 0 for the leads of the other row.
void CheckCycles(const json& row, const std::vector<json>& beats, int samplesPerRow, int boundsTol) {
  const auto& cycles = row["cycles"];
  const auto inside = std::count_if(beats.begin(), beats.end(), [&](const json& b) {
    return b["r"].get<int>() >= 40 && b["r"].get<int>() <= samplesPerRow - 40;
  });
  EXPECT_GE(cycles.size(), std::min<std::size_t>(inside, 30)) << "row " << row["row"];
  EXPECT_LE(cycles.size(), std::min<std::size_t>(beats.size(), 30)) << "row " << row["row"];
  for (std::size_t k = 0; k < cycles.size(); ++k) {
    const json& c = cycles[k];
    const json* b = BeatNear(beats, c["r"].get<int>(), 2);
    ASSERT_NE(b, nullptr) << "cycle " << k + 1 << " r " << c["r"];
    const int on = (*b)["qrs"]["on"], off = (*b)["qrs"]["off"];
    EXPECT_NEAR(c["qrs_on"].get<int>(), on, boundsTol) << "cycle " << k + 1;
    EXPECT_NEAR(c["qrs_off"].get<int>(), off, boundsTol) << "cycle " << k + 1;
    if (k + 1 < cycles.size()) {
      EXPECT_EQ(c["rr"], cycles[k + 1]["r"].get<int>() - c["r"].get<int>());
    }
    for (int l = 1; l <= 12; ++l) {
      const int qn = c["leads_qn"][l - 1], st = c["leads_st"][l - 1];
      if (!LeadInRow(row, l)) {
        EXPECT_EQ(qn, 0) << "lead " << l;
        EXPECT_EQ(st, 0) << "lead " << l;
      } else if (qn > 0) {
        EXPECT_LT(qn, off) << "cycle " << k + 1 << " lead " << l;
        EXPECT_GT(st, on) << "cycle " << k + 1 << " lead " << l;
      }
    }
  }
}

TEST_P(RegularRecord, CyclesFollowTheTrueBeats) {
  json truth;
  const json out = Analyze(Synth(GetParam().options, truth));
  EXPECT_EQ(out["stage"], "stage4");
  EXPECT_FALSE(out["failed"].get<bool>());
  EXPECT_TRUE(out["refusal"].empty());
  EXPECT_EQ(Zakl(), "1\r\n");
  EXPECT_EQ(out["zakl_lines"], json::array({"1"}));
  EXPECT_EQ(out["rhythm_candidates"].size(), 16u);
  ASSERT_EQ(out["rows"].size(), static_cast<std::size_t>(GetParam().rows));
  const int nominal = truth["nominal_rr"];
  for (const auto& row : out["rows"]) {
    CheckCycles(row, RowBeats(truth, row["row"]), truth["samples_per_row"], GetParam().boundsTol);
    EXPECT_NEAR(row["mean_rr"].get<int>(), nominal, 1);
  }
  const double rate = 15000.0 / nominal;
  EXPECT_NEAR(out["heart_rate"].get<int>(), rate, 1);
  EXPECT_LE(out["hr_min"].get<int>(), out["heart_rate"].get<int>());
  EXPECT_GE(out["hr_max"].get<int>(), out["heart_rate"].get<int>());
  EXPECT_FALSE(out["rr_irregular"].get<bool>());
}

const RegularCase kRegularCases[] = {
    {"Qrs60", "--hr 70 --qrs-ms 60", 1, 4},
    {"Qrs100", "--hr 70 --qrs-ms 100", 1, 4},
    {"Qrs160", "--hr 70 --qrs-ms 160", 1, 4},
    {"TwoRowsOfSix", "--hr 80 --channels 6", 2, 4},
    // At 246 per minute the T wave starts at the J point, which the end search overshoots.
    {"FortyOneBeatsCappedAt30", "--hr 246", 1, 20},
};
INSTANTIATE_TEST_SUITE_P(Synthetic, RegularRecord, ::testing::ValuesIn(kRegularCases),
                         CaseName<RegularCase>);

// After stage 4 the measurement record is printed by its names: 13 TC rows (row 0 the whole ECG) of 44
// columns, 15 shape codes per lead, the 34 findings.
TEST_F(AnalyzeTool, AveragedComplexesPrintedAsTheMeasurementRecord) {
  json truth;
  const json out = Analyze(Synth("--hr 70 --qrs-ms 100", truth));
  ASSERT_EQ(out["stage"], "stage4");
  const json& m = out["cur_meas"];
  ASSERT_EQ(m["tc"].size(), 13u);
  EXPECT_EQ(m["tc"][0]["row"], 0);
  EXPECT_EQ(m["tc"][0]["lead"], "");
  EXPECT_EQ(m["tc"][2]["lead"], "II");
  EXPECT_EQ(m["tc"][12]["lead"], "V6");
  for (const auto& row : m["tc"]) {
    ASSERT_EQ(row.size(), 46u);
    EXPECT_TRUE(row.contains("row") && row.contains("pmPPlus") && row.contains("pmTremor"));
  }
  EXPECT_NEAR(m["tc"][0]["pmQRS"].get<double>(), 0.1, 0.02);  // the QRS of the ECG, late in stage 4
  EXPECT_NEAR(m["tc"][2]["pmQRS"].get<double>(), 0.1, 0.02);
  EXPECT_NEAR(m["tc"][2]["pmPQ"].get<double>(), 0.16, 0.02);
  EXPECT_EQ(m["tc"][2]["pmNormE"], 0.8);  // the lead's ST elevation limit of the clearing
  ASSERT_EQ(m["tp"].size(), 12u);
  EXPECT_EQ(m["tp"]["AVR"].size(), 15u);
  EXPECT_EQ(m["tp"]["II"][0], 2);  // upright P
  ASSERT_EQ(m["tp0"].size(), 34u);
  EXPECT_EQ(m["tp0"]["ftAVRatio"], 1);
  EXPECT_NE(m["tp0"]["ftSex"], 0);  // set by the whole-ECG features
}

// ---- Irregular records: the class sits on the beat, the rhythm code on the cycle after the interval ----

TEST_F(AnalyzeTool, VentricularBeatIsClassedOnItsOwnCycle) {
  json truth;
  const json out = Analyze(Synth("--hr 70 --pvc 4", truth));
  const auto beats = RowBeats(truth, 1);
  ASSERT_EQ(out["stage"], "stage4");
  int ectopic = 0;
  for (const auto& c : out["rows"][0]["cycles"]) {
    if (c["class"] != 4) continue;
    ++ectopic;
    const json* b = BeatNear(beats, c["r"].get<int>(), 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b)["kind"], "ventricular");
  }
  EXPECT_EQ(ectopic, 1);
}

TEST_F(AnalyzeTool, PauseIsCodedOnTheCycleThatEndsIt) {
  json truth;
  const json out = Analyze(Synth("--hr 60 --pause 4", truth));
  const auto& cycles = out["rows"][0]["cycles"];
  ASSERT_GE(cycles.size(), 5u);
  EXPECT_TRUE(out["rr_irregular"].get<bool>());
  for (std::size_t k = 1; k < cycles.size(); ++k) {
    const bool afterPause = cycles[k - 1]["rr"].get<int>() > 1.5 * out["rows"][0]["mean_rr"].get<int>();
    EXPECT_EQ(cycles[k]["rhythm"] == 6, afterPause) << "cycle " << k + 1;
  }
  EXPECT_LT(out["hr_min"].get<int>(), out["heart_rate"].get<int>());
}

// ---- Refusals: the conclusion file as the driver leaves it ----

struct RefusalCase {
  const char* name;
  const char* options;
  std::vector<std::string> lines1251;  // the text lines between the tags "1" and "2"
  std::vector<std::string> refusal;    // UTF-8, as printed
};

class Refusal : public AnalyzeTool, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ConclusionFileHoldsTheReasonAndTheRefusal) {
  json truth;
  const json out = Analyze(Synth(GetParam().options, truth));
  std::string expected = "1\r\n";
  for (const auto& l : GetParam().lines1251) expected += l + "\r\n";
  expected += "2\r\n" + kRefusal1251 + "\r\n";
  EXPECT_EQ(Zakl(), expected);
  EXPECT_TRUE(out["failed"].get<bool>());
  EXPECT_EQ(out["stage"], "stage1");
  EXPECT_FALSE(out.contains("atrial"));  // stage 2 does not run after a refusal
  EXPECT_EQ(out["refusal"].get<std::vector<std::string>>(), GetParam().refusal);
  std::vector<std::string> lines{"1"};
  for (std::size_t k = 0; k + 1 < GetParam().refusal.size(); ++k) lines.push_back(GetParam().refusal[k]);
  lines.push_back("2");
  lines.push_back("Отказ");
  EXPECT_EQ(out["zakl_lines"].get<std::vector<std::string>>(), lines);
  EXPECT_FALSE(out.contains("rhythm_candidates"));
  EXPECT_LE(out["rows"][0]["cycles"].size(), 30u);
}

const RefusalCase kRefusalCases[] = {
    {"NoRPeaks", "--rr 900", {}, {"Отказ"}},
    {"FewNormalCycles",
     "--first-r 15 --hr 30 --pvc 2,3,4",
     {kFewCycles1251},
     {"Мало нормальных кардиоциклов ", "Отказ"}},
};
INSTANTIATE_TEST_SUITE_P(Synthetic, Refusal, ::testing::ValuesIn(kRefusalCases),
                         CaseName<RefusalCase>);

// ---- Stage 2 values: T end, QT, normal QT, atrial waves ----

TEST_F(AnalyzeTool, CyclesCarryTheirTEndAndQt) {
  json truth;
  const json out = Analyze(Synth("--hr 75 --u-scale 0 --sex М --birth-year 1960", truth));
  ASSERT_EQ(out["stage"], "stage4");
  EXPECT_EQ(out["normal_qt"], 82);  // a man at 75 per minute: 0.33 s, 82.5 samples to the even 82
  const auto beats = RowBeats(truth, 1);
  int measured = 0;
  for (const auto& c : out["rows"][0]["cycles"]) {
    if (c["class"].get<int>() == 3) continue;
    const json* b = BeatNear(beats, c["r"].get<int>(), 2);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(c["t_end"].get<int>(), (*b)["t"]["off"].get<int>(), 4) << "cycle at " << c["r"];
    EXPECT_EQ(c["qt"].get<int>(), c["t_end"].get<int>() - c["qrs_on"].get<int>());
    ++measured;
  }
  EXPECT_GE(measured, 11);
  const int trueQt = beats[1]["t"]["off"].get<int>() - beats[1]["qrs"]["on"].get<int>();
  EXPECT_NEAR(out["typical_qt"].get<int>(), trueQt, 4);
  EXPECT_EQ(out["atrial"]["rate"], 0);
  EXPECT_EQ(out["atrial"]["trepet"], 0);
  ASSERT_EQ(out["atrial"]["amplitudes"].size(), 12u);
  for (const auto& [lead, amp] : out["atrial"]["amplitudes"].items()) EXPECT_EQ(amp, 0) << lead;
}

TEST_F(AnalyzeTool, WomanGetsTheLongerNormalQt) {
  json truth;
  const json out = Analyze(Synth("--hr 75 --sex Ж --birth-year 1960", truth));
  EXPECT_EQ(out["normal_qt"], 90);  // 0.36 s
}

TEST_F(AnalyzeTool, FlutterGivesTheAtrialRate) {
  json truth;
  const json out = Analyze(Synth("--flutter --flutter-period 60 --flutter-ratio 4", truth));
  ASSERT_EQ(out["stage"], "stage4");
  EXPECT_NEAR(out["atrial"]["rate"].get<int>(), 250, 25);
  EXPECT_GE(out["atrial"]["trepet"].get<int>(), out["atrial"]["trep_s"].get<int>());
  int leads = 0;
  for (const auto& [lead, amp] : out["atrial"]["amplitudes"].items()) leads += amp.get<int>() > 0;
  EXPECT_GE(leads, 1);
}

TEST_F(AnalyzeTool, UnknownTFormIsRefused) {
  const RunResult r = Run({"synth", archive_.string(), "--t-shape", "wavy"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("table, positive, negative, biphasic"), std::string::npos) << r.err;
}

// ---- The conclusion file ----

TEST_F(AnalyzeTool, ConclusionFileOfAnotherSpellingIsRewritten) {
  json truth;
  const int exam = Synth("--hr 70", truth);
  {
    std::ofstream old(archive_ / "T_ZAKL.TXT", std::ios::binary);
    old << "7\r\nold text\r\n";
  }
  const json out = Analyze(exam);
  EXPECT_TRUE(out["refusal"].empty());
  EXPECT_EQ(ReadFileBytes(archive_ / "T_ZAKL.TXT"), "1\r\n");
  EXPECT_FALSE(fs::exists(archive_ / "t_zakl.txt"));
}

TEST_F(AnalyzeTool, UnwritableConclusionFileIsReported) {
  json truth;
  const int exam = Synth("--hr 70", truth);
  fs::create_directories(archive_ / "t_zakl.txt");  // a folder in its place cannot be opened for writing
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("t_zakl.txt"), std::string::npos) << r.err;
  // The failure of the file, not the examination object's "outside the archive" of the same code 103.
  EXPECT_NE(r.err.find("Нет доступа к файлу"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("вне архива"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST_F(AnalyzeTool, UnwritableDomFileIsReportedByName) {
  json truth;
  const int exam = Synth("--hr 70", truth);
  fs::create_directories(archive_ / "t_dom.txt");
  const RunResult r = Run({"analyze", archive_.string(), std::to_string(exam)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("t_dom.txt"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

struct BadInputCase {
  const char* name;
  bool realArchive;
  int exam;
};

class BadInput : public AnalyzeTool, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, IsRefusedWithNothingWritten) {
  const fs::path dir = GetParam().realArchive ? archive_ : root_ / "empty";
  fs::create_directories(dir);
  const RunResult r = Run({"analyze", dir.string(), std::to_string(GetParam().exam)});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(r.out.empty());
  EXPECT_FALSE(fs::exists(dir / "t_zakl.txt"));
}

const BadInputCase kBadInputCases[] = {
    {"NoArchive", false, 1},
    {"NumberZero", true, 0},
    {"NumberPastTheArchive", true, 6},
};
INSTANTIATE_TEST_SUITE_P(Tool, BadInput, ::testing::ValuesIn(kBadInputCases),
                         CaseName<BadInputCase>);

}  // namespace
