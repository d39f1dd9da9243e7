// The rhythm classifier: the order of its steps, and steps 9 to 21 (P duration and PQ, weak P waves,
// pauses, slow rhythm, atrial interval, conducted P waves, flutter with small P, the rhythm code and
// what follows from it).
#include "interpretation/analysis/fibrillation.h"

#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/fibrillation_steps.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace fib {
namespace {

using pwave::Trace;
using pwave::TraceOn;

PWaveState& P() { return PWaves(); }
auto& TC0() { return Glob().CurMeas.TC[0]; }
bool IsPause(int r, int c) { return Arit(r, c) == 6 || Arit(r, c) == 8; }
double Millis(double s) { return RoundHalfEven(s * 1000) / 1000.0; }  // to 0.001 s

// ---- Step 9 ----

void SetPDurationAndPQ() {
  // The PQ is filled first because it caps the P duration, and its 0.002 s lift comes last so that
  // the cap uses the unlifted value: PQ 0.10 with P 0.12 ends as P 0.10 and PQ 0.102. A PQ already
  // present is kept.
  auto& tc = TC0();
  if (tc[pmPQ] == 0) tc[pmPQ] = Millis(P().RefPQ);
  if (P().PWaveDur > 0) tc[pmPDur] = P().PWaveDur;
  if (tc[pmPQ] > 0 && tc[pmPDur] > tc[pmPQ]) tc[pmPDur] = tc[pmPQ];
  if (tc[pmPQ] > 0 && tc[pmPQ] <= 0.11) tc[pmPQ] += 0.002;
}

// ---- Step 10 ----

bool RateRangeWide() {
  // A zero in either value ends the test before the division. 150 and 200 give 100 - 75 = 25 and
  // pass; 160 and 180 give 94 - 83 = 11 and fail.
  return A().micss > 0 && A().macss > 0 &&
         RoundHalfEven(15000.0 / A().micss) - RoundHalfEven(15000.0 / A().macss) > 19;
}

// The PQ from hidden P waves: a blocked P before the cycle, else a P inside the previous T.
void PQFromHiddenP() {
  int sum = 0, count = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) {
      const int blocked = Stage4().RowBlockedP[r][c], inT = A().RowPApexInT[r][c - 1];
      if (blocked > 0) sum += A().RowPt6[r][c] - blocked;
      else if (inT > 0) sum += A().RowPt6[r][c] - inT;
      else continue;
      ++count;
    }
  // Fewer than three usable cycles leave the earlier reference PQ in place. Otherwise the mean
  // goes from samples to seconds at 250 per second: 135 over 3 cycles is 45 samples, 0.18 s. The
  // pause and slow-rhythm steps then measure against this new value.
  if (count <= 2) return;
  P().RefPQ = RoundHalfEven(static_cast<double>(sum) / count) / 250.0;
  TC0()[pmPQ] = Millis(P().RefPQ);
}

void ReviewWeakP(const RhythmTally& t) {
  if (!(P().RefPQWeight < 0.4 && t.amerc == 0)) return;
  if (Fibrillation().RRIrreg) Raise(9);
  if (RateRangeWide())
    for (int n = 1; n <= 12; ++n)
      if (Glob().CurMeas.TP[n][tpAtrialWaves] > 0) Raise(9);
  // A candidate 9 raised just above or by an earlier step blocks the PQ from hidden P waves.
  if (!Cand(9)) PQFromHiddenP();
}

// ---- Step 11 ----

bool PauseExamined(const RhythmTally& t) {
  if (Cand(12) || Cand(13)) return false;
  // Without candidate 9 the last alternative passes, so the two count comparisons matter only
  // while 9 is raised.
  return (0.9 * t.FN >= t.F && t.MeN >= t.Me) || t.MeN / 3 > t.waves || !Cand(9);
}

