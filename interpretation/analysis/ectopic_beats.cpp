/*
 * Refines the cycle codes in Eks once wide cycles have been marked 4: they can become transient
 * block or WPW (7, 8, 9), aberrant (5), or part of a supraventricular (2) or ventricular (6)
 * episode. Each public search walks the rows, tests cycles through per-lead votes and rewrites Eks
 * in place, so a later search sees the codes an earlier one left. Shape comparisons pass through
 * the shared EctopyState: SegmentDeviation leaves its result in SegDev, and RefSegDev must be
 * filled for a reference cycle before CompareQrsWithTemplate is called with it. Episode results go
 * to EpisodeCand and the episode heart rate.
 */
#include "interpretation/analysis/ectopic_beats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/number_format.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using pwave::Trace;
using pwave::TraceOn;

int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }
std::string I(int v) { return std::to_string(v); }
double TC(int n, int col) { return Glob().CurMeas.TC[n][col]; }
double C3(int n, int c, int col) { return Arrays().C3[n][c][col]; }
int Eks(int r, int c) { return Arrays().Eks[r][c]; }
int RR(int r, int k) { return Arrays().RR[r][k]; }
// Returned as double so that fractions of the lead count are not truncated: with 6 leads a quarter
// is 1.5, so "more than a quarter" means at least 2 leads.
double LeadsPerRow() { return Glob().LeadsPerRow; }

// ---- Grades of one value against its reference (amplitudes of the comparison, in mm).

int GradeRise(double g, double f) {
  // Later tests override earlier ones, so the strongest grade that applies wins. With g = 9 and f
  // = 4 the first test gives 1, then 9 > 2 * 4 raises it to 2, and the difference of 5 is too
  // small for 3. The sign tells larger from smaller.
  const double h = g - f;
  int grade = 0;
  if (g > 1.3 * f && h > 4) grade = 1;
  if ((g > 1.6 * f && h > 8) || g > 2 * f) grade = 2;
  if (g > 2 * f && h > 12) grade = 3;
  if (g < f / 1.4 && std::abs(h) > 4) grade = -1;
  if ((g < f / 2 && std::abs(h) > 8) || g < f / 3) grade = -2;
  if (g < f / 3 && std::abs(h) > 12) grade = -3;
  return grade;
}

// Step 2 of the comparison: the ST-T grade from the reference deviation u and the cycle's s.
int GradeSegment(int u, int s) {
  // Opposite signs are graded first: u = 20, s = -40 differ by 60 and give -1, while u = 50, s =
  // -70 differ by 120 and give -2. With the same direction only a difference above 60 counts, and
  // the sign says whether the cycle deviates less or more than the reference.
  const int d = u - s;
  if ((u > 10 && s < -30) || (u < -10 && s > 30)) return std::abs(d) < 111 ? -1 : -2;
  if (std::abs(d) > 60) return std::abs(s) < std::abs(u) ? -1 : 1;
  return 0;
}

// Grade 0..3 of a cycle's value h against the lead mean f (sample units), q the first factor.
int GradeAgainstMean(double h, double f, double q) {
  // A ratio and an absolute distance must both be exceeded, so small means do not produce grades
  // from small changes. For f = 100 and q = 1.2, h = 140 gives 1 and h = 170 gives 2; grade 3 on
  // the high side needs h above 200.
  int a = 0;
  if ((h > q * f && h > f + 35) || (h < f / q && h < f - 30)) a = 1;
  if (a == 1 && (h > 1.6 * f || h < f / 1.6) && std::abs(h - f) > 50) a = 2;
  if ((h > 2 * f || h < f / 2) && std::abs(h - f) > 70) a = 3;
  return a;
}

// Relies on the lead numbering, in which the chest leads start at V1 and follow all the limb
// leads.
bool IsChestLead(int n) { return n >= kLeadV1; }

// The bundle-branch pattern of lead n in cycle c: a broad notched R (RS code 6, or 5 with the second R
// near the first), an R at least twice the S, and a discordant T; with needR also an R above 1.8 mm.
bool BundleBranchPattern(int n, int c, bool needR) {
  const AnalysisArrays& a = Arrays();
  if (a.RecogFail[n][c] != 0) return false;
  const double r = C3(n, c, pmR);
  if (needR && !(r > 1.8)) return false;
  const int rs = a.P3[n][c][tpRSShape];
  const bool notched = rs == 6 || (rs == 5 && C3(n, c, pmR1) - 8 < C3(n, c, pmR2));
  return notched && r / 2 > C3(n, c, pmS2) && C3(n, c, pmTMinus) > C3(n, c, pmTPlus);
}

