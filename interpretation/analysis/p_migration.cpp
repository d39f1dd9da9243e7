/*
 * Compares the P wave of single cycles with the lead's usual P and turns the deviations into
 * rhythm and episode candidates. AnalysePMigration comes first: row by row it classes the P per
 * lead, counts steady leads, sums the deviations over the leads into one mark per cycle and judges
 * the PQ change. FindMigrationEpisode then reads these classes and marks from Migration(), so it
 * needs a completed analysis of the same recording. Its results go to the candidate arrays of
 * Stage4(), to CurMeas and, for an AV run with steady intervals, into the cycle codes Eks.
 */
#include "interpretation/analysis/p_migration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/fibrillation_state.h"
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

using pwave::CycleCount;
using pwave::Exceeds;
using pwave::Trace;
using pwave::TraceOn;

TMeasRec& M() { return Glob().CurMeas; }
double TC(int n, int col) { return Glob().CurMeas.TC[n][col]; }
double C3(int n, int c, int col) { return Arrays().C3[n][c][col]; }
double CyclePQ(int r, int c) { return PWaves().CyclePQ[r][c]; }
int Eks(int r, int c) { return Arrays().Eks[r][c]; }
int RR(int r, int k) { return Arrays().RR[r][k]; }
int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }
std::string I(int v) { return std::to_string(v); }
std::string F(double v, int w, int d) { return FormatFixed(v, w, d); }

// ---- The two room tests: a P is not looked for inside the preceding T wave.

bool ClassificationRoom(int n, int r, int c) {
  // The first cycle has no interval before it to test, so it passes here, unlike in CountingRoom.
  if (n <= kLeadV1 || c == 1) return true;
  // Intervals are in samples at 250 per second. With RefPQ 0.16 and AvgIntervalSec 0.40 the right
  // side is 140, so the preceding interval must be at least 185 samples.
  return RR(r, c - 1) - 45 >= 250 * (PWaves().RefPQ + Glob().AvgIntervalSec);
}

bool CountingRoom(int n, int r, int c) {
  // Stricter than ClassificationRoom: in V3 to V5 the first cycle fails, and both the row's PQ and
  // the lead's own PQ must fit into the room.
  if (n <= kLeadV2 || n == kLeadV6) return true;
  if (c <= 1) return false;
  // With QTNormSamples 100 and a PQ of 0.16 s (40 samples), the preceding interval must be longer
  // than 200 samples.
  const double room = RR(r, c - 1) - Glob().QTNormSamples - 60;
  return room > 250 * CyclePQ(r, c) && room > 250 * C3(n, c, pmPQ);
}

bool IsIIorAVF(int n) { return n == kLeadII || n == kLeadAVF; }
bool IsMidChest(int n) { return n >= kLeadV3 && n <= kLeadV5; }

// The cycle counts for classification: recognised and with a QRS onset.
bool Recognised(int n, int r, int c) { return Arrays().RecogFail[n][c] == 0 && Arrays().RowPt6[r][c] > 0; }

// Steepness in tenths of a millimetre per sample. The point "to" must lie after "from", or the
// division fails or changes sign; both callers demand a gap of more than 15 samples.
double Slope(const tarr& x, int n, int from, int to) {
  return std::abs(static_cast<double>(x[n][to] - x[n][from])) / (to - from);
}

// ---- Step 2 of the analysis: the class of one cycle's P in one lead.

struct PClassInput {
  int n = 0, r = 0, c = 0;
  double s2 = 0;        // second-largest P+ of the lead's fitting cycles
  double pSum = 0;      // the lead's P+ + P- of the averaged complex
  bool shortDiastole = false;
};

// Re-measures the P wave against the straight line from the expected P onset to the QRS onset; the
// largest rise and dip (mm), or zeros when the line is too steep or there is no room.
struct Remeasured {
  double plus = 0, minus = 0;
};

Remeasured RemeasureP(int n, int r, int c, double pq, double q) {
  const tarr& x = Glob().AnalysisECG;
  const int qon = Arrays().RowPt6[r][c];
  // The expected onset lies one cycle PQ before the QRS onset, two samples earlier still when the
  // reference PQ is longer. Near the start of the recording it is held at sample 1.
  int s = qon - Round(250 * q);
  if (PWaves().RefPQ > q) s -= 2;
  s = std::max(s, 1);
  Remeasured out;
  if (s >= qon) return out;
  const double slope = static_cast<double>(x[n][qon] - x[n][s]) / (qon - s);
  // 0.075 tenths of a millimetre per sample is 1.875 mm/s. On a steeper line, base line drift
  // could pass for a P, so the zeros are returned and the measured amplitudes stand.
  if (std::abs(slope) >= 0.075) return out;
  // The scan ends five samples past the point lying the lead's own PQ before reference point 6,
  // and at the QRS onset at the latest. If that is not after s, the loop does not run and both
  // results stay 0.
  const int last = std::min<int>(Arrays().RefPts[n][c][6] - Round(250 * pq) + 5, qon);
  int up = 0, down = 0;
  for (int i = s + 1; i <= last; ++i) {
    // Example: onset 260 with value 10 and QRS onset 300 with value 12 give a slope of 0.05. At
    // sample 280 the line stands at 11, so a signal of 17 deviates by 6, which is a rise of 0.6
    // mm.
    const int dev = Round(x[n][i] - (x[n][s] + slope * (i - s)));
    up = std::max(up, dev);
    down = std::max(down, -dev);
  }
  out.plus = up / 10.0;
  out.minus = down / 10.0;
  return out;
}

