#include "measurement/stage3/q_onset_recognition.h"

#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"

namespace veltrum {
namespace {

// Angle classes of the rules, in degrees.
constexpr int kSmallAngle = 17, kSteepAngle = 30, kVerySteepAngle = 43;
// The walk gives up when Steps 2 and 3 pass this vertex.
constexpr int kLastWalkVertex = 20;

enum class Step { kApex, kUpstroke, kUpstrokeNoMark, kQNadir, kFoot, kFinal, kFail };

/// One call of RecognizeQOnset. The polyline runs from R leftwards; segment i runs from vertex i to
/// vertex i + 1. A(i) > 0 means the signal rises to the left, away from R.
class QOnsetWalk {
 public:
  QOnsetWalk(std::int16_t& cursor, int lead) : i_(cursor), lead_(lead), f_(Flank()), rqo_(RecogCtx().RowQrsOnset) {}
  bool Run();  ///< false: the complex is rejected

 private:
  Step Apex();
  Step Upstroke(bool fromApex);
  Step QNadir();
  Step SecondR();
  Step Foot();
  void Final();
  Step OnsetAtWindowEnd();

  int A(int k) const { return f_.A[k]; }
  int B(int k) const { return f_.B[k]; }
  int D(int k) const { return f_.D[k]; }
  int H(int k) const { return f_.H[k]; }
  int Sig(int x) const { return SigAt(lead_, x); }
  /// A wave high enough to mark, yet well below R and under 0.6 mV.
  bool Marks(int h) const { return MinMarkHeight < h && h < Ht(9) - 20 && h < 60; }
  /// The notch marks of item 11 of Step 1 and items 15 of Step 2 share this test at vertex i.
  bool Notched() const { return (std::abs(H(i_ + 1) - H(i_)) > 7 && A(i_ - 1) * A(i_) < 0) || D(i_) > 2; }
  bool LevelBefore() const;