bool IsRightLead(int n) { return n == kLeadV1 || n == kLeadV2; }
bool IsLeftLead(int n) { return n == kLeadI || n == kLeadAVL || n == kLeadV5 || n == kLeadV6; }

int PatternLeads(int row, int c, bool (*inSet)(int), bool needR) {
  int k = 0;
  for (int n : LeadsOfRow(row))
    if (inSet(n) && BundleBranchPattern(n, c, needR)) ++k;
  return k;
}

// With needRecognised false, leads whose recognition failed in this cycle are counted too.
int WpwLeads(int row, int c, bool needRecognised) {
  int k = 0;
  for (int n : LeadsOfRow(row))
    if ((!needRecognised || Arrays().RecogFail[n][c] == 0) && Arrays().P3[n][c][tpWPW] == 2) ++k;
  return k;
}

// ---- Transient blocks.

bool NotPremature(int r, int c) {
  const double rr = Arrays().R_R;
  // RR(r, k) is the interval from cycle k to k + 1, so the first cycle has no preceding interval
  // and passes. For a normal RR of 200 the preceding interval must reach 184, or only 160 when the
  // following one is at most 200.
  const bool before = c == 1 || RR(r, c - 1) >= 0.92 * rr || (RR(r, c) <= rr && RR(r, c - 1) >= 0.8 * rr);
  const bool after = c == Arrays().Cikl[r] || RR(r, c) >= 0.8 * rr;
  return before && after && RR(r, c) <= 1.08 * rr && Migration().MigMark[r][c] <= 0;
}

// WPW is tested before the bundle-branch patterns, so a cycle that shows both gets 9. The right
// pattern needs two leads, the left one only a single lead. Cycles that match none keep code 4.
void MarkTransientBlocks() {
  AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c) {
      if (a.Eks[r][c] != 4 || !NotPremature(r, c)) continue;
      if (WpwLeads(r, c, true) > LeadsPerRow() / 4) a.Eks[r][c] = 9;
      else if (PatternLeads(r, c, IsRightLead, true) > 1) a.Eks[r][c] = 7;
      else if (PatternLeads(r, c, IsLeftLead, true) > 0) a.Eks[r][c] = 8;
    }
}

bool AnyCode(int code) {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c)
      if (Eks(r, c) == code) return true;
  return false;
}

// Step 2: every transient-block code becomes the most frequent one; the common code (0 = none).
int UnifyTransientCodes() {
  AnalysisArrays& a = Arrays();
  int k7 = 0, k8 = 0, k9 = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c) {
      const int e = Eks(r, c);
      k7 += e == 7;
      k8 += e == 8;
      k9 += e == 9;
    }
  const int kinds = (k7 > 0) + (k8 > 0) + (k9 > 0);
  if (kinds == 0) return 0;
  if (kinds == 1) return k7 > 0 ? 7 : k8 > 0 ? 8 : 9;
  // With no single most frequent code, 9 wins if it occurs at all. Otherwise 7 and 8 are tied, k
  // stays 0 and the loop below returns all these cycles to 4; for example two 7s and two 8s all
  // become 4 again.
  int k = 0;
  if (k7 > k8 && k7 > k9) k = 7;
  else if (k8 > k7 && k8 > k9) k = 8;
  else if (k9 > k7 && k9 > k8) k = 9;
  else if (k9 > 0) k = 9;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c)
      if (Eks(r, c) >= 7) a.Eks[r][c] = static_cast<std::uint8_t>(k == 0 ? 4 : k);
  return k;
}

// ---- Aberrancy.

// Step 1: the T of the preceding cycle is deformed by a hidden P.
bool DeformedPrecedingT(int r, int c) {
  const AnalysisArrays& a = Arrays();
  if (!(a.X6[r][c] > 0 && a.X6[r][c] - a.Xt[r][c - 1] < 26 && RR(r, c - 1) < 0.9 * a.R_R && Eks(r, c - 1) < 2))
    return false;
  int leads = 0;
  double sum = 0;
  for (int n : LeadsOfRow(r)) {
    if (a.isk[n][c] != 0) continue;
    // da is the growth of the positive T against the lead mean and db the shrinkage of the
    // negative T, so da + db is the net upward shift. A T going from 2.0 to 3.0 mm with its
    // negative part going from 0.5 to 0 shifts by 1.5, above both 1.2 and half of 2.5, and the
    // lead counts.
    const double da = C3(n, c - 1, pmTPlus) - TC(n, pmTPlus);
    const double db = TC(n, pmTMinus) - C3(n, c - 1, pmTMinus);
    const double t = TC(n, pmTPlus) + TC(n, pmTMinus);
    const bool counts = da > 2 || (da > 0.5 && da + db > 1.2 && da + db > t / 2) ||
                        (da > 0.7 && ((C3(n, c - 1, pmTSharp) > 2 * TC(n, pmTSharp) && C3(n, c - 1, pmTSharp) > 90) ||
                                      a.PApexInT[n][c - 1] > 0)) ||
                        db < -2 || (db < -1.1 && -t / 2 > da + db);
    if (!counts) continue;
    ++leads;
    sum += std::abs(da + db);
  }
  // One deformed lead is not enough: at least two must agree and their shifts must add up to more
  // than 2.3 mm.
  return leads > 1 && sum > 2.3;
}

