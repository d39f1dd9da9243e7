#include "measurement/stage3/sj_recognition.h"

#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"

namespace veltrum {
namespace {

// Angle classes of the rules, in degrees.
constexpr int kFlatAngle = 22, kSteepAngle = 35, kMidAngle = 27;
// A J more than this above the onset level is refined; a refined J must come within it.
constexpr int kJLevel = 45;

enum class Step { kDescent, kSNadir, kUpstroke, kNewDescent, kJAtVertex, kNoS, kPlausibility, kRefineJ, kDone, kFail };

/// One call of RecognizeSJ. The polyline runs from R rightwards; segment j runs from vertex j to
/// vertex j + 1. A(j) > 0 means the signal rises to the right. Vertex reads past the table read 0.
class SJWalk {
 public:
  SJWalk(std::int16_t& cursor, int lead)
      : j_(cursor), lead_(lead), f_(Flank()), ctx_(RecogCtx()), css_(Arrays().Css) {}
  bool Run();  ///< false: the complex is rejected

 private:
  Step Descent();
  Step SNadir();
  Step Upstroke();
  Step NewDescent();
  Step JAtVertex();
  Step NoS();
  Step Plausibility();
  Step RefineJ();
  void DescentMarks();
  void TurnMarks();
  bool SteepRise() const;
  bool EndsBeforeUpstroke() const;
  bool OnsetReset();
  /// The base line through the QRS onset: BaseX := point 6, BaseY := its Sig.
  void AnchorBaseLine() const;

  int A(int k) const { return f_.A[k]; }
  int Anach(int k) const { return f_.Anach[k]; }
  int B(int k) const { return f_.B[k]; }
  int D(int k) const { return f_.D[k]; }
  int H(int k) const { return f_.H[k]; }
  int Sig(int x) const { return SigAt(lead_, x); }
  /// Vertex k lies past the window of the J search.
  bool Past(int k) const { return k > f_.jk || B(k) > ctx_.ExpJ + 7; }

