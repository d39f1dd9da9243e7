/*
 * Compares one heartbeat of a row with each lead's typical complex and decides whether the whole
 * cycle is marked as ectopic-like or excluded, or only single leads are. ClassifyCycles stores the
 * timing flag first, then grades the leads, because the later decisions read both from
 * CycleState(). The verdicts go to Eks, Ekstr and isk in the shared analysis arrays. MeanRowRR
 * reads Eks, so its mean reflects the classes set by the time it is called.
 */
#include "measurement/stage1/cycle_classification.h"

#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/cycle_stage_state.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

// How far a value X of the cycle lies from the lead's typical value T.
bool Off(double x, double t, double q) { return (x > q * t && x > t + 35) || (x < t / q && x < t - 30); }
// Ratio and distance must both be exceeded, which keeps small waves from being graded on ratio
// alone: 60 against 30 is double but only 30 away. Against 100, 170 is far and 210 very far.
bool Far(double x, double t) { return (x > 1.6 * t || x < t / 1.6) && std::abs(x - t) > 50; }
bool VeryFar(double x, double t) { return (x > 2 * t || x < t / 2) && std::abs(x - t) > 70; }

// Step 1: premature, or inside one normal interval.
bool IsPremature(int row, int k) {
  const AnalysisArrays& a = Arrays();
  const int before = a.RR[row][k - 1], after = a.RR[row][k];
  if (before == 0 || after == 0 || a.R_R <= 0) return false;
  const double p = static_cast<double>(before) / a.R_R;
  const double f = static_cast<double>(after) / a.R_R;
  // Both intervals together make about one normal interval: with R_R 200, 110 and 130 give 1.2.
  if (p + f > 0.85 && p + f < 1.3) return true;
  // The less early the beat, the longer the following interval must be: 0.88 counts only with more
  // than 1.1 after it.
  return p < 0.8 || (p < 0.85 && f > 1.05) || (p < 0.9 && f > 1.1);
}

// Steps 2.1 to 2.4 for one lead.
void GradeLead(CycleStageState& s, int n, int k) {
  const AnalysisArrays& a = Arrays();
  if (a.DW[n] >= 1) {
    const double x = a.QrsAmp[n][k], t = a.DW[n];
    if (Off(x, t, 1.3)) {
      s.AmpGrade[n] = 1;
      ++s.AmpGradeCnt;
    }
    if (Far(x, t)) s.AmpGrade[n] = 2;
    if (VeryFar(x, t)) {
      s.AmpGrade[n] = 3;
      // Second count for this lead, as VeryFar implies Off; grade 3 therefore weighs two.
      ++s.AmpGradeCnt;
    }
  }
  if (a.HR0[n] > kBlankSample) {
    const double x = a.RAmp[n][k], t = a.HR0[n];
    if (Off(x, t, 1.4)) s.WaveGrade[n] = 1;
    if (Far(x, t)) s.WaveGrade[n] = 2;
    if (VeryFar(x, t)) s.WaveGrade[n] = 3;
  }
  if (a.HS0[n] > kBlankSample) {  // the wave grade ends as the higher of the R and S grades
    const double x = a.SAmp[n][k], t = a.HS0[n];
    if (Off(x, t, 1.4) && s.WaveGrade[n] == 0) s.WaveGrade[n] = 1;
    if (s.WaveGrade[n] < 2 && Far(x, t)) s.WaveGrade[n] = 2;
    if (s.WaveGrade[n] < 3 && VeryFar(x, t)) s.WaveGrade[n] = 3;
  }
  if (s.WaveGrade[n] > 0) ++s.WaveGradeCnt;
  if (s.WaveGrade[n] == 3) ++s.WaveGradeCnt;
  if (a.QS[n] >= 1) {
    const int x = a.QS1[n][k], t = a.QS[n];
    if (x > 1.25 * t && x > t + 6 && x > a.Qs00 + 5) s.WidthGrade[n] = 1;
    // Each width grade requires the one below, so the Qs00 floor binds them all. A width of 60
    // against a typical 40 can reach grade 2, not 3.
    if (s.WidthGrade[n] == 1 && x > 1.4 * t) s.WidthGrade[n] = 2;
    if (s.WidthGrade[n] == 2 && x > 1.6 * t) s.WidthGrade[n] = 3;
    if (s.WidthGrade[n] > 0) ++s.WidthGradeCnt;
  }
}

struct LeadCounts {
  int strong = 0, chestStrong = 0, any = 0, grade3 = 0;
};

