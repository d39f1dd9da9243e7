// The second half of RecognizePWave, the final assembly of the P wave: the check that the candidate is
// not part of the QRS (ten corrections), the P form and amplitudes, the refinement of onset and end by
// curvature, the hand-back of a wave at the previous cycle's end, and CollectPWaves; and LeftApexSearch,
// the notched-P test.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "archive/analysis_globals.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_parts.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

double Degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

/// One call's final assembly. s is the P polarity (WorkSign).
class PWaveAssembly {
 public:
  explicit PWaveAssembly(PWaveJob& job)
      : job_(job), lead_(job.lead), s_(Glob().WorkSign), fl_(Flank()), ctx_(RecogCtx()) {}
  void Run();

 private:
  enum class Pass { kDone, kRestart, kFromStep3 };
  enum class Form { kMeasure, kSkipToPlausibility, kRestart };

  Pass RunOnce(bool fromStep3);
  void DropFarHumps();
  bool ProvideOnset();
  bool SetPBaseLine();
  void PointHeights();
  bool ApplyCorrection();
  Form FormAndAmplitude();
  bool Refine();
  Pass Plausibility();

  // Corrections of step 8.
  bool FirstROfMShape();
  bool NegativeWaveAtOnset();
  bool DipBeforePositive();
  bool SmallWaveIsQ();
  bool PositiveWaveTouchingQrs();
  bool ShallowQIsNegativeP();
  bool DeepQAfterNegativeP();
  bool OnsetUpToP();
  bool EarlyLeadOnset();
  bool PositiveBeforeOnset();
  void ToNegativeBeforeQrs();

  int Sig(int x) const { return SigAt(lead_, x); }
  int F(int x) const { return EcgAt(lead_, x); }
  int NextValidRight(int x) const;

  PWaveJob& job_;
  const int lead_;
  std::int16_t& s_;
  FlankApproxState& fl_;
  const RecognitionContext& ctx_;
  bool corrections_ = true;
  bool collected_ = false;
};

int PWaveAssembly::NextValidRight(int x) const {
  do ++x;
  while (x < 2700 && SigBlanked(lead_, x));
  return x;
}

// Steps 1 and 2: a far first apex is dropped; a P candidate that is an initial QRS wave.
void PWaveAssembly::DropFarHumps() {
  if (Pt(3) > 0 && Pt(4) - Pt(3) > 50 && Pt(1) == 0) Pt(3) = 0;
  const bool slurred = Shape(2) == 2 || (job_.Averaged() && Glob().CurMeas.TP[lead_][2] == 2);
  if (Pt(1) == 0 && Pt(3) == 0 && Pt(4) > 0 && Pt(6) - Pt(4) < 40 && slurred && !job_.RowConfirmed()) {
    Pt(1) = Pt(4);
    if (Pt(5) == 0) {
      Pt(4) = NearestValidSample(lead_, Pt(6) - 3);
      if (s_ > 0 && Pt(6) < ctx_.RowQrsOnset && Pt(7) == 0 && ctx_.RowQrsOnset < Pt(9))
        Pt(6) = Pt(8) = ctx_.RowQrsOnset;
    } else {
      Pt(4) = Pt(5);
    }
    Pt(5) = 0;
    s_ = -s_;
  }
}

// Step 4: the P onset, from the window end or the search limit when the parse found none. False: the
// complex is rejected (a negative P apex far right of the limit).
bool PWaveAssembly::ProvideOnset() {
  const bool own = job_.Averaged() || !job_.RowConfirmed();
  if (Pt(1) != 0) {
    if (own) {
      fl_.D1 = Pt(1);
      RefRules().PWideSearch = 1;
    }
    return true;
  }
  Pt(1) = fl_.D1;
  const int psl = ctx_.PSearchLimit;
  if (psl > 0) {
    const bool beforeLimit = Pt(4) <= psl || (Pt(2) != 0 && Pt(2) <= psl) || (Pt(3) != 0 && Pt(3) <= psl);
    if (!beforeLimit) Pt(1) = NearestValidSample(lead_, psl);
    else if (Pt(4) - Pt(1) >= 30 && s_ < 0) return false;
  }
  if (Pt(6) - Pt(1) > 60 && own && (Pt(5) == 0 || Pt(5) - Pt(1) > 50)) RefRules().PWideSearch = 0;
  return true;
}

