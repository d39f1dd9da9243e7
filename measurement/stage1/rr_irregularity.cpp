/*
 * Settles a typical RR interval for one row, codes each interval against it and its neighbours,
 * then looks inside the coded pauses for an overlooked beat and adds it as a cycle. Both halves
 * work on the shared tables of Arrays(). The insertion half acts on code 6 and on R_R as the
 * rating half left them, so a row must be rated before beats are inserted. Candidates pass from
 * the lead scan to the insertion through the Mb tables of CycleState(), while the lead samples and
 * the window end are handed over in Glob().
 */
#include "measurement/common/fall_walk.h"
#include "measurement/stage1/rr_irregularity.h"

#include <cmath>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/cycle_stage_state.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage1/stage1_cycles.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

// Reads past a row table's last cycle (Cikl + 1 or + 2 at the cap) read a zero pad.
int RRAt(int row, int k) { return k >= 0 && k <= 40 ? Arrays().RR[row][k] : 0; }
// The pad equals the class of a normal cycle, so a neighbour past cycle 40 counts as normal. Index
// 0 is valid for RR alone, where it holds the partial interval before the first cycle.
int EksAt(int row, int k) { return k >= 1 && k <= 40 ? Arrays().Eks[row][k] : 0; }
int AritAt(int row, int k) { return k >= 1 && k <= 40 ? Arrays().Arit[row][k] : 0; }

// ---- CheckRRIrregularity ----

// Step 1: neighbouring intervals between normal cycles differing by much.
void MarkIrregular(int row) {
  AnalysisArrays& a = Arrays();
  // Starts at 2 because RR[0] is a partial interval and would be a false neighbour for RR[1]. Ar_w
  // is set but not cleared here, so a regular row keeps the mark of an earlier one.
  for (int k = 2; k <= a.Cikl[row] - 1; ++k) {
    if (EksAt(row, k - 1) != 0 || EksAt(row, k) != 0 || EksAt(row, k + 1) != 0) continue;
    const int rr = RRAt(row, k), prev = RRAt(row, k - 1);
    // The second test catches lengthening alone: 100 then 146 marks the row (over 145 and over
    // 140), while 120 then 166 does not, as 166 is below 168.
    if (std::abs(rr - prev) > 62 || (rr > prev + 45 && rr > 1.4 * prev)) a.Ar_w = 1;
  }
}

// Step 2: mean of the intervals within 20 % of R_R; the tail interval RR[Cikl] takes part.
void MeanWithin20Percent(int row) {
  AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[row];
  int sum = 0, count = 0;
  for (int k = 1; k <= cikl; ++k) {
    const int rr = RRAt(row, k);
    // Classes 3 and 4 at either end disqualify an interval. The tail interval has no closing
    // cycle, hence the k < cikl guard; a tail set to 0 as too short drops out by rr == 0.
    if (EksAt(row, k) > 2 || (k < cikl && EksAt(row, k + 1) > 2) || rr == 0) continue;
    if (rr < 0.8 * a.R_R || rr > 1.2 * a.R_R) continue;
    sum += rr;
    ++count;
  }
  // With fewer than four intervals in the band R_R keeps its old value. For R_R = 200 the band is
  // 160 to 240, both included.
  if (count > 3) a.R_R = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
}

// The test for a positive interval also protects Matches, which divides by both intervals it
// compares.
bool IsCandidate(int row, int k) { return RRAt(row, k) > 0 && EksAt(row, k) == 0 && EksAt(row, k + 1) == 0; }

// Number of other candidates within ratio tol of interval k.
int Matches(int row, int k, double tol) {
  // Testing the ratio both ways makes the match symmetric: with tol 1.1, 200 matches 218 and 218
  // matches 200, but 200 and 222 do not match.
  const double rr = RRAt(row, k);
  int m = 0;
  for (int l = 1; l <= Arrays().Cikl[row] - 1; ++l)
    if (l != k && IsCandidate(row, l) && RRAt(row, l) / rr < tol && rr / RRAt(row, l) < tol) ++m;
  return m;
}

