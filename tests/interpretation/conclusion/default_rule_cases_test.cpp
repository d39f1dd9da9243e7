// The default rule base (rules/default, as the build compiles it) on measurement records set directly:
// the boundary cases of its criteria, one table per statement family, on the record of a man of 50 in
// sinus rhythm at 70/min with normal values changed in one or two places; each row gives every
// statement the conclusion states, firm or weak (weak: listed under "Исключить"), and the urgency.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/comparison_order.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "tests/archive/temp_archive.h"
#include "tests/interpretation/conclusion/default_base.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;
using testing::DefaultBase;
using testing::MeasBuilder;
using testing::ZaklCapture;
using Statements = std::set<int>;

// The measurement record of a man of 50 in sinus rhythm at `hr`/min, axis +45 degrees, with normal
// intervals, voltages, P and T waves; the findings as stage 4 leaves them without any finding.
MeasBuilder NormalMan(int age = 50, double hr = 70) {
  TMeasRec rec{};
  for (int j = ftEscapeEpisode; j <= ftAVRatio; ++j) rec.Tp0[j] = 1;  // yes/no findings: no
  MeasBuilder m(rec);
  m.Set("ftSex", 1).Set("ftAxis", 4).Set("ftMedication", 0).Set("ftConstitution", 0).Set("ftTransitionZone", 3);
  m.Set("ftBradyTachy", hr < 60 ? 2 : hr >= 90 ? 3 : 1);
  m.Set("pmAge", age).Set("pmHR", hr).Set("pmHRMin", hr - 2).Set("pmHRMax", hr + 2).Set("pmAxis", 45);
  m.Set("pmPDur", 0.100).Set("pmPQ", 0.160).Set("pmQRS", 0.090).Set("pmQT", 0.380);
  m.Set("tpPShape", "all", 2).Set("tpPShape", "aVR", 3).Set("pmP", "all", 1.0).Set("pmPPlus", "all", 1.0);
  m.Set("tpTShape", "all", 2).Set("tpTShape", "aVR", 3).Set("pmTPlus", "all", 3.0).Set("pmTMinus", "aVR", 2.0);
  // R and S (mm) by lead: limb leads, then V1..V6 with the transition at V3.
  m.Set("pmR", "I, II, aVF", 8).Set("pmS", "I, II, aVF", 2).Set("pmR", "III, aVL", 5).Set("pmS", "III, aVL", 3);
  m.Set("pmR", "aVR", 1).Set("pmS", "aVR", 8);
  m.Set("pmR", "V1", 2).Set("pmS", "V1", 9).Set("pmR", "V2", 5).Set("pmS", "V2", 12).Set("pmR", "V3", 8);
  m.Set("pmS", "V3", 8).Set("pmR", "V4", 14).Set("pmS", "V4", 5).Set("pmR", "V5", 14).Set("pmS", "V5", 2);
  m.Set("pmR", "V6", 10).Set("pmS", "V6", 1);
  m.Set("pmQ", "I, aVL, V5, V6", 1.0).Set("pmQDur", "I, aVL, V5, V6", 0.020);  // a narrow septal q
  m.Set("pmSDur", "all", 0.032).Set("pmRS", "I, II, aVF, V4-V6", 0.040).Set("pmVAT", "all", 0.020);
  m.Set("pmSokolow", 9 + 14);
  return m;
}

// One row of a boundary table: what it changes on the normal record, and the conclusion expected.
struct Case {
  const char* what;
  std::function<void(MeasBuilder&)> change;
  Statements firm, weak;
  int urgency;
};

class DefaultRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base_ = new DefaultBase(); }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(base_->Report().ruleLoadError, 0) << "the default rule base did not load";
    testing::ResetRuleRunState();
    AnalysisGlobals& g = Glob();
    g.ShowNorma = true;
    g.VerificationMode = false;
    g.CurZaklu = Zaklu{};
    g.AnIsh.Q.Assign("");
  }
  void TearDown() override { Glob().ShowNorma = false; }

  // The conclusion file after the analysis run's "1" and one run of the writer on the record.
  std::string Conclude(const TMeasRec& rec) {
    Glob().CurMeas = rec;
    Arrays().Css = static_cast<int>(rec.TC[0][pmHR]);
    ZaklCapture zakl;
    Glob().ZaklFile.WriteLine("1");
    BuildConclusion();
    return zakl.Text();
  }
  static void Stated(Statements& firm, Statements& weak) {
    for (int s = 1; s <= 115; ++s) {
      const int level = Truth().Truth.Levels[s];
      if (level >= 4 && level <= 6) firm.insert(s);
      if (level == 2 || level == 3 || level == 7) weak.insert(s);
    }
  }
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      testing::ResetRuleRunState();
      MeasBuilder m = NormalMan();
      c.change(m);
      const std::string file = Conclude(m);
      Statements firm, weak;
      Stated(firm, weak);
      EXPECT_EQ(firm, c.firm) << c.what << "\n" << codepage::Ansi1251ToUtf8(file);
      EXPECT_EQ(weak, c.weak) << c.what;
      EXPECT_EQ(Glob().CurZaklu.cito, c.urgency) << c.what;
    }
  }
  static DefaultBase* base_;
};

DefaultBase* DefaultRules::base_ = nullptr;

std::string File(std::initializer_list<std::string_view> lines) {
  std::string f;
  for (const std::string_view l : lines) f += codepage::Utf8ToAnsi1251(std::string(l)) + "\r\n";
  return f;
}

// Leaves the normal record as it is.
void Same(MeasBuilder&) {}

TEST_F(DefaultRules, NormalRecordStatesSinusRhythmAndAxisWithTheNormLine) {
  const std::string file = Conclude(NormalMan());
  EXPECT_EQ(file, File({"1", "1", "-Ритм синусовый", "0", "1", "-Нормальное положение электрической оси сердца", "0",
                        "2", " Норма ", "1"}));
  EXPECT_EQ(codepage::Oem866ToUtf8(Glob().AnIsh.Q.Str()), "   Норма");
  EXPECT_EQ(Glob().CurZaklu.cito, 0);
}

// An atrial rhythm without P waves at `hr`/min: `rhythm` 9 fibrillation, 12 regular flutter. No PQ; a
// QT whose Hodges value stays normal at these rates.
std::function<void(MeasBuilder&)> NoSinusP(int rhythm, double hr) {
  return [=](MeasBuilder& m) {
    m.Set("ftRhythm", rhythm).Set("pmHR", hr).Set("ftBradyTachy", 3).Set("pmPQ", 0).Set("pmQT", 0.340);
  };
}

TEST_F(DefaultRules, RhythmAtrialFibrillationRate) {
  Check({
      {"sinus rhythm at 70/min", Same, {2, 61}, {}, 0},
      {"AF at 100/min: controlled rate", NoSinusP(9, 100), {12, 61, 105}, {}, 3},
      {"AF at 101/min: rapid ventricular response", NoSinusP(9, 101), {15, 61, 105}, {}, 4},
  });
}

