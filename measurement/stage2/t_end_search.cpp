#include "measurement/stage2/t_end_search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/cut_out_signal.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage2/repol_stage_state.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kStep = 5;  // slopes are taken over five samples, the spacing of the block centres

// The isoline line of a lead in the current cycle: heights are measured above it.
struct Isoline {
  int q0 = 0;
  int y0 = 0;
  float slope = 0;  // kept as the 32-bit scratch real of the stage
};

std::int16_t To16(int v) { return static_cast<std::int16_t>(v); }

class TEndSearch {
 public:
  TEndSearch(int row, int k)
      : a_(Arrays()), g_(Glob()), st_(RepolState()), row_(row), k_(k), x6_(a_.X6[row][k]),
        hasNext_(k < a_.Cikl[row] && a_.X6[row][k + 1] > 0), spr_(g_.SamplesPerRow) {}

  void Run();

 private:
  int Next() const { return a_.X6[row_][k_ + 1]; }
  int S(int lead, int i) const { return PaddedSample(a_.Sig[lead], i); }
  bool Blank(int lead, int i) const { return S(lead, i) == kBlankSample; }
  int D(int lead, int i) const { return S(lead, i + kStep) - S(lead, i); }
  int H(int lead, const Isoline& iso, int i) const {
    return S(lead, i) - iso.y0 - RoundHalfEven((i - iso.q0) * static_cast<double>(iso.slope));
  }
  int Lead(int column) const { return LeadOfColumn(row_, column, g_.LeadsPerRow); }
  int NormSamples(double f) const { return RoundHalfEven(f * a_.QTNorm * 250); }

  bool PrematureBeatOnT();
  void ClearLeadValues();
  Isoline LineOf(int lead) const;
  void TurningPoints(int lead, const Isoline& iso);
  void ChooseApex(int lead, Isoline& iso);
  void ApexFromTurningPoints(int lead, const Isoline& iso);
  void CheckPolarity(int lead, Isoline& iso, int& maxJt);
  void TrackTSlope(int lead, const Isoline& iso);
  bool Flattened(int s, int d, int m) const;
  void AgreeAcrossLeads(int n, int& lastT);
  void CommonWindow(int t);
  void Finish();

  AnalysisArrays& a_;
  AnalysisGlobals& g_;
  RepolStageState& st_;
  const int row_, k_, x6_;
  const bool hasNext_;
  const int spr_;
  int qt_ = 0, j0_ = 0, maxJt_ = 0;
  int xt_ = 0;
};

// Step 2: a QRS on the T wave of a ventricular or interpolated cycle, close after it. The T end is where
// the raw signal of each lead first comes back nearest the level of this cycle's onset.
bool TEndSearch::PrematureBeatOnT() {
  const bool ectopic = a_.Eks[row_][k_] == 4 || a_.Arit[row_][k_] == 7;
  if (!ectopic || Next() >= qt_ || a_.RR[row_][k_] >= 120) return false;
  int sum = 0;
  for (int c = 1; c <= g_.LeadsPerRow; ++c) {
    const LeadBuffer& x = g_.AnalysisECG[Lead(c)];
    const int v = x[x6_];
    int best = INT_MAX, offset = 0;
    for (int j = Next(); j <= qt_; ++j)
      if (std::abs(PaddedSample(x, j) - v) < best) best = std::abs(PaddedSample(x, j) - v), offset = j - x6_;
    sum += offset;
  }
  xt_ = x6_ + RoundHalfEven(static_cast<double>(sum) / g_.LeadsPerRow);
  a_.X6[row_][k_ + 1] = To16(xt_);
  return true;
}

void TEndSearch::ClearLeadValues() {
  for (TLeadValue* v : {&st_.jpol, &st_.jotr, &st_.hpol, &st_.hotr, &st_.jw, &st_.hw, &st_.jt, &st_.jt2, &st_.hs, &st_.hd})
    v->Fill(0);
}

Isoline TEndSearch::LineOf(int lead) const {
  Isoline iso;
  iso.q0 = NearestUnblanked(lead, x6_ - 3);
  iso.y0 = S(lead, iso.q0);
  if (hasNext_) {
    const int q1 = NearestUnblanked(lead, Next() - 3);
    if (q1 != iso.q0) iso.slope = static_cast<float>(static_cast<double>(S(lead, q1) - iso.y0) / (q1 - iso.q0));
  }
  return iso;
}

