#include "measurement/common/fall_walk.h"
#include "measurement/rpeaks/r_candidate_scan.h"

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

/// The lead copy with reads clamped to the row's samples 1..N: the walks look up to 25 samples before
/// sample 1 and past the record's end, where the recording has nothing.
class LeadView {
 public:
  LeadView() : buf_(Glob().LeadBuf2), last_(std::clamp<int>(Glob().SamplesPerRow, 1, ECGBufLen)) {}
  int operator()(int k) const { return buf_[std::clamp(k, 1, last_)]; }
  int Last() const { return last_; }

 private:
  const LeadBuffer& buf_;
  int last_;
};

/// One candidate while it is examined.
struct Candidate {
  int i = 0;      // apex
  int e = 0;      // S end
  int c = 0;      // onset
  int off = 0;    // QRS end
  int swing = 0;
  int diff = 0;   // onset level minus end level
  int a = 0;      // level-shift class
  bool secondOnsetDone = false;
  bool secondFallDone = false;
};

/// The scan's view of the previous candidate of the lead (prev = candidate n).
struct Scan {
  std::uint8_t mode;
  RScanContext& ctx;
  const LeadView& L;
  AnalysisArrays& t;
  int end;  // RSearchEnd

  bool HasPrev() const { return mode == kScanGap ? (ctx.n >= ctx.slot) : (ctx.n > 0); }
  int Prev(const LeadCyc40& table) const { return table[ctx.lead][ctx.n]; }
};

enum class Next { kApex, kSWalk, kEndWalk, kEndCheck, kMeasures, kReject };

// Step 4: climb to the apex (bounded by the row's last sample); step 5: back down to the S end.
void FindApexAndSEnd(const LeadView& L, Candidate& k) {
  ClimbToTop(L, k.i, k.e, L.Last());
  SettleBottom(L, k.i, k.e);
}

// Step 6: an apex a little earlier and higher wins. False: reject.
bool CorrectApex(const LeadView& L, Candidate& k) {
  for (;;) {
    if (k.i < 5) return false;
    if (L(k.i - 1) > L(k.i)) {
      k.i -= 1;
    } else if (L(k.i - 2) > L(k.i) + 1) {
      k.i -= 2;
    } else if (L(k.i - 3) > L(k.i) + 5) {
      k.i -= 3;
    } else {
      return true;
    }
  }
}

// Step 7.20: the walk continues beyond a preceding positive wave. True: c moved, walk again.
bool SecondOnsetWalk(const LeadView& L, Candidate& k) {
  const int c0 = k.c;
  int c2 = k.c;
  for (;;) {
    if (c2 - 2 < 5) break;
    if (L(c2 - 1) >= L(c2) + 2) { c2 -= 1; continue; }
    if (L(c2 - 2) >= L(c2) + 4) { c2 -= 2; continue; }
    if (c2 - 4 < 5) break;
    if (L(c2 - 3) >= L(c2) + 6) { c2 -= 3; continue; }
    if (L(c2 - 4) >= L(c2) + 8) { c2 -= 4; continue; }
    if (c2 - 5 < 5) break;
    if (L(c2 - 5) >= L(c2) + 8) { c2 -= 5; continue; }
    break;
  }
  if (L(c2) - L(c0) < 8 || c0 - c2 < 2) {
    k.c = c0;
    return false;
  }
  k.c = c2;
  return true;
}