// An early cycle is an extrasystole only against a sinus P-P rhythm: under fibrillation or flutter it is
// the irregular conduction itself, so the rhythm alone is stated.
TEST_F(DefaultRules, SupraventricularExtrasystoleOnlyOutsideFibrillationAndFlutter) {
  auto with = [](std::function<void(MeasBuilder&)> rhythm, const char* finding, int code) {
    return [=](MeasBuilder& m) {
      rhythm(m);
      m.Set(finding, code);
    };
  };
  const auto early = [&](auto rhythm) { return with(rhythm, "ftSvExtrasystole", 2); };
  const auto couplet = [&](auto rhythm) { return with(rhythm, "ftSvExtrasystole", 5); };
  const auto aberrant = [&](auto rhythm) { return with(rhythm, "ftAberrant", 2); };
  Check({
      {"sinus, an early narrow cycle", early(Same), {2, 22, 61}, {}, 1},
      {"sinus, a couplet", couplet(Same), {2, 30, 61, 112}, {}, 2},
      {"sinus, an early aberrant cycle", aberrant(Same), {2, 31, 61}, {}, 2},
      {"AF at 80/min, an early narrow cycle", early(NoSinusP(9, 80)), {12, 61, 105}, {}, 3},
      {"AF at 120/min, a couplet", couplet(NoSinusP(9, 120)), {15, 61, 105}, {}, 4},
      {"AF at 80/min, an early aberrant cycle", aberrant(NoSinusP(9, 80)), {12, 61, 105}, {}, 3},
      {"flutter at 120/min, an early narrow cycle", early(NoSinusP(12, 120)), {48, 61, 105}, {}, 4},
      {"flutter at 120/min, an early aberrant cycle", aberrant(NoSinusP(12, 120)), {48, 61, 105}, {}, 4},
      // A weak flutter ("flutter?") excludes them as well: a statement excludes at any level it holds.
      {"weak flutter at 120/min, an early narrow cycle", early(NoSinusP(3, 120)), {61, 105}, {48}, 4},
      {"weak flutter at 120/min, a couplet", couplet(NoSinusP(3, 120)), {61, 105}, {48}, 4},
      {"weak flutter at 120/min, an early aberrant cycle", aberrant(NoSinusP(3, 120)), {61, 105}, {48}, 4},
  });
}

// A P in II that is not the sinus P still names the rhythm, under "Исключить" and without the low atrial
// or junctional qualifier unless the P in II is negative or missing. The last row is shared record 45 (an
// atrially paced ECG): P negative in I, upright in aVR, R over S in aVR, which is also the arm-electrode
// swap (64).
TEST_F(DefaultRules, RhythmOfAPThatIsNotSinus) {
  auto p = [](const char* lead, int shape) { return [=](MeasBuilder& m) { m.Set("tpPShape", lead, shape); }; };
  Check({
      {"P negative in I", p("I", 3), {61}, {79}, 1},
      {"P upright in aVR", p("aVR", 2), {61}, {79}, 1},
      {"P negative in aVF", p("aVF", 3), {61}, {79}, 1},
      {"P biphasic in II", p("II", 4), {61}, {79}, 1},
      {"P negative in II only", p("II", 3), {61}, {79}, 1},
      {"P negative in II and aVF: low atrial", [](MeasBuilder& m) { m.Set("tpPShape", "II, aVF", 3); }, {61, 79}, {}, 1},
      {"record 45",
       [](MeasBuilder& m) { m.Set("tpPShape", "I", 3).Set("tpPShape", "aVR", 2).Set("pmR", "aVR", 9); },
       {61, 64},
       {79},
       4},
  });
  MeasBuilder upright = NormalMan();
  upright.Set("tpPShape", "I", 3);
  const std::string file = Conclude(upright);
  EXPECT_NE(file.find(codepage::Utf8ToAnsi1251("\r\n-Несинусовый (эктопический) ритм\r\n")), std::string::npos)
      << codepage::Ansi1251ToUtf8(file);
  testing::ResetRuleRunState();
  MeasBuilder negative = NormalMan();
  negative.Set("tpPShape", "II", 3);
  EXPECT_NE(Conclude(negative).find(codepage::Utf8ToAnsi1251("-Несинусовый (эктопический) ритм (нижнепредсердный)")),
            std::string::npos);
}

// The findings menu of the archive window and the statistics show the group titles in the Russian
// interface: every title the base gives holds a Cyrillic letter.
TEST_F(DefaultRules, GroupTitlesAreRussian) {
  const auto& groups = Rules().StatementGroups;
  int titled = 0;
  for (int g = 1; g <= GroupCapacity; ++g) {
    const std::string title = codepage::Ansi1251ToUtf8(groups.GroupNames[g].Str());
    if (title.empty()) continue;
    ++titled;
    const bool cyrillic = std::any_of(title.begin(), title.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b >= 0xD0 && b <= 0xD3;
    });
    EXPECT_TRUE(cyrillic) << "group " << g << ": \"" << title << "\"";
  }
  EXPECT_EQ(titled, 3);
}

