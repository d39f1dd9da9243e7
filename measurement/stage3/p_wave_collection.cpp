// CollectPWaves: every P-like wave along the left polyline from the QRS onset back to the window end,
// measured and kept when clear; from that list the P wave may be replaced, a blocked P recorded, a wave
// at the previous cycle's end left to that cycle as its U wave, and the P-sequence code (shape 9) set.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kMaxWaves = 10;

struct Selected {
  int cand = 0;   // candidate index 1..n
  int start = 0;  // sample where the wave starts
};

class PWaveCollection {
 public:
  PWaveCollection(int row, int lead, int cycle)
      : row_(row), lead_(lead), cycle_(cycle), v_(Flank()), a_(Arrays()), d1Orig_(RecogCtx().D1Orig) {}
  void Run();

 private:
  void ReferenceWave();
  bool Collect();
  int ScanWindow(int n, int& j) const;
  void Measure();
  bool LargestAndCycle1Drop();
  void DropWeak();
  void ReplaceByFirstSelected();
  bool TwoWaves();
  void Sequence();
  void TraceSelected() const;

  int A(int k) const { return v_.A[k]; }
  int B(int k) const { return v_.B[k]; }
  int D(int k) const { return v_.D[k]; }
  int Sig(int x) const { return SigAt(lead_, x); }
  int F(int x) const { return EcgAt(lead_, x); }
  /// Height of a vertex in the trough steps: at its apex when set, else at the vertex.
  int TroughPos(int j) const { return v_.Bwer[j] > 0 ? v_.Bwer[j] : B(j); }
  int HeightAt(int pos) const { return Sig(pos) - v_.BaseY; }
  int Amp(const Selected& s) const { return amp_[s.cand]; }
  int Width(const Selected& s) const { return width_[s.cand]; }
  int Apex(const Selected& s) const { return B(vert_[s.cand]); }
  double PrevT(int param) const { return a_.C3[lead_][cycle_ - 1][param]; }

  const int row_, lead_, cycle_;
  const FlankApproxState& v_;
  const AnalysisArrays& a_;
  const int d1Orig_;
  std::array<int, kMaxWaves + 1> vert_{}, amp_{}, width_{};
  int n_ = 0;
  std::array<Selected, kMaxWaves> sel_{};
  int nSel_ = 0;
  int largest_ = 0;  // M of step 6
};

// Step 1: amplitude a(0) and width w(0) of the present P wave.
void PWaveCollection::ReferenceWave() {
  std::int16_t& s = Glob().WorkSign;
  if (s < 1 && Pt(3) == 0) {
    int m = Pt(1);
    for (int x = Pt(1) - 1; x >= Pt(1) - 20 && x > B(v_.jk); --x)
      if (Sig(x) > Sig(m)) m = x;
    amp_[0] = Sig(m) - Sig(Pt(4));
    width_[0] = 2 * Pt(4) - 2 * m;
  } else if (s < 1) {
    width_[0] = Pt(4) - Pt(1);
    amp_[0] = RoundHalfEven(Param(1) + Param(2));
    s = 1;  // counts as positive from here on
  } else if (Pt(3) == 0) {
    if (Pt(5) == 0) {
      width_[0] = Pt(6) - Pt(1);
      amp_[0] = Sig(Pt(4)) - Sig(Pt(1));
    } else {
      width_[0] = Pt(5) - Pt(1);
      amp_[0] = RoundHalfEven((Sig(Pt(4)) - Sig(Pt(1)) + Sig(Pt(4)) - Sig(Pt(5))) / 2.0);
    }
  } else {
    amp_[0] = RoundHalfEven(Param(1) + Param(2));
    width_[0] = (Pt(5) != 0 ? Pt(5) : Pt(6)) - Pt(3);
  }
  if (cycle_ > 1 && amp_[0] < a_.PAmpInT[lead_][cycle_ - 1]) amp_[0] = a_.PAmpInT[lead_][cycle_ - 1];
}

