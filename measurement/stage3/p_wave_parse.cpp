// The first half of RecognizePWave: the parse of the P region along the left polyline, which places
// points 1 to 5 and the P polarity, and LeftFlankRules, the P-onset test at one vertex. Every stage ends
// in the final assembly (p_wave_assembly.cpp).
#include <algorithm>
#include <cstdlib>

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

enum class Go {
  kApexLoop, kPEnd, kApexFromEnd, kOnset, kEarlierWave, kSearch, kEvaluate, kEvaluateFar, kAfterHump, kAssembly,
  kFail
};

/// One parse of the P region. i is the shared cursor, s the P polarity (WorkSign); segment k runs from
/// vertex k leftwards, so A(k) > 0 rises towards the left.
class PWaveParse {
 public:
  explicit PWaveParse(PWaveJob& job)
      : job_(job), i_(job.cursor), s_(Glob().WorkSign), fl_(Flank()), v_(fl_), ctx_(RecogCtx()) {}
  /// False when the complex is rejected; true when the final assembly is to run.
  bool Run();

 private:
  Go Polarity();
  Go ApexLoop();
  Go PEndSearch();
  Go ApexFromEnd();
  Go OnsetSearch();
  Go EarlierWave();
  Go Search();
  Go Evaluate(bool far);
  Go AfterHump();

  int A(int k) const { return v_.A[k]; }
  int B(int k) const { return v_.B[k]; }
  int D(int k) const { return v_.D[k]; }
  int H(int k) const { return v_.H[k]; }
  int Sig(int x) const { return SigAt(job_.lead, x); }
  bool HasNext(int k) const { return k < v_.jk && B(k + 1) > 0; }
  bool IsLast(int k) const { return k == v_.jk || B(k + 1) < 1; }
  void ShiftLeft();
  Go Stage5Or(Go farGo, bool far);

  PWaveJob& job_;
  std::int16_t& i_;
  std::int16_t& s_;
  FlankApproxState& fl_;        // the base line moves
  const FlankApproxState& v_;   // the vertex tables are read with the zero pad
  const RecognitionContext& ctx_;
  int startVertex_ = 0;         // first vertex of the apex loop that reached its apex tests
  int sharpBend_ = 0;           // first vertex with a sharp bend in the apex loop
};

// Stage 1, item 1: the first stretch left of the QRS onset gives the polarity.
Go PWaveParse::Polarity() {
  const int a = A(i_), d = D(i_), aa = std::abs(a);
  if (d >= 4 && a >= 9) {
    s_ = 1;
    return Go::kApexLoop;
  }
  s_ = RuleSign(a);
  if ((aa < 20 && d < 7) || (aa < 8 && d < 13) || (aa < 5 && d < 26) || aa < 3 || A(i_ + 1) * a > 0)
    return Go::kPEnd;
  return Go::kApexLoop;
}

// Stage 1, item 2: walks on to the P apex.
Go PWaveParse::ApexLoop() {
  const int jk = v_.jk;
  for (;;) {
    if (++i_ > jk) return Go::kFail;
    const int i = i_;
    SetRefPoint(4, i);
    if ((D(i) > 24 && std::abs(A(i)) < 5) || (D(i) > 9 && std::abs(A(i)) < 4 && Pt(6) - Pt(4) <= 10)) {
      // A flat stretch where the apex was expected.
      if (Pt(4) < Pt(6)) {
        if (Pt(6) - Pt(4) < 20 && std::abs(Sig(Pt(4)) - Sig(Pt(6))) > 10) {
          // The candidate belongs to the QRS: its onset moves to the flat stretch.
          if (Sig(Pt(6)) < Sig(Pt(4)) && Pt(7) == 0 && (Sig(Pt(4)) - Sig(Pt(6))) / double(Pt(6) - Pt(4)) >= 1)
            Pt(7) = Pt(6);
          Pt(6) = Pt(4);
        } else if (Pt(5) != 0 && std::abs(Sig(Pt(4)) - Sig(Pt(5))) > 4 && Pt(6) - Pt(4) > 20) {
          return Go::kAssembly;
        }
      }
      Pt(4) = Pt(5) = 0;
      return Go::kPEnd;
    }
    if (IsLast(i)) {
      if ((!job_.Averaged() && job_.RowConfirmed() && Pt(4) - job_.PrevUEnd() < 30) || A(i) * s_ < 0 || Pt(5) < 1)
        return Go::kAssembly;
      return Go::kApexFromEnd;
    }
    if ((A(i - 1) - A(i)) * s_ > 20) {
      if (sharpBend_ == 0) sharpBend_ = i;
      else if (B(sharpBend_) - B(i) > 9 && Pt(6) - Pt(4) > 14) Shape(7) = 5;
    }
    if (startVertex_ == 0) startVertex_ = i;
    if (A(i) * s_ < 1) return Go::kOnset;  // the apex is vertex i
    if (A(i - 1) * s_ < A(i) * s_) {       // the slope steepens
      if (i == startVertex_) {
        const int b = B(startVertex_);
        const double slope = b < Pt(5) ? SlopeOf(b, Sig(b), Pt(5), Sig(Pt(5))) : 0.0;
        if (std::abs(slope) <= 0.3) SetRefPointAlt(5, i);
        continue;
      }
      if (A(i - 1) * s_ >= A(startVertex_) * s_) continue;
    } else if (B(i) < 10 || std::abs(A(i)) > 2 || i >= jk || std::abs(A(i + 1)) < 8) {
      continue;
    }
    if (Pt(6) - Pt(4) > 14) Shape(7) = 5;
  }
}