// Steps 5 and 6: the base line from D1 to the QRS onset; a very wide positive candidate keeps its onset
// only. False when no room is left between D1 and the anchor.
bool PWaveAssembly::SetPBaseLine() {
  fl_.ValD1 = Sig(fl_.D1);
  if (fl_.D1 < Pt(6)) {
    fl_.BaseX = Pt(6);
    fl_.BaseY = Sig(Pt(6));
  }
  if (fl_.D1 >= fl_.BaseX) return false;
  fl_.BaseSlope = SlopeOf(fl_.D1, fl_.ValD1, fl_.BaseX, fl_.BaseY);
  const int span = Pt(6) - Pt(1);
  if (((span > 86 && RefRules().PWideSearch == 0) || span > 250) && Pt(3) == 0 && s_ > 0 &&
      (Pt(5) == 0 || F(Pt(1)) < F(Pt(5))))
    for (int k = 2; k <= 5; ++k) Pt(k) = 0;  // (the repeated room test of step 6 cannot fail here)
  return true;
}

// Step 7: heights of points 1 to 11; the apexes 3 and 4 at their local extremum of AnalysisECG.
void PWaveAssembly::PointHeights() {
  for (int k = 1; k <= 11; ++k) Ht(k) = BaseHeight(lead_, Pt(k));
  if (Pt(3) > 3) {
    const auto extremumHeight = [this](int p, bool max) {
      if (p == 0) return 0;
      return EcgBaseHeight(lead_, max ? LocalMaxNear(lead_, p) : LocalMinNear(lead_, p));
    };
    Ht(4) = extremumHeight(Pt(4), s_ > 0);
    Ht(3) = extremumHeight(Pt(3), s_ < 0);
  }
  if (job_.RowConfirmed()) {  // a confirmed P keeps only the apexes of its polarity
    const bool negative = s_ < 1;
    if (negative ? Ht(4) > 0 : Ht(4) < 0) Pt(4) = Ht(4) = 0;
    if (negative ? Ht(3) < 0 : Ht(3) > 0) Pt(3) = Ht(3) = 0;
    if (Ht(1) > 0 && Ht(3) < Ht(1) && Ht(4) < Ht(1)) {
      if (Ht(4) < 0 || Ht(3) < 0) {
        s_ = -1;
        if (Ht(3) < Ht(4)) {
          Pt(4) = Pt(3);
          Ht(4) = Ht(3);
        }
        Pt(3) = NearestValidSample(lead_, Pt(1) + 5);
        Ht(3) = BaseHeight(lead_, Pt(3));
      } else {
        s_ = 1;
        Pt(4) = NearestValidSample(lead_, Pt(1) + 5);
        Ht(4) = BaseHeight(lead_, Pt(4));
      }
    }
  }
  if (Ht(1) < 0) {  // an onset below the base line: apex heights from the onset
    if (Ht(3) < 0) {
      Ht(3) = Ht(3) - Ht(1);
      if (Ht(3) >= 0) {
        Pt(1) = Pt(3);
        Pt(3) = Ht(3) = 0;
      }
    }
    if (Ht(4) < 0) {
      Ht(4) = Ht(4) - Ht(1);
      if (Ht(4) >= 0) Pt(4) = Ht(4) = 0;
    }
  }
}

// (a) The first R of an M-shaped QRS is the P wave.
bool PWaveAssembly::FirstROfMShape() {
  if (Pt(11) == 0) return false;
  const int q = Pt(7) != 0 ? Pt(7) : std::max(Pt(6), Pt(8));
  const int psl = ctx_.PSearchLimit, rqo = ctx_.RowQrsOnset;
  if (!(rqo >= Pt(9) || rqo - 5 >= q)) return false;
  if (!(psl < 1 || (psl + 12 >= q && rqo >= q) || Flank().B[1] - q > 49)) return false;
  if (!(Pt(10) - q > 14 && Pt(10) - Pt(9) > 7 && Pt(9) - q > 5)) return false;
  int r = Pt(10);
  for (int x = Pt(9); x < Pt(10); ++x)
    if (!SigBlanked(lead_, x) && Sig(x) <= Sig(q)) {
      r = x;
      break;
    }
  if (!(psl > 0 && r < rqo + 3)) {
    const bool slowRise = r != q && (Sig(Pt(9)) - Sig(q)) / double(r - q) <= 2;
    if (!(slowRise && Ht(3) <= 8 && Ht(4) <= 8 && (Pt(4) == 0 || Sig(Pt(4)) - Sig(q) <= 8))) return false;
  }
  const bool pAbove = Pt(4) > 0 && Sig(Pt(4)) > Sig(Pt(6)) + 5;
  if (pAbove && Sig(Pt(4)) > Sig(Pt(9)) - 5) {
    if (job_.onsetAngleChange > 25 || job_.onsetLevelDiff < -4) {
      Pt(3) = Pt(4);
    } else {
      Pt(1) = Pt(4);
      Pt(3) = 0;
    }
    s_ = -1;
    Pt(4) = Pt(6);
    Pt(5) = 0;
    Pt(6) = Pt(9);
    Pt(7) = Pt(10);
  } else {
    if (pAbove) {
      Pt(1) = Pt(4);
      Pt(3) = Pt(6);
    } else {
      Pt(1) = Pt(6);
      Pt(3) = 0;
    }
    s_ = 1;
    Pt(4) = Pt(9);
    Pt(5) = 0;
    Pt(6) = r;
    Pt(7) = r < Pt(10) ? Pt(10) : 0;
  }
  Pt(8) = Pt(10);
  Pt(9) = Pt(11);
  Pt(10) = Pt(11) = 0;
  Shape(3) = 2;
  job_.onsetAngleChange = 0;
  job_.onsetLevelDiff = 0;
  return true;
}