// One window of step 3 from vertex j on: the highest falling-side vertex after the window's first low,
// far enough left of candidate n or higher than it. Returns it (0 = none); j is left after the window.
int PWaveCollection::ScanWindow(int n, int& j) const {
  const int from = B(vert_[n]);
  int lowest = 900, highest = -900, found = 0;
  for (int t = 50;; t += 15) {
    for (; j <= v_.jk && B(j) > from - t; ++j) {
      if (v_.Biz[j] == 0 && v_.Bwer[j] == 0) continue;
      const int h = HeightAt(v_.Bwer[j] > 0 ? v_.Bwer[j] : v_.Biz[j]);
      if (found == 0 && h < lowest) {
        lowest = h;
        continue;
      }
      if (A(j) <= 0 && h > highest && (from - B(j) > 24 || h > amp_[n])) {
        found = j;
        highest = h;
      }
    }
    if (found != 0 || j > v_.jk) return found;
  }
}

// Steps 2 and 3: the candidates v(1..n) from the QRS onset leftwards. False when there is no start.
bool PWaveCollection::Collect() {
  int start = 0;
  for (int j = 2; j <= v_.jk && start == 0; ++j)
    if (TroughPos(j) <= Pt(6)) start = j;
  if (start == 0) return false;
  vert_[0] = start;
  n_ = 0;
  for (;;) {
    int j = n_ == 0 ? start : vert_[n_] + 1;
    const int top = ScanWindow(n_, j);
    if (top == 0) break;
    if (top == v_.jk && A(v_.jk) > 0) break;  // (cannot hold: a candidate segment falls)
    ++n_;
    vert_[n_] = top;
    amp_[n_] = HeightAt(v_.Bwer[top] > 0 ? v_.Bwer[top] : v_.Biz[top]);
    if (n_ > 1 && B(vert_[n_ - 1]) - B(top) < 25) {  // too close: it replaces the previous one
      vert_[n_ - 1] = top;
      amp_[n_ - 1] = amp_[n_];
      --n_;
    }
    if (n_ >= kMaxWaves || vert_[n_] >= v_.jk) break;
  }
  return true;
}

// Step 4: troughs either side, amplitude and width of each candidate; the clear ones are selected.
void PWaveCollection::Measure() {
  nSel_ = 0;
  for (int k = 1; k <= n_; ++k) {
    const int apex = B(vert_[k]);
    int r = 0, hr = 900;
    for (int j = vert_[k] - 1; j > vert_[k - 1] && B(j) - apex <= 49; --j)
      if (HeightAt(TroughPos(j)) < hr) {
        hr = HeightAt(TroughPos(j));
        r = TroughPos(j);
      }
    if (r == 0) continue;
    int l = apex, hl = 900;
    if (k == n_ && apex - d1Orig_ < 38) {
      l = d1Orig_;
      hl = HeightAt(d1Orig_);
    }
    const int last = k < n_ ? vert_[k + 1] - 1 : v_.jk;
    for (int j = vert_[k] + 1; j <= last && apex - B(j) <= 49; ++j)
      if (HeightAt(TroughPos(j)) < hl) {
        hl = HeightAt(TroughPos(j));
        l = TroughPos(j);
      }
    if (hl == 900) hl = amp_[k];
    int& amp = amp_[k];
    if (l - d1Orig_ < 15 && Sig(l) > Sig(r) && l > 10) {  // the wave starts on the previous cycle's falling end
      if (cycle_ > 1 && PrevT(14) > PrevT(13) && Sig(l - 5) < Sig(l) - 1 && Sig(l - 10) < Sig(l - 5) - 1)
        amp = 0;
      else if (cycle_ > 1 && PrevT(13) > 1 && 3 * amp < 10 * PrevT(13))
        amp -= hr;
      else
        amp = amp - hl >= 4 ? amp - RoundHalfEven((hr + hl) / 2.0) : 0;
    } else {
      amp = Sig(l) < Sig(r) ? amp - hr : amp - RoundHalfEven((hr + hl) / 2.0);
    }
    width_[k] = r - l;
    const int w = width_[k], a1 = amp_[1];
    if (w > 10 && amp / double(w) > 0.08 && (amp > a1 / 1.5 || (amp > a1 / 2.0 && amp > 5)) && nSel_ < kMaxWaves)
      sel_[nSel_++] = {k, l};
  }
}

