/*
 * Re-codes the cycles in Eks step by step and derives the ectopy findings from the codes. Code 0
 * is a normal cycle, 1 supraventricular, 4 ventricular, 5 aberrant, 6 a ventricular episode, and 7
 * to 9 the transient blocks and WPW. The early steps mark premature cycles; the later ones measure
 * QRS widths, compare ventricular beats with the averaged complex, and settle episodes and
 * descriptions. Ekstr, SVEctopy and AbEctopy summarise the codes and gate the later steps, so they
 * are set again after re-coding. The steps depend on their numeric order, since each reads codes
 * and flags left by earlier ones.
 */
#include "interpretation/analysis/stage4_ectopy_steps.h"

#include <algorithm>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/ectopic_beats.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/extrasystole_descriptions.h"
#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_migration.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

int Eks(int r, int c) { return Arrays().Eks[r][c]; }
int RR(int r, int k) { return Arrays().RR[r][k]; }
std::int16_t& Tp0(int k) { return Glob().CurMeas.Tp0[k]; }
bool AVBlockOrFibrillation() {
  // 6 is complete AV block; 9, 12 and 13 are the fibrillation and flutter codes.
  const int t = Tp0(ftRhythm);
  return t == 6 || t == 9 || t == 12 || t == 13;
}

// Calls f(row, cycle) for every cycle of every row that the per-cycle tables hold.
template <class F>
void ForEachCycle(F f) {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= EctopyCycles(r); ++c) f(r, c);
}

bool AnyCycleWithCode(int code) {
  bool found = false;
  ForEachCycle([&](int r, int c) { found = found || Eks(r, c) == code; });
  return found;
}

void SetCode(int r, int c, int code) { Arrays().Eks[r][c] = static_cast<std::uint8_t>(code); }

// ---- Step 17.

bool NarrowOrFast(int r, int c) {
  const Stage4DriverState& s = Stage4();
  // RR(r, c - 1) is the interval before cycle c and RR(r, c) the one after it. At 250 samples per
  // second 110 samples are 0.44 s. With a mean QRS of 0.10 s, a cycle below 0.12 s is narrow.
  return s.QrsDurSec[r][c] < 1.2 * s.QrsDurMean || RR(r, c) < 110 || (c > 1 && RR(r, c - 1) < 110);
}

// Rules a to c: the code-4 cycle looks supraventricular.
bool LooksAberrant(int r, int c, bool anyClear) {
  const Stage4DriverState& s = Stage4();
  const int A = s.AmpDiffLeads[r][c], G = s.QrsGradeSum[r][c], D = s.QrsDiffLeads[r][c], S = s.QrsSameLeads[r][c];
  // Applies only if no cycle of the ECG is clearly ventricular, and is then lenient. With D = 1
  // and S = 6 a grade sum of 7 still passes for a narrow or fast cycle; with S = 4 it would have
  // to be below 5.
  if (!anyClear && (A == 1 || (D == 0 && S > 2) || (D < 2 && S > 2 && (G < 5 || (G < 8 && S > 5)) && NarrowOrFast(r, c))))
    return true;
  // Once a clearly ventricular cycle exists, likeness alone is not enough: the grade sum must stay
  // below 4 and the cycle be narrow or fast.
  if ((A == 1 || (D == 0 && S > 2)) && G < 4 && NarrowOrFast(r, c)) return true;
  return AVBlockOrFibrillation() && D < S && s.QrsDurSec[r][c] < 1.2 * s.QrsDurMean;
}

// Rule d: an aberrant cycle that is really alike the averaged complex: normal when in step, else 1.
void SettleAberrant(int r, int c) {
  const Stage4DriverState& s = Stage4();
  const int A = s.AmpDiffLeads[r][c], D = s.QrsDiffLeads[r][c];
  const bool alike = (s.QrsDurMean > 0.14 && s.QrsDurSec[r][c] < 1.1 * s.QrsDurMean) || A == 1 || D == 0 ||
                     (Glob().LeadsPerRow == 12 && D < 2);
  if (!alike) return;
  // In step means that the RR before the cycle is neither short for the row nor much shorter than
  // the one after. With RR_ = 200 and 192 samples before, a following RR of 230 gives code 0 (192
  // >= 190 and 192 >= 184), while 250 gives code 1 (192 < 200). The first cycle has no RR before
  // it and counts as in step.
  const bool inStep = c < 2 || (RR(r, c - 1) >= 0.95 * Arrays().RR_[r] && RR(r, c - 1) >= 0.8 * RR(r, c));
  SetCode(r, c, inStep ? 0 : 1);
}

// Step 21: the wide cycles (4, 5, 6) around cycle c, itself included.
int WideRunAround(int r, int c) {
  auto wide = [&](int k) { return Eks(r, k) >= 4 && Eks(r, k) <= 6; };
  // Starts at 1 for cycle c itself and stops at the first other code on each side. Codes 0 4 6 0
  // give 2 for the cycle coded 6.
  int n = 1;
  for (int k = c - 1; k >= 1 && wide(k); --k) ++n;
  for (int k = c + 1; k <= EctopyCycles(r) && wide(k); ++k) ++n;
  return n;
}

}  // namespace

