// The first half of RecognizeSTT: the T candidates right of J, the order and walk to the T apex, the
// T end after one or two phases, the U wave, the closing of the repolarisation points, the new base line
// and the settling of the T phases, the T measures and the QT; and SegmentRules, the T asymmetry.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/stt_parts.h"
#include "measurement/stage3/stt_recognition.h"
#include "measurement/stage3/t_onset_refinement.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

// The T-apex walk never looks at a vertex after this one.
constexpr int kLastApexVertex = 17;

/// Point and height k := those of point `from` (the phases move by one).
void MovePoint(int to, int from) {
  Pt(to) = Pt(from);
  Ht(to) = Ht(from);
}
void ClearPoint(int k) { Pt(k) = Ht(k) = 0; }

/// One call of the first half. s is the polarity of the first T phase (WorkSign).
class TWaveWalk {
 public:
  TWaveWalk(std::int16_t& cursor, int row, int lead, int cycle)
      : j_(cursor), row_(row), lead_(lead), cycle_(cycle), s_(Glob().WorkSign), f_(Flank()) {}
  void Run();

 private:
  enum class Step { kApexWalk, kApex, kEndSingle, kEndSecond, kUAfterEnd, kUApex, kUEnd, kClose };

  void Entry();
  int SearchStart() const;
  bool FindCandidates(int t0);
  void WeighCandidates();
  void OrderPhases();
  bool DismissFirstPhase() const;
  Step ApexWalk();
  Step Apex();
  Step EndSingle();
  bool TEndCandidate() const;
  Step EndSecond();
  Step UAfterEnd();
  Step UApex();
  Step UEnd();
  void Close();
  void MergeEnds();
  void NewBaseLine() const;
  void UpdateHeights(int from, int to) const;
  void SettlePhases();
  void SecondPhaseOfLargerFirst();
  void Measures();
  int QtEnd() const;

  int A(int k) const { return f_.A[k]; }
  int B(int k) const { return f_.B[k]; }
  int Biz(int k) const { return f_.Biz[k]; }
  int D(int k) const { return f_.D[k]; }
  int H(int k) const { return f_.H[k]; }
  int Sig(int x) const { return SigAt(lead_, x); }
  int AE(int x) const { return EcgAt(lead_, x); }
  int NVS(int x) const { return NearestValidSample(lead_, x); }
  /// A vertex past the last one, or an empty entry, ends a walk.
  bool RunOut(int k) const { return k > f_.jk || B(k) == 0; }
  std::int16_t P(int x) const { return static_cast<std::int16_t>(x); }

  std::int16_t& j_;
  const int row_, lead_, cycle_;
  std::int16_t& s_;
  const FlankApproxState& f_;  ///< read only: vertex reads past the table read the zero pad

  // Work values of the T search.
  int kpos_ = 0, kneg_ = 0, dpos_ = 0, dneg_ = 0;  ///< best positive / negative deviation and vertex
  int adj_ = 0;                                    ///< the earlier candidate's level adjustment
  int kf_ = 0, ks_ = 0, m1_ = 0, m2_ = 0;          ///< first and second T vertex and their sizes
  int pa_ = 0;                                     ///< previous segment angle times s
};

// Step 1: the base line of the repolarisation, the chord from the QRS onset to the flank end.
void TWaveWalk::Entry() {
  Shape(5) = 0;
  FlankApproxState& f = Flank();
  f.BaseY = P(Sig(f.BaseX));
  f.ValD2 = P(Sig(f.D2));
  f.BaseSlope = SlopeOf(f.BaseX, f.BaseY, f.D2, f.ValD2);
  f.B0 = ArcTanDegrees(f.BaseSlope / 2);
}

// Step 2: the T search starts later after a narrow QRS at a slow rate.
int TWaveWalk::SearchStart() const {
  const int rr = Arrays().R_R;
  if (rr < 100 || Pt(13) - Pt(6) >= 40) return Pt(13) + 10;
  return Pt(13) + (rr < 130 ? 15 : 20);
}