// Step 2b. Returns false when the cycle is unusable and not examined further.
bool ComparePQ(const PClassInput& in, int& cls, Remeasured& re) {
  const int n = in.n, r = in.r, c = in.c;
  const double pq = C3(n, c, pmPQ), q = CyclePQ(r, c), ref = PWaves().RefPQ, a = C3(n, c, pmP);
  // Without a PQ of its own the lead has nothing to compare; the class stays as it is and the
  // amplitude tests still follow.
  if (pq <= 0) return true;
  // The PQ must be too long against both the cycle and the reference. With 0.24 against 0.18 and
  // 0.19 the differences are 0.06 and 0.05, which gives class 5. When both exceed 0.08 and the P
  // is above 0.55 mm, the cycle is dropped as unusable.
  if (Exceeds(pq - q, 0.04) && Exceeds(pq - ref, 0.04)) {
    cls = 5;
    if (Exceeds(pq - q, 0.08) && Exceeds(pq - ref, 0.08) && a > 0.55) cls = -1;
  } else if (Exceeds(q - pq, 0.015) || (pq < q && Exceeds(ref - pq, 0.015))) {
    if (Exceeds(q - pq, 0.04) && Exceeds(ref - pq, 0.04)) cls = 5;
    // A short PQ means the lead's P onset lies later than expected, so part of the wave may have
    // been missed. The re-measured values later keep such a P from counting as reduced.
    re = RemeasureP(n, r, c, pq, q);
  }
  return cls != -1;
}

// Step 2c: a steep base line under the P (from its onset, or from the previous T) makes it unusable.
bool SteepBaseLine(int n, int r, int c) {
  const tarr& x = Glob().AnalysisECG;
  const int qon = Arrays().RowPt6[r][c];
  int o = Arrays().RefPts[n][c][1];
  // Without a marked P onset the expected one is used. It can fall before the recording's start,
  // hence the second test for o > 0 below.
  if (o <= 0) o = qon - Round(250 * CyclePQ(r, c));
  // The limit 0.35 corresponds to 8.75 mm/s; the limit from the previous T, 0.2, to 5 mm/s. The
  // longer stretch from the T gets the stricter limit.
  if (o > 0 && o + 15 < qon && Slope(x, n, o, qon) > 0.35) return true;
  if (c > 1) {
    const int t = Arrays().RefPts[n][c - 1][18];
    if (t > 0 && t < qon - 15 && Slope(x, n, t, qon) > 0.2) return true;
  }
  return false;
}

// Step 2d: the cycle's P may sit in the previous T.
bool PMayBeInT(const PClassInput& in) {
  const int n = in.n, r = in.r, c = in.c;
  if (Arrays().RowPInTMark[r][c] != 0) return true;
  // pSum belongs to the lead's averaged complex, so with a short diastole a sum above 10 mm holds
  // for each cycle of the lead, whatever its own P looks like.
  if (in.pSum > 10 && in.shortDiastole) return true;
  if (in.pSum > 7 && C3(n, c, pmPQ) > 0 && c > 1) {
    const int t = Arrays().RefPts[n][c - 1][18];
    // Fewer than 40 samples, 0.16 s, between the previous T's reference point and the P onset.
    if (t > 0 && Arrays().RefPts[n][c][1] - t < 40) return true;
  }
  return false;
}

// Step 2e: the amplitude tests, a later test overriding an earlier one.
int AmplitudeClass(const PClassInput& in, int cls, const Remeasured& re) {
  const int n = in.n, c = in.c;
  const double pp = C3(n, c, pmPPlus), pm = C3(n, c, pmPMinus), a = C3(n, c, pmP);
  // Taking the larger of the measured and the re-measured value makes the "too small" tests below
  // demand that both measurements are small.
  const double P = std::max(pp, re.plus), N = std::max(pm, re.minus);
  const double rp = PWaves().PairPPlus[n], rm = PWaves().PairPMinus[n];
  const bool narrow = pwave::NarrowP(C3(n, c, pmPDur));
  const bool iiAvf = IsIIorAVF(n);
  const double l1 = iiAvf ? 0.47 : 0.55, l2 = iiAvf ? 0.4 : 0.5, l3 = iiAvf ? 0.7 : 0.8;
  // Outside II and aVF: s2 = 2.0 and P = 1.1 differ by 0.9, above 0.55, and 1.1 is below 65 % of
  // 2.0, so the class is 1. The relative condition keeps small shares of a tall P from counting.
  if (in.s2 > 0.8 && in.s2 - P > l1 && P < 0.65 * in.s2) cls = 1;
  if (rp - P > l2 && P < 0.65 * rp) cls = 1;
  if (rm - N > l3 && N < 0.65 * rm) cls = 1;
  // An excess between 0.6 and 0.8 mm counts only if re-measuring did not raise the positive part
  // by 0.29 mm or more; above 0.8 mm it counts regardless.
  if (pm - rm > 0.6 && rm < 0.6 * pm && (pm - rm > 0.8 || P - pp < 0.29)) cls = 4;
  const double balance = (!iiAvf && rp > 0.3 && rm > 0.3) ? 1.1 : 0.9;
  // Tests the net P, positive minus negative part. Usual 1.0 and 0.2 give 0.8, a cycle with 0.3
  // and 0.5 gives -0.2, and the change of 1.0 exceeds 0.9. Coming after the class 4 test, it can
  // turn a 4 into a 1.
  if ((rp > 0.4 || rm > 0.4 || a > 0.4) && std::abs((rp - rm) - (pp - pm)) > balance && narrow &&
      N - pm < 0.29 && P - pp < 0.29)
    cls = 1;
  if (pp - rp > 0.6 && rp < 0.6 * pp && narrow && (pp - rp > 0.8 || N - pm < 0.29)) cls = 3;
  return cls;
}

