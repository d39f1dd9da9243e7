#pragma once
// The steps of the rhythm classifier (fibrillation.h), one function each, and what they hand on.
#include <string>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::fib {

// The tables the steps read, as the steps name them.
inline AnalysisArrays& A() { return Arrays(); }
inline int RR(int r, int k) { return Arrays().RR[r][k]; }
inline int Eks(int r, int c) { return Arrays().Eks[r][c]; }
inline int Arit(int r, int c) { return Arrays().Arit[r][c]; }
inline double TC(int n, int col) { return Glob().CurMeas.TC[n][col]; }
inline double C3(int n, int c, int col) { return Arrays().C3[n][c][col]; }

/// Counts and sums that the steps hand on to the later ones.
struct RhythmTally {
  int ext = 0;     ///< cycles coded 1 or 4 (extrasystoles)
  int sv = 0;      ///< cycles coded 1
  int pairs = 0;   ///< RR intervals joining two normal cycles
  int normal = 0;  ///< normal cycles (2 .. Cikl - 1 of each row)
  int amerc = 0;   ///< leads with clear regular P waves
  // Fibrillation scoring: weights of the cycles read as fibrillation (Me) and as not (MeN), the scores
  // for (F) and against (FN), and the cycles with atrial waves.
  double Me = 0, MeN = 0, F = 0, FN = 0;
  int waves = 0;
};

/// Step 1: Tp0[9] from the RR codes, RhythmCand[1], the Wenckebach counter RhythmCand[11]; with two or
/// more patterns their supraventricular cycles become normal, otherwise the counter goes back to 0.
void GradeArrhythmia();
/// Step 2 with its repetition: Ar_w, RRIrreg, RR_, R_R, Css; children's extrasystoles re-evaluated.
void EvaluateRRRegularity(RhythmTally& t);
/// Step 3: the leads with clear regular P waves.
int CountClearPLeads();
/// Step 4: the migration episodes, and a narrow rate range with large P withdrawing the migration.
void ReviewMigration();
/// Steps 6 to 8: the fibrillation gate, the cycle scoring and the decision.
void DecideFibrillation(RhythmTally& t);
/// Steps 9 to 16: P duration and PQ, weak P waves, pauses, slow rhythm, atrial interval, conducted P
/// waves, flutter with small P.
void ReviewPQAndPauses(const RhythmTally& t);
/// Steps 18 to 21: the rhythm code and what follows from it.
void ChooseRhythm();

/// "Ar " and the 16 candidates, each after three blanks.
std::string CandidatesLine();
/// RhythmCand[k] is raised.
bool Cand(int k);
void Raise(int k);
void Drop(int k);

}  // namespace veltrum::fib