// (b) A negative P wave right at the QRS onset belongs to it.
bool PWaveAssembly::NegativeWaveAtOnset() {
  if (!(Pt(4) != 0 && Ht(4) < 0 && Pt(7) == 0 && Sig(Pt(4)) >= Sig(Pt(1)) + 0.4 * Ht(4) &&
        Sig(Pt(6)) >= Sig(Pt(1)) - 0.4 * Ht(4) && Pt(6) - Pt(4) < 15 && (Pt(3) != 0 || Pt(6) - Pt(1) <= 20)))
    return false;
  int onset = Pt(4);
  for (int x = Pt(6) - 1, y = Pt(6); x >= Pt(4); --x) {
    if (SigBlanked(lead_, x)) continue;
    if ((Sig(y) - Sig(x)) / double(y - x) < 0.5 && Sig(y) - Sig(Pt(4)) < 5) {
      onset = y;
      break;
    }
    y = x;
  }
  if (Sig(Pt(6)) - Sig(onset) > 9) Shape(2) = 2;
  Pt(6) = onset;
  Pt(5) = 0;
  if (Pt(3) != 0) {
    Pt(4) = Pt(3);
    Pt(3) = 0;
    s_ = -s_;
  } else {
    Pt(4) = 0;
  }
  return true;
}

// (c) A negative dip before a positive wave: the wave is the P wave, the dip its onset.
bool PWaveAssembly::DipBeforePositive() {
  if (!(Pt(4) != 0 && Ht(4) < 0 && Ht(7) >= -3 && Pt(3) < 1 && Pt(6) - Pt(4) < 40 &&
        Sig(Pt(1)) - Sig(Pt(4)) <= 0.5 * (Sig(Pt(6)) - Sig(Pt(4)))))
    return false;
  int top = Pt(6);
  if (Pt(4) + 1 <= Pt(6) - 2) {
    top = Pt(4) + 1;
    for (int x = Pt(4) + 2; x <= Pt(6) - 2; ++x)
      if (Sig(x) > Sig(top)) top = x;
  }
  Pt(1) = Pt(4);
  Pt(4) = top;
  Pt(5) = 0;
  s_ = 1;
  return true;
}

// (d) A small wave at the row's QRS onset is a q wave.
bool PWaveAssembly::SmallWaveIsQ() {
  const int rqo = ctx_.RowQrsOnset;
  if (Pt(3) > 0 && Ht(3) <= 2 && Ht(4) < -5 && Pt(3) >= rqo - 2 && Ht(7) >= -2 && Pt(6) - Pt(3) < 20) {
    Pt(7) = Pt(4);
    Pt(6) = Pt(8) = Pt(3);
    Pt(1) = Pt(3) = Pt(4) = Pt(5) = 0;
    return true;
  }
  if (Pt(3) == 0 && Ht(4) < -5 && Pt(1) >= rqo - 2 && Ht(7) >= -2 && Pt(6) - Pt(1) < 20) {
    Pt(7) = Pt(4);
    Pt(6) = Pt(8) = Pt(1);
    Pt(1) = Pt(4) = Pt(5) = 0;
    return true;
  }
  return false;
}