// A P longer than 0.1 s is accepted only when it also has a sharpness value.
bool PCandidate(int n, int c) {
  return C3(n, c, pmP) > 0.4 && C3(n, c, pmPQ) > 0.08 && (C3(n, c, pmPDur) <= 0.1 || C3(n, c, pmPSharp) > 0);
}

// Step 2: a P wave at a normal PQ before the wide cycle, agreed by several leads.
bool PAtNormalPQ(int r, int c) {
  const AnalysisArrays& a = Arrays();
  const int p1 = a.RowPt1[r][c - 1], p2 = a.RowPt1[r][c];
  // The preceding interval must leave room for a whole normal QT plus 20 samples. The P-to-P
  // distance is checked only when both cycles have a P onset in the row.
  if (!(RR(r, c - 1) >= Glob().QTNormSamples + 20 && (p1 < 1 || p2 < 1 || p2 - p1 < 1.05 * a.R_R))) return false;
  const int e = a.RowPt20[r][c - 1] >= 1 ? a.RowPt20[r][c - 1] : std::max<int>(a.RowPt18[r][c - 1], 0);
  if (!(a.RowPt6[r][c] - e > 19)) return false;
  std::vector<int> leads;
  for (int n : LeadsOfRow(r)) {
    const bool clear = Eks(r, c - 1) == 3 || e < 1 || a.Qn[n][c] < 1 || a.Qn[n][c] >= e + 25;
    if (IsPLead(n) && clear && PCandidate(n, c)) leads.push_back(n);
  }
  // Each lead is weighted by the products of its P amplitude with those of the leads whose PQ
  // agrees within 0.04 s. P waves of 1.0, 0.9 and 0.8 mm with agreeing PQ give the first lead 0.9
  // + 0.8 = 1.7, above the 1.2 required. A lead without partners has weight 0, so a single lead
  // can never pass.
  int best = 0;
  double bestWeight = 0;
  for (int n : leads) {
    double w = 0;
    for (int m : leads)
      if (m != n && !pwave::Exceeds(std::abs(C3(n, c, pmPQ) - C3(m, c, pmPQ)), 0.04)) w += C3(n, c, pmP) * C3(m, c, pmP);
    if (best == 0 || w > bestWeight) {
      best = n;
      bestWeight = w;
    }
  }
  if (best == 0 || !(bestWeight > 1.2 && C3(best, c, pmPQ) < 0.28)) return false;
  if (TraceOn())
    Trace(" Aберантный ci=" + I(c) + "  по " + I(best) + "  Pq=" + FormatFixed(C3(best, c, pmPQ), 0, 2) +
          " wes=" + FormatFixed(bestWeight, 0, 2));
  return true;
}

// Step 3: aberrant cycles that resemble the row's first ventricular one go back to 4.
void RevokeAberrancy(int r) {
  AnalysisArrays& a = Arrays();
  const int n = EctopyCycles(r);
  int ref = 0;
  for (int c = 1; c < n && ref == 0; ++c)
    if (Eks(r, c) == 4 && RR(r, c - 1) > 80) ref = c;
  if (ref == 0) return;
  // Must come before the comparisons below, which read the reference's ST-T deviation from
  // RefSegDev.
  ectopy::SetReferenceDeviation(r, ref, 0);
  for (int c = 2; c <= n; ++c) {
    if (Eks(r, c) != 5) continue;
    std::int16_t grade = 0, differ = 0, same = 0;
    CompareQrsWithTemplate(r, c, ref, grade, differ, same);
    // Either sign of likeness is enough here to take the aberrancy back, whereas ectopy::Alike
    // asks for both.
    if (differ < LeadsPerRow() / 4 || grade < LeadsPerRow() - 1) {
      a.Eks[r][c] = 4;
      Ectopy().AbReverted = true;
    }
  }
}

// ---- Runs.

struct Run {
  // The length counts only cycles coded 1 or 5, so it can be less than the span: codes 1 4 5 1
  // give first = 1, last = 4 and length = 3.
  int first = 0, last = 0, length = 0;  // span of the run and its extending cycles
};