// One pass over the onset rules 7.1 .. 7.20. True: a rule moved c (start the list again).
bool OnsetRule(const Scan& s, Candidate& k) {
  const LeadView& L = s.L;
  int& c = k.c;
  if (c <= 2) return false;
  if (s.HasPrev() && c <= s.Prev(s.t.ST) && c < k.i - 15) return false;
  if (L(c - 1) < L(c) - 2) { c -= 1; return true; }
  if (L(c - 2) < L(c) - 3) { c -= 2; return true; }
  if (c <= 5) return false;
  if (L(c - 3) < L(c) - 6) { c -= 3; return true; }
  if (L(c - 5) < L(c) - 7) { c -= 5; return true; }
  if (c <= 15) return false;
  if (L(c - 10) < L(c) - 10 && L(c - 10) < L(c - 5) - 7) { c -= 5; return true; }
  if (L(c - 15) < L(c) - 15 && (L(c - 15) < L(c - 10) - 10 || L(c - 15) < L(c - 5) - 20)) { c -= 10; return true; }
  if (L(c - 15) < L(c) - 5 && (L(c - 15) < L(c - 10) - 10 || L(c - 15) < L(c - 5) - 12)) { c -= 10; return true; }
  if (c <= 20) return false;
  if (L(c - 20) < L(c) - 10 && L(c - 20) < L(c - 15) - 15 && L(c - 20) > L(k.e) - 5) { c -= 15; return true; }
  if (c <= 22) return false;
  if (L(c - 22) < L(c) - 10 && L(c - 22) < L(c - 17) - 15 && L(c - 22) > L(k.e) - 5) { c -= 17; return true; }
  if (c <= 25) return false;
  if (L(c - 25) < L(c) - 10 && L(c - 25) < L(c - 20) - 15 && L(c - 25) > L(k.e) - 5) { c -= 20; return true; }
  if (L(k.i) - L(c) < 7 || k.i - c < 2) {
    c = k.i;
    return false;
  }
  if (s.ctx.detail == 0 || k.secondOnsetDone) return false;
  k.secondOnsetDone = true;
  return SecondOnsetWalk(L, k);
}

// Step 7: onset walk from the apex.
void WalkOnset(const Scan& s, Candidate& k) {
  k.c = k.i;
  while (OnsetRule(s, k)) {
  }
}

/// First m in from..to with L[m] above the apex; 0 when none.
int FirstAbove(const LeadView& L, int from, int to, int apex) {
  for (int m = from; m <= to; ++m)
    if (L(m) > apex) return m;
  return 0;
}

// A walk limit of step 8: the downstroke ends at the scan limit.
Next SWalkLimit(Candidate& k) {
  if (k.e - k.i < 5) return Next::kReject;
  k.off = k.e;
  return Next::kMeasures;
}

// Step 8: S walk, each move starts the list again.
Next WalkS(const Scan& s, Candidate& k) {
  const LeadView& L = s.L;
  int& e = k.e;
  for (;;) {
    if (e > s.end - 5) return SWalkLimit(k);
    if (L(e + 1) < L(e)) { e += 1; continue; }
    if (L(e + 2) < L(e) - 1) { e += 2; continue; }
    if (L(e + 3) < L(e) - 5) { e += 3; continue; }
    if (e > s.end - 7) return SWalkLimit(k);
    if (s.HasPrev() && (s.Prev(s.t.ST) + 2 >= k.c || k.i - s.Prev(s.t.R) < 65)) return Next::kEndWalk;
    if (L(e + 5) < L(e) - 6) { e += 5; continue; }
    if (L(e + 7) < L(e) - 10) { e += 5; continue; }
    if (e > s.end - 11) return SWalkLimit(k);
    if (L(e + 5) > L(k.i)) return Next::kEndWalk;
    if (L(e + 10) < L(e) - 10 && L(e + 10) < L(e + 5) - 7) {
      if (const int m = FirstAbove(L, e, e + 9, L(k.i)); m > 0) {
        k.i = m;
        e += 10;
        return Next::kApex;
      }
      e += 5;
      continue;
    }
    if (e > s.end - 16) return SWalkLimit(k);
    if (L(e + 10) > L(k.i)) return Next::kEndWalk;
    const bool deepFall = L(e + 15) < L(e) - 15 && (L(e + 15) < L(e + 10) - 10 || L(e + 15) < L(e + 5) - 20);
    const bool lateFall = L(e + 15) < L(e) - 5 && L(e + 15) < L(e + 10) - 20;
    if (deepFall || lateFall) {
      if (const int m = FirstAbove(L, e, e + 14, L(k.i)); m > 0) {
        k.i = m;
        e += 15;
        return Next::kApex;
      }
      e += 10;
      continue;
    }
    return Next::kEndWalk;
  }
}

