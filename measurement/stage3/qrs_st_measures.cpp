// The second half of RecognizeSTT: the QRS waves that count (a small initial r, a terminal slur, a tiny
// R', a notch or a true RSR'), the Q, R, S and QRS amplitudes and durations, the ST level, slope and
// convexity; and RightFlankMeasures, the R width at half height.
#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/stt_parts.h"
#include "measurement/stage3/stt_recognition.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kLeadV1 = 7;

void MovePoint(int to, int from) {
  Pt(to) = Pt(from);
  Ht(to) = Ht(from);
}
void ClearPoint(int k) { Pt(k) = Ht(k) = 0; }

/// Diagnosis codes of an infarction, in the examination or carried from the compared one.
bool IsInfarctionCode(int code) { return code == 6 || code == 7 || code == 12; }
bool InfarctionKnown() {
  const AnalysisGlobals& g = Glob();
  return IsInfarctionCode(g.AnIsh.kd1) || IsInfarctionCode(g.AnIsh.kd2) || IsInfarctionCode(g.CmpDgnCode1) ||
         IsInfarctionCode(g.CmpDgnCode2);
}

/// One call of the second half. s is the polarity of the first T phase (WorkSign); bl the base line of
/// the repolarisation; Dpos and Dneg the time the QRS spends above and below it.
class QrsStMeasures {
 public:
  explicit QrsStMeasures(int lead) : lead_(lead), s_(Glob().WorkSign), trem_(Arrays().Trem[lead]) {}
  void Run();

 private:
  bool SmallInitialR() const;
  void DropInitialR();
  void QWave();
  int REnd(int k) const;
  void RWaves();
  void TerminalSlur(int d, int w);
  void TinyRPrime();
  void NotchAboveBase();
  void TrueRsr();
  void SWaves();
  void RsrCode();
  void Durations();
  int QrsEnd() const;
  void StSegment();
  void FlatSt();
  void StWithKink();
  void FinalChecks();

  int Sig(int x) const { return SigAt(lead_, x); }
  int AE(int x) const { return EcgAt(lead_, x); }
  int BC(int a, int b) const { return BaselineCrossing(lead_, a, b); }
  int NVS(int x) const { return NearestValidSample(lead_, x); }
  std::int16_t P(int x) const { return static_cast<std::int16_t>(x); }

  const int lead_;
  const int s_;
  const int trem_;
  int dpos_ = 0, dneg_ = 0;
  int qe_ = 0;  ///< Q end
};

// Step 13: an r too small for its noise (or, with an infarction known, for a noisier lead).
bool QrsStMeasures::SmallInitialR() const {
  const double r = Ht(9) - Ht(7), t = trem_;
  const int as = Arrays().Asin[lead_];
  return Ht(9) < 2 || r - 0.5 * t < 2.4 || (r - 0.25 * t < 4 && (t > 4 || as > 7)) ||
         (r - 0.5 * t < 5 && (t > 2 || as > 3) && InfarctionKnown());
}

// Step 13, items 1 and 2: a real R' takes the place of the small r; else the r goes, leaving a QS
// complex behind a clear Q or moving the QRS onset to the former r apex.
void QrsStMeasures::DropInitialR() {
  if (SmallInitialR()) {
    if (Ht(11) > 10 && Ht(11) > -Ht(10) && Ht(11) > -Ht(7)) {
      if (Ht(10) < Ht(7)) {  // the first S is deeper than the Q: it becomes the Q
        if (Pt(7) == 0) {
          Pt(6) = Pt(8) = Pt(9);
          Ht(6) = Ht(9);
          Ht(8) = Ht(6);
        }
        MovePoint(7, 10);
      }
      MovePoint(9, 11);
      ClearPoint(10);
      ClearPoint(11);
    } else {
      if (Ht(9) < Ht(6) - 8) Shape(2) = 2;
      if (Ht(7) < -4) {
        ClearPoint(7);
        ClearPoint(9);
        Pt(8) = Pt(6);
      } else {
        ClearPoint(7);
        Pt(6) = Pt(8) = Pt(9);
        Ht(6) = Ht(8) = Ht(9);
        ClearPoint(9);
      }
    }
  }
  if (Shape(2) > 0 && 4 < Ht(9) && Ht(9) < 40 && Ht(9) < -Ht(10)) Shape(2) = 0;
}