// Step 1 of the supraventricular search: the first longest run of codes 1 and 5; 0 ends a run, other
// codes neither extend nor end it.
Run LongestSupraventricularRun(int r) {
  Run best, cur;
  for (int c = 1; c <= EctopyCycles(r); ++c) {
    const int e = Eks(r, c);
    if (e == 0) {
      cur = Run{};
    } else if (e == 1 || e == 5) {
      if (cur.length == 0) cur.first = c;
      cur.last = c;
      ++cur.length;
      if (cur.length > best.length) best = cur;
    }
  }
  return best;
}

// Intervals of a span between two cycles that are not artefacts.
std::vector<int> RunIntervals(int r, int first, int last) {
  std::vector<int> v;
  for (int i = first; i < last; ++i)
    if (Eks(r, i) != 3 && Eks(r, i + 1) != 3) v.push_back(RR(r, i));
  return v;
}

int AtrialWaveHits(int r, const Run& run) {
  int k = 0;
  for (int i = run.first; i <= run.last; ++i)
    for (int n : LeadsOfRow(r)) {
      const int code = Arrays().P3[n][i][pwave::kCodeAtrialWaves];
      if (Arrays().RecogFail[n][i] == 0 && (code == 1 || code == 2 || code == 3 || code == 5)) ++k;
    }
  return k;
}

// Step 4 for a wide cycle inside the run: like the averaged complex, or narrow enough, or in step.
bool WideCycleJoinsRun(int r, int i, double g) {
  Stage4DriverState& s = Stage4();
  // Reference 0 compares with the lead averages. The results are written straight into the stage-4
  // tables, so this test also updates them for the cycle.
  CompareQrsWithTemplate(r, i, 0, s.QrsGradeSum[r][i], s.QrsDiffLeads[r][i], s.QrsSameLeads[r][i]);
  const int grade = s.QrsGradeSum[r][i], differ = s.QrsDiffLeads[r][i];
  if (s.AmpDiffLeads[r][i] == 1 || (differ == 0 && grade > 2)) return true;
  // The interval test reads the interval before cycle i. This is within the row because a run
  // begins with code 1 or 5, so a cycle coded 4 cannot be its first. With g = 0 the interval test
  // fails and only the width can decide.
  return differ < 2 && grade > 2 && grade <= 6 &&
         (1.2 * s.QrsDurMean > s.QrsDurSec[r][i] || (RR(r, i) < 1.2 * g && RR(r, i - 1) > 0.8 * g));
}

// Handles one run per row, of at least three cycles. The mean interval needs two usable intervals;
// otherwise g stays 0, no rate is stored and the run cannot count as irregular.
void SupraventricularEpisodeOfRow(int r) {
  AnalysisArrays& a = Arrays();
  Stage4DriverState& s = Stage4();
  const Run run = LongestSupraventricularRun(r);
  if (run.length < 3) return;
  if (TraceOn()) Trace(" Надж Эпизод   с " + I(run.first) + " " + I(run.length) + " циклов ");
  const std::vector<int> rr = RunIntervals(r, run.first, run.last);
  double g = 0;
  if (rr.size() >= 2) {
    double sum = 0;
    for (int v : rr) sum += v;
    g = Round(sum / static_cast<double>(rr.size()));
    // At 250 samples per second, 15000 / g is beats per minute: a mean interval of 100 samples
    // gives 150. This assignment replaces the stored rate, while the ventricular search keeps the
    // larger one.
    if (g > 0) Glob().CurMeas.TC[0][pmEpisodeHR] = Round(15000 / g);
  }
  // The reference of the irregularity count is the run's own mean interval: a regular fast run then
  // counts as regular whatever the normal RR of the record.
  int irregular = 0, aberrant = 0;
  // An interval is irregular when it and the mean differ by more than the factor 0.6: for g = 100,
  // below 60 or above about 167.
  if (g > 0)
    for (int v : rr) irregular += g < 0.6 * v || v < 0.6 * g;
  for (int i = run.first; i <= run.last; ++i) aberrant += Eks(r, i) == 5;
  if (irregular >= run.length / 2.0 && AtrialWaveHits(r, run) >= 1) s.EpisodeCand[4] = 1;
  else if (aberrant == 0) s.EpisodeCand[3] = 1;
  else s.EpisodeCand[5] = 1;
  // Recoding comes after the aberrant cycles are counted, because it overwrites code 5. Code 2 is
  // below 4, so a ventricular search run afterwards no longer sees these cycles.
  for (int i = run.first; i <= run.last; ++i) {
    if (Eks(r, i) == 1 || Eks(r, i) == 5) a.Eks[r][i] = 2;
    else if (Eks(r, i) == 4 && WideCycleJoinsRun(r, i, g)) a.Eks[r][i] = 2;
  }
}