// Steps 3 to 5: the typical interval replaces R_R when most intervals match it; a halved rhythm
// (every other beat seen as a beat) is taken back to its true interval.
void TypicalInterval(int row) {
  AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[row];
  // The tolerance narrows as the rhythm slows: 15 % for 150 samples, 10 % for 200, 5 % for 400.
  const double f = a.R_R < 166 ? 1.15 : (a.R_R < 300 ? 1.1 : 1.05);
  // With bestCount at -1 the first candidate is taken by count alone, so the tie test does not
  // meet best = 0.
  int best = 0, bestCount = -1, candidates = 0;
  for (int k = 1; k <= cikl - 1; ++k) {
    if (!IsCandidate(row, k)) continue;
    ++candidates;
    const int m = Matches(row, k, f);
    if (m > bestCount || (m == bestCount && std::abs(RRAt(row, k) - a.R_R) < std::abs(RRAt(row, best) - a.R_R)))
      best = k, bestCount = m;
  }
  // An interval does not count itself, so of five candidates three others must match (3 > 2.5),
  // and of four all three others.
  if (best > 0 && bestCount > candidates / 2.0) a.R_R = static_cast<std::int16_t>(RRAt(row, best));

  // RR_[row] is still the earlier row mean here, as RowMean runs later. With RR_ = 180 and R_R =
  // 100 the test holds (162 > 100); intervals above 160 then compete, ties go to the one nearest
  // 200, and the winner needs at least two matches.
  if (!(0.9 * a.RR_[row] > a.R_R && a.R_R < 150)) return;
  best = 0, bestCount = -1;
  for (int k = 1; k <= cikl - 1; ++k) {
    if (!IsCandidate(row, k) || RRAt(row, k) <= 1.6 * a.R_R) continue;
    const int m = Matches(row, k, 1.1);
    if (m > bestCount ||
        (m == bestCount && std::abs(RRAt(row, k) - 2 * a.R_R) < std::abs(RRAt(row, best) - 2 * a.R_R)))
      best = k, bestCount = m;
  }
  if (best > 0 && bestCount > 1) a.R_R = static_cast<std::int16_t>(RRAt(row, best));
}

// Step 6: the partial intervals at the record's edges; returns the first interval of step 7.
int EdgeCodes(int row) {
  AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[row];
  // The interval before the first cycle is cut by the record start, so its true length can only be
  // greater; being long already is enough for code 8.
  if (RRAt(row, 0) > 1.11 * RRAt(row, 1) && RRAt(row, 0) > a.R_R) a.Arit[row][1] = 8;
  if (cikl > 1 && RRAt(row, cikl - 1) > 1.11 * a.R_R) a.Arit[row][cikl] = 8;
  // When cycle 1 is excluded, the interval after it takes the part of the edge interval for cycle
  // 2, and step 7 starts one interval later.
  if (a.Eks[row][1] != 3) return 1;
  if (RRAt(row, 1) > 1.11 * RRAt(row, 2) && RRAt(row, 1) > a.R_R) a.Arit[row][2] = 8;
  return 2;
}

// One interval with its neighbours and three ratios: p to the mean, q to the next interval, s for
// this and the next together against the mean. A premature beat with compensation, 140 then 260 at
// mean 200, gives p = 0.7, q = 0.54 and s = 2.
struct Interval {
  int k, cikl;
  int rr, prev, next, next2;
  double mean;  // R_R
  double p, q, s;
};

Interval MakeInterval(int row, int k) {
  const AnalysisArrays& a = Arrays();
  // The starting values q = 1 and s = 2 are those of a regular rhythm, so a missing next interval
  // does not trigger the tests for small q or s.
  Interval iv{k, a.Cikl[row], RRAt(row, k), RRAt(row, k - 1), RRAt(row, k + 1), RRAt(row, k + 2),
              static_cast<double>(a.R_R), 0, 1, 2};
  iv.p = iv.rr / iv.mean;
  if (iv.next > 0) {
    iv.q = static_cast<double>(iv.rr) / iv.next;
    iv.s = (iv.rr + iv.next) / iv.mean;
  }
  return iv;
}

enum class Next { Interval, GoOn };

