// The whole analysis (preparation, stages 1 to 4) on drawn records with a known rhythm: the rhythm code,
// the heart-rate class, the AV ratio and the extrasystole grouping it ends with, and a measurement
// record that does not depend on the ECG analysed before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/analysis_run.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

struct RhythmCase {
  const char* name;
  std::function<void(synth::SynthOptions&)> set;
  std::function<void(const TMeasRec&)> check;
};

int WpwLeads(const TMeasRec& m) {
  int n = 0;
  for (int l = 1; l <= 12; ++l) n += m.TP[l][tpWPW] == 2 ? 1 : 0;
  return n;
}

// P forms of successive beats for a wandering pacemaker.
const std::vector<synth::PShape> kChangingP = {
    synth::PShape::kTable, synth::PShape::kFlat,     synth::PShape::kNegative, synth::PShape::kTable,
    synth::PShape::kBiphasic, synth::PShape::kFlat,  synth::PShape::kNegative, synth::PShape::kTable,
    synth::PShape::kFlat,  synth::PShape::kBiphasic, synth::PShape::kNegative, synth::PShape::kTable};

class WholeAnalysis : public test::StageRunTest {
 protected:
  TMeasRec Analyse(const synth::SynthOptions& o) {
    const synth::SynthResult s = test::SynthOrDie(o);
    Prepare(s.Ecg, s.Truth.Channels);
    Glob().AnAge = 50;
    const AnalysisRunOutcome run = RunAnalysisIn(dir_);
    Glob().ZaklFile.Close();
    EXPECT_EQ(run.IoStatus, 0);
    EXPECT_EQ(run.StagesDone, 4) << ZaklBytes();
    return Glob().CurMeas;
  }
};

class SyntheticRhythm : public WholeAnalysis, public testing::WithParamInterface<RhythmCase> {};