// (e) A positive wave touching the QRS is its start.
bool PWaveAssembly::PositiveWaveTouchingQrs() {
  if (!(Ht(7) >= -2 && Pt(4) != 0 && Pt(4) >= ctx_.RowQrsOnset - 4)) return false;
  const int top = Pt(3) != 0 ? Pt(3) : Pt(4);
  const int h = Pt(3) != 0 ? Ht(3) : Ht(4);
  const bool aboveEnds = Sig(top) - Sig(Pt(6)) > 10 || (Pt(5) > 0 && Sig(top) - Sig(Pt(5)) > 10);
  const bool shape = Pt(3) != 0 ? Ht(3) > 0 && 0.4 * Ht(3) > Ht(3) - Ht(4) : true;
  if (!(shape && 0.4 * h > Sig(top) - Sig(Pt(1)) && Pt(6) - top < 13 && aboveEnds)) return false;
  Pt(7) = Pt(5) > 0 && Sig(Pt(5)) < Sig(Pt(6)) ? Pt(5) : Pt(6);
  Pt(6) = Pt(4);
  Pt(1) = Pt(2) = Pt(4) = 0;
  return true;
}

// (f) A wide shallow q wave is a negative P wave.
bool PWaveAssembly::ShallowQIsNegativeP() {
  const int rqo = ctx_.RowQrsOnset, psl = ctx_.PSearchLimit;
  if (Pt(7) == 0 || !(rqo < 1 || rqo >= Pt(7))) return false;
  if (psl < 1 ? !(std::abs(Ht(4)) <= 5 && std::abs(Ht(3)) <= 5) : !(psl + 7 >= Pt(6))) return false;
  if (Pt(9) == Pt(7) || !((Sig(Pt(9)) - Sig(Pt(7))) / double(Pt(9) - Pt(7)) > fl_.BaseSlope)) return false;
  const int s6 = Sig(Pt(6));
  int r = Pt(9);
  for (int x = Pt(7) + 1; x < Pt(9); ++x)
    if (Sig(x + 1) >= s6 && std::abs(Sig(x + 1) - s6) >= std::abs(Sig(x) - s6)) {
      r = x;
      break;
    }
  if (!(r - Pt(6) > 10 && -Ht(7) / double(r - Pt(6)) <= 1.6 &&
        Degrees(std::atan((Sig(Pt(7)) - Sig(r)) / double(2 * r - 2 * Pt(7)))) >= -60))
    return false;
  if (Pt(6) - Pt(4) > 24 || Ht(4) < 8) {
    s_ = -1;
    Pt(1) = Pt(6);
    Pt(2) = Pt(3) = 0;
    Pt(4) = Pt(7);
    if (Pt(11) == 0 || Ht(9) - Ht(10) > 19 || Ht(9) > 29) {
      Pt(5) = 0;
      Pt(6) = Pt(8) = r;
      Pt(7) = 0;
    } else {
      Shape(3) = 0;
      Pt(5) = Pt(9);
      Pt(6) = Pt(8) = Pt(10);
      Pt(9) = Pt(11);
      Pt(7) = Pt(10) = Pt(11) = 0;
    }
    Shape(2) = 0;
  } else {
    Pt(6) = Pt(7);
    Pt(7) = 0;
  }
  return true;
}

// (g) A deep q wave after a negative P wave: the P is positive and ends in the q.
bool PWaveAssembly::DeepQAfterNegativeP() {
  const int rqo = ctx_.RowQrsOnset, psl = ctx_.PSearchLimit;
  if (!(Ht(7) < -1 && Ht(4) < 0 && Ht(3) < 1 && job_.onsetLevelDiff <= 4 &&
        (Pt(1) < 1 || Pt(4) < 1 || Sig(Pt(4)) + 3 >= Sig(Pt(1))) &&
        (psl < 1 || (psl - 5 >= Pt(1) && rqo - 3 >= Pt(6)))))
    return false;
  const bool gentle = Pt(7) != Pt(6) &&
                      Degrees(std::atan((Sig(Pt(6)) - Sig(Pt(7))) / double(2 * Pt(7) - 2 * Pt(6)))) <= 50 &&
                      Pt(7) - Pt(6) > 4;
  if (!((psl > 0 && Pt(7) < rqo + 2) || gentle)) return false;
  s_ = 1;
  if (Pt(4) == 0) {  // cannot follow from h(4) < 0; kept for the rule's completeness
    Pt(4) = Pt(6);
    Pt(6) = Pt(7);
    Pt(7) = 0;
    Pt(8) = Pt(6);
    return true;
  }
  fl_.BaseX = Pt(4);
  fl_.BaseY = Sig(Pt(4));
  fl_.BaseSlope = SlopeOf(fl_.D1, fl_.ValD1, fl_.BaseX, fl_.BaseY);
  const int oldOnset = Pt(6);
  Pt(1) = Pt(4);
  Pt(3) = 0;
  Pt(4) = oldOnset;
  Pt(5) = 0;
  int best = oldOnset, bestDist = 0;
  for (int x = oldOnset + 1; x <= Pt(7); ++x) {
    if (SigBlanked(lead_, x)) continue;
    const int dist = std::abs(BaseHeight(lead_, x));
    if (best == oldOnset || dist <= bestDist) {
      best = x;
      bestDist = dist;
    }
  }
  Pt(6) = best;
  Pt(8) = Pt(7);
  if (Pt(7) == Pt(6)) Pt(7) = 0;
  job_.onsetAngleChange = 0;
  job_.onsetLevelDiff = 0;
  return true;
}

