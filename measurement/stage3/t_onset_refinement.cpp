#include "measurement/stage3/t_onset_refinement.h"

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

/// One call of RefineTOnset. s is the polarity of the first T phase (WorkSign); the base line is the
/// repolarisation's. Parts A to G are the steps of the rules in order.
class TOnsetRefinement {
 public:
  TOnsetRefinement(int row, int lead, int cycle)
      : row_(row), lead_(lead), cycle_(cycle), s_(Glob().WorkSign), tr_(Arrays().Trem[lead]),
        n_(Glob().SamplesPerRow), hp_(RefRules()) {}
  void Run();

 private:
  struct Slopes {  ///< where the walk of Part D ended
    int cur = 0;
    double gA = 0, a2 = 0, chg = 0;
  };

  void BumpOnApex();
  int WalkBack() const;
  void ShortSt();
  void LongSt(int cur);
  void StHiddenP(const Slopes& w);
  void StKink();
  bool PeakedWave();
  bool WaveFeet(int x, int q, int& lf, int& rf) const;
  bool AcceptPeakedWave(int x, int q, int lf, int rf) const;
  void SecondHump();
  void HumpAsHiddenP(int ap0, int g, int lpos, int tpos, int amp);
  void SlowReturn(int ap, int g, int lpos, int lim);

  int Sig(int x) const { return SigAt(lead_, x); }
  int AE(int x) const { return EcgAt(lead_, x); }
  bool Blank(int x) const { return SigBlanked(lead_, x); }
  int NVS(int x) const { return NearestValidSample(lead_, x); }
  int Left(int y, int lo = 1) const { return ValidSampleLeft(lead_, y, lo); }
  int Right(int y) const { return ValidSampleRight(lead_, y); }
  /// from - far, or when that is blanked the valid sample from from - near leftwards, not below lo.
  int StepLeft(int from, int far, int near, int lo = 1) const { return Blank(from - far) ? Left(from - near, lo) : from - far; }
  /// from + far, or when that is blanked the valid sample from from + near rightwards.
  int StepRight(int from, int far, int near) const { return Blank(from + far) ? Right(from + near) : from + far; }
  /// Chord angle from u to v against the base line.
  double Ang(int u, int v) const { return ChordAngle(u, Sig(u), v, Sig(v)) - Flank().B0; }
  bool Peak(int x, int q) const;
  void SetHiddenP(int apex, int onset, int amp) const;
  std::int16_t P(int x) const { return static_cast<std::int16_t>(x); }

  const int row_, lead_, cycle_;
  std::int16_t& s_;
  const int tr_, n_;
  RefPointRulesState& hp_;
  int l_ = 0;  ///< J to the T apex
};

// The peak test on AnalysisECG with the lead's noise: q = +1 a peak, -1 a trough.
bool TOnsetRefinement::Peak(int x, int q) const {
  const int v = AE(x), l = AE(x - 5), r = AE(x + 5);
  return q * (v - l) > 2 * tr_ + 3 && q * (v - r) > 2 * tr_ + 3 && q * (2 * v - l - r) > 4 * tr_ + 10;
}

void TOnsetRefinement::SetHiddenP(int apex, int onset, int amp) const {
  hp_.HiddenPApex = P(apex);
  hp_.HiddenPOnset = P(onset);
  hp_.HiddenPAmp = P(amp);
}

