// The rhythm classifier, steps 1 to 4: arrhythmia grade and Wenckebach sinoatrial block, RR regularity,
// the leads with clear regular P waves and the review of the migration candidates.
#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/fibrillation_steps.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_migration.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum::fib {
namespace {

using pwave::Trace;
using pwave::TraceOn;


// MigMark of cycles past the per-cycle table (cycle Cikl + 1 at the cap) reads as none.
int MigMarkAt(int r, int t) { return t >= 1 && t <= pwave::kMaxCycles ? Migration().MigMark[r][t] : 0; }

// The three intervals before cycle c shorten while the one after it is long.
bool WenckebachIntervals(int r, int c) {
  return RR(r, c - 1) < RR(r, c - 2) - 20 && RR(r, c - 2) < RR(r, c - 3) - 20 && RR(r, c) > RR(r, c - 3) + 20;
}

bool WenckebachPattern(int r, int c) {
  if (!(Eks(r, c) < 2 && Arit(r, c) == 5)) return false;
  for (int t = c - 3; t <= c + 1; ++t)
    if (MigMarkAt(r, t) > 0) return false;
  return WenckebachIntervals(r, c);
}

void TraceRowCodes(int r) {
  Trace("istl=" + std::to_string(r) + " Arit:");
  std::string line;
  for (int c = 1; c <= A().Cikl[r]; ++c) line += "     " + std::to_string(c) + "-" + std::to_string(Arit(r, c));
  Trace(line);
}

// ---- Step 2 ----

// Per row: the sum and count of the pure normal intervals that may form the row's normal RR.
struct RowSums {
  int sum = 0, count = 0;
};

struct RRRange {
  int minRR = 900, maxRR = 0;
};

// Cycles coded 1 or 4 and coded 1 in row r.
void CountEctopic(int r, RhythmTally& t) {
  for (int c = 1; c <= A().Cikl[r]; ++c) {
    if (Eks(r, c) == 1 || Eks(r, c) == 4) ++t.ext;
    if (Eks(r, c) == 1) ++t.sv;
  }
}

// The two tests of one interval against its neighbour: Ar_w beyond 62 samples, RRIrreg beyond 35 or 10 %.
void CompareNeighbours(int rr, int other) {
  if (rr + 62 < other) A().Ar_w = 1;
  if (rr + 35 < other || rr < 0.9 * other) Fibrillation().RRIrreg = true;
}

void NormalPair(int r, int c, RowSums& s, RRRange& range) {
  if (Arit(r, c) == 0 || (Arit(r, c) == 8 && RR(r, c - 1) < 300)) {
    s.sum += RR(r, c - 1);
    ++s.count;
  }
  CompareNeighbours(RR(r, c - 1), RR(r, c));
  if (Arit(r, c) == 1 || Arit(r, c) == 5 || Arit(r, c) == 7) Fibrillation().RRIrreg = true;
  range.minRR = std::min(range.minRR, RR(r, c - 1));
  range.maxRR = std::max(range.maxRR, RR(r, c - 1));
  if (Eks(r, c + 1) != 0) return;
  CompareNeighbours(RR(r, c), RR(r, c - 1));
  if (Arit(r, c) == 6 || Arit(r, c) == 8) Fibrillation().RRIrreg = true;
}

// One pass of steps 2a to 2d.
RRRange MeasureRegularity(RhythmTally& t) {
  A().Ar_w = 0;
  Fibrillation().RRIrreg = false;
  t.ext = t.sv = t.pairs = t.normal = 0;
  RRRange range;
  RowSums total;
  for (int r = 1; r <= Glob().RowCount; ++r) {
    CountEctopic(r, t);  // the row's own cycles count from its start
    RowSums s;
    for (int c = 2; c <= A().Cikl[r] - 1; ++c) {
      if (Eks(r, c) == 0) ++t.normal;
      if (Eks(r, c) != 0 || Eks(r, c - 1) != 0) continue;
      ++t.pairs;
      NormalPair(r, c, s, range);
    }
    if (t.ext > 1 && s.count > 1) {
      A().RR_[r] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(s.sum) / s.count));
      total.sum += s.sum;
      total.count += s.count;
    }
  }
  if (total.count > 1) {
    A().R_R = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(total.sum) / total.count));
    A().Css = static_cast<std::int16_t>(RoundHalfEven(15000.0 / A().R_R));
  }
  if (range.minRR + 30 < range.maxRR) {
    if (range.minRR < 0.85 * range.maxRR) Fibrillation().RRIrreg = true;
    if (range.minRR < 0.8 * range.maxRR) A().Ar_w = 1;
  }
  return range;
}