// Steps 2f to 2h.
int FinishClass(const PClassInput& in, int cls) {
  const int n = in.n, r = in.r, c = in.c;
  const AnalysisArrays& a = Arrays();
  // Once the amplitude has changed, the cycle's own P shape code decides the kind: 1 gives class
  // 2, 2 gives 3, 3 gives 4. Other codes leave the class alone.
  if (cls >= 1 && cls <= 4) {
    switch (a.P3[n][c][tpPShape]) {
      case 1: cls = 2; break;
      case 2: cls = 3; break;
      case 3: cls = 4; break;
      default: break;
    }
  }
  const double dur = C3(n, c, pmPDur);
  // With PWaveDur 0.10 a P of 0.16 s passes both limits. A P this wide is no evidence of an
  // unchanged or differently formed wave, and if it is also taller than the lead's average P, the
  // classes 1 to 4 are withdrawn as well.
  if (dur > 1.5 * PWaves().PWaveDur && dur > 0.14) {
    if (cls == 0 || cls == 5) cls = -1;
    if (C3(n, c, pmP) > TC(n, pmP)) cls = -1;
  }
  // An absent P is not accepted when there are signs that it lies in the preceding T.
  if (cls == 2 && c > 1 && (a.PApexInT[n][c - 1] > 0 || a.RowPApexInT[r][c - 1] > 0 || a.RowPInTLarge[r][c] != 0))
    cls = -1;
  return cls;
}

int ClassifyP(const PClassInput& in) {
  const int n = in.n, r = in.r, c = in.c;
  const double pq = C3(n, c, pmPQ), a = C3(n, c, pmP);
  // An amplitude above 0.55 mm without PQ or duration is another form of P at once, before the
  // room test could leave it at 0.
  if ((pq == 0 || C3(n, c, pmPDur) == 0) && a > 0.55) return 5;
  if (!ClassificationRoom(n, r, c)) return 0;
  int cls = 0;
  Remeasured re;
  if (!ComparePQ(in, cls, re)) return cls;
  if (SteepBaseLine(n, r, c)) return -1;
  // The amplitudes may include part of the T here, so just the verdict of the PQ comparison, 0 or
  // 5, is kept.
  if (PMayBeInT(in)) return cls;
  return FinishClass(in, AmplitudeClass(in, cls, re));
}

// Second-largest P+ of the lead's cycles whose PQ fits the cycle's PQ and whose P is narrow; 0 when
// fewer than two cycles qualify.
double SecondLargestPPlus(int n, int r) {
  // Using the second-largest value keeps one outlying cycle from setting the lead's reference:
  // 1.2, 2.0 and 1.5 give 1.5. If the largest value occurs twice, it is returned. With 0 the s2
  // test in AmplitudeClass is off.
  double max1 = 0, max2 = 0;
  int count = 0;
  for (int c = 1; c <= CycleCount(r); ++c) {
    const double pq = C3(n, c, pmPQ), dur = C3(n, c, pmPDur);
    if (!Recognised(n, r, c) || pq <= 0 || dur <= 0) continue;
    if (std::abs(pq - CyclePQ(r, c)) > 0.08 + pwave::kGridMargin || !pwave::NarrowP(dur)) continue;
    const double v = C3(n, c, pmPPlus);
    ++count;
    if (v > max1) {
      max2 = max1;
      max1 = v;
    } else if (v > max2) {
      max2 = v;
    }
  }
  return count < 2 ? 0 : max2;
}

void ClassifyRow(int r, bool shortDiastole) {
  MigrationState& m = Migration();
  for (int n : LeadsOfRow(r)) {
    // Skipped leads and unrecognised cycles keep the 0 from ClearMigration, so class 0 can mean
    // "unchanged" as well as "not examined".
    if (Arrays().Trem[n] >= 5) continue;
    const PClassInput base{n, r, 0, SecondLargestPPlus(n, r), TC(n, pmPPlus) + TC(n, pmPMinus), shortDiastole};
    for (int c = 1; c <= CycleCount(r); ++c) {
      if (!Recognised(n, r, c)) continue;
      PClassInput in = base;
      in.c = c;
      m.PClass[n][c] = ClassifyP(in);
    }
  }
}

