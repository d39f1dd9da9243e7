// QT of the ECG and the late whole-ECG values: axis angle and class, transition zone, low voltage,
// QRS width, alternans, atrial-wave level, systolic index, blood pressure, sex and the passport codes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "interpretation/analysis/axis_features.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_steps.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

TMeasRec& M() { return Glob().CurMeas; }

// A lead whose net QRS amplitude R - max(S, Q) is `net` mm: an R when positive, an S when negative.
void SetNet(int lead, double net) {
  M().TC[lead][pmR] = std::max(net, 0.0);
  M().TC[lead][pmS] = std::max(-net, 0.0);
}

class AxisFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetStage4(12); }
};

// ---- QT of the ECG.

// Cycle QT values of one lead in samples, counted from the row's agreed QRS onset.
void SetCycleQT(int lead, const std::vector<int>& qt) {
  AnalysisArrays& a = Arrays();
  test::SetNormalCycles(1, static_cast<int>(qt.size()));
  for (std::size_t i = 0; i < qt.size(); ++i) {
    const int c = static_cast<int>(i) + 1;
    a.RefPts[lead][c][6] = static_cast<std::int16_t>(a.RowPt6[1][c] + 2);  // the lead's onset 2 later
    a.C3[lead][c][pmQT] = (qt[i] - 2) / 250.0;
  }
}

TEST_F(AxisFeaturesTest, QtWeightedByTheTSizeOfTheAgreeingLeads) {
  // The representative cycles carry the same T, so that the shape step before the QT keeps it.
  M().TC[kLeadII][pmTPlus] = Arrays().C3[kLeadII][0][pmTPlus] = 2;
  SetCycleQT(kLeadII, {100, 100, 101, 99, 100});
  M().TC[kLeadV2][pmTMinus] = Arrays().C3[kLeadV2][0][pmTMinus] = 1.5;
  for (int c = 1; c <= 5; ++c) {
    Arrays().RefPts[kLeadV2][c][6] = Arrays().RowPt6[1][c];
    Arrays().C3[kLeadV2][c][pmQT] = c == 5 ? 0 : 110 / 250.0;  // a cycle without QT gives none
  }
  ClassifyShapesAndQT();
  // (2 * 500 + 1.5 * 440) / (250 * (2 * 5 + 1.5 * 4))
  EXPECT_DOUBLE_EQ(Glob().AvgIntervalSec, 0.415);
  EXPECT_DOUBLE_EQ(M().TC[0][pmQT], 0.415);
  EXPECT_EQ(Glob().QTNormSamples, 104);  // round(103.75)
}

TEST_F(AxisFeaturesTest, QtLeavesOutScatteredLeadsAndSmallT) {
  M().TC[kLeadII][pmTPlus] = 2;
  SetCycleQT(kLeadII, {100, 100, 100, 150});  // mean 112.5 -> 112: none within 5
  M().TC[kLeadV2][pmTPlus] = 1;                // not above 1 mm
  for (int c = 1; c <= 4; ++c) {
    Arrays().RefPts[kLeadV2][c][6] = Arrays().RowPt6[1][c];
    Arrays().C3[kLeadV2][c][pmQT] = 0.4;
  }
  Glob().QTNormSamples = 95;
  ClassifyShapesAndQT();
  EXPECT_EQ(Glob().AvgIntervalSec, 0);
  EXPECT_EQ(M().TC[0][pmQT], 0);
  EXPECT_EQ(Glob().QTNormSamples, 95);  // kept without a measured QT
}

TEST_F(AxisFeaturesTest, QtSkipsEctopicCyclesAndNeedsAThirdAgreeing) {
  M().TC[kLeadII][pmTPlus] = 2;
  SetCycleQT(kLeadII, {100, 100, 130, 131, 132, 133, 134});  // mean 123: none within 5 samples
  AverageQT();
  EXPECT_EQ(Glob().AvgIntervalSec, 0);
  Arrays().Eks[1][1] = Arrays().Eks[1][2] = 4;  // without them the mean is 132 and all five agree
  AverageQT();
  EXPECT_DOUBLE_EQ(Glob().AvgIntervalSec, 0.528);
}