  std::int16_t& j_;
  const int lead_;
  const FlankApproxState& f_;  ///< read only: vertex reads past the table read the zero pad
  const RecognitionContext& ctx_;
  const int css_;
  bool secondR_ = false;
  int limit_ = 0;  ///< right end of the J refinement (L)
};

// Marks of item 3 of Step 1, on the R downstroke at vertex j.
void SJWalk::DescentMarks() {
  const int j = j_;
  if (2 < D(j) && D(j) < 10 && Ht(9) < 10 && H(j) < -15 && Pt(11) == 0 && Pt(12) == 0 && A(j) < A(j - 1) - 20)
    Shape(2) = 2;
  if ((A(j) > A(j - 1) + 20 || A(j) > A(j - 2) + 25) && (A(j) > A(j + 1) + 20 || A(j) > A(j + 2) + 25) && D(j) > 3 &&
      H(j) > 20)
    Shape(6) = 6;
  if (H(j) > 40 && A(j) < A(j - 1) - 35 && D(j - 1) > 2 && A(j) < -45) Shape(6) = 6;
  if (A(j) > A(j - 1) + 35 && D(j) > 1 && A(j) > -45 && H(j) < 20) Shape(14) = 2;
}

// Marks of item 8 of Step 1: a segment flatter than both neighbours inside the descent.
void SJWalk::TurnMarks() {
  const int j = j_;
  if (D(j - 1) > 2 && D(j) > 2 && A(j - 1) < A(j) && A(j + 1) < A(j)) {
    Shape(6) = 6;
    if (Ht(9) < 10 && Pt(11) == 0 && Pt(12) == 0) Shape(2) = 2;
  }
  if (A(j - 1) < A(j) && A(j + 1) < A(j - 1) - 10 && H(j) > 30) Shape(6) = 6;
}

// Step 1: down from R to the S nadir (Step 2), or no S before the expected J (Step 5).
Step SJWalk::Descent() {
  for (;;) {
    if (++j_ > f_.jk) return Step::kFail;
    const int j = j_;
    if (A(j) > kSteepAngle && (H(j) < -5 || D(j) <= 10)) return Step::kSNadir;
    if ((A(j) < -kFlatAngle && D(j) <= 10) || (A(j) < -kSteepAngle && H(j) > MinMarkHeight)) {
      DescentMarks();
      continue;
    }
    if (Past(j + 1)) return Step::kNoS;
    if (A(j) > kFlatAngle && (H(j) < -5 || D(j) <= 10)) return Step::kSNadir;
    if (Past(j + 2) || (std::abs(A(j + 1)) <= kSteepAngle && (A(j + 1) <= kMidAngle || H(j) > -11) &&
                        (A(j + 1) <= kFlatAngle || H(j) > -16) && (Past(j + 3) || std::abs(A(j + 2)) <= kSteepAngle)))
      return Step::kNoS;
    if (A(j) > 0) return Step::kSNadir;
    TurnMarks();
  }
}

// Step 2: the S nadir; a later, lower nadir replaces an earlier one.
Step SJWalk::SNadir() {
  if (Pt(12) == 0 || Sig(B(j_)) <= Sig(Pt(12))) {
    SetRefPoint(12, j_);
    Shape(4) = 3;
  }
  return Step::kUpstroke;
}

// Item 2 of Step 3: the segment at vertex j still rises steeply.
bool SJWalk::SteepRise() const {
  const int j = j_;
  return (A(j) > 54 && Anach(j) > 54 && css_ < 150) || (A(j) > kSteepAngle && Anach(j) > kSteepAngle && H(j) < -30) ||
         (A(j) > 20 && A(j - 1) - A(j) < 1.35 * A(j) && std::abs(A(j + 1)) < A(j) - 10 && B(j + 1) - Pt(6) < 50);
}

// First bullet of item 5 of Step 3: the upstroke has flattened out, J lies at vertex j.
bool SJWalk::EndsBeforeUpstroke() const {
  const int j = j_;
  if (Past(j + 2) || (std::abs(A(j + 1)) < kSteepAngle && D(j) + D(j + 1) > 14)) return true;
  if (css_ > 149 && A(j) < 65 && A(j - 1) - A(j) > 15 && H(j) > -20) return true;
  if (!Past(j + 3)) return false;
  const bool nearBase = -5 < H(j) && H(j) < 15;
  return (std::abs(A(j)) < kFlatAngle && H(j) > -10 && A(j + 1) > -kFlatAngle) ||
         (std::abs(A(j)) < kFlatAngle && std::abs(H(j)) < 15) || (A(j) < kMidAngle && A(j - 1) - A(j) > 15 && nearBase) ||
         (A(j) < kSteepAngle && A(j - 1) - A(j) > 30 && nearBase);
}

// Step 3: up the S upstroke to the J point.
Step SJWalk::Upstroke() {
  for (;;) {
    if (++j_ >= f_.jk) return Step::kFail;
    const int j = j_;
    if (SteepRise()) {
      if (j + 1 <= f_.jk && (B(j + 1) < ctx_.ExpJ + 15 || Sig(B(j + 1)) < Sig(Pt(6)) + 50)) continue;
      return Step::kJAtVertex;
    }
    if (A(j) < -kSteepAngle) return Step::kNewDescent;
    if (Past(j + 1)) return Step::kJAtVertex;
    if (A(j) >= -kFlatAngle) {
      if (EndsBeforeUpstroke()) return Step::kJAtVertex;
      if (A(j) > 0) continue;
    }
    if (D(j) > 15 || H(j) < 6) {
      if (H(j) > -11 || A(j + 1) <= kSteepAngle) return Step::kJAtVertex;
      Shape(6) = 6;  // a second S follows
      return Step::kDescent;
    }
    return Step::kNewDescent;
  }
}

// Step 3a: a new descent after the S upstroke, a second R or a notch; then the S after it.
Step SJWalk::NewDescent() {
  const int j = j_;
  if (Shape(3) == 5) {
    if (Ht(9) < 10 && Sig(Pt(11)) < Sig(Pt(9))) {
      Shape(2) = 2;
    } else if (Sig(B(j)) < Sig(Pt(11)) && Sig(Pt(9)) < Sig(Pt(11))) {
      Shape(6) = 6;
    } else {
      Shape(6) = 6;
      SetRefPoint(11, j);
      secondR_ = true;
      if (Sig(Pt(12)) <= Sig(Pt(10))) Pt(10) = Pt(12);
      Pt(12) = 0;
    }
  } else if (B(j) - Pt(9) < 4 && Sig(B(j)) - Sig(Pt(12)) < 10) {
    Shape(6) = 6;  // a notch right at the R apex
    Pt(12) = 0;
  } else {
    Shape(3) = 5;
    Pt(10) = Pt(12);
    Pt(12) = 0;
    secondR_ = true;
    SetRefPoint(11, j);
  }
  return Step::kDescent;
}

// Step 4: J at vertex j; in pass 2 only when no steep segment follows before the expected J.
Step SJWalk::JAtVertex() {
  const int j = j_;
  if (ctx_.Stage3Pass == 2) {
    int k = j;
    do ++k;
    while (!(k + 1 > f_.jk || B(k + 1) >= ctx_.ExpJ + 3 || std::abs(A(k)) >= 21));
    if (!(k + 1 > f_.jk || B(k + 1) >= ctx_.ExpJ + 3)) {
      if (A(j) < 0 && H(j) > 0) return Step::kNewDescent;
      Shape(6) = 6;
      return Step::kUpstroke;
    }
  }
  Pt(13) = static_cast<std::int16_t>(B(j));
  return Step::kPlausibility;
}

// Step 5: no S upstroke before the expected J; an S nadir found earlier keeps its point.
Step SJWalk::NoS() {
  const int j = j_;
  Shape(4) = 1;
  Pt(13) = static_cast<std::int16_t>(B(j));
  if (j + 2 < f_.jk) {
    if (A(j - 1) + 20 < A(j) && D(j) > 2 && -35 < A(j) && A(j) < -7 && A(j) < A(j + 1) && D(j) < 16) Shape(14) = 2;
    if (A(j) > 5 && D(j) < 6 && A(j + 1) < 0) Shape(14) = 2;
  }
  return Step::kPlausibility;
}

// Item 2 of Step 6: a small complex, at least 15 samples shorter than the row expects and found more
// than 10 samples after the row's onset, starts at the row's onset instead. True when it was moved.
bool SJWalk::OnsetReset() {
  const int rqo = ctx_.RowQrsOnset, width = Pt(13) - Pt(6);
  if (!(width < 21 && rqo > 0 && ctx_.ExpJ > 0 && width <= (ctx_.ExpJ - rqo) - 15)) return false;
  const int top = Pt(11) >= 1 && Sig(Pt(11)) > Sig(Pt(9)) ? 11 : 9;
  int bottom = Pt(12) >= 1 && Sig(Pt(13)) > Sig(Pt(12)) ? 12 : 13;
  if (Pt(10) > 0 && Sig(Pt(10)) < Sig(Pt(bottom))) bottom = 10;
  if (!(Sig(Pt(top)) - Sig(Pt(bottom)) < 31 && rqo + 10 < Pt(6))) return false;
  Pt(6) = static_cast<std::int16_t>(NearestValidSample(lead_, rqo));
  Pt(8) = 0;
  if (Pt(6) < f_.BaseX) AnchorBaseLine();
  if (Pt(6) <= Pt(5)) Pt(5) = 0;
  for (int k = 1; k <= 4; ++k)
    if (Pt(k) >= Pt(6) - 10) {
      Pt(k) = 0;
      Param(2) = 0;
    }
  return true;
}

// Step 6: plausibility of the QRS found.
Step SJWalk::Plausibility() {
  const int rToJ = Pt(13) - Pt(9);
  if (secondR_ && !(rToJ < 61 && (rToJ < 49 || Arrays().R_R > 139))) {
    // The second R lies too far after R: it is dropped and its first S is the S.
    Pt(12) = Pt(10);
    Pt(10) = 0;
    limit_ = Pt(11);
    Pt(11) = 0;
    Shape(3) = 2;
    Shape(4) = 3;
    return Step::kRefineJ;
  }
  if (OnsetReset()) return Step::kDone;
  // A J below or near the onset level is never refined.
  if (Sig(Pt(13)) - Sig(Pt(6)) < kJLevel || Pt(12) == 0) return Step::kDone;
  limit_ = Pt(13);
  return Step::kRefineJ;
}

// Step 7: J moved back between the S nadir and the limit, to the flattest vertex near the onset level
// or else to the sample closest to that level.
Step SJWalk::RefineJ() {
  const int onsetLevel = Sig(Pt(6));
  int kf = 0, af = 90;
  for (int k = 1; k <= f_.jk && B(k) < limit_; ++k)
    if (B(k) >= Pt(12) && std::abs(A(k)) < af) {
      af = std::abs(A(k));
      kf = k;
    }
  int xs = 0, ds = 90;
  for (int x = Pt(12); x <= limit_; ++x)
    if (!SigBlanked(lead_, x) && std::abs(Sig(x) - onsetLevel) < ds) {
      ds = std::abs(Sig(x) - onsetLevel);
      xs = x;
    }
  if (ds >= kJLevel) return Step::kFail;
  if (af >= 55 || std::abs(Sig(B(kf)) - onsetLevel) > 29) {
    --j_;
    Pt(13) = static_cast<std::int16_t>(xs);
  } else {
    j_ = static_cast<std::int16_t>(kf);
    Pt(13) = static_cast<std::int16_t>(B(kf));
  }
  if (Pt(13) == Pt(12)) {
    Pt(12) = 0;
    Shape(4) = 1;
  }
  return Step::kDone;
}

void SJWalk::AnchorBaseLine() const {
  Flank().BaseX = Pt(6);
  Flank().BaseY = static_cast<std::int16_t>(Sig(Pt(6)));
}

bool SJWalk::Run() {
  AnchorBaseLine();
  j_ = 2;
  Step s = Step::kDescent;
  for (;;) {
    switch (s) {
      case Step::kDescent: s = Descent(); break;
      case Step::kSNadir: s = SNadir(); break;
      case Step::kUpstroke: s = Upstroke(); break;
      case Step::kNewDescent: s = NewDescent(); break;
      case Step::kJAtVertex: s = JAtVertex(); break;
      case Step::kNoS: s = NoS(); break;
      case Step::kPlausibility: s = Plausibility(); break;
      case Step::kRefineJ: s = RefineJ(); break;
      case Step::kDone: return true;
      case Step::kFail: return false;
    }
  }
}

}  // namespace

void RecognizeSJ(std::int16_t& cursor, int lead, int cycle) {
  AnalysisGlobals& g = Glob();
  g.WorkInt1 = kFlatAngle;
  g.WorkInt2 = kSteepAngle;
  g.WorkInt3 = kMidAngle;
  if (!SJWalk(cursor, lead).Run()) Arrays().RecogFail[lead][cycle] = 1;
}

}  // namespace veltrum