// ---- Step 3: leads with a steady P.

bool SteadyPairCycle(int n, int r, int c) {
  const AnalysisArrays& a = Arrays();
  const int rr = RR(r, c - 1);
  // With R_R 250, an interval of 210 passes the first test and 190 the second (above 150 and above
  // 180); 170 fails. After a cycle that is not normal, the first test alone decides.
  const bool longEnough = rr > 0.8 * a.R_R || (rr > 0.6 * a.R_R && rr > 180);
  return Eks(r, c) == 0 && a.RecogFail[n][c] == 0 && longEnough && CountingRoom(n, r, c) &&
         (Eks(r, c - 1) == 0 || rr > 0.8 * a.R_R);
}

void CountSteadyLeads(int r) {
  // Reads PClass, so ClassifyRow must have run for this row. Amig and Amig2 are not reset here and
  // add up over the rows.
  MigrationState& m = Migration();
  for (int n : LeadsOfRow(r)) {
    if (!(TC(n, pmPPlus) > 0.4 && PWaves().LeadPSimilar[n] > PWaves().PCycleCount[r])) continue;
    int deviating = 0, weak = 0;
    for (int c = 2; c <= CycleCount(r); ++c) {
      if (!SteadyPairCycle(n, r, c)) continue;
      const int cls = m.PClass[n][c];
      const double pp = C3(n, c, pmPPlus), pq = C3(n, c, pmPQ);
      if ((cls != 0 && cls != 5) || pp < 0.4 || (pp <= 0.4 && pq == 0) ||
          (pq > 0 && Exceeds(std::abs(pq - CyclePQ(r, c)), 0.04)))
        ++deviating;
      if (pp < 0.7) ++weak;
    }
    // One deviating cycle is tolerated, two only in a row of more than 10 cycles.
    if (deviating <= 2 && (deviating < 2 || Arrays().Cikl[r] > 10)) {
      ++m.Amig;
      if (weak < 2 && TC(n, pmP) >= 1.2) ++m.Amig2;
    }
  }
}

// ---- Step 4: the cycle's deviation mark.

int Mark(double f, double w, int leads, double g) {
  // Tested from strong to slight, the first match winning. With f = 9, w = 1 and g = 10, four
  // leads give 3, but three leads give 2.
  if (f > g / 1.2 && f > 5 * w && f > w + 5 && leads >= 4) return 3;
  if ((f > g / 3 || f > 4) && f > 2 * w && f > w + 2 && leads >= 2) return 2;
  // A slight mark may have more agreement than deviation: f = 1.5 and w = 3 with two leads give 1.
  if (f > w - 1.7 && f > 1.35 && leads >= 2) return 1;
  if (f > g / 6 && ((f > w + 0.6 && leads >= 1) || (f > 1.5 && leads >= 2))) return -1;
  return 0;
}

void MarkCycles(int r) {
  MigrationState& m = Migration();
  const PWaveState& p = PWaves();
  // Starts at 2 because the tests need the interval before the cycle; cycle 1 keeps mark 0.
  for (int c = 2; c <= CycleCount(r); ++c) {
    if (Eks(r, c) == 3) continue;
    double f = 0, w = 0;
    int leads = 0;
    for (int n : LeadsOfRow(r)) {
      const int cls = m.PClass[n][c];
      if (!CountingRoom(n, r, c) || Arrays().RecogFail[n][c] != 0 || cls == 5) continue;
      const double pp = C3(n, c, pmPPlus), pm = C3(n, c, pmPMinus), pq = C3(n, c, pmPQ), q = CyclePQ(r, c);
      if (cls >= 1 && cls <= 4) {
        ++leads;
        f += std::abs(pp - p.PairPPlus[n]) + std::abs(pm - p.PairPMinus[n]);
      } else if (C3(n, c, pmP) > 0.4 && pq > 0 && q > 0 && std::abs(pq - q) < 0.04 - pwave::kGridMargin) {
        // Agreement is the part shared with the averaged P: 1.5 mm against 1.2 mm adds 1.2. Class
        // -1 cycles can also reach this branch, while class 5 adds to neither sum.
        w += std::min(pp, TC(n, pmPPlus)) + std::min(pm, TC(n, pmPMinus));
      }
    }
    m.CycleDevSum[r][c] = f;
    m.CycleAgreeSum[r][c] = w;
    m.MigMark[r][c] = static_cast<std::int16_t>(Mark(f, w, leads, Stage4().PAmpTotal));
  }
}