void PWaveCollection::TraceSelected() const {
  if (Glob().TraceStage3b <= 0) return;
  std::string line = Ansi("Зубцы Р ");
  for (int k = 0; k < nSel_; ++k) line += std::to_string(Apex(sel_[k])) + "    ";
  FDebug().AddLine(line);
}

// Steps 5 and 6: the log line and the largest amplitude; in cycle 1 a dominant wave that is not the
// first is dropped. False when fewer than two waves remain.
bool PWaveCollection::LargestAndCycle1Drop() {
  for (;;) {
    if (nSel_ < 2) return false;
    TraceSelected();
    int place = 0;
    largest_ = Amp(sel_[0]);
    for (int k = 1; k < nSel_ - 1; ++k)
      if (Amp(sel_[k]) > largest_) {
        largest_ = Amp(sel_[k]);
        place = k;
      }
    const Selected& last = sel_[nSel_ - 1];
    if (cycle_ > 1 && Apex(last) - a_.Xt[row_][cycle_ - 1] > 25 && Amp(last) > largest_) {
      largest_ = Amp(last);
      place = nSel_ - 1;
    }
    if (cycle_ != 1 || largest_ <= 35 || place == 0) return true;
    std::copy(sel_.begin() + place + 1, sel_.begin() + nSel_, sel_.begin() + place);
    --nSel_;
  }
}

// Step 7: weak waves out.
void PWaveCollection::DropWeak() {
  const double m = largest_;
  int kept = 0;
  for (int k = 0; k < nSel_; ++k) {
    const double a = Amp(sel_[k]);
    const bool weak = a <= 5 && (a < 4 || a / Width(sel_[k]) < 0.2 || m / 3 >= a) && a <= m / 1.5;
    if (!weak) sel_[kept++] = sel_[k];
  }
  nSel_ = kept;
}

// Step 8: a clear wave further left, where the present P wave is small, becomes the P wave.
void PWaveCollection::ReplaceByFirstSelected() {
  if (nSel_ == 0 || sel_[0].cand == 1) return;
  const Selected& f = sel_[0];
  const int amp = Amp(f), w = Width(f);
  if (!(Pt(4) - Apex(f) > 25 && 9 < w && w < 42 && Param(3) < 4 && 3 * Param(3) < amp)) return;
  Pt(1) = f.start;
  Pt(2) = Pt(3) = Pt(5) = 0;
  Pt(4) = Apex(f);
  Glob().WorkSign = 1;
  Param(1) = amp;
  Param(2) = 0;
  Param(3) = Param(1);
  Param(24) = w;
  Param(25) = Pt(6) - Pt(1);
}