// Second-shortest interval of a ventricular run (the shortest when there is only one), 0 when none.
int SecondShortest(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() == 1 ? v[0] : v[1];
}

// Averages only measured cycles, since SegDev 0 means no measurement. A lead with none gets 0,
// which CompareQrsWithTemplate treats as no reference and skips.
void MeanRunDeviation(int r, int first, int last) {
  EctopyState& e = Ectopy();
  for (int n : LeadsOfRow(r)) {
    int sum = 0, count = 0;
    for (int i = first; i <= last; ++i) {
      SegmentDeviation(r, n, i);
      if (e.SegDev == 0) continue;
      sum += e.SegDev;
      ++count;
    }
    e.RefSegDev[n] = static_cast<std::int16_t>(count > 0 ? Round(static_cast<double>(sum) / count) : 0);
  }
}

struct BlockCounts {
  int wpw = 0, right = 0, left = 0;
};

// Looser than MarkTransientBlocks: one right lead is enough, the R need not exceed 1.8 mm, and WPW
// leads count even when their recognition failed.
bool ShowsState(int r, int i, int state) {
  if (state == 9) return WpwLeads(r, i, false) > LeadsPerRow() / 4;
  if (state == 7) return PatternLeads(r, i, IsRightLead, false) > 0;
  return PatternLeads(r, i, IsLeftLead, false) > 0;
}

// Step 6: the block or WPW state of a run, or the state unchanged.
int BlockState(int r, int f, int n, int shortest, int state) {
  const AnalysisArrays& a = Arrays();
  const Stage4DriverState& s = Stage4();
  int weak = 0, migrated = 0;
  bool inStep = false;
  for (int i = f; i < f + n; ++i) {
    weak += PWaves().CyclePQWeight[r][i] < 1;
    migrated += Migration().MigMark[r][i] > 0;
    if (i > 1 && (RR(r, i - 1) > 0.95 * a.R_R || (RR(r, i - 1) > 160 && RR(r, i - 1) > 0.95 * RR(r, i)))) inStep = true;
  }
  // A block is considered only for a run that is not too fast, has PQ support in at least half its
  // cycles (or rhythm candidate 9 set), and holds at least one cycle that does not come early.
  if (!(shortest > 82 && (s.RhythmCand[9] != 0 || weak <= n / 2.0) && inStep)) return state;
  BlockCounts k;
  for (int i = f; i < f + n; ++i) {
    k.wpw += ShowsState(r, i, 9);
    k.right += ShowsState(r, i, 7);
    k.left += ShowsState(r, i, 8);
  }
  // WPW needs a true majority, while right or left needs only half: in a run of 4 that is 3 cycles
  // against 2. When both sides reach half, left is tested last and wins.
  if (k.wpw > n / 2.0) return 9;
  if (s.RhythmCand[9] == 0 && migrated > 1) return state;
  if (k.right >= n / 2.0) state = 7;
  if (k.left >= n / 2.0) state = 8;
  return state;
}

// Step 8 for a block or WPW run: the cycles alike its first two pattern cycles take the state's code.
void RecodeBlockRun(int r, int f, int n, int state) {
  EctopyState& e = Ectopy();
  // The reference cycles are kept in EctopyState because AlikeReferenceCycles reads them there.
  // RefCyc2 stays 0 when only one cycle shows the pattern, and run cycles unlike the references
  // keep their former code.
  e.RefCyc1 = e.RefCyc2 = 0;
  for (int i = f; i < f + n && e.RefCyc2 == 0; ++i) {
    if (!ShowsState(r, i, state)) continue;
    (e.RefCyc1 == 0 ? e.RefCyc1 : e.RefCyc2) = static_cast<std::int16_t>(i);
  }
  if (e.RefCyc1 == 0) return;
  ectopy::SetReferenceDeviation(r, e.RefCyc1, e.RefCyc2);
  for (int i = f; i < f + n; ++i)
    if (ectopy::AlikeReferenceCycles(r, i)) Arrays().Eks[r][i] = static_cast<std::uint8_t>(state);
}