// Steps 6 and 7: the largest mark over the normal pairs; ectopic cycles keep only 0 or 1.
void FinishMarks(int r) {
  MigrationState& m = Migration();
  const double g = Stage4().PAmpTotal;
  // MaxMigMark is at least 0 in this comparison, so a mark of -1 cannot wrap round in the unsigned
  // field.
  for (int c = 2; c <= CycleCount(r); ++c)
    if (Eks(r, c) == 0 && (Eks(r, c - 1) == 0 || RR(r, c - 1) > 0.8 * Arrays().R_R))
      m.MaxMigMark = static_cast<std::uint8_t>(std::max<int>(m.MaxMigMark, m.MigMark[r][c]));
  for (int c = 1; c <= CycleCount(r); ++c) {
    if (Eks(r, c) <= 3) continue;
    const double f = m.CycleDevSum[r][c], w = m.CycleAgreeSum[r][c];
    m.MigMark[r][c] = (f > g / 3 && m.MigMark[r][c] >= 2 && f > w + 0.5) ? 1 : 0;
  }
}

// Steps 8 and 9: the PQ change of the row.
void ClassifyPQChange(int r) {
  MigrationState& m = Migration();
  const PWaveState& p = PWaves();
  const int count = CycleCount(r);
  for (int c = 1; c + 2 <= count; ++c) {
    if (Eks(r, c) != 0 || m.IzmPq == 2) continue;
    if (!(p.CyclePQWeight[r][c] > 3.5 && p.CyclePQWeight[r][c + 1] > 3.5 && p.CyclePQWeight[r][c + 2] > 3.5)) continue;
    const double pq = CyclePQ(r, c + 1), prev = CyclePQ(r, c), next = CyclePQ(r, c + 2);
    if (!(pq > 0.2)) continue;
    // One step must exceed 0.04 and the other 0.01, in either order: 0.18, 0.23, 0.25 has steps of
    // 0.05 and 0.02 and counts as progressive. The PQ before the lengthening, here 0.18, becomes
    // the PQ of the whole ECG.
    if ((Exceeds(pq - prev, 0.04) && Exceeds(next - pq, 0.01)) || (Exceeds(pq - prev, 0.01) && Exceeds(next - pq, 0.04))) {
      m.IzmPq = 2;
      M().TC[0][pmPQ] = prev;
      M().TC[0][pmPQMin] = p.PQMin1;
      M().TC[0][pmPQMax] = p.PQMax1;
    }
  }
  // A class set by an earlier row also ends the work here, so later rows can replace it only with
  // 2.
  if (m.IzmPq != 0) return;
  int near = 0, mid = 0, far = 0;
  for (int c = 1; c <= count; ++c) {
    if (Eks(r, c) > 1 || !(p.CyclePQWeight[r][c] > 3.5)) continue;
    const double d = std::abs(CyclePQ(r, c) - p.RefPQ);
    // Deviations from 0.022 up to about 0.04 fall in no group. Example: near 6, mid 1, far 2 is
    // unstable (three cycles beyond 0.04), whereas near 2, far 2 gives class 3.
    if (d < 0.022) ++near;
    else if (d > 0.1 + pwave::kGridMargin) ++far;
    else if (Exceeds(d, 0.04)) ++mid;
  }
  if (far >= 2 && far >= near) m.IzmPq = 3;
  else if (mid + far > 2) m.IzmPq = 1;
}

void TraceRow(int r) {
  const MigrationState& m = Migration();
  Trace("Amig=" + I(m.Amig) + "  Amig2=" + I(m.Amig2) + "   P_energ=" + F(Stage4().PAmpTotal, 6, 2));
  std::string head = "n   ", mig = "Mig10", wm = "wes_m", wa = "wes_a";
  for (int c = 1; c <= CycleCount(r); ++c) {
    head += F(c, 5, 0);
    mig += F(m.MigMark[r][c], 5, 0);
    wm += F(m.CycleDevSum[r][c], 5, 1);
    wa += F(m.CycleAgreeSum[r][c], 5, 1);
  }
  Trace(head);
  for (int n : LeadsOfRow(r)) {
    std::string line = F(n, 4, 0);
    for (int c = 1; c <= CycleCount(r); ++c) line += F(m.PClass[n][c], 5, 0);
    Trace(line);
  }
  Trace(mig);
  Trace(wm);
  Trace(wa);
}

}  // namespace

void AnalysePMigration() {
  ClearMigration();
  MigrationState& m = Migration();
  PWaveState& p = PWaves();
  const AnalysisGlobals& g = Glob();
  const int rrn = Arrays().RRNormal;
  // With 0.40 s, a PQ of 0.16 s and RRNormal 175, 35 samples remain and the diastole counts as
  // short. Missing values leave it false.
  const bool shortDiastole = g.AvgIntervalSec > 0 && rrn > 0 && p.RefPQ > 0 &&
                             rrn - Round(250 * (g.AvgIntervalSec + p.RefPQ)) < 40;
  // Leads without a pair value take the averaged complex as their usual P. This must come before
  // the rows, since both ClassifyP and MarkCycles compare with it.
  for (int n = 1; n <= 12; ++n) {
    if (p.PairFlag[n] != 0) continue;
    p.PairPPlus[n] = TC(n, pmPPlus);
    p.PairPMinus[n] = TC(n, pmPMinus);
  }
  for (int r = 1; r <= g.RowCount; ++r) {
    ClassifyRow(r, shortDiastole);
    CountSteadyLeads(r);
    MarkCycles(r);
    // Traced before FinishMarks, so the marks of ectopic cycles appear as they were before being
    // cut to 0 or 1.
    if (TraceOn()) TraceRow(r);
    FinishMarks(r);
    ClassifyPQChange(r);
    if (TraceOn()) Trace("IzmPq=" + I(m.IzmPq));
  }
}

