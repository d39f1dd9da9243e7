// CountConfirmedWaves: the P waves that the T-onset rules found hidden in the ST-T of single leads, and
// the cycles' own P waves, confirmed or not by the leads of the row.
#include <cmath>
#include <cstdlib>

#include "measurement/stage3/agreement.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/stage3_rows.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }

constexpr int kNoOnset = 2700;

struct HiddenPLeads {
  CheckedArray<bool, 1, 12> IsHiddenPLead{};
  int Count = 0;  ///< h: leads with a hidden P in more than one recognised cycle
  CheckedArray<int, 1, 12> TypPPlus{}, TypPMinus{};  ///< typical P+ and P- in signal units
};

// Step 1: a lead with a sizeable hidden P in more than one of its recognised cycles.
void FindHiddenPLeads(HiddenPLeads& h) {
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
      const int lead = RowLead(r, c);
      int m = 0;
      for (int k = 1; k <= Stage3CycleCount(r); ++k)
        m += A().RecogFail[lead][k] == 0 && A().PApexInT[lead][k] > 0 && A().PAmpInT[lead][k] > 3 ? 1 : 0;
      if (m > 1 && !h.IsHiddenPLead[lead]) {
        h.IsHiddenPLead[lead] = true;
        ++h.Count;
      }
    }
}

// Step 2: the typical QRS-onset-to-T-end distance of the cycles without hidden P waves; 0 with fewer
// than 3 such cycles.
int TypicalTEnd(const HiddenPLeads& h) {
  int sum = 0, count = 0;
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 1; k <= Stage3CycleCount(r); ++k) {
      if (A().Eks[r][k] != 0 || A().RowPt6[r][k] <= 0 || A().RowPt18[r][k] <= 0) continue;
      int withP = 0;
      bool hiddenLead = false;
      for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
        const int lead = RowLead(r, c);
        if (A().PApexInT[lead][k] <= 0) continue;
        ++withP;
        hiddenLead = hiddenLead || h.IsHiddenPLead[lead];
      }
      if (withP >= 2 || hiddenLead) continue;
      ++count;
      sum += A().RowPt18[r][k] - A().RowPt6[r][k];
    }
  return count >= 3 ? RoundHalfEven(static_cast<double>(sum) / count) : 0;
}

// Step 3: the medoid P+ (or P-) of the lead's cycles with a P wave, x 10 in signal units.
int TypicalPAmplitude(int lead, int param) {
  const int r = Glob().LeadsPerRow == 12 || lead <= 3 || (lead >= 7 && lead <= 9) ? 1 : 2;
  const AnalysisArrays& a = A();
  const auto qualifies = [&](int k) {
    return a.Eks[r][k] == 0 && a.RowPt6[r][k] > 0 && a.RecogFail[lead][k] == 0 && a.C3[lead][k][3] > 0.4;
  };
  int bestCycle = 0;
  double bestSum = 0;
  for (int k = 1; k <= Stage3CycleCount(r); ++k) {
    if (!qualifies(k)) continue;
    double sum = 0;
    for (int j = 1; j <= Stage3CycleCount(r); ++j)
      if (j != k && qualifies(j)) sum += std::abs(a.C3[lead][k][param] - a.C3[lead][j][param]);
    if (bestCycle == 0 || sum < bestSum) {
      bestCycle = k;
      bestSum = sum;
    }
  }
  return bestCycle == 0 ? 0 : RoundHalfEven(10 * a.C3[lead][bestCycle][param]);
}

struct HiddenPCycle {
  int Confirming = 0;      ///< a
  int ApexSum = 0;
  int LateOnsets = 0;      ///< p
  int FirstOnset = kNoOnset;  ///< u
  int MatchingTypical = 0; ///< g
  int Large = 0;           ///< confirming leads whose hidden wave is at least their typical P+
};

HiddenPCycle CollectHiddenP(int r, int k, const HiddenPLeads& h) {
  const AnalysisArrays& a = A();
  HiddenPCycle s;
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    const int lead = RowLead(r, c);
    const int apex = a.PApexInT[lead][k], amp = a.PAmpInT[lead][k];
    if (apex <= 0 || amp < 4) continue;
    const bool limbOrOuterChest = lead <= 8 || lead == 12;
    const bool smallT = a.C3[lead][k][13] < 5.0 && a.C3[lead][k][14] < 5.0;
    if (!(limbOrOuterChest || smallT || a.Xt[r][k] - apex <= 15)) continue;
    ++s.Confirming;
    s.ApexSum += apex;
    const int onset = a.POnsetInT[lead][k];
    if (onset > a.RowPt13[r][k] && apex > a.RowPt6[r][k] + 75) {
      ++s.LateOnsets;
      s.FirstOnset = std::min(s.FirstOnset, onset);
    }
    const int plus = h.TypPPlus[lead];
    if (plus > 0 && amp >= plus) ++s.Large;
    if (h.IsHiddenPLead[lead] && plus >= 2 * h.TypPMinus[lead] && 0.4 * plus < amp && amp < 1.5 * plus)
      ++s.MatchingTypical;
  }
  return s;
}