// Stage 1, item 3: the P end, where the signal left of the QRS onset stops running level.
Go PWaveParse::PEndSearch() {
  const int jk = v_.jk;
  for (;;) {
    if (++i_ > jk) return Go::kAssembly;
    const int i = i_;
    if (i >= jk - 1 || (std::abs(A(i)) >= 5 && (std::abs(H(i) - H(i + 1)) > 2 || D(i) > 6)) ||
        std::abs(A(i)) >= std::abs(A(i + 2)))
      break;
  }
  SetRefPointAlt(5, i_);
  s_ = RuleSign(A(i_));
  if (HasNext(i_)) return Go::kApexLoop;
  if (ctx_.PSearchLimit > 0 && !job_.Averaged() && job_.RowConfirmed() && Pt(5) - job_.PrevUEnd() < 30) {
    Pt(4) = NearestValidSample(job_.lead, RoundHalfEven((ctx_.PSearchLimit + Pt(5)) / 2.0));
    return Go::kAssembly;
  }
  return Go::kApexFromEnd;
}

// Stage 1, item 4: the end found is the apex of a wave of the other polarity.
Go PWaveParse::ApexFromEnd() {
  Pt(4) = Pt(5);
  Pt(5) = 0;
  s_ = -s_;
  return Go::kAssembly;
}

// Stage 2: the onset search left of the apex.
Go PWaveParse::OnsetSearch() {
  const int jk = v_.jk;
  for (;;) {
    if (++i_ > jk) return Go::kFail;
    const int i = i_;
    LeftFlankRules(i, job_.lead);
    if (Pt(1) != 0) return Go::kEarlierWave;
    if (i == jk && Pt(4) - B(i) > 40) return Go::kFail;
    if (A(i) * s_ > 0) {  // the signal turns back towards the P side
      SetRefPoint(3, i);
      job_.onsetAngleChange = A(i) - A(i - 1);
      job_.onsetLevelDiff = Sig(Pt(3)) - Sig(Pt(4));
      return HasNext(i) ? Go::kAfterHump : Go::kAssembly;
    }
    if (!HasNext(i)) return Go::kAssembly;
    if (Pt(4) - B(i) < 10 || std::abs(A(i - 1)) > 2) continue;
    if (A(i) * s_ < -7 && Pt(6) - Pt(4) > 14) Shape(7) = 5;
  }
}

