#include "simulation/synth_options.h"

#include <algorithm>

#include "archive/glob.h"
#include "simulation/conduction.h"
#include "simulation/morphology.h"
#include "simulation/ventricular_forms.h"

namespace veltrum::synth {
namespace {

constexpr double kMaxArtefactUnits = 1000;

// The weights act on each wave separately. The results are listed in the order P, Q, R, S, ST, T,
// U, which has to match the members of WaveAmps.
WaveAmps Combine(const WaveAmps& a, double fa, const WaveAmps& b, double fb) {
  return {fa * a.P + fb * b.P, fa * a.Q + fb * b.Q, fa * a.R + fb * b.R, fa * a.S + fb * b.S,
          fa * a.ST + fb * b.ST, fa * a.T + fb * b.T, fa * a.U + fb * b.U};
}

// Columns: P, Q, R, S, ST, T, U for I, II, V1..V6.
RecordedAmps MakeAmps(const WaveAmps (&rows)[kRecordedCount]) {
  RecordedAmps a;
  // The rows count from 0, the recorded signals from 1.
  for (int k = 1; k <= kRecordedCount; ++k) a[k] = rows[k - 1];
  return a;
}

// An empty list passes, so an option that is not used needs no special case.
bool AllInRange(const std::vector<int>& v, int lo, int hi) {
  return std::all_of(v.begin(), v.end(), [&](int x) { return x >= lo && x <= hi; });
}

// lo <= x <= hi; false for NaN, so that no option that is not a number passes a check.
bool Within(double x, double lo, double hi) { return x >= lo && x <= hi; }

bool Overlap(const std::vector<int>& a, const std::vector<int>& b) {
  return std::any_of(a.begin(), a.end(), [&](int x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

}  // namespace

WaveAmps LeadAmps(const RecordedAmps& rec, int lead) {
  const WaveAmps& i = rec[1];
  const WaveAmps& ii = rec[2];
  switch (lead) {
    case kLeadIII: return Combine(ii, 1, i, -1);
    case kLeadAVR: return Combine(i, -0.5, ii, -0.5);
    case kLeadAVL: return Combine(i, 1, ii, -0.5);
    case kLeadAVF: return Combine(ii, 1, i, -0.5);
    default: return rec[RecordedIndex(lead)];
  }
}

RecordedAmps DefaultSinusAmps() {
  // R grows from V1 to V5 and the S shrinks: the normal chest-lead R progression. The P is 0.07 mV in
  // every chest lead: a P of 0.05 mV in V1 rises so gently from the base line that its onset is not found.
  return MakeAmps({{8, -5, 70, -15, 0, 20, 0},
                   {15, -8, 120, -20, 0, 30, 3},
                   {7, 0, 25, -110, 0, -5, 3},
                   {7, 0, 50, -140, 0, 40, 6},
                   {7, -2, 80, -90, 0, 45, 6},
                   {7, -5, 130, -50, 0, 40, 5},
                   {7, -8, 150, -25, 0, 35, 3},
                   {6, -8, 120, -10, 0, 25, 2}});
}

RecordedAmps DefaultVentricularAmps() {
  // Wide beat of right-ventricular origin: QS in V1-V2, broad R in I and V6, T opposite to the QRS.
  return MakeAmps({{0, 0, 90, 0, 0, -30, 0},
                   {0, 0, 60, -10, 0, -20, 0},
                   {0, 0, 10, -160, 0, 40, 0},
                   {0, 0, 15, -180, 0, 45, 0},
                   {0, 0, 30, -140, 0, 35, 0},
                   {0, 0, 70, -60, 0, -10, 0},
                   {0, 0, 120, -10, 0, -35, 0},
                   {0, 0, 130, 0, 0, -40, 0}});
}

// In all recorded leads but II the net QRS has the opposite sign to the first ventricular form,
// which keeps the two apart on the record. The T opposes the net QRS in each lead here too.
RecordedAmps DefaultSecondVentricularAmps() {
  return MakeAmps({{0, 0, 15, -90, 0, 30, 0},
                   {0, 0, 110, -10, 0, -35, 0},
                   {0, 0, 140, -10, 0, -40, 0},
                   {0, 0, 120, -20, 0, -35, 0},
                   {0, 0, 90, -40, 0, -25, 0},
                   {0, 0, 50, -90, 0, 20, 0},
                   {0, 0, 20, -120, 0, 35, 0},
                   {0, 0, 10, -130, 0, 40, 0}});
}

// Only the P column is filled, so this table cannot serve as a complete beat. III and aVF have no
// row: LeadAmps gives them -10 - 5 = -15 and -10 - 2.5 = -12.5.
RecordedAmps DefaultEctopicPAmps() {
  // Low atrial focus: P negative in II, III and aVF.
  return MakeAmps({{5, 0, 0, 0, 0, 0, 0},
                   {-10, 0, 0, 0, 0, 0, 0},
                   {-4, 0, 0, 0, 0, 0, 0},
                   {4, 0, 0, 0, 0, 0, 0},
                   {5, 0, 0, 0, 0, 0, 0},
                   {5, 0, 0, 0, 0, 0, 0},
                   {5, 0, 0, 0, 0, 0, 0},
                   {4, 0, 0, 0, 0, 0, 0}});
}

CheckedArray<double, 1, kRecordedCount> DefaultAtrialWaveAmps() {
  // Sawtooth negative in the inferior leads, positive in V1.
  CheckedArray<double, 1, kRecordedCount> a;
  // In the order of the recorded signals: I, II, then V1 to V6.
  const double v[kRecordedCount] = {-5, -20, 15, 10, 6, 4, 3, 3};
  for (int k = 1; k <= kRecordedCount; ++k) a[k] = v[k - 1];
  return a;
}

int SamplesForEcgType(int ecgType) {
  switch (ecgType) {
    case 0: return 800;
    case 2: return 1300;
    case 3: return 1250;
    // Every type not listed above, 1 included, gets the full ECGLen.
    default: return ECGLen;
  }
}

// The junctional, late ventricular, wide supraventricular and second-morphology beat lists.
std::string ValidateEctopicBeatLists(const SynthOptions& o, int maxBeat) {
  if (!AllInRange(o.Junctional, 2, maxBeat) || !AllInRange(o.VentricularEscape, 2, maxBeat))
    return "Номера комплексов для экстрасистол начинаются с 2, для пауз с 1";
  // The kinds exclude each other: each pair of lists is compared once, and a beat number found in
  // two of them is rejected.
  const std::vector<int>* kinds[] = {&o.Ventricular, &o.Supraventricular, &o.Interpolated, &o.Junctional,
                                     &o.VentricularEscape};
  for (std::size_t i = 0; i < std::size(kinds); ++i)
    for (std::size_t j = i + 1; j < std::size(kinds); ++j)
      if (Overlap(*kinds[i], *kinds[j])) return "Один комплекс не может быть экстрасистолой двух видов";
  // True when each number of part stands in at least one of the other lists; an empty part passes.
  auto within = [](const std::vector<int>& part, std::initializer_list<const std::vector<int>*> of) {
    return std::all_of(part.begin(), part.end(), [&](int k) {
      return std::any_of(of.begin(), of.end(), [&](const std::vector<int>* v) {
        return std::find(v->begin(), v->end(), k) != v->end();
      });
    });
  };
  if (!within(o.WideSupraventricular, {&o.Supraventricular}))
    return "Широкий QRS задаётся только для наджелудочковых экстрасистол";
  if (!within(o.SecondVentricular, {&o.Ventricular, &o.VentricularEscape, &o.Interpolated}))
    return "Вторая форма задаётся только для желудочковых комплексов";
  // Checked against the wide list, which was itself checked against the supraventricular one, so a
  // block form beat is always both.
  if (!within(o.BlockFormSupraventricular, {&o.WideSupraventricular}))
    return "Форма блокады задаётся только для наджелудочковых экстрасистол с широким QRS";
  // Beat 1 is allowed here, unlike in the lists above, because the beat keeps its sinus place and
  // only its P changes. For the same reason it may not be in any of the five lists.
  if (!AllInRange(o.EctopicAtrial, 1, maxBeat) || std::any_of(std::begin(kinds), std::end(kinds), [&](const auto* v) {
        return Overlap(o.EctopicAtrial, *v);
      }))
    return "Эктопический зубец P задаётся только для комплексов синусового ритма";
  return {};
}

std::string ValidateSynthOptions(const SynthOptions& o) {
  if (!Within(o.HeartRate, 30, 250)) return "Частота сердечных сокращений должна быть от 30 до 250 в минуту";
  if (!Within(o.QrsMs, 60, 160)) return "Ширина QRS должна быть от 60 до 160 мс";
  if (!Within(o.WideQrsMs, 60, 200)) return "Ширина широкого QRS должна быть от 60 до 200 мс";
  // 0 passes because it means that no position is given; the scheduler then chooses one.
  if (!Within(o.FirstR, 0, ECGLen)) return "Положение первого R должно быть от 0 до 2500 отсчётов";
  if (o.Channels != 6 && o.Channels != 12) return "Число каналов должно быть 6 или 12";
  // In time, 60 ms to 10 s at 250 samples per second.
  if (!AllInRange(o.RRList, 15, 2500)) return "Интервалы RR должны быть от 15 до 2500 отсчётов";
  if (o.Flutter && o.Fibrillation) return "Трепетание и мерцание предсердий нельзя задать вместе";
  if (o.Block21 && (o.Flutter || o.Fibrillation)) return "Блокада 2:1 задаётся только при синусовом ритме";
  if (o.FlutterPeriod < 20 || o.FlutterPeriod > 100) return "Период волн трепетания должен быть от 20 до 100 отсчётов";
  const int maxBeat = 1000;
  if (!AllInRange(o.Ventricular, 2, maxBeat) || !AllInRange(o.Supraventricular, 2, maxBeat) ||
      !AllInRange(o.Interpolated, 2, maxBeat) || !AllInRange(o.Pauses, 1, maxBeat))
    return "Номера комплексов для экстрасистол начинаются с 2, для пауз с 1";
  // Runs after the ranges of the three basic lists, which it does not test again; it only compares
  // them with the others.
  if (std::string e = ValidateEctopicBeatLists(o, maxBeat); !e.empty()) return e;
  if (!Within(o.VentricularCoupling, 0.3, 0.95) || !Within(o.SupraventricularCoupling, 0.3, 0.95))
    return "Интервал сцепления должен быть от 0,3 до 0,95 интервала RR";
  // Artefacts up to 10 mV (1000 units) and 10 mV per second: far beyond a real recording, and the sums
  // stay well inside the integers the samples are rounded to.
  if (!Within(o.Noise, 0, kMaxArtefactUnits) || !Within(o.Hum, 0, kMaxArtefactUnits) ||
      !Within(o.Wander, 0, kMaxArtefactUnits) || !Within(o.Drift, -kMaxArtefactUnits, kMaxArtefactUnits))
    return "Помехи задаются в пределах 0..1000 единиц (дрейф -1000..1000 единиц в секунду)";
  // PauseFactor has no upper limit, and the negated comparison also rejects NaN, which a plain
  // "less than 1" would let through.
  if (!Within(o.Spikes, 0, ECGLen) || !Within(o.Clip, 0, 32767) || !Within(o.SinusArrhythmia, 0, 0.5) ||
      !Within(o.FibrillationIrregularity, 0, 0.6) || !(o.PauseFactor >= 1) || o.WideEvery < 0)
    return "Параметр помех или ритма вне допустимых пределов";
  if (std::string e = ValidateWaveFormOptions(o); !e.empty()) return e;
  if (std::string e = ValidatePWaveOptions(o); !e.empty()) return e;
  // The list holds lead numbers, not signal indices. The range test comes first, so that
  // RecordedIndex is asked only about leads 1 to 12, and a derived limb lead then fails.
  if (!std::all_of(o.DriftLeads.begin(), o.DriftLeads.end(),
                   [](int l) { return l >= 1 && l <= 12 && RecordedIndex(l) > 0; }))
    return "Дрейф задаётся только для отведений I, II и V1-V6";
  if (std::string e = ValidateFormOptions(o); !e.empty()) return e;
  if (std::string e = ValidateConduction(o); !e.empty()) return e;
  if (std::string e = ValidateVentricularForms(o); !e.empty()) return e;
  // Comes last because its delta wave limit is computed from PRMs and PMs, whose ranges
  // ValidatePWaveOptions has checked by now.
  return ValidateMorphology(o);
}

namespace {

struct TShapeEntry {
  TShape shape;
  const char* name;
};
// Both name functions read this one table, so a new form needs only a row here to be written and
// parsed alike.
constexpr TShapeEntry kTShapes[] = {{TShape::kTable, "table"},       {TShape::kPositive, "positive"},
                                     {TShape::kNegative, "negative"}, {TShape::kBiphasic, "biphasic"},
                                     {TShape::kFlat, "flat"}};

}  // namespace

std::string ValidateWaveFormOptions(const SynthOptions& o) {
  if (!(o.UScale >= 0 && o.UScale <= 10)) return "Масштаб волн U должен быть от 0 до 10";
  if (!Within(o.QTcS, 0.2, 0.7)) return "QTc должен быть от 0,2 до 0,7 с";
  // 0 means that no ratio is set, and so it is valid without flutter; from 1 on the flutter option
  // is required.
  if (o.FlutterRatio < 0 || o.FlutterRatio > 8) return "Проведение волн трепетания задаётся от 1:1 до 8:1";
  if (o.FlutterRatio > 0 && !o.Flutter) return "Проведение N:1 задаётся только при трепетании предсердий";
  return {};
}

const char* TShapeName(TShape t) {
  for (const TShapeEntry& e : kTShapes)
    if (e.shape == t) return e.name;
  // A value without a row in the table is reported under the default form's name.
  return "table";
}

// The name must match exactly, case included. On an unknown name t keeps its old value, so the
// caller has to look at the result.
bool ParseTShape(const std::string& name, TShape& t) {
  for (const TShapeEntry& e : kTShapes)
    if (name == e.name) {
      t = e.shape;
      return true;
    }
  return false;
}

}  // namespace veltrum::synth
