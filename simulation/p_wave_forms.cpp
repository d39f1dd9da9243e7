#include "simulation/p_wave_forms.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"
#include "simulation/synth_options.h"

namespace veltrum::synth {
namespace {

struct PShapeEntry {
  PShape shape;
  const char* name;
};
constexpr PShapeEntry kPShapes[] = {{PShape::kTable, "table"},       {PShape::kPositive, "positive"},
                                     {PShape::kNegative, "negative"}, {PShape::kBiphasic, "biphasic"},
                                     {PShape::kNotched, "notched"},   {PShape::kFlat, "flat"},
                                     {PShape::kAbsent, "absent"}};

template <typename T>
const T* Entry(const std::vector<T>& v, int k) {
  return k >= 1 && k <= static_cast<int>(v.size()) ? &v[static_cast<std::size_t>(k - 1)] : nullptr;
}

// A P wave leaves the base line gently: the flanks of its humps are quarter sines to the power 1.5, which
// still shows on its first sample in II and ends within the drawn span. With plain quarter sines the
// filtered signal bends at once before the onset and after the end, and the P reads two to four samples
// longer on each side.
constexpr double kPFlank = 1.5;

double PBump(int t, const WaveSpan& w, double amp) { return RoundedBump(t, w, amp, kPFlank); }

// The two halves of a P wave, meeting at its middle.
void Halves(const WaveSpan& p, WaveSpan& first, WaveSpan& second) {
  const int mid = p.On + RoundHalfEven(0.5 * (p.Off - p.On));
  first = {p.On, (p.On + mid) / 2, mid, true};
  second = {mid + 1, (mid + 1 + p.Off) / 2, p.Off, true};
}

}  // namespace

double PRMsOfBeat(const SynthOptions& o, int k) {
  const double* pr = Entry(o.PRListMs, k);
  return pr ? *pr : o.PRMs;
}

double LongestPRMs(const SynthOptions& o) {
  double pr = o.PRMs;
  for (double v : o.PRListMs) pr = std::max(pr, v);
  return pr;
}

PShape PShapeOfBeat(const SynthOptions& o, int k) {
  const PShape* s = Entry(o.PShapes, k);
  return s ? *s : o.PWave;
}

double ShapedPAmplitude(PShape form, double amp) {
  switch (form) {
    case PShape::kPositive: return std::fabs(amp);
    case PShape::kNegative: return -std::fabs(amp);
    case PShape::kFlat: return kFlatPPart * amp;
    case PShape::kAbsent: return 0;
    default: return amp;
  }
}

int PApex(const WaveSpan& p, PShape form) {
  if (form != PShape::kBiphasic && form != PShape::kNotched) return p.Peak;
  WaveSpan first, second;
  Halves(p, first, second);
  return first.Peak;
}

double PWaveValue(int t, const WaveSpan& p, PShape form, double amp) {
  if (!p.Present || t < p.On || t > p.Off) return 0;
  if (form != PShape::kBiphasic && form != PShape::kNotched) return PBump(t, p, amp);
  WaveSpan first, second;
  Halves(p, first, second);
  if (form == PShape::kBiphasic) return PBump(t, first, amp) + PBump(t, second, -amp);
  // Notched: the larger of the two humps and half of one bump over the whole wave, which fills the
  // notch to half height and leaves each hump's apex at the full amplitude.
  const WaveSpan whole{p.On, first.Off, p.Off, true};
  const double v = std::max({std::fabs(PBump(t, first, amp)), std::fabs(PBump(t, second, amp)),
                             0.5 * std::fabs(PBump(t, whole, amp))});
  return amp < 0 ? -v : v;
}

const char* PShapeName(PShape s) {
  for (const PShapeEntry& e : kPShapes)
    if (e.shape == s) return e.name;
  return "table";
}

bool ParsePShape(const std::string& name, PShape& s) {
  for (const PShapeEntry& e : kPShapes)
    if (name == e.name) {
      s = e.shape;
      return true;
    }
  return false;
}

std::string ValidatePWaveOptions(const SynthOptions& o) {
  const auto prOk = [](double ms) { return ms >= 40 && ms <= 400; };
  if (!prOk(o.PRMs) || !std::all_of(o.PRListMs.begin(), o.PRListMs.end(), prOk))
    return "Интервал PR должен быть от 40 до 400 мс";
  if (!(o.PMs >= 20 && o.PMs <= 200)) return "Ширина P должна быть от 20 до 200 мс";
  if (o.Block21 && o.PWave == PShape::kAbsent) return "Блокада 2:1 задаётся только с зубцами P";
  return {};
}

}  // namespace veltrum::synth