TEST_F(DefaultRules, AvConductionPQ) {
  auto pq = [](double v) { return [v](MeasBuilder& m) { m.Set("pmPQ", v); }; };
  Check({
      {"PQ 0.200 s", pq(0.200), {2, 61}, {}, 0},
      {"PQ 0.204 s: first-degree AV block", pq(0.204), {2, 38, 61}, {}, 1},
      {"PQ 0.120 s", pq(0.120), {2, 61}, {}, 0},
      {"PQ 0.116 s: short PR", pq(0.116), {2, 59, 61}, {}, 1},
  });
}

// Right bundle-branch morphology: RSR' in V1 and a wide S in I and V6; left: no q in I, V5, V6, a
// dominant S in V1 and a notched R in V6.
void RightMorphology(MeasBuilder& m) { m.Set("tpRSShape", "V1", 5).Set("pmR2", "V1", 3).Set("pmSDur", "I, V6", 0.048); }
void LeftMorphology(MeasBuilder& m) { m.Set("pmQ", "I, V5, V6", 0).Set("pmQDur", "I, V5, V6", 0).Set("tpRSShape", "V6", 6); }

TEST_F(DefaultRules, IntraventricularConductionQRS) {
  auto qrs = [](double v, void (*morph)(MeasBuilder&)) {
    return [v, morph](MeasBuilder& m) {
      m.Set("pmQRS", v);
      morph(m);
    };
  };
  Check({
      {"QRS 0.109 s", qrs(0.109, Same), {2, 61}, {}, 0},
      {"QRS 0.110 s: nonspecific delay", qrs(0.110, Same), {2, 51, 61, 106}, {}, 2},
      {"right morphology, QRS 0.119 s: incomplete RBBB", qrs(0.119, RightMorphology), {2, 47, 61}, {}, 1},
      {"right morphology, QRS 0.120 s: RBBB", qrs(0.120, RightMorphology), {2, 43, 61, 106}, {}, 2},
      {"left morphology, QRS 0.119 s: nonspecific delay", qrs(0.119, LeftMorphology), {2, 51, 61, 106}, {}, 2},
      {"left morphology, QRS 0.120 s: LBBB", qrs(0.120, LeftMorphology), {2, 41, 61, 105, 106, 108}, {}, 4},
  });
}

// The other V1 form of RBBB: a dominant broad R with no R', its R-peak time (read as the R width at
// half height) over 50 ms, with the wide S in I and V6.
TEST_F(DefaultRules, RightBundleBranchDominantRInV1) {
  auto broadR = [](double qrs, double r, double s, double vat) {
    return [=](MeasBuilder& m) {
      m.Set("pmQRS", qrs).Set("pmR", "V1", r).Set("pmS", "V1", s).Set("pmVAT", "V1", vat);
      m.Set("pmSDur", "I, V6", 0.048);
    };
  };
  Check({
      {"R 5 mm in V1, R-peak time 52 ms, QRS 0.124 s: RBBB", broadR(0.124, 5, 0, 0.052), {2, 43, 61, 106}, {}, 2},
      {"R 5 mm in V1, R-peak time 48 ms, QRS 0.124 s: nonspecific delay", broadR(0.124, 5, 0, 0.048),
       {2, 51, 61, 106}, {}, 2},
      {"R 3 below S 5 in V1, R-peak time 60 ms: nonspecific delay", broadR(0.124, 3, 5, 0.060), {2, 51, 61, 106}, {},
       2},
      {"R 5 mm in V1, R-peak time 52 ms, QRS 0.112 s: incomplete RBBB", broadR(0.112, 5, 0, 0.052), {2, 47, 61}, {},
       1},
  });
}