// Stage 3: with point 1 set at vertex i, is there a larger wave further left?
Go PWaveParse::EarlierWave() {
  const int jk = v_.jk;
  for (;;) {
    job_.onsetAngleChange = A(i_) - A(i_ - 1);
    job_.onsetLevelDiff = Sig(Pt(1)) - Sig(Pt(4));
    do {
      if (++i_ >= jk) return Go::kAssembly;
    } while (std::abs(A(i_)) < 10);
    const int u = i_, t = A(u) < 1 ? -1 : 1;
    do {
      if (++i_ > jk) return Go::kAssembly;
    } while (A(i_) * t >= 0);
    const int w = i_;
    const int f = i_ + 1 <= jk && std::abs(A(i_ + 1)) <= 5 ? i_ + 1 : 0;  // a flat stretch after it
    const int b = f != 0 ? B(f) : fl_.D1;
    const int e = t * RoundHalfEven(Sig(B(w)) - (Sig(B(u)) + Sig(b)) / 2.0);
    Ht(1) = e;
    const int q = Pt(5) != 0 ? Pt(5) : Pt(6);
    const int m = std::abs(RoundHalfEven(Sig(Pt(4)) - (Sig(Pt(1)) + Sig(q)) / 2.0));
    Ht(2) = m;
    if (e <= 1.6 * m && (e <= 1.4 * m || Pt(6) - B(w) > 60)) return Go::kAssembly;
    if (Pt(4) - B(w) > 30) {  // the earlier wave becomes the P wave
      Pt(4) = B(w);
      Pt(5) = v_.Biz[u] != 0 ? v_.Biz[u] : B(u);
      s_ = t;
      if (f == 0) {
        Pt(1) = 0;
        return Go::kOnset;
      }
      Pt(1) = B(f);
      i_ = f;  // point 1 lies at vertex f
      continue;
    }
    if (t != s_) {  // a biphasic candidate
      Pt(3) = B(w);
      if (f != 0) {
        Pt(1) = B(f);
        return Go::kAssembly;
      }
      if (i_ >= jk) return Go::kAssembly;
      Pt(2) = B(i_ + 1);
      Pt(1) = 0;
      return Go::kSearch;
    }
    Pt(3) = Pt(1);  // same polarity: two humps
    Pt(2) = B(w);
    if (f != 0) {
      Pt(1) = B(f);
      return Go::kEvaluateFar;
    }
    Pt(1) = 0;
    return Go::kSearch;
  }
}

// Stage 4, search: the onset of a wave of two or three parts.
Go PWaveParse::Search() {
  const int jk = v_.jk;
  for (;;) {
    if (++i_ > jk) {
      if (Pt(1) == 0) {
        Pt(1) = std::abs(A(jk)) > 4 ? fl_.D1 : B(jk);
        if (Pt(1) >= Pt(2)) {
          Pt(2) = 0;
          return Go::kAssembly;
        }
      }
      return Go::kEvaluateFar;
    }
    const int i = i_;
    LeftFlankRules(i, job_.lead);
    if (Pt(1) != 0) return Pt(6) - Pt(1) > 45 ? Go::kEvaluateFar : Go::kEvaluate;
    if (A(i) * s_ >= 1) {
      Pt(1) = B(i);
      return Go::kEvaluate;
    }
    if (HasNext(i)) continue;
    Pt(1) = fl_.D1;
    return Go::kEvaluateFar;
  }
}

void PWaveParse::ShiftLeft() {
  Pt(5) = Pt(4);
  Pt(4) = Pt(3);
  Pt(3) = Pt(2);
  s_ = -s_;
}

// Ends a hump decision: with the far flag set the assembly follows; else the old onset becomes the
// middle point and the onset is searched again (Stage 5).
Go PWaveParse::Stage5Or(Go farGo, bool far) {
  if (far) return farGo;
  Pt(3) = Pt(1);
  Pt(1) = 0;
  return Go::kAfterHump;
}