// Step 7.3: a short interval. Interval: the code is final.
Next ShortInterval(int row, const Interval& iv) {
  AnalysisArrays& a = Arrays();
  auto& code = a.Arit[row][iv.k + 1];
  // From cikl - 2 on, next2 is the cut tail interval or lies beyond it, so the comparison is
  // waived.
  const bool longAfter = iv.k >= iv.cikl - 2 || iv.next > 1.05 * iv.next2;
  // At mean 200, 60 and 70 give s = 0.65. Class 3 on cycle k + 1 also makes CodeInterval pass over
  // the next interval.
  if (iv.s < 0.7) {  // two very short intervals: an artefact
    a.Eks[row][iv.k] = 3;
    a.Eks[row][iv.k + 1] = 3;
    return Next::Interval;
  }
  // The two intervals together come to about one normal one: 80 and 160 at mean 200 give 1.2.
  if (iv.s < 1.3) {
    code = 7;
    return Next::Interval;
  }
  if (iv.s < 2.3 && iv.q < 0.8 && (iv.next > 1.1 * iv.mean || (iv.next > iv.mean && iv.p < 0.8)) && longAfter &&
      (iv.prev == 0 || iv.rr < 0.89 * iv.prev)) {
    code = 5;
    return Next::Interval;
  }
  // Code 1 is provisional: the next test, or ShortenedInterval after GoOn, may raise it to 5. At
  // mean 200 an interval of 170 gets 1, and one of 145 followed by 200 gets 5 (55 short, p and q
  // both 0.725).
  if (iv.mean - iv.rr > 25) code = 1;
  if (iv.mean - iv.rr > 50 && iv.p < 0.8 && (iv.q < 0.89 || iv.rr < 0.89 * iv.prev)) {
    code = 5;
    return Next::Interval;
  }
  return Next::GoOn;
}

// Step 7.4: an interval shorter than both neighbours.
Next ShortenedInterval(int row, const Interval& iv) {
  // A missing previous interval passes this test but fails those on prev below, so it cannot yield
  // code 5. Example at mean 200: 215, 180, 220 and then 200 meets every condition and ends with 5.
  if (!(iv.q < 0.89 && iv.p < 0.94 && (iv.prev == 0 || iv.prev > 1.05 * iv.rr))) return Next::GoOn;
  auto& code = Arrays().Arit[row][iv.k + 1];
  if (iv.next - iv.rr > 25) code = 1;
  if (iv.prev - iv.rr > 25) code = 1;
  if (iv.prev - iv.rr > 30 && iv.next > 1.09 * iv.mean && iv.s < 2.15 &&
      (iv.k >= iv.cikl - 2 || iv.next > 1.05 * iv.next2))
    code = 5;
  return Next::Interval;
}

// Step 7.5: a long interval; none after the compensating pause of a premature or interpolated beat.
void LongInterval(int row, const Interval& iv) {
  auto& code = Arrays().Arit[row][iv.k + 1];
  // Above 1.8 means the pause is coded even after a premature beat; the weaker cases below yield
  // to code 5 or 7 on cycle k. At mean 200, 370 gives 6 in any case, 310 gives 6 and 230 gives 8
  // unless so preceded.
  if (iv.p > 1.8) {
    code = 6;
    return;
  }
  // This is the code of the preceding interval, so intervals have to be coded in ascending order.
  const int before = AritAt(row, iv.k);
  if (before == 5 || before == 7) return;
  if (iv.p > 1.5) {
    code = 6;
  } else if (iv.rr - iv.mean > 25) {
    code = 8;
  }
}

// Step 7 for interval k; true when interval k + 1 is to be skipped.
bool CodeInterval(int row, int k) {
  AnalysisArrays& a = Arrays();
  const Interval iv = MakeInterval(row, k);
  // An ectopic cycle squeezed between beats about one interval apart: 80 before and 95 after at
  // mean 200 give 0.875. If the next pair is just as short, cycle k + 2 gets code 7 too, and the
  // skip keeps step 7 from recoding it.
  if (EksAt(row, k) == 4 && EksAt(row, k + 1) == 0 && k > 1 && iv.prev > 0 && (iv.prev + iv.rr) / iv.mean < 0.9) {
    a.Arit[row][k + 1] = 7;  // interpolated ectopic beat
    if (k < iv.cikl - 1 && (iv.rr + iv.next) / iv.mean < 0.9) {
      a.Arit[row][k + 2] = 7;
      return true;
    }
  }
  if (EksAt(row, k) != 0) return false;
  // An interval that ends on an ectopic or excluded cycle is not judged as short, but it can still
  // be coded as long.
  if (EksAt(row, k + 1) == 0) {
    if (iv.p < 0.89 && ShortInterval(row, iv) == Next::Interval) return false;
    if (ShortenedInterval(row, iv) == Next::Interval) return false;
  }
  LongInterval(row, iv);
  return false;
}

void CodeIntervals(int row) {
  AnalysisArrays& a = Arrays();
  // Every ratio in step 7 divides by R_R, so nothing is coded without a positive mean.
  if (a.R_R <= 0) return;
  for (int k = EdgeCodes(row); k <= a.Cikl[row] - 1; ++k) {
    if (RRAt(row, k) == 0) continue;
    if (CodeInterval(row, k)) ++k;
  }
}