// Step 9: end walk from the S end, each move starts the list again.
Next WalkEnd(const Scan& s, Candidate& k) {
  const LeadView& L = s.L;
  int& off = k.off;
  off = k.e;
  for (;;) {
    if (off > s.end - 5) return Next::kMeasures;
    if (L(off + 1) > L(off) + 2) { off += 1; continue; }
    if (L(off + 2) > L(off) + 3) { off += 2; continue; }
    if (L(off + 3) > L(off) + 5) { off += 3; continue; }
    if (off > s.end - 6) return Next::kMeasures;
    if (L(off + 5) > L(k.c) + 10) return Next::kEndCheck;
    if (L(off + 5) > L(off) + 6) { off += 5; continue; }
    if (off > s.end - 16) return Next::kMeasures;
    if (L(off + 10) > L(k.c)) return Next::kEndCheck;
    if (L(off + 10) > L(off) + 10 && L(off + 10) > L(off + 5) + 7) { off += 5; continue; }
    if (L(off + 15) > L(k.c)) return Next::kEndCheck;
    const int v15 = L(off + 15);
    if ((v15 > L(off) + 15 && (v15 > L(off + 10) + 10 || v15 > L(off + 5) + 20)) ||
        (v15 > L(off) + 5 && (v15 > L(off + 10) + 20 || v15 > L(off + 5) + 12))) {
      off += 10;
      continue;
    }
    return Next::kEndCheck;
  }
}

// Step 10: end check of the detailed pass.
Next CheckEnd(const Scan& s, Candidate& k) {
  const LeadView& L = s.L;
  if (s.ctx.detail != 1 || k.secondFallDone) return Next::kMeasures;
  if (k.off - k.c > 50 && L(k.i) - L(k.e) > L(k.off) - L(k.c)) {
    while (k.off > k.e && L(k.off - 1) > L(k.c)) --k.off;
    return Next::kMeasures;
  }
  if (L(k.off + 2) < L(k.off) - 18 || L(k.off + 5) < L(k.off) - 20 || L(k.off + 10) < L(k.off) - 30) {
    if (L(k.off) > L(k.i)) {
      k.i = k.off;
      k.e = k.off + 5;
      return Next::kApex;
    }
    k.secondFallDone = true;
    k.e = k.off + 1;
    return Next::kSWalk;
  }
  return Next::kMeasures;
}

// Steps 4 to 10: the walks of one candidate. False: rejected on the way.
bool Delineate(const Scan& s, Candidate& k) {
  Next step = Next::kApex;
  for (;;) {
    switch (step) {
      case Next::kApex:
        k.secondOnsetDone = k.secondFallDone = false;
        FindApexAndSEnd(s.L, k);
        if (!CorrectApex(s.L, k)) return false;
        WalkOnset(s, k);
        step = Next::kSWalk;
        break;
      case Next::kSWalk: step = WalkS(s, k); break;
      case Next::kEndWalk: step = WalkEnd(s, k); break;
      case Next::kEndCheck: step = CheckEnd(s, k); break;
      case Next::kMeasures: return true;
      case Next::kReject: return false;
    }
  }
}

// Step 11: swing, level difference and level-shift class.
void Measure(const Scan& s, Candidate& k) {
  const LeadView& L = s.L;
  if (k.e - k.i > 10) {
    int best = L(k.i) - L(k.i + 5);
    for (int p = k.i; p <= k.e - 5; ++p)
      for (int q = p + 5; q <= std::min(p + 10, k.e); ++q) best = std::max(best, L(p) - L(q));
    k.swing = best;
  } else {
    k.swing = L(k.i) - L(k.e);
  }
  s.t.RWork = static_cast<std::int16_t>(k.swing);
  k.diff = L(k.c) - L(k.off);
  s.t.RTop2 = static_cast<std::int16_t>(k.diff);
  const double diff = k.diff;
  const double swing = k.swing;
  k.a = 0;
  if (diff > 80 && (2 * diff > swing || L(k.i) - L(k.c) < diff)) k.a = 1;
  if (swing < 1.25 * diff) k.a = 1;
  if (diff < -100 || (diff < -75 && diff < -0.7 * swing) || (diff < -40 && diff < -0.8 * swing)) k.a = 2;
}

