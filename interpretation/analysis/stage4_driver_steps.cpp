// The stage-4 driver's steps before the rhythm classifier: the refusal on smoothed complexes, atrial
// waves inside T, the flutter candidates and the lead P means.
#include <algorithm>
#include <cmath>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "interpretation/analysis/stage4_driver_steps.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kSmoothedComplex = 7;  // TP complex code "сглажен"
constexpr int kFlutterCode = 5;      // TP atrial-wave code "Трепет"

TMeasRec& M() { return Glob().CurMeas; }
void Raise(int k) { Stage4().RhythmCand[k] = 1; }

// Atrial waves inside the T waves of lead n: the cycles of its row, and those with a P inside T that is
// large against the cycle's P. None counted at 110 per minute or slower.
void CountPInT(int n, int& total, int& hits) {
  const AnalysisArrays& a = Arrays();
  total = hits = 0;
  if (!(a.Css > 110)) return;
  const int r = RowOfLead(n);
  for (int c = 1; c <= std::min<int>(a.Cikl[r], 30); ++c) {
    ++total;
    const int inT = std::abs(a.PAmpInT[n][c]);
    if (inT >= 5 && 0.5 * a.C3[n][c][pmP] < inT) ++hits;
  }
}

bool FlutterWavesMarked() {
  const AnalysisArrays& a = Arrays();
  const double total = Stage4().PAmpTotal, steady = Stage4().PAmpSteady;
  const int tr = a.trepet, ts = a.trep_s;
  return (tr > 35 && ts > 15) || (tr > 25 && ts > 15 && (a.Ar_w || a.Css > 110)) ||
         ((tr > 20 || ts > 9) && 10 * total < 4 * tr && (10 * steady < 1.25 * tr || (10 * steady < 2 * tr && a.Ar_w)));
}

}  // namespace

bool RefuseSmoothedComplexes() {
  AnalysisGlobals& g = Glob();
  int count = 0;
  for (int n = 1; n <= 12; ++n) {
    if (M().TP[n][tpComplex] != kSmoothedComplex || ++count < 3) continue;
    const std::string name(LeadNames()[n].Str());
    g.ZaklFile.WriteLine((g.RusConclusion ? Ansi("Трудно разобраться с отв.") : std::string("Hard understanding in ECG ")) +
                         name);
    g.AnalysisFailed = true;
    return true;
  }
  return false;
}

void EvaluateAtrialWavesInT() {
  Stage4DriverState& s = Stage4();
  AnalysisArrays& a = Arrays();
  s.PAmpTotal = s.PAmpSteady = 0;
  for (int n = 1; n <= 12; ++n) {
    const double p = M().TC[n][pmPPlus] + M().TC[n][pmPMinus];
    s.PAmpTotal += p;
    if (a.AtrAmp[n] != 0) continue;
    int total = 0, hits = 0;
    CountPInT(n, total, hits);
    if (0.3 * total < hits) {
      if (a.AtrialRate > 0 && 0.5 * total < hits)
        a.trepet = static_cast<std::int16_t>(a.trepet + RoundHalfEven(10 * a.C3[n][0][pmP]));
    } else {
      s.PAmpSteady += p;
    }
  }
}

void RaiseFlutterCandidates() {
  const AnalysisArrays& a = Arrays();
  int flutterLeads = 0;
  double largest = 0;
  for (int n = 1; n <= 12; ++n)
    if (IsPLead(n) && M().TP[n][tpAtrialWaves] == kFlutterCode) {
      ++flutterLeads;
      largest = std::max(largest, M().TC[n][pmPPlus]);
    }
  if (flutterLeads > 1 || (flutterLeads == 1 && largest > 1.1)) Raise(a.AtrialRate < 190 ? 14 : 3);
  if (!(a.trepet > 6)) return;
  if (a.AtrialRate < 190) {
    Raise(14);
  } else if (FlutterWavesMarked()) {
    if ((Glob().AnAge < 16 || a.AtrialRate < 361) && a.trep_s > 10 && (a.trep_s > 14 || a.AtrialRate < 331))
      Raise(a.Ar_w ? 13 : 12);
    else
      Raise(9);
  } else if (Stage4().PAmpTotal < 5) {
    Raise(3);
  }
}

void FillLeadPMeans() {
  PWaveState& p = PWaves();
  for (int n = 1; n <= 12; ++n) {
    if (p.LeadPPlusMean[n] == 0) p.LeadPPlusMean[n] = M().TC[n][pmPPlus];
    if (p.LeadPMinusMean[n] == 0) p.LeadPMinusMean[n] = M().TC[n][pmPMinus];
  }
}

}  // namespace veltrum
