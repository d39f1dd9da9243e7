#include "measurement/common/fall_walk.h"
#include "measurement/stage1/qrs_delineation.h"

#include <cmath>
#include <string>

#include "archive/debug_log.h"
#include "archive/glob.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {

QrsPoints& CurQrsPoints() {
  static QrsPoints p;
  return p;
}

namespace {

constexpr int kLastSample = 2700;  // end of the lead buffer
// Step tolerances t1..t4 of the walks.
constexpr int kT1 = 2, kT2 = 4, kT3 = 8, kT4 = 5;
// Base-line values used when the cycle has no base line: the tests then always go the same way.
constexpr double kLeftFallback = -900;  // walks left of R
constexpr double kFallFallback = 600;   // walk down from R
constexpr double kRightFallback = 900;  // limit L of the walks right of S

// One complex of one lead: the buffer, the search bounds and the base line of the cycle.
struct Walk {
  const LeadBuffer& buf;
  int start;
  int end;
  bool hasBase;
  int izl;
  double slope;
  double level;  // B: mean of the five samples around izl

  int X(int i) const { return PaddedSample(buf, i); }
  double Bl(int i, double fallback) const {
    const double v = hasBase ? (i - izl) * slope + level : fallback;
    Glob().WorkReal1 = static_cast<float>(v);
    return v;
  }
  bool NearBase(int value, double bl) const { return value > bl - 12 && value < bl + 12; }
  bool AnyBelow(int from, int to, double limit) const {
    for (int i = from; i <= to; ++i)
      if (X(i) < limit) return true;
    return false;
  }
};

// ---- Step 1: the main fall ----

// First j of 1..4 with a fall of more than t4 units; 0 when none.
int FirstFall(const Walk& w, int c) {
  for (int j = 1; j <= 4; ++j)
    if (w.X(c) > w.X(c + j) + kT4) return j;
  return 0;
}

// Steps 1.1 and 1.2: climb to the top (never past the buffer end) and settle the bottom.
void ClimbAndSettle(const Walk& w, int& c, int& d) {
  const auto x = [&w](int i) { return w.X(i); };
  ClimbToTop(x, c, d, kLastSample);
  SettleBottom(x, c, d);
}

enum class TopResult { Found, Restart };

// Step 1.3: a higher top to the left; Restart sends the walk back to the climb.
TopResult RefineTop(const Walk& w, int& c) {
  for (;;) {
    const int xc = w.X(c);
    if (c - 3 < w.start) return TopResult::Found;
    if (w.X(c - 1) > xc + 1) { c -= 1; continue; }
    if (w.X(c - 2) > xc + kT1) { c -= 2; continue; }
    if (w.X(c - 2) < xc - kT2 && w.X(c - 2) < w.X(c - 1)) return TopResult::Found;
    if (w.X(c - 3) > xc + kT2) { c -= 3; continue; }
    if (c - 15 < w.start && xc > w.Bl(c, kLeftFallback) - 12) return TopResult::Found;
    if (c - 5 < w.start) return TopResult::Found;
    if (w.X(c - 4) > xc + kT2) { c -= 3; continue; }
    if (w.X(c - 5) > xc + kT2) { c -= 3; continue; }
    if (c - 20 < w.start) return TopResult::Found;
    if (w.X(c - 10) > xc + kT4) {
      if (w.AnyBelow(c - 9, c - 1, xc - kT4)) return TopResult::Found;
      c -= 10;
      return TopResult::Restart;
    }
    if (c - 25 < w.start || w.X(c - 15) <= xc + kT4 || w.AnyBelow(c - 14, c - 1, xc - kT4))
      return TopResult::Found;
    c -= 15;
    return TopResult::Restart;
  }
}

// Step 1.4: walk down the fall.
void WalkDownFall(const Walk& w, int& d) {
  for (;;) {
    const int xd = w.X(d);
    if (d + 3 > w.end) return;
    if (w.X(d + 1) < xd - 1) { d += 1; continue; }
    if (w.X(d + 2) < xd - kT1) { d += 2; continue; }
    if (w.X(d + 2) > xd + kT2 && w.X(d + 2) > w.X(d + 1)) return;
    if (w.X(d + 3) < xd - kT3) { d += 3; continue; }
    if (xd < w.Bl(d, kFallFallback)) return;
    if (d + 5 > w.end) return;
    if (w.X(d + 4) < xd - kT2) { d += 3; continue; }
    if (w.X(d + 5) < xd - kT2) { d += 3; continue; }
    return;
  }
}

// Step 1: the largest fall of the window becomes R (top) and S0 (bottom); false when none.
bool FindMainFall(const Walk& w, QrsPoints& p) {
  int bestAmp = 0, bestWidth = 0;
  int c = w.start;
  while (c < w.end - 5) {
    ++c;
    const int j = FirstFall(w, c);
    if (j == 0) continue;
    const int scanPos = c;
    int d = c + j;
    do {
      ClimbAndSettle(w, c, d);
    } while (RefineTop(w, c) == TopResult::Restart);
    WalkDownFall(w, d);
    const int a = w.X(c) - w.X(d);
    const int width = d - c;
    // A later fall must be half again as large, or nearly as large and more than 10 % steeper.
    if (a > 1.5 * bestAmp || (a > bestAmp / 1.1 && width > 0 && bestWidth / static_cast<double>(width) > 1.1)) {
      bestAmp = a;
      bestWidth = width;
      p.R = static_cast<std::int16_t>(c);
      p.S0 = static_cast<std::int16_t>(d);
    }
    // The scan never goes back behind the fall it started from (a settle that ran left of the top).
    c = d + 2 > scanPos ? d + 2 : scanPos;
  }
  Glob().WorkSum = static_cast<std::int16_t>(bestAmp);
  Glob().WorkInt6 = static_cast<std::int16_t>(bestWidth);
  return bestAmp != 0;
}

// ---- Step 2: start of the R upstroke ----

// Initial r before the main R: the highest sample within distance a left of c, kept when the dip
// between it and R is at least 15 units deep.
void QrsSlopeScan(const Walk& w, QrsPoints& p, int a, int& c) {
  int top = c - 2;
  for (int i = c - 3; i >= c - a; --i)
    if (w.X(i) > w.X(top)) top = i;
  p.R3 = static_cast<std::int16_t>(top);
  if (p.R3 > 0) {
    c = p.R3 - 2;
    int low = w.X(p.R3);
    for (int i = p.R3 + 1; i <= p.R - 1; ++i)
      if (w.X(i) < low) {
        low = w.X(i);
        p.S1 = static_cast<std::int16_t>(i);
      }
  }
  if (p.S1 == 0 || w.X(p.R3) - w.X(p.S1) < 15) p.R3 = p.S1 = 0;
}

int WalkToUpstrokeStart(const Walk& w, QrsPoints& p) {
  int c = p.R - 1 < w.start ? p.R : p.R - 1;
  for (;;) {
    const int xc = w.X(c);
    if (c - 4 < w.start) break;
    if (w.X(c - 1) < xc) { c -= 1; continue; }
    if (w.X(c - 2) < xc - 1) { c -= 2; continue; }
    if (w.X(c - 3) < xc - 2) { c -= 3; continue; }
    if (w.X(c - 4) < xc - 2) { c -= 3; continue; }
    if (c - 5 < w.start) break;
    const double bl = w.Bl(c, kLeftFallback);
    if (w.NearBase(xc, bl) && w.NearBase(w.X(c - 5), bl)) break;
    if (w.X(c - 5) < xc - 4) { c -= 5; continue; }
    if (c - 7 < w.start) break;
    if (w.X(c - 6) < xc - 10) { c -= 5; continue; }
    if (w.X(c - 7) <= xc - 20) { QrsSlopeScan(w, p, 7, c); continue; }
    if (c - 15 < w.start) break;
    if (w.X(c - 15) <= w.X(c - 5) - 40) { QrsSlopeScan(w, p, 15, c); continue; }
    if (c - 20 < w.start) break;
    if (w.X(c - 20) <= w.X(c - 10) - 40) { QrsSlopeScan(w, p, 20, c); continue; }
    if (w.NearBase(w.X(c - 10), bl) && w.NearBase(w.X(c - 5), bl)) break;
    const int x15 = w.X(c - 15), x10 = w.X(c - 10), x5 = w.X(c - 5);
    if (x15 < xc - 15 && (x15 < x10 - 10 || x15 < x5 - 20)) { c -= 10; continue; }
    if (x15 >= xc - 5 || (x15 >= x10 - 20 && x15 >= x5 - 12)) break;
    c -= 10;
  }
  return c;
}

// Step 2 decision; false when the complex has no upstroke (Q0 = Qn = R). bq: base line at the stop.
bool SetUpstrokeStart(const Walk& w, QrsPoints& p, double& bq) {
  const int c = WalkToUpstrokeStart(w, p);
  bq = w.Bl(c, kLeftFallback);
  const int h = w.X(p.R) - w.X(c);
  const bool rising = h >= 5 || (h >= 2 && p.R - c > 0 && h / static_cast<double>(p.R - c) >= 0.9);
  if (rising || w.X(c) >= bq + 7) {
    p.Q0 = static_cast<std::int16_t>(c);
    return true;
  }
  p.Q0 = p.R;
  p.Qn = p.R;
  return false;
}

// ---- Step 3: QRS onset, Q wave and initial r ----

// Walk left while the signal keeps rising to the left.
int WalkUpLeft(const Walk& w, int c) {
  for (;;) {
    const int xc = w.X(c);
    if (c - 2 < w.start) return c;
    if (w.X(c - 1) >= xc + 2) { c -= 1; continue; }
    if (w.X(c - 1) == xc + 1 && w.X(c - 2) != w.X(c - 1) + 1) { c -= 1; continue; }
    if (w.X(c - 2) >= xc + 4) { c -= 2; continue; }
    if (c - 4 < w.start) return c;
    if (w.X(c - 3) >= xc + 6) { c -= 3; continue; }
    if (w.X(c - 4) >= xc + 8) { c -= 4; continue; }
    if (c - 5 < w.start) return c;
    if (w.X(c - 5) >= xc + 8) { c -= 5; continue; }
    return c;
  }
}

// Walk left down an earlier positive wave (the initial r).
int WalkDownInitialR(const Walk& w, int c) {
  for (;;) {
    const int xc = w.X(c);
    const double bl = w.Bl(c, kLeftFallback);
    if (c - 1 < w.start || w.X(c - 1) < bl) return c;
    if (w.X(c - 1) <= xc - 2) { c -= 1; continue; }
    if (c - 2 < w.start || w.X(c - 2) < bl) return c;
    if (w.X(c - 2) <= xc - 4) { c -= 2; continue; }
    if (c - 3 < w.start || w.X(c - 3) < bl) return c;
    if (w.X(c - 3) <= xc - 6) { c -= 3; continue; }
    if (c - 4 < w.start || w.X(c - 4) < bl) return c;
    if (w.X(c - 4) <= xc - 8) { c -= 4; continue; }
    if (c - 5 < w.start || w.X(c - 5) < bl) return c;
    if (w.X(c - 5) <= xc - 8) { c -= 5; continue; }
    if (c - 10 < w.start || w.X(c - 7) < bl) return c;
    if (w.X(c - 10) <= xc - 20) { c -= 7; continue; }
    if (w.NearBase(w.X(c - 10), bl) && w.NearBase(w.X(c - 5), bl)) return c;
    const int x15 = w.X(c - 15), x10 = w.X(c - 10), x5 = w.X(c - 5);
    if (x15 < xc - 25 && (x15 < x10 - 10 || x15 < x5 - 20)) { c -= 10; continue; }
    if (x15 >= xc - 5 || (x15 >= x10 - 25 && x15 >= x5 - 20)) return c;
    c -= 10;
  }
}

bool InitialRAccepted(const Walk& w, const QrsPoints& p, int c) {
  const int span = p.Qn - c;
  const int depth = w.X(p.Qn) - w.X(c);
  if (p.Q0 - c < 6 || span < 2 || depth < 6 || depth / static_cast<double>(span) < 1.4) return false;
  if (span < 5) {
    const int limit = w.X(p.Qn) - RoundHalfEven(depth / 2.0);
    for (int i = p.Qn - 10; i <= c - 1; ++i)
      if (i >= w.start && w.X(i) > limit) return false;
  }
  return true;
}

void FindOnset(const Walk& w, QrsPoints& p, double bq) {
  int c = WalkUpLeft(w, p.Q0);
  const bool qWave = (w.X(c) - w.X(p.Q0) >= 4 && p.Q0 - c >= 2) || w.X(c) >= bq + 10;
  if (!qWave) {
    if (p.R - p.Q0 >= 10 || p.R - p.Q0 < 3 || w.X(p.R) - w.X(p.Q0) > 10)
      while (p.Q0 < p.R && w.X(p.Q0 + 1) <= w.X(p.Q0) + 1) ++p.Q0;
    p.Qn = p.Q0;
    return;
  }
  p.Qn = static_cast<std::int16_t>(c);
  if (c - 5 < w.start) return;
  const bool earlierWave = w.X(c) > bq + 20 || (w.X(c - 1) >= bq && w.AnyBelow(c - 5, c - 1, w.X(c) - 3));
  if (!earlierWave) return;
  c = WalkDownInitialR(w, c);
  if (InitialRAccepted(w, p, c)) {
    // The complex starts with an r wave; the old Q bottom becomes the dip between r and R.
    p.R3 = p.Qn;
    p.S1 = p.Q0;
    p.Q0 = static_cast<std::int16_t>(c);
    p.Qn = static_cast<std::int16_t>(c);
  } else if (w.X(c) > w.X(p.Q0) + 7) {
    p.Qn = static_cast<std::int16_t>(RoundHalfEven((p.Qn + c) / 2.0));
  } else {
    p.Qn = p.Q0;
  }
}

// ---- Steps 4 and 5: end of the S wave, later r' waves ----

// Walk right up from a trough while the signal stays below L = bl + 30. fullLimit: every rule
// compares with L (ascent after an r'); else rules e, g, i, k and n compare with L - 30.
// lastL receives the last L computed.
int AscendRight(const Walk& w, int c, bool fullLimit, double& lastL) {
  for (;;) {
    const int xc = w.X(c);
    const double L = w.hasBase ? w.Bl(c, 0) + 30 : kRightFallback;
    lastL = L;
    const double L2 = fullLimit ? L : L - 30;
    if (c + 1 > w.end || w.X(c + 1) > L) return c;
    if (w.X(c + 1) > xc + 2) { c += 1; continue; }
    if (c + 2 > w.end || w.X(c + 2) > L) return c;
    if (w.X(c + 2) > xc + 5) { c += 2; continue; }
    if (c + 4 > w.end || w.X(c + 4) > L2) return c;
    if (w.X(c + 3) > xc + 5) { c += 3; continue; }
    if (c + 5 > w.end || w.X(c + 5) > L2) return c;
    if (w.X(c + 4) > xc + 5) { c += 4; continue; }
    if (c + 6 > w.end || w.X(c + 5) > L2) return c;
    if (w.X(c + 5) > xc + 7) { c += 5; continue; }
    if (c + 11 > w.end || w.X(c + 10) > L2) return c;
    if (w.X(c + 10) > xc + 10 && w.X(c + 10) > w.X(c + 5) + 7) { c += 5; continue; }
    if (w.X(c + 7) > w.X(c + 3) + 5) { c += 3; continue; }
    if (c + 16 > w.end || w.X(c + 15) > L2 || w.X(c + 15) <= xc + 20 || w.X(c + 15) <= w.X(c + 10) + 20) return c;
    c += 10;
  }
}

// Climb of step 5 towards an r' top; false when the call is to return.
bool ClimbToRPrime(const Walk& w, const QrsPoints& p, int& c) {
  for (;;) {
    const int xc = w.X(c);
    if (c + 2 > w.end) return false;
    if (c > p.ST + 10) return false;
    if (w.X(c + 1) > xc) { c += 1; continue; }
    if (w.X(c + 2) > xc + 1) { c += 2; continue; }
    if ((w.X(c + 2) < xc - kT2 && w.X(c + 2) < w.X(c + 1)) || c + 5 > w.end) return true;
    if (w.X(c + 3) > xc + 2) { c += 3; continue; }
    if (w.X(c + 4) > xc + 3) { c += 4; continue; }
    if (w.X(c + 5) > xc + 3) { c += 5; continue; }
    return true;
  }
}

// Step 5.1: false when a plateau runs into the window end.
bool PlateauGuardPasses(const Walk& w, int c) {
  int m = 0;
  for (int i = c + 2; i <= c + 4; ++i)
    if (i >= w.end || w.X(i) > w.X(c) - 2) m = i;
  if (m == 0) return true;
  for (int j = m + 2; j <= m + 4; ++j) {
    if (j >= w.end) return false;
    if (w.X(j) > w.X(c) - 2) break;
  }
  return true;
}

// Step 5.3: descend from the r' top.
int DescendRPrime(const Walk& w, const QrsPoints& p, int c, double L) {
  const int xq = w.X(p.Qn);
  while (c + 2 <= w.end && (c <= p.ST + 12 || w.X(c) >= L)) {
    const int xc = w.X(c);
    if (w.X(c + 1) <= xc - 1) { c += 1; continue; }
    if (w.X(c + 2) <= xc - 2) { c += 2; continue; }
    if (c + 5 > w.end) break;
    if (w.X(c + 3) <= xc - 3) { c += 3; continue; }
    if (w.X(c + 4) <= xc - 3) { c += 4; continue; }
    if (w.X(c + 6) <= xc - 3) { c += 4; continue; }
    if (c + 11 > w.end || w.X(c + 10) < L - 10 || w.X(c + 10) < xq - 10) break;
    if (w.X(c + 10) < xc - 10 || w.X(c + 10) < w.X(c + 5) - 7) { c += 5; continue; }
    if (w.X(c + 7) < w.X(c + 3) - 5) { c += 3; continue; }
    const int x15 = w.X(c + 15);
    if (c + 16 > w.end || x15 < L - 10 || x15 < xq - 10 || (x15 >= xc - 20 && x15 >= w.X(c + 10) - 20)) break;
    c += 10;
  }
  return c;
}

// Step 5.4: the dip c after the r' top p.ST is too shallow, or the signal keeps rising after it.
bool RPrimeRejected(const Walk& w, const QrsPoints& p, int c) {
  const int drop = w.X(p.ST) - w.X(c);
  if (((c - p.S0 < 4 || c - p.ST < 2) && drop < 10) || drop < 3) return true;
  if (c - p.ST < 5 && drop < 20) {
    for (int i = c + 3; i <= c + 15 && i < w.end; ++i)
      if (w.X(i) <= w.X(i - 1)) return false;
    return true;
  }
  return false;
}

void FindQrsEnd(const Walk& w, QrsPoints& p, bool hasIsoline) {
  double lastL = kRightFallback;
  int c = AscendRight(w, p.S0, false, lastL);
  p.ST = w.X(c) - w.X(p.S0) < 5 ? p.S0 : static_cast<std::int16_t>(c);
  if (!ClimbToRPrime(w, p, c) || c == p.S0) return;
  for (;;) {
    if (!PlateauGuardPasses(w, c)) return;
    p.ST = static_cast<std::int16_t>(c);
    const double L = hasIsoline ? lastL : kLeftFallback;
    c = DescendRPrime(w, p, c, L);
    if (RPrimeRejected(w, p, c)) {
      p.ST = w.X(c) > w.X(p.S0) + 5 ? static_cast<std::int16_t>(c) : p.S0;
      return;
    }
    p.R2 = p.ST;
    p.ST = static_cast<std::int16_t>(c);
    c = AscendRight(w, c, true, lastL);
    if (w.X(c) - w.X(p.ST) <= 10) return;
    p.S2 = p.ST;
    p.ST = static_cast<std::int16_t>(c);
  }
}

void TraceStage(std::int16_t level, const char* utf8) {
  if (level > 0) FDebug().AddLine(Ansi(utf8));
}

}  // namespace

