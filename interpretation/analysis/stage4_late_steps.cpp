// The stage-4 driver's steps after the ectopy descriptions: WPW by short PQ, blocked atrial
// extrasystoles under sinoatrial block, escapes without a block, the arrhythmia code with
// extrasystoles, P waves at half the RR, and the trace of the whole-ECG values.
#include <algorithm>
#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "interpretation/analysis/stage4_driver_steps.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/number_format.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kSinoatrialBlock = 7, kBlockedAtrialExtrasystole = 15;

TMeasRec& M() { return Glob().CurMeas; }
AnalysisArrays& A() { return Arrays(); }
// The per-cycle tables end at cycle 30, so a row with 42 cycles is read only up to there.
int Cycles(int r) { return std::min<int>(Arrays().Cikl[r], 30); }
int RR(int r, int k) { return Arrays().RR[r][k]; }
bool AnyEctopyFlag() { return A().Ekstr != 0 || Ectopy().SVEctopy != 0 || Ectopy().AbEctopy != 0; }

// ---- Step 29 ----

bool ShortPQInLeads(int r, int c) {
  const AnalysisArrays& a = A();
  int leads = 0;
  for (int n : LeadsOfRow(r)) {
    const double pq = a.C3[n][c][pmPQ];
    // A PQ of 0 does not count as short. At least three leads of the row must agree: a PQ of 0.12
    // s with a P of 0.5 mm counts, 0.13 s does not.
    if (a.RecogFail[n][c] == 0 && a.P3[n][c][tpWPW] == 2 && pq > 0 && pq < 0.13 && a.C3[n][c][pmP] > 0.4) ++leads;
  }
  return leads > 2;
}

// ---- Step 30 ----

// The T wave of cycle c-1 in lead n changed by a P hidden in it; d is how much larger it is.
bool TChangedByP(int n, int c, double& d) {
  const AnalysisArrays& a = A();
  const auto& tc = M().TC[n];
  const auto& cyc = a.C3[n][c - 1];
  d = std::max(cyc[pmTPlus] - tc[pmTPlus], cyc[pmTMinus] - tc[pmTMinus]);
  if (d > 2) return true;
  // Up to 0.7 mm the change is ignored, and above 2 mm it is enough alone. Between them a second
  // sign is needed: a sharp T, a P apex found inside it, or a growth above 0.3 of both averaged T
  // amplitudes. With averages of 3 and 0.5 mm, a growth of 1.0 mm passes (0.9 and 0.15).
  if (!(d > 0.7)) return false;
  return (cyc[pmTSharp] > 2 * tc[pmTSharp] && cyc[pmTSharp] > 90) || a.PApexInT[n][c - 1] > 0 ||
         (d > 0.3 * tc[pmTPlus] && d > 0.3 * tc[pmTMinus]);
}

bool PauseOfBlockedExtrasystole(int r, int c) {
  double sum = 0;
  int leads = 0;
  for (int n : LeadsOfRow(r)) {
    double d = 0;
    // Leads whose cycle before the pause is marked in isk are left out.
    if (A().isk[n][c - 1] == 0 && TChangedByP(n, c, d)) {
      ++leads;
      sum += d;
    }
  }
  // Both conditions matter: one lead with 5 mm fails, two leads with 1.2 mm each reach only 2.4,
  // and two with 1.4 mm each pass with 2.8.
  return leads > 1 && sum > 2.6;
}

// One overlong pause coded 6 in any row stops step 30 for the whole ECG. With R_R = 200 the limit
// is 420 samples; a pair length L of 300 lowers it to 345, and L = 0 switches that second test
// off.
bool PauseTooLong(int L) {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= Cycles(r); ++c)
      if (A().Arit[r][c] == 6 && (RR(r, c - 1) > 2.1 * A().R_R || (L > 0 && RR(r, c - 1) > 1.15 * L))) return true;
  return false;
}

// ---- Step 33 ----

bool PAtHalfRR(int n) {
  const AnalysisArrays& a = A();
  const int r = RowOfLead(n);
  int cycles = 0, hits = 0;
  for (int c = 1; c <= Cycles(r); ++c) {
    ++cycles;
    const int inT = a.PAmpInT[n][c];
    const bool visible = (inT > 5 && a.C3[n][c][pmPPlus] > 0.5) || (inT < -5 && a.C3[n][c][pmPMinus] > 0.5);
    // Distances are in samples. With an RR of 100 the P apex must lie 38 to 62 samples after
    // reference point 4.
    if (visible && std::abs((a.PApexInT[n][c] - a.RefPts[n][c][4]) - 0.5 * RR(r, c)) < 13) ++hits;
  }
  return hits > 0.5 * (cycles - 2);
}

std::string F(double v, int d) { return FormatFixed(v, 0, d); }

}  // namespace