// Step 6: the highest maximum and the lowest minimum between j0 and x11, walking the unblanked samples.
void TEndSearch::TurningPoints(int lead, const Isoline& iso) {
  std::int16_t &jpol = st_.jpol[lead], &hpol = st_.hpol[lead], &jotr = st_.jotr[lead], &hotr = st_.hotr[lead];
  const int x11 = st_.x11;
  int s = 0;
  for (int i = j0_; i < x11; ++i) {
    if (Blank(lead, i)) continue;
    if (s == 0) {
      const int d = S(lead, i) - S(lead, i - 10);
      s = d > 2 ? 1 : (d < -2 ? -1 : 0);
      continue;
    }
    const int d = D(lead, i);
    if (s * d < 0) {
      const int h = H(lead, iso, i);
      const bool recorded = jpol > 0 || jotr > 0;
      const bool smaller = s > 0 ? std::abs(h) <= std::abs(hotr) : std::abs(h) <= std::abs(hpol);
      if (recorded && i > qt_ + 14 && hasNext_ && i > Next() - 55 && smaller) break;
      if (s > 0 && (jpol == 0 || h > hpol)) jpol = To16(i), hpol = To16(h);
      if (s < 0 && (jotr == 0 || h < hotr)) jotr = To16(i), hotr = To16(h);
      s = -s;
      continue;
    }
    const bool flat = x11 - i < 50 && i < 2485 && !Blank(lead, i + 5) && !Blank(lead, i + 10) && !Blank(lead, i + 15) &&
                      std::abs(D(lead, i)) < 3 && std::abs(D(lead, i + 5)) < 3 && std::abs(D(lead, i + 10)) < 3;
    if (flat && (hotr > 20 || hpol > 20 || x11 - i < 25)) break;
  }
  g_.WorkSign = static_cast<std::int16_t>(s);
}

// Step 7: the later turning point is the apex; its slope is tracked to the T end.
void TEndSearch::ChooseApex(int lead, Isoline& iso) {
  const int jpol = st_.jpol[lead], jotr = st_.jotr[lead];
  if (jpol == 0 && jotr == 0) return;
  if (jpol > jotr) {
    st_.jw[lead] = st_.jpol[lead], st_.hw[lead] = st_.hpol[lead], g_.WorkSign = 1;
  } else {
    st_.jw[lead] = st_.jotr[lead], st_.hw[lead] = st_.hotr[lead], g_.WorkSign = -1;
  }
  if (jpol == 0 || jotr == 0) {
    if (st_.jw[lead] > 0) TrackTSlope(lead, iso);
    return;
  }
  TrackTSlope(lead, iso);
  if (st_.jt[lead] == 0 && st_.jt2[lead] == 0) ApexFromTurningPoints(lead, iso);
  else CheckPolarity(lead, iso, maxJt_);
}

// Step 7 without a tracked candidate: one turning point becomes the T end, the other (or an earlier
// extreme found again by stepping back) the apex.
void TEndSearch::ApexFromTurningPoints(int lead, const Isoline& iso) {
  std::int16_t &jpol = st_.jpol[lead], &hpol = st_.hpol[lead], &jotr = st_.jotr[lead], &hotr = st_.hotr[lead];
  std::int16_t &jw = st_.jw[lead], &hw = st_.hw[lead], &jt = st_.jt[lead], &hs = st_.hs[lead];
  const bool maxLater = jpol > jotr;
  const int sign = maxLater ? 1 : -1;  // +1: the maximum is the later point
  const int hLater = maxLater ? hpol : hotr, hEarlier = maxLater ? hotr : hpol;
  std::int16_t& jLater = maxLater ? jpol : jotr;
  std::int16_t& jEarlier = maxLater ? jotr : jpol;
  std::int16_t& hEarlierRef = maxLater ? hotr : hpol;
  if (std::abs(hLater) < std::abs(hEarlier)) {
    // The deeper earlier extreme is the apex, the later one the T end.
    jt = jLater;
    jLater = 0;
    jw = jEarlier, hw = hEarlierRef;
    g_.WorkSign = static_cast<std::int16_t>(-sign);
    hs = To16(S(lead, jw) - S(lead, jt));
    return;
  }
  if (jEarlier <= qt_ - 10) return;
  // The earlier extreme is the T end; the apex is searched again before it.
  jt = jEarlier;
  jEarlier = 0;
  hs = To16(S(lead, jw) - S(lead, jt));
  int p = jt - 10;
  while (p > j0_ && sign * (S(lead, p - 5) - S(lead, p)) > 0) p -= kStep;
  jLater = To16(p);
  std::int16_t& hLaterRef = maxLater ? hpol : hotr;
  hLaterRef = To16(H(lead, iso, p));
  jw = jLater, hw = hLaterRef;
}