void Stage4Step6RecodePrematureCycles() {
  const AnalysisArrays& a = Arrays();
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) != 0) return;
    const int arit = a.Arit[r][c];
    // Both reference RRs must be undercut, so the smaller one decides: with 200 and 190 samples
    // the RR has to be below 133.
    if (arit == 5 || arit == 7 || (arit == 1 && RR(r, c - 1) < 0.7 * a.RRNormal && RR(r, c - 1) < 0.7 * a.R_R)) {
      SetCode(r, c, 1);
      Ectopy().SVEctopy = 2;
    }
  });
}

void Stage4Step11MigrationUnlessFlutter() {
  const auto& k = Stage4().RhythmCand;
  if (k[12] == 0 && k[13] == 0 && k[14] == 0) AnalysePMigration();
}

void Stage4Step12RecodeMigratedPrematureCycles() {
  const AnalysisArrays& a = Arrays();
  ForEachCycle([&](int r, int c) {
    // The limit is looser than in step 6 because a deviating P is required as well. Against
    // reference RRs of 200, an RR of 150 is not short enough there (140) but is here (180).
    if (Eks(r, c) == 0 && a.Arit[r][c] == 1 && RR(r, c - 1) < 0.9 * a.RRNormal && RR(r, c - 1) < 0.9 * a.R_R &&
        Migration().MigMark[r][c] > 0) {
      SetCode(r, c, 1);
      Ectopy().SVEctopy = 2;
    }
  });
}

void Stage4Step15MeasureQrsDurations() {
  Stage4DriverState& s = Stage4();
  double sum = 0;
  int count = 0;
  ForEachCycle([&](int r, int c) {
    s.QrsDurSec[r][c] = Arrays().RowQrsDur[r][c] / 250.0;
    if (Eks(r, c) != 0) return;
    sum += s.QrsDurSec[r][c];
    ++count;
  });
  // Without a normal cycle the mean is 0. The width limits of step 17 derived from it then accept
  // no cycle, and only its RR and likeness tests can still decide.
  s.QrsDurMean = count > 0 ? sum / count : 0;
}

void Stage4Step16DropSupraventricularUnderAVBlock() {
  EctopyState& e = Ectopy();
  if (e.SVEctopy == 0 || Tp0(ftRhythm) != 6) return;
  ForEachCycle([&](int r, int c) {
    // With an atrial P-P of 200 samples, a code-1 cycle after an RR above 160 is not premature and
    // becomes normal.
    if (Eks(r, c) == 1 && RR(r, c - 1) > 0.8 * Fibrillation().PPAtrial) SetCode(r, c, 0);
  });
  // The flag is rebuilt from the codes, since the loop may have removed the last code 1.
  e.SVEctopy = AnyCycleWithCode(1) ? 2 : 0;
}

void Stage4Step17CompareVentricularWithAverage() {
  if (Arrays().Ekstr == 0) return;
  Stage4DriverState& s = Stage4();
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) == 4) s.AmpDiffLeads[r][c] = CountDifferingLeads(r, c);
  });
  // The amplitude comparison above is stored in either case; re-coding needs a wide mean QRS or a
  // fast rate.
  if (!(s.QrsDurMean > 0.13 || Arrays().R_R < 110)) return;
  bool anyClear = false;
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) != 4) return;
    CompareQrsWithTemplate(r, c, 0, s.QrsGradeSum[r][c], s.QrsDiffLeads[r][c], s.QrsSameLeads[r][c]);
    anyClear = anyClear || (s.AmpDiffLeads[r][c] == 0 && s.QrsDiffLeads[r][c] > 1 && s.QrsGradeSum[r][c] > 5);
  });
  // A separate pass, because anyClear must be known over all cycles before the first one is
  // judged. Only cycles still coded 4 are tried, so a code 5 set earlier is left alone.
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) != 4) return;
    if (LooksAberrant(r, c, anyClear)) SetCode(r, c, 5);
    if (Eks(r, c) == 5) SettleAberrant(r, c);
  });
}

void Stage4Step18SetEctopyFlags() {
  AnalysisArrays& a = Arrays();
  EctopyState& e = Ectopy();
  // Only Ekstr is cleared. An SVEctopy of 2 from an earlier step becomes 1 as soon as a code 1 is
  // met.
  a.Ekstr = 0;
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) == 1) e.SVEctopy = 1;
    if (Eks(r, c) == 4) a.Ekstr = 1;
    if (Eks(r, c) == 5) e.AbEctopy = 1;
  });
}