void FindQrsPoints(int start, int end, int lead, int cycle) {
  AnalysisArrays& a = Arrays();
  AnalysisGlobals& g = Glob();
  QrsPoints& p = CurQrsPoints();
  p = QrsPoints{};
  const bool hasBase = a.diz[lead][cycle] > 0 && a.uiz[lead][cycle] > kMissingReal;
  const int izl = a.izl[lead][cycle];
  double level = 0;
  if (hasBase) {
    for (int i = izl - 2; i <= izl + 2; ++i) level += PaddedSample(g.LeadBuf2, i);
    level /= 5;
  }
  g.WorkInt1 = kT1;
  g.WorkInt2 = kT2;
  g.WorkInt3 = kT3;
  g.WorkInt4 = kT4;
  g.WorkReal3 = static_cast<float>(level);
  const Walk w{g.LeadBuf2, start, end, hasBase, izl, a.uiz[lead][cycle], level};
  if (!FindMainFall(w, p)) return;
  double bq = kLeftFallback;
  if (SetUpstrokeStart(w, p, bq)) FindOnset(w, p, bq);
  FindQrsEnd(w, p, a.diz[lead][cycle] > 0);
}

// ---- Isoline ----

namespace {

struct IsolineRun {
  int steps = 0;  // T
  int end = 0;    // izl: right end of the run
  double slope = 0;
};

// One pass of the flat-run search from p leftwards down to b with tolerance tau; s is the expected
// change per sample.
IsolineRun SearchFlatRuns(const LeadBuffer& x, int p, int b, double s, double tau) {
  IsolineRun best;
  int u = 0, v = 0;
  auto judge = [&] {
    const double sigma = (PaddedSample(x, v) - PaddedSample(x, v - 5 * u)) / (5.0 * u);
    if (best.steps == 0 || u > best.steps + 1 ||
        (u >= best.steps - 1 && std::fabs(s - sigma) < std::fabs(s - best.slope)))
      best = IsolineRun{u, v, sigma};
  };
  while (p > b && PaddedSample(x, p - 5) > kBlankSample) {
    if (std::fabs(PaddedSample(x, p) - PaddedSample(x, p - 5) - 5 * s) < tau) {
      if (u == 0) v = p;
      ++u;
    } else if (u > 0) {
      judge();
      u = 0;
    }
    p -= 5;
  }
  if (u > 0) judge();
  return best;
}

// Left limit of the search; 0 when the lead is skipped.
int IsolineLeftLimit(bool fromSig, int row, int n, int k) {
  const AnalysisArrays& a = Arrays();
  if (fromSig) return a.Xt[row][k - 1];
  if (a.R[n][k - 1] == 0) return 0;
  const int afterPrev = a.R[n][k - 1] + RoundHalfEven(0.4 * a.R_R);
  const int beforeThis = a.R[n][k] - RoundHalfEven(0.25 * a.R_R);
  return afterPrev < beforeThis ? afterPrev : beforeThis;
}

void LeadIsoline(bool fromSig, int row, int n, int k) {
  AnalysisArrays& a = Arrays();
  const LeadBuffer& x = Glob().LeadBuf2;
  if (k == 1 || a.Eks[row][k] == 3 || a.uiz[n][k - 1] <= kMissingReal || a.R[n][k] <= 0) return;
  const double s = a.uiz[n][k - 1];
  const int b = IsolineLeftLimit(fromSig, row, n, k);
  if (b <= 0 || b > a.R[n][k] - 18) return;
  int p = a.X6[row][k] - 2;
  if (fromSig)
    while (p > 1 && PaddedSample(x, p) == kBlankSample) --p;
  IsolineRun run = SearchFlatRuns(x, p, b, s, 1);
  if (run.steps < 3) run = SearchFlatRuns(x, p, b, s, 2);
  a.izl[n][k] = static_cast<std::int16_t>(run.end);
  a.diz[n][k] = static_cast<std::int16_t>(run.steps >= 2 ? 5 * run.steps : 0);
}

}  // namespace