// Early repolarisation: the end-QRS notch or slur code with a dominant R and a J height of at least
// 1 mm in two leads of a group; V4 and V6 are not an adjacent pair, so no ST elevation is stated.
TEST_F(DefaultRules, EarlyRepolarisationNeedsJOfOneMillimetre) {
  auto er = [](double stV4, double stV6) {
    return [=](MeasBuilder& m) { m.Set("tpEarlyRepol", "V4, V6", 2).Set("pmST", "V4", stV4).Set("pmST", "V6", stV6); };
  };
  Check({
      {"notch in V4 and V6, J 1.0 mm in both", er(1.0, 1.0), {2, 61, 77}, {}, 0},
      {"notch in V4 and V6, J 0.9 mm in both", er(0.9, 0.9), {2, 61}, {}, 0},
      {"notch in V4 and V6, J 1.0 mm in V4 only", er(1.0, 0.9), {2, 61}, {}, 0},
  });
}

TEST_F(DefaultRules, StElevationLimitsAndContiguity) {
  // ST at J in V2 and V3 (the pair V2-V3) for a patient of the given sex and age.
  auto v2v3 = [](int sex, int age, double st) {
    return [=](MeasBuilder& m) { m.Set("ftSex", sex).Set("pmAge", age).Set("pmST", "V2, V3", st); };
  };
  auto st = [](const char* leads, double v) { return [=](MeasBuilder& m) { m.Set("pmST", leads, v); }; };
  const Statements anterior = {2, 61, 95, 104, 106}, inferior = {2, 61, 96, 104, 106},
                   lateral = {2, 61, 97, 104, 106}, none = {2, 61};
  Check({
      {"man of 45, V2-V3 1.9 mm", v2v3(1, 45, 1.9), none, {}, 0},
      {"man of 45, V2-V3 2.0 mm", v2v3(1, 45, 2.0), anterior, {}, 5},
      {"man of 35, V2-V3 2.4 mm", v2v3(1, 35, 2.4), none, {}, 0},
      {"man of 35, V2-V3 2.5 mm", v2v3(1, 35, 2.5), anterior, {}, 5},
      {"woman of 50, V2-V3 1.4 mm", v2v3(2, 50, 1.4), none, {}, 0},
      // Stage 4 writes sex 2 for a missing sex letter as well, so it takes the female limit.
      {"woman (or no sex letter) of 30, V2-V3 1.5 mm", v2v3(2, 30, 1.5), anterior, {}, 5},
      {"II alone 1.0 mm", st("II", 1.0), none, {}, 0},
      {"II and aVF 1.0 mm", st("II, aVF", 1.0), inferior, {}, 5},
      {"II and aVF 0.9 mm", st("II, aVF", 0.9), none, {}, 0},
      {"V4 and V5 1.0 mm: lateral, not anterior", st("V4, V5", 1.0), lateral, {}, 5},
      {"V3 and V4 1.0 mm: V3 below its own limit", st("V3, V4", 1.0), none, {}, 0},
      {"LBBB with V1-V3 elevation: the elevation is removed",
       [](MeasBuilder& m) {
         m.Set("pmQRS", 0.140).Set("pmST", "V1-V3", 3.0);
         LeftMorphology(m);
       },
       {2, 41, 61, 105, 106, 108}, {}, 4},
      {"LVH with inferior elevation: under Исключить, still urgent",
       [](MeasBuilder& m) { m.Set("pmSokolow", 40).Set("pmST", "II, III, aVF", 2.0); },
       {2, 61, 82, 104, 106, 108}, {96}, 5},
  });
}