namespace {

// ---- The episode search.

// Step 1: irregular migration in the leads I, II, III, aVF and V1; true when the lead counts.
bool IrregularMigrationLead(int n, int r) {
  MigrationState& m = Migration();
  int count = 0;
  double dev = 0, agree = 0;
  for (int c = 2; c <= CycleCount(r); ++c) {
    const int cls = m.PClass[n][c];
    if (Eks(r, c) != 0 || Eks(r, c - 1) != 0 || Arrays().RecogFail[n][c] != 0 || cls < 0 || cls > 4) continue;
    const double pp = C3(n, c, pmPPlus), pm = C3(n, c, pmPMinus);
    dev += std::abs(pp - TC(n, pmPPlus)) + std::abs(pm - TC(n, pmPMinus));
    agree += std::min(pp, TC(n, pmPPlus)) + std::min(pm, TC(n, pmPMinus));
    if (cls >= 1) ++count;
  }
  m.LeadDevCount[n] = count;
  m.LeadDevSum[n] = dev;
  m.LeadAgreeSum[n] = agree;
  if (TraceOn()) Trace(I(n) + "\t" + I(count) + "\t" + F(dev, 0, 2) + "\t" + F(agree, 0, 2));
  // The lead needs more than one deviating cycle, more than a seventh of the row, over 2 mm of
  // deviation for each, and more deviation than agreement. In a row of 14, three such cycles
  // suffice if the sum exceeds 6 mm.
  return count > 1 && count > Arrays().Cikl[r] / 7.0 && dev > 2 * count && dev > agree;
}

void FindIrregularMigration() {
  if (!Fibrillation().RRIrreg) return;
  int counted = 0;
  for (int r = 1; r <= Glob().RowCount; ++r) {
    if (TraceOn()) Trace("n\tn_m\tw_m\tw_a");
    for (int n : LeadsOfRow(r)) {
      if (n != kLeadI && n != kLeadII && n != kLeadIII && n != kLeadAVF && n != kLeadV1) continue;
      if (IrregularMigrationLead(n, r)) ++counted;
      // The count goes on across rows, so two leads of different rows are enough.
      if (counted > 1) Stage4().RhythmCand[2] = 1;
    }
  }
}

// Step 2: a deviating P after an extrasystole or an episode cycle is an escape impulse.
void MarkEscapeImpulses() {
  MigrationState& m = Migration();
  const AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= CycleCount(r); ++c) {
      const int before = Eks(r, c - 1), rr = RR(r, c - 1), mark = m.MigMark[r][c];
      if (Eks(r, c) != 0 || !(before == 1 || before == 2 || (before >= 4 && before <= 6))) continue;
      if (!(rr > 0.8 * a.R_R || rr > 180)) continue;
      if (!(mark > 1 || (mark > 0 && m.CycleDevSum[r][c] > 4.5))) continue;
      // The pause decides the value: with RR_ 200, up to 340 samples gives 2, a longer one 4. A
      // later match overwrites an earlier one.
      M().Tp0[ftSvEscape] = rr <= 1.7 * a.RR_[r] ? 2 : 4;
      // With -1 the escape cycle no longer extends a run in LongestRun, which requires a positive
      // mark.
      m.MigMark[r][c] = -1;
    }
}

struct MarkCounts {
  int m3 = 0, m2 = 0, mp = 0, mn = 0, largest = 0;
};

MarkCounts CountNormalPairMarks() {
  MarkCounts k;
  bool any = false;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= CycleCount(r); ++c) {
      if (Eks(r, c) != 0 || Eks(r, c - 1) != 0) continue;
      const int mark = Migration().MigMark[r][c];
      k.m3 += mark == 3;
      k.m2 += mark == 2;
      k.mp += mark > 0;
      k.mn += mark != 0;
      // Starting from the first mark rather than 0 lets the largest be -1 when each counted pair
      // has a weak deviation.
      k.largest = any ? std::max(k.largest, mark) : mark;
      any = true;
    }
  // From here on m2 means "mark 2 or stronger".
  k.m2 += k.m3;
  return k;
}