// (h) The QRS onset moves up the q wave to the level of the P onset.
bool PWaveAssembly::OnsetUpToP() {
  if (!((ctx_.PSearchLimit < 1 || Pt(6) < ctx_.RowQrsOnset) && Ht(7) < -9 && Pt(7) - Pt(6) > 4 && Pt(4) != 0 &&
        Pt(5) < 1 && s_ >= 0))
    return false;
  if (Pt(3) == 0 && Pt(1) == 0) return false;
  const int v = Sig(Pt(3) != 0 ? Pt(3) : Pt(1));
  if (!(Sig(Pt(6)) - 5 >= v)) return false;
  for (int x = Pt(7); x > Pt(6); --x)
    if (!SigBlanked(lead_, x) && Sig(x) >= v) {
      Pt(6) = x;
      if (Pt(7) == x) {
        Pt(8) = Pt(7);
        Pt(7) = 0;
      }
      break;
    }
  return true;
}

// The transformation of (i) and (j): the wave before the onset is a negative P whose apex is the old
// QRS onset; the QRS starts where the signal regains the level of the wave.
void PWaveAssembly::ToNegativeBeforeQrs() {
  int r = Pt(6);
  while (r < Pt(9) && r < 2700 && Sig(r) < Sig(Pt(4))) r = NextValidRight(r);
  s_ = -1;
  Pt(1) = Pt(4);
  Pt(2) = Pt(3) = 0;
  Pt(4) = Pt(6);
  Pt(5) = 0;
  Pt(6) = Pt(8) = r;
  Pt(7) = 0;
}

// (i) The lead's QRS onset lies far before the row's.
bool PWaveAssembly::EarlyLeadOnset() {
  const int rqo = ctx_.RowQrsOnset;
  if (!(Pt(6) < rqo - 10 && F(rqo) - Sig(Pt(6)) < 30)) return false;
  if (!(Pt(4) > 0 && Pt(6) - Pt(4) <= 15 && Sig(Pt(4)) - Sig(Pt(6)) > 7)) {
    const FlankApproxState& v = fl_;
    int found = 0;
    for (int j = v.jk; j >= 2 && found == 0; --j)
      if (5 < Pt(6) - v.B[j] && Pt(6) - v.B[j] < 25 && v.A[j] < v.A[j - 1] - 7 && F(v.B[j]) - Sig(Pt(6)) > 7)
        found = j;
    if (found == 0) return false;
    Pt(4) = v.B[found];
  }
  ToNegativeBeforeQrs();
  return true;
}

// (j) A positive wave right before the onset, rising from a level start, read as in (i).
bool PWaveAssembly::PositiveBeforeOnset() {
  const int psl = ctx_.PSearchLimit, rqo = ctx_.RowQrsOnset;
  if (!(Ht(4) > 3 && job_.onsetAngleChange <= 25 && job_.onsetLevelDiff >= -4 &&
        (psl < 1 || (psl - 5 >= Pt(1) && rqo - 3 >= Pt(6))) && (Ht(4) > 6 || Pt(4) - Pt(1) < 10) && Pt(7) < 1 &&
        (Pt(6) - Pt(4) < 21 || 0.5 * Ht(4) <= Ht(1)) && (Pt(5) < 1 || Pt(6) - Pt(5) < 10) &&
        (Pt(1) < 1 || Sig(Pt(1)) + 3 >= Sig(Pt(4)))))
    return false;
  ToNegativeBeforeQrs();
  return true;
}

// Step 8: the first correction whose condition holds is applied.
bool PWaveAssembly::ApplyCorrection() {
  return FirstROfMShape() || NegativeWaveAtOnset() || DipBeforePositive() || SmallWaveIsQ() ||
         PositiveWaveTouchingQrs() || ShallowQIsNegativeP() || DeepQAfterNegativeP() || OnsetUpToP() ||
         EarlyLeadOnset() || PositiveBeforeOnset();
}