// ---- Axis angle and class.

// Net amplitudes of I and III of a frontal vector at `angle` degrees, 10 mm long.
void SetFrontalAngle(double angle) {
  const double rad = angle * std::numbers::pi / 180;
  SetNet(kLeadI, 10 * std::cos(rad));
  SetNet(kLeadIII, 10 * std::cos(rad - 2 * std::numbers::pi / 3));
  SetNet(kLeadAVF, 10 * std::sin(rad));
}

struct AxisCase {
  double angle;
  double avrNet, iiD;  // net amplitude of aVR; R - S - Q of lead II
  int angleOut, cls;
};

class AxisClassTest : public AxisFeaturesTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisClassTest, AngleAndClass) {
  const AxisCase& c = GetParam();
  SetFrontalAngle(c.angle);
  SetNet(kLeadAVR, c.avrNet);
  SetNet(kLeadII, c.iiD);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], c.angleOut);
  EXPECT_EQ(M().Tp0[ftAxis], c.cls);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, AxisClassTest,
    ::testing::Values(AxisCase{120, 1, 0, 120, 1}, AxisCase{120, -1, 0, 120, 2},
                      AxisCase{119, 1, 0, 119, 2},  // 91..119 with lead I net negative
                      AxisCase{91, 1, 0, 91, 2}, AxisCase{90, -1, 0, 90, 3}, AxisCase{70, -1, 0, 70, 3},
                      AxisCase{69, -1, 0, 69, 4}, AxisCase{31, -1, 0, 31, 4}, AxisCase{30, -1, 0, 30, 5},
                      AxisCase{0, -1, 0, 0, 5}, AxisCase{-1, -1, 0, -1, 6}, AxisCase{-29, -1, 0, -29, 6},
                      AxisCase{-30, -1, 0, -30, 7}, AxisCase{-30, -1, 2, -30, 6},  // lead II turns 7 into 6
                      AxisCase{-25, -1, -2, -30, 7},                               // and 6 into 7 (angle -30)
                      AxisCase{-25, -1, -1, -25, 6},                               // D of -1 is not below -1
                      AxisCase{-20, -1, -2, -20, 6},                               // outside -44..-21
                      AxisCase{-45, -1, 2, -45, 7}, AxisCase{-90, -1, 0, -90, 7},
                      AxisCase{150, -1, 0, 150, 2}, AxisCase{-150, 1, 0, -150, 7}));

TEST_F(AxisFeaturesTest, ZeroNetInLeadIGivesPlusOrMinus90) {
  SetNet(kLeadIII, 5);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], 90);
  SetNet(kLeadIII, -5);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], -90);
  M().TC[kLeadI][pmQ] = M().TC[kLeadI][pmR] = 3;  // R - Q = 0 as well
  SetNet(kLeadIII, 5);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], 90);
}

TEST_F(AxisFeaturesTest, AngleNear180FollowsAvf) {
  SetFrontalAngle(165);
  SetNet(kLeadAVF, -1);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], -175);
  SetFrontalAngle(-165);
  SetNet(kLeadAVF, 1);
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmAxis], 175);
}

TEST_F(AxisFeaturesTest, DeepWideSInTheLimbLeadsIsSISIISIII) {
  SetFrontalAngle(60);
  for (int l : {kLeadI, kLeadII, kLeadIII}) {
    M().TC[l][pmS] = 3;
    M().TC[l][pmSDur] = 0.02;
  }
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftAxis], 8);
  M().TC[kLeadIII][pmSDur] = 0.016;
  ComputeAxisQrs();
  EXPECT_NE(M().Tp0[ftAxis], 8);
}