// Step 12: short or small complexes. True: reject.
bool RejectShortOrSmall(const Scan& s, const Candidate& k) {
  const LeadView& L = s.L;
  const double half = k.swing / 2.0;
  if (k.e - k.i < 4) {
    if (k.a > 0) return true;
    if (L(k.i - 5) - L(k.i - 2) > half && L(k.i + 5) - L(k.i + 7) > half) return true;
  }
  const double top3 = s.t.RTop3;
  return (k.swing < top3 / 1.6 && k.swing < 26) || (k.swing < top3 / 1.85 && k.swing < 50);
}

enum class Verdict { kAccept, kReplace, kReject };

// Step 13.4: a swing of at most 120 units against the previous candidate.
Verdict CompareSmall(const Scan& s, const Candidate& k) {
  const LeadView& L = s.L;
  const int rPrev = s.Prev(s.t.R), s0Prev = s.Prev(s.t.S0), q0Prev = s.Prev(s.t.Q0), stPrev = s.Prev(s.t.ST);
  const double qs1Prev = s.Prev(s.t.QS1), ampPrev = s.Prev(s.t.QrsAmp);
  const int width = k.e - k.c;
  const bool doubtful = width <= 35 || s0Prev - q0Prev <= 35 || k.c >= s0Prev + 25 ||
                        std::abs(L(k.i) - L(rPrev)) >= 20 || std::abs(L(k.e) - L(s0Prev)) >= 20 || k.swing <= 50;
  if (!doubtful) return Verdict::kAccept;
  const int d = k.i - rPrev;
  if (d < 125 && k.a > 0) return Verdict::kReject;
  if (d < 100 && 1.5 * qs1Prev < width &&
      ((width > 38 && k.swing < 200) || (width > 25 && k.swing < ampPrev / 1.3)))
    return Verdict::kReject;
  if (k.c - stPrev < 55 || d < 81) {
    if (k.swing < ampPrev / 1.3 || (width > 38 && k.swing < 200)) return Verdict::kReject;
    return (1.5 * qs1Prev <= width && k.swing <= 160) ? Verdict::kReplace : Verdict::kAccept;
  }
  if (d < 125 && width > 2 * qs1Prev && width > 50 && k.swing < 100 && k.swing < ampPrev / 1.3)
    return Verdict::kReject;
  return Verdict::kAccept;
}

// Step 13: the new candidate against the previous one. resumeAt is set where the overlap rule
// resumes the scan early.
Verdict CompareWithPrevious(const Scan& s, const Candidate& k, int& resumeAt) {
  if (!s.HasPrev()) return Verdict::kAccept;
  const LeadView& L = s.L;
  const int stPrev = s.Prev(s.t.ST), rPrev = s.Prev(s.t.R), s0Prev = s.Prev(s.t.S0);
  const double ampPrev = s.Prev(s.t.QrsAmp);
  // 13.1 close to the previous complex
  if (k.c - stPrev < 35 && k.i - rPrev < 50 && k.a == 0)
    return k.swing <= 1.13 * ampPrev ? Verdict::kReject : Verdict::kReplace;
  // 13.2 overlapping the previous complex
  if (stPrev + 2 >= k.c && (k.a != 0 || (k.e - k.i > 50 && s0Prev - rPrev < k.e - k.i))) {
    if (stPrev >= k.i) return Verdict::kReject;
    for (int j = k.i; j <= k.e - 5; ++j) {
      if (L(j) - L(j + 5) < 2) {
        resumeAt = (j + 5 > s.ctx.resume) ? j + 5 : k.e;
        return Verdict::kReject;
      }
    }
  }
  // 13.3 large swing
  if (k.swing > 120) {
    if (k.e - s0Prev < 40) return k.swing <= 1.13 * ampPrev ? Verdict::kReject : Verdict::kReplace;
    return Verdict::kAccept;
  }
  return CompareSmall(s, k);
}