void EvaluateVentricularRun(int r, int f, int n) {
  AnalysisArrays& a = Arrays();
  Stage4DriverState& s = Stage4();
  if (TraceOn()) Trace(" Жел. Эпизод   с " + I(f) + " " + I(n) + " циклов ");
  const int shortest = SecondShortest(RunIntervals(r, f, f + n - 1));
  double& rate = Glob().CurMeas.TC[0][pmEpisodeHR];
  // Using the second-shortest interval keeps one outlying short interval from setting the rate:
  // 60, 75 and 80 give 15000 / 75 = 200. The maximum keeps the fastest episode found so far.
  if (shortest > 0) rate = std::max<double>(rate, Round(15000.0 / shortest));
  MeanRunDeviation(r, f, f + n - 1);
  int aberrant = 0;
  for (int i = f; i < f + n; ++i) aberrant += Eks(r, i) == 5;
  // The run is aberrant (5) once a third of its cycles are: of 6 cycles, 2 aberrant ones give 5
  // and 1 gives 6.
  int state = n / 3.0 > aberrant ? 6 : 5;
  // A run that starts after a pause following a normal cycle is marked as an escape episode. As in
  // ectopy::LateBeat, the row's first interval has to be longer, 1.7 instead of 1.2 times the
  // normal RR.
  if (f > 1 && Eks(r, f - 1) == 0 && RR(r, f - 1) > 1.2 * a.R_R && (f > 2 || RR(r, f - 1) > 1.7 * a.R_R)) {
    Glob().CurMeas.Tp0[ftEscapeEpisode] = 2;
    std::int16_t count = 0;
    CheckAVConduction(r, f, 0, count);
  }
  state = BlockState(r, f, n, shortest, state);
  s.EpisodeCand[state] = 1;
  // Both 5 and 6 are written to the cycles as 6; the difference survives only in EpisodeCand.
  if (state <= 6) {
    for (int i = f; i < f + n; ++i) a.Eks[r][i] = 6;
  } else {
    RecodeBlockRun(r, f, n, state);
  }
  if (TraceOn()) {
    std::string line;
    for (int k = 1; k <= 9; ++k) line += (k > 1 ? "   " : "") + I(s.EpisodeCand[k]);
    Trace("Epiz ");
    Trace(line);
  }
}

}  // namespace

int EctopyCycles(int row) { return pwave::CycleCount(row); }

// Leaves the largest ST-T deviation from the baseline in SegDev, in sample units with its sign. 0
// is reserved for "not measured" and is the result of each early return.
void SegmentDeviation(int row, int lead, int cycle) {
  const AnalysisArrays& a = Arrays();
  EctopyState& st = Ectopy();
  st.SegDev = 0;
  const int L = lead, c = cycle;
  if (a.isk[L][c] > 3 || a.ST[L][c] == 0) return;
  // The repolarisation ends inside the record: the last cycle never reaches the averaged complexes
  // that lie behind the record's samples.
  const int recordEnd = Stage4().RecordSamplesPerRow > 0 ? Stage4().RecordSamplesPerRow : Glob().SamplesPerRow;
  int e = std::min(a.S0[L][c] + Glob().QTNormSamples, recordEnd);
  // The window is cut at the next complex, so an early following beat is not measured as this
  // cycle's T.
  if (c < a.Cikl[row] && a.Qn[L][c + 1] > 0 && a.Qn[L][c + 1] < e) e = a.Qn[L][c + 1];
  const int s = a.Qn[L][c] >= 1 ? a.Qn[L][c] : a.ST[L][c];
  if (s < 1 || s >= e) return;
  const tarr& x = Glob().AnalysisECG;
  // The baseline is a straight line between the two ends of the window, which removes drift. With
  // 100 at s and 120 at e, 100 samples later, it is 110 halfway, so a three-sample mean of 140
  // there deviates by 30.
  const double xs = x[L][s], slope = static_cast<double>(x[L][e] - x[L][s]) / (e - s);
  int h = 0, l = 0;
  for (int i = std::max<int>(a.ST[L][c], 1); i <= e - 3; ++i) {
    const int u = Round((x[L][i] + x[L][i + 1] + x[L][i + 2]) / 3.0 - (xs + slope * (i - s)));
    h = std::max(h, u);
    l = std::min(l, u);
  }
  int result = l;
  // A two-sided deviation gives the whole swing when each side exceeds 0.3 of the other: 40 and
  // -20 give 60. With 40 and -10 only the larger side is kept, 40.
  if (h > 0 && l < 0) {
    if (h > 0.3 * -l && -l > 0.3 * h) result = h - l;
    else result = h >= -l ? h : l;
  } else if (h > 0) {
    result = h;
  }
  // A measured deviation of zero is stored as 1 to keep it apart from "not measured".
  st.SegDev = static_cast<std::int16_t>(result == 0 ? 1 : result);
}