// ---- Transition zone.

struct ZoneCase {
  double net[6];  // R - S of V1..V6, each R + S = 10 mm
  int zone;
};

class ZoneTest : public AxisFeaturesTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneTest, Zone) {
  for (int i = 0; i < 6; ++i) {
    M().TC[kLeadV1 + i][pmR] = 5 + GetParam().net[i] / 2;
    M().TC[kLeadV1 + i][pmS] = 5 - GetParam().net[i] / 2;
  }
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftTransitionZone], GetParam().zone);
}

INSTANTIATE_TEST_SUITE_P(Chest, ZoneTest,
                         ::testing::Values(ZoneCase{{-8, -6, -3, 6, 8, 8}, 3},  // d = 3 - 6 < 0: V3
                                           ZoneCase{{-8, -6, -6, 3, 8, 8}, 4},  // d = 6 - 3 >= 0: V4
                                           ZoneCase{{-8, 6, 8, 8, 8, 8}, 2},
                                           ZoneCase{{8, 6, -3, -6, -8, -8}, 3},  // the other way round
                                           ZoneCase{{2, 6, 6, 6, 6, 4}, 0},      // R > S in V1 and V6
                                           ZoneCase{{-2, -6, -6, -6, -6, -4}, 0}));

TEST_F(AxisFeaturesTest, SmallDifferenceDecidesByTheQrsSize) {
  const double r[6] = {1, 2, 4.1, 8, 9, 9}, s[6] = {9, 8, 4, 7.8, 1, 1};
  for (int i = 0; i < 6; ++i) {
    M().TC[kLeadV1 + i][pmR] = r[i];
    M().TC[kLeadV1 + i][pmS] = s[i];
  }
  ComputeAxisQrs();  // g = V2 (the last with R < S), d = 6 - 0.1: by the sign of d
  EXPECT_EQ(M().Tp0[ftTransitionZone], 3);
  M().TC[kLeadV2][pmR] = 4.0;
  M().TC[kLeadV2][pmS] = 4.2;
  M().TC[kLeadV3][pmR] = 4.5;
  M().TC[kLeadV3][pmS] = 4.4;  // d = 0.2 - 0.1, QRS 8.2 against 8.9: the larger QRS is V3's
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftTransitionZone], 2);
  M().TC[kLeadV3][pmR] = 3.6;
  M().TC[kLeadV3][pmS] = 3.5;  // 8.2 against 7.1
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftTransitionZone], 3);
}

// ---- Low voltage.

TEST_F(AxisFeaturesTest, LowVoltageOfLimbAndChestLeads) {
  for (int l = 1; l <= 12; ++l) M().TC[l][pmR] = 12;
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftLowVoltage], 1);
  for (int l = kLeadI; l <= kLeadIII; ++l) {
    M().TC[l][pmR] = 4;
    M().TC[l][pmS1] = 1.9;  // R + S' = 5.9
  }
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftLowVoltage], 2);
  M().TC[kLeadIII][pmQ] = 2;  // R + Q = 6
  for (int l = kLeadV1; l <= kLeadV6; ++l) M().TC[l][pmR] = 10;
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftLowVoltage], 3);
  M().TC[kLeadV4][pmS] = 0.5;
  M().Tp0[ftLowVoltage] = 1;  // as stage 4 opened it
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftLowVoltage], 1);
}

// ---- QRS width of the ECG.

class QrsWidthTest : public AxisFeaturesTest {
 protected:
  void SetUp() override {
    AxisFeaturesTest::SetUp();
    const double w[12] = {0.1, 0.1, 0.096, 0.1, 0.104, 0.1, 0.3, 0.3, 0.1, 0.108, 0.1, 0.2};
    for (int l = 1; l <= 12; ++l) {
      M().TC[l][pmR] = 6;
      M().TC[l][pmQRS] = w[l - 1];
      M().TC[l][pmRS] = 0.05;
    }
  }
};