// Leads whose T (or U) end before the next QRS rises towards it more gently from the hidden P onset u
// than from their own end: they speak against cutting the T at u.
int LeadsAgainstCut(int r, int k, int u) {
  const AnalysisArrays& a = A();
  if (k >= Stage3CycleCount(r) || a.Eks[r][k + 1] != 0 || a.RowPt6[r][k + 1] <= 0) return 0;
  const int next = a.RowPt6[r][k + 1];
  int against = 0;
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    const int lead = RowLead(r, c);
    const int p20 = a.RefPts[lead][k][20], p18 = a.RefPts[lead][k][18];
    if (!(p20 > u || p18 > u)) continue;
    const int e = u < p20 ? p20 : p18;
    if (e >= next) continue;
    const double fromU = SlopeOf(u, EcgAt(lead, u), next, EcgAt(lead, next));
    const double fromE = SlopeOf(e, EcgAt(lead, e), next, EcgAt(lead, next));
    if (std::abs(fromU) > std::abs(fromE) + 0.2) ++against;
  }
  return against;
}

void CutTEnd(int r, int k, int u) {
  AnalysisArrays& a = A();
  a.Xt[r][k] = static_cast<std::int16_t>(u);
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    auto& pts = a.RefPts[RowLead(r, c)][k];
    if (!(pts[20] > u || pts[18] > u)) continue;
    pts[20] = pts[18] = static_cast<std::int16_t>(u);
    pts[19] = 0;
  }
}

// Step 4 for one cycle.
void ConfirmHiddenP(int r, int k, const HiddenPLeads& h, int t0) {
  AnalysisArrays& a = A();
  const HiddenPCycle s = CollectHiddenP(r, k, h);
  const bool counts = s.Confirming > 2 || (s.Confirming > 1 && s.MatchingTypical > 0) ||
                      (s.Confirming > 0 && h.Count > 1);
  if (!counts) return;
  a.RowPInTMark[r][k] = 1;
  if (s.Large > s.Confirming / 2.0) a.RowPInTLarge[r][k] = 1;
  std::int16_t& expUEnd = RecogCtx().ExpUEnd;
  expUEnd = static_cast<std::int16_t>(t0 > 0 ? a.RowPt6[r][k] + t0 : 0);
  const int u = s.FirstOnset;
  const bool mayCut = s.LateOnsets > 0 && ((t0 > 0 && u >= expUEnd - 5) ||
                                           (t0 == 0 && u < kNoOnset && u >= a.RowPt18[r][k] - 30));
  if (mayCut && LeadsAgainstCut(r, k, u) < 2) {
    CutTEnd(r, k, u);
    return;
  }
  a.RowPApexInT[r][k] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(s.ApexSum) / s.Confirming));
}

// Step 5 for one cycle: the P wave of the cycle, judged in the leads whose previous complex ended
// with a U (or T) end.
void ConfirmOwnP(int r, int k) {
  AnalysisArrays& a = A();
  int n = 0, rejecting = 0, confirming = 0, steep = 0;
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    const int lead = RowLead(r, c);
    const auto& pts = a.RefPts[lead][k];
    const int prevEnd = a.RefPts[lead][k - 1][20];
    if (a.RecogFail[lead][k] != 0 || prevEnd <= 0) continue;
    ++n;
    if (pts[1] <= 0) continue;
    const int to = pts[5] > 0 ? pts[5] : pts[6];
    const int step = EcgAt(lead, pts[1]) - EcgAt(lead, to);
    const int length = to - pts[1];
    const double pAmp = a.C3[lead][k][3];
    const double rate = length > 0 ? 10 * pAmp / length : 0;
    const auto& prev = a.C3[lead][k - 1];
    if (!((prev[13] > 1.4 || prev[14] > 1.4) && (pAmp >= 0.5 || std::abs(step) > 4))) continue;
    const bool farFromPrevEnd = prevEnd < pts[1] - 10 && (prevEnd < pts[1] - 20 || std::abs(step) < 5);
    const bool longWithLateApexes = length > 40 && pts[4] > pts[1] + 20 && pts[3] > pts[1] + 20;
    if (farFromPrevEnd || longWithLateApexes || rate <= 0.2) {
      ++rejecting;
      continue;
    }
    ++confirming;
    if ((pts[5] > 0 && std::abs(step) > 3) || std::abs(step) > 6) ++steep;
  }
  if (confirming > 0.5 * n || (confirming > 1 && rejecting <= 0.5 * confirming)) {
    a.RowPConfirmed[r][k] = 1;
    if (steep > 0.5 * confirming) a.RowPSteep[r][k] = 1;
  }
}

}  // namespace

void CountConfirmedWaves() {
  HiddenPLeads h;
  FindHiddenPLeads(h);
  const int t0 = TypicalTEnd(h);
  for (int lead = 1; lead <= 12; ++lead) {
    h.TypPPlus[lead] = TypicalPAmplitude(lead, 1);
    h.TypPMinus[lead] = TypicalPAmplitude(lead, 2);
  }
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 1; k <= Stage3CycleCount(r); ++k)
      if (A().Eks[r][k] == 0 && A().RowPt6[r][k] > 0) ConfirmHiddenP(r, k, h, t0);
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 2; k <= Stage3CycleCount(r); ++k)
      if (A().Eks[r][k] == 0 && A().RowPt6[r][k] > 0) ConfirmOwnP(r, k);
}

}  // namespace veltrum