// Step 2e: a child's supraventricular extrasystole whose following intervals are not shortened becomes
// normal. True when a cycle changed.
bool ReviewChildExtrasystoles(const RhythmTally& t, const RRRange& range) {
  if (t.sv == 0 || Glob().AnAge > 18) return false;
  if (Glob().AnAge <= 7 && range.minRR + 20 < range.maxRR && range.minRR < 0.9 * range.maxRR)
    Fibrillation().RRIrreg = true;
  bool changed = false;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= A().Cikl[r] - 1; ++c) {
      if (Eks(r, c) != 1 || Eks(r, c + 1) != 0 || MigMarkAt(r, c) != 0) continue;
      const bool next = RR(r, c + 1) > 0.95 * RR(r, c) || (RR(r, c + 1) > 0.8 * RR(r, c) && Fibrillation().RRIrreg);
      if (RR(r, c) > 0.7 * A().RR_[r] && RR(r, c - 1) > 0.7 * RR(r, c) && next) {
        A().Eks[r][c] = 0;
        changed = true;
      }
    }
  return changed;
}

// ---- Step 3 ----

bool ConsideredForClearP(int n) {
  const bool candidate = IsPLead(n) || TC(n, pmPPlus) >= 1.5 ||
                         (TC(n, pmPQ) > 0 && A().R_R > 250 * (TC(0, pmQT) + TC(n, pmPQ)) + 50);
  return candidate && TC(n, pmPPlus) >= 0.4;
}

bool ClearRegularP(int r, int n) {
  int all = 0, weak = 0, clear = 0;
  for (int c = 2; c <= pwave::CycleCount(r); ++c) {
    if (Eks(r, c) != 0 || A().RecogFail[n][c] != 0) continue;
    ++all;
    if (!(Eks(r, c - 1) == 0 || RR(r, c - 1) > 0.8 * A().R_R)) continue;
    const double p = C3(n, c, pmPPlus);
    if (p < 0.4 || A().P3[n][c][pwave::kCodeAtrialWaves] != 0 || (p < 0.6 && C3(n, c, pmPDur) == 0)) ++weak;
    if (p > 0.6 && C3(n, c, pmPDur) > 0.04 && pwave::Under(std::abs(C3(n, c, pmPQ) - C3(n, 0, pmPQ)), 0.06)) ++clear;
  }
  return (clear > 1 && clear > 0.4 * all && 2 * weak < clear) ||
         (weak <= 2 && (weak < 2 || A().Cikl[r] > 10) && weak + 1 < clear);
}

}  // namespace

bool Cand(int k) { return Stage4().RhythmCand[k] != 0; }
void Raise(int k) { Stage4().RhythmCand[k] = 1; }
void Drop(int k) { Stage4().RhythmCand[k] = 0; }

std::string CandidatesLine() {
  std::string line = "Ar ";
  for (int k = 0; k <= 15; ++k) line += "   " + std::to_string(Stage4().RhythmCand[k]);
  return line;
}

void GradeArrhythmia() {
  TMeasRec& m = Glob().CurMeas;
  std::uint8_t& counter = Stage4().RhythmCand[11];
  for (int r = 1; r <= Glob().RowCount; ++r) {
    if (TraceOn()) TraceRowCodes(r);
    for (int c = 1; c <= A().Cikl[r]; ++c)
      if (Arit(r, c) != 0) {
        m.Tp0[ftArrhythmia] = 2;
        Raise(1);
      }
    if (A().Ar_w) m.Tp0[ftArrhythmia] = 3;
    for (int c = 4; c <= A().Cikl[r]; ++c)
      if (WenckebachPattern(r, c)) counter = static_cast<std::uint8_t>(counter + 1);
  }
  if (counter <= 1) {
    counter = 0;
    return;
  }
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 4; c <= A().Cikl[r]; ++c)
      if (Eks(r, c) == 1 && Arit(r, c) == 1 && WenckebachIntervals(r, c)) A().Eks[r][c] = 0;
}

void EvaluateRRRegularity(RhythmTally& t) {
  while (ReviewChildExtrasystoles(t, MeasureRegularity(t))) {
  }
  if (A().Ar_w) Glob().CurMeas.Tp0[ftArrhythmia] = 3;
}

int CountClearPLeads() {
  int amerc = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int n : LeadsOfRow(r))
      if (ConsideredForClearP(n) && ClearRegularP(r, n)) ++amerc;
  return amerc;
}

void ReviewMigration() {
  FindMigrationEpisode();
  if (!(A().macss - A().micss < 0.05 * A().micss && Stage4().PAmpTotal > 1.9)) return;
  Drop(2);
  if (Cand(4)) {
    Drop(4);
    Raise(2);
  }
}

}  // namespace veltrum::fib
