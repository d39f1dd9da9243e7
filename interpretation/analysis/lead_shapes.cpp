#include "interpretation/analysis/lead_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

using Cycles = std::vector<int>;
using TcRow = CheckedArray<double, 1, 44>;
using TpRow = CheckedArray<std::int16_t, 1, 15>;

// The P side of the representative cycle always replaces the averaged complex's.
constexpr int kAlwaysTaken[] = {pmPPlus, pmPMinus, pmP, pmPSharp};
// Repolarisation columns: taken from the representative cycle when its ST shift is the smaller,
// else blended 0.2 : 0.8.
constexpr int kRepolarisation[] = {pmSTT, pmST, pmTPlus, pmTMinus, pmTSharp, pmSTAngle, pmSTConvex, pmTSymmetry};
// Columns whose medoid over the matching cycles replaces the complex's value.
constexpr int kMedoidColumns[] = {pmQ, pmR1, pmR2, pmR, pmS1, pmS2, pmS, pmTSharp, pmQDur};
// Columns from which the noise level is taken away before the T code is derived again.
constexpr int kNoiseColumns[] = {pmQ, pmST, pmTMinus};

// Onset type of the selected cycles: 0 neither Q nor R', 1 Q, 2 R' without Q.
enum OnsetState { kNoOnsetWave = 0, kQOnset = 1, kROnset = 2 };

TcRow& Tc(int lead) { return Glob().CurMeas.TC[lead]; }
TpRow& Tp(int lead) { return Glob().CurMeas.TP[lead]; }
double C3(int lead, int cycle, int k) { return Arrays().C3[lead][cycle][k]; }
int P3(int lead, int cycle, int k) { return Arrays().P3[lead][cycle][k]; }

template <typename Pred>
int CountOf(const Cycles& cycles, Pred pred) {
  return static_cast<int>(std::count_if(cycles.begin(), cycles.end(), pred));
}

// Step 1.
void MergeRepresentativeCycle(int lead, bool failed) {
  TcRow& tc = Tc(lead);
  if (failed) {
    for (int k = 1; k <= 29; ++k) tc[k] = C3(lead, 0, k);
    return;
  }
  for (int k : kAlwaysTaken) tc[k] = C3(lead, 0, k);
  const bool take = std::abs(tc[pmST]) > std::abs(C3(lead, 0, pmST));
  for (int k : kRepolarisation) tc[k] = take ? C3(lead, 0, k) : 0.2 * tc[k] + 0.8 * C3(lead, 0, k);
  for (int k = pmRS; k <= pmQT; ++k) tc[k] = C3(lead, 0, k);
}

// Step 2: normal cycles of the main amplitude group with an agreed QRS onset, recognised in this lead.
Cycles UsableCycles(int row, int lead) {
  const AnalysisArrays& a = Arrays();
  Cycles v;
  for (int ci = 1; ci <= a.Cikl[row]; ++ci)
    if (a.Eks[row][ci] == 0 && a.CycWideClass[row][ci] == 0 && a.RowPt6[row][ci] > 0 && a.RecogFail[lead][ci] == 0)
      v.push_back(ci);
  return v;
}

// Step 3: WPW, early repolarisation and atrial waves by the votes of the usable cycles.
void VoteCycleCodes(int lead, const Cycles& usable, bool failed) {
  TpRow& tp = Tp(lead);
  const double n = static_cast<double>(usable.size());
  const int w = CountOf(usable, [&](int c) { return P3(lead, c, tpWPW) == 2; });
  const int p = CountOf(usable, [&](int c) { return P3(lead, c, tpEarlyRepol) == 2; });
  const int a5 = CountOf(usable, [&](int c) { return P3(lead, c, tpAtrialWaves) == 5; });
  const int a1 = CountOf(usable, [&](int c) { return P3(lead, c, tpAtrialWaves) == 1; });
  const int a23 = CountOf(usable, [&](int c) { return P3(lead, c, tpAtrialWaves) == 2 || P3(lead, c, tpAtrialWaves) == 3; });

  if (w > 0.5 * n || (w > 0.35 * n && Tc(lead)[pmQRS] > 0.1 && Tc(lead)[pmPQ] < 0.14)) tp[tpWPW] = 2;
  else if (w <= n / 3 || failed) tp[tpWPW] = 0;

  if (p > 0.3 * n) tp[tpEarlyRepol] = 2;
  else if (p <= 0.2 * n || failed) tp[tpEarlyRepol] = 0;

  if (a5 + a1 > 0.5 * n && a1 < a5) tp[tpAtrialWaves] = 5;
  else if (tp[tpAtrialWaves] == 5 && a5 + a1 + a23 < 0.3 * n) tp[tpAtrialWaves] = 0;
  else if (a5 + a23 > 0.5 * n) tp[tpAtrialWaves] = 3;
}