LeadCounts GradeRow(int row, int k) {
  const AnalysisArrays& a = Arrays();
  CycleStageState& s = CycleState();
  s.AmpGradeCnt = s.WaveGradeCnt = s.WidthGradeCnt = 0;
  LeadCounts c;
  const int lpr = Glob().LeadsPerRow;
  for (int col = 1; col <= lpr; ++col) {
    const int n = LeadOfColumn(row, col, lpr);
    // Cleared before the skip below, because ExcludeStrongLeads also reads the grades of skipped
    // leads.
    s.AmpGrade[n] = s.WaveGrade[n] = s.WidthGrade[n] = 0;
    if (a.R[n][k] == 0 || a.isk[n][k] >= 4) continue;
    GradeLead(s, n, k);
    const int shape = s.AmpGrade[n] + s.WaveGrade[n];
    if (shape >= 3 || (shape > 0 && s.WidthGrade[n] > 0)) {
      ++c.strong;
      if (n >= 7) ++c.chestStrong;
    }
    if (shape > 0 || s.WidthGrade[n] > 0) ++c.any;
    if (s.AmpGrade[n] == 3 || s.WaveGrade[n] == 3 || s.WidthGrade[n] == 3) ++c.grade3;
  }
  return c;
}

// Step 3: the QRS differs in several leads, a chest lead among them, and it is premature or strong.
bool IsEctopicLike(const CycleStageState& s, const LeadCounts& c) {
  const int lpr = Glob().LeadsPerRow;
  const bool timing = s.PrematureFlag || c.chestStrong >= 2 || lpr == 6;
  const bool spread = c.chestStrong >= 1 && c.strong >= 2 && c.any >= 3;
  // In a 12-lead row, a beat that is not premature and has at most one widened lead needs 8 strong
  // leads, since 0.6 * 12 = 7.2.
  const bool notMild = !(s.WidthGradeCnt <= 1 && !s.PrematureFlag && c.strong <= 0.6 * lpr);
  const bool counts = s.AmpGradeCnt > 3 || s.WaveGradeCnt > 3 ||
                      (s.PassRepeat && s.AmpGradeCnt + s.WaveGradeCnt + s.WidthGradeCnt > 5);
  return timing && spread && notMild && counts;
}

// Step 4: strongly differing single leads are excluded (second pass only).
void ExcludeStrongLeads(int row, int k, const LeadCounts& c) {
  AnalysisArrays& a = Arrays();
  const CycleStageState& s = CycleState();
  if (c.grade3 == 0 || s.Stage1Pass == 1) return;
  const int lpr = Glob().LeadsPerRow;
  for (int col = 1; col <= lpr; ++col) {
    const int n = LeadOfColumn(row, col, lpr);
    // GradeRow skips leads only from isk 4 up, so a lead set to 3 is still graded on a later call.
    if (s.AmpGrade[n] >= 2 || s.WaveGrade[n] >= 2 || s.WidthGrade[n] >= 2) a.isk[n][k] = 3;
  }
  const int before = a.RR[row][k - 1], after = a.RR[row][k];
  if (after == 0 || before == 0 || c.grade3 < 3 || k < 2 || k >= a.Cikl[row] || a.R_R <= 0) return;
  // ClassifyCycles sets Ekstr on an ectopic-like cycle, so the class chosen here depends on cycles
  // handled earlier.
  if ((before + after) / static_cast<double>(a.R_R) < 1.2) a.Eks[row][k] = a.Ekstr == 1 ? 4 : 3;
}

}  // namespace

void ClassifyCycles(int row, int k) {
  AnalysisArrays& a = Arrays();
  CycleStageState& s = CycleState();
  s.PrematureFlag = IsPremature(row, k);
  const LeadCounts c = GradeRow(row, k);
  if (IsEctopicLike(s, c)) {
    a.Eks[row][k] = 4;
    a.Ekstr = 1;
    return;
  }
  ExcludeStrongLeads(row, k, c);
}

void MeanRowRR(int row) {
  AnalysisArrays& a = Arrays();
  const double mean = a.RR_[row];
  int sum = 0, count = 0;
  for (int k = 1; k <= a.Cikl[row] - 1; ++k) {
    const int rr = a.RR[row][k];
    if (a.Eks[row][k] > 2 || a.Eks[row][k + 1] > 2 || rr == 0) continue;
    // Both limits must be crossed: with mean 200, 110 is dropped but 130 stays, and 310 stays
    // because it is not above 375.
    if (rr < 0.6 * mean && rr < 150) continue;
    if (rr > 1.5 * mean && rr > 375) continue;
    sum += rr;
    ++count;
  }
  if (count > 0) a.RR_[row] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
}

}  // namespace veltrum