// Step 14: Q amplitude and duration, from the first sample clearly below the base line to where the
// R upstroke crosses it.
void QrsStMeasures::QWave() {
  bool qEndSet = false;
  if (Pt(7) > 0 && Pt(6) > 0) {
    Param(4) = -Ht(7) < 3 ? 0 : -Ht(7);
    if (Param(4) > 0) {
      if (Shape(2) > 0 && Param(4) > 4 && Param(4) < Ht(9)) Shape(2) = 0;
      int qs = Pt(7), prev = Pt(6) - 1;
      for (int x = Pt(6) - 1; x <= Pt(7); ++x) {
        if (AE(x) == kBlankSample) continue;
        if (AE(x) - BaseLineAt(x) < -2) {
          qs = prev;
          break;
        }
        prev = x;
      }
      qe_ = Pt(9) >= 1 ? BC(7, 9) : (Pt(11) >= 1 ? BC(7, 11) : Pt(13));
      qEndSet = true;
      Param(26) = qe_ - qs;
      dneg_ = qe_ - qs;
    }
  }
  if (!qEndSet) qe_ = Pt(8);
}

// The R end: J, or where the downstroke from R apex k crosses the base line before an S below it.
int QrsStMeasures::REnd(int k) const { return Pt(12) < 1 || Ht(12) >= 0 ? Pt(13) : BC(12, k); }

// Item 3a of Step 15: a small R' over a short end that stays above the base line is a slur.
void QrsStMeasures::TerminalSlur(int d, int w) {
  if (Pt(13) - Pt(11) > 6 && d < 11) {
    if (Pt(14) == 0) Pt(14) = Pt(13);
    Pt(13) = Pt(11);  // the J moves back to the R' apex
  }
  Shape(3) = 2;
  Shape(4) = 3;
  if (d > 2 && w > 1) Shape(14) = 2;
  if ((d > 10 && w > 2) || (d > 20 && w > 1)) Shape(6) = 6;
  ClearPoint(11);
  Param(5) = Param(7) = Ht(9);
  MovePoint(12, 10);
  ClearPoint(10);
  dpos_ = BC(12, 9) - qe_;
}

// Item 3b of Step 15: an R' under 5 units; a plateau around it marks a notch.
void QrsStMeasures::TinyRPrime() {
  if (Ht(9) < Ht(6) - 10) Shape(2) = 2;
  if (Shape(3) == 5) {
    Shape(3) = 2;
  } else {
    Shape(4) = 3;
  }
  int e = Pt(12) < 1 ? Pt(13) : Pt(12), b = Pt(11);
  while (Pt(10) < b && Sig(b - 1) > Sig(e) - 3) --b;
  while (e < Pt(13) && Sig(e + 1) < Sig(Pt(11)) + 3) ++e;
  if (e - b > 1 || (Ht(11) - Ht(10) > 4 && Ht(11) - Ht(12) > 4)) Shape(6) = 6;
  ClearPoint(11);
  Param(5) = Param(7) = Ht(9);
  if (Pt(12) == 0 || Ht(10) < Ht(12)) MovePoint(12, 10);
  ClearPoint(10);
  dpos_ = BC(12, 9) - qe_;
}

// Item 3c of Step 15: a dip between R and R' that stays above the base line is a notch of one R, the
// higher apex.
void QrsStMeasures::NotchAboveBase() {
  if (Shape(3) == 5) {
    Shape(3) = 2;
  } else {
    Shape(4) = 3;
  }
  if (Ht(9) < Ht(11) - 15 && Ht(9) - Ht(10) < 20 && Ht(9) > MinMarkHeight) Shape(2) = 2;
  const int toR2 = Pt(11) - Pt(10), fromR = Pt(10) - Pt(9);
  if (toR2 > 1 && fromR > 1 && (toR2 > 3 || Ht(11) - Ht(10) > 2) && (fromR > 3 || Ht(9) - Ht(10) > 2)) Shape(6) = 6;
  ClearPoint(10);
  dpos_ = REnd(11) - qe_;
  if (Ht(9) < Ht(11)) MovePoint(9, 11);
  Param(5) = Param(7) = Ht(9);
  ClearPoint(11);
}

// Item 3d of Step 15: a true RSR'.
void QrsStMeasures::TrueRsr() {
  if (Ht(10) > 0) Ht(10) = 0;
  Shape(3) = 5;
  Param(6) = Ht(11);
  if (Ht(9) > 0) Param(5) = Ht(9);
  Param(7) = std::max(Ht(9), Ht(11));
  const int r1 = BC(10, 9), s1 = BC(10, 11);
  dpos_ = (r1 - qe_) + (REnd(11) - s1);
  dneg_ += s1 - r1;
}