// Steps 8 and 9: longest interval in micss, shortest in macss (record values over the rows).
void IntervalRange(int row) {
  AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[row];
  int u = 0, v = 0;
  for (int k = 1; k <= cikl - 1; ++k) {
    const int e1 = EksAt(row, k), e2 = EksAt(row, k + 1), rr = RRAt(row, k);
    if (e1 == 3 || e2 == 3) continue;
    const bool bothEctopic = e1 == 4 && e2 == 4;
    // The longest interval must start, and the shortest must end, on a normal cycle. This leaves
    // out the pause after an ectopic beat and the short coupling before it, unless both ends are
    // ectopic. Values of an earlier row stay until exceeded, and then u or v remains 0.
    if ((e1 == 0 || bothEctopic) && rr > a.micss) a.micss = static_cast<std::int16_t>(rr), u = k;
    if ((e2 == 0 || bothEctopic) && rr < a.macss) a.macss = static_cast<std::int16_t>(rr), v = k;
  }
  // A clear spread gives the two extremes a code if step 7 left them without one. At R_R = 200,
  // extremes of 240 and 190 qualify, but only 240 is coded, since 190 is not below 180.
  if (a.macss > 0 && static_cast<double>(a.micss) / a.macss > 1.2 && a.micss - a.macss > 35) {
    if (u > 0 && a.Arit[row][u + 1] == 0 && RRAt(row, u) > 1.1 * a.R_R && a.Eks[row][u] == 0) a.Arit[row][u + 1] = 8;
    if (v > 0 && a.Arit[row][v + 1] == 0 && RRAt(row, v) < 0.9 * a.R_R && a.Eks[row][v] == 0) a.Arit[row][v + 1] = 1;
  }
  int normal = 0;
  for (int k = 1; k <= cikl - 1; ++k)
    if (EksAt(row, k) == 0 && EksAt(row, k + 1) == 0) ++normal;
  if (normal >= (cikl - 1) / 2.0) return;
  // Bigeminy: the range is that of the coupled pairs, not of their halves.
  for (int k = 1; k <= cikl - 2; ++k) {
    if (EksAt(row, k) != 0 || EksAt(row, k + 1) != 4 || EksAt(row, k + 2) != 0) continue;
    if (!(RRAt(row, k) < a.R_R && RRAt(row, k + 1) > a.R_R)) continue;
    // Half the pair stands for the underlying beat interval: 140 and 260 give 200, which replaces
    // micss if that is smaller and macss if that is larger.
    const int m = RoundHalfEven((RRAt(row, k) + RRAt(row, k + 1)) / 2.0);
    if (a.micss < m) a.micss = static_cast<std::int16_t>(m);
    if (a.macss > m) a.macss = static_cast<std::int16_t>(m);
  }
}

// Step 10: mean RR of the row without premature beats and pauses.
void RowMean(int row) {
  AnalysisArrays& a = Arrays();
  int sum = 0, count = 0;
  for (int k = 1; k <= a.Cikl[row] - 1; ++k) {
    const int rr = RRAt(row, k), code = AritAt(row, k);
    if (EksAt(row, k) > 2 || EksAt(row, k + 1) > 2 || rr == 0 || code == 5 || code == 6) continue;
    if (rr < 0.8 * a.R_R || rr > 1.2 * a.R_R) continue;
    sum += rr;
    ++count;
  }
  if (count > 3) a.RR_[row] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
}

}  // namespace

// The order matters: coding needs the settled R_R, the range fills gaps the coding left, and the
// row mean comes last because TypicalInterval compares R_R with the previous one.
void CheckRRIrregularity(int row) {
  MarkIrregular(row);
  MeanWithin20Percent(row);
  TypicalInterval(row);
  CodeIntervals(row);
  IntervalRange(row);
  RowMean(row);
}

// ---- FindMissedBeat ----

