/*
 * Places the beats of a record by their R apex, in samples at 250 per second. ScheduleBeats takes
 * either the sinus walk or the conducted-P schedule and then passes the list to ApplyConduction.
 * The sinus walk keeps two positions apart: where the current beat falls and where the next sinus
 * beat is due, so a premature beat can either leave the rhythm alone or reset it.
 */
#include "simulation/beat_schedule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rounding.h"
#include "simulation/beat_layout.h"
#include "simulation/conduction.h"
#include "simulation/synth_random.h"

namespace veltrum::synth {
namespace {

bool Listed(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// The order of the tests decides for a beat number found in several lists. A ventricular escape
// gets the same kind as a premature ventricular beat; the schedule tells them apart by the list.
BeatKind KindOf(const SynthOptions& o, int k) {
  if (Listed(o.Ventricular, k)) return BeatKind::kVentricular;
  if (Listed(o.Supraventricular, k)) return BeatKind::kSupraventricular;
  if (Listed(o.Interpolated, k)) return BeatKind::kInterpolated;
  if (Listed(o.Junctional, k)) return BeatKind::kEscape;
  if (Listed(o.VentricularEscape, k)) return BeatKind::kVentricular;
  return BeatKind::kNormal;
}

// The sinus (or conducted) interval after beat k that lies at position pos; 0 ends the record.
class IntervalSource {
 public:
  explicit IntervalSource(const SynthOptions& o) : o_(o), rng_(o.Seed, kStreamRhythm), nominal_(NominalRR(o)) {}

  int After(int k, int pos) {
    double rr = nominal_;
    if (!o_.RRList.empty()) {
      // Three listed intervals give four beats when none is interpolated: After(4) returns 0,
      // which ends the walk.
      if (k > static_cast<int>(o_.RRList.size())) return 0;
      rr = o_.RRList[static_cast<std::size_t>(k - 1)];
    }
    if (o_.SinusArrhythmia > 0)
      rr *= 1 + o_.SinusArrhythmia * std::sin(2 * std::numbers::pi * pos / (o_.ArrhythmiaPeriodS * 250));
    if (o_.Fibrillation) rr *= 1 + o_.FibrillationIrregularity * (2 * rng_.Uniform() - 1);
    if (Listed(o_.Pauses, k)) rr *= o_.PauseFactor;
    // The floor of 15 samples (60 ms) keeps the beats moving forward and keeps 0 free as the end
    // mark.
    return std::max(15, RoundHalfEven(rr));
  }

 private:
  const SynthOptions& o_;
  SynthRandom rng_;
  int nominal_;
};

int AutoFirstR(const SynthOptions& o) {
  const int half = RoundHalfEven(0.5 * (o.RRList.empty() ? NominalRR(o) : o.RRList.front()));
  // Leaves room for the PR and the start of the QRS before the first R.
  return std::max(half, LeadInBeforeR(o) + 2);
}

// A blocked P halfway between two conducted beats (and half an interval before the first and after the last).
void AddBlockedP(const SynthOptions& o, int length, std::vector<ScheduledBeat>& beats) {
  const int half = RoundHalfEven(0.5 * NominalRR(o));
  std::vector<ScheduledBeat> blocked;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    // RRBefore is 0 for the first beat, which has no interval to halve. With R = 400 and RRBefore
    // = 200 the blocked beat lies at 300.
    const int mid = beats[i].RRBefore > 0 ? beats[i].R - RoundHalfEven(0.5 * beats[i].RRBefore) : beats[i].R - half;
    blocked.push_back({mid, BeatKind::kBlockedP, false, 0});
  }
  if (!beats.empty()) blocked.push_back({beats.back().R + half, BeatKind::kBlockedP, false, 0});
  const int leadIn = LeadInBeforeR(o);
  // R is here the place the missing QRS would have had, and the P starts about leadIn samples
  // before it. So a blocked beat stays even with R past the end, as long as its P begins within
  // the record.
  for (const ScheduledBeat& b : blocked)
    if (b.R - leadIn <= length && b.R > leadIn / 2) beats.push_back(b);
  std::sort(beats.begin(), beats.end(), [](const ScheduledBeat& x, const ScheduledBeat& y) { return x.R < y.R; });
}

}  // namespace

int NominalRR(const SynthOptions& o) {
  // 60 s * 250 samples: a rate of 75 gives 200.
  const double rr = 15000 / o.HeartRate;
  if (!o.Flutter) return RoundHalfEven(rr);
  if (o.FlutterRatio > 0) return o.FlutterRatio * o.FlutterPeriod;
  // The interval is a whole number of flutter waves, at least two: 200 samples with a period of 45
  // give 4 waves, so 180.
  const int waves = std::max(2, RoundHalfEven(rr / o.FlutterPeriod));
  return waves * o.FlutterPeriod;
}

int LeadInBeforeR(const SynthOptions& o) {
  const int width = QrsSamples(o, ScheduledBeat{});
  const int rOffset = ROffsetInQrs(width);
  if (o.Flutter || o.Fibrillation) return rOffset;
  // 0.25 samples per ms: a longest PR of 160 ms adds 40 samples.
  return RoundHalfEven(LongestPRMs(o) * 0.25) + rOffset;
}

namespace {

std::vector<ScheduledBeat> ScheduleSinusRhythm(const SynthOptions& o, int length) {
  std::vector<ScheduledBeat> beats;
  IntervalSource intervals(o);
  int pos = o.FirstR > 0 ? o.FirstR : AutoFirstR(o);
  if (pos > length) return beats;
  // The first beat is normal whatever the lists say; they are consulted from beat 2 on.
  beats.push_back({pos, BeatKind::kNormal, o.WideEvery == 1, 0, 1});
  int next = intervals.After(1, pos);
  int sinusNext = pos + next;
  for (int k = 2; next > 0; ++k) {
    const int prev = beats.back().R;
    const BeatKind kind = KindOf(o, k);
    switch (Listed(o.VentricularEscape, k) ? BeatKind::kNormal : kind) {  // a late one keeps the sinus place
      case BeatKind::kVentricular:  // the sinus beat it hides keeps the rhythm: full compensatory pause
        // With prev = 1000, sinusNext = 1200 and a coupling of 0.6 the beat falls at 1120. An
        // interval of 200 then moves sinusNext to 1400, so the two intervals around the beat still
        // add up to 400.
        pos = prev + RoundHalfEven(o.VentricularCoupling * (sinusNext - prev));
        next = intervals.After(k, sinusNext);
        sinusNext += next;
        break;
      case BeatKind::kSupraventricular:  // resets the sinus node
        pos = prev + RoundHalfEven(o.SupraventricularCoupling * (sinusNext - prev));
        next = intervals.After(k, pos);
        // Counted from the early beat itself: at 1140 with an interval of 200 the next sinus beat
        // is due at 1340, not 1400.
        sinusNext = pos + next;
        break;
      case BeatKind::kInterpolated:  // between two sinus beats, the rhythm goes on
        // next and sinusNext stay as they are, so the following beat takes the sinus place already
        // due; the RRList entry of this beat number is not used.
        pos = prev + RoundHalfEven(0.5 * (sinusNext - prev));
        break;
      default:
        pos = sinusNext;
        next = intervals.After(k, pos);
        sinusNext = pos + next;
        break;
    }
    if (pos > length) break;
    const bool wide = (kind == BeatKind::kNormal && o.WideEvery > 0 && k % o.WideEvery == 0) ||
                      (kind == BeatKind::kSupraventricular && Listed(o.WideSupraventricular, k));
    beats.push_back({pos, kind, wide, pos - prev, k});
    beats.back().SecondForm = Listed(o.SecondVentricular, k);
    beats.back().BlockForm = wide && Listed(o.BlockFormSupraventricular, k);
    beats.back().EctopicP = kind == BeatKind::kNormal && Listed(o.EctopicAtrial, k);
  }
  if (o.Block21) AddBlockedP(o, length, beats);
  return beats;
}

}  // namespace

std::vector<ScheduledBeat> ScheduleBeats(const SynthOptions& o, int length) {
  std::vector<ScheduledBeat> beats = o.ConductionPR.empty() ? ScheduleSinusRhythm(o, length) : ScheduleConductedP(o, length);
  ApplyConduction(o, length, beats);
  return beats;
}

}  // namespace veltrum::synth