void ExaminePause(int r, int c) {
  const double rr = RR(r, c - 1), normal = A().RR_[r];
  const bool adult = Glob().AnAge >= 16;
  std::int16_t count = 0;
  // With a row normal of 200 samples an adult's pause stays moderate up to 300, or up to 320 when
  // candidate 4 is raised; under 16 years the limit is 340.
  const bool moderate = (!adult || rr <= 1.5 * normal || Cand(4)) && (!adult || rr <= 1.6 * normal) && rr <= 1.7 * normal;
  if (!moderate) {
    CheckAVConduction(r, c, 0, count);
    // Under 16 years this branch is reached only above 1.7 times the normal, so the mark is then
    // 4. An adult with normal 200 gets 2 at 330 samples and 4 at 350.
    if (A().Eks[r][c] == 0 && Migration().MigMark[r][c] > 1)
      Glob().CurMeas.Tp0[ftSvEscape] = static_cast<std::int16_t>(rr <= 1.7 * normal ? 2 : 4);
    return;
  }
  if (!(adult && rr > 1.1 * normal && !Cand(4))) return;
  // A moderate pause counts only with a well supported PQ more than 0.2 s above the reference. The
  // conduction test also needs an interval above 350 samples, which is 1.4 s.
  if (P().CyclePQ[r][c] > P().RefPQ + 0.2 && P().CyclePQWeight[r][c] > 5) {
    Raise(5);
    if (rr > 350) CheckAVConduction(r, c, 0, count);
  }
}

void ExaminePauses(const RhythmTally& t) {
  if (!PauseExamined(t)) return;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c)
      if (IsPause(r, c)) ExaminePause(r, c);
  // ChooseRhythm takes the highest code, so a remaining 9 would hide candidate 6.
  if (Cand(6) || Cand(10)) Drop(9);
}

// ---- Step 13 ----

int HighestCandidate() {
  // Candidate 15 is included here, unlike in the scan of ChooseRhythm. The -1 for no candidate
  // passes the "below 5" test of ReviewSlowRhythm.
  for (int k = 15; k >= 0; --k)
    if (Cand(k)) return k;
  return -1;
}

void ReviewSlowRhythm() {
  const AnalysisArrays& a = A();
  const int izm = Migration().IzmPq;
  if (!(a.Css < 50 && (HighestCandidate() < 5 || (!Fibrillation().RRIrreg && izm != 0)))) return;
  std::int16_t count = 0;
  // The counter runs on over all rows, so the limit of more than 2 below applies to the whole
  // record.
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) CheckAVConduction(r, c, 1, count);
  // The factor 250 turns the PQ into samples: with R_R 400 the left side is 260, so the reference
  // PQ must stay below 1.04 s.
  if (!((count > 2 || P().RefPQ > 0.5) && 0.65 * a.R_R > 250 * P().RefPQ)) return;
  if (a.Ar_w) {
    if (izm < 2) Raise(8);
    else if (izm == 2) Raise(10);
    else if (izm == 3) Raise(6);
  } else {
    Raise(izm != 0 ? 6 : 8);
  }
}

// ---- Step 14 ----

void SetAtrialInterval() {
  // Must run before ReviewConductedP and SetAtrialRate, which read PPAtrial. Only cycles with a PQ
  // weight above 7 contribute, and without a usable distance PPMin stands in.
  int sum = 0, count = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) {
      if (!(P().CyclePQWeight[r][c] > 7)) continue;
      const int pos = P().CyclePPos[r][c], blocked = Stage4().RowBlockedP[r][c], inT = A().RowPApexInT[r][c - 1];
      int d = 0;
      // A blocked P not lying before the cycle's own P falls through to the P inside the previous
      // T. P at 500 and blocked P at 320 give 180 samples.
      if (blocked > 0 && pos - blocked > 0) d = pos - blocked;
      else if (inT > 0 && pos - inT > 0) d = pos - inT;
      if (d == 0) continue;
      sum += d;
      ++count;
    }
  Fibrillation().PPAtrial =
      count > 0 ? static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count)) : P().PPMin;
}