// Compares a cycle lead by lead with another cycle, or with the lead averages when reference is 0.
// For another cycle, call SetReferenceDeviation first. Leads not recognised, or without a
// deviation on either side, add nothing to the three results, though their R and S grades may
// already be stored.
void CompareQrsWithTemplate(int row, int cycle, int reference, std::int16_t& grade, std::int16_t& differ,
                            std::int16_t& same) {
  const AnalysisArrays& a = Arrays();
  EctopyState& e = Ectopy();
  grade = differ = same = 0;
  e.GradeR = e.GradeS = e.GradeST = LeadGrade12{};
  const int c = cycle;
  for (int L : LeadsOfRow(row)) {
    if (a.RecogFail[L][c] != 0 || (reference > 0 && a.RecogFail[L][reference] != 0)) continue;
    auto ref = [&](int col) { return reference == 0 ? TC(L, col) : C3(L, reference, col); };
    e.GradeR[L] = static_cast<std::int16_t>(GradeRise(C3(L, c, pmR), ref(pmR)));
    e.GradeS[L] = static_cast<std::int16_t>(GradeRise(C3(L, c, pmS), ref(pmS)));
    SegmentDeviation(row, L, c);
    if (e.SegDev == 0) continue;
    // The averages are in mm and SegDev in sample units, ten to the mm, hence the factor 10.
    const int u = reference == 0 ? Round((TC(L, pmTPlus) - TC(L, pmTMinus)) * 10) : e.RefSegDev[L];
    if (u == 0) continue;
    e.GradeST[L] = static_cast<std::int16_t>(GradeSegment(u, e.SegDev));
    const int s = std::abs(e.GradeR[L]) + std::abs(e.GradeS[L]) + std::abs(e.GradeST[L]);
    const bool large = std::abs(e.GradeR[L]) > 1 || std::abs(e.GradeS[L]) > 1 || std::abs(e.GradeST[L]) > 1;
    // A lead with a sum of exactly 2 made of two grades of 1 is neither different nor the same; it
    // only adds 2 to the total grade.
    if (large || s > 2) ++differ;
    else if (s < 2) ++same;
    grade = static_cast<std::int16_t>(grade + s);
  }
}

// Returns a verdict, not a count: 0 when the cycle differs clearly from the lead means, otherwise
// 1. All four conditions at the end must hold for 0.
std::int16_t CountDifferingLeads(int row, int cycle) {
  const AnalysisArrays& a = Arrays();
  const int c = cycle;
  int A = 0, B = 0, Q = 0, D = 0, Dv = 0, U = 0;
  for (int L : LeadsOfRow(row)) {
    if (a.R[L][c] == 0 || a.isk[L][c] >= 4) {
      // An unusable lead is counted in U, which lowers the thresholds below, and an unusable chest
      // lead also counts towards the chest condition.
      ++U;
      Dv += IsChestLead(L);
      continue;
    }
    const int ga = a.DW[L] > 0 ? GradeAgainstMean(a.QrsAmp[L][c], a.DW[L], 1.3) : 0;
    int gb = a.HR0[L] >= -899 ? GradeAgainstMean(a.RAmp[L][c], a.HR0[L], 1.2) : 0;
    if (a.HS0[L] >= -899) gb = std::max(gb, GradeAgainstMean(a.SAmp[L][c], a.HS0[L], 1.2));
    int gq = 0;
    const int qs = a.QS[L], w = a.QS1[L][c];
    if (qs > 0 && w > 1.25 * qs && w > qs + 6 && w > a.Qs00 + 5) gq = w > 1.6 * qs ? 3 : w > 1.4 * qs ? 2 : 1;
    // A grade of 3 counts twice, so a few very different leads can reach the totals tested in
    // strong.
    A += (ga >= 1) + (ga == 3);
    B += (gb >= 1) + (gb == 3);
    Q += gq >= 1;
    if (ga + gb > 2 || (ga + gb > 0 && gq > 0)) {
      ++D;
      Dv += IsChestLead(L);
    }
  }
  const double lpr = LeadsPerRow();
  const bool chest = Dv >= 2 || (Dv == 1 && lpr == 6);
  // Two differing leads are enough only when unusable ones make up for the rest: with 6 leads the
  // limit is 3.6 - U, so U = 2 passes and U = 1 does not.
  const bool many = D >= 3 || (D == 2 && D > 0.6 * lpr - U);
  const bool wide = Q >= 2 || D > 0.4 * lpr - U;
  const bool strong = A > 4 || B > 4 || A + B + Q > 6 || (A + B + Q >= 4 && U >= 5);
  return chest && many && wide && strong ? 0 : 1;
}