// Step 14: store the candidate. False: the lead is full (end the scan).
bool Accept(const Scan& s, const Candidate& k) {
  RScanContext& ctx = s.ctx;
  if (ctx.n >= 40) return false;
  ctx.n = (s.mode == kScanGap) ? ctx.slot : ctx.n + 1;
  AnalysisArrays& t = s.t;
  const int l = ctx.lead, n = ctx.n;
  const LeadView& L = s.L;
  t.R[l][n] = static_cast<std::int16_t>(k.i);
  t.S0[l][n] = static_cast<std::int16_t>(k.e);
  t.ST[l][n] = static_cast<std::int16_t>(k.off);
  t.Q0[l][n] = static_cast<std::int16_t>(k.c);
  t.QS1[l][n] = static_cast<std::int16_t>(k.off - k.c);
  t.QrsAmp[l][n] = static_cast<std::int16_t>(k.swing);
  t.RAmp[l][n] = static_cast<std::int16_t>(L(k.i) - L(k.c));
  t.SAmp[l][n] = static_cast<std::int16_t>(k.swing - (L(k.i) - L(k.c)));
  if (s.mode == kScanCoarse) return true;
  if (ctx.detail == 1 && k.a > 0) {
    t.isk[l][n] = 5;
  } else if (std::abs(k.diff) > 80) {
    // Base-line shift: compare the levels 40 samples outside the complex (kept inside the row).
    const int cOut = (k.c <= 42) ? 2 : k.c - 40;
    const int offOut = (k.off >= L.Last() - 42) ? L.Last() - 2 : k.off + 40;
    const int diffOut = L(cOut) - L(offOut);
    if (std::abs(diffOut) > 100 && std::abs(diffOut) > k.swing / 2.0) t.isk[l][n] = 5;
  }
  return true;
}

// Steps 3 to 14 for a trigger at ctx.i. False: end the scan. Sets where the scan resumes.
bool ExamineCandidate(const Scan& s, int& resumeAt) {
  const int trigger = s.ctx.i;
  Candidate k;
  k.i = trigger;
  k.e = trigger + 5;
  bool accepted = false;
  bool goOn = true;
  if (Delineate(s, k)) {
    Measure(s, k);
    if (!RejectShortOrSmall(s, k)) {
      int early = 0;
      const Verdict v = CompareWithPrevious(s, k, early);
      if (v == Verdict::kReject && early > 0) {
        resumeAt = early;
        return true;
      }
      if (v != Verdict::kReject) {
        if (v == Verdict::kReplace) s.ctx.n -= 1;
        goOn = Accept(s, k);
        accepted = goOn;
      }
    }
  }
  // Step 15: resume at the S end; never before the trigger, so the scan always moves on.
  resumeAt = std::max(k.e, trigger);
  if (accepted && s.mode == kScanCoarse && s.ctx.n >= 7) return false;
  return goOn;
}

}  // namespace

void ScanRCandidates(std::uint8_t mode, RScanContext& ctx) {
  const LeadView L;
  Scan s{mode, ctx, L, Arrays(), Glob().RSearchEnd};
  ctx.resume = 0;
  if (mode != kScanGap) {
    ctx.n = 0;
    ctx.i = 20;
  }
  const int f = (mode == kScanCoarse) ? 5 : 1;
  while (ctx.i < s.end - 20 * f) {
    // 1. step, 2. trigger
    ctx.i += (mode == kScanGap) ? 1 : 2;
    const int d = L(ctx.i) - L(ctx.i + 5);
    if (d < 4) continue;
    if (mode != kScanGap && d < 12) continue;
    if (mode == kScanGap && d < 7 && std::abs(ctx.i - s.t.BeatPos[ctx.b]) > 20) continue;
    if (d > 650) {
      ctx.i += 10;
      continue;
    }
    int resumeAt = ctx.i;
    const bool goOn = ExamineCandidate(s, resumeAt);
    ctx.i = resumeAt;
    ctx.resume = resumeAt;
    if (!goOn) return;
  }
}

}  // namespace veltrum