// Step 4: when enough cycles have a split R, only they are looked at.
Cycles SelectCycles(int lead, const Cycles& usable) {
  Cycles split;
  for (int c : usable)
    if (C3(lead, c, pmR1) > 0.2 && C3(lead, c, pmR2) > 0.2 && (C3(lead, c, pmS2) > 1 || C3(lead, c, pmR2) > 1))
      split.push_back(c);
  return split.size() > 0.4 * static_cast<double>(usable.size()) ? split : usable;
}

// Step 5.
OnsetState VoteOnset(int lead, const Cycles& selected) {
  const double n = static_cast<double>(selected.size());
  const int q = CountOf(selected, [&](int c) { return C3(lead, c, pmQ) > 0.2; });
  const int r = CountOf(selected, [&](int c) { return C3(lead, c, pmQ) <= 0.2 && C3(lead, c, pmR1) > 0.2; });
  if (q > 0.6 * n) return kQOnset;
  if (r > 0.6 * n || (r > 0.25 * n && r > q && Tc(lead)[pmR1] >= 0.4)) return kROnset;
  if (q < 0.3 * n && r < 0.3 * n) return kNoOnsetWave;
  return q < r ? kROnset : kQOnset;
}

// Step 6.
Cycles MatchingCycles(int lead, const Cycles& selected, OnsetState state) {
  Cycles v;
  for (int c : selected) {
    const double q = C3(lead, c, pmQ), r1 = C3(lead, c, pmR1);
    const bool fits = state == kNoOnsetWave ? (r1 < 0.3 && q < 0.3) : state == kQOnset ? q > 0.2 : (r1 > 0.2 && q < 0.3);
    if (fits) v.push_back(c);
  }
  return v;
}

// Step 7: per column, the value of the matching cycle nearest to all the others (first on ties).
void WriteMedoids(int lead, const Cycles& matching) {
  if (Glob().VerificationMode) return;
  for (int k : kMedoidColumns) {
    int best = matching.front();
    double bestSum = std::numeric_limits<double>::infinity();
    for (int c : matching) {
      double sum = 0;
      for (int j : matching) sum += std::abs(C3(lead, c, k) - C3(lead, j, k));
      if (sum < bestSum) {
        bestSum = sum;
        best = c;
      }
    }
    Arrays().C3[lead][0][k] = Tc(lead)[k] = C3(lead, best, k);
  }
}

// Step 8.
void ClassifyComplex(int lead, OnsetState state) {
  TcRow& tc = Tc(lead);
  if (tc[pmQ] > tc[pmS] && tc[pmQ] > 10) tc[pmS] = tc[pmQ];  // a deep Q counts as S
  std::int16_t code = 7;
  if (tc[pmR] + tc[pmS] > 0.9 || tc[pmR] + tc[pmQ] > 0.9) {
    if (state != kNoOnsetWave) code = 9;
    else code = tc[pmR2] > 0.3 ? 11 : 8;
  }
  Tp(lead)[tpComplex] = code;
}

// Step 9.
void ClassifyRS(int lead, const Cycles& matching, bool failed) {
  TpRow& tp = Tp(lead);
  const TcRow& tc = Tc(lead);
  const double m = static_cast<double>(matching.size());
  const int d5 = CountOf(matching, [&](int c) { return P3(lead, c, tpRSShape) == 5; });
  const int d56 = CountOf(matching, [&](int c) { return P3(lead, c, tpRSShape) == 5 || P3(lead, c, tpRSShape) == 6; });
  if (d5 >= 0.4 * m) tp[tpRSShape] = 5;
  else if (d56 >= 0.3 * m) tp[tpRSShape] = 6;
  else if ((d5 <= m / 3 && d56 < m / 3) || failed) tp[tpRSShape] = 0;
  const bool twoHumps = (tc[pmR1] > 1.2 && tc[pmR2] > 1.2) || (tc[pmR1] > 0.3 && tc[pmR2] > 0.3 && tc[pmS1] > 0.9);
  if (tp[tpRSShape] == 5 && !twoHumps) tp[tpRSShape] = 6;
}