TEST_P(SyntheticRhythm, EndsWithItsRhythmAndFindings) {
  synth::SynthOptions o;
  GetParam().set(o);
  const TMeasRec m = Analyse(o);
  GetParam().check(m);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SyntheticRhythm,
    testing::Values(
        RhythmCase{"Sinus", [](synth::SynthOptions&) {},
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 0);
                     EXPECT_EQ(m.Tp0[ftBradyTachy], 1);
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 1);
                     EXPECT_NEAR(m.TC[0][pmPQ], 0.16, 0.02);
                     EXPECT_EQ(WpwLeads(m), 0);
                   }},
        RhythmCase{"Bradycardia", [](synth::SynthOptions& o) { o.HeartRate = 45; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 0);
                     EXPECT_EQ(m.Tp0[ftBradyTachy], 2);
                   }},
        RhythmCase{"Fibrillation", [](synth::SynthOptions& o) { o.Fibrillation = true; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 9);
                     EXPECT_EQ(m.TC[0][pmPQ], 0);
                     EXPECT_EQ(m.TC[0][pmPDur], 0);
                   }},
        RhythmCase{"Flutter41",
                   [](synth::SynthOptions& o) {
                     o.Flutter = true;
                     o.FlutterPeriod = 60;
                     o.FlutterRatio = 4;
                   },
                   // trep_s lands on 15, the edge of the flutter rules: "Трепет ?" or regular flutter
                   [](const TMeasRec& m) {
                     const int code = m.Tp0[ftRhythm];
                     EXPECT_TRUE(code == 3 || code == 12 || code == 13) << code;
                     EXPECT_EQ(m.TC[0][pmAtrialRate] > 0, code != 3);
                   }},
        RhythmCase{"CompleteBlock", [](synth::SynthOptions& o) { o.AtrialRate = 80; o.HeartRate = 35; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 6); }},
        RhythmCase{"Block21", [](synth::SynthOptions& o) { o.Block21 = true; o.HeartRate = 40; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 8); }},
        RhythmCase{"Wenckebach", [](synth::SynthOptions& o) { o.HeartRate = 70; o.ConductionPR = {160, 260, 340, 0}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 10); }},
        RhythmCase{"VentricularBigeminy",
                   [](synth::SynthOptions& o) { o.Ventricular = {2, 4, 6, 8, 10, 12}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftVExtrasystole], 4); }},
        // Extrasystoles and runs: grouping 2 single, 3 trigeminy, 5 pair; episodes 2 AV, 3 supraventricular,
        // 6 ventricular rhythm.
        RhythmCase{"OneVentricular", [](synth::SynthOptions& o) { o.Ventricular = {5}; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 2);
                     EXPECT_EQ(m.Tp0[ftVPolymorphic], 1);
                     EXPECT_EQ(m.Tp0[ftEpisode], 1);
                   }},
        RhythmCase{"VentricularPair", [](synth::SynthOptions& o) { o.Ventricular = {4, 5}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftVExtrasystole], 5); }},
        RhythmCase{"VentricularTrigeminy", [](synth::SynthOptions& o) { o.Ventricular = {3, 6, 9, 12}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftVExtrasystole], 3); }},
        RhythmCase{"TwoVentricularShapes",
                   [](synth::SynthOptions& o) {
                     o.Ventricular = {3, 7};
                     o.SecondVentricular = {7};
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 2);
                     EXPECT_EQ(m.Tp0[ftVPolymorphic], 2);
                   }},
        RhythmCase{"VentricularRun", [](synth::SynthOptions& o) { o.Ventricular = {4, 5, 6}; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftEpisode], 6);
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 1);
                   }},
        RhythmCase{"OneSupraventricular", [](synth::SynthOptions& o) { o.Supraventricular = {5}; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftSvExtrasystole], 2);
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 1);
                   }},
        RhythmCase{"SupraventricularRun", [](synth::SynthOptions& o) { o.Supraventricular = {4, 5, 6}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftEpisode], 3); }},
        RhythmCase{"JunctionalRun", [](synth::SynthOptions& o) { o.Junctional = {4, 5, 6}; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftEpisode], 2); }},
        // Escapes. A pause of two intervals after a sinus beat: the escape cycle's RR is above 1.7 x the
        // row's normal RR and no P precedes it, so the pause is a sinoatrial block (7) with the escape
        // kept: junctional Tp0[20] 4, ventricular "зам Импульс" Tp0[25] 4. The ventricular one is drawn
        // without U waves here (with them see EscapeAfterPauseWeighsTheUWaveBelowAP).
        RhythmCase{"JunctionalEscapeAfterPause",
                   [](synth::SynthOptions& o) {
                     o.Pauses = {5};
                     o.Junctional = {6};
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 7);
                     EXPECT_EQ(m.Tp0[ftSvEscape], 4);
                   }},
        RhythmCase{"VentricularEscapeAfterPause",
                   [](synth::SynthOptions& o) {
                     o.Pauses = {5};
                     o.VentricularEscape = {6};
                     o.UScale = 0;
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 7);
                     EXPECT_EQ(m.Tp0[ftVEscape], 4);
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 1);
                   }},
        // An escape after a supraventricular extrasystole (the migration's escape mark): 4 beyond 1.7 x the
        // normal RR, 2 within it; the extrasystole keeps its finding.
        RhythmCase{"EscapeAfterExtrasystole",
                   [](synth::SynthOptions& o) {
                     o.Supraventricular = {5};
                     o.Pauses = {5};
                     o.Junctional = {6};
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftSvEscape], 4);
                     EXPECT_EQ(m.Tp0[ftSvExtrasystole], 2);
                   }},
        RhythmCase{"ShortEscapeAfterExtrasystole",
                   [](synth::SynthOptions& o) {
                     o.Supraventricular = {5};
                     o.Pauses = {5};
                     o.PauseFactor = 1.5;
                     o.Junctional = {6};
                   },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftSvEscape], 2); }},
        // A premature wide supraventricular beat. Drawn as the sinus QRS widened, its amplitudes match the
        // lead means, so stage 1 never calls it ectopic-like and it stays a supraventricular extrasystole.
        // Drawn with a bundle-branch block form (the ventricular QRS and T) after its own P, it is wide
        // and different, and its P at a normal PQ makes it aberrant.
        RhythmCase{"WideSupraventricular",
                   [](synth::SynthOptions& o) {
                     o.Supraventricular = {5};
                     o.WideSupraventricular = {5};
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftSvExtrasystole], 2);
                     EXPECT_EQ(m.Tp0[ftAberrant], 1);
                   }},
        RhythmCase{"AberrantSupraventricular",
                   [](synth::SynthOptions& o) {
                     o.Supraventricular = {5};
                     o.WideSupraventricular = {5};
                     o.BlockFormSupraventricular = {5};
                   },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftAberrant], 2);
                     EXPECT_EQ(m.Tp0[ftSvExtrasystole], 1);
                     EXPECT_EQ(m.Tp0[ftVExtrasystole], 1);
                   }},
        // P waves that change. A whole record with the ectopic atrial P (negative in II, III, aVF) shows
        // no migration at all; its P is negative in II (a run of it: see EctopicAtrialRunIsWithdrawnBy...).
        RhythmCase{"EctopicAtrialRhythm",
                   [](synth::SynthOptions& o) { o.EctopicAtrial = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; },
                   [](const TMeasRec& m) {
                     EXPECT_EQ(m.Tp0[ftRhythm], 0);
                     EXPECT_EQ(m.TP[kLeadII][tpPShape], 3);
                   }},
        // P forms changing from beat to beat: several cycles marked 3 raise "Мигр.водит."; with intervals
        // steady within 5 % and large P waves the classifier turns it into "Мигр.?". The same swing of
        // the intervals without the P change gives nothing.
        RhythmCase{"PChangingBeatToBeat", [](synth::SynthOptions& o) { o.PShapes = kChangingP; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 2); }},
        RhythmCase{"PChangingWithSinusArrhythmia",
                   [](synth::SynthOptions& o) {
                     o.PShapes = kChangingP;
                     o.SinusArrhythmia = 0.05;
                   },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 4); }},
        RhythmCase{"SinusArrhythmiaAlone", [](synth::SynthOptions& o) { o.SinusArrhythmia = 0.05; },
                   [](const TMeasRec& m) { EXPECT_EQ(m.Tp0[ftRhythm], 0); }},
        RhythmCase{"Preexcitation", [](synth::SynthOptions& o) { o.DeltaMs = 50; },
                   // a delta wave 50 ms before the QRS: most leads vote WPW, with a short PQ and a wide QRS
                   [](const TMeasRec& m) {
                     EXPECT_GE(WpwLeads(m), 6);
                     EXPECT_LT(m.TC[0][pmPQ], 0.13);
                     EXPECT_GT(m.TC[0][pmQRS], 0.11);
                   }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A ventricular escape after a pause, drawn with U waves. The P search of the escape cycle starts at the
// previous T end and finds nothing before the drawn U wave of the beat before the pause: it is measured
// as the cycle's P, more than 0.6 s before the QRS. Its weight stays below 3: the U is a third of the P
// in II and III and, at 3 units in V1 against a P of 7, too unlike the P there to be scaled up, so it
// does not count as a P that was not conducted. The pause stays a sinoatrial block (7) with the
// ventricular escape kept, as without U waves; counted as a P, it would make the pause a blocked atrial
// extrasystole ("Бл_предс_Э.", 15) and clear the escape.
TEST_F(WholeAnalysis, EscapeAfterPauseWeighsTheUWaveBelowAP) {
  synth::SynthOptions o;
  o.Pauses = {5};
  o.VentricularEscape = {6};
  const synth::SynthResult s = test::SynthOrDie(o);
  const TMeasRec m = Analyse(o);
  int c = 2;
  while (c <= Arrays().Cikl[1] && Arrays().RR[1][c - 1] <= 1.7 * Arrays().RR_[1]) ++c;
  ASSERT_LE(c, Arrays().Cikl[1]) << "no pause";
  const double pq = PWaves().CyclePQ[1][c];
  EXPECT_GT(pq, 0.6);
  EXPECT_LT(PWaves().CyclePQWeight[1][c], 3);
  const int p = Arrays().RowPt6[1][c] - RoundHalfEven(pq * 250);
  const synth::TruthBeat* before = nullptr;
  for (const synth::TruthBeat& b : s.Truth.Beats)
    if (b.R > 0 && b.R < Arrays().RowPt6[1][c] - 100) before = &b;
  ASSERT_NE(before, nullptr);
  EXPECT_GE(p, before->U.On - 10);
  EXPECT_LE(p, before->U.Off);
  EXPECT_EQ(m.Tp0[ftRhythm], 7);
  EXPECT_EQ(m.Tp0[ftVEscape], 4);
}

// An ectopic atrial run at the sinus rate: its cycles are marked and their P is classed much more
// negative in II, III and aVF, so the run is an inverted atrial episode; the upright P waves of those
// leads outside the run withdraw it, and only the migration candidate "Мигр.?" is left.
TEST_F(WholeAnalysis, EctopicAtrialRunIsWithdrawnByTheUprightPOutsideIt) {
  synth::SynthOptions o;
  o.EctopicAtrial = {4, 5, 6, 7, 8};
  const TMeasRec m = Analyse(o);
  for (int c = 4; c <= 8; ++c) {
    EXPECT_GT(Migration().MigMark[1][c], 0) << c;
    for (int n : {kLeadII, kLeadIII, kLeadAVF}) EXPECT_EQ(Migration().PClass[n][c], 4) << n << " " << c;
  }
  for (int c : {2, 3, 10}) EXPECT_GT(Arrays().C3[kLeadII][c][pmPPlus], 0.4) << c;
  EXPECT_EQ(Stage4().EpisodeCand[3], 0);
  EXPECT_EQ(Stage4().RhythmCand[2], 1);
  EXPECT_EQ(m.Tp0[ftRhythm], 2);
  EXPECT_EQ(m.Tp0[ftEpisode], 1);
}

// Every value of the measurement record is the ECG's own, whatever was analysed before it.
TEST_F(WholeAnalysis, MeasurementDoesNotDependOnThePreviousEcg) {
  synth::SynthOptions sinus;
  const TMeasRec alone = Analyse(sinus);
  synth::SynthOptions others[4];
  others[0].Fibrillation = true;
  others[1].Ventricular = {3, 7};
  others[2].Block21 = true;
  others[2].HeartRate = 40;
  others[3].Flutter = true;
  for (const synth::SynthOptions& before : others) {
    Analyse(before);
    EXPECT_EQ(Analyse(sinus), alone);
  }
}

// In verification mode stage 4 measures stage 3's representative cycle (no shape code before the
// refusal test, so never refused there): the values outside the snapped lists are the cycle's own.
TEST_F(WholeAnalysis, VerificationRunTakesTheRepresentativeCycle) {
  Glob().VerificationMode = true;
  const TMeasRec m = Analyse(synth::SynthOptions{});
  Glob().VerificationMode = false;
  EXPECT_FALSE(Glob().AnalysisFailed);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(m.TC[n][pmR], Arrays().C3[n][0][pmR]) << "lead " << n;
}

// Every real record through the whole analysis without a trap of a checked table: a run that is not
// refused ends with a rhythm code of the list.
TEST_F(WholeAnalysis, EveryRealRecordRunsThroughStageFour) {
  const auto files = test::LudbRecords();
  if (files.empty()) GTEST_SKIP() << test::MissingShared({"ludb"});
  int refused = 0;
  for (const auto& path : files) {
    tarr ecg;
    ASSERT_TRUE(test::ReadWfdb16(path, ecg)) << path;
    test::LoadIntoAnalysis(ecg, Otved::Default(1));
    PrepareRow(1);
    Glob().AnAge = 50;
    const AnalysisRunOutcome run = RunAnalysisIn(dir_);
    EXPECT_EQ(run.IoStatus, 0) << path;
    if (Glob().AnalysisFailed) {
      ++refused;
      continue;
    }
    EXPECT_EQ(run.StagesDone, 4) << path;
    EXPECT_GE(Glob().CurMeas.Tp0[ftRhythm], 0) << path;
    EXPECT_LE(Glob().CurMeas.Tp0[ftRhythm], 15) << path;
    Glob().ZaklFile.Close();
  }
  EXPECT_LE(refused * 10, static_cast<int>(files.size())) << refused << " refused";
}

}  // namespace
}  // namespace veltrum