// Step 3: the vertices deviating most above and below the base line; false when there is none.
bool TWaveWalk::FindCandidates(int t0) {
  for (int k = j_ + 1; k <= f_.jk; ++k) {
    if (B(k) <= t0) continue;
    const int dev = BaseHeight(lead_, B(k));
    const bool towards = (dev > 0 && A(k - 1) >= 0) || (dev < 0 && A(k - 1) <= 0) || dev == 0;
    if (!(B(k) > t0 + 25 || towards)) continue;
    if (dev > 0 && dev >= dpos_) dpos_ = dev, kpos_ = k;
    if (dev < 0 && dev < dneg_) dneg_ = dev, kneg_ = k;
  }
  return kpos_ != 0 || kneg_ != 0;
}

// Step 4: a candidate far beyond the expected T end is dropped; an earlier candidate on a falling
// (rising) slope is measured from the level 0.4 of the way from J; then the clearly larger one wins.
void TWaveWalk::WeighCandidates() {
  if (kpos_ == 0 || kneg_ == 0) return;
  const int expTEnd = RecogCtx().ExpTEnd;
  const bool posFirst = kpos_ < kneg_;
  int& later = posFirst ? kneg_ : kpos_;
  if (expTEnd > 0 && B(later) > expTEnd + 10) {
    later = 0;
    return;
  }
  const int first = posFirst ? kpos_ : kneg_;
  const bool againstSlope = posFirst ? Sig(B(first)) < Sig(B(first) - 5) : Sig(B(first)) > Sig(B(first) - 5);
  if (againstSlope) adj_ = BaseHeight(lead_, NVS(Pt(13) + RoundHalfEven(0.4 * (B(first) - Pt(13)))));
  const int dp = posFirst ? dpos_ - adj_ : dpos_;
  const int dn = posFirst ? dneg_ : dneg_ - adj_;
  if ((dp > -2 * dn && dn > -4) || (dp > -dn && dn > -3)) {
    kneg_ = 0;
  } else if ((-dn > 2 * dp && dp < 3) || (-dn > dp && dp < 2)) {
    kpos_ = 0;
  }
}

// Item 3 of Step 5: an early first hump reached by a nearly flat segment is not a T phase.
bool TWaveWalk::DismissFirstPhase() const {
  const int kf = kf_, ks = ks_, s = s_, afs = A(kf - 1) * s, toKf = B(kf) - Pt(13), between = B(ks) - B(kf);
  if (!(ks != 0 && toKf < 36)) return false;
  const bool flatArrival = afs < 5 || (afs < 9 && D(kf - 1) > 14) || (afs < 9 && toKf < between) ||
                           (afs < 14 && D(kf - 1) > 14 && m1_ < m2_ / 1.3) || toKf < 0.6 * between;
  const bool early = B(kf - 2) < Pt(13) || toKf <= between || (A(kf - 2) * s < 26 && (A(kf - 1) - A(kf - 2)) * s < 3) ||
                     afs < 5;
  return flatArrival && early;
}

// Step 5: the first and second T vertex and the polarity of the first phase.
void TWaveWalk::OrderPhases() {
  if (kpos_ != 0 && kneg_ != 0) {
    const bool posFirst = kpos_ < kneg_;
    kf_ = posFirst ? kpos_ : kneg_;
    ks_ = posFirst ? kneg_ : kpos_;
    m1_ = posFirst ? dpos_ - adj_ : -(dneg_ - adj_);
    m2_ = posFirst ? -dneg_ : dpos_;
  } else {
    kf_ = kpos_ != 0 ? kpos_ : kneg_;
  }
  s_ = kf_ == kpos_ ? 1 : -1;
  pa_ = A(j_) * s_;
  if (DismissFirstPhase()) {
    kf_ = ks_;
    ks_ = 0;
    s_ = static_cast<std::int16_t>(-s_);
  }
}