// ---- Step 15 ----

bool OnAtrialMultiple(double pp, double atrial) {
  // The tolerance grows with the multiple. For an atrial interval of 100, values between 90 and
  // 110, 180 and 220, or 270 and 330 fit, while 150 does not; an interval of 0 fits nothing.
  return (pp > 0.9 * atrial && pp < 1.1 * atrial) || (pp > 1.8 * atrial && pp < 2.2 * atrial) ||
         (pp > 2.7 * atrial && pp < 3.3 * atrial);
}

// At least 60 % of the P-P intervals between two supported cycles are 1, 2 or 3 atrial intervals.
bool PWavesOnAtrialRate() {
  int all = 0, fitting = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= pwave::CycleCount(r) - 1; ++c) {
      if (!(P().CyclePQWeight[r][c] > 3 && P().CyclePQWeight[r][c + 1] > 3)) continue;
      ++all;
      if (OnAtrialMultiple(P().CyclePPInterval[r][c], Fibrillation().PPAtrial)) ++fitting;
    }
  // Of 6 supported pairs 4 must fit, since 3 is below 3.6. No supported pair at all counts as a
  // failure.
  return all > 0 && fitting >= 0.6 * all;
}

// The PQ of the supported cycles scatters away from the reference PQ.
bool PQScattered() {
  int near = 0, mid = 0, far = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) {
      if (!(P().CyclePQWeight[r][c] > 3)) continue;
      const double d = std::abs(P().CyclePQ[r][c] - P().RefPQ);
      if (!pwave::Exceeds(d, 0.07)) ++near;
      else if (!pwave::Exceeds(d, 0.12)) ++mid;
      else ++far;
    }
  // Six near cycles need at least four apart, as 1.5 * 4 = 6. An empty tally would pass, but
  // PWavesOnAtrialRate has already required a supported pair, whose second cycle is counted here.
  return 1.5 * (mid + far) >= near;
}

void ReviewConductedP() {
  if (Migration().IzmPq == 0 || !PWavesOnAtrialRate() || !PQScattered()) return;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) {
      if (!IsPause(r, c) || !(RR(r, c - 1) > 1.1 * A().RR_[r] || RR(r, c - 1) > 350)) continue;
      std::int16_t count = 0;
      CheckAVConduction(r, c, 0, count);
      if (!Cand(4) && P().CyclePQ[r][c] > P().RefPQ + 0.2 && P().CyclePQWeight[r][c] > 7) Raise(5);
    }
  // Depends only on the gate at the top, so it applies even when no pause qualified.
  if (Fibrillation().RRIrreg) Raise(2);
}

// ---- Step 16 ----

void ReviewFlutterWithSmallP() {
  const AnalysisArrays& a = A();
  // Both P sums are held against fractions of trepet: for 10 the total must be below 7 and the
  // steady part below 6.
  if (!(10 * Stage4().PAmpTotal < 7 * a.trepet && 10 * Stage4().PAmpSteady < 6 * a.trepet)) return;
  if (a.trepet > 6 && !Cand(9) && (Cand(6) || Cand(7) || Cand(8))) Raise(13);
  else if (a.Css <= 50 && a.trepet > 4) Raise(3);
}

// ---- Steps 19 to 21 ----

bool NoConductedP(int code) { return code == 6 || code == 9 || code == 12 || code == 13; }

void ReviewMobitz1(TMeasRec& m) {
  const PWaveState& p = P();
  // Runs after the code is stored and replaces only codes below 6. PQ limits of 0.18 and 0.36 s
  // qualify, with a spread of 0.18. SetAtrialRate then sees code 10 and writes no rate.
  if (m.Tp0[ftRhythm] < 6 && Migration().IzmPq == 2 && A().Ar_w && p.PQMax1 - p.PQMin1 > 0.15 && p.PQMax1 > 0.3) {
    m.Tp0[ftRhythm] = 10;
    m.TC[0][pmPQMin] = p.PQMin1;
    m.TC[0][pmPQMax] = p.PQMax1;
  }
}