// Stage 4, evaluate: which of the parts (left hump 2, middle 3, right hump 4) is the P wave.
Go PWaveParse::Evaluate(bool far) {
  const int lead = job_.lead;
  int leftEnd = fl_.D1;
  if (fl_.D1 < Pt(1) && far) {
    leftEnd = Pt(1);
    fl_.ValD1 = Sig(Pt(1));
  }
  if (Pt(5) != 0) fl_.BaseX = Pt(5);
  else if (Pt(6) != 0) fl_.BaseX = Pt(6);
  fl_.BaseY = Sig(fl_.BaseX);
  fl_.BaseSlope = SlopeOf(leftEnd, fl_.ValD1, fl_.BaseX, fl_.BaseY);
  for (int k = 1; k <= 4; ++k) Ht(k) = s_ * BaseHeight(lead, Pt(k));
  const int h1 = Ht(1), h2 = Ht(2), h3 = Ht(3), h4 = Ht(4);
  const double d2 = h2 - h1, d4 = std::min(h2, h4) - h3, d6 = std::max(h2, h4) - h3, d8 = h4;

  if (Pt(6) - Pt(4) > 29 && Pt(4) - Pt(2) > 24 && d8 > 0.7 * d2) {
    if (std::abs(h3) >= std::abs(h2) || (s_ < 0 && h2 - h3 > 2)) {
      Pt(1) = Pt(2);
    } else {
      Pt(1) = Pt(3);
      Pt(3) = 0;
    }
    Pt(2) = 0;
    return Go::kAssembly;
  }
  if (s_ < 0 && !far && 1.5 * h4 < -h1 && h4 < 3) {
    ShiftLeft();
    Pt(2) = Pt(1);
    Pt(1) = 0;
    return Go::kSearch;
  }
  if (d2 >= 2.5 * d4 && d2 >= 2.5 * d8) {  // left hump dominant
    Pt(4) = Pt(2);
    Pt(5) = Pt(3);
    Pt(2) = Pt(3) = 0;
    if (far || Pt(1) < 1) return Go::kAssembly;
    return Stage5Or(Go::kAssembly, false);
  }
  if (d8 >= 2.5 * d4 && d8 >= 2.5 * d2) {  // right hump dominant
    if (far) {
      if (d4 <= 0.25 * d8) {
        Pt(1) = Pt(3);
        Pt(2) = Pt(3) = 0;
      } else {
        Pt(1) = Pt(2);
        Pt(2) = 0;
      }
      return Go::kAssembly;
    }
    if (Pt(4) - Pt(1) > 19 && Pt(6) - Pt(1) > 39) {
      Pt(1) = Pt(3);
      Pt(2) = Pt(3) = 0;
      return Go::kAssembly;
    }
    Pt(1) = Pt(2) = 0;
    return Go::kAfterHump;
  }
  if (d4 >= 2.5 * d2 && d4 >= 2.5 * d8) {  // middle dominant
    Pt(1) = Pt(2);
    Pt(2) = 0;
    Pt(5) = Pt(4);
    Pt(4) = Pt(3);
    Pt(3) = 0;
    s_ = -s_;
    if (far) return Go::kAssembly;
    while (B(i_) < Pt(4) - 2 && i_ > 1) --i_;
    Pt(1) = 0;
    return Go::kOnset;
  }
  if (d6 >= 2.5 * d2 && d6 >= 2.5 * d8) {  // the larger hump over the middle dominant
    if (d8 < d2 || h2 >= h4 || Pt(6) - Pt(4) < 8) {
      Pt(5) = Pt(4);
      Pt(4) = Pt(3);
      s_ = -s_;
      if (!far) {
        Pt(3) = Pt(2);
        Pt(1) = Pt(2) = 0;
        return Go::kAfterHump;
      }
      Pt(3) = 0;
      Pt(1) = Pt(2);
      Pt(2) = 0;
      return Go::kAssembly;
    }
    if (!far && Pt(6) - Pt(2) < 45) {
      Pt(1) = Pt(2) = 0;
      return Go::kAfterHump;
    }
    Pt(1) = Pt(2);
    Pt(2) = 0;
    return Go::kAssembly;
  }

  // Comparable parts.
  enum class Tail { kNone, kE, kF, kG };
  const auto onsetAtMiddle = [] {
    Pt(1) = Pt(3);
    Pt(2) = Pt(3) = 0;
    return Go::kAssembly;
  };
  const auto rightIsNegative = [this] {  // (h): the middle is a negative P wave, the right hump its end
    Pt(5) = Pt(4);
    Pt(4) = Pt(3);
    Pt(1) = Pt(2);
    Pt(2) = Pt(3) = 0;
    s_ = 1;
    return Go::kAssembly;
  };
  if (d4 <= 0.5 * d8 && d4 <= 0.5 * d2 && Pt(6) - Pt(2) <= 30) {  // (a)
    if (h2 >= h4) Pt(4) = Pt(2);
    Pt(2) = 0;
    if (far && Pt(6) - Pt(1) > 66) {
      Pt(3) = 0;
      return Go::kAssembly;
    }
    return Stage5Or(Go::kAssembly, false);
  }
  if (0.3 * d8 > d4 && d4 < 0.3 * d2 && Pt(4) - Pt(2) <= 15) {  // (b)
    if (h4 < h2) Pt(4) = Pt(2);
    Pt(2) = 0;
    if (!far && Pt(1) > 0 && (ctx_.PSearchLimit == 0 || ctx_.PSearchLimit + 2 < Pt(1)))
      return Stage5Or(Go::kAssembly, false);
    Pt(3) = 0;
    return Go::kAssembly;
  }
  // (c)
  Tail tail = Tail::kNone;
  if (1.8 * h4 > h2 && h2 > h4 / 1.8 && std::abs(h3) < h4 &&
      (Pt(6) - Pt(3) > 62 || (Pt(1) > 0 && Pt(6) - Pt(1) > 55)))
    tail = Tail::kE;
  if (tail == Tail::kNone) {
    if (d4 >= d2 && d8 >= d2) {
      if (far) {
        Pt(1) = Pt(2);
        Pt(2) = 0;
        return Go::kAssembly;
      }
      const int rise = 2 * std::abs(h2 - h1);
      if (Pt(8) - Pt(2) < 39 || (Arrays().Trem[lead] < 1 && rise >= std::abs(h3) && rise >= std::abs(h4))) {
        Pt(1) = Pt(2) = 0;
        return Go::kAfterHump;
      }
      Pt(1) = Pt(2);
      Pt(2) = 0;
      return Go::kAssembly;
    }
    if (Pt(4) - Pt(2) < 30 || std::abs(h3) > 2) {
      if (d8 < d2 && d8 < d4) {
        if (d8 > 3 && Pt(6) - Pt(3) > 30 && Pt(6) - Pt(1) > 50) {
          tail = Tail::kE;
        } else {
          ShiftLeft();
          if (far) {
            Pt(2) = 0;
            return Go::kAssembly;
          }
          Pt(2) = Pt(1);
          Pt(1) = 0;
          return Go::kSearch;
        }
      } else if (d4 <= Glob().WorkInt5 && Pt(4) - Pt(2) <= 29) {
        if (Pt(6) - Pt(4) > 14) Shape(7) = 5;
        if (h4 < h2) Pt(4) = Pt(2);
        Pt(2) = 0;
        if (far || (Pt(8) - Pt(1) > 38 && 2 * h2 - 2 * h1 < h4)) {
          if (h4 > 1.4 * (h2 - h1)) Pt(1) = Pt(3);
          Pt(3) = 0;
          return Go::kAssembly;
        }
        return Stage5Or(Go::kAssembly, false);
      } else {
        tail = Tail::kF;
      }
    } else if ((Pt(6) - Pt(4) < 25 && Pt(6) - Pt(2) <= 50 && h2 >= h4) ||
               (Pt(6) - Pt(4) < 30 && Pt(6) - Pt(2) <= 60 && 1.4 * h4 <= h2) || 1.7 * h4 <= h2 ||
               (!far && Pt(6) - Pt(4) < 20 && !(h4 - h3 > 4))) {
      tail = Tail::kG;
    } else {
      return onsetAtMiddle();
    }
  }
  switch (tail) {
    case Tail::kE:
      return s_ < 0 && Pt(5) == 0 ? rightIsNegative() : onsetAtMiddle();
    case Tail::kF:
      return s_ >= 0 || Pt(5) != 0 ? onsetAtMiddle() : rightIsNegative();
    case Tail::kG:
      Pt(4) = Pt(2);
      Pt(2) = 0;
      Pt(5) = Pt(3);
      Pt(3) = 0;
      return Stage5Or(Go::kAssembly, far);
    case Tail::kNone:
      break;
  }
  return Go::kAssembly;
}