// Step 6: walk to the T apex, noting the T onset and a flat stretch of the ST on the way.
TWaveWalk::Step TWaveWalk::ApexWalk() {
  for (;;) {
    if (++j_ > kLastApexVertex || B(j_) == 0) return Step::kClose;
    const int j = j_, as = A(j) * s_;
    if (j == kf_) {
      if (Pt(15) == 0) Pt(15) = P(B(j - 1));
      return Step::kApex;
    }
    if (j == kf_ - 1) {
      if (pa_ < as && as > A(j - 1) * s_) Pt(15) = P(B(j));
      if (Pt(15) == 0 && as < pa_ && as < A(j - 1) * s_) Pt(14) = P(B(j));
      ++j_;
      return B(j_) != 0 ? Step::kApex : Step::kClose;
    }
    if (j == kf_ - 2 && as > 40) {
      const int r2 = (A(j) - A(j - 1)) * s_, r3 = (A(j + 1) - A(j)) * s_;
      if (r3 < r2 || r2 > 10) {
        Pt(15) = P(B(j));
        j_ = P(j_ + 2);
        return B(j_) != 0 ? Step::kApex : Step::kClose;
      }
    }
    if (as < 1) {
      SetRefPoint(14, j);  // a flat or opposite segment of the ST
    } else if (std::abs(A(j - 1)) < std::abs(A(j)) && as > 6) {
      Pt(15) = P(B(j));
    }
    pa_ = as;
  }
}

// Step 7: the apex; a second phase is either the T end (a small trough after an upright T) or the
// second apex.
TWaveWalk::Step TWaveWalk::Apex() {
  SetRefPoint(16, j_);
  if (ks_ == 0) return Step::kEndSingle;
  j_ = P(ks_);
  if (s_ > 0 && H(j_) > -2) {
    SetRefPointAlt(18, j_);
    return Step::kUAfterEnd;
  }
  SetRefPoint(17, j_);
  return Step::kEndSecond;
}

// Item 2 of Step 8: the vertex at j ends a single T phase.
bool TWaveWalk::TEndCandidate() const {
  const int j = j_, s = s_, as = A(j) * s;
  const bool nearBase = std::abs(H(j)) < 10 || (j < f_.jk && std::abs(H(j + 1)) < 20 && D(j) > 20);
  const bool sharpReturn = ((A(j) - A(j - 1)) * s > 35 && (H(j - 1) - H(j)) * s > 40) ||
                           ((A(j) - A(j - 2)) * s > 35 && (H(j - 2) - H(j)) * s > 40);
  return (as > -20 && nearBase && sharpReturn) || (as >= -6 && (as >= -3 || D(j) > 20));
}

// Step 8: the T end after a single phase.
TWaveWalk::Step TWaveWalk::EndSingle() {
  for (;;) {
    if (RunOut(++j_)) {
      Pt(18) = f_.D2;
      return Step::kClose;
    }
    if (!TEndCandidate()) continue;
    const int j = j_;
    if (j + 1 >= f_.jk || A(j + 1) * s_ >= -20 || (H(j) <= 10 && H(j + 1) <= 10)) {
      SetRefPointAlt(18, j);
      return Step::kUAfterEnd;
    }
    j_ = P(j_ + 2);  // the return to the base line goes on
  }
}

// Step 9: the T end after a second phase; after an upright T the vertex found is a U apex instead.
TWaveWalk::Step TWaveWalk::EndSecond() {
  do {
    if (RunOut(++j_)) {
      const int prev = j_ - 1;
      Pt(18) = Biz(prev) > Pt(17) && std::abs(A(prev)) < 10 ? P(Biz(prev)) : f_.D2;
      return Step::kClose;
    }
  } while (A(j_) * s_ >= -5);
  if (s_ > 0) {
    SetRefPoint(19, j_);
    return Step::kUEnd;
  }
  SetRefPointAlt(18, j_);
  return Step::kUApex;
}

// Item 1 of Step 10: a U wave starts right after the T end, or not at all.
TWaveWalk::Step TWaveWalk::UAfterEnd() {
  if (A(j_) * s_ <= 3) {
    ++j_;
    if (!(j_ <= f_.jk && B(j_) != 0 && B(j_) <= Pt(18) + 20 && A(j_) * s_ >= 3)) return Step::kClose;
  }
  if (s_ < 0) {
    SetRefPoint(19, j_);
    return Step::kUEnd;
  }
  return Step::kUApex;
}

