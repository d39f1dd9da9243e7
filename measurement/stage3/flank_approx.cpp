#include "measurement/stage3/flank_approx.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/qrs_delineation.h"
#include "platform/rounding.h"

namespace veltrum {

FlankApproxState& Flank() {
  static FlankApproxState s;
  return s;
}

namespace {

/// Isoline test: a chord within 13 degrees of the base line may hold an isoline point, whose run of
/// chords lies within half of it.
constexpr double kIsoAngle = 13;
constexpr int kMaxCandidates = 10;

struct Candidate {
  int pos = 0;
  double chord = 0;
  double turn = 0;
};

/// The angle of a chord in degrees: the arc tangent of its rise over twice its signed run.
double ChordDegrees(double rise, int run) { return std::atan(rise / (2.0 * run)) * 180.0 / std::numbers::pi; }

/// The chord angles of the short chords the walk meets at almost every step, computed once. A chord with
/// a negative run has the angle of the chord with the opposite rise over the positive run (IEEE division
/// is symmetric in sign), so one table of positive runs serves both; a flat chord is computed as it
/// comes, to keep the sign of its zero.
class ChordAngleTable {
 public:
  ChordAngleTable() {
    for (int m = 1; m <= kMaxRun; ++m)
      for (int s = -kMaxRise; s <= kMaxRise; ++s) table_[Index(s, m)] = ChordDegrees(s, m);
  }
  double operator()(int rise, int run) const {
    const int m = std::abs(run), s = run < 0 ? -rise : rise;
    if (rise == 0 || m > kMaxRun || s < -kMaxRise || s > kMaxRise) return ChordDegrees(rise, run);
    return table_[Index(s, m)];
  }

 private:
  static constexpr int kMaxRun = 8, kMaxRise = 512;
  static std::size_t Index(int s, int m) {
    return static_cast<std::size_t>((m - 1) * (2 * kMaxRise + 1) + s + kMaxRise);
  }
  std::array<double, kMaxRun*(2 * kMaxRise + 1)> table_{};
};

const ChordAngleTable& ChordAngles() {
  static const ChordAngleTable t;
  return t;
}

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

/// One call of ApproxFlank: the walk state over the module values of Flank().
class FlankWalk {
 public:
  FlankWalk(int lead, int cycle, int dir)
      : lead_(lead), cycle_(cycle), dir_(dir), f_(Flank()), sig_(Arrays().Sig[lead]) {}
  void Run();

 private:
  enum class SegmentEnd { kRanOut, kDecided };
  enum class BendNext { kAccept, kDecide, kConfirm, kRanOut };

  void Start();
  void BeginSegment();
  SegmentEnd WalkSegment();
  BendNext BendCandidate();
  void Accept();
  void ConfirmBend();
  void DecideBend();
  bool CloseSegment(bool done);
  bool OpenVertex();
  bool NextSample();

  double Angle(int i, int j) const;
  bool GapUnhandled() const { return gapCrossed_ && !gapHandled_; }
  void Trace(const std::string& ansiLine) const;
  void TraceVertex() const;

  /// Sig of the lead, 0 outside the buffer (as SigAt); the walk reads it at every step.
  int Sig(int i) const { return sig_.InRange(i) ? sig_[i] : 0; }
  bool Blanked(int i) const { return Sig(i) == kBlankSample; }