// Stage 5: the onset after the hump decision.
Go PWaveParse::AfterHump() {
  const int jk = v_.jk;
  for (;;) {
    if (++i_ > jk) return Go::kAssembly;
    const int i = i_;
    LeftFlankRules(i, job_.lead);
    if (Pt(1) != 0 && (s_ > 0 || Pt(3) - Pt(1) > 5)) return Go::kAssembly;
    if (A(i) * s_ < 0) {  // a further hump
      Pt(1) = 0;
      SetRefPoint(2, i);
      if (HasNext(i)) return Go::kSearch;
      Pt(1) = fl_.D1;
      return Go::kEvaluateFar;
    }
    if (!HasNext(i)) return Go::kAssembly;
  }
}

bool PWaveParse::Run() {
  Go go = (i_ >= v_.jk || B(i_ + 1) < fl_.D1) ? Go::kAssembly : Polarity();
  for (;;) {
    switch (go) {
      case Go::kApexLoop: go = ApexLoop(); break;
      case Go::kPEnd: go = PEndSearch(); break;
      case Go::kApexFromEnd: go = ApexFromEnd(); break;
      case Go::kOnset: go = OnsetSearch(); break;
      case Go::kEarlierWave: go = EarlierWave(); break;
      case Go::kSearch: go = Search(); break;
      case Go::kEvaluate: go = Evaluate(false); break;
      case Go::kEvaluateFar: go = Evaluate(true); break;
      case Go::kAfterHump: go = AfterHump(); break;
      case Go::kAssembly: return true;
      case Go::kFail: return false;
    }
  }
}

}  // namespace

