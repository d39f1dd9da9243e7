#include "measurement/stage2/cut_out_signal.h"

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage2/qrs_point_merge.h"
#include "measurement/stage2/repol_stage.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kBlock = 5;  // samples per block mean (50 per second)

std::int16_t Sample16(double v) { return static_cast<std::int16_t>(RoundHalfEven(v)); }

// Weight of the centre sample in the smoothing between complexes.
double BetweenWeight(int trem) { return trem < 6 ? 1.9 : (trem < 12 ? 1.7 : 1.5); }

// Weight of the centre sample in the QRS span: 1/6 for the noisiest leads, as the stage has it.
double SpanWeight(int trem) { return trem < 6 ? 2.0 : (trem < 12 ? 1.8 : 1.0 / 6); }

// A kink: a small step between two larger steps of the same direction. The sample before the small
// step is blanked when the step into it is not larger than the one after, the sample after it when
// the step into it is not smaller; R and S0 are never blanked.
void BlankKinks(int lead, int k, int qn, int st) {
  AnalysisArrays& a = Arrays();
  const LeadBuffer& x = Glob().AnalysisECG[lead];
  LeadBuffer& s = a.Sig[lead];
  const int r = a.R[lead][k], s0 = a.S0[lead][k];
  auto blank = [&](int i) {
    if (i != r && i != s0) s[i] = kBlankSample;
  };
  for (int i = qn + 1; i <= st - 1; ++i) {
    const int d1 = PaddedSample(x, i) - PaddedSample(x, i - 1);
    const int d2 = PaddedSample(x, i + 1) - PaddedSample(x, i);
    const int d3 = PaddedSample(x, i + 2) - PaddedSample(x, i + 1);
    const int a1 = std::abs(d1), a2 = std::abs(d2), a3 = std::abs(d3);
    if (a1 <= 1 || (d1 > 0) != (d3 > 0) || a3 < 2 || a2 >= a1 || a2 >= a3) continue;
    if (a1 <= a3) blank(i);
    if (a1 >= a3) blank(i + 1);
  }
}

// The sample before the span is blanked; the last block centre before it takes the mean of the five
// raw samples before the onset, so the smoothed line meets the QRS where it starts.
void BlankBeforeSpan(int lead, int qn) {
  if (qn < 2) return;
  LeadBuffer& s = Arrays().Sig[lead];
  if (s[qn - 1] == kBlankSample) return;
  s[qn - 1] = kBlankSample;
  if (qn <= 5) return;
  int j = qn - 2;
  while (j > 1 && s[j] == kBlankSample) --j;
  if (s[j] == kBlankSample) return;
  const LeadBuffer& x = Glob().AnalysisECG[lead];
  int sum = 0;
  for (int i = qn - 5; i <= qn - 1; ++i) sum += x[i];
  s[j] = Sample16(sum / 5.0);
}

void CopySpan(int lead, int k) {
  AnalysisArrays& a = Arrays();
  const LeadBuffer& x = Glob().AnalysisECG[lead];
  LeadBuffer& s = a.Sig[lead];
  const int trem = a.Trem[lead];
  const double w = SpanWeight(trem);
  const int qn = a.Qn[lead][k], st = a.ST[lead][k];
  if (qn <= 0 || st <= 0) return;
  for (int i = qn; i <= st; ++i)
    s[i] = trem > 3 ? Sample16((x[i] * w + PaddedSample(x, i - 1) + PaddedSample(x, i + 1)) / (w + 2)) : x[i];
  BlankKinks(lead, k, qn, st);
  BlankBeforeSpan(lead, qn);
  if (LeadBuffer::InRange(st + 1)) s[st + 1] = kBlankSample;
}

}  // namespace

void RebuildCutOutSignal() {
  const int spr = Glob().SamplesPerRow;
  for (int lead = 1; lead <= 12; ++lead) {
    const LeadBuffer& x = Glob().AnalysisECG[lead];
    LeadBuffer& s = Arrays().Sig[lead];
    for (int i = 1; i <= spr; ++i) s[i] = kBlankSample;
    for (int first = 1; first + kBlock - 1 <= spr - 1; first += kBlock) {
      float sum = 0;  // the running sum is a 32-bit real
      for (int i = first; i < first + kBlock; ++i) sum += x[i];
      s[first + 2] = Sample16(sum / 5.0);
    }
  }
}

int NearestUnblanked(int lead, int pos) {
  const LeadBuffer& s = Arrays().Sig[lead];
  const int hi = Glob().SamplesPerRow - 1;
  auto clip = [hi](int p) { return std::clamp(p, 1, std::max(hi, 1)); };
  for (int d = 0; pos - d >= 1 || pos + d <= hi; ++d) {
    if (const int p = clip(pos - d); s[p] != kBlankSample) return p;
    if (const int p = clip(pos + d); s[p] != kBlankSample) return p;
  }
  return clip(pos);
}

void SmoothBetweenComplexes(int lead) {
  AnalysisArrays& a = Arrays();
  LeadBuffer& s = a.Sig[lead];
  const int r = RowOfLead(lead);
  const int spr = Glob().SamplesPerRow;
  const int trem = a.Trem[lead];
  int i = 8;
  int p = s[3];  // the previous centre, unsmoothed
  for (int k = 1; k <= a.Cikl[r]; ++k) {
    if (a.Eks[r][k] == 3) continue;
    if (a.Qn[lead][k] == 0) a.R[lead][k] = 0;
    if (a.R[lead][k] <= 0 || trem <= 3) continue;
    const double w = BetweenWeight(trem);
    for (; i < spr - 5 && i <= a.Qn[lead][k] - 5; i += kBlock) {
      const int x = s[i];
      s[i] = Sample16((x * w + p + s[i + 5]) / (w + 2));
      p = x;
    }
    while (i < spr - 5 && i <= a.ST[lead][k]) i += kBlock;
    p = PaddedSample(s, i);  // the first centre after the QRS starts the next stretch unsmoothed
    i += kBlock;
  }
}

void CopyQrsSpans(int lead) {
  AnalysisArrays& a = Arrays();
  const int r = RowOfLead(lead);
  for (int k = 1; k <= a.Cikl[r]; ++k) {
    if (a.Eks[r][k] == 3 || a.R[lead][k] <= 0) continue;
    MergeQrsPoints(lead, k);
    CopySpan(lead, k);
  }
}

}  // namespace veltrum