// Step 9 with exactly two waves: the left one may be the previous cycle's U wave, a blocked P, a close
// second P, or the P wave itself. True when the operation ends here.
bool PWaveCollection::TwoWaves() {
  const int jk = v_.jk, trem = a_.Trem[lead_];
  const int k1 = vert_[sel_[0].cand], k2 = vert_[sel_[1].cand];
  const int p = B(k2);
  int o = 0;  // onset of the left wave
  for (int j = k2 + 1; j <= jk && o == 0; ++j) {
    if (A(j) < A(j - 1) || (j < jk && D(j) <= 10 && A(j + 1) < A(j - 1))) continue;
    if (A(j) >= -4 || (A(j) >= -6 && (D(j) > 10 || A(j) - A(j - 1) > 15))) o = B(j);
  }
  if (o == 0) o = d1Orig_;
  int z = 0;  // its end
  for (int j = k2 - 2; j >= k1 - 1 && z == 0; --j) {
    if (A(j) > A(j + 1) || (j > k1 - 1 && D(j) <= 10 && A(j - 1) > A(j + 1))) continue;
    if (A(j) < 5 || (A(j) < 7 && (D(j) > 10 || A(j + 1) - A(j) > 15))) z = B(j + 1);
  }
  if (z == 0) z = B(k1 - 1);
  int a = o - d1Orig_ < 15 && F(z) < F(o) ? F(p) - F(z) - trem : F(p) - RoundHalfEven((F(z) + F(o)) / 2.0) - trem;
  const double q = z > o ? a / double(z - o) : 0;  // no width: no slope
  const int u = B(k1) - p;
  if ((u > 110 && q < 0.15) || q < 0.12) return true;
  if (cycle_ > 1) {
    const auto& prev = a_.RefPts[lead_][cycle_ - 1];
    if (prev[19] == 0 || prev[19] >= o) {
      const int L = prev[18] > 0 ? prev[18] : (prev[20] > 0 ? prev[20] : d1Orig_);
      if (L + 20 >= o) {
        if (q < 0.2) return true;  // the previous cycle's U wave
        if (o - L < 15 && q < 0.5) {
          if (z - o > 45) return true;
          a = F(p) - F(z) - trem;
          const double tPlus = PrevT(13), tMinus = PrevT(14);
          const bool largeAgainstT = (tPlus >= tMinus && 3.5 * a > 10 * tPlus) || (tMinus >= tPlus && 2 * a > 10 * tMinus);
          if (!(Sig(z) + 5 < Sig(o) || largeAgainstT)) {
            if (p - L < 26 || (u > 60 && p - L < 31) || (u > 75 && p - L <= 35)) return true;
            if (width_[1] > 20 && amp_[1] > 10 && q < 0.6 && z - o > 1.4 * width_[1] &&
                !(z - o < 60 && q >= 0.35 && amp_[2] == 1.5 * amp_[1]))
              return true;
          }
        }
      }
    }
  }
  if (a > 5 && u > 42 && a > 2 * trem) {
    const int a1 = Amp(sel_[0]), w1 = Width(sel_[0]);
    if ((a1 < 4 || (a > 3 * a1 && w1 > 20)) && 9 < z - o && z - o < 42 && p + 25 < Pt(4)) {
      Pt(1) = o;  // the left wave is the P wave
      Pt(2) = Pt(3) = 0;
      Pt(4) = p;
      Pt(5) = z;
      Glob().WorkSign = 1;
      Param(1) = a;
      Param(2) = 0;
      Param(3) = a;
      Param(24) = z - o;
      Param(25) = Pt(6) - Pt(1);
    } else if (u <= 60) {
      Shape(9) = 5;
    } else {  // a P wave that conducted no QRS
      RefRules().BlockedPPos = p;
      RefRules().BlockedPAmp = a;
      Shape(9) = 1;
    }
    return true;
  }
  return false;
}

// Step 9, any number of waves: the P-sequence code from their mean amplitude and width.
void PWaveCollection::Sequence() {
  double ma = 0, mw = 0;
  for (int k = 0; k < nSel_; ++k) {
    ma += Amp(sel_[k]);
    mw += Width(sel_[k]);
  }
  ma /= nSel_;
  mw /= nSel_;
  const int meanW = RoundHalfEven(mw);
  if (ma > 2) Shape(9) = 2;
  if (ma >= 7 && (nSel_ >= 3 || Glob().WorkSign < 0)) Shape(9) = 3;
  if (ma > 15) {
    Shape(9) = 3;
    for (int k = 0; k < nSel_; ++k)
      if (std::abs(Width(sel_[k]) - meanW) >= 20 || std::abs(Amp(sel_[k]) - ma) > ma / 2) {
        Shape(9) = 4;  // irregular waves
        return;
      }
  }
  if ((ma > 15 && meanW > 25) || (ma > 20 && Width(sel_[1]) >= 35)) {
    bool regular = true;
    for (int k = 0; k < nSel_; ++k)
      regular = regular && std::abs(Width(sel_[k]) - meanW) <= 9 && std::abs(Amp(sel_[k]) - ma) <= 0.35 * ma;
    if (regular) Shape(9) = 5;
  }
}

void PWaveCollection::Run() {
  ReferenceWave();
  if (!Collect() || n_ <= 1) return;
  Measure();
  if (!LargestAndCycle1Drop()) return;
  DropWeak();
  ReplaceByFirstSelected();
  if (nSel_ < 2) return;
  if (nSel_ == 2 && TwoWaves()) return;
  Sequence();
}

}  // namespace

void CollectPWaves(int row, int lead, int cycle) {
  if (cycle == 0) return;  // never for the averaged complex
  PWaveCollection(row, lead, cycle).Run();
}

}  // namespace veltrum