// Step 3, the branch without a mark 3: migration candidates from the counts of weaker marks.
void WeakMarkCandidates(const MarkCounts& k) {
  const MigrationState& m = Migration();
  const bool irregular = Fibrillation().RRIrreg;
  const int rr = Arrays().R_R;
  auto& cand = Stage4().RhythmCand;
  if (irregular) {
    // The more leads keep a steady P, the more marked cycles are needed for the candidate.
    if (m.Amig >= 1 && m.Amig < 3) {
      if (k.m2 > 1 || (k.m2 > 0 && k.mn > 1) || k.mp > 2) cand[4] = 1;
    } else if (m.Amig >= 3) {
      if (k.m2 > 1 && (k.mn > 3 || k.mp > 3)) cand[4] = 1;
    } else if (k.mp > 1 && k.m2 > 0) {
      cand[4] = 1;
    }
  } else if (m.Amig == 0 && rr > 130) {
    if (k.m2 > 2 || (k.m2 > 1 && k.mn > 2) || (k.mp > 2 && m.IzmPq == 1)) cand[4] = 1;
  }
  // Independent of the test above, so both candidates can be set. 130 samples correspond to about
  // 115 beats per minute.
  if (m.Amig2 == 0 && rr > 130 &&
      (k.m2 > 1 || (k.m2 > 0 && k.mp > 1) || k.mp > 2 ||
       (k.mp > 1 && (irregular || Stage4().PAmpTotal < 1.9 || m.IzmPq == 1))))
    cand[2] = 1;
}

// ---- Step 4: the episode of a row.

struct Episode {
  int r = 0, first = 0, last = 0, length = 0;  // length: the cycles that extend the run
  bool inverted = false;
  bool Inside(int c) const { return c >= first && c <= last; }
  // The cycle right after the run belongs to neither side: for a run from 5 to 8, outside means up
  // to 4 and from 10 on.
  bool Outside(int c) const { return c < first || c >= last + 2; }
  double Half() const { return length / 2.0; }
};

// The longest run of normal cycles with a positive mark; length 0 when none.
Episode LongestRun(int r) {
  Episode best, cur;
  best.r = cur.r = r;
  for (int c = 1; c <= CycleCount(r); ++c) {
    const int code = Eks(r, c), mark = Migration().MigMark[r][c];
    // A mark of -1 or a code of 3 or more neither extends nor ends the run. Marks 2, -1, 1 on
    // normal cycles 4 to 6 give first 4, last 6, length 2. Of equally long runs the first is kept.
    if (code == 0 && mark > 0) {
      if (cur.length == 0) cur.first = c;
      cur.last = c;
      ++cur.length;
      if (cur.length > best.length) best = cur;
    } else if (code == 1 || ((code == 0 || code == 2) && mark == 0)) {
      cur.length = 0;
    }
  }
  return best;
}

// The leads that count for the P form of the run.
bool FormLead(int n) { return n != kLeadAVR && n != kLeadV1 && n != kLeadV2; }

struct FormVote {
  int absent = 0, positive = 0, negative = 0;
};

FormVote VoteRunForm(const Episode& e) {
  FormVote v;
  for (int n : LeadsOfRow(e.r)) {
    if (!FormLead(n)) continue;
    int k2 = 0, k3 = 0, k4 = 0;
    for (int c = e.first; c <= e.last; ++c) {
      if (IsMidChest(n) && !CountingRoom(n, e.r, c)) continue;
      const int cls = Migration().PClass[n][c];
      k2 += cls == 2;
      k3 += cls == 3;
      k4 += cls == 4;
    }
    // A lead votes only for a form found in more than half the run's length, with no cycle of the
    // two other forms. Classes 0, 1 and 5 do not block the vote.
    if (k2 > e.Half() && k3 == 0 && k4 == 0) ++v.absent;
    if (k3 > e.Half() && k2 == 0 && k4 == 0) ++v.positive;
    if (k4 > e.Half() && k2 == 0 && k3 == 0) ++v.negative;
  }
  return v;
}

// Outside the run, most leads show no P: an AV rhythm with the P returning in the run.
bool AbsentPOutside(const Episode& e) {
  const int r = e.r;
  const double h = (Arrays().Cikl[r] - e.length) / 2.0;
  int leadsA = 0, leadsB = 0;
  for (int n : LeadsOfRow(r)) {
    int absent = 0, other = 0;
    for (int c = 1; c <= CycleCount(r); ++c) {
      if (!e.Outside(c) || !CountingRoom(n, r, c)) continue;
      (Arrays().P3[n][c][tpPShape] == 1 ? absent : other) += 1;
    }
    if (absent > h) ++leadsA;
    else if (other > h) ++leadsB;
  }
  // With one lead still showing a P, at least five must lack it; with none, one is enough.
  return leadsB < 2 && 4 * leadsB < leadsA;
}

// P waves seen in most of the run's cycles in more than one lead with a clear P: no AV rhythm.
bool PSeenInRun(const Episode& e) {
  int leads = 0;
  for (int n : LeadsOfRow(e.r)) {
    if (TC(n, pmP) < 0.5) continue;
    int seen = 0;
    for (int c = e.first; c <= e.last; ++c) {
      // In V3 to V5 the amplitude alone does not count; a measured PQ must confirm the P.
      const bool amp = C3(n, c, pmP) > 0.3 && CountingRoom(n, e.r, c) && (!IsMidChest(n) || C3(n, c, pmPQ) > 0);
      const bool inT = c > 1 && Arrays().PAmpInT[n][c - 1] > 4;
      seen += amp || inT;
    }
    if (seen > e.Half()) ++leads;
  }
  return leads > 1;
}