// Items 2 and 3 of Step 10: the U apex at the end of a rise of more than 3 degrees.
TWaveWalk::Step TWaveWalk::UApex() {
  do {
    if (RunOut(++j_)) {
      const int prev = j_ - 1;
      Pt(20) = Biz(prev) > Pt(18) && A(prev) < 10 ? P(Biz(prev)) : P(NVS(f_.D2));
      return Step::kClose;
    }
  } while (A(j_) > 3);
  const int j = j_;
  if (B(j) > Pt(18) + 30) return Step::kClose;
  if (A(j) <= -3) {
    SetRefPoint(19, j);
    return Step::kUEnd;
  }
  SetRefPointAlt(19, j);
  return j == f_.jk || A(j + 1) > -3 ? Step::kClose : Step::kUEnd;
}

// Item 4 of Step 10: the U end where the fall after the U apex flattens.
TWaveWalk::Step TWaveWalk::UEnd() {
  do {
    if (RunOut(++j_)) {
      const int prev = j_ - 1;
      Pt(20) = Biz(prev) > Pt(19) && A(prev) > -10 ? P(Biz(prev)) : P(NVS(f_.D2));
      return Step::kClose;
    }
    if (B(j_) > Pt(19) + 30) break;
  } while (A(j_) < -3);
  SetRefPointAlt(20, j_);
  return Step::kClose;
}

// Item 6 of Step 11: a U end without a U apex at about the T-end level merges with the T end.
void TWaveWalk::MergeEnds() {
  if (!(Pt(19) == 0 && Pt(18) < Pt(20) && std::abs(Sig(Pt(20)) - Sig(Pt(18))) < 20)) return;
  const AnalysisArrays& a = Arrays();
  const bool normalNext = row_ >= 1 && cycle_ < a.Cikl[row_] && a.Eks[row_][cycle_ + 1] == 0;
  if (normalNext && Pt(20) > a.Qn[lead_][cycle_ + 1] - 70) {
    Pt(20) = Pt(18);
  } else if (Pt(15) >= 1 && std::abs(Sig(Pt(15)) - Sig(Pt(20))) > std::abs(Sig(Pt(15)) - Sig(Pt(18)))) {
    Pt(20) = Pt(18);
  } else if (std::abs(Sig(Pt(6)) - Sig(Pt(18))) < std::abs(Sig(Pt(6)) - Sig(Pt(20)))) {
    Pt(20) = Pt(18);  // the end closer to the QRS-onset level wins
  } else {
    Pt(18) = Pt(20);
  }
}

// Step 11: the repolarisation points put in order.
void TWaveWalk::Close() {
  if (Pt(18) == 0) Pt(18) = P(NVS(f_.D2));
  if (Pt(18) < Pt(17)) Pt(18) = Pt(17);
  if (Pt(20) == 0) Pt(20) = Pt(19) >= 1 ? Pt(19) : Pt(18);
  if (Pt(20) < Pt(18)) Pt(20) = Pt(18);
  if (Pt(20) < Pt(19)) Pt(20) = Pt(19);
  if (Pt(19) < Pt(18) + 3 || Pt(19) > Pt(20) - 3) Pt(19) = 0;
  if (Pt(15) <= Pt(13)) Pt(15) = 0;
  MergeEnds();
  FlankApproxState& f = Flank();
  f.D2 = P(NVS(f.D2));
  f.ValD2 = P(Sig(f.D2));
  if (Pt(8) < Pt(6)) Pt(8) = Pt(6);
  if (0 < Pt(7) && Pt(7) < Pt(8)) Pt(8) = Pt(7);
}

// Item 1 of Step 12: the base line from the QRS onset to the (new) flank end.
void TWaveWalk::NewBaseLine() const {
  FlankApproxState& f = Flank();
  f.BaseSlope = SlopeOf(f.BaseX, f.BaseY, f.D2, f.ValD2);
  f.B0 = ArcTanDegrees(f.BaseSlope / 2);
}

// Item 2 of Step 12 for points from..to: heights against the base line; below a line rising more than
// 0.05 units a sample, points after J measure against half its slope.
void TWaveWalk::UpdateHeights(int from, int to) const {
  const FlankApproxState& f = f_;
  for (int k = from; k <= to; ++k) {
    const int x = Pt(k);
    if (x == 0) {
      Ht(k) = 0;
      continue;
    }
    Ht(k) = P(BaseHeight(lead_, x));
    if (k > 12 && Ht(k) < 0 && f.BaseSlope > 0.05)
      Ht(k) = P(RoundHalfEven(Sig(x) - (f.BaseY + (x - f.BaseX) * f.BaseSlope * 0.5)));
  }
}