// Step 9: the P form and its amplitudes.
PWaveAssembly::Form PWaveAssembly::FormAndAmplitude() {
  if (Pt(4) == 0) return Form::kSkipToPlausibility;
  if (Pt(3) != 0 && ((s_ > 0 && Ht(3) >= -2) || (s_ < 0 && Ht(3) < 2))) {  // first apex on the P side
    Pt(1) = Pt(3);
    Ht(1) = Ht(3);
    Pt(3) = 0;
  }
  if (s_ < 1 && Pt(3) != 0) {  // negative P after a positive first part
    const int h3 = Ht(3), h4 = Ht(4);
    const bool significant = 2 * s_ * h4 >= h3 || s_ * h4 > 3 ||
                             ((Pt(5) < 1 || Pt(5) - Pt(1) < 30 || Pt(6) - Pt(5) > 5) &&
                              (Pt(5) != 0 || Pt(6) - Pt(1) < 30 || Pt(3) - Pt(1) > 20));
    const bool biphasic = (h3 > 4 && std::abs(h4) > 4) ||
                          (h3 > 1 && std::abs(h4) > 1 && std::abs(h3 / double(h4)) < 4 && std::abs(h4 / double(h3)) < 4);
    if (significant && biphasic) {
      Shape(1) = 4;
      Param(1) = h3;
      Param(2) = -h4;
      Param(17) = ApexAngle(lead_, s_ == 0 ? Pt(4) : Pt(3));
      return Form::kMeasure;
    }
    if (s_ * h4 >= h3 + 2) {
      if (ctx_.RowQrsOnset - Pt(3) > 25) Pt(1) = Pt(3);
      Pt(3) = 0;
    } else {  // the positive part is the P wave
      Ht(4) = Ht(3);
      s_ = -s_;
      Pt(5) = Pt(4);
      Pt(4) = Pt(3);
      Pt(3) = 0;
    }
  }
  if (s_ > 0 && Pt(3) != 0) {  // positive P after a negative first part
    const int psl = ctx_.PSearchLimit, h3 = Ht(3), h4 = Ht(4);
    if (psl > 0 && psl + 5 >= Pt(3)) {
      Pt(1) = Pt(3);
      Pt(2) = Pt(3) = 0;
      return Form::kRestart;
    }
    if (!(h4 < -4 * h3 && (h4 < -h3 || Pt(4) - Pt(3) < 21))) {
      Pt(1) = Pt(3);
      Pt(2) = Pt(3) = 0;
      return Form::kRestart;
    }
    if ((h4 < -h3 && Pt(6) - Pt(4) < 20) || -h3 >= 4 * h4) {  // the negative part is the P wave
      s_ = -1;
      Pt(5) = Pt(4);
      Pt(4) = Pt(3);
      Pt(3) = 0;
      Ht(4) = Ht(3);
      Ht(3) = 0;
    } else {
      Shape(1) = 4;
      Param(1) = h4;
      Param(2) = -h3;
      return Form::kMeasure;
    }
  }
  const int h4 = Ht(4), h5 = Ht(5);
  if (s_ < 1) {
    Param(2) = h5 > 0 && std::abs(h5) < std::abs(h4) ? h5 - h4 : -h4;
    if (Param(2) > 4) Shape(1) = 3;
  } else {
    Param(1) = h5 < 0 && std::abs(h5) < std::abs(h4) ? h4 - h5 : h4;
    Param(17) = ApexAngle(lead_, Pt(4));
    if (Param(1) > 4) Shape(1) = 2;
    if (Param(1) > 5 && Shape(7) != 5 && Pt(1) != 0 && Pt(4) != 0 && Pt(5) != 0) LeftApexSearch(lead_);
  }
  return Form::kMeasure;
}

