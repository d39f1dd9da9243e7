/*
 * Finds the most typical lead or cycle for a reference point by voting: each candidate counts the
 * others lying within a tolerance, and the tolerance widens sample by sample until some candidate
 * has enough partners. The tightest agreement therefore wins over a larger but looser one. Leads
 * of one cycle are compared by absolute sample, cycles by their distance from the agreed QRS onset
 * in RowPt6, so that table has to be filled first. Nothing is stored here; the caller gets the
 * choice back, with Chosen 0 when no agreement was reached.
 */
#include "measurement/stage3/agreement.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "archive/debug_log.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/stage3_rows.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }

// ---- Across the leads of a cycle ----

int PartnersNeeded(int k) {
  const bool twelve = Glob().LeadsPerRow == 12;
  if (k == 1 || k == 5) return twelve ? 2 : 1;
  if (k == 6) return twelve ? 5 : 3;
  return twelve ? 3 : 2;
}

bool TakesPart(int lead, int cycle, int k) {
  if (A().RefPts[lead][cycle][k] <= 0 || A().RecogFail[lead][cycle] != 0) return false;
  return !(k == 1 && lead >= 9 && lead <= 11);  // V3 to V5 never place the P onset
}

// The tests of tolerance t on the lead's own signal and parameters.
bool Eligible(int lead, int cycle, int k, int t) {
  // The limits loosen as t grows. For the P onset, t = 3 allows a step of 4.5 signal units and
  // asks for C3[3] of at least 0.8; t = 6 allows 9 units and asks for 0.2.
  if (!TakesPart(lead, cycle, k)) return false;
  const auto& c3 = A().C3[lead][cycle];
  if (k == 1) {
    const int step = SigAt(lead, A().RefPts[lead][cycle][1]) - SigAt(lead, A().RefPts[lead][cycle][6]);
    if (std::abs(step) > 1.5 * t || c3[3] < 1.4 - 0.2 * t) return false;
  }
  if ((k == 15 || k == 18 || k == 20) && !(c3[13] >= 7 - t || c3[14] >= 7 - t)) return false;
  return k != 20 || A().RefPts[lead][cycle][19] > 0;
}

// A partner's point 1, 5 or 6 may lie up to 2t - 1 samples later but only t - 1 samples earlier.
bool Near(int k, int d, int t) {
  // The test is one-sided, which favours the earlier point: with t = 3, a lead at 100 counts a
  // partner at 104 (d = -4), but the lead at 104 does not count the one at 100 (d = 4).
  if (k == 1 || k == 5 || k == 6) return -2 * t < d && d < t;
  return -2 * t < d && d < 2 * t;
}

}  // namespace

AgreementChoice AgreePointAcrossLeads(int row, int cycle, int k) {
  const int perRow = Glob().LeadsPerRow;
  const int q = PartnersNeeded(k);
  int taking = 0;
  for (int c = 1; c <= perRow; ++c) taking += TakesPart(RowLead(row, c), cycle, k) ? 1 : 0;
  AgreementChoice best;
  // A candidate is not its own partner, so q partners need at least q + 1 leads.
  if (taking <= q) return best;
  for (int t = 3; t <= 6 && best.Chosen == 0; ++t) {
    CheckedArray<bool, 1, 12> eligible{};
    for (int c = 1; c <= perRow; ++c) eligible[c] = Eligible(RowLead(row, c), cycle, k, t);
    for (int c = 1; c <= perRow; ++c) {
      if (!eligible[c]) continue;
      const int lead = RowLead(row, c);
      const int own = A().RefPts[lead][cycle][k];
      int count = 0;
      for (int m = 1; m <= perRow; ++m)
        if (m != c && eligible[m] && Near(k, own - A().RefPts[RowLead(row, m)][cycle][k], t)) ++count;
      if (count < q) continue;
      bool take = count > best.Count;
      // With 4 partners for J at 110, a J at 114 takes over with 3 partners, while an earlier J
      // would need 9.
      if (k == 13) {
        // The J point prefers a later J with more than half the partners of the one chosen so far.
        take = count > 2 * best.Count ||
               (best.Chosen != 0 && count > best.Count / 2.0 && own > A().RefPts[best.Chosen][cycle][13]);
      }
      if (take) best = {lead, count};
    }
  }
  return best;
}