// Item 8 of Step 12: a small opposite second phase after the larger first one is a U wave (negative
// T), the T end (upright T), or, on a long slow return, no phase at all.
void TWaveWalk::SecondPhaseOfLargerFirst() {
  const int s = s_, h16 = Ht(16), h17 = Ht(17);
  const bool late = Pt(17) - Pt(6) > Glob().QTNormSamples - 5;
  const double g = std::abs(ApexAngle(lead_, Pt(17)));
  if (s < 0 && (h17 < -h16 / 5.0 || (h17 < 4 && late))) {
    Pt(18) = P(BaselineCrossing(lead_, 16, 17));
    Pt(19) = Pt(17);
    ClearPoint(17);
  } else if (s > 0 && ((0.2 * h16 > -h17 && g < 100) || 0.1 * h16 > -h17 || (-h17 < 4 && late))) {
    if (Pt(19) == 0) Pt(19) = Pt(18);
    Pt(18) = Pt(17);
    ClearPoint(17);
    FlankApproxState& f = Flank();
    f.D2 = Pt(18);
    f.ValD2 = P(Sig(f.D2));
    NewBaseLine();
    UpdateHeights(9, 20);
  } else if (s > 0 && -h17 < 0.3 * h16 && g < 100 && late && AE(Pt(18)) > AE(Pt(6))) {
    int x = Pt(18), v = AE(x);
    const int stop = Arrays().Qn[lead_][cycle_ + 1] - 10;
    while (x < stop && (v < AE(x + 1) || v < AE(x + 2))) v = AE(++x);
    if (x - Pt(17) > 14 && h17 > -20) ClearPoint(17);
  }
}

// Items 3 to 8 of Step 12: which phases are the T wave.
void TWaveWalk::SettlePhases() {
  const int s = s_;
  if (s > 0 && Pt(14) == 0 && 0 < Pt(15) && Pt(15) <= Pt(13) + 10 && Ht(13) > Ht(15) + 3 && Ht(16) > Ht(13) + 30)
    Shape(14) = 2;
  if (Pt(17) == 0 && Ht(15) * s < 0 && Pt(15) - Pt(13) > 30 &&
      (std::abs(Ht(15)) > 10 || std::abs(Ht(16)) < 3 * std::abs(Ht(15))) && std::abs(Ht(15) - Ht(13)) > 10 &&
      (Pt(14) == 0 || std::abs(Ht(15) - Ht(14)) > 10)) {
    // A negative T onset is the first phase.
    MovePoint(17, 16);
    MovePoint(16, 15);
    ClearPoint(15);
    s_ = static_cast<std::int16_t>(-s_);
  }
  const int sn = s_;
  if (Pt(17) == 0 || (std::abs(Ht(16)) < 10 && std::abs(Ht(17)) < 10)) {
    if (std::abs(Ht(16)) < 6 && Pt(17) == 0 && Pt(15) > 0 && Pt(15) > Pt(13) + 15 && Ht(15) * sn < -20) {
      MovePoint(17, 16);
      MovePoint(16, 15);
      s_ = static_cast<std::int16_t>(-s_);
      if (Pt(14) >= 1) {
        MovePoint(15, 14);
        ClearPoint(14);
      } else {
        ClearPoint(15);
      }
    }
  } else if (Ht(16) * sn < -Ht(17) * sn) {
    const int h = Ht(16) * sn;
    const bool early = Pt(16) - Pt(13) < 40;
    const bool dismiss = sn > 0 ? h < 4 || (h < 5 && std::abs(3 * Ht(16)) < std::abs(Ht(17)) && early)
                                : h < 5 || (h < 6 && std::abs(2.5 * Ht(16)) < std::abs(Ht(17)) && early);
    if (dismiss) {
      if (Pt(15) > 0 && std::abs(Ht(14)) < std::abs(Ht(15))) MovePoint(14, 15);
      MovePoint(15, 16);
      MovePoint(16, 17);
      ClearPoint(17);
      s_ = static_cast<std::int16_t>(-s_);
    }
  } else {
    SecondPhaseOfLargerFirst();
  }
}