// Step 15: the R waves that count.
void QrsStMeasures::RWaves() {
  if (Pt(11) == 0) {
    if (Ht(9) > 0) {
      Param(5) = Param(7) = Ht(9);
      dpos_ = REnd(9) - qe_;
    }
    Shape(3) = Param(7) > 0 ? 2 : 1;
    return;
  }
  if (Pt(9) == 0) {
    if (Ht(11) > 0) {
      Param(6) = Param(7) = Ht(11);
      dpos_ = REnd(11) - qe_;
    }
    Shape(3) = Param(7) > 0 ? 2 : 1;
    return;
  }
  const int d = Pt(12) < 1 ? Ht(11) - Ht(13) : Ht(11) - Ht(12);  // the R' above what follows it
  const int w = Pt(12) < 1 ? Pt(13) - Pt(11) : Pt(12) - Pt(11);
  if (lead_ != kLeadV1 && d < 21 && w < 11 && Ht(12) >= 0) {
    TerminalSlur(d, w);
  } else if (Ht(11) < 5) {
    TinyRPrime();
  } else if (!Glob().VerificationMode && Ht(10) > -5 && (d < 40 || Ht(9) - trem_ < 10) &&
             (Ht(10) > 15 || Ht(9) - Ht(10) < 20 || Ht(11) - Ht(10) < 20)) {
    NotchAboveBase();
  } else {
    TrueRsr();
  }
}

// Step 16: R width, first and last S amplitudes.
void QrsStMeasures::SWaves() {
  RightFlankMeasures(lead_);
  if (Pt(10) == 0) {
    if (Ht(12) < 0) Param(9) = Param(10) = -Ht(12);
    return;
  }
  Param(8) = -Ht(10);
  if (Ht(12) < 0) Param(9) = -Ht(12);
  Param(10) = Param(8) <= Param(9) ? Param(9) : Param(8);
}

// Step 17: an RSR' leaves shape code 3 = 2 with shape code 6 = 5, or 6 when the R' is too small.
void QrsStMeasures::RsrCode() {
  if (Shape(3) != 5) return;
  Shape(3) = 2;
  const double c5 = Param(5), c6 = Param(6);
  if (c5 <= 3 || (c6 <= 10 && (c6 <= c5 / 2 || c6 <= 5))) {
    if (Param(9) > 3) Shape(6) = 6;
  } else {
    Shape(6) = 5;
  }
}

// Item 2 of Step 18: the QRS end, found back from J over the flat end of the complex (at most 0.7 of
// the way to the last QRS wave). A complex without R and S waves ends at J.
int QrsStMeasures::QrsEnd() const {
  int last = 0;
  for (int k = 12; k >= 9 && last == 0; --k)
    if (Pt(k) > 0) last = Pt(k);
  int qend = Pt(13);
  if (last == 0 || last >= Pt(13)) return qend;
  const int lim = Pt(13) - RoundHalfEven(0.7 * (Pt(13) - last));
  for (int x = Pt(13) - 1; x >= lim; --x) {
    if (SigBlanked(lead_, x)) continue;
    if (std::abs(static_cast<double>(Sig(x) - Sig(qend)) / (qend - x)) >= 3) break;
    qend = x;
  }
  return qend;
}

// Step 18: QRS and S durations, R-S balance.
void QrsStMeasures::Durations() {
  const int qend = QrsEnd();
  Param(28) = qend - Pt(8);
  if ((Pt(10) != 0 || Pt(12) != 0) && (Pt(12) != 0 || Ht(10) < 0)) {
    if (Ht(9) <= 0 && Ht(11) <= 0) {  // no positive wave
      Param(27) = Param(28);
      dneg_ = qend - Pt(8);
    } else {
      int sa = 0, sb = qend;
      if (Pt(12) == 0) {
        sa = BC(10, 9);
        if (Ht(11) > 0) sb = BC(10, 11);
      } else {
        sa = Ht(11) > 0 ? BC(12, 11) : BC(12, 9);
      }
      Param(27) = sb - sa;
      if (Ht(12) < 0) dneg_ += sb - sa;
    }
  }
  Param(22) = dpos_ - dneg_;
  if (Param(23) < 0 || Param(23) > Param(28)) Param(23) = 0;
}

// Item 2 of Step 19: the first flat stretch of the ST (three block centres within a unit) sets the ST
// level when it lies at most 35 samples after J.
void QrsStMeasures::FlatSt() {
  const int tb = Pt(15) >= 1 ? Pt(15) : Pt(16);
  int x = Pt(13) + 5;
  while (x < 2700 && (SigBlanked(lead_, x) || (tb - x) % 5 != 0)) ++x;
  int prev = Pt(13), found = 0;
  while (x <= tb - 10 && found == 0) {
    const int v = Sig(x);
    const auto near = [&](int a, int b, int tol) { return std::abs(Sig(a) - Sig(b)) <= tol; };
    const bool flat = near(x + 5, x, 1) && (near(x + 10, x, 1) || near(x + 5, x + 10, 1));
    if (flat && (std::abs(Sig(prev) - v) >= 5 || near(x + 15, x, 2) || near(x + 15, x + 10, 1) ||
                 (near(x - 5, x, 1) && near(x + 5, x, 1) && (near(x - 10, x, 1) || near(x + 10, x, 1)))))
      found = x;
    prev = x;
    x += 5;
    while (x < 2700 && SigBlanked(lead_, x)) ++x;
  }
  if (found > 0 && found - Pt(13) <= 35) {
    Param(12) = Sig(found) - Flank().BaseY;
    if (Pt(15) == 0 && Pt(14) == 0) Param(11) = Ht(16) - Param(12);
    Pt(14) = 0;
  }
}