void ReclassifyTransientBlocks() {
  AnalysisArrays& a = Arrays();
  MarkTransientBlocks();
  // Taken after the marking and before the unification, so it tells whether cycles coded 4
  // remained beside the transient ones. It is computed again at the end because both later steps
  // can change that.
  a.Ekstr = AnyCode(4) ? 2 : 0;
  const int k = UnifyTransientCodes();
  if (k == 9 && a.Ekstr == 2) {
    // RefPQ is in seconds and 250 turns it into samples: a normal RR of 200 and a PQ of 0.16 s
    // give 240. A cycle coded 4 after a longer interval joins WPW with two leads.
    const double pause = a.R_R + PWaves().RefPQ * 250;
    for (int r = 1; r <= Glob().RowCount; ++r)
      for (int c = 2; c <= EctopyCycles(r); ++c)
        if (Eks(r, c) == 4 && RR(r, c - 1) > pause && WpwLeads(r, c, true) > 1) a.Eks[r][c] = 9;
  }
  a.Ekstr = AnyCode(4) ? 2 : 0;
}

// With flag set, the aberrant codes are final. Otherwise a row in which any were found is checked
// against its first ventricular cycle. AbEctopy stays 2 even if all are taken back; AbReverted
// records that some were.
void DetectAberrancy(bool flag) {
  AnalysisArrays& a = Arrays();
  EctopyState& e = Ectopy();
  e.AbEctopy = 0;
  e.AbReverted = false;
  for (int r = 1; r <= Glob().RowCount; ++r) {
    bool found = false;
    for (int c = 2; c <= EctopyCycles(r); ++c) {
      if (Eks(r, c) != 4) continue;
      if (DeformedPrecedingT(r, c)) {
        a.Eks[r][c] = 5;
        e.AbEctopy = 2;
        Glob().CurMeas.Tp0[ftAbEarly] = 3;
        found = true;
      } else if (PAtNormalPQ(r, c)) {
        a.Eks[r][c] = 5;
        e.AbEctopy = 2;
        found = true;
      }
    }
    if (!flag && found) RevokeAberrancy(r);
  }
}

void FindSupraventricularEpisode() {
  for (int r = 1; r <= Glob().RowCount; ++r) SupraventricularEpisodeOfRow(r);
}

void FindVentricularEpisode() {
  for (int r = 1; r <= Glob().RowCount; ++r) {
    const int cycles = EctopyCycles(r);
    int f = 0;
    // Runs one step past the last cycle so that a run reaching the end of the row is closed too.
    // Only runs of three or more cycles are evaluated, and their recoding touches only cycles the
    // loop has already passed.
    for (int c = 1; c <= cycles + 1; ++c) {
      const bool wide = c <= cycles && Eks(r, c) >= 4;
      if (wide && f == 0) f = c;
      if (wide || f == 0) continue;
      if (c - f > 2) EvaluateVentricularRun(r, f, c - f);
      f = 0;
    }
  }
}

namespace ectopy {

bool LateBeat(int row, int c) {
  const double rr = Arrays().R_R;
  return c > 1 && Eks(row, c - 1) != 3 && RR(row, c - 1) > 1.2 * rr && (c > 2 || RR(row, c - 1) > 1.7 * rr);
}

// With 6 leads this allows one differing lead and a total grade of up to 4.
bool Alike(int grade, int differ) { return differ <= LeadsPerRow() / 4 && grade < LeadsPerRow() - 1; }

// Needs RefCyc1, RefCyc2 and RefSegDev set beforehand. Likeness to either cycle is enough, and
// both comparisons use the same RefSegDev.
bool AlikeReferenceCycles(int row, int c) {
  const EctopyState& e = Ectopy();
  std::int16_t grade = 0, differ = 0, same = 0;
  CompareQrsWithTemplate(row, c, e.RefCyc1, grade, differ, same);
  if (Alike(grade, differ)) return true;
  if (e.RefCyc2 <= 0) return false;
  CompareQrsWithTemplate(row, c, e.RefCyc2, grade, differ, same);
  return Alike(grade, differ);
}

void SetReferenceDeviation(int row, int c1, int c2) {
  EctopyState& e = Ectopy();
  for (int n : LeadsOfRow(row)) {
    SegmentDeviation(row, n, c1);
    e.RefSegDev[n] = e.SegDev;
    if (c2 <= 0) continue;
    SegmentDeviation(row, n, c2);
    // A second cycle without a measured deviation leaves the first cycle's value as it is.
    if (e.SegDev != 0) e.RefSegDev[n] = static_cast<std::int16_t>(Round((e.RefSegDev[n] + e.SegDev) / 2.0));
  }
}

bool FlutterOrFibrillation() {
  const auto& k = Stage4().RhythmCand;
  return k[3] != 0 || k[9] != 0 || k[12] != 0 || k[13] != 0;
}

}  // namespace ectopy
}  // namespace veltrum
