/*
 * Carries out single steps of the stage-4 analysis, which return nothing and pass results on
 * through shared arrays and state objects. The blocked-P vote reduces the positions found in the
 * leads to one position per row and cycle. The AV-block step scans the cycles of each row, then
 * turns the count and the PQ change into rhythm candidates. The other steps mainly call measuring
 * routines in a fixed order and store what follows from them.
 */
#include "interpretation/analysis/stage4_steps.h"

#include <cstdlib>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction.h"
#include "interpretation/analysis/av_conduction_state.h"
#include "interpretation/analysis/avg_complex_meas.h"
#include "interpretation/analysis/axis_features.h"
#include "interpretation/analysis/lead_shapes.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

// Leads of the row (all of them, not only the P leads) whose blocked P, or whose P in the previous T,
// lies within 16 samples of lead n's blocked P.
int AgreeingLeads(int row, int c, int n) {
  const AnalysisArrays& a = Arrays();
  const int pos = a.PPosBlocked[n][c];
  int count = 0;
  for (int m : LeadsOfRow(row))
    if ((m != n && std::abs(pos - a.PPosBlocked[m][c]) < 17) || (c > 1 && std::abs(pos - a.PApexInT[m][c - 1]) < 17))
      ++count;
  return count;
}

void VoteCycle(int row, int c) {
  AnalysisArrays& a = Arrays();
  int found = 0;
  for (int n : LeadsOfRow(row)) {
    if (!IsPLead(n)) continue;
    if (a.PPosBlocked[n][c] == 0 && c > 1) FindBlockedP(row, c, n);
    if (a.PPosBlocked[n][c] > 0) ++found;
  }
  // Leaves the table entry at the 0 that VoteBlockedP filled in beforehand.
  if (found == 0) return;
  std::int16_t& agreed = Stage4().RowBlockedP[row][c];
  int best = 0, weak = 0;
  for (int n : LeadsOfRow(row)) {
    if (!IsPLead(n)) continue;
    if (a.PPosBlocked[n][c] < 1) {
      if (c > 1 && a.PApexInT[n][c - 1] == 0 && a.C3[n][c][pmP] > 1.3) ++weak;
      continue;
    }
    const int count = AgreeingLeads(row, c, n);
    // Strictly greater, so on a tie the first lead in row order keeps its position.
    if (count > best) {
      best = count;
      agreed = a.PPosBlocked[n][c];
    }
  }
  // One agreeing lead is outvoted by two weak leads; two agreeing leads stand however many weak
  // ones there are.
  if (best < 1 || (best < 2 && weak > 1)) agreed = 0;
}

}  // namespace

void MeasureAvgComplexes() {
  AnalysisGlobals& g = Glob();
  if (!g.VerificationMode) {
    MeasureAvgComplex(0);
    return;
  }
  for (int n = 1; n <= 12; ++n)
    for (int k = 1; k <= 29; ++k) g.CurMeas.TC[n][k] = Arrays().C3[n][0][k];
}

void VoteBlockedP() {
  FillAll(Stage4().RowBlockedP, std::int16_t{0});
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= Arrays().Cikl[r]; ++c) VoteCycle(r, c);
}

void ClassifyShapesAndQT() {
  ClassifyLeadShapes();
  AverageQT();
  AnalysisGlobals& g = Glob();
  // Seconds to samples at 250 per second: 0.4 s gives 100. Without a positive interval the earlier
  // length stays.
  if (g.AvgIntervalSec > 0) g.QTNormSamples = static_cast<std::int16_t>(RoundHalfEven(g.AvgIntervalSec * 250));
}

void FindAVBlockCandidates() {
  const AnalysisArrays& a = Arrays();
  if (!(a.Css < 65)) return;
  auto& cand = Stage4().RhythmCand;
  for (int r = 1; r <= Glob().RowCount; ++r) {
    std::int16_t n = 0;
    // Restarted per row because the choice below reads it for this row alone, while BlockedBeats
    // accumulates over the rows.
    AvConduction().RowBlockedBeats = 0;
    for (int c = 2; c <= a.Cikl[r]; ++c) CheckAVConduction(r, c, 1, n);
    const int izm = Migration().IzmPq;  // as the examination of the row left it
    const bool varying = a.macss - a.micss > 0.1 * a.Css || a.Css <= 50;
    // More than three beats suffice alone. Fewer need a rate below 55 and varying RR: n = 2, Css =
    // 52 and a spread of 6 qualify, since 6 > 5.2. A single beat also needs a PQ change.
    const bool qualifies = n > 3 || ((n > 1 || (n == 1 && izm != 0)) && a.Css < 55 && varying);
    if (!qualifies) continue;
    if (!a.Ar_w) {
      if (izm != 0) cand[6] = 1;
      else if ((a.Css < 55 && n > 2) || AvConduction().RowBlockedBeats > 1) cand[8] = 1;
    } else if (izm == 0) {
      cand[8] = 1;
    } else if (izm == 1 || izm == 3) {
      cand[6] = 1;
    } else if (izm == 2) {
      cand[10] = 1;
    }
    AvConduction().BlockedBeats = static_cast<std::uint8_t>(AvConduction().BlockedBeats + n);
  }
}

void ComputeLateFeatures() {
  ComputeAxisQrs();
  ReclassifyTWave();
  ClassifyHeartRate();
}

}  // namespace veltrum