void DetectShortPQWpw() {
  // A transient block or WPW already found is kept, and from a trepet of 10 on the short PQ is not
  // evaluated.
  if (!(M().Tp0[ftTransientBlock] < 2 && A().trepet < 10)) return;
  int cycles = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= Cycles(r); ++c)
      if (A().Eks[r][c] == 0 && A().CycWideClass[r][c] == 0 && A().RowPt6[r][c] > 0 && ShortPQInLeads(r, c)) ++cycles;
  // Two cycles are needed, and they may come from different rows.
  if (cycles > 1) M().Tp0[ftTransientBlock] = 4;
}

int ExtrasystolePairLength() {
  if (!(M().Tp0[ftSvEarly] == 3 || M().Tp0[ftAbEarly] == 3)) return 0;
  int sum = 0, count = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= Cycles(r); ++c) {
      const int code = A().Eks[r][c];
      // Only an extrasystole followed by an RR longer than R_R gives a pair. With R_R = 200,
      // intervals of 120 before and 230 after contribute 350.
      if ((code == 1 || code == 5) && RR(r, c) > A().R_R) {
        sum += RR(r, c - 1) + RR(r, c);
        ++count;
      }
    }
  // 0 tells the caller that there is no reference length; its L > 0 tests then leave only the
  // comparisons with R_R.
  return count > 0 ? RoundHalfEven(static_cast<double>(sum) / count) : 0;
}

void DetectBlockedAtrialExtrasystoles() {
  if (M().Tp0[ftRhythm] != kSinoatrialBlock) return;
  const int L = ExtrasystolePairLength();
  if (PauseTooLong(L)) return;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 2; c <= Cycles(r); ++c) {
      const int code = A().Arit[r][c], pause = RR(r, c - 1);
      // The pause lies between cycles c - 1 and c. Cycle c - 1 must be normal because its T wave
      // is compared with the averaged complex.
      if (!(code == 6 || code == 8) || A().Eks[r][c - 1] != 0) continue;
      // With L = 300 and R_R = 200, a pause between 270 and 330 samples matches the pair length,
      // and one above 350 qualifies by itself.
      if (!((L > 0 && 0.9 * L < pause && pause < 1.1 * L) || pause > 1.75 * A().R_R)) continue;
      // A single matching pause is enough to replace the rhythm code.
      if (PauseOfBlockedExtrasystole(r, c)) {
        Stage4().RhythmCand[kBlockedAtrialExtrasystole] = 1;
        M().Tp0[ftRhythm] = kBlockedAtrialExtrasystole;
      }
    }
}

void ReviewEscapesAndArrhythmia() {
  auto& tp0 = M().Tp0;
  const int code = tp0[ftRhythm];
  const bool blockCode = code == 5 || code == 6 || code == 7 || code == 8 || code == 10 || code == 11;
  if (!blockCode && !AnyEctopyFlag()) {
    // The escape flags are turned into extrasystole findings before they are cleared below; in the
    // other order they would be lost.
    if (tp0[ftVEscape] == 2 && tp0[ftVExtrasystole] < 2) tp0[ftVExtrasystole] = 2;
    if (tp0[ftAbEscape] == 2 && tp0[ftAberrant] < 2) tp0[ftAberrant] = 2;
    tp0[ftVEscape] = tp0[ftAbEscape] = tp0[ftEscapeEpisode] = tp0[ftSvEscape] = 1;
  }
  if (AnyEctopyFlag() && tp0[ftRhythm] == 1) tp0[ftRhythm] = 0;
}

void DetectPAtHalfRR() {
  if (!(M().Tp0[ftRhythm] < 3 && A().Css > 120)) return;
  // One of these five leads is enough to set the code.
  for (int n : {kLeadII, kLeadIII, kLeadAVF, kLeadV1, kLeadV2})
    if (PAtHalfRR(n)) M().Tp0[ftRhythm] = 3;
}

std::string AxisTraceLine() {
  const int axis = M().Tp0[ftAxis];
  // An axis code outside 1..8 leaves the name empty instead of indexing past the table. The names
  // are stored in code page 1251, while the trace line is UTF-8.
  const std::string name = axis >= 1 && axis <= 8 ? codepage::Ansi1251ToUtf8(AxisNames()[axis].Str()) : std::string();
  return "Эл.о: " + name + "Соколов=" + F(M().TC[0][pmSokolow], 1) + " мм";
}

std::string IntervalsTraceLine() {
  const auto& tc = M().TC[0];
  std::string line = "PQ= " + F(tc[pmPQ], 3);
  // The range follows the mean only when a minimum PQ was measured, as in 0.160 - 0.120 - 0.200.
  if (tc[pmPQMin] > 0) line += " - " + F(tc[pmPQMin], 3) + " - " + F(tc[pmPQMax], 3);
  line += " с   P= " + F(tc[pmPDur], 3) + " с   " + " QRS= " + F(tc[pmQRS], 3) + " с   " + "QT= " + F(tc[pmQT], 3) +
          " с " + " СП " + F(tc[pmSysIndex], 1) + " %";
  return line;
}

}  // namespace veltrum