namespace {

constexpr int kLastSample = 2700;  // end of the lead buffer

// The buffer is held by reference but the end is copied, so RSearchEnd must be set before the scan
// is built.
struct BeatScan {
  const LeadBuffer& buf;
  int end;  // E = RSearchEnd
  int X(int i) const { return PaddedSample(buf, i); }
};


// Step 5: false when the top lies too close to the lead start.
bool RefineBeatTop(const BeatScan& w, int& t) {
  for (;;) {
    if (t < 5) return false;
    if (w.X(t - 1) > w.X(t)) { t -= 1; continue; }
    // Longer jumps need more gain, so a notch is crossed but noise is not followed: samples 102,
    // 99, 100 move the top by two to 102.
    if (w.X(t - 2) > w.X(t) + 1) { t -= 2; continue; }
    if (w.X(t - 3) > w.X(t) + 5) { t -= 3; continue; }
    return true;
  }
}

// Step 6: onset walk to the left.
int BeatOnset(const BeatScan& w, int o) {
  for (;;) {
    const int xo = w.X(o);
    if (o <= 2) return o;
    if (w.X(o - 1) < xo - 2) { o -= 1; continue; }
    if (w.X(o - 2) < xo - 3) { o -= 2; continue; }
    if (o <= 5) return o;
    if (w.X(o - 3) < xo - 6) { o -= 3; continue; }
    if (w.X(o - 5) < xo - 7) { o -= 5; continue; }
    // Each guard comes before the reads it protects: past this point o is at least 16, so o - 15
    // is still a real sample.
    if (o <= 15) return o;
    const int x15 = w.X(o - 15), x10 = w.X(o - 10), x5 = w.X(o - 5);
    if (x10 < xo - 10 && x10 < x5 - 7) { o -= 5; continue; }
    if (x15 < xo - 15 && (x15 < x10 - 10 || x15 < x5 - 20)) { o -= 10; continue; }
    if (x15 >= xo - 5) return o;
    if (x15 < x10 - 20 || x15 < x5 - 12) { o -= 10; continue; }
    return o;
  }
}

// How the walk to S ended: Reject and WindowEnd ran out of window with S less than, or at least, 5
// samples after the top; Final found the bottom; Restart met a higher top, so top and onset must
// be found again.
enum class FallEnd { Reject, WindowEnd, Final, Restart };

// Higher-top check over s .. s + range - 1: the first sample above the top becomes the new top.
bool HigherTop(const BeatScan& w, int& t, int& s, int range) {
  for (int i = s; i <= s + range - 1; ++i)
    if (w.X(i) > w.X(t)) {
      t = i;
      // The new top lies at most at s + range - 1, so moving by the full range keeps the bottom to
      // its right.
      s += range;
      return true;
    }
  return false;
}

// Step 7: walk down to the S.
FallEnd WalkDownToS(const BeatScan& w, int& t, int& s) {
  const int e = w.end;
  for (;;) {
    const FallEnd windowEnd = s - t < 5 ? FallEnd::Reject : FallEnd::WindowEnd;
    const int xs = w.X(s);
    if (s > e - 5) return windowEnd;
    if (w.X(s + 1) < xs) { s += 1; continue; }
    if (w.X(s + 2) < xs - 1) { s += 2; continue; }
    if (w.X(s + 3) < xs - 5) { s += 3; continue; }
    if (s > e - 7) return windowEnd;
    if (w.X(s + 5) < xs - 6) { s += 5; continue; }
    if (w.X(s + 7) < xs - 10) { s += 5; continue; }
    if (s > e - 11) return windowEnd;
    if (w.X(s + 5) > w.X(t)) return FallEnd::Final;
    if (w.X(s + 10) < xs - 10 && w.X(s + 10) < w.X(s + 5) - 7) {
      if (HigherTop(w, t, s, 10)) return FallEnd::Restart;
      s += 5;
      continue;
    }
    if (s > e - 16) return windowEnd;
    if (w.X(s + 10) > w.X(t)) return FallEnd::Final;
    const int x15 = w.X(s + 15), x10 = w.X(s + 10), x5 = w.X(s + 5);
    // A slow fall that steepens goes on: 100, 98, 91, 80 at five-sample steps passes, as 80 is
    // below both 85 and 81.
    const bool steep = x15 < xs - 15 && (x15 < x10 - 10 || x15 < x5 - 20);
    if (!steep && (x15 >= xs - 5 || x15 >= x10 - 20)) return FallEnd::Final;
    if (HigherTop(w, t, s, 15)) return FallEnd::Restart;
    s += 10;
  }
}

// Step 8: end walk to the right.
int BeatEnd(const BeatScan& w, int i, int o) {
  const int e = w.end, xo = w.X(o);
  for (;;) {
    const int xi = w.X(i);
    // The onset level limits the climb: a position more than 10 units above it ends the walk.
    if (i > e - 5 || xi > xo + 10) return i;
    if (w.X(i + 1) > xi + 2) { i += 1; continue; }
    if (w.X(i + 2) > xi + 3) { i += 2; continue; }
    if (w.X(i + 3) > xi + 5) { i += 3; continue; }
    if (i > e - 6 || w.X(i + 5) > xo + 10) return i;
    if (w.X(i + 5) > xi + 6) { i += 5; continue; }
    if (i > e - 16 || w.X(i + 10) > xo) return i;
    const int x15 = w.X(i + 15), x10 = w.X(i + 10), x5 = w.X(i + 5);
    if (x10 > xi + 10 && x10 > x5 + 7) { i += 5; continue; }
    if (x15 > xo) return i;
    if (x15 > xi + 15 && (x15 > x10 + 10 || x15 > x5 + 20)) { i += 10; continue; }
    if (x15 <= xi + 5) return i;
    if (x15 > x10 + 20 || x15 > x5 + 12) { i += 10; continue; }
    return i;
  }
}

struct BeatCandidate {
  int t = 0, s = 0, o = 0, i = 0;
  int amp = 0;    // A
  int shift = 0;  // shift class c
};

// Step 9: amplitude (largest 5-to-10-sample fall when wide) and base-line shift class.
void Measure(const BeatScan& w, BeatCandidate& b) {
  if (b.s - b.t <= 10) {
    b.amp = w.X(b.t) - w.X(b.s);
  } else {
    b.amp = 0;
    // In a wide fall only a drop within 5 to 10 samples counts, so slow drift adds little: an even
    // fall of 200 over 20 samples gives 100.
    for (int x = b.t; x <= b.s - 10; ++x)
      for (int y = x + 5; y <= x + 10; ++y)
        if (w.X(x) - w.X(y) > b.amp) b.amp = w.X(x) - w.X(y);
  }
  const int h = w.X(b.o) - w.X(b.i);
  CycleState().LevelShift = static_cast<std::int16_t>(h);
  // Class 1 means the level after the complex is much lower than before it, class 2 much higher. A
  // drop of 90 with amplitude 150 is class 1, since 180 > 150.
  if ((h > 80 && (2 * h > b.amp || w.X(b.t) - w.X(b.o) < h)) || b.amp < 1.25 * h) {
    b.shift = 1;
  } else if (h < -100 || (h < -40 && h < -b.amp)) {
    b.shift = 2;
  }
}

// Step 10.
bool Accepted(const BeatScan& w, const BeatCandidate& b, int n, int j) {
  const AnalysisArrays& a = Arrays();
  const double amp = b.amp, typ = CycleState().MbTypAmp, qs = a.QS[n];
  const int d = b.t - a.R[n][j - 1];
  const int width = b.s - b.o;
  if (b.s - b.t < 4) {
    if (b.shift > 0) return false;
    if (amp / 2 < w.X(b.t - 5) - w.X(b.t - 2) && amp / 2 < w.X(b.t + 5) - w.X(b.t + 7)) return false;
  }
  // The absolute limits cap the relative ones: a typical 80 rejects amplitudes below about 43, a
  // typical 200 those below 50.
  if ((amp < typ / 1.6 && amp < 26) || (amp < typ / 1.85 && amp < 50)) return false;
  if (d < 50 && b.shift == 0) return false;
  if (amp > typ) return true;
  if (d < 125 && b.shift > 0) return false;
  if (d < 100 && width > 1.5 * qs && ((width > 38 && amp < 200) || (width > 25 && amp < typ / 1.3))) return false;
  // Close to the previous beat (under 220 ms from its end or 324 ms from its R) size decides at
  // once: with a typical 130 the candidate needs at least 100, and if wider than 38 samples at
  // least 200.
  if (b.o - a.ST[n][j - 1] < 55 || d < 81) return !(amp < typ / 1.3 || (width > 38 && amp < 200));
  if (d >= 125 || width <= 2 * qs || width <= 50 || amp >= 100) return true;
  return !(amp < typ / 1.3);
}

void KeepIfBetter(const BeatScan& w, const BeatCandidate& b, int n) {
  CycleStageState& s = CycleState();
  // On equal amplitude the earlier candidate stays.
  if (b.amp <= s.MbAmp[n]) return;
  s.MbAmp[n] = static_cast<std::int16_t>(b.amp);
  s.MbR[n] = static_cast<std::int16_t>(b.t);
  s.MbS[n] = static_cast<std::int16_t>(b.s);
  s.MbEnd[n] = static_cast<std::int16_t>(b.i);
  s.MbOnset[n] = static_cast<std::int16_t>(b.o);
  s.MbWidth[n] = static_cast<std::int16_t>(b.i - b.o);
  s.MbRHeight[n] = static_cast<std::int16_t>(w.X(b.t) - w.X(b.o));
  s.MbTail[n] = static_cast<std::int16_t>(w.X(b.i) - w.X(b.s));
}

// Steps 2 to 11 for the fall at pos; returns the bottom S, where the scan goes on.
int ExamineFall(const BeatScan& w, int pos, int n, int j) {
  BeatCandidate b;
  b.t = pos;
  b.s = pos + 5;
  FallEnd end;
  do {
    const auto x = [&w](int i) { return w.X(i); };
    ClimbToTop(x, b.t, b.s, kLastSample);  // step 3, never past the buffer end
    SettleBottom(x, b.t, b.s);             // step 4
    if (!RefineBeatTop(w, b.t)) return b.s;
    b.o = BeatOnset(w, b.t);
    end = WalkDownToS(w, b.t, b.s);
  } while (end == FallEnd::Restart);
  if (end == FallEnd::Reject) return b.s;
  // When the window ends at the bottom there is nothing left to walk, so S also serves as the end
  // and the tail height becomes 0.
  b.i = end == FallEnd::Final ? BeatEnd(w, b.s, b.o) : b.s;
  Measure(w, b);
  if (Accepted(w, b, n, j)) KeepIfBetter(w, b, n);
  return b.s;
}

}  // namespace