// Onset and end refinement of step 10, on AnalysisECG: the onset at the strongest bend before the
// signal leaves the base line, the end likewise from the right. False when the result is rejected.
bool PWaveAssembly::Refine() {
  const int trem = Arrays().Trem[lead_];
  const auto curve = [this](int x, int w) { return F(x - w) + F(x + w) - 2 * F(x); };
  // 1, 2: onset side.
  int p = s_, a = Pt(4), start = Pt(1);
  if (Pt(3) != 0) {
    if (Ht(3) < 3 && 0.5 * std::abs(Ht(4)) > std::abs(Ht(3))) {
      start = Pt(3);
    } else {
      p = -s_;
      a = Pt(3);
    }
  }
  if (Shape(7) == 5 && trem == 0 && Pt(3) == 0) a -= 10;
  int onset = start, best = 0;
  const int first = std::max(start, 6);
  for (int x = first; x <= a - 10; ++x) {
    const int h = x == first ? 0 : p * EcgBaseHeight(lead_, x);
    if (h >= trem + 5) break;
    const int c = p * curve(x, 5);
    if (c > best) {
      best = c;
      onset = x;
    }
    if (c < 0 && (h < trem + 2 || h < 5)) best = 0;
  }
  // 3, 4: the onset point and the PQ.
  Pt(1) = NearestValidSample(lead_, onset);
  if (Pt(3) != 0 && Pt(1) >= Pt(3)) Pt(3) = 0;
  const int r = Pt(7) != 0 || Pt(6) >= Pt(8) ? Pt(6) : RoundHalfEven((Pt(6) + Pt(8)) / 2.0);
  Param(25) = r - onset;
  // 5, 6: end side.
  p = s_;
  a = Pt(4);
  if (Pt(5) != 0) {
    start = Pt(5);
  } else {
    const int gap = Pt(6) - Pt(4);
    start = gap < 6 ? Pt(6) : (gap <= 9 ? Pt(4) + 5 : Pt(6) - 5);
  }
  if (Pt(3) != 0 && std::abs(Ht(4)) < 3 && std::abs(Ht(3)) / 2.0 > std::abs(Ht(4))) {
    p = -s_;
    a = Pt(3);
    start = Pt(4);
  }
  if (Shape(7) == 5 && trem == 0) a += 10;
  int end = start;
  best = 0;
  for (int x = start; x > a; --x) {
    const int h = x == start ? 0 : p * EcgBaseHeight(lead_, x);
    if (h > 3) break;
    const int c = p * curve(x, 5) + 2 * p * curve(x, 3);
    if (c >= best) {
      best = c;
      end = x;
    }
    if (c < 0 && (h < trem + 2 || h < 4)) best = 0;
  }
  // 7, 8.
  if (Shape(7) == 5 && trem > 2) Shape(7) = 0;
  if (onset >= end) return false;
  // 9: a steep P base takes the point-1 onset or the P end / QRS onset as its ends where they are flatter.
  double g = (F(end) - F(onset)) / double(end - onset);
  if (std::abs(g) > 0.2 && Pt(1) != 0 && Pt(1) != onset && Pt(1) < end) {
    const double g1 = (F(end) - F(Pt(1))) / double(end - Pt(1));
    if (std::abs(g1) < std::abs(g)) {
      onset = Pt(1);
      g = g1;
    }
  }
  const int e2 = Pt(5) != 0 ? Pt(5) : Pt(6);
  if (std::abs(g) > 0.2 && e2 != end && e2 > onset) {
    const double g2 = (F(e2) - F(onset)) / double(e2 - onset);
    if (std::abs(g2) < std::abs(g)) {
      end = e2;
      g = g2;
    }
  }
  // 10.
  if (std::abs(g) > 0.3 && job_.cycle > 1 && Pt(1) - Arrays().Xt[job_.row][job_.cycle - 1] > 60 && Pt(6) - Pt(4) > 9)
    return false;
  Param(24) = end - onset;
  return true;
}

// Step 11: plausibility, the hand-back to the previous cycle, and the collection of P-like waves.
PWaveAssembly::Pass PWaveAssembly::Plausibility() {
  const AnalysisArrays& arr = Arrays();
  const int cycle = job_.cycle;
  if (Param(25) > 0 && Param(25) < 30 && Ht(4) > 5 &&
      (Shape(6) == 6 || (Ht(9) < Ht(11) && Ht(9) - Ht(10) < 20 && Ht(9) < 60)))
    Shape(2) = 2;
  if (Param(25) > 52 && cycle > 1 && Pt(1) - arr.Xt[job_.row][cycle - 1] <= 10 &&
      (Param(24) > 42 || ((Param(24) > 30 || (Param(24) > 25 && Param(17) < 30)) && lead_ >= 7 && lead_ <= 11))) {
    const double prevTPlus = arr.C3[lead_][cycle - 1][13];  // 0.1 mV against P+ in signal units
    if (prevTPlus > 3 && prevTPlus > 0.4 * Param(1) && Param(2) == 0) {
      Param(24) = Param(25) = 0;  // the previous cycle's U wave, not a P wave
      return Pass::kDone;
    }
  }
  if (Pt(5) == 0 && (Param(25) >= 60 || Shape(1) == 4)) Param(24) = 0;
  if (Param(3) < 4 || Param(3) < 1.4 * arr.Trem[lead_]) Param(24) = 0;
  if (Param(24) <= 10 || Param(24) >= 50) Param(24) = 0;
  if (cycle == 0 || collected_ || Pt(4) == 0) return Pass::kDone;
  collected_ = true;
  const int noted = Pt(4);
  CollectPWaves(job_.row, lead_, cycle);
  return Pt(4) != 0 && Pt(4) != noted ? Pass::kFromStep3 : Pass::kDone;
}