void FindIsoline(bool fromSig, int row, int k) {
  AnalysisArrays& a = Arrays();
  AnalysisGlobals& g = Glob();
  if (a.X6[row][k] <= 0) return;
  for (int c = 1; c <= g.LeadsPerRow; ++c) {
    const int n = LeadOfColumn(row, c, g.LeadsPerRow);
    g.LeadBuf2 = fromSig ? a.Sig[n] : g.AnalysisECG[n];
    a.diz[n][k] = 0;
    LeadIsoline(fromSig, row, n, k);
  }
}

// ---- Agreement of the row's QRS bounds ----

namespace {

// Order positions beyond the row's leads are not written (0): such a slot takes no part.
bool TakesPart(int n, int k) {
  return n >= 1 && n <= 12 && Arrays().R[n][k] > 0 && Arrays().isk[n][k] < 4;
}

// Smallest and second smallest of the candidates; orEqual: a candidate equal to f also becomes f.
struct Lowest2 {
  int e, f;
  void Add(int v, bool orEqual) {
    if (v <= e) {
      f = e;
      e = v;
    } else if (v < f || (orEqual && v == f)) {
      f = v;
    }
  }
};

// The earliest onset only when a second lead confirms it within 5 samples, else the second earliest.
bool AgreedValue(int e, int f, std::int16_t& out) {
  if (f >= Glob().SamplesPerRow) return false;
  out = static_cast<std::int16_t>(f - e <= 5 ? e : f);
  return true;
}

// False when no lead gives a first onset: then nothing at all is written for the cycle.
bool AgreeOnset(int row, int k) {
  AnalysisArrays& a = Arrays();
  const int lpr = Glob().LeadsPerRow;
  int d = 0;
  for (int i = 1; i <= lpr / 2.0 && d == 0; ++i) {
    const int n = a.RLeadOrder[row][i];
    if (!TakesPart(n, k) || a.Q0[n][k] <= a.R[n][k] - 30) continue;
    if (k > 1 && a.Q0[n][k] <= a.QrsEnd[row][k - 1] + 20) continue;
    d = a.Q0[n][k];
  }
  if (d == 0) return false;
  Lowest2 low{Glob().SamplesPerRow, Glob().SamplesPerRow};
  for (int i = 1; i <= lpr - 1; ++i) {
    const int n = a.RLeadOrder[row][i];
    if (TakesPart(n, k) && a.Q0[n][k] > d - 20) low.Add(a.Q0[n][k], true);
  }
  if (!AgreedValue(low.e, low.f, a.X6[row][k])) TraceStage(Glob().TraceStage1, " отказ Z6 ");
  return true;
}

void AgreeEnd(int row, int k) {
  AnalysisArrays& a = Arrays();
  const int lpr = Glob().LeadsPerRow;
  int h = 0;
  for (int i = 1; i < lpr / 2.0 && h == 0; ++i) {
    const int n = a.RLeadOrder[row][i];
    if (TakesPart(n, k) && a.ST[n][k] > 0 && a.ST[n][k] < a.R[n][k] + 50) h = a.ST[n][k];
  }
  if (h == 0) return;
  int e = 0, f = 0;  // largest and second largest end
  for (int i = 1; i <= lpr - 1; ++i) {
    const int n = a.RLeadOrder[row][i];
    if (!TakesPart(n, k) || a.ST[n][k] <= 0 || a.ST[n][k] >= h + 20) continue;
    const int v = a.ST[n][k];
    if (v >= e) {
      f = e;
      e = v;
    } else if (v >= f) {
      f = v;
    }
  }
  if (f > 0) {
    a.QrsEnd[row][k] = static_cast<std::int16_t>(e - f <= 5 ? e : f);
  } else {
    TraceStage(Glob().TraceStage1, " отказ Z6 ");
  }
}

// The lead's onset lies within 15 units of its isoline line (a lead without an isoline passes).
bool OnsetOnIsoline(int n, int k) {
  const AnalysisArrays& a = Arrays();
  if (a.diz[n][k] <= 0 || a.uiz[n][k] <= kMissingReal) return true;
  const auto& x = Glob().AnalysisECG[n];
  const int qn = a.Qn[n][k], izl = a.izl[n][k];
  const double line = (qn - izl) * a.uiz[n][k] + PaddedSample(x, izl);
  Glob().WorkReal4 = static_cast<float>(line);
  return std::fabs(PaddedSample(x, qn) - line) < 15;
}

int FirstRefinedOnset(int row, int k) {
  const AnalysisArrays& a = Arrays();
  const int lpr = Glob().LeadsPerRow;
  for (int i = 1; i < lpr / 2.0; ++i) {
    const int n = a.Porad[row][i];
    if (!TakesPart(n, k) || a.Qn[n][k] <= a.R[n][k] - 30) continue;
    if (k > 1 && a.Qn[n][k] <= a.QrsEnd[row][k - 1] + 20) continue;
    return a.Qn[n][k];
  }
  for (int i = 1; i <= lpr; ++i) {
    const int n = a.Porad[row][i];
    if (!TakesPart(n, k)) continue;
    if (k > 1 && a.Qn[n][k] <= a.QrsEnd[row][k - 1]) continue;
    return a.Qn[n][k];
  }
  return 0;
}

}  // namespace

void AgreeQrsBounds(int row, int k) {
  if (AgreeOnset(row, k)) AgreeEnd(row, k);
}

void RefineQrsOnset(int row, int k) {
  AnalysisArrays& a = Arrays();
  const int lpr = Glob().LeadsPerRow;
  const int b = FirstRefinedOnset(row, k);
  if (b == 0) return;
  Lowest2 low{Glob().SamplesPerRow, Glob().SamplesPerRow};
  for (int i = 1; i <= lpr - 1; ++i) {
    const int n = a.Porad[row][i];
    if (TakesPart(n, k) && a.Qn[n][k] > b - 12 && OnsetOnIsoline(n, k)) low.Add(a.Qn[n][k], false);
  }
  if (!AgreedValue(low.e, low.f, a.X6[row][k])) TraceStage(Glob().TraceStage2, " отказ Z6 ");
}

}  // namespace veltrum