void FindMissedBeat(int lead, int cycle, int& pos) {
  const BeatScan w{Glob().LeadBuf2, Glob().RSearchEnd};
  while (pos < w.end) {
    ++pos;
    // The trigger is a fall of 8 units (0.08 mV) within 20 ms; above 6.5 mV it is skipped as a
    // step.
    const int fall = w.X(pos) - w.X(pos + 5);
    if (fall < 8) continue;
    if (fall > 650) {  // a step artefact
      pos += 10;
      continue;
    }
    pos = ExamineFall(w, pos, lead, cycle);
  }
}

// ---- Insertion of a missed beat ----

namespace {

int LeadsPerRow() { return Glob().LeadsPerRow; }
int Lead(int row, int column) { return LeadOfColumn(row, column, LeadsPerRow()); }

// The class test also stops a second search of the same pause: the inserted beat has class 4, so
// the interval after it does not qualify.
bool PauseQualifies(int row, int j) {
  const AnalysisArrays& a = Arrays();
  return a.Eks[row][j - 1] < 4 && a.Arit[row][j] == 6 && a.X6[row][j] > 0 && a.QrsEnd[row][j - 1] > 0 &&
         a.X6[row][j] - a.QrsEnd[row][j - 1] > 1.5 * a.R_R;
}

// KeepIfBetter compares with the stored amplitude, so values left from another pause would block
// new candidates; MbR = 0 afterwards means none was found.
void ClearCandidate(CycleStageState& s, int n) {
  s.MbAmp[n] = s.MbR[n] = s.MbS[n] = s.MbEnd[n] = s.MbOnset[n] = s.MbWidth[n] = s.MbRHeight[n] = s.MbTail[n] = 0;
}

// Step 2: every lead of the row is searched between the two QRS complexes of the pause.
void SearchPause(int row, int j) {
  AnalysisArrays& a = Arrays();
  AnalysisGlobals& g = Glob();
  CycleStageState& s = CycleState();
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    ClearCandidate(s, n);
    int pos = a.QrsEnd[row][j - 1] + 35;
    const int windowEnd = pos + a.R_R;
    const int beforeNext = a.X6[row][j] - 35;
    // With the previous end at 1000, R_R 200 and the next onset at 1400, the scan runs from 1035
    // to 1235, not to 1365.
    g.RSearchEnd = static_cast<std::int16_t>(windowEnd < beforeNext ? windowEnd : beforeNext);
    g.LeadBuf2 = g.AnalysisECG[n];
    s.MbTypAmp = a.DW[n];
    FindMissedBeat(n, j, pos);
  }
}