// Step 10: between 0.3 and 0.9 mm the averaged complex's R and S codes stay.
void ClassifyRAndS(int lead) {
  TpRow& tp = Tp(lead);
  const TcRow& tc = Tc(lead);
  if (tc[pmR] <= 0.3) tp[tpRShape] = 1;
  else if (tc[pmR] > 0.9) tp[tpRShape] = 2;
  if (tc[pmS] <= 0.3) tp[tpSShape] = 1;
  else if (tc[pmS] > 0.9) tp[tpSShape] = 3;
  if (tp[tpRSShape] == 5) tp[tpWPW] = 0;
}

// Step 11.
void ClassifyST(int lead, const Cycles& usable, bool failed) {
  TpRow& tp = Tp(lead);
  const TcRow& tc = Tc(lead);
  const double n = static_cast<double>(usable.size());
  const int s4 = CountOf(usable, [&](int c) { return P3(lead, c, tpSTShape) == 4; });
  const int s5 = CountOf(usable, [&](int c) { return P3(lead, c, tpSTShape) == 5; });
  if (s4 >= 0.5 * n) tp[tpSTShape] = 4;
  else if (s5 >= 0.5 * n) tp[tpSTShape] = 5;
  else if ((s4 <= n / 3 && s5 <= n / 3) || failed) tp[tpSTShape] = 0;
  const double g = tc[pmSTAngle];
  if (tc[pmTPlus] <= tc[pmTMinus] && g >= 0 && g < 15) {
    tp[tpSTShape] = 1;
  } else if (tp[tpSTShape] < 4) {
    tp[tpSTShape] = g >= 7 ? 2 : g <= -7 ? 3 : 1;
    if (tp[tpSTShape] == 2 && tc[pmS2] == 0) tp[tpSTShape] = 5;
  }
}

// Step 12.
void ClassifySTConvexity(int lead) {
  const double v = Tc(lead)[pmSTConvex];
  Tp(lead)[tpSTConvex] = v >= 5 ? 3 : v <= -5 ? 2 : 1;
}

// Step 13.
void ClassifyTFirst(int lead) {
  TcRow& tc = Tc(lead);
  TpRow& tp = Tp(lead);
  tp[tpTShape] = 7;
  if (C3(lead, 0, pmTPlus) == 0 && C3(lead, 0, pmTMinus) > 0.6) tc[pmTPlus] = 0;
  if (C3(lead, 0, pmTMinus) == 0 && C3(lead, 0, pmTPlus) > 0.6) tc[pmTMinus] = 0;
  const double tPlus = tc[pmTPlus], tMinus = tc[pmTMinus], st = tc[pmST], stt = tc[pmSTT], g = tc[pmSTAngle];
  const bool noAtrialWaves = Arrays().AtrAmp[lead] == 0 || tMinus > 1.4;
  if ((tPlus > 0.4 && tMinus > 0.4 && tMinus > 0.25 * tPlus) || (tMinus >= 0.9 && (tPlus >= 0.9 || (st >= 0.6 && g >= 0))))
    tp[tpTShape] = 4;
  else if (tPlus > 0.8)
    tp[tpTShape] = 2;
  else if (((tMinus >= 0.9 && (stt < -0.55 || stt > 0)) || (tMinus >= 0.8 && (stt < -0.5 || stt > 0)) ||
            (tMinus >= 0.7 && (stt <= -1 || stt > 0))) &&
           noAtrialWaves)
    tp[tpTShape] = 3;
  else if (tPlus < tMinus && tMinus > 0.3)
    tp[tpTShape] = 10;
}

// The diagnoses of the standard list that suppress the 0.2 mm allowance of the flat-T check.
bool SuppressesAllowance(int kd) { return (kd >= 4 && kd <= 7) || kd == 12; }

// Step 14 (and step 5 of the reclassification): a positive T below 1.4 mm small against the R is
// flat; children keep positive T waves in the left chest leads.
void CheckFlatT(int lead) {
  TpRow& tp = Tp(lead);
  const TcRow& tc = Tc(lead);
  const double tPlus = tc[pmTPlus];
  if (tp[tpTShape] != 2 || !(tPlus < 1.4)) return;
  const AnalysisGlobals& g = Glob();
  const double m = (lead == kLeadI || lead == kLeadAVL || lead == kLeadV5 || lead == kLeadV6) ? 12 : 10;
  const bool allowance = !SuppressesAllowance(g.AnIsh.kd1) && !SuppressesAllowance(g.AnIsh.kd2) && tPlus >= 1;
  const double x = allowance ? 0.2 : 0;
  tp[tpTShape] = tc[pmR] / m > tPlus + x ? 7 : 2;
  if (g.AnAge < 17 && lead >= kLeadV4 && lead <= kLeadV6 && tPlus > 0.7) tp[tpTShape] = 2;
  if (g.AnAge < 8 && lead == kLeadV4 && tPlus >= tc[pmTMinus]) tp[tpTShape] = 2;
}