// Step 7 with a tracked candidate: a small positive apex after a deep minimum, or a negative apex whose
// end does not come back up, switches the polarity and is tracked again.
void TEndSearch::CheckPolarity(int lead, Isoline& iso, int& maxJt) {
  const int jpol = st_.jpol[lead], hpol = st_.hpol[lead], jotr = st_.jotr[lead], hotr = st_.hotr[lead];
  const int jt = st_.jt[lead], jw = st_.jw[lead], hs = st_.hs[lead], hd = st_.hd[lead];
  bool switched = false;
  if (jpol > jotr) {
    const bool lastOrNear = k_ == a_.Cikl[row_] || Next() - 65 <= jpol || hs < 5;
    if (hs <= 20 && hpol <= -hotr / 2.0 && lastOrNear) {
      st_.jw[lead] = To16(jotr), st_.hw[lead] = To16(hotr), g_.WorkSign = -1;
      switched = true;
    }
  } else {
    if (jt > jw) iso.slope = static_cast<float>(-static_cast<double>(hs) / (jt - jw));
    const int rise = -hs - hd;
    if (hd > -hs / 2.0 || (rise < 10 && (0.2 * hpol > rise || iso.slope < 0.4)) || (rise < 5 && 0.5 * hpol > rise)) {
      st_.jw[lead] = To16(jpol), st_.hw[lead] = To16(hpol), g_.WorkSign = 1;
      switched = true;
    } else {
      maxJt = std::max(maxJt, jt);
    }
  }
  if (switched && st_.jw[lead] > 0) TrackTSlope(lead, iso);
}

bool TEndSearch::Flattened(int s, int d, int m) const {
  if (s * d >= 0) return true;
  static constexpr std::pair<int, double> kPairs[] = {{3, 1.6}, {4, 1.5}, {5, 1.4}, {6, 1.3}};
  for (const auto& [limit, part] : kPairs)
    if (s * d > -limit && s * (d - m) > std::abs(m) / part) return true;
  return false;
}

// The tracker: steepest descent after the apex, then the first place where the slope flattens near the
// isoline is the T end jt; the end of the following flat run is the second candidate jt2.
void TEndSearch::TrackTSlope(int lead, const Isoline& iso) {
  std::int16_t &jt = st_.jt[lead], &jt2 = st_.jt2[lead], &hs = st_.hs[lead], &hd = st_.hd[lead];
  const int s = g_.WorkSign, hw = st_.hw[lead], x22 = st_.x22;
  // Step 1: steepest descent.
  int i = st_.jw[lead], m = 0, d = 0;
  for (;; i += kStep) {
    if (i > x22 - 5) return;
    d = D(lead, i);
    if (s * d > s * m) break;
    m = d;
  }
  // Step 2: flattening.
  for (bool stop = false; i <= x22 + 5 && !stop;) {
    if (Flattened(s, d, m)) {
      const int ht = H(lead, iso, i);
      const int sh = s * ht;
      if (std::abs(ht) < std::abs(hw) && ((sh < 25 && sh < 0.2 * s * hw) || sh < 10 || s * d > -3)) jt = To16(i);
      stop = (sh < 10 && sh < 0.2 * s * hw) || sh < 5 || s * d > -3;
    }
    if (!stop) {
      i += kStep;
      d = D(lead, i);
    }
  }
  if (jt <= 0) return;
  hs = To16(S(lead, st_.jw[lead]) - S(lead, jt));
  if (jt > qt_ && s * d > 0) {
    jt2 = jt;
    hd = 0;
    return;
  }
  if (jt < x22 && jt + 15 < spr_ - 5 && hasNext_ && Next() > jt + 15) hd = To16(std::max(0, S(lead, jt) - S(lead, jt + 15)));
  // Step 6: the second candidate ends the run of similar slopes after jt.
  i += kStep;
  int p = d;
  m = d;
  d = D(lead, i);
  while (jt2 == 0 && i <= x22 + 5) {
    const bool goOn = (std::abs(d - p) < 3 && std::abs(d) <= std::abs(m) + 2) ||
                      (p > 2 && d > -2 && std::abs(d) < std::abs(p)) || (p < -2 && d < 2 && std::abs(d) < std::abs(p));
    if (!goOn) {
      jt2 = To16(i);
      break;
    }
    i += kStep;
    p = d;
    d = D(lead, i);
  }
  if (jt2 == 0) jt2 = st_.x22;
  if (jt > jt2) std::swap(jt, jt2);
}

