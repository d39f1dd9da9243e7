#include "interpretation/analysis/avg_complex_meas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_state.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/sj_recognition.h"
#include "measurement/stage3/stt_recognition.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kComplexSamples = kComplexBufferSamples - kRecordSamples;  // 200
constexpr int kLastPointPos = kComplexBufferSamples - 3;                 // expected points end here
constexpr double kDegPerRad = 57.29578;

std::int16_t Nvs(int lead, int pos) { return static_cast<std::int16_t>(NearestValidSample(lead, pos)); }

// Where the recognisers expect the agreed points inside the complex buffer (0 = not agreed).
struct ComplexFrame {
  int onset = 0;  // the QRS onset of the averaged complex
  int pt1 = 0, pt13 = 0, pt15 = 0, pt18 = 0, pt20 = 0;
};

// Steps 1 to 3: the complexes behind the recording, the buffer length, the expected points.
ComplexFrame PlaceComplexes() {
  AnalysisGlobals& g = Glob();
  const AnalysisArrays& a = Arrays();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= kComplexSamples; ++i) g.AnalysisECG[lead][kRecordSamples + i] = a.AvgCplx[lead][i];
  g.AvgComplexPass = true;
  g.SamplesPerRow = static_cast<std::int16_t>(kComplexBufferSamples);
  ComplexFrame f;
  f.onset = a.AvgOnsetPos + kRecordSamples;
  f.pt13 = f.onset + 40;
  const auto from = [&](int op, int& pos) {
    if (op != 0) pos = f.onset - op;
  };
  from(a.Op1, f.pt1);
  from(a.Op13, f.pt13);
  from(a.Op15, f.pt15);
  from(a.Op18, f.pt18);
  from(a.Op20, f.pt20);
  for (int* p : {&f.pt13, &f.pt15, &f.pt18, &f.pt20}) *p = std::min(*p, kLastPointPos);
  return f;
}

// The recognition context of every complex: stage-3 pass 2 with the agreed expectations; the left
// window end and the onset step follow per lead once the flank limits are known.
void SetComplexContext(const ComplexFrame& f) {
  RecognitionContext& c = RecogCtx();
  c.Stage3Pass = 2;
  c.RowQrsOnset = static_cast<std::int16_t>(f.onset);
  c.PSearchLimit = static_cast<std::int16_t>(f.pt1);
  c.ExpJ = static_cast<std::int16_t>(f.pt13);
  c.ExpTOnset = static_cast<std::int16_t>(f.pt15);
  c.ExpTEnd = static_cast<std::int16_t>(f.pt18);
  c.ExpUEnd = static_cast<std::int16_t>(f.pt20);
  c.D1Orig = 0;
  c.OnsetStep = 0;
}

// Step 6: means of the complete blocks of 5 samples of 2501..2699 at their third sample (39 of them);
// the samples between stay blanked.
void CutOutBlockMeans(int lead) {
  AnalysisArrays& a = Arrays();
  const auto& ecg = Glob().AnalysisECG[lead];
  for (int start = kRecordSamples + 1; start + 4 <= kComplexBufferSamples - 1; start += 5) {
    int sum = 0;
    for (int i = start; i < start + 5; ++i) sum += ecg[i];
    a.Sig[lead][start + 2] = static_cast<std::int16_t>(RoundHalfEven(sum / 5.0));
  }
}

// Step 9: the right end of the QRS search.
int QrsSearchEnd(const ComplexFrame& f) {
  const bool fast = Arrays().R_R <= 120;
  int e = f.pt13;
  if (e <= 0) e = f.onset + (fast ? 20 : 30);
  else e += fast ? 2 : 10;
  return std::min(e, kComplexBufferSamples - 6);
}