// Step 15.
void ClassifyTSharpnessAndSymmetry(int lead) {
  Tp(lead)[tpTSharp] = Tc(lead)[pmTSharp] > 115 ? 1 : 2;
  Tp(lead)[tpTSymmetry] = std::abs(Tc(lead)[pmTSymmetry]) >= 13 ? 2 : 1;
}

void ClassifyLead(int row, int lead) {
  const bool failed = Arrays().RecogFail[lead][0] != 0;
  MergeRepresentativeCycle(lead, failed);
  const Cycles usable = UsableCycles(row, lead);
  VoteCycleCodes(lead, usable, failed);
  const Cycles selected = SelectCycles(lead, usable);
  const OnsetState state = VoteOnset(lead, selected);
  const Cycles matching = MatchingCycles(lead, selected, state);
  if (!matching.empty()) WriteMedoids(lead, matching);
  else if (failed) {
    Tp(lead)[tpComplex] = 7;
    return;
  }
  ClassifyComplex(lead, state);
  ClassifyRS(lead, matching, failed);
  ClassifyRAndS(lead);
  ClassifyST(lead, usable, failed);
  ClassifySTConvexity(lead);
  ClassifyTFirst(lead);
  CheckFlatT(lead);
  ClassifyTSharpnessAndSymmetry(lead);
}

// Step 1 of the reclassification: atrial waves count as noise only under fibrillation, flutter or
// atrial tachycardia; the tremor always does, by half.
double NoiseLevel(int lead) {
  const Stage4DriverState& d = Stage4();
  const AnalysisArrays& a = Arrays();
  const TcRow& tc = Tc(lead);
  double e = 0;
  if (d.RhythmCand[9] || d.RhythmCand[12] || d.RhythmCand[13] || d.RhythmCand[14])
    e = std::max({a.AtrAmp[lead] / 10.0, tc[pmAFib], a.trep_s / 50.0});
  return std::max(e, tc[pmTremor] / 2);
}

// Steps 2 and 3 of the reclassification.
void RemoveNoise(int lead, double e) {
  TcRow& tc = Tc(lead);
  for (int k : kNoiseColumns) tc[k] = std::abs(tc[k]) <= e ? 0 : tc[k] - std::copysign(e, tc[k]);
  const double r = tc[pmR];
  double& tPlus = tc[pmTPlus];
  if (tPlus >= r) tPlus = std::max(tPlus - e, r / 2);
  else if (tPlus <= r / 7) tPlus = std::min(tPlus + e, r);
}

// Step 4 of the reclassification.
void ClassifyTAgain(int lead) {
  const TcRow& tc = Tc(lead);
  TpRow& tp = Tp(lead);
  const double tPlus = tc[pmTPlus], tMinus = tc[pmTMinus], st = tc[pmST], stt = tc[pmSTT];
  tp[tpTShape] = 7;
  if ((tPlus >= 0.6 && tMinus >= 0.6 && tMinus > 0.25 * tPlus) || (tPlus >= 0.9 && tMinus >= 0.9)) {
    tp[tpTShape] = 4;
  } else if (tPlus <= 0.8) {
    const bool negative = tMinus > 1 || (tMinus >= 0.8 && tMinus + st > 0.6) || (tMinus >= 0.7 && tPlus == 0 && stt <= -1);
    if (negative && (Arrays().AtrAmp[lead] == 0 || tMinus > 1.4)) tp[tpTShape] = 3;
    else if (tPlus < tMinus && tMinus > 0.3) tp[tpTShape] = 10;
  } else {
    tp[tpTShape] = 2;
  }
}

}  // namespace

void ClassifyLeadShapes() {
  const AnalysisGlobals& g = Glob();
  for (int r = 1; r <= g.RowCount; ++r)
    for (int lead : LeadsOfRow(r)) ClassifyLead(r, lead);
}

void ReclassifyTWave() {
  for (int lead = 1; lead <= 12; ++lead) {
    const double e = NoiseLevel(lead);
    if (e <= 0.3) continue;
    RemoveNoise(lead, e);
    ClassifyTAgain(lead);
    CheckFlatT(lead);
  }
}

}  // namespace veltrum