  const int lead_, cycle_, dir_;
  FlankApproxState& f_;
  const CheckedArray<std::int16_t, 1, 2700>& sig_;  // one lead row of AnalysisArrays::Sig
  int cur_ = 0, prev_ = 0, anchor_ = 0, endPos_ = 0;
  bool gapCrossed_ = false, gapHandled_ = false;
  int t1_ = 0, t2_ = 0;
  // State saved by the last accepted step (the saved turn is its deviation).
  int savedPrev_ = 0, savedCur_ = 0;
  double savedChord_ = 0, savedTurn_ = 0;
  // Candidates of the bend under decision, and what the decision found.
  std::array<Candidate, kMaxCandidates + 1> cand_{};
  int nCand_ = 0;
  int sign_ = 0;
  double bestTurn_ = 0;
  int kMax_ = 0, isoPoint_ = 0, apex_ = 0;
};

double FlankWalk::Angle(int i, int j) const {
  if (i == j) return 0;  // no chord; every caller has moved on from i
  return ChordAngles()(Sig(j) - Sig(i), dir_ * (j - i));
}

bool FlankWalk::NextSample() {
  cur_ += dir_;
  while (cur_ >= f_.D1 && cur_ <= f_.D2 && Blanked(cur_)) {
    cur_ += dir_;
    gapCrossed_ = true;
  }
  if (cur_ >= f_.D1 && cur_ <= f_.D2) return true;
  endPos_ = dir_ < 0 ? f_.D1 : f_.D2;
  return false;
}

void FlankWalk::Trace(const std::string& ansiLine) const {
  if (Glob().TraceStage3a > 0) FDebug().AddLine(ansiLine);
}

void FlankWalk::TraceVertex() const {
  if (Glob().TraceStage3a <= 0) return;
  const int k = f_.jk;
  Trace(std::to_string(k) + "\t" + std::to_string(f_.B[k]) + "\t" + std::to_string(f_.Biz[k]) + "\t" +
        std::to_string(f_.Bwer[k]) + "\t" + Fixed(f_.A[k], 1) + "\t" + std::to_string(f_.D[k]) + "\t" +
        std::to_string(f_.H[k]));
}

// Steps 1 to 4: fresh tables (H kept), the centre c and the far point o, the first segment o -> c.
void FlankWalk::Start() {
  AnalysisArrays& a = Arrays();
  for (VertexColumn* t : {&f_.B, &f_.Biz, &f_.Bwer, &f_.A, &f_.Anach, &f_.D}) t->Fill(0);
  f_.jk = 1;
  endPos_ = 0;
  int c = 0, o = 0;
  if (!Glob().AvgComplexPass) {
    c = a.R[lead_][cycle_];
    if (dir_ > 0) {
      o = a.Q0[lead_][cycle_];
      if (c <= o) o = c - 2;
    } else {
      o = a.S0[lead_][cycle_];
      if (c >= o) o = c + 2;
    }
  } else {
    const QrsPoints& q = CurQrsPoints();
    c = q.R;
    o = dir_ > 0 ? q.Q0 : q.S0;
  }
  if (o == 0 || o == c) {
    // The limit is tested before the sample is read, so the far-point walk never leaves the window.
    if (dir_ > 0) {
      o = c - 1;
      while (o >= f_.D1 && Blanked(o)) --o;
    } else {
      o = c + 1;
      while (o <= f_.D2 && Blanked(o)) ++o;
    }
  }
  f_.SegAng = Angle(o, c);
  f_.B[1] = static_cast<std::int16_t>(o);
  f_.SegStart = static_cast<std::int16_t>(o);
  cur_ = anchor_ = c;
  f_.ChordAng = f_.SegAng;
  if (Glob().TraceStage3a > 0) {
    Trace("  D1=" + std::to_string(f_.D1) + "  D2=" + std::to_string(f_.D2) + "  B0=" + Fixed(f_.B0, 2));
    Trace("jk\tB\tBiz\tBwer\tA\tD\tH");
  }
}

// Step 5: thresholds of the new segment (steeper segments tolerate larger turns).
void FlankWalk::BeginSegment() {
  nCand_ = 0;
  if (std::abs(f_.SegAng) > 45) {
    t1_ = 12;
    t2_ = 18;
  } else {
    t1_ = 6;
    t2_ = 13;
  }
  AnalysisGlobals& g = Glob();
  g.WorkInt1 = static_cast<std::int16_t>(t1_);
  g.WorkInt2 = static_cast<std::int16_t>(t2_);
  g.WorkInt3 = 30;
  savedTurn_ = 0;
}

// Step 8: the step belongs to the segment; its direction is averaged in.
void FlankWalk::Accept() {
  f_.SegAng = (Angle(f_.SegStart, cur_) + f_.SegAng) / 2;
  savedPrev_ = prev_;
  savedChord_ = f_.ChordAng;
  savedTurn_ = f_.DevAng;
  savedCur_ = cur_;
}

// Steps 6 to 12 of one segment: walk until a bend is decided or the limit is reached.
FlankWalk::SegmentEnd FlankWalk::WalkSegment() {
  for (;;) {
    prev_ = cur_;
    if (!NextSample()) return SegmentEnd::kRanOut;
    f_.ChordAng = Angle(prev_, cur_);
    f_.DevAng = f_.ChordAng - f_.SegAng;
    const int last = f_.B[f_.jk];
    const bool smallStep = std::abs(prev_ - last) == 1 && std::abs(Sig(prev_) - Sig(last)) <= 2;
    if (smallStep || std::abs(f_.DevAng) <= t1_) {
      Accept();
      continue;
    }
    // On the left flank a deviation that had started in the last accepted step starts the bend there.
    if (dir_ < 0 && t1_ < 10 && f_.DevAng * savedTurn_ > 0) {
      prev_ = savedPrev_;
      f_.ChordAng = savedChord_;
      f_.DevAng = savedTurn_;
      cur_ = savedCur_;
    }
    switch (BendCandidate()) {
      case BendNext::kAccept:
        Accept();
        continue;
      case BendNext::kRanOut:
        return SegmentEnd::kRanOut;
      case BendNext::kConfirm:
        ConfirmBend();
        break;
      case BendNext::kDecide:
        break;
    }
    DecideBend();
    return SegmentEnd::kDecided;
  }
}

// Step 9: a bend candidate at prev_; decided at once, confirmed, or taken back after a look ahead.
FlankWalk::BendNext FlankWalk::BendCandidate() {
  AnalysisGlobals& g = Glob();
  for (;;) {
    sign_ = ApproxSign(f_.DevAng);
    g.WorkSign = static_cast<std::int16_t>(sign_);
    nCand_ = 1;
    cand_[1] = {prev_, f_.ChordAng, f_.DevAng};
    savedCur_ = cur_;
    const double dev = std::abs(f_.DevAng), seg = std::abs(f_.SegAng);
    const int step = std::abs(cur_ - prev_), fromAnchor = std::abs(anchor_ - prev_);
    if ((dev > 30 && step > 1) || (dev > t2_ && seg <= 70 && step > 2 && fromAnchor > 2) || GapUnhandled() ||
        (gapCrossed_ && dev > 10.5 && seg <= 45 && step > 2 && fromAnchor > 2))
      return BendNext::kDecide;
    anchor_ = prev_;
    prev_ = cur_;
    if (!NextSample()) return BendNext::kRanOut;
    f_.ChordAng = Angle(anchor_, cur_);
    f_.DevAng = f_.ChordAng - f_.SegAng;
    if (sign_ * f_.DevAng > t1_ - 2) return BendNext::kConfirm;
    if (sign_ * f_.DevAng >= 0) return BendNext::kAccept;
    // The deviation reversed: the last step alone may start a new bend, else it is re-checked once more.
    f_.ChordAng = Angle(prev_, cur_);
    f_.DevAng = f_.ChordAng - f_.SegAng;
    if (std::abs(f_.DevAng) > t1_) continue;
    anchor_ = cur_;
    f_.RefAng = f_.ChordAng;
    if (!NextSample()) return BendNext::kRanOut;
    f_.ChordAng = Angle(anchor_, cur_);
    f_.DevAng = f_.ChordAng - f_.RefAng;
    cur_ = sign_ * f_.DevAng >= 0 ? anchor_ : prev_;
    return BendNext::kAccept;
  }
}

// Step 10: the chords after the first candidate keep turning the same way; each becomes a candidate.
void FlankWalk::ConfirmBend() {
  cur_ = savedCur_;
  f_.ChordAng = cand_[1].chord;
  for (;;) {
    prev_ = cur_;
    f_.RefAng = f_.ChordAng;
    if (!NextSample()) return;  // decided without marking the walk done
    f_.ChordAng = Angle(prev_, cur_);
    f_.DevAng = f_.ChordAng - f_.RefAng;
    const double turn = sign_ * f_.DevAng;
    if (turn < 0 || (turn < 5 && std::abs(cur_ - cand_[1].pos) > 2) ||
        (std::abs(cur_ - prev_) >= 6 && turn < sign_ * cand_[1].turn / 2) || GapUnhandled() ||
        nCand_ == kMaxCandidates)
      return;
    ++nCand_;
    cand_[nCand_] = {prev_, f_.ChordAng, f_.ChordAng - cand_[nCand_ - 1].chord};
    savedCur_ = cur_;
    if (std::abs(prev_ - cand_[1].pos) > 10) return;
  }
}

// Step 12: the vertex goes to the strongest turn, or to the apex of the bend; isoline point and apex.
void FlankWalk::DecideBend() {
  gapHandled_ = gapCrossed_;
  const int s = ApproxSign(cand_[1].turn);
  bestTurn_ = 0;
  for (int k = 1; k <= nCand_; ++k) {
    if (s * cand_[k].turn > std::abs(bestTurn_)) {
      endPos_ = cand_[k].pos;
      bestTurn_ = cand_[k].turn;
      kMax_ = k;
    }
  }
  const Candidate& last = cand_[nCand_];
  isoPoint_ = 0;
  if (std::abs(last.chord - f_.B0) <= kIsoAngle) {
    for (int k = nCand_; k >= 1 && std::abs(cand_[k].chord - f_.B0) < kIsoAngle / 2; --k) isoPoint_ = cand_[k].pos;
  } else if (std::abs(f_.SegAng - f_.B0) <= kIsoAngle) {
    isoPoint_ = cand_[1].pos;
    for (int k = 1; k <= nCand_ && std::abs(cand_[k].chord - f_.B0) < kIsoAngle / 2; ++k) isoPoint_ = cand_[k].pos;
  }
  apex_ = 0;
  if (last.chord * f_.SegAng < 0) {
    const bool highest = f_.SegAng > 0;
    f_.ExtVal = highest ? -900 : 1000;
    for (int k = 1; k <= nCand_; ++k) {
      const int v = Sig(cand_[k].pos);
      if (highest ? v > f_.ExtVal : v < f_.ExtVal) {
        f_.ExtVal = static_cast<std::int16_t>(v);
        apex_ = cand_[k].pos;
      }
    }
  }
  if (apex_ != 0 && std::abs(bestTurn_) <= 50) endPos_ = apex_;
}

// Step 14: closes the segment of vertex jk at endPos_. False when the call ends here.
bool FlankWalk::CloseSegment(bool done) {
  const int jk = f_.jk;
  f_.SegStart = f_.Bwer[jk] > 0 ? f_.Bwer[jk] : f_.B[jk];
  f_.D[jk] = static_cast<std::int16_t>(std::abs(endPos_ - f_.SegStart));
  if (f_.D[jk] <= 0) {
    Trace(Ansi("Ошибка Отв.") + Glob().LeadNameTmp.Str());
    Arrays().RecogFail[lead_][cycle_] = 1;
    return false;
  }
  // A one-sample segment before a vertex right beside it: the closed segment extends the earlier vertex.
  if (jk > 2 && f_.D[jk - 1] == 1 && std::abs(f_.B[jk] - f_.B[jk - 1]) < 2) {
    f_.D[jk - 1] = static_cast<std::int16_t>(f_.D[jk - 1] + f_.D[jk]);
    --f_.jk;
    f_.SegStart = f_.B[f_.jk];
  }
  const int k = f_.jk;
  f_.A[k] = static_cast<std::int16_t>(RoundHalfEven(Angle(f_.SegStart, endPos_) - f_.B0));
  f_.H[k] = static_cast<std::int16_t>(Sig(f_.B[k]) - RoundHalfEven((f_.B[k] - f_.BaseX) * f_.BaseSlope + f_.BaseY));
  TraceVertex();
  if (done) return false;
  if (f_.jk > 29) {
    Trace(Ansi("Слишком ломаная ЭКГ, возможно тремор. Отв.") + Glob().LeadNameTmp.Str());
    return false;
  }
  return true;
}

// Step 15: opens vertex jk + 1 at endPos_ and sets where the next segment starts. False when the call
// ends (the restart behind a strong turn ran out).
bool FlankWalk::OpenVertex() {
  const int k = ++f_.jk;
  const Candidate& last = cand_[nCand_];
  f_.B[k] = static_cast<std::int16_t>(endPos_);
  f_.Biz[k] = static_cast<std::int16_t>(isoPoint_);
  f_.Bwer[k] = static_cast<std::int16_t>(apex_);
  f_.Anach[k] = static_cast<std::int16_t>(RoundHalfEven(last.chord - f_.B0));
  const Candidate& strongest = cand_[kMax_];
  if (std::abs(bestTurn_) > 40 && (strongest.pos - f_.B[k]) * dir_ > 0) {
    f_.ChordAng = f_.SegAng = strongest.chord;
    cur_ = strongest.pos;
    f_.SegStart = static_cast<std::int16_t>(strongest.pos);
    if ((f_.Biz[k] - strongest.pos) * dir_ > 0) f_.Biz[k] = 0;
    if ((f_.Bwer[k] - strongest.pos) * dir_ > 0) f_.Bwer[k] = 0;
    return NextSample();  // ran out: this last vertex keeps no D, A and H
  }
  f_.ChordAng = f_.SegAng = last.chord;
  cur_ = savedCur_;
  f_.SegStart = static_cast<std::int16_t>(last.pos);
  return true;
}

void FlankWalk::Run() {
  Start();
  for (;;) {
    BeginSegment();
    const bool done = WalkSegment() == SegmentEnd::kRanOut;
    if (!CloseSegment(done)) return;
    if (!OpenVertex()) return;
  }
}

}  // namespace

void ApproxFlank(int lead, int cycle, int dir) { FlankWalk(lead, cycle, dir).Run(); }

}  // namespace veltrum