// Step 9: the T end of the lead that most other leads' windows agree with, for falling thresholds of
// the T amplitude; lastT receives the last threshold used.
void TEndSearch::AgreeAcrossLeads(int n, int& lastT) {
  auto candidate = [&](int lead, int t) { return st_.jt[lead] > 0 && std::abs(st_.hs[lead]) > t; };
  auto agree = [&](int l1, int l2) {
    return (st_.jt[l1] - 5 <= st_.jt[l2] && st_.jt[l2] <= st_.jt2[l1]) ||
           (st_.jt[l2] - 5 <= st_.jt[l1] && st_.jt[l1] <= st_.jt2[l2]);
  };
  for (int t = 40; t >= 5; t -= 5) {
    lastT = t;
    int best = 0;
    for (int c = 1; c <= g_.LeadsPerRow; ++c) {
      const int l = Lead(c);
      if (!candidate(l, t)) continue;
      int count = 0;
      for (int c2 = 1; c2 <= g_.LeadsPerRow; ++c2) {
        const int l2 = Lead(c2);
        if (l2 != l && candidate(l2, t) && agree(l, l2)) ++count;
      }
      const int jt = st_.jt[l];
      if (count > best) {
        best = count, xt_ = jt;
      } else if (count == best && xt_ < jt) {
        xt_ = jt;
      } else if (count > 0 && count < best && count >= best / 1.5 && hasNext_ && Next() - 55 > jt && xt_ < jt) {
        best = count, xt_ = jt;
      } else if (count == 0 && best == 0 && xt_ <= jt) {
        xt_ = jt;
      }
    }
    if (best > 0 && best > n / 3.0) return;
  }
}

// Step 10: the latest T end inside the window that the agreeing candidates share.
void TEndSearch::CommonWindow(int t) {
  int lo = 0, hi = 2700;
  for (int c = 1; c <= g_.LeadsPerRow; ++c) {
    const int l = Lead(c);
    if (st_.jt[l] <= 0 || std::abs(st_.hs[l]) <= t) continue;
    if (xt_ - 5 <= st_.jt[l] && xt_ <= st_.jt2[l]) lo = std::max<int>(lo, st_.jt[l]), hi = std::min<int>(hi, st_.jt2[l]);
  }
  if (hi <= lo) return;
  const int low = lo;
  for (int c = 1; c <= g_.LeadsPerRow; ++c) {
    const int l = Lead(c);
    if (st_.jt[l] > 0 && std::abs(st_.hs[l]) > 5 && st_.jt[l] > low && st_.jt[l] <= hi) lo = std::max<int>(lo, st_.jt[l]);
  }
  xt_ = lo;
}

// Step 12: the QT, or a fallback T end in the row's last lead without one.
void TEndSearch::Finish() {
  if (xt_ > 0) {
    a_.Xt[row_][k_] = To16(xt_);
    st_.CycleQT[row_][k_] = To16(xt_ - x6_);
    return;
  }
  st_.x11 = To16(std::min(x6_ + NormSamples(1.2), static_cast<int>(st_.x22)));
  a_.Xt[row_][k_] = To16(NearestUnblanked(Lead(g_.LeadsPerRow), st_.x11));
}

void TEndSearch::Run() {
  // Step 1: the expected T end and the end of the T end search.
  qt_ = x6_ + NormSamples(1.0);
  st_.x22 = To16(std::min(x6_ + NormSamples(1.2) + 35, spr_ - 5));
  // Step 2: the next QRS starts before the search would end.
  if (hasNext_ && Next() - 5 < st_.x22) {
    if (PrematureBeatOnT()) return Finish();
    st_.x22 = To16(Next() - 5);
  }
  // Step 3: the end of the apex search.
  st_.x11 = To16(x6_ + NormSamples(1.2) + 20);
  if (st_.x11 > spr_ - 5 && a_.Eks[row_][k_] < 4) {
    a_.Eks[row_][k_] = 3;
    return;
  }
  if (st_.x11 > st_.x22 - 10) st_.x11 = To16(st_.x22 - 10);
  // Step 4: where the T search starts.
  j0_ = a_.QrsEnd[row_][k_] > 0 ? a_.QrsEnd[row_][k_] + 10 : x6_ + NormSamples(0.4);
  // Steps 5 to 7: every lead's T end window.
  ClearLeadValues();
  maxJt_ = 0;
  for (int c = 1; c <= g_.LeadsPerRow; ++c) {
    const int lead = Lead(c);
    Isoline iso = LineOf(lead);
    TurningPoints(lead, iso);
    ChooseApex(lead, iso);
  }
  // Steps 8 to 11: agreement of the leads.
  int n = 0;
  for (int c = 1; c <= g_.LeadsPerRow; ++c) n += st_.jt[Lead(c)] > 0;
  if (n > 0) {
    int lastT = 5;
    AgreeAcrossLeads(n, lastT);
    CommonWindow(lastT);
    if (xt_ < maxJt_) xt_ = maxJt_;
  }
  Finish();
}

}  // namespace

void FindTEndQT(int row, int cycle) { TEndSearch(row, cycle).Run(); }

}  // namespace veltrum
