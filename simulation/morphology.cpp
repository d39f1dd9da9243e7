/*
 * Adapts one beat to the morphology options, amplitudes and timing apart. ShapeBeatAmps rewrites
 * the beat's amplitudes in place, and AddDeltaWave moves the QRS onset in its laid-out waves. Both
 * ask PreExcited, so the lost Q and the delta wave concern the same kinds of beat.
 */
#include "simulation/morphology.h"

#include <cmath>
#include <numbers>

#include "archive/glob.h"
#include "platform/rounding.h"

namespace veltrum::synth {
namespace {

constexpr double kAxisR = 110;  // R and S of the frontal QRS vector
constexpr double kAxisS = 20;
constexpr double kDeltaShare = 0.25;

bool HasQrsOfSinusForm(const ScheduledBeat& b) {
  return b.Kind == BeatKind::kNormal || b.Kind == BeatKind::kSupraventricular || b.Kind == BeatKind::kEscape;
}

// Escape beats are left out although their QRS has the sinus form: they are not conducted from the
// atria.
bool PreExcited(const SynthOptions& o, const ScheduledBeat& b) {
  return o.DeltaMs > 0 && (b.Kind == BeatKind::kNormal || b.Kind == BeatKind::kSupraventricular);
}

void SetFrontalAxis(double deg, RecordedAmps& a) {
  const double rad = deg * std::numbers::pi / 180;
  const double lead[2] = {std::cos(rad), std::cos(rad - std::numbers::pi / 3)};  // I, II
  for (int k = 1; k <= 2; ++k) {
    a[k].Q = 0;
    a[k].R = kAxisR * lead[k - 1];
    a[k].S = -kAxisS * lead[k - 1];
  }
}

void Scale(WaveAmps& w, double f) {
  for (double* v : {&w.P, &w.Q, &w.R, &w.S, &w.ST, &w.T, &w.U}) *v *= f;
}

}  // namespace

// The axis comes first because it overwrites Q, R and S and would undo the later factors. Those
// multiply in place, so each beat needs a fresh copy of its amplitudes. A NaN AxisDeg keeps the
// table's QRS.
void ShapeBeatAmps(const SynthOptions& o, const ScheduledBeat& b, RecordedAmps& a) {
  if (HasQrsOfSinusForm(b) && !std::isnan(o.AxisDeg)) SetFrontalAxis(o.AxisDeg, a);
  for (int k = 1; k <= kRecordedCount; ++k) {
    if (PreExcited(o, b)) a[k].Q = 0;
    if (b.Alternate)
      for (double* v : {&a[k].Q, &a[k].R, &a[k].S}) *v *= 1 - o.Alternans;
    Scale(a[k], RecordedLead(k) <= kLeadII ? o.LimbScale : o.ChestScale);
  }
}

void AddDeltaWave(const SynthOptions& o, const ScheduledBeat& b, BeatWaves& w) {
  if (!PreExcited(o, b)) return;
  const int d = RoundHalfEven(o.DeltaMs * 0.25);
  if (d <= 0) return;
  // Set before the QRS onset moves, or d would be subtracted twice. A DeltaMs of 40 starts both 10
  // samples earlier.
  w.Delta = {w.Qrs.On - d, w.R.Peak, w.Qrs.Off, true};
  w.Qrs.On -= d;
}

double DeltaAmplitude(const WaveAmps& a) { return kDeltaShare * a.R; }

std::string ValidateMorphology(const SynthOptions& o) {
  // The delta wave must fit between P end and QRS: with a PR of 160 and a P of 100 ms it may last
  // 60 ms at most.
  if (o.DeltaMs < 0 || o.DeltaMs > 100 || (o.DeltaMs > 0 && o.DeltaMs > o.PRMs - o.PMs))
    return "Дельта-волна должна быть от 0 до 100 мс и начинаться после конца P";
  if (o.Alternans < 0 || o.Alternans > 0.9) return "Альтернация QRS задаётся долей от 0 до 0,9";
  if (o.LimbScale < 0 || o.LimbScale > 5 || o.ChestScale < 0 || o.ChestScale > 5)
    return "Масштаб амплитуд отведений должен быть от 0 до 5";
  if (!std::isnan(o.AxisDeg) && (o.AxisDeg < -180 || o.AxisDeg > 180))
    return "Электрическая ось задаётся в градусах от -180 до 180";
  return {};
}

}  // namespace veltrum::synth