void Stage4Step19ClassifyWideCycles() {
  if (Arrays().Ekstr == 0) return;
  if (AVBlockOrFibrillation()) {
    const TMeasRec& m = Glob().CurMeas;
    ForEachCycle([&](int r, int c) {
      if (Eks(r, c) != 4) return;
      int strong = 0;
      for (int n : LeadsOfRow(r))
        for (int col : {pmR, pmS}) {
          const double v = Arrays().C3[n][c][col], t = m.TC[n][col];
          // R and S count separately, so one lead can supply both hits that are needed. Against an
          // averaged 5 mm, 12 mm is strong (above 11 and above 10); against 8 mm, 15 mm is not, as
          // it would have to exceed 16.
          strong += v > t + 10 || (v > t + 6 && v > 2 * t);
        }
      if (strong > 1) Tp0(ftMarkedVE) = 2;
    });
    return;
  }
  ReclassifyTransientBlocks();
  // Ekstr is read again because the reclassification may leave no ventricular extrasystole.
  if (Arrays().Ekstr != 0) DetectAberrancy(false);
}

void Stage4Step20FindWideEpisodes() {
  FindVentricularEpisode();
  DominantTransientCode();
}

void Stage4Step21ShortRunsToExtrasystoles() {
  AnalysisArrays& a = Arrays();
  a.Ekstr = 0;
  ForEachCycle([&](int r, int c) {
    if (Eks(r, c) == 4) a.Ekstr = 2;
    // Changing 6 to 4 keeps the cycle within the wide codes, so the run lengths of its neighbours
    // do not change during the loop.
    if (Eks(r, c) == 6 && WideRunAround(r, c) < 3) SetCode(r, c, 4);
  });
}

// The ventricular findings Tp0[21..25] written here are provisional: step 24 resets them and step
// 25 describes the beats again from the final codes.
void Stage4Step22DescribeVentricularFirst() {
  if (Arrays().Ekstr != 0) DescribeVentricularEctopy();
  if (Ectopy().AbReverted && Tp0(ftVPolytopic) < 3) DetectAberrancy(true);
}

void Stage4Step23SetEpisodeFlags() {
  AnalysisArrays& a = Arrays();
  EctopyState& e = Ectopy();
  a.Ekstr = 0;
  e.AbEctopy = 0;
  bool episode = false;
  ForEachCycle([&](int r, int c) {
    const int code = Eks(r, c);
    if (code == 4) a.Ekstr = 2;
    if (code == 5) e.AbEctopy = 2;
    if (code == 6) episode = true;
    // Codes 7, 8 and 9 give 2, 3 and 4; with several kinds present, the last cycle in row order
    // decides.
    if (code >= 7 && code <= 9) Tp0(ftTransientBlock) = static_cast<std::int16_t>(code - 5);
  });
  if (!episode) Stage4().EpisodeCand[5] = Stage4().EpisodeCand[6] = 0;
}

void Stage4Step24ResetVentricularFindings() {
  for (int k = ftVExtrasystole; k <= ftVEscape; ++k) Tp0(k) = 1;
  const auto& cand = Stage4().RhythmCand;
  const int group = Arrays().WideQrsClass;
  // Reads the result of step 23, so a block found from the cycle codes takes precedence over the
  // amplitude group.
  if (Tp0(ftTransientBlock) < 2 && group > 1 && cand[6] == 0 && cand[11] == 0 && cand[12] == 0 && cand[13] == 0)
    Tp0(ftTransientBlock) = static_cast<std::int16_t>(group);
}

void Stage4Step25DescribeEpisodesAndEctopy() {
  FindSupraventricularEpisode();
  if (Arrays().Ekstr != 0) DescribeVentricularEctopy();
  if (Ectopy().AbEctopy != 0) DescribeAberrantEctopy();
}

void Stage4Step26ChooseEpisodeCode() {
  // Counts down so that the highest candidate wins: with 2 and 5 raised the finding is 5.
  for (int k = 6; k >= 1; --k)
    if (Stage4().EpisodeCand[k] != 0) {
      Tp0(ftEpisode) = static_cast<std::int16_t>(k);
      return;
    }
}

void Stage4Step27ClearRhythmUnderEctopy() {
  // Rhythm codes from 4 up, among them AV block and flutter, stay beside the ectopy.
  if ((Tp0(ftSvExtrasystole) > 1 || Tp0(ftEpisode) > 3) && Tp0(ftRhythm) < 4) Tp0(ftRhythm) = 0;
}

void Stage4Step28DescribeSupraventricular() {
  EctopyState& e = Ectopy();
  if (e.SVEctopy != 0) DescribeSupraventricularEctopy();
  if (e.SVEctopy != 0 && e.AbEctopy != 0 && e.SVEctopy == e.AbEctopy) Tp0(ftSvExtrasystole) = 1;
}

void Stage4EctopySteps() {
  Stage4Step15MeasureQrsDurations();
  Stage4Step16DropSupraventricularUnderAVBlock();
  Stage4Step17CompareVentricularWithAverage();
  Stage4Step18SetEctopyFlags();
  Stage4Step19ClassifyWideCycles();
  Stage4Step20FindWideEpisodes();
  Stage4Step21ShortRunsToExtrasystoles();
  Stage4Step22DescribeVentricularFirst();
  Stage4Step23SetEpisodeFlags();
  Stage4Step24ResetVentricularFindings();
  Stage4Step25DescribeEpisodesAndEctopy();
  Stage4Step26ChooseEpisodeCode();
  Stage4Step27ClearRhythmUnderEctopy();
  Stage4Step28DescribeSupraventricular();
}

}  // namespace veltrum