// Part A: a narrow peaked bump on the positive T apex is a P wave; the T apex moves to its start.
void TOnsetRefinement::BumpOnApex() {
  int ap = s_ > 0 && Pt(16) > 0 ? Pt(16) : (s_ < 0 && Pt(17) > 0 ? Pt(17) : 0);
  if (ap == 0) return;
  const int a0 = ap;
  for (int y = a0 - 2; y <= a0 + 2; ++y)
    if (AE(y) > AE(ap)) ap = y;
  if (!Peak(ap, 1)) return;
  const FlankApproxState& f = Flank();  // read only: vertex reads past the table read the zero pad
  int v = 0;
  for (int k = 1; k <= f.jk; ++k)
    if (std::abs(f.Bwer[k] - ap) < 3) v = k;
  if (v == 0) return;
  int k1 = 0, k2 = 0;
  for (int k = v - 1; k >= 2 && k1 == 0; --k)
    if (f.A[k] - f.A[k - 1] > 10) k1 = k;
  if (k1 == 0 || ap - f.B[k1] > 15) return;
  for (int k = v + 1; k <= f.jk && k2 == 0; ++k)
    if (f.A[k] - f.A[k - 1] > 20) k2 = k;
  if (k2 == 0 && v < f.jk) return;
  const int st = f.B[k1], en = v == f.jk ? Pt(20) : f.B[k2];
  if (en - st > 20) return;
  const int amp = AE(ap) - RoundHalfEven((AE(st) + AE(en)) / 2.0 - tr_);
  const double slope = en == st ? 0.0 : static_cast<double>(amp) / (en - st);
  if (!(amp >= 8 && slope >= 0.5)) return;
  SetHiddenP(ap, st, amp);
  if (st <= Pt(17) && Pt(17) <= en) Pt(17) = 0;
  if (st <= Pt(16) && Pt(16) <= en) Pt(16) = P(st);
}

// Part B: back from the T apex in 5-sample steps while the steps keep the T direction; a slowing is
// confirmed on a 10-sample scale. Returns where the walk stopped.
int TOnsetRefinement::WalkBack() const {
  const int j = Pt(13), s = s_;
  int cur = Pt(16);
  int x = StepLeft(cur, 5, 2, j);
  int d0 = Sig(cur) - Sig(x);
  cur = x;
  x = StepLeft(cur, 5, 2, j);
  for (;;) {
    if (x < j) return cur;
    const int d = Sig(cur) - Sig(x);
    if (s * (d - d0) >= -1) {
      if (s * d > d0) d0 = d;
      cur = x;
      x = StepLeft(cur, 5, 2, j);
      continue;
    }
    if (cur < j + 10 || s * (d - d0) < -2) return cur;
    const int x10 = StepLeft(cur, 10, 7, j);
    const int d10 = Sig(cur) - Sig(x10);
    const int e = Sig(StepRight(cur, 10, 7)) - Sig(cur);
    if (s * (d10 - e) < -1) return cur;
    cur = x10;
    if (s * d10 > d0) d0 = d10;
    x = StepLeft(cur, 5, 2, j);
  }
}

// Part C: the T upslope reaches almost to J. A first half of the ST steeper than the second marks the
// kink at three quarters of the way to the apex; a short flat first phase before a larger second one
// is the ST segment itself.
void TOnsetRefinement::ShortSt() {
  const int j = Pt(13), s = s_;
  const int a = NVS(j + RoundHalfEven(0.5 * l_)), b = NVS(j + 5);
  if (a - b < 3 || a >= Pt(16) - 5) return;
  const int x = StepLeft(Pt(16), 5, 3, j);
  if (x - a < 3) return;
  const double alpha1 = Ang(a, x), alpha0 = Ang(b, a), dv = s * (alpha0 - alpha1);
  if (dv < 6 || (Pt(17) == 0 && (dv < 9 || (dv < 12 && alpha1 > 15)))) return;
  int p = NVS(j + RoundHalfEven(0.75 * l_) - 5);
  if (p <= j) p = j + 5;
  if (Blank(p)) p = Right(j + 3);
  const double alpha2 = Ang(p, StepRight(p, 5, 3));
  const double flat = std::abs(alpha2);
  if (Pt(17) > 0 && Ht(16) * s < -Ht(17) * s && ((flat < 20 && l_ <= 30) || (flat < 30 && l_ <= 25))) {
    Pt(14) = Pt(16);
    Ht(14) = Ht(16);
    Pt(16) = Pt(17);
    Ht(16) = Ht(17);
    Pt(17) = Ht(17) = 0;
    s_ = P(-s_);
  } else if (s * alpha2 < 30) {
    Pt(14) = P(p);
  }
}