TEST_F(QrsWidthTest, WidestLeadLeftOutAndThresholdLeadsAveraged) {
  ComputeAxisQrs();
  // V6 (0.2) is the widest and left out; 8 leads reach 0.10 s, mean 0.1015 -> 0.102; the second sum
  // takes the same 8 (the threshold counts): round(101.5 + 0.1) / 1000.
  EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], 0.102);
  EXPECT_EQ(M().TC[kLeadIII][pmRS], 0.05);  // 0.096 is not below 0.102 - 0.04
}

// Every counted lead exactly on a threshold: the width is that threshold (it came out 0 when the second
// sum counted only the leads above it). 0.12 s is the first threshold, 0.08 s is reached after four steps.
TEST_F(QrsWidthTest, LeadsExactlyOnTheThresholdGiveThatWidth) {
  for (const double w : {0.08, 0.12}) {
    SCOPED_TRACE(w);
    for (int l = 1; l <= 12; ++l) M().TC[l][pmQRS] = w;
    ComputeAxisQrs();
    EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], w);
    EXPECT_EQ(M().TC[kLeadII][pmRS], 0.05);  // nothing is narrower than the width - 0.04
  }
}

TEST_F(QrsWidthTest, SmallLeadsAndPlainV1V2AreNoCandidates) {
  M().TC[kLeadAVL][pmR] = 4;
  M().TC[kLeadAVL][pmS] = 1;  // R + S = 5: not above 5
  M().TC[kLeadV1][pmQRS] = M().TC[kLeadV2][pmQRS] = 0.116;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], 0.101);  // 7 leads at 0.10 s or more: 1000 * 0.708 / 7 + 0.1 -> 101
  M().TP[kLeadV1][tpRSShape] = 5;  // a double-humped V1 counts and lifts the width
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], 0.116);
}

TEST_F(QrsWidthTest, SplitWidestLeadOfAnAdultGivesItsWidth) {
  M().TP[kLeadV6][tpRSShape] = 5;
  M().TC[kLeadV6][pmR1] = M().TC[kLeadV6][pmR2] = 2.8;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], 0.2);
  for (int l = 1; l <= 12; ++l)  // cleared below 0.2 - 0.04 s
    EXPECT_EQ(M().TC[l][pmRS], M().TC[l][pmQRS] < 0.16 ? 0 : 0.05) << l;
  SetUp();
  M().TP[kLeadV6][tpRSShape] = 5;
  M().TC[kLeadV6][pmR1] = M().TC[kLeadV6][pmR2] = 2.8;
  Glob().AnAge = 14;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[0][pmQRS], 0.102);  // the sums of the first test
}

TEST_F(QrsWidthTest, NoLeadAboveTheLowestThresholdGivesZero) {
  for (int l = 1; l <= 12; ++l) M().TC[l][pmQRS] = l == 12 ? 0.1 : 0.05;
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmQRS], 0);
}

// ---- Alternans.

TEST_F(AxisFeaturesTest, AlternansNeedsMoreThanTwoCyclesInMoreThanOneLead) {
  test::SetNormalCycles(1, 8);
  for (int l : {kLeadV3, kLeadV4, kLeadV5}) {
    M().TC[l][pmR] = 10;
    for (int c = 1; c <= 8; ++c) Arrays().C3[l][c][pmR] = 10;
  }
  auto alternate = [](int cycles) {
    for (int c = 1; c <= 8; ++c)
      for (int l : {kLeadV3, kLeadV4}) Arrays().C3[l][c][pmR] = (c % 2 == 0 && c <= 2 * cycles) ? 16 : 10;
  };
  alternate(2);
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftAlternans], 1);
  alternate(3);
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftAlternans], 2);
  M().Tp0[ftAlternans] = 1;
  for (int c : {2, 4, 6}) Arrays().C3[kLeadV4][c][pmR] = 14.5;  // below 20 mm: 4.5 mm of R differs
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftAlternans], 2);
  M().Tp0[ftAlternans] = 1;
  for (int c : {2, 4, 6}) Arrays().C3[kLeadV4][c][pmR] = 14;
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftAlternans], 1);
}