struct BestLead {
  int lead = 0, count = 0;
};

// Step 3: the lead whose candidate most other leads confirm within BeatAgreeTol.
BestLead FindBestLead(int row) {
  const CycleStageState& s = CycleState();
  BestLead best;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    if (s.MbR[n] <= 0) continue;
    // The inner loop includes the lead itself, so a count of 1 means no other lead agrees.
    int count = 0;
    for (int d = 1; d <= LeadsPerRow(); ++d)
      if (std::abs(s.MbR[n] - s.MbR[Lead(row, d)]) < BeatAgreeTol) ++count;
    if (count > best.count || (count == best.count && count > 0 && s.MbAmp[n] > s.MbAmp[best.lead]))
      best = BestLead{n, count};
  }
  return best;
}

void CopyCycle(int row, int from, int to) {
  AnalysisArrays& a = Arrays();
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    for (LeadCyc40* t : {&a.Qn, &a.Q0, &a.R3, &a.S1, &a.R, &a.S0, &a.R2, &a.S2, &a.ST, &a.QS1, &a.RAmp, &a.SAmp,
                         &a.QrsAmp, &a.izl, &a.diz})
      (*t)[n][to] = (*t)[n][from];
    a.isk[n][to] = a.isk[n][from];
    a.uiz[n][to] = a.uiz[n][from];
  }
  a.RR[row][to] = a.RR[row][from];
  a.Eks[row][to] = a.Eks[row][from];
  a.Arit[row][to] = a.Arit[row][from];
  a.X6[row][to] = a.X6[row][from];
  a.QrsEnd[row][to] = a.QrsEnd[row][from];
}