// Part D: on a long ST the T onset is where the slope changes most in the T direction, not in the first
// quarter of the way from J to the apex; then Part E.
void TOnsetRefinement::LongSt(int cur) {
  const int j = Pt(13), s = s_;
  Slopes w;
  w.gA = Ang(cur, StepRight(cur, 5, 3));
  int p = StepLeft(cur, 5, 3);
  w.a2 = Ang(p, cur);
  int best = cur;
  w.chg = s * (w.gA - w.a2);
  for (;;) {
    if (s * w.a2 < 2) break;
    cur = p;
    if (cur <= j + 5 || cur - j < l_ / 4.0) break;
    w.gA = w.a2;
    p = StepLeft(cur, 5, 3);
    w.a2 = Ang(p, cur);
    const double c2 = s * (w.gA - w.a2);
    if (c2 > w.chg || (c2 > w.chg / 2 && s * w.gA > 20)) {
      best = cur;
      if (c2 > w.chg) w.chg = c2;
    }
    if (!(c2 > 1 || s * w.a2 > 15)) break;
  }
  w.cur = cur;
  Pt(15) = P(best);
  if (Pt(15) <= j) {
    Pt(15) = 0;
    return;
  }
  if (Pt(15) - j >= 15) {
    StHiddenP(w);
    StKink();
  } else if (s * Ang(j, Pt(15)) < 0) {
    // A short ST running against the T: the onset is the kink, the T starts on the T side of J.
    Pt(14) = Pt(15);
    int x = Pt(15) + 5;
    while (x < 2700 && (Blank(x) || !(x >= Pt(16) - 10 || (Sig(x) - Sig(j)) * s >= 0))) ++x;
    Pt(15) = P(x);
  }
}

// Items 1 and 2 of Part E: a notch before the T upslope, and a hump in a long ST.
void TOnsetRefinement::StHiddenP(const Slopes& w) {
  const int j = Pt(13), s = s_, cur = w.cur;
  if (s * w.a2 < -2 && s * w.gA > 10 && s * w.chg > 35) {
    int m = Left(cur - 5);
    const int m2 = Left(m - 5);
    if ((Sig(m2) - Sig(m)) * s > 0) m = m2;
    if ((Sig(m) - Sig(cur)) * s >= 5) {
      hp_.HiddenPApex = P(cur);
      hp_.HiddenPAmp = P(Sig(cur) - Sig(m));
    }
  }
  const FlankApproxState& f = Flank();
  if (!(Pt(15) - j > 30 && s * w.chg > 15 && f.jk >= 5)) return;
  for (int k = 4; k <= f.jk - 1; ++k) {
    if (!(j < f.B[k] && f.B[k] < Pt(16) && f.B[k - 2] > j + 20 && (f.A[k - 2] - f.A[k - 3]) * s > 10 &&
          (f.A[k - 1] - f.A[k - 2]) * s < -15))
      continue;
    const int rise = std::abs(Sig(Pt(16)) - Sig(Pt(15)));
    if (Pt(16) - Pt(15) <= 10 && rise < 25) {
      SetHiddenP(Pt(15), Pt(15), rise);
    } else {
      SetHiddenP(f.B[k - 1], f.B[k - 2], std::abs(Sig(f.B[k - 1]) - Sig(f.B[k - 2])));
    }
  }
}

// Item 3 of Part E: the ST kink at the sample of the ST most extreme in the T direction, half-way when
// the ST never rises above the T onset; a hump clearly above the onset is a hidden P instead.
void TOnsetRefinement::StKink() {
  const int j = Pt(13), s = s_, t = Pt(15);
  int ext = s > 0 ? -900 : 900, xe = 0;
  for (int x = j + 5; x <= t - 6; ++x)
    if (!Blank(x) && (s > 0 ? Sig(x) > ext : Sig(x) < ext)) {
      ext = Sig(x);
      xe = x;
    }
  const int h = (ext - Sig(t)) * s;
  if (xe == 0 || h <= 0) {
    Pt(14) = P(NVS(j + RoundHalfEven((t - j) / 2.0)));
  } else if (h > 5 && static_cast<double>(h) / (t - xe) > 0.5) {
    hp_.HiddenPApex = P(xe);
    hp_.HiddenPAmp = P(ext - Sig(t));
  } else {
    Pt(14) = P(xe);
  }
}