// The P is upright in II, III or aVF: no ectopic atrial rhythm.
bool UprightPInInferiorLeads(const Episode& e) {
  int leads = 0;
  for (int n : LeadsOfRow(e.r)) {
    if (n != kLeadII && n != kLeadIII && n != kLeadAVF) continue;
    int upright = 0;
    for (int c = 1; c <= CycleCount(e.r); ++c) {
      // An inverted episode is looked for in the cycles outside the run, so the P is tested there.
      if (e.inverted ? !e.Outside(c) : !e.Inside(c)) continue;
      const double pp = C3(n, c, pmPPlus);
      if (Arrays().RecogFail[n][c] != 0 || !(pp > C3(n, c, pmPMinus))) continue;
      if (e.inverted && !(pp > 0.4)) continue;
      ++upright;
    }
    if (upright > e.Half()) ++leads;
  }
  return leads > 1;
}

// Raises the AV rhythm; its rate and its cycles only when the run's intervals are steady.
void RaiseAVEpisode(const Episode& e) {
  const int r = e.r;
  int sum = 0, pairs = 0;
  for (int k = 1; k < CycleCount(r); ++k) {
    if (Eks(r, k) >= 3 || Eks(r, k + 1) >= 3) continue;
    const bool taken = e.inverted ? e.Outside(k) : (e.Inside(k) && e.Inside(k + 1));
    if (!taken) continue;
    sum += RR(r, k);
    ++pairs;
  }
  // The candidate stands even if the returns below withhold the rate and the cycle codes.
  Stage4().EpisodeCand[2] = 1;
  if (pairs == 0) return;
  const int mean = Round(static_cast<double>(sum) / pairs);
  if (mean <= 0) return;
  for (int k = e.first; k < e.last; ++k) {
    if (Eks(r, k) >= 3 || Eks(r, k + 1) >= 3) continue;
    // With a mean of 180, intervals from 162 to 200 are steady; one outside this range ends the
    // method before anything more is written.
    if (RR(r, k) < 0.9 * mean || RR(r, k) > mean / 0.9) return;
  }
  // 15000 samples are one minute, so a mean of 250 gives a rate of 60.
  M().TC[0][pmEpisodeHR] = Round(15000.0 / mean);
  for (int c = e.first; c <= e.last; ++c)
    if (Eks(r, c) < 3) Arrays().Eks[r][c] = 2;
  if (TraceOn()) {
    std::string line = "Ep ";
    for (int i = 1; i <= 9; ++i) line += "   " + I(Stage4().EpisodeCand[i]);
    Trace(line);
  }
}

void FindRowEpisode(int r) {
  Episode e = LongestRun(r);
  if (e.length < 3) return;
  if (TraceOn()) Trace(" Эпизод мигр  с " + I(e.first) + " " + I(e.length) + " циклов ");
  bool av = false, atrial = false;
  int weakPQ = 0;
  // A run whose PQ weights are mostly below 1.2 has no dependable PQ, which by itself suggests an
  // AV rhythm.
  for (int c = e.first; c <= e.last; ++c) weakPQ += PWaves().CyclePQWeight[r][c] < 1.2;
  if (weakPQ > e.Half()) av = true;
  const FormVote v = VoteRunForm(e);
  if (v.absent >= 2 && v.positive == 0 && v.negative == 0) {
    av = true;
  } else if (v.positive >= 2 && v.positive > v.negative) {
    atrial = true;
  } else if (v.negative >= 2 && v.negative > v.positive) {
    atrial = true;
    // Inverted means the run is taken as the basic rhythm and the cycles outside it as the
    // episode; the following tests switch sides accordingly.
    e.inverted = true;
  }
  if (!av && !atrial && Migration().IzmPq == 0 && AbsentPOutside(e)) {
    av = true;
    e.inverted = true;
  }
  // Both vetoes come after the votes and before any candidate is written, so a withdrawn finding
  // leaves no trace in the results.
  if (av && !e.inverted && PSeenInRun(e)) av = false;
  if (atrial && UprightPInInferiorLeads(e)) atrial = false;
  if (atrial) Stage4().EpisodeCand[3] = 1;
  if (av) RaiseAVEpisode(e);
}

}  // namespace

void FindMigrationEpisode() {
  const MigrationState& m = Migration();
  auto& cand = Stage4().RhythmCand;
  FindIrregularMigration();
  MarkEscapeImpulses();
  const MarkCounts k = CountNormalPairMarks();
  // Ends the search when no pair was counted or none is marked above 0, unless each of them has
  // -1.
  if (k.largest == 0) return;
  // Strong marks settle the candidate directly, and no episode is searched. Without them, a large
  // steady P in one lead or a steady P in seven stops the weaker evidence from being used.
  if (k.m3 == 1) {
    cand[2] = 1;
  } else if (k.m3 > 1) {
    cand[4] = 1;
  } else if (m.Amig2 == 0 && m.Amig < 7) {
    WeakMarkCandidates(k);
    for (int r = 1; r <= Glob().RowCount; ++r) FindRowEpisode(r);
  }
}

}  // namespace veltrum