TEST_F(DefaultRules, HypertrophyAndVoltage) {
  auto sokolow = [](double v, int age) { return [=](MeasBuilder& m) { m.Set("pmSokolow", v).Set("pmAge", age); }; };
  // Cornell: R aVL + S V3, with R aVL below the aVL limit of 11 mm.
  auto cornell = [](int sex, double sv3) {
    return [=](MeasBuilder& m) { m.Set("ftSex", sex).Set("pmR", "aVL", 10).Set("pmS", "V3", sv3); };
  };
  // R + S in every limb lead.
  auto limb = [](double rs) { return [=](MeasBuilder& m) { m.Set("pmR", "I-aVF", rs - 1).Set("pmS", "I-aVF", 1); }; };
  Check({
      {"Sokolow 35.0 at 40", sokolow(35.0, 40), {2, 61}, {}, 0},
      {"Sokolow 35.1 at 40: LVH", sokolow(35.1, 40), {2, 61, 82, 108}, {}, 2},
      {"Sokolow 35.1 at 39: LVH weak", sokolow(35.1, 39), {2, 61, 108}, {82}, 2},
      {"Cornell 28.0 in a man", cornell(1, 18.0), {2, 61}, {}, 0},
      {"Cornell 28.1 in a man: LVH", cornell(1, 18.1), {2, 61, 82, 108}, {}, 2},
      {"Cornell 20.1 in a man", cornell(1, 10.1), {2, 61}, {}, 0},
      {"Cornell 20.1 in a woman: LVH", cornell(2, 10.1), {2, 61, 82, 108}, {}, 2},
      {"R aVL 11.1 mm: LVH", [](MeasBuilder& m) { m.Set("pmR", "aVL", 11.1).Set("pmS", "V3", 2); }, {2, 61, 82, 108}, {}, 2},
      {"limb R + S 5.0 mm", limb(5.0), {2, 61}, {}, 0},
      {"limb R + S 4.9 mm: low voltage", limb(4.9), {2, 61, 78, 108}, {}, 1},
  });
}

TEST_F(DefaultRules, QTcByHodges) {
  auto qt = [](int sex, double hr, double v) {
    return [=](MeasBuilder& m) {
      m.Set("ftSex", sex).Set("pmHR", hr).Set("pmQT", v).Set("ftBradyTachy", hr < 60 ? 2 : hr >= 90 ? 3 : 1);
    };
  };
  const Statements longQT = {2, 37, 61, 105, 113}, longQTFast = {4, 37, 61, 105, 113}, shortQT = {2, 52, 61, 105, 113};
  Check({
      {"man, QT 0.440 at 60/min (Hodges 440 ms)", qt(1, 60, 0.440), {2, 61}, {}, 0},
      {"man, QT 0.450 at 60/min (450 ms): long", qt(1, 60, 0.450), longQT, {}, 4},
      {"man, QT 0.380 at 100/min (450 ms): long", qt(1, 100, 0.380), longQTFast, {}, 4},
      {"woman, QT 0.380 at 100/min (450 ms)", qt(2, 100, 0.380), {4, 61}, {}, 1},
      {"woman, QT 0.400 at 100/min (470 ms): long", qt(2, 100, 0.400), longQTFast, {}, 4},
      {"man, QT 0.500 at 60/min (500 ms): marked", qt(1, 60, 0.500), {2, 40, 61, 105, 113}, {}, 5},
      // Short from 360 ms down; the 390 ms of the global QT is no limit of the typical QT.
      {"man, QT 0.361 at 60/min (361 ms)", qt(1, 60, 0.361), {2, 61}, {}, 0},
      {"man, QT 0.360 at 60/min (360 ms): short", qt(1, 60, 0.360), shortQT, {}, 3},
      {"man, QT 0.380 at 60/min (380 ms)", qt(1, 60, 0.380), {2, 61}, {}, 0},
      {"woman, QT 0.291 at 100/min (361 ms)", qt(2, 100, 0.291), {4, 61}, {}, 1},
      {"woman, QT 0.290 at 100/min (360 ms): short", qt(2, 100, 0.290), {4, 52, 61, 105, 113}, {}, 3},
      {"man, QT 0.378 at 50/min (360.5 ms)", qt(1, 50, 0.378), {5, 61}, {}, 1},
      {"man, QT 0.377 at 50/min (359.5 ms): short", qt(1, 50, 0.377), {5, 52, 61, 105, 113}, {}, 3},
  });
}