// Step 11: the nine points into cycle slot 0 and the real samples of the QRS back into Sig.
void StoreQrsPoints(int lead, const ComplexFrame& f) {
  AnalysisArrays& a = Arrays();
  const QrsPoints& p = CurQrsPoints();
  a.Qn[lead][0] = p.Qn;
  a.Q0[lead][0] = p.Q0;
  a.R3[lead][0] = p.R3;
  a.S1[lead][0] = p.S1;
  a.R[lead][0] = p.R;
  a.S0[lead][0] = p.S0;
  a.R2[lead][0] = p.R2;
  a.S2[lead][0] = p.S2;
  a.ST[lead][0] = p.ST;
  auto& sig = a.Sig[lead];
  for (int i = std::max<int>(p.Qn, 1); i <= p.ST; ++i) sig[i] = Glob().AnalysisECG[lead][i];
  if (p.Qn > 1) sig[p.Qn - 1] = kBlankSample;
  if (p.ST >= 1 && p.ST < kComplexBufferSamples) sig[p.ST + 1] = kBlankSample;
  a.izl[lead][0] = Nvs(lead, f.onset);
}

// Where the right flank may end when neither the T end nor the U end was agreed: the normal QT after
// the onset, or the last sample a point may take when no normal QT is known. The walk of step 13 goes
// on to the right from there while the signal still nears the centre value.
int RightLimitStart(const ComplexFrame& f) {
  if (f.pt20 > 0) return f.pt20;
  if (f.pt18 > 0) return f.pt18;
  const int qt = Glob().QTNormSamples;
  return qt > 0 ? std::min(f.onset + qt, kLastPointPos) : kLastPointPos;
}

// Step 13: the flank centre and the two window ends on the block means; the onset step as the
// stage-3 window gives it (the anchor more than 12 units above both ends).
void SetFlankLimits(int lead, const ComplexFrame& f) {
  FlankApproxState& fl = Flank();
  fl.BaseX = Nvs(lead, f.onset - 1);
  fl.BaseY = static_cast<std::int16_t>(SigAt(lead, fl.BaseX));
  const int centre = fl.BaseY;
  const auto off = [&](int i) { return std::abs(SigAt(lead, i) - centre); };
  int j = Nvs(lead, kRecordSamples + 3);
  while (j < kRecordSamples + 15 && j < fl.BaseX - 5 && off(j + 5) < off(j) - 1) j += 5;
  int k = Nvs(lead, RightLimitStart(f));
  while (k < kComplexBufferSamples - 8 && off(k + 5) < off(k)) k += 5;
  fl.D1 = static_cast<std::int16_t>(j);
  fl.D2 = static_cast<std::int16_t>(k);
  fl.ValD1 = static_cast<std::int16_t>(SigAt(lead, fl.D1));
  fl.ValD2 = static_cast<std::int16_t>(SigAt(lead, fl.D2));
  RecognitionContext& c = RecogCtx();
  c.D1Orig = fl.D1;
  const int stepLeft = fl.BaseY - fl.ValD1, stepRight = fl.BaseY - fl.ValD2;
  c.OnsetStep = static_cast<std::int16_t>(stepLeft > 12 && stepRight > 12 ? stepLeft : 0);
}

bool Failed(int lead) { return Arrays().RecogFail[lead][0] != 0; }

// Step 14: the left flank with the QRS onset and the P wave; false when the lead is rejected.
bool RecognizeLeftSide(int lead, std::int16_t& cursor) {
  FlankApproxState& fl = Flank();
  fl.BaseSlope = SlopeOf(fl.D1, fl.ValD1, fl.BaseX, fl.BaseY);
  fl.B0 = -std::atan(fl.BaseSlope / 2) * kDegPerRad;
  ApproxFlank(lead, 0, -1);
  if (Failed(lead)) return false;
  RecognizeQOnset(cursor, lead, 0);
  if (Failed(lead)) return false;
  RecognizePWave(cursor, 0, lead, 0);
  return !Failed(lead);
}

// Step 15: the right flank with the QRS end and the ST-T; a complex without Q, R and S is rejected.
bool RecognizeRightSide(int lead, std::int16_t& cursor) {
  FlankApproxState& fl = Flank();
  fl.BaseSlope = SlopeOf(fl.BaseX, fl.BaseY, fl.D2, fl.ValD2);
  fl.B0 = std::atan(fl.BaseSlope / 2) * kDegPerRad;
  ApproxFlank(lead, 0, +1);
  if (Failed(lead)) return false;
  RecognizeSJ(cursor, lead, 0);
  if (Failed(lead)) return false;
  RecognizeSTT(cursor, 0, lead, 0);
  if (Param(4) == 0 && Param(7) == 0 && Param(10) == 0) {
    Arrays().RecogFail[lead][0] = 1;
    return false;
  }
  return true;
}