// ---- Atrial waves, systolic index, rates and the passport.

TEST_F(AxisFeaturesTest, AtrialWaveAmplitude) {
  Arrays().AtrAmp[kLeadV1] = 25;
  Arrays().Trem[kLeadV1] = 7;
  M().Tp0[ftRhythm] = 9;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmAFib], 2.5);
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmTremor], 0.7);
  // Another rhythm: the cycles' atrial codes, only under a fibrillation or flutter candidate.
  M().Tp0[ftRhythm] = 1;
  test::SetNormalCycles(1, 8);
  Arrays().P3[kLeadV1][1][tpAtrialWaves] = 5;
  Arrays().P3[kLeadV1][2][tpAtrialWaves] = 5;
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[kLeadV1][pmAFib], 0);
  Stage4().RhythmCand[9] = 1;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmAFib], 1.5);  // n 8 < 8 * 2
  Arrays().P3[kLeadV1][2][tpAtrialWaves] = 3;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmAFib], 0.7);  // n 8 < 8 * (1 + 1)
  Arrays().P3[kLeadV1][2][tpAtrialWaves] = 2;
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmAFib], 0.3);
  Arrays().C3[kLeadV1][1][pmST] = 4;  // the cycles' ST differs by 0.5 mm on average
  ComputeAxisQrs();
  EXPECT_DOUBLE_EQ(M().TC[kLeadV1][pmAFib], 0.5);
}

TEST_F(AxisFeaturesTest, SystolicIndexAndPQChangeUnderFibrillation) {
  Glob().AvgIntervalSec = 0.44;
  Arrays().QTNorm = 0.40;
  Arrays().R_R = 250;
  M().TC[kLeadII][pmTPlus] = 0;
  M().Tp0[ftRhythm] = 3;
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmSysIndex], 4);
  EXPECT_EQ(Glob().SPNorm, 0.40);
  EXPECT_EQ(M().Tp0[ftPQChange], 1);  // as stage 4 opened it
  M().Tp0[ftPQChange] = 2;
  M().Tp0[ftRhythm] = 9;
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmSysIndex], 0);
  EXPECT_EQ(M().Tp0[ftPQChange], 1);
}

struct PressureCase {
  int ads, add, age;
  int value;
};

class PressureTest : public AxisFeaturesTest, public ::testing::WithParamInterface<PressureCase> {};

TEST_P(PressureTest, AgainstTheNormOfTheAge) {
  Glob().AnIsh.ads = static_cast<std::int16_t>(GetParam().ads);
  Glob().AnIsh.add = static_cast<std::int16_t>(GetParam().add);
  Glob().AnAge = static_cast<std::int16_t>(GetParam().age);
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftBloodPressure], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Ages, PressureTest,
                         ::testing::Values(PressureCase{0, 80, 40, 0}, PressureCase{140, 0, 40, 0},
                                           PressureCase{140, 80, 18, 2},   // mean 100 > 1.2 * 82.4
                                           PressureCase{140, 80, 19, 1},   // 1.2 * 83.36 >= 100
                                           PressureCase{154, 99, 60, 1},   // 117.33 <= 1.2 * 98.12
                                           PressureCase{154, 99, 61, 2},   // 1.2 * 97.77 = 117.324
                                           PressureCase{151, 100, 70, 1},  // 117
                                           PressureCase{151, 100, 71, 2}));  // 1.2 * 96.13

struct SexCase {
  const char* stored;
  int sex;
};

class SexTest : public AxisFeaturesTest, public ::testing::WithParamInterface<SexCase> {};