// The worked example of the criteria: a man of 55 at 78/min with inferior ST elevation and reciprocal
// depression in I and aVL; statement 96 explains itself by its inferior-lead condition (the found
// leads after "в отв."), 99 is removed by 96 and 105 by 104.
TEST_F(DefaultRules, WorkedInferiorElevationFileByteForByte) {
  MeasBuilder m = NormalMan(55, 78);
  m.Set("pmST", "II", 2.0).Set("pmST", "III", 2.5).Set("pmST", "aVF", 2.2).Set("pmST", "I", -0.8);
  m.Set("pmST", "aVL", -1.2).Set("tpSTShape", "I, II, III, aVL, aVF", 1);
  const std::string file = Conclude(m);
  EXPECT_EQ(file, File({"1", "1", "-Ритм синусовый", "0", "1", "-Нормальное положение электрической оси сердца", "0",
                        "1", "-Подъем сегмента ST в отведениях нижней стенки (II, III, aVF) с реципрокной депрессией ST",
                        "0", " ST >=  1.0 мм  в отв. II III AVF ", "2", " Cito", "3", "3", "9", "1",
                        "Срочно исключить острый коронарный синдром (ЭКГ в динамике, тропонин)", "0", "1",
                        "Рекомендуется сравнить с предыдущими ЭКГ", "0", "10", "3", "-Срочно показать врачу "}))
      << codepage::Ansi1251ToUtf8(file);
  EXPECT_EQ(codepage::Oem866ToUtf8(Glob().AnIsh.Q.Str()), "СР,ЭОСнорм,ST+нижн");
  std::vector<int> codes;
  for (int i = 1; i <= 10; ++i) codes.push_back(Glob().CurZaklu.zakl[i]);
  EXPECT_EQ(codes, (std::vector<int>{2, 61, 96, 104, 106, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
}

// The sinus rhythms of one patient at two dates: 2 at 70/min, 4 at 96/min, 5 at 51/min, 8 at 38/min (a QT
// whose Hodges value stays normal there), 9 an irregular rhythm at 70/min.
MeasBuilder SinusRhythm(int statement) {
  switch (statement) {
    case 4: return NormalMan(50, 96);
    case 5: return NormalMan(50, 51);
    case 8: {
      MeasBuilder m = NormalMan(50, 38);
      m.Set("pmQT", 0.440);
      return m;
    }
    case 9: {
      MeasBuilder m = NormalMan();
      m.Set("ftArrhythmia", 3).Set("ftRhythm", 1);
      return m;
    }
    default: return NormalMan();
  }
}

// A comparison as the analysis order makes it: the earlier ECG concluded first (its levels kept), then
// the current one with the dynamics section. Gives the lines of that section after its interval line.
std::vector<std::string> DynamicsLines(const TMeasRec& earlier, const TMeasRec& current) {
  ::veltrum::testing::TempArchive archive(12);
  TVeltrumECG_DB db;
  db.SetDBPath(archive.Dir());
  SetMainDB(&db);
  db.Pacient4Di().SetAutoLoadInfo(false);
  db.Pacient4Di().SetPacientNum(6);
  db.Pacient4Di().SetInputDate(EncodeDate(2026, 1, 10));
  AnalysisGlobals& g = Glob();
  g.ProcessMode = 3;
  Startup().TeleJobMode = false;
  Startup().CurExamNum = 10;
  const EcgAnalysisCalls calls{[](bool) {},
                               [&earlier] {
                                 Glob().CurMeas = earlier;
                                 Arrays().Css = static_cast<int>(earlier.TC[0][pmHR]);
                                 return AnalysisRunOutcome{4, 0, {}};
                               },
                               [] {
                                 ZaklCapture discarded;
                                 BuildConclusion();
                                 return true;
                               }};
  AnalyseEarlierEcg(calls);
  EXPECT_EQ(g.CompareMode, 2);
  g.CurMeas = current;
  Arrays().Css = static_cast<int>(current.TC[0][pmHR]);
  std::vector<std::string> lines;
  {
    ZaklCapture zakl;
    g.ZaklFile.WriteLine("1");
    BuildConclusion();
    lines = zakl.Lines();
  }
  SetMainDB(nullptr);
  g.CompareMode = 0;
  g.ProcessMode = 0;
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return codepage::Ansi1251ToUtf8(l).find("По сравнению с ЭКГ  N 6  от ") != std::string::npos;
  });
  EXPECT_NE(heading, lines.end()) << "no dynamics section";
  std::vector<std::string> section;
  // The heading, "0", the interval line, "1"; then the section up to its closing "7".
  for (auto l = heading == lines.end() ? lines.end() : heading + 4; l < lines.end() && *l != "7"; ++l)
    section.push_back(codepage::Ansi1251ToUtf8(*l));
  return section;
}

// A change of rate class within sinus rhythm is written, though 4 and 5 share their group with 2 and 9:
// every pair of 2, 4, 5, 8 and 9 before and after. The other partners of the group, 2 and 9, replace
// silently as before, and marked bradycardia takes the place of sinus bradycardia without a line for 5.
TEST_F(DefaultRules, SinusRhythmChangesInAComparison) {
  const std::string tachy = "-Отмеч. появление Синусовая тахикардия";
  const std::string brady = "-Отмеч. появление Синусовая брадикардия";
  const std::string marked = "-Отмеч. появление Выраженная синусовая брадикардия (ЧСС менее 40 в минуту)";
  const std::string markedGone = "-Не регистрируется Выраженная синусовая брадикардия (ЧСС менее 40 в минуту)";
  const std::string tachyGone = "-Не регистрируется Синусовая тахикардия";
  const std::vector<std::string> none = {" без динамики"};
  struct Pair {
    int before, after;
    std::vector<std::string> lines;
  };
  const Pair pairs[] = {
      {2, 2, none},  {2, 4, {tachy}},  {2, 5, {brady}},  {2, 8, {marked}},  {2, 9, none},
      {4, 2, none},  {4, 4, none},     {4, 5, {brady}},  {4, 8, {marked, tachyGone}}, {4, 9, none},
      {5, 2, none},  {5, 4, {tachy}},  {5, 5, none},     {5, 8, {marked}},  {5, 9, none},
      {8, 2, {markedGone}}, {8, 4, {markedGone, tachy}}, {8, 5, {markedGone, brady}}, {8, 8, none},
      {8, 9, {markedGone}},
      {9, 2, none},  {9, 4, {tachy}},  {9, 5, {brady}},  {9, 8, {marked}},  {9, 9, none},
  };
  for (const Pair& p : pairs) {
    testing::ResetRuleRunState();
    const TMeasRec earlier = SinusRhythm(p.before);
    Conclude(earlier);
    Statements firm, weak;
    Stated(firm, weak);
    ASSERT_TRUE(firm.contains(p.before) && weak.empty()) << p.before << " is not stated on its own";
    testing::ResetRuleRunState();
    EXPECT_EQ(DynamicsLines(earlier, SinusRhythm(p.after)), p.lines) << p.before << " -> " << p.after;
  }
}

TEST_F(DefaultRules, ImplantedPacemakerStatesNothing) {
  for (const char* field : {"ftDiagnosis1", "ftDiagnosis2"}) {
    testing::ResetRuleRunState();
    MeasBuilder m = NormalMan();
    m.Set(field, 21).Set("pmST", "II, III, aVF", 3.0);
    EXPECT_EQ(Conclude(m), File({"1"})) << field;
    Statements firm, weak;
    Stated(firm, weak);
    EXPECT_TRUE(firm.empty() && weak.empty()) << field;
  }
}

}  // namespace
}  // namespace veltrum