void SetAtrialRate(TMeasRec& m) {
  const int code = m.Tp0[ftRhythm];
  if (code == 2 || code == 12 || code == 13 || code == 14) m.TC[0][pmAtrialRate] = A().AtrialRate;
  else if ((code == 5 || code == 6 || code == 8) && Fibrillation().PPAtrial > 0)
    m.TC[0][pmAtrialRate] = RoundHalfEven(15000.0 / Fibrillation().PPAtrial);
}

void SetAVRatio(TMeasRec& m) {
  const AnalysisArrays& a = A();
  // Needs the rate stored by SetAtrialRate, and the Css test guards the division. Rate 150 with
  // Css 75 gives ratio 2; a ratio between the two bands leaves the finding untouched.
  if (!(a.macss - a.micss <= 0.1 * a.Css && m.TC[0][pmAtrialRate] > 0 && a.Css > 0)) return;
  const double ratio = m.TC[0][pmAtrialRate] / a.Css;
  if (ratio > 1.85 && ratio < 2.15) m.Tp0[ftAVRatio] = 2;
  else if (ratio > 2.7 && ratio < 3.3) m.Tp0[ftAVRatio] = 3;
}

}  // namespace

// The order matters: the weak-P step may replace the reference PQ that the pause and slow-rhythm
// steps use, and the atrial interval must exist before the conducted P waves are tested against
// it.
void ReviewPQAndPauses(const RhythmTally& t) {
  SetPDurationAndPQ();
  ReviewWeakP(t);
  ExaminePauses(t);
  if (Ectopy().SVEctopy != 0) Raise(1);
  ReviewSlowRhythm();
  SetAtrialInterval();
  ReviewConductedP();
  ReviewFlutterWithSmallP();
}

void ChooseRhythm() {
  TMeasRec& m = Glob().CurMeas;
  int code = 0;
  for (int k = 14; k >= 0; --k)
    if (Cand(k)) {
      code = k;
      break;
    }
  // Candidate 15 is left out of the scan because it yields to codes 6 to 14 despite its number; it
  // replaces only 0 to 5.
  if (Cand(15) && code < 6) code = 15;
  m.Tp0[ftRhythm] = static_cast<std::int16_t>(code);
  if (NoConductedP(code)) m.TC[0][pmPDur] = m.TC[0][pmPQ] = 0;
  ReviewMobitz1(m);
  SetAtrialRate(m);
  SetAVRatio(m);
}

}  // namespace fib

void AnalyseFibrillation() {
  fib::RhythmTally t;
  fib::GradeArrhythmia();
  fib::EvaluateRRRegularity(t);
  t.amerc = fib::CountClearPLeads();
  fib::ReviewMigration();
  if (pwave::TraceOn()) {
    pwave::Trace(fib::CandidatesLine());
    pwave::Trace("ek_=" + std::to_string(t.ext) + "  Ar_w=" + std::to_string(Arrays().Ar_w) +
                 "  Ar_=" + std::to_string(Fibrillation().RRIrreg ? 1 : 0) + "  ci0=" + std::to_string(t.normal) +
                 "  Amerc=" + std::to_string(t.amerc));
  }
  // The tally must be complete here, including the clear-P lead count, because ReviewPQAndPauses
  // reads it too. ChooseRhythm comes last, once no step changes the candidates any more.
  fib::DecideFibrillation(t);
  fib::ReviewPQAndPauses(t);
  if (pwave::TraceOn()) {
    pwave::Trace(" по окончании ");
    pwave::Trace(fib::CandidatesLine());
  }
  fib::ChooseRhythm();
}

}  // namespace veltrum