// Item 4 of Step 19: ST slope and convexity about the kink; opposite slopes mark a humped ST.
void QrsStMeasures::StWithKink() {
  const int j = Pt(13), k = Pt(14), e = Pt(15) >= 1 ? Pt(15) : Pt(16), s = s_;
  const double aT = ChordAngle(k, Sig(k), e, Sig(e)), aS = ChordAngle(j, Sig(j), k, Sig(k));
  Param(20) = aS - aT;
  if (aS * aT < 0 && std::abs(aS) > 6 && std::abs(aT) > 6) {
    Param(19) = 0;
    Shape(12) = aS > 0 ? 4 : 5;
  } else {
    Param(19) = ChordAngle(j, Sig(j), e, Sig(e));
    if (k - j > 9 && std::abs(aS) < std::abs(Param(19))) Param(19) = aS;
    if (e - k > 9 && std::abs(aT) < std::abs(Param(19))) Param(19) = aT;
  }
  if (Pt(15) == 0 || (std::abs(Param(20)) > 6 && std::abs(aT) < std::abs(aS) && s * aT < 6) ||
      std::abs(Ht(14)) < std::abs(Param(12)))
    Param(12) = Ht(14);
  if ((Ht(15) * s < 0 || Ht(14) * s < 0) && (Ht(15) * s < Ht(13) * s || Ht(14) * s < Ht(13) * s) &&
      (std::abs(Param(12)) < std::abs(Ht(14)) || std::abs(aS) > 10))
    Param(12) = Ht(14);
}

// Step 19: ST level, the T above its onset, ST slope.
void QrsStMeasures::StSegment() {
  Shape(12) = 1;
  Param(12) = Ht(13);
  if (Pt(16) <= 0) return;
  const int j = Pt(13);
  if (Pt(15) >= 1) {
    Param(11) = Ht(16) - Ht(15);
  } else if (Pt(14) >= 1) {
    Param(11) = 0;
  } else {
    Param(11) = Sig(Pt(16)) - Sig(NVS(j + RoundHalfEven(0.5 * (Pt(16) - j))));
  }
  FlatSt();
  if (Pt(14) >= 1) {
    StWithKink();
    return;
  }
  if (Pt(15) == 0) {
    const int exp = RecogCtx().ExpTOnset;
    Pt(15) = P(0 < exp && exp < Pt(16) - 7 && exp > j + 10 ? NVS(exp) : NVS(j + RoundHalfEven(0.35 * (Pt(16) - j))));
  }
  if (j < Pt(15)) {
    const int e = Pt(15) - j > 30 ? NVS(Pt(15) - 10) : Pt(15);
    Param(19) = ChordAngle(j, Sig(j), e, Sig(e));
  }
}

// Step 20: a last S not reaching 5 units below the ST level is not counted; a tall early T.
void QrsStMeasures::FinalChecks() {
  if (Param(9) + Param(12) < 5) {
    Param(10) = Param(8);
    Param(9) = 0;
  }
  if (s_ > 0 && Ht(16) > 60 && Pt(16) - Pt(13) < 56 && Param(20) <= 0 && Param(9) < 50) Shape(14) = 2;
}

void QrsStMeasures::Run() {
  DropInitialR();
  QWave();
  RWaves();
  SWaves();
  RsrCode();
  Durations();
  StSegment();
  FinalChecks();
}

}  // namespace

void MeasureQrsAndSt(int lead) { QrsStMeasures(lead).Run(); }

void RightFlankMeasures(int lead) {
  Param(23) = 0;
  if (Pt(9) == 0 && Pt(11) == 0) return;
  const auto ae = [lead](int x) { return EcgAt(lead, x); };
  int top = Pt(9);
  if (top == 0 || (Pt(11) != 0 && ae(Pt(11)) > ae(Pt(9)))) top = Pt(11);
  const int foot = ae(Pt(8));
  const int h = foot + RoundHalfEven((ae(top) - foot) * 0.5);
  int x = Pt(6);
  while (x < top && (ae(x) == kBlankSample || ae(x) - ae(Pt(6)) < 5 || (ae(x - 3) < ae(x) && ae(x) < h))) ++x;
  int y = Pt(13);
  while (top < y && (ae(y) == kBlankSample || ae(y) - ae(Pt(13)) < 5 || (ae(y + 3) < ae(y) && ae(y) < h))) --y;
  Param(23) = y - x + 1;
}

}  // namespace veltrum