// Items 3 and 4 of Part F: the feet of a peaked wave at x; false when one is missing.
bool TOnsetRefinement::WaveFeet(int x, int q, int& lf, int& rf) const {
  const int top = AE(x);
  int i = x;
  while (i > x - 5 && (top - AE(i - 1)) * q < 4) --i;
  lf = 0;
  for (; i >= Pt(16) - 2 && lf == 0; --i)
    if ((AE(i) - AE(i - 1)) * q < 1 && (AE(i) - AE(i - 2)) * q < 1 && (AE(i) - AE(i - 5)) * q < 3) lf = i;
  i = x;
  while (i < n_ && i < x + 5 && (top - AE(i + 1)) * q < 4) ++i;
  rf = 0;
  for (; i < n_ - 5 && i < x + 50 && rf == 0; ++i)
    if ((AE(i) - AE(i + 1)) * q < 1 && (AE(i) - AE(i + 2)) * q < 1 && (AE(i) - AE(i + 5)) * q < 3) rf = i;
  return lf > 0 && rf > 0;
}

// Item 5 of Part F: a narrow wave, clearly above the noise when it starts before the T apex, and not
// followed by a return to its level when it lies about the T end.
bool TOnsetRefinement::AcceptPeakedWave(int x, int q, int lf, int rf) const {
  const int top = AE(x);
  if (!(rf - lf < 31 && (top - AE(lf)) * q < 35 && (top - AE(rf)) * q < 35 && (rf - lf < 21 || (AE(rf) - AE(lf)) * q < 14)))
    return false;
  if (lf < Pt(16)) return rf - lf < 26 && (top - AE(lf)) * q > 2 * tr_ + 5 && (top - AE(rf)) * q > 2 * tr_ + 5;
  if (x >= Pt(18) + 5) return true;
  if (!(rf + 15 < n_)) return false;
  const auto comesBack = [&](int y) { return (top - AE(y)) * q < 5 && (AE(y) - AE(rf)) * q > 5; };
  return !comesBack(rf + 10) && !comesBack(rf + 15);
}

// Part F: a peaked wave between the T apex and the T end. True when one was taken as a hidden P.
bool TOnsetRefinement::PeakedWave() {
  for (int x = Pt(16) - 2; x < Pt(18) + 2;) {
    const int q = Peak(x, 1) ? 1 : (Peak(x, -1) ? -1 : 0);
    if (q == 0) {
      ++x;
      continue;
    }
    const int x0 = x;
    for (int y = x0 - 4; y <= x0 + 4; ++y)
      if ((AE(y) - AE(x)) * q > 0) x = y;
    int lf = 0, rf = 0;
    if (WaveFeet(x, q, lf, rf) && AcceptPeakedWave(x, q, lf, rf)) {
      SetHiddenP(x, lf, AE(x) - RoundHalfEven((AE(lf) + AE(rf)) / 2.0));
      if (x - 20 < Pt(17) && Pt(17) <= x + 20) Pt(17) = 0;
      return true;
    }
    x += 11;
  }
  return false;
}

// Item 4 of Part G: the hump found is the hidden P; with a fast rate the T apex itself may be, when it
// lies half an RR after the cycle's own P apex.
void TOnsetRefinement::HumpAsHiddenP(int ap0, int g, int lpos, int tpos, int amp) {
  if (g < 1) {
    SetHiddenP(lpos, ap0 < lpos - 10 ? lpos - 10 : ap0, amp);
  } else {
    SetHiddenP(tpos, lpos, amp);
  }
  const bool fourFirst = !(Ht(4) < Ht(3));
  const int pref = fourFirst ? Pt(4) : Pt(3), pamp = fourFirst ? Ht(4) : Ht(3);
  const AnalysisArrays& a = Arrays();
  if (g > 0 && pref > 0 && cycle_ > 0 && cycle_ < a.Cikl[row_] && a.RR[row_][cycle_] < 120) {
    const int hRR = RoundHalfEven(a.RR[row_][cycle_] / 2.0);
    const int dd = std::abs(ap0 - pref - hRR);
    if (dd < 10 && dd < std::abs(hp_.HiddenPApex - pref - hRR))
      SetHiddenP(ap0, ap0 - 10 > Pt(13) ? ap0 - 10 : ap0 - 5, std::min(pamp, Sig(ap0) - Sig(lpos)));
  }
  if (lpos - 20 < Pt(17) && Pt(17) <= lpos + 20) Pt(17) = 0;
}