void LeftFlankRules(int v, int lead) {
  if (Pt(1) != 0) return;
  FlankApproxState& fl = Flank();
  const FlankApproxState& t = fl;
  const RecognitionContext& ctx = RecogCtx();
  const int psl = ctx.PSearchLimit;
  const auto absA = [&t](int k) { return std::abs(t.A[k]); };
  // 1. Angle tolerance, tighter right after the search limit.
  int tol = 5;
  if (psl >= 1 && t.B[v] - psl >= 15 && v < kMaxVertices &&
      ((t.B[v + 1] > 0 && psl - t.B[v + 1] < 11) || psl - fl.D1 <= 10))
    tol = 3;
  // 2. The segment angle and whether the vertex lies far from the QRS onset.
  const int a = absA(v), dv = t.D[v];
  const bool far = Pt(6) - t.B[v] > 47 || Pt(6) - fl.D1 > 57;
  const bool flatter = absA(v - 1) / 1.6 >= a;  // the segment right of v was steeper
  bool onset = false;
  if (v < t.jk && t.B[v + 1] > 0) {  // 3. with a next vertex
    const int n = Pt(6) - t.B[v + 1];
    const int nb = t.B[v + 1];
    if (Pt(6) - t.B[v] >= 75 && n >= 87) {
      onset = a <= tol + 2 && dv > 10;
    } else {
      onset = (a <= tol && dv > 10 &&
               (absA(v + 1) < tol || n > 62 || Pt(4) - nb > 20 || Pt(3) - nb > 20 || Pt(2) - nb > 20)) ||
              (a <= tol && (std::abs(t.H[v]) < 3 || (dv == 10 && n > 52)) && std::abs(t.A[v] - t.A[v - 1]) > 13 &&
               (absA(v + 1) < 7 || (absA(v + 1) < 15 && n > 52 && dv > 9))) ||
              (flatter && dv > 12 && Pt(6) - t.B[v] > 59 && a <= tol + 5);
    }
  } else {  // 4. at the last vertex
    onset = (a <= tol && (dv > 10 || far)) || (a <= tol + 2 && dv > 12 && far) || (flatter && dv > 12 && far);
  }
  if (!onset) return;
  Pt(1) = t.B[v];
  // 5. Re-anchor the base line at the QRS onset; heights of points 1 to 6 on it.
  if (fl.D1 < Pt(6)) {
    fl.BaseX = Pt(6);
    fl.BaseY = SigAt(lead, Pt(6));
  }
  fl.BaseSlope = SlopeOf(fl.D1, fl.ValD1, fl.BaseX, fl.BaseY);
  for (int k = 1; k <= 6; ++k) Ht(k) = BaseHeight(lead, Pt(k));
  // 6. No wave stands out above the onset.
  if (Pt(2) == 0 && std::abs(Ht(4)) < Ht(1) + 2 && std::abs(Ht(3)) < Ht(1) + 2) {
    if ((psl > 0 && Pt(1) < psl - 10) || (std::abs(Ht(4)) + 2 < Ht(1) && std::abs(Ht(3)) + 2 < Ht(1))) {
      Pt(1) = 0;
      return;
    }
    const int rqo = ctx.RowQrsOnset;
    if (std::abs(t.H[v]) >= std::abs(Ht(1)) || std::abs(rqo - Pt(6)) < 2 || Pt(4) >= NearestValidSample(lead, rqo) ||
        (rqo >= Pt(9) && rqo >= Pt(11)))
      return;
    // The lead's QRS onset moves to the row's.
    Pt(6) = NearestValidSample(lead, rqo);
    if (Pt(5) >= Pt(6)) Pt(5) = 0;
    if (Pt(6) >= Pt(7)) Pt(7) = 0;
    if (Pt(8) < Pt(6)) Pt(8) = Pt(6);
    if (Pt(9) < Pt(6)) {
      Pt(9) = Pt(11);
      Pt(10) = Pt(11) = 0;
      Shape(3) = 0;
    }
    return;
  }
  // 7. A long segment on the P side of the onset ends the wide search.
  if (t.D[v - 1] > 44) RefRules().PWideSearch = 0;
}

void RecognizePWave(std::int16_t& cursor, int row, int lead, int cycle) {
  AnalysisGlobals& g = Glob();
  g.WorkInt1 = 8;
  g.WorkInt2 = 20;
  g.WorkInt3 = 5;
  g.WorkInt5 = 14;
  Shape(1) = 1;
  PWaveJob job{cursor, row, lead, cycle};
  if (!PWaveParse(job).Run()) {
    job.Fail();
    return;
  }
  AssemblePWave(job);
}

}  // namespace veltrum
