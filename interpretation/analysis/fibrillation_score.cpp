// The rhythm classifier, steps 6 to 8: the gate of the fibrillation search, the scoring of every cycle
// and lead for the absence, irregularity and wave character of atrial activity, and the decision
// between fibrillation, flutter and atrial tachycardia.
#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/fibrillation_steps.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/number_format.h"
#include "platform/rounding.h"

namespace veltrum::fib {
namespace {

using pwave::Trace;
using pwave::TraceOn;

std::string F(double v) { return FormatFixed(v, 0, 2); }

// ---- Step 6 ----

bool FibrillationGate(const RhythmTally& t) {
  const AnalysisArrays& a = A();
  const PWaveState& p = PWaves();
  const bool atrial = t.pairs < 3 || a.micss < 1 || a.macss < 1 ||
                      RoundHalfEven(15000.0 / a.micss) - RoundHalfEven(15000.0 / a.macss) > 19 ||
                      (a.trepet != 0 && (a.AtrialRate < 361 || t.amerc == 0));
  const bool irregular = a.R_R < 151 || a.trepet != 0 || Fibrillation().RRIrreg || t.ext > 2 ||
                         ((Cand(4) || p.RefPQWeight <= 10) && a.R_R <= 300);
  const bool noBlock = !(Cand(6) || Cand(8)) || a.trepet != 0 || a.R_R <= 250;
  return atrial && irregular && noBlock;
}

// ---- Step 7: one lead of one cycle ----

// The P of lead n in cycle c against the averaged complex (A) and the lead's reference P (M).
struct LeadP {
  double pPlus, pMinus, p, aPlus, aMinus, mPlus, mMinus;
  int s, S;
};

LeadP ReadLeadP(int n, int c) {
  return {C3(n, c, pmPPlus), C3(n, c, pmPMinus), C3(n, c, pmP), TC(n, pmPPlus), TC(n, pmPMinus),
          PWaves().LeadPPlusMean[n], PWaves().LeadPMinusMean[n], A().P3[n][c][pwave::kCodePForm],
          Glob().CurMeas.TP[n][tpPShape]};
}

// The P part drops by (a, b): well below the averaged complex's and below the lead's usual one.
bool Drops(double p, double avg, double usual, double a, double b) { return avg - p > a && p < b * avg && usual - p > a; }
// The P part rises well above both.
bool Rises(double p, double avg, double usual) { return p - avg > 0.4 && 0.6 * p > avg && p - usual > 0.4; }

int ClassifyP(int n, const LeadP& q) {
  const bool dropPlus = Drops(q.pPlus, q.aPlus, q.mPlus, 0.4, 0.6);
  const bool dropMinus = Drops(q.pMinus, q.aMinus, q.mMinus, 0.4, 0.6);
  const bool risePlus = Rises(q.pPlus, q.aPlus, q.mPlus), riseMinus = Rises(q.pMinus, q.aMinus, q.mMinus);
  int cls = 0;
  if (q.s == 4 && (dropPlus || dropMinus)) cls = 1;
  if (q.s == 2 && q.S == 2) {
    if (risePlus || dropPlus) cls = 1;
  } else if (q.s == 3 && q.S == 3) {
    if (riseMinus || dropMinus) cls = 1;
  } else if (q.s == 1) {
    if (dropPlus || dropMinus || Drops(q.pPlus, q.aPlus, q.mPlus, 0.3, 0.4) || Drops(q.pMinus, q.aMinus, q.mMinus, 0.3, 0.4))
      cls = 2;
  } else if (q.s == 2 || (q.s == 4 && q.pPlus > q.pMinus)) {
    const double half = 0.5 * TC(n, pmP);
    if ((risePlus && q.pPlus - q.aPlus > half) || (dropMinus && q.aMinus - q.pMinus > half)) cls = 3;
  } else if (riseMinus && q.s != q.S) {
    cls = 4;
  }
  return cls;
}

// Step 7b: a changed P that merges with the previous T or with a hidden P is not usable.
bool PMerged(int n, int c) {
  const AnalysisArrays& a = A();
  if (c > 1 && a.PApexInT[n][c - 1] > 0) return true;
  if (a.PPosBlocked[n][c] > 0) return true;
  return c > 1 && C3(n, c, pmPQ) > 0.24 && a.RefPts[n][c][1] - a.RefPts[n][c - 1][18] < 40;
}

bool ResemblesUsualP(int n, int c, const LeadP& q) {
  return !pwave::Exceeds(std::abs(C3(n, c, pmPQ) - C3(n, 0, pmPQ)), 0.04) &&
         std::abs(q.pPlus - q.mPlus) + std::abs(q.pMinus - q.mMinus) <= 0.4 * (q.mPlus + q.mMinus);
}

// Step 7d: the lead's weight, > 0 for fibrillation, -1 for a normal P, 0 for nothing.
// A P that needs the resemblance test and fails it gives nothing.
int LeadWeight(int r, int n, int c, const LeadP& q, int amerc) {
  const int w = A().P3[n][c][pwave::kCodeAtrialWaves];
  const int cls = Migration().PClass[n][c];
  if (w > 2) return 6;
  if (w == 2) return 3;
  if (cls == 1) return 2;
  if (cls >= 2 && cls <= 4) return amerc == 0 ? 3 : 1;
  if (PWaves().CyclePQ[r][c] == 0 && C3(n, c, pmPQ) == 0) return 1;
  if ((cls == -1 || cls == 5 || q.p < 0.5) && !ResemblesUsualP(n, c, q)) return 0;
  if (q.p < 0.3) return 0;
  if ((cls == 0 || cls == 5) && A().RefPts[n][c][1] > 0) return -1;
  return 0;
}

// Step 7e: the normal P counts against fibrillation when its PQ is believable.
bool BelievablePQ(int r, int n, int c) {
  const double pq = C3(n, c, pmPQ);
  if (!(pq > 0.05 && C3(n, c, pmPDur) > 0.04)) return false;
  auto near = [pq](double other) { return !pwave::Exceeds(std::abs(pq - other), 0.05); };
  return near(PWaves().CyclePQ[r][c]) || near(C3(n, 0, pmPQ)) || near(PWaves().RefPQ) || Migration().IzmPq == 2;
}

struct CycleScore {
  double Fc = 0, FNc = 0;
  int waves = 0;
};

void ScoreLead(int r, int n, int c, double weight, int amerc, CycleScore& s) {
  const LeadP q = ReadLeadP(n, c);
  int& cls = Migration().PClass[n][c];
  if (cls == 0 || cls == 5) {
    if (const int found = ClassifyP(n, q); found != 0) cls = found;
  }
  if (cls >= 1 && cls <= 4 && PMerged(n, c)) cls = -1;
  const int w = A().P3[n][c][pwave::kCodeAtrialWaves];
  if (w > 1) ++s.waves;
  const int k = LeadWeight(r, n, c, q, amerc);
  if (k > 0) s.Fc += k * TC(n, pmP) / 3 * weight;
  else if (k == -1 && BelievablePQ(r, n, c)) s.FNc += weight * TC(n, pmP);
}

double CycleWeight(int r, int c) {
  const double rr = RR(r, c - 1), rrEcg = A().R_R;
  if (rr > 1.4 * rrEcg) return 4;
  if (rr <= 1.1 * rrEcg) return 1;
  return 3;
}

void ScoreCycles(RhythmTally& t) {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= pwave::CycleCount(r); ++c) {
      if (Eks(r, c) != 0 || A().RowPt6[r][c] <= 0 || !(Eks(r, c - 1) < 3 || RR(r, c - 1) >= A().R_R)) continue;
      const double weight = CycleWeight(r, c);
      CycleScore s;
      for (int n : LeadsOfRow(r))
        if ((IsPLead(n) || A().P3[n][c][pwave::kCodeAtrialWaves] == 0) && A().RecogFail[n][c] == 0)
          ScoreLead(r, n, c, weight, t.amerc, s);
      if (TraceOn()) Trace("ci=" + std::to_string(c) + " Мерц=" + F(s.Fc) + "  мерцN=" + F(s.FNc));
      t.F += s.Fc;
      t.FN += s.FNc;
      if (s.FNc / 1.25 > s.Fc) {
        if (s.Fc < s.FNc / 1.5) {
          t.MeN += weight;
          if (s.waves > 1 && weight > 1) ++t.waves;
        }
      } else {
        t.Me += weight;
        if ((s.waves > 0 && weight > 1) || s.waves > 1) ++t.waves;
      }
    }
  if (TraceOn())
    Trace("Ме=" + F(t.Me) + "  меN=" + F(t.MeN) + "  Мерц=" + F(t.F) + "  мерцN=" + F(t.FN) +
          "  Волн=" + std::to_string(t.waves));
}

// ---- Step 8 ----

bool FlutterLikeWaves() { return A().trepet > 6 && A().AtrialRate < 361; }

bool FibrillationScores(const RhythmTally& t) {
  const bool arW = A().Ar_w != 0, irr = Fibrillation().RRIrreg;
  const double F = t.F, FN = t.FN, Me = t.Me, MeN = t.MeN;
  const int amerc = t.amerc, waves = t.waves;
  if (amerc >= 3 && !irr) return FN < 0.5 * F && MeN < 0.5 * Me;
  if (!((amerc < 2 && irr) || waves != 0)) return FN < 0.7 * F && MeN <= Me;
  if (!(amerc < waves || A().R_R < 301 || A().trepet != 0)) return 1.5 * FN <= F && MeN < Me;
  if (amerc == 0 && arW && waves > 0) return FN <= 2.7 * F && (MeN <= 2 * Me || Me > 5);
  if (amerc == 0 && arW) return (FN <= 1.7 * F || (FN <= 2.5 * F && FlutterLikeWaves())) && (MeN <= 2.5 * Me || Me > 4);
  return (1.25 * FN <= F && 0.4 * MeN <= Me) || (0.75 * FN <= F && (MeN < Me || (waves > 0 && FlutterLikeWaves()))) ||
         (FN / 2 <= F && 0.75 * MeN <= Me && amerc <= waves && arW);
}

// Step 8, the case of clear P leads and regular RR that did not give fibrillation: strong evidence
// against it withdraws the flutter and atrial candidates.
void WithdrawAtrialCandidates(const RhythmTally& t) {
  if (!(t.amerc >= 3 && !Fibrillation().RRIrreg)) return;
  if (t.FN > 2 * t.F && t.MeN > 2 * t.Me && (Cand(12) || Cand(13) || Cand(3)) && A().trepet < t.FN &&
      A().AtrialRate > 260) {
    Drop(12);
    Drop(13);
    Drop(3);
  }
}

bool Withdrawn(const RhythmTally& t) {
  const double weight = PWaves().RefPQWeight;
  if ((Cand(2) || Cand(4)) && ((t.amerc != 0 && t.waves <= 0.5 * t.amerc) || (t.waves == 0 && weight > 2.5)))
    return true;
  return weight < 0.4 && !Fibrillation().RRIrreg && A().trepet == 0 && t.F < 0.6;
}

void RaiseFibrillationKind(const RhythmTally& t) {
  const AnalysisArrays& a = A();
  if (a.trepet < 7) {
    if (Fibrillation().RRIrreg || t.normal < 4 || t.ext > 2 || a.R_R < 151 || Cand(4)) Raise(9);
  } else if (a.AtrialRate < 250 && (a.AtrialRate < 190 || a.trepet - a.trep_p <= a.trep_p)) {
    Raise(14);
  } else if (a.trep_s < 11 || (a.trep_s < 15 && a.AtrialRate > 330) || (Glob().AnAge > 15 && a.AtrialRate > 360)) {
    Raise(9);
  } else {
    Raise(a.Ar_w ? 13 : 12);
  }
}

// Step 8's closing rules, whether fibrillation held or not.
void FastMigrationAndFlutter(const RhythmTally& t) {
  const AnalysisArrays& a = A();
  if (Cand(4) && a.R_R < 130 && a.RRNormal < 140) Raise(9);
  if ((a.Ar_w || t.normal < 4) && a.trepet > 6 && 10 * Stage4().PAmpSteady < 3 * a.trepet && a.AtrialRate <= 360) {
    Raise(a.AtrialRate < 190 ? 14 : 3);
    Drop(4);
  }
}

}  // namespace

void DecideFibrillation(RhythmTally& t) {
  if (!(Glob().AnAge > 15 && FibrillationGate(t))) return;
  ScoreCycles(t);
  bool af = FibrillationScores(t);
  if (!af) WithdrawAtrialCandidates(t);
  if (af && Withdrawn(t)) af = false;
  if (af) RaiseFibrillationKind(t);
  FastMigrationAndFlutter(t);
}

}  // namespace veltrum::fib