PWaveAssembly::Pass PWaveAssembly::RunOnce(bool fromStep3) {
  if (!fromStep3) DropFarHumps();
  // 3.
  if (Pt(4) == 0) {
    for (int k = 1; k <= 5; ++k) Pt(k) = 0;
  } else if (Pt(1) >= Pt(4)) {
    Pt(4) = 0;
    return Pass::kDone;
  }
  // 4 to 7.
  if (!ProvideOnset() || !SetPBaseLine()) {
    job_.Fail();
    return Pass::kDone;
  }
  PointHeights();
  // 8.
  if (corrections_) {
    corrections_ = false;
    if (ApplyCorrection()) return Pass::kRestart;
  }
  // 9, 10.
  switch (FormAndAmplitude()) {
    case Form::kRestart:
      return Pass::kRestart;
    case Form::kSkipToPlausibility:
      break;
    case Form::kMeasure:
      Param(3) = std::max(Param(1), Param(2));
      if (Pt(1) != 0 && (RefRules().PWideSearch == 1 || Ht(4) > 14) && !Refine()) {
        job_.Fail();  // a rejected refinement still runs the plausibility step
        break;
      }
      if (Shape(1) == 2 && Param(1) < 5) Shape(1) = 1;
      if (Shape(1) == 3 && Param(2) < 7) Shape(1) = 1;
      break;
  }
  return Plausibility();
}

void PWaveAssembly::Run() {
  // Each rule that restarts switches the corrections off; CollectPWaves runs once; so the loop ends.
  bool fromStep3 = false;
  for (;;) {
    switch (RunOnce(fromStep3)) {
      case Pass::kDone: return;
      case Pass::kRestart: fromStep3 = false; break;
      case Pass::kFromStep3: fromStep3 = true; break;
    }
  }
}

}  // namespace

void AssemblePWave(PWaveJob& job) { PWaveAssembly(job).Run(); }

void LeftApexSearch(int lead) {
  const int p1 = Pt(1), p5 = Pt(5);
  if (p1 >= p5) return;
  const auto F = [lead](int x) { return EcgAt(lead, x); };
  const double chord = (F(p5) - F(p1)) / double(p5 - p1);
  const auto excess = [&](int x) { return F(x) - RoundHalfEven((x - p1) * chord + F(p1)); };
  const double half = Param(1) / 2;
  // 1. Forward: the first hump, a maximum followed by a fall or by a flat stretch before a later rise.
  int first = 0, max = -900, d = 0, k = 0;
  for (int x = p1 + 3; x < p5 - 3 && first == 0; ++x) {
    if (F(x) > max) {
      max = F(x);
      d = x;
      k = 0;
    } else {
      ++k;
    }
    if (k > 2 && d > 0) {
      if (excess(d) > 5 && excess(d) > half &&
          (F(d) > F(x) || F(d) > F(x - 1) || (k > 3 && F(x + 4) - F(x) > 3)))
        first = d;
    } else if (d >= p1 + 5 && F(d + 4) - F(d) <= 1 && F(d) - F(d - 5) >= F(d + 4) - F(d) + 4) {
      bool laterRise = false;
      for (int j = d + 4; j <= Pt(4) - 1 && !laterRise; ++j) laterRise = F(j + 4) - F(j) >= F(d + 4) - F(d) + 3;
      if (laterRise && excess(d) > 5 && excess(d) > half) first = d;
    }
  }
  if (first == 0) return;
  // 2. Backward: the second hump.
  int second = 0, g = 0;
  max = -900;
  k = 0;
  for (int x = p5 - 3; x > first + 3 && second == 0; --x) {
    if (F(x) > max) {
      max = F(x);
      g = x;
      k = 0;
    } else {
      ++k;
    }
    if (k > 2 && g > 0 && excess(g) > 9 && excess(g) > half && (F(g) > F(x) || F(g) > F(x + 2) || k > 3)) second = g;
  }
  // 3.
  if (second != 0 && second - first > 5) Shape(7) = 5;
}

}  // namespace veltrum