// Item 14 of Step 12: the QT end, the T end or the strongest bend of the signal near the base line
// before it; a small second phase ends at its own apex.
int TWaveWalk::QtEnd() const {
  const int h16 = std::abs(Ht(16)), h17 = std::abs(Ht(17));
  if (!(Pt(17) < 1 || h16 <= 3 * h17 || h17 > 9)) return Pt(17);
  int e = Pt(18);
  double c0 = 0;
  for (int x = Pt(18); x >= Pt(16) + 5 && std::abs(AE(x) - BaseLineAt(x)) < 5; --x) {
    const double a1 = ArcTanDegrees((AE(x - 5) - AE(x)) / 10.0);
    const double a2 = ArcTanDegrees((AE(x) - AE(x + 5)) / 10.0);
    if (std::abs(a1 - a2) > std::abs(c0)) {
      e = x;
      c0 = a1 - a2;
    }
  }
  return e;
}

// Items 10 to 14 of Step 12: the T measures and the QT.
void TWaveWalk::Measures() {
  UpdateHeights(14, 17);
  const int s = s_;
  if (Ht(16) * s < -Ht(17) * s) {
    SegmentRules(lead_, 16, 17, 18);
  } else {
    SegmentRules(lead_, Pt(15) >= 1 ? 15 : 13, 16, Pt(17) >= 1 ? 17 : 18);
  }
  Param(18) = std::abs(ApexAngle(lead_, Pt(16)));
  if (Pt(17) > 0) Param(18) = std::max(Param(18), std::abs(ApexAngle(lead_, Pt(17))));
  if (s < 1) {
    Param(14) = -Ht(16);
    Param(13) = Ht(17);
  } else {
    Param(13) = Ht(16);
    Param(14) = -Ht(17);
  }
  Param(29) = QtEnd() - Pt(6);
}

void TWaveWalk::Run() {
  Entry();
  Step step = Step::kClose;
  if (FindCandidates(SearchStart())) {
    WeighCandidates();
    OrderPhases();
    step = Step::kApexWalk;
  }
  while (step != Step::kClose) {
    switch (step) {
      case Step::kApexWalk: step = ApexWalk(); break;
      case Step::kApex: step = Apex(); break;
      case Step::kEndSingle: step = EndSingle(); break;
      case Step::kEndSecond: step = EndSecond(); break;
      case Step::kUAfterEnd: step = UAfterEnd(); break;
      case Step::kUApex: step = UApex(); break;
      case Step::kUEnd: step = UEnd(); break;
      case Step::kClose: break;
    }
  }
  Close();
  NewBaseLine();
  UpdateHeights(9, 20);
  if (Pt(16) == 0) return;
  SettlePhases();
  RefineTOnset(row_, lead_, cycle_);
  Measures();
}

}  // namespace

void RecognizeTAndU(std::int16_t& cursor, int row, int lead, int cycle) { TWaveWalk(cursor, row, lead, cycle).Run(); }

void SegmentRules(int lead, int k1, int k2, int k3) {
  if (k1 == k2 || k3 == k2 || !(Pt(k1) < Pt(k2) && Pt(k2) < Pt(k3))) return;
  int x1 = Pt(k1), x3 = Pt(k3);
  const int x2 = Pt(k2);
  if (x2 - x1 >= 15) x1 = NearestValidSample(lead, x1 + 5);
  if (x3 - x2 >= 15) x3 = NearestValidSample(lead, x3 - 5);
  const int y2 = SigAt(lead, x2);
  const double alpha1 = ChordAngle(x1, SigAt(lead, x1), x2, y2);   // the leg into the apex
  const double alpha2 = -ChordAngle(x2, y2, x3, SigAt(lead, x3));  // the leg out of it, falling positive
  Param(21) = alpha2 - alpha1;
}

void RecognizeSTT(std::int16_t& cursor, int row, int lead, int cycle) {
  RecognizeTAndU(cursor, row, lead, cycle);
  MeasureQrsAndSt(lead);
}

}  // namespace veltrum