double Stored(int k) { return ToStoredUnit(k, Param(k)); }

// Step 16: the whole description into the lead's row.
void WriteLeadRow(int lead) {
  TMeasRec& m = Glob().CurMeas;
  for (int k = 1; k <= kParamCount; ++k) m.TC[lead][k] = Stored(k);
  for (int k = 1; k <= kShapeCount; ++k) m.TP[lead][k] = Cplx().CplxShape[k];
}

// Step 18: the new P duration replaces the kept one when it lies nearer the lead's mean P duration
// (or, without a mean, when it is shorter); P waves of 0.04 s or less, or not shorter than the
// reference PQ, are not taken.
void TakePDuration(int lead, double pd) {
  const PWaveState& pw = PWaves();
  if (pd <= 0.04 || pd >= pw.RefPQ) return;
  double& kept = Glob().CurMeas.TC[lead][pmPDur];
  const double mean = pw.LeadPDurMean[lead];
  if (mean > 0) {
    if (std::abs(mean - kept) > std::abs(mean - pd)) kept = pd;
  } else if (pd < kept) {
    kept = pd;
  }
}

// Steps 17 to 20: the rebuilt complex's P side where enough cycles support it and its PQ lies near
// the reference; under noise only when its P amplitudes overlap the lead's reference P more than
// they differ from it.
void ReconcilePSide(int lead) {
  const PWaveState& pw = PWaves();
  const double pq = Stored(pmPQ);
  if (pw.LeadPCycles[lead] < 3 || !(Param(pmPQ) > 0) || !(std::abs(pq - pw.RefPQ) < 0.03)) return;
  const double pd = Stored(pmPDur);
  TMeasRec& m = Glob().CurMeas;
  if (Arrays().Trem[lead] <= 0) {
    if (std::abs(pw.RefPQ - m.TC[lead][pmPQ]) > std::abs(pw.RefPQ - pq)) {
      m.TC[lead][pmPQ] = pq;
      TakePDuration(lead, pd);
    }
    return;
  }
  const double plus = Stored(pmPPlus), minus = Stored(pmPMinus);
  const double a = pw.LeadPPlusMean[lead], b = pw.LeadPMinusMean[lead];
  const double overlap = std::min(plus, a) + std::min(minus, b);
  if (!(overlap > std::abs(a - plus) + std::abs(b - minus))) return;
  for (int k = pmPPlus; k <= pmP; ++k) m.TC[lead][k] = Stored(k);
  m.TC[lead][pmPQ] = pq;
  TakePDuration(lead, pd);
  m.TP[lead][tpPShape] = Cplx().CplxShape[tpPShape];
  m.TC[lead][pmPSharp] = Stored(pmPSharp);
}

void MeasureLead(int lead, int pass, const ComplexFrame& f) {
  AnalysisArrays& a = Arrays();
  for (int i = kRecordSamples + 1; i <= kComplexBufferSamples; ++i) a.Sig[lead][i] = kBlankSample;
  if (Failed(lead)) return;
  CutOutBlockMeans(lead);
  a.uiz[lead][0] = 0.0;
  a.izl[lead][0] = Nvs(lead, f.onset);
  a.diz[lead][0] = 5;
  Glob().LeadBuf2 = Glob().AnalysisECG[lead];
  FindQrsPoints(f.onset - 10, QrsSearchEnd(f), lead, 0);
  if (CurQrsPoints().R == 0) {
    a.RecogFail[lead][0] = 1;
    return;
  }
  StoreQrsPoints(lead, f);
  ClearComplexDescription();
  SetComplexContext(f);
  SetFlankLimits(lead, f);
  std::int16_t cursor = 0;
  if (!RecognizeLeftSide(lead, cursor)) return;
  if (pass != 0) {
    ReconcilePSide(lead);
  } else if (RecognizeRightSide(lead, cursor)) {
    WriteLeadRow(lead);
  }
}

}  // namespace

void MeasureAvgComplex(int pass) {
  const ComplexFrame f = PlaceComplexes();
  for (int lead = 1; lead <= 12; ++lead) MeasureLead(lead, pass, f);
}

}  // namespace veltrum
