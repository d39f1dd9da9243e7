#include "simulation/beat_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"
#include "simulation/morphology.h"

namespace veltrum::synth {
namespace {

constexpr double kSamplesPerSecond = 250;

int MsToSamples(double ms) { return RoundHalfEven(ms * kSamplesPerSecond / 1000); }

bool HasP(const SynthOptions& o, const ScheduledBeat& b) {
  if (o.Flutter || o.Fibrillation) return false;
  return b.Kind == BeatKind::kNormal || b.Kind == BeatKind::kSupraventricular || b.Kind == BeatKind::kBlockedP;
}

bool IsVentricular(const ScheduledBeat& b) {
  return b.Kind == BeatKind::kVentricular || b.Kind == BeatKind::kInterpolated;
}

// The QRS and T of the ventricular beat: ventricular beats and block-form supraventricular ones.
bool VentricularForm(const ScheduledBeat& b) { return IsVentricular(b) || b.BlockForm; }

WaveSpan Span(int on, int peak, int off) { return {on, peak, off, true}; }

// Q, R and S share the complex: the R's apex lies 15 % of it plus half the R's 45 % after the onset, the S
// takes the rest; they meet at zero crossings. The q falls from the base line to its depth on its last
// sample, over a quarter of the complex up to 12 ms (a wide complex keeps a q of 15 % of it), as a septal
// q does, and the R rises from it to the same apex more steeply.
void LayoutQrs(int qrsOn, int width, BeatWaves& w) {
  const int span = width + 1;
  const int a = std::max(2, RoundHalfEven(0.15 * span));
  const int b = std::max(2, RoundHalfEven(0.45 * span));
  const int z0 = qrsOn - 1;
  const int z3 = qrsOn + width;
  const int rPeak = z0 + a + b / 2;
  const int q = std::min(std::max(a, std::min(RoundHalfEven(0.25 * span), 4)), rPeak - z0 - 1);
  w.Q = Span(z0 + 1, z0 + q - 1, z0 + q - 1);
  w.R = Span(z0 + q + 1, rPeak, z0 + a + b - 1);
  w.S = Span(z0 + a + b + 1, z0 + a + b + 1 + (z3 - 1 - (z0 + a + b + 1)) / 2, z3 - 1);
  w.Qrs = Span(qrsOn, w.R.Peak, qrsOn + width - 1);
}

// The P of the beat's PR and form; an absent P leaves no wave and no amplitude.
void LayoutP(const SynthOptions& o, const ScheduledBeat& b, int qrsOn, BeatWaves& w) {
  w.PForm = PShapeOfBeat(o, b.Number);
  for (int k = 1; k <= kRecordedCount; ++k) w.Amps[k].P = ShapedPAmplitude(w.PForm, w.Amps[k].P);
  if (w.PForm == PShape::kAbsent) return;
  const int dur = std::max(3, MsToSamples(o.PMs));
  const int on = qrsOn - MsToSamples(b.PRMs > 0 ? b.PRMs : PRMsOfBeat(o, b.Number));
  w.P = Span(on, on + (dur - 1) / 2, on + dur - 1);
  w.P.Peak = PApex(w.P, w.PForm);
}

// T end from the QT of the preceding interval; the ST segment takes a quarter of the time after the QRS.
void LayoutRepolarisation(const SynthOptions& o, const ScheduledBeat& b, int qrsOn, int width, BeatWaves& w) {
  const int rr = b.RRBefore > 0 ? b.RRBefore : NominalRR(o);
  int qt = RoundHalfEven(o.QTcS * std::sqrt(rr / kSamplesPerSecond) * kSamplesPerSecond);
  qt += width - MsToSamples(o.QrsMs);
  qt = std::max(qt, width + 8);
  const int qrsOff = qrsOn + width - 1;
  const int tOff = qrsOn + qt - 1;
  const int tOn = qrsOff + 1 + std::max(1, RoundHalfEven(0.25 * (qt - width)));
  w.T = Span(tOn, tOn + RoundHalfEven(0.6 * (tOff - tOn)), tOff);
  w.ST = Span(qrsOff + 1, w.T.Peak, tOff);
  const int uOn = tOff + 1 + MsToSamples(20);
  const int uDur = std::max(3, MsToSamples(o.UMs));
  w.U = Span(uOn, uOn + (uDur - 1) / 2, uOn + uDur - 1);
}

// The T form of the options on a conducted beat's T amplitude (a biphasic T keeps its first lobe's).
double ShapedT(TShape shape, double t) {
  switch (shape) {
    case TShape::kPositive: return std::fabs(t);
    case TShape::kNegative: return -std::fabs(t);
    case TShape::kFlat: return kFlatTPart * t;
    default: return t;
  }
}

// A biphasic T: the first lobe to the middle of the wave, the second to its end.
void SplitBiphasicT(BeatWaves& w) {
  const int mid = w.T.On + RoundHalfEven(0.5 * (w.T.Off - w.T.On));
  w.TLobe1 = Span(w.T.On, (w.T.On + mid) / 2, mid);
  w.TLobe2 = Span(mid + 1, (mid + 1 + w.T.Off) / 2, w.T.Off);
}

// The U wave is tallest at slow rates and fades as the rate rises: full at intervals of 0.8 s and longer,
// with the square of the interval below (two fifths at 120/min), so that at a fast rate it no longer
// stands apart between the T and the next P.
double UShareOfRate(const SynthOptions& o, const ScheduledBeat& b) {
  const double rr = (b.RRBefore > 0 ? b.RRBefore : NominalRR(o)) / kSamplesPerSecond;
  return std::min(1.0, (rr / 0.8) * (rr / 0.8));
}

RecordedAmps BeatAmps(const SynthOptions& o, const ScheduledBeat& b) {
  RecordedAmps a = VentricularForm(b) ? (b.SecondForm ? o.VentricularBeat2 : o.VentricularBeat) : o.Sinus;
  for (int k = 1; k <= kRecordedCount; ++k) {
    if (!VentricularForm(b)) a[k].T = ShapedT(o.TWave, a[k].T);
    a[k].U *= o.UScale * UShareOfRate(o, b);
    if (!HasP(o, b)) a[k].P = 0;
    else if (b.Kind == BeatKind::kSupraventricular || b.EctopicP) a[k].P = o.EctopicP[k].P;
    if (b.Kind == BeatKind::kBlockedP) a[k] = WaveAmps{a[k].P};
  }
  ShapeBeatAmps(o, b, a);
  return a;
}

bool AnyAmp(const RecordedAmps& a, double WaveAmps::*field) {
  for (int k = 1; k <= kRecordedCount; ++k)
    if (a[k].*field != 0) return true;
  return false;
}

}  // namespace

int QrsSamples(const SynthOptions& o, const ScheduledBeat& b) {
  return MsToSamples(IsVentricular(b) || b.Wide ? o.WideQrsMs : o.QrsMs);
}

int ROffsetInQrs(int width) {
  BeatWaves w;
  LayoutQrs(1, width, w);
  return w.R.Peak - 1;
}

BeatWaves LayoutBeat(const SynthOptions& o, const ScheduledBeat& b) {
  BeatWaves w;
  w.Amps = BeatAmps(o, b);
  const int width = QrsSamples(o, b);
  const int qrsOn = b.R - ROffsetInQrs(width);
  if (HasP(o, b)) LayoutP(o, b, qrsOn, w);
  if (b.Kind == BeatKind::kBlockedP) return w;
  LayoutQrs(qrsOn, width, w);
  AddDeltaWave(o, b, w);
  LayoutRepolarisation(o, b, qrsOn, width, w);
  if (o.TWave == TShape::kBiphasic && !VentricularForm(b)) SplitBiphasicT(w);
  if (!VentricularForm(b)) LayoutForms(o, w);
  w.ST.Present = AnyAmp(w.Amps, &WaveAmps::ST);
  w.U.Present = AnyAmp(w.Amps, &WaveAmps::U);
  return w;
}

}  // namespace veltrum::synth