  std::int16_t& i_;
  const int lead_;
  const FlankApproxState& f_;
  const int rqo_;
};

// Step 1, item 8: no vertex 32 to 86 samples further left, or one of them is not far below vertex i.
bool QOnsetWalk::LevelBefore() const {
  bool any = false;
  for (int j = i_ + 1; j <= f_.jk; ++j) {
    if (B(i_) - 87 < B(j) && B(j) < B(i_) - 31) {
      any = true;
      if (H(j) > H(i_) - 15) return true;
    }
  }
  return !any;
}

// Step 1: walks up to the R apex and decides where its descent (Step 2) starts.
Step QOnsetWalk::Apex() {
  const int jk = f_.jk;
  for (;;) {
    if (++i_ > jk) return Step::kFail;
    SetRefPoint(9, i_);
    Ht(9) = H(i_);
    if (A(i_) > kSteepAngle) continue;
    if (A(i_) > 10 && i_ < jk && B(i_ + 1) > rqo_ - 7 && D(i_) <= 10) continue;
    if (A(i_) < -kSteepAngle) return Step::kUpstroke;
    bool toNotch = false;
    if (i_ == jk) {
      if (std::abs(A(i_)) >= kSmallAngle) return Step::kFail;
    } else if (B(i_ + 1) >= rqo_ - 7 && D(i_) <= 15) {
      if (A(i_) < -kSmallAngle && H(i_) - H(i_ + 1) > 5) return Step::kUpstroke;
      if (i_ > jk - 2) return Step::kFail;
      if (B(i_ + 2) >= rqo_ - 7) {
        if (A(i_ + 1) < -kSteepAngle) {
          toNotch = true;
        } else if (i_ > jk - 3 || B(i_ + 3) >= rqo_ - 7) {
          if (A(i_ + 2) > kSteepAngle) {
            Shape(6) = 6;
            continue;
          }
          if (A(i_ + 2) < -32) {
            if (Notched()) Shape(6) = 6;
            if (Marks(H(i_ + 2)) && H(i_ + 2) < H(i_) + 15) Shape(2) = 2;
            if (++i_ > jk - 1) return Step::kFail;
            toNotch = true;
          }
        }
      }
    }
    if (!toNotch) {
      if (LevelBefore() || i_ >= jk - 1) {
        if (A(i_) < -kSmallAngle) return Step::kUpstroke;
        if (i_ < jk && B(i_ + 1) > rqo_ - 7 && A(i_ + 1) < -kSmallAngle && A(i_) < -5) {
          ++i_;
          return Step::kUpstroke;
        }
        // The R upstroke starts at this vertex: no descent after the apex.
        Shape(3) = 1;
        Pt(8) = Pt(9);
        Pt(6) = NearestValidSample(lead_, B(i_) - (A(i_) < -8 ? 5 : 2));
        return Step::kFinal;
      }
      ++i_;
    }
    // Item 11: notch marks at vertex i.
    if (Notched()) Shape(6) = 6;
    if (i_ > 2 && Marks(H(i_ + 1)) && H(i_ + 1) < H(i_) + 15) Shape(2) = 2;
    if (H(i_) >= H(i_ + 1)) return Step::kUpstroke;
  }
}

// The walk ran past the last vertex: the QRS onset goes next to the flank end.
Step QOnsetWalk::OnsetAtWindowEnd() {
  Pt(6) = NearestValidSample(lead_, f_.D1 + 1);
  return Step::kFinal;
}

// Step 2: down the R upstroke (walking left) to the Q nadir (Step 3) or the foot of R (Step 4).
Step QOnsetWalk::Upstroke(bool fromApex) {
  if (fromApex) Shape(3) = 2;
  const int jk = f_.jk;
  for (;;) {
    if (++i_ > kLastWalkVertex) return Step::kFail;
    if (i_ > jk) return OnsetAtWindowEnd();
    const int i = i_;
    if (A(i) < -kSteepAngle) {  // the steep descent goes on
      if (A(i) > A(i - 1) + 15) {
        if (D(i) > 4) {
          if (Marks(H(i)) && (D(i) > 5 || H(i) > 20)) Shape(2) = 2;
          if (A(i + 1) < A(i)) Shape(6) = 6;
        }
        if (D(i) > 1 && D(i + 1) > 1 && H(i) < Ht(9) - 20 && H(i) < 60 &&
            ((i + 2 <= jk && A(i + 1) < -kSmallAngle && H(i + 1) > 9) ||
             (i + 3 <= jk && A(i + 2) < -20 && H(i + 2) > 9)))
          Shape(2) = 2;
      }
      continue;
    }
    if (A(i) > kSteepAngle && (i == jk || H(i) < H(i + 1) - 10)) return Step::kQNadir;
    if (A(i) < -kSmallAngle && A(i - 1) < A(i) &&
        ((3 < D(i) && D(i) < 20) || (A(i + 1) < -kSmallAngle && A(i + 1) > A(i - 1) + 25 && D(i + 1) < 15))) {
      if (Marks(H(i))) Shape(2) = 2;
      continue;
    }
    if (i == jk) {
      if (std::abs(A(i)) < kSmallAngle) return Step::kFoot;
      if (A(i) < 1) return OnsetAtWindowEnd();
      return Step::kQNadir;
    }
    if (A(i) < A(i + 1) && ((A(i) < -10 && D(i) < 5) || (A(i) < -kSmallAngle && D(i) < 7))) continue;
    if (RecogCtx().OnsetStep > 0 && ((A(i + 1) < -20 && D(i) < 11) || (A(i + 1) < -kSmallAngle && D(i) <= 5))) {
      Shape(2) = 2;
      Shape(6) = 6;
      ++i_;
      continue;
    }
    if (-6 <= H(i) && H(i) < 5 && D(i) > 4) return Step::kFoot;
    const bool noNotch = i + 2 > jk || (B(i + 2) <= rqo_ - 6 && (B(i + 2) <= rqo_ - 9 || H(i + 1) < 21)) ||
                         D(i) < 3 || A(i - 1) >= A(i) || A(i + 1) >= A(i) ||
                         ((A(i + 1) >= -kSteepAngle || D(i) > 10) && (A(i + 1) >= -kSmallAngle || D(i) > 5));
    if (!noNotch) {  // a notch inside the descent
      if (Marks(H(i + 1)) && H(i + 1) < H(i) + 15) Shape(2) = 2;
      Shape(6) = 6;
      ++i_;
      continue;
    }
    int steep = 0;  // item 10: a steep stretch close ahead
    for (int j = i + 1; j <= i + 3 && j < jk && steep == 0; ++j)
      if (A(j) < -kVerySteepAngle && H(j) < H(i) + 15 &&
          ((B(j) > B(i) - 25 && H(j) > 40) || (B(j) > B(i) - 15 && H(j) > 9)))
        steep = j;
    if (steep != 0) {
      if (H(steep) < Ht(9) - 20 && H(steep) < 60) Shape(2) = 2;
      Shape(6) = 6;
      i_ = steep - 1;
      continue;
    }
    if (B(i + 1) < rqo_ - 7 || D(i) > 17) return Step::kFoot;
    if ((A(i) > kSmallAngle && A(i + 1) < A(i)) || (D(i) < 5 && A(i + 1) > kSteepAngle) ||
        (D(i) == 5 && A(i + 1) > kVerySteepAngle))
      return Step::kQNadir;
    if (i >= jk) return Step::kFail;
    if (i < jk - 1) {
      int ahead = 0;  // a very steep segment before the row's onset
      for (int j = i + 1; j < jk && B(j) > rqo_ - 3 && ahead == 0; ++j)
        if (std::abs(A(j)) > kVerySteepAngle) ahead = j;
      if (ahead != 0) {
        if (H(i) < 0 && A(i) > 0) return Step::kQNadir;
        Shape(6) = 6;
        continue;
      }
      if (B(i + 2) < rqo_ - 7 || std::abs(A(i + 1)) < kSteepAngle || (A(i + 1) > 0 && A(i + 2) > -kSteepAngle) ||
          (A(i + 1) < 0 && A(i + 2) > kSteepAngle))
        return Step::kFoot;
    }
    if (Marks(H(i))) Shape(2) = 2;
    if (Notched() || (A(i + 1) < A(i) && A(i + 1) < A(i - 1))) Shape(6) = 6;
    if (A(i) < 0) continue;
    if (H(i) >= H(i + 1) && ++i_ > jk) return Step::kFail;
    return Step::kQNadir;
  }
}

// Step 3: the Q nadir at vertex i, then the QRS onset further left, or a second R wave.
Step QOnsetWalk::QNadir() {
  SetRefPoint(7, i_);
  const int jk = f_.jk;
  for (;;) {
    if (++i_ > kLastWalkVertex) return Step::kFail;
    if (i_ > jk) return OnsetAtWindowEnd();
    const int i = i_;
    if (A(i) > kSteepAngle) continue;
    if (A(i) > kSmallAngle && A(i - 1) - A(i) < kSteepAngle && H(i + 1) < 2) continue;
    if (A(i) < -kVerySteepAngle || (A(i) < -kSteepAngle && 3 <= D(i) && D(i) <= 9) ||
        (A(i) < -25 && 2 < D(i) && D(i) < 20 && H(i) > 2) || (A(i) < -10 && D(i) <= 14 && H(i) >= 3)) {
      --i_;
      return SecondR();
    }
    if (i < jk - 1 && D(i) <= 5 && D(i + 1) < 20 &&
        ((A(i + 1) < -kSmallAngle && D(i + 1) > 2 && H(i) > 3) || A(i + 1) < -kSteepAngle))
      return SecondR();
    if (i < jk - 1 && D(i) < 5 && D(i + 1) < 20 && H(i) < -4 &&
        ((A(i + 1) > kSteepAngle && D(i + 1) > 2) || A(i + 1) > kVerySteepAngle))
      continue;
    if (rqo_ > 0 && ((i + 1 < jk && A(i + 1) < -kSmallAngle && B(i + 1) > rqo_) ||
                     (i + 2 < jk && A(i + 2) < -kSmallAngle && B(i + 2) > rqo_)))
      continue;
    SetRefPointAlt(6, i);
    if (Pt(6) < B(i)) Pt(6) = B(i);
    if (Pt(7) == 0) Pt(8) = Pt(6);
    return Step::kFinal;
  }
}

// Step 3, item 9: the vertex found is an R apex left of the one taken (notched QRS, M shape).
Step QOnsetWalk::SecondR() {
  if (Shape(3) == 5) {
    if (Sig(Pt(11)) > Sig(Pt(9))) {
      if (Sig(Pt(10)) >= Sig(Pt(7))) Pt(10) = Pt(7);
    } else {
      Pt(11) = Pt(9);
      Pt(10) = Pt(7);
    }
  } else {
    Shape(3) = 5;
    Pt(10) = Pt(7);
    Pt(11) = Pt(9);
  }
  SetRefPoint(9, A(i_) > 0 ? i_ + 1 : i_);
  ++i_;
  Pt(7) = 0;
  return Step::kUpstrokeNoMark;
}

// Step 4: the foot of the R upstroke, with a small q wave of one vertex.
Step QOnsetWalk::Foot() {
  while (std::abs(H(i_)) > 10 && i_ > 1 && std::abs(H(i_ - 1)) < std::abs(H(i_)) && std::abs(A(i_ - 1)) < kSteepAngle)
    --i_;
  const int i = i_;
  Pt(8) = B(i);
  if (A(i) > 6 && D(i) < 10 && Pt(9) - Pt(8) == 1 && Sig(Pt(9)) - Sig(Pt(8)) <= 5) {
    Pt(8) = Pt(6) = Pt(9);
  } else if (A(i) > 6 && D(i) < 10 && H(i) < -1) {
    Pt(7) = B(i);
    Pt(6) = NearestValidSample(lead_, B(i) - 2);
    if (Sig(Pt(6)) - Sig(Pt(7)) < 2) {
      Pt(6) = B(i);
      Pt(7) = 0;
    }
    ++i_;
  } else {
    Pt(6) = B(i);
  }
  return Step::kFinal;
}

// Step 5: the onset falls back on the Q, foot or apex; the foot leaves a blanked gap when the signal
// behind it runs flat.
void QOnsetWalk::Final() {
  if (Pt(6) == 0) Pt(6) = Pt(7) > 0 ? Pt(7) : (Pt(8) > 0 ? Pt(8) : Pt(9));
  if (Pt(6) == Pt(8) && SigBlanked(lead_, Pt(6) + 1)) {
    int k = Pt(6) + 1;
    while (k <= 2700 && SigBlanked(lead_, k)) ++k;
    if (k <= 2700 && std::abs(Sig(k) - Sig(Pt(6))) / static_cast<double>(k - Pt(6)) < 1) Pt(8) = k;
  }
  if (Pt(7) <= Pt(6)) Pt(7) = 0;
}

bool QOnsetWalk::Run() {
  Step s = Step::kApex;
  for (;;) {
    switch (s) {
      case Step::kApex: s = Apex(); break;
      case Step::kUpstroke: s = Upstroke(true); break;
      case Step::kUpstrokeNoMark: s = Upstroke(false); break;
      case Step::kQNadir: s = QNadir(); break;
      case Step::kFoot: s = Foot(); break;
      case Step::kFinal: Final(); return true;
      case Step::kFail: return false;
    }
  }
}

}  // namespace

void RecognizeQOnset(std::int16_t& cursor, int lead, int cycle) {
  AnalysisGlobals& g = Glob();
  g.WorkInt1 = kSmallAngle;
  g.WorkInt2 = kSteepAngle;
  g.WorkInt3 = kVerySteepAngle;
  RefRules().PWideSearch = 1;
  cursor = 1;
  if (!QOnsetWalk(cursor, lead).Run()) Arrays().RecogFail[lead][cycle] = 1;
}

}  // namespace veltrum