// Item 5 of Part G: the signal after the low point stops falling towards the end well above it.
void TOnsetRefinement::SlowReturn(int ap, int g, int lpos, int lim) {
  if (!((Sig(ap) - Sig(lim)) * g > 10)) return;
  int y = lpos;
  int d = Sig(Right(lpos + 5)) - Sig(lpos), d0 = 0;
  do {
    d0 = d;
    y = Right(y + 5);
    if (y > lim - 5) return;
    d = Sig(Right(y + 5)) - Sig(y);
  } while (g * (d - d0) > 0);
  const int above = (Sig(y) - Sig(lim)) * g;
  if ((g * (d - d0) < -1 || above > 11) && above > 8) hp_.HiddenPApex = Pt(16);
}

// Part G: a second hump after the T apex (a renewed rise in direction g after the apex).
void TOnsetRefinement::SecondHump() {
  int ap = Pt(16), g = s_, lim = Pt(20);
  if (Pt(17) > 0) {
    if (Ht(16) * s_ < -Ht(17) * s_) {
      g = -s_;
      ap = Pt(17);
    } else {
      lim = Pt(17);
    }
  }
  const int ap0 = ap;
  int d0 = Sig(Right(ap + 5)) - Sig(ap);
  for (;;) {
    ap = Right(ap + 5);
    if (ap >= lim - 5) return;
    const int d = Sig(Right(ap + 5)) - Sig(ap);
    if ((g * (d - d0) >= 3 && g * d > -5) || (g * (d - d0) >= 10 && g * d > -10)) break;
    d0 = d;
  }
  int tv = Sig(ap + 5), tpos = ap + 5;
  for (int y = ap + 5; y <= lim - 6; ++y)
    if (!Blank(y) && (Sig(y) - tv) * g > 0) tv = Sig(y), tpos = y;
  int lv = Sig(ap), lpos = ap;
  for (int y = ap - 5; y <= tpos - 1; ++y)
    if (!Blank(y) && (Sig(y) - lv) * g < 0) lv = Sig(y), lpos = y;
  int rv = tv;
  for (int y = tpos; y <= std::min(tpos + 15, lim); ++y)
    if (!Blank(y) && (Sig(y) - rv) * g < 0) rv = Sig(y);
  const int amp = RoundHalfEven(((tv - lv) * g + (tv - rv) * g) / 2.0);
  const bool pLike = (Sig(lpos) - Sig(lim)) * g > 9 || (amp > 5 && std::abs(Sig(ap0) - Sig(tpos)) < 21) ||
                     (amp > 2 && std::abs(Sig(tpos) - Sig(lim)) > 7);
  if (amp >= tr_ && tpos - lpos < 26 && pLike) {
    HumpAsHiddenP(ap0, g, lpos, tpos, amp);
  } else {
    SlowReturn(ap, g, lpos, lim);
  }
}

void TOnsetRefinement::Run() {
  BumpOnApex();
  Pt(14) = Pt(15) = 0;
  l_ = Pt(16) - Pt(13);
  const int cur = WalkBack();
  if (cur - Pt(13) <= 10) {
    ShortSt();
  } else {
    LongSt(cur);
  }
  if (!PeakedWave()) SecondHump();
}

}  // namespace

void RefineTOnset(int row, int lead, int cycle) { TOnsetRefinement(row, lead, cycle).Run(); }

}  // namespace veltrum