// Step 5: at the cap of 40 cycles the last cycle drops out.
void MakeRoom(int row, int j) {
  AnalysisArrays& a = Arrays();
  if (a.Cikl[row] < 40) a.Cikl[row] += 1;
  // Cleared before the copying, so the pause code is gone both from the new slot and from the old
  // cycle j, now j + 1.
  a.Arit[row][j] = 0;
  // Runs downwards so that no cycle is overwritten before it is copied: for j = 3 and five cycles,
  // 5 to 6, 4 to 5, 3 to 4.
  for (int m = a.Cikl[row]; m >= j + 1; --m) CopyCycle(row, m - 1, m);
}

// Step 6. The slot is first cleared of the moved-up cycle's values, and the agreeing leads get the
// new beat's own onset and end, so the bounds agreement starts from this beat and not its neighbour.
void PlaceNewBeat(int row, int j, int best) {
  AnalysisArrays& a = Arrays();
  const CycleStageState& s = CycleState();
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    for (LeadCyc40* t : {&a.Qn, &a.Q0, &a.R3, &a.S1, &a.R, &a.S0, &a.R2, &a.S2, &a.ST, &a.QS1, &a.RAmp, &a.SAmp,
                         &a.QrsAmp, &a.izl, &a.diz})
      (*t)[n][j] = 0;
    a.isk[n][j] = 0;
    a.uiz[n][j] = kMissingReal;
    CycleState().OffBaseStart[n][j] = 0;
    // Leads that do not agree keep R = 0, and DelineateCycleLeads passes over them.
    if (std::abs(s.MbR[best] - s.MbR[n]) < BeatAgreeTol) {
      a.R[n][j] = s.MbR[n];
      a.S0[n][j] = s.MbS[n];
      a.Q0[n][j] = s.MbOnset[n];
      a.ST[n][j] = s.MbEnd[n];
    }
  }
  a.X6[row][j] = 0;
  a.QrsEnd[row][j] = 0;
  a.Eks[row][j] = 4;
}

}  // namespace

void InsertMissedBeats(int row) {
  AnalysisArrays& a = Arrays();
  for (int j = 2; j <= a.Cikl[row]; ++j) {
    if (!PauseQualifies(row, j)) continue;
    SearchPause(row, j);
    const BestLead best = FindBestLead(row);
    // Two leads must agree; a single one is enough only in rows of six.
    if (!(best.count >= 2 || (best.count == 1 && LeadsPerRow() == 6))) continue;
    const int pause = a.RR[row][j - 1];
    MakeRoom(row, j);
    PlaceNewBeat(row, j, best.lead);
    // The agreed bounds set the window for the delineation, and the isoline serves its base-line
    // check, so both come first.
    AgreeQrsBounds(row, j);
    FindIsoline(false, row, j);
    DelineateCycleLeads(row, j);
    if (a.X6[row][j] > 0) {  // split the pause at the new onset
      // A pause of 400 after an onset at 1000, with the new onset at 1190, becomes 190 and 210.
      // The saved length is needed because RR[j - 1] is overwritten first.
      a.RR[row][j - 1] = static_cast<std::int16_t>(a.X6[row][j] - a.X6[row][j - 1]);
      a.RR[row][j] = static_cast<std::int16_t>(pause - a.RR[row][j - 1]);
    }
  }
}

}  // namespace veltrum
