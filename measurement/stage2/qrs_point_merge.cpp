#include "measurement/stage2/qrs_point_merge.h"

#include <cstdint>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/qrs_delineation.h"

namespace veltrum {
namespace {

// The points of one lead and cycle with the merge threshold c. A point of 0 is absent: a test that
// reads it is not met, and it is never copied into another point.
class PointMerge {
 public:
  PointMerge(int lead, int k)
      : x_(Glob().AnalysisECG[lead]),
        c_(Arrays().Trem[lead] <= 1 ? 4 : 3 * Arrays().Trem[lead]),
        Qn(Arrays().Qn[lead][k]), Q0(Arrays().Q0[lead][k]), R3(Arrays().R3[lead][k]), S1(Arrays().S1[lead][k]),
        R(Arrays().R[lead][k]), S0(Arrays().S0[lead][k]), R2(Arrays().R2[lead][k]), S2(Arrays().S2[lead][k]),
        ST(Arrays().ST[lead][k]) {}

  void Run() {
    OnsetRule();
    InitialRRule();
    LastSRule();
    LaterRRule();
    RemainingLaterR();
  }

 private:
  // x[a] - x[b] < c, a signed difference; false when either point is absent.
  bool Small(int a, int b) const { return a > 0 && b > 0 && PaddedSample(x_, a) - PaddedSample(x_, b) < c_; }
  // b follows a on the next sample.
  static bool Next(int a, int b) { return a > 0 && b > 0 && b - a == 1; }
  bool Lower(int a, int b) const { return a > 0 && b > 0 && PaddedSample(x_, a) < PaddedSample(x_, b); }
  static void Take(std::int16_t& to, std::int16_t from) {
    if (from > 0) to = from;
  }

  // Rule 1: the onset moves onto the start of the upstroke when the two are close.
  void OnsetRule() {
    if (Qn == 0) Qn = Q0;
    if (Qn < Q0 && (Small(Qn, Q0) || Next(Qn, Q0))) Qn = Q0;
  }

  // Rule 2: an initial r too small to count.
  void InitialRRule() {
    if (R3 <= 0) return;
    if (Q0 > Qn) {
      if (Small(R3, Q0) || Next(Q0, R3)) {
        R3 = 0;
        if (Lower(S1, Q0)) Q0 = S1;
        S1 = 0;
      }
      return;
    }
    if (Small(R3, Qn) || Next(Qn, R3)) {
      Qn = R3;
      R3 = 0;
      if (Small(Qn, S1) || Next(Qn, S1)) Take(Qn, S1);
      Take(Q0, S1);
      S1 = 0;
    } else if (S1 > 0 && (Small(R3, S1) || Next(R3, S1))) {
      S1 = 0;
      if (Lower(R, R3)) R = R3;
      R3 = 0;
    }
  }

  // Rule 3: a last S trough next to the QRS end.
  void LastSRule() {
    if (S2 > 0 && (Small(ST, S2) || Next(S2, ST))) {
      ST = S2;
      S2 = 0;
    }
  }

  // Rule 4: a later r' too small to count.
  void LaterRRule() {
    if (R2 <= 0) return;
    if (S2 > 0) {
      if (Small(R2, S2) || Next(R2, S2)) {
        R2 = 0;
        if (Lower(S2, S0)) S0 = S2;
        S2 = 0;
      }
      return;
    }
    if (Small(R2, ST) || Next(R2, ST)) {
      ST = R2;
      R2 = 0;
      if (Small(ST, S0) || Next(S0, ST)) Take(ST, S0);
    }
  }

  // Rule 5: an r' still close to the S trough merges with R.
  void RemainingLaterR() {
    if (R2 <= 0 || !(Small(R2, S0) || Next(S0, R2))) return;
    if (Lower(R, R2)) R = R2;
    if (S2 > 0) {
      S0 = S2;
      S2 = 0;
    } else {
      Take(S0, ST);
    }
    R2 = 0;
  }

  const LeadBuffer& x_;
  const int c_;

 public:
  std::int16_t &Qn, &Q0, &R3, &S1, &R, &S0, &R2, &S2, &ST;
};

}  // namespace

void MergeQrsPoints(int lead, int cycle) { PointMerge(lead, cycle).Run(); }

}  // namespace veltrum
