// The generator's ectopic rhythms: junctional and ventricular runs, escapes after pauses, an ectopic
// atrial run, two ventricular forms and wide supraventricular beats, checked against the truth.
#include <gtest/gtest.h>

#include <vector>

#include "archive/glob.h"
#include "tests/simulation/synth_make.h"

namespace veltrum::synth {
namespace {

// Builds records at 75 beats a minute, 200 samples a beat, with lists that turn numbered beats
// ectopic, and compares their truth with values worked out by hand. Check makes the record, drops
// blocked P waves through QrsBeats and looks up the expected beats, so a beat number counts QRS
// complexes from 1. QrsBeats returns pointers into the truth it is given, which must outlive them.
// Amplitudes and refused lists are tested outside Check.
std::vector<const TruthBeat*> QrsBeats(const SynthTruth& t) {
  std::vector<const TruthBeat*> v;
  for (const TruthBeat& b : t.Beats)
    if (b.Kind != BeatKind::kBlockedP) v.push_back(&b);
  return v;
}

struct Expect {
  BeatKind kind;
  // Both in samples of 4 ms: the distance from the R before, and the QRS width.
  int rrBefore, width;
  bool hasP;
};

void Check(const SynthOptions& o, const std::vector<std::pair<int, Expect>>& beats) {
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  for (const auto& [number, e] : beats) {
    // Beat 1 is index 0. A record too short for the number ends Check here, before the read; the
    // calling test goes on.
    ASSERT_LT(static_cast<std::size_t>(number - 1), b.size());
    const TruthBeat& t = *b[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE("beat " + std::to_string(number));
    EXPECT_EQ(t.Kind, e.kind);
    EXPECT_EQ(t.RRBefore, e.rrBefore);
    EXPECT_EQ(t.QrsWidth, e.width);
    EXPECT_EQ(t.P.Present, e.hasP);
  }
}

// 90 ms is 22.5 samples, rounded to the even 22; 140 ms is exactly 35.
constexpr int kNarrow = 22, kWide = 35;  // 90 and 140 ms

TEST(SynthEctopy, JunctionalRunAndEscape) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Junctional = {4, 5, 6};
  Check(o, {{3, {BeatKind::kNormal, 200, kNarrow, true}},
            {4, {BeatKind::kEscape, 200, kNarrow, false}},
            {6, {BeatKind::kEscape, 200, kNarrow, false}},
            {7, {BeatKind::kNormal, 200, kNarrow, true}}});
  o.Junctional = {4};
  // The pause doubles the interval after beat 3, so the escape at beat 4 comes after 400 samples.
  o.Pauses = {3};
  Check(o, {{4, {BeatKind::kEscape, 400, kNarrow, false}}});
}

TEST(SynthEctopy, VentricularRunsAndEscape) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Ventricular = {4, 5, 6};
  // Each takes 0.6 of the way to the next sinus beat, which the run does not reset.
  Check(o, {{4, {BeatKind::kVentricular, 120, kWide, false}},
            {5, {BeatKind::kVentricular, 168, kWide, false}},
            {6, {BeatKind::kVentricular, 187, kWide, false}}});
  o.Ventricular = {};
  o.VentricularEscape = {4};
  o.Pauses = {3};
  // An escape is late, not premature: the sinus beat after it follows at a plain 200, with no
  // compensatory pause.
  Check(o, {{4, {BeatKind::kVentricular, 400, kWide, false}}, {5, {BeatKind::kNormal, 200, kNarrow, true}}});
}

TEST(SynthEctopy, TwoVentricularForms) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Ventricular = {3, 6};
  o.SecondVentricular = {6};
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(b[2]->Amps[kLeadV1].R, o.VentricularBeat[RecordedIndex(kLeadV1)].R);
  EXPECT_EQ(b[5]->Amps[kLeadV1].R, o.VentricularBeat2[RecordedIndex(kLeadV1)].R);
  // The equalities would also hold if both tables carried one form; this demands that they differ
  // clearly in V1.
  EXPECT_GT(b[5]->Amps[kLeadV1].R, 3 * b[2]->Amps[kLeadV1].R);
}