TEST_P(SexTest, FromTheStoredLetter) {
  Glob().AnIsh.POL = FixedString<1>::From(GetParam().stored);
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftSex], GetParam().sex);
}

INSTANTIATE_TEST_SUITE_P(Letters, SexTest,
                         ::testing::Values(SexCase{"\x8C", 1},   // "М" in 866
                                           SexCase{"\xAC", 1},   // "м" in 866
                                           SexCase{"\xCC", 1},   // "М" stored in 1251
                                           SexCase{"\xEC", 2},   // "м" in 1251 reads as another 866 letter
                                           SexCase{"\x86", 2},   // "Ж"
                                           SexCase{"", 2}));

TEST_F(AxisFeaturesTest, RatesPassportCodesAndSokolow) {
  AnalysisArrays& a = Arrays();
  a.Css = 72;
  a.micss = 65;
  a.macss = 80;
  Ishod& p = Glob().AnIsh;
  p.dni = 0;
  p.kd1 = 3;
  p.kd2 = 25;
  p.medik = 4;
  p.kons = 2;
  Glob().AnAge = 57;
  M().TC[kLeadII][pmTPlus] = 3;
  M().TC[kLeadII][pmTMinus] = 0.5;
  M().TC[kLeadV1][pmS] = 12;
  M().TC[kLeadV5][pmR] = 20;
  M().TC[kLeadV6][pmR] = 18;
  ComputeAxisQrs();
  const auto& tc = M().TC[0];
  EXPECT_EQ(tc[pmAge], 57);
  EXPECT_EQ(tc[pmHR], 72);
  EXPECT_EQ(tc[pmHRMin], 65);
  EXPECT_EQ(tc[pmHRMax], 80);
  EXPECT_EQ(tc[pmDays], 0);
  EXPECT_EQ(tc[pmSokolow], 32);
  EXPECT_EQ(M().TC[kLeadII][pmTPlusMinus], 2.5);
  EXPECT_EQ(M().Tp0[ftDiagnosis1], 3);
  EXPECT_EQ(M().Tp0[ftDiagnosis2], 25);
  EXPECT_EQ(M().Tp0[ftMedication], 4);
  EXPECT_EQ(M().Tp0[ftConstitution], 2);
  p.dni = 12;
  ComputeAxisQrs();
  EXPECT_EQ(M().TC[0][pmDays], 12);
}

// ---- Electrical position.

struct PositionCase {
  double v1, v6, avf, avl;  // R - S, each lead with R + S = 10 mm unless the value is 0
  int position;
};

class PositionTest : public AxisFeaturesTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, FromTheChestAndAugmentedLeads) {
  const PositionCase& c = GetParam();
  const std::pair<int, double> leads[] = {{kLeadV1, c.v1}, {kLeadV6, c.v6}, {kLeadAVF, c.avf}, {kLeadAVL, c.avl}};
  for (auto [l, net] : leads) {
    M().TC[l][pmR] = net == 0 ? 1 : 5 + net / 2;
    M().TC[l][pmS] = net == 0 ? 1 : 5 - net / 2;
  }
  ComputeAxisQrs();
  EXPECT_EQ(M().Tp0[ftElectricalPosition], c.position);
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionTest,
                         ::testing::Values(PositionCase{-6, 6, 4, 4, 1},  // neither agreement: 3 and 3
                                           PositionCase{-6, 6, 0, 4, 4},  // aVF small
                                           PositionCase{-6, 6, 4, 0, 3},  // aVL small
                                           PositionCase{-6, 6, -4, 4, 5}, // aVF agrees with V1
                                           PositionCase{-6, 6, 4, -4, 2},
                                           PositionCase{6, 6, 4, 4, 1},     // all agree: 4 and 4
                                           PositionCase{6, 6, -4, -4, 6},   // V1 and V6 only: 0 and 0
                                           PositionCase{-6, -6, 4, 4, 6}));

}  // namespace
}  // namespace veltrum