// ---- Across the cycles of a row ----

namespace {

const RowArr30& RowPoint(int k) {
  const AnalysisArrays& a = A();
  switch (k) {
    case 1: return a.RowPt1;
    case 13: return a.RowPt13;
    case 15: return a.RowPt15;
    case 18: return a.RowPt18;
    default: return a.RowPt20;
  }
}

void TraceCycleOffsets(int row, int k, const RowArr30& point) {
  if (Glob().TraceStage3b <= 0) return;
  FDebug().AddLine(Ansi("точка ") + std::to_string(k) + Ansi(" по циклам "));
  std::string line;
  for (int c = 1; c <= Stage3CycleCount(row); ++c)
    if (A().Eks[row][c] == 0 && point[row][c] > 0)
      line += std::to_string(c) + "=" + std::to_string(std::abs(A().RowPt6[row][c] - point[row][c])) + "  ";
  FDebug().AddLine(line);
}

}  // namespace

AgreementChoice AgreePointAcrossCycles(int row, int k) {
  const RowArr30& point = RowPoint(k);
  TraceCycleOffsets(row, k, point);
  CheckedArray<int, 1, kStage3Cycles> cycles{}, offset{};
  int n = 0;
  for (int c = 1; c <= Stage3CycleCount(row); ++c) {
    if (A().Eks[row][c] != 0 || point[row][c] <= 0) continue;
    ++n;
    cycles[n] = c;
    // Negative for points after the onset; only differences between cycles matter, so the sign is
    // harmless.
    offset[n] = A().RowPt6[row][c] - point[row][c];
  }
  AgreementChoice best;
  for (int t = 2; t <= 9 && best.Chosen == 0; ++t) {
    for (int i = 1; i <= n; ++i) {
      int count = 0;
      for (int j = 1; j <= n; ++j) count += j != i && std::abs(offset[i] - offset[j]) < t ? 1 : 0;
      // With n = 5 the P onset needs all 4 other cycles, any other point 3. Below five cycles the
      // P onset cannot reach its share.
      const bool enough = k == 1 ? count >= 0.8 * n : count >= n / 2.0;
      // The strict comparison keeps the earliest cycle on a tie.
      if (count > best.Count && enough) best = {cycles[i], count};
    }
  }
  return best;
}

AgreementChoice AgreeCyclesInLead(int row, int lead, int t, int n, bool secondSweep) {
  const AnalysisArrays& a = A();
  CheckedArray<int, 1, kStage3Cycles> cycles{}, offset{};
  int taking = 0;
  for (int c = 1; c <= Stage3CycleCount(row); ++c) {
    if (a.RecogFail[lead][c] != 0) continue;
    const int p = a.RefPts[lead][c][t], onset = a.RowPt6[row][c];
    // Also drops absent points, which are stored as 0.
    if (p <= onset) continue;
    if (t == 9 && !secondSweep && !(a.RefPts[lead][c][11] == 0 && a.P3[lead][c][6] != 6)) continue;
    ++taking;
    cycles[taking] = c;
    offset[taking] = p - onset;
  }
  AgreementChoice best;
  const int widest = secondSweep ? 9 : 4;
  // Differences must be below s, so s = 1 accepts only equal distances and s = 4 up to 3 samples.
  for (int s = 1; s <= widest && best.Chosen == 0; ++s) {
    for (int i = 1; i <= taking; ++i) {
      int count = 0;
      for (int j = 1; j <= taking; ++j) count += j != i && std::abs(offset[i] - offset[j]) < s ? 1 : 0;
      // n comes from the caller and may exceed the cycles taking part here; four partners suffice
      // even when half of n is more, as with n = 20.
      if ((count >= n / 2.0 || count > 3) && count > best.Count) best = {cycles[i], count};
    }
  }
  return best;
}

}  // namespace veltrum