TEST(SynthEctopy, EctopicAtrialRunAndWideSupraventricularBeats) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Supraventricular = {4, 5, 6};
  o.WideSupraventricular = {5};
  // A supraventricular beat comes at 0.7 of 200 and resets the sinus node, so the run keeps 140
  // instead of drifting as the ventricular run does.
  Check(o, {{4, {BeatKind::kSupraventricular, 140, kNarrow, true}},
            {5, {BeatKind::kSupraventricular, 140, kWide, true}},
            {6, {BeatKind::kSupraventricular, 140, kNarrow, true}}});
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  for (int lead : {kLeadII, kLeadIII, kLeadAVF}) EXPECT_LT(b[4]->Amps[lead].P, 0) << lead;
  EXPECT_TRUE(b[4]->Wide);
}

// A wide supraventricular beat of the block form keeps its ectopic P and takes the ventricular QRS and
// T; beats with the ectopic atrial P stay in the sinus place.
TEST(SynthEctopy, BlockFormAndEctopicAtrialP) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Supraventricular = {5};
  o.WideSupraventricular = {5};
  o.BlockFormSupraventricular = {5};
  o.EctopicAtrial = {8, 9};
  Check(o, {{5, {BeatKind::kSupraventricular, 140, kWide, true}},
            {8, {BeatKind::kNormal, 200, kNarrow, true}},
            {9, {BeatKind::kNormal, 200, kNarrow, true}}});
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  ASSERT_GE(b.size(), 10u);
  for (int lead : {kLeadV1, kLeadV6}) {
    EXPECT_EQ(b[4]->Amps[lead].R, o.VentricularBeat[RecordedIndex(lead)].R) << lead;
    EXPECT_EQ(b[4]->Amps[lead].T, o.VentricularBeat[RecordedIndex(lead)].T) << lead;
  }
  EXPECT_EQ(b[4]->Amps[kLeadII].P, o.EctopicP[RecordedIndex(kLeadII)].P);
  // Beats 8 and 9 have the inverted P; beat 10 shows that the form ends with the list.
  for (int lead : {kLeadII, kLeadIII, kLeadAVF}) {
    EXPECT_LT(b[7]->Amps[lead].P, 0) << lead;
    EXPECT_LT(b[8]->Amps[lead].P, 0) << lead;
    EXPECT_GT(b[9]->Amps[lead].P, 0) << lead;
  }
}

TEST(SynthEctopy, RefusedLists) {
  // Refused in turn: a beat of two kinds, a wide beat that is not supraventricular, a second form
  // without a ventricular beat, an ectopic first beat, a block form without its supraventricular
  // beat, an ectopic P on a ventricular beat, and beat number 0.
  struct Case {
    std::vector<int> junctional, ventricular, widePac, second, blockForm, ectopicP;
  } cases[] = {{{4}, {4}, {}, {}, {}, {}}, {{}, {}, {5}, {}, {}, {}}, {{}, {}, {}, {5}, {}, {}},
               {{1}, {}, {}, {}, {}, {}},  {{}, {}, {}, {}, {5}, {}}, {{}, {4}, {}, {}, {}, {4}},
               {{}, {}, {}, {}, {}, {0}}};
  for (const Case& k : cases) {
    SynthOptions o;
    o.Junctional = k.junctional;
    o.Ventricular = k.ventricular;
    o.WideSupraventricular = k.widePac;
    o.SecondVentricular = k.second;
    o.BlockFormSupraventricular = k.blockForm;
    o.EctopicAtrial = k.ectopicP;
    EXPECT_NE(ValidateSynthOptions(o), "");
  }
}

}  // namespace
}  // namespace veltrum::synth
