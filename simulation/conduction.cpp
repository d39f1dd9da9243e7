/*
 * Builds or reshapes the beat list for the AV conduction options. ScheduleConductedP lays P waves
 * at a fixed interval and places each R behind its P by the pattern's PR, so it needs a pattern
 * that is not empty. ApplyConduction works on a finished list: it can detach the atria, then mark
 * alternate QRS complexes.
 */
#include "simulation/conduction.h"

#include <algorithm>

#include "platform/rounding.h"
#include "simulation/beat_layout.h"

namespace veltrum::synth {
namespace {

// One sample is 4 ms at 250 samples per second: a PR of 160 ms gives 40 samples.
int PRSamples(double ms) { return RoundHalfEven(ms * 0.25); }

// Samples from the P onset to the R apex for a PR of `prMs`.
int LeadIn(const SynthOptions& o, double prMs) { return PRSamples(prMs) + ROffsetInQrs(QrsSamples(o, ScheduledBeat{})); }

void SortByTime(std::vector<ScheduledBeat>& beats) {
  // Stable, so that a QRS stays ahead of a blocked P appended after it with the same R.
  std::stable_sort(beats.begin(), beats.end(), [](const ScheduledBeat& x, const ScheduledBeat& y) { return x.R < y.R; });
}

// Complete AV block: every QRS loses its P; P waves at the atrial rate begin 0.37 of an atrial
// interval after the record's start, in no relation to the QRS.
void MakeAtriaIndependent(const SynthOptions& o, int length, std::vector<ScheduledBeat>& beats) {
  for (ScheduledBeat& b : beats)
    if (b.Kind == BeatKind::kNormal) b.Kind = BeatKind::kEscape;
  // A minute holds 15000 samples, so 75 per minute gives 200; the minimum of 1 keeps the loop
  // below advancing.
  const int pp = std::max(1, RoundHalfEven(15000 / o.AtrialRate));
  const int leadIn = LeadIn(o, o.PRMs);
  for (int pOn = RoundHalfEven(0.37 * pp) + 1; pOn <= length; pOn += pp)
    beats.push_back({pOn + leadIn, BeatKind::kBlockedP, false, 0});
  SortByTime(beats);
}

void MarkAlternans(std::vector<ScheduledBeat>& beats) {
  int qrs = 0;
  // Blocked P waves do not advance the count, so the second, fourth and later even QRS complexes
  // are marked whatever lies between them.
  for (ScheduledBeat& b : beats)
    if (b.Kind != BeatKind::kBlockedP) b.Alternate = ++qrs % 2 == 0;
}

}  // namespace

std::vector<ScheduledBeat> ScheduleConductedP(const SynthOptions& o, int length) {
  std::vector<ScheduledBeat> beats;
  const std::vector<int>& pattern = o.ConductionPR;
  const int pp = NominalRR(o);
  auto prOf = [&](std::size_t k) { return pattern[k % pattern.size()]; };
  auto prMs = [&](std::size_t k) { return prOf(k) > 0 ? static_cast<double>(prOf(k)) : o.PRMs; };
  // Without a FirstR the first R lies half an interval in, but far enough for its P to begin at
  // sample 2 or later.
  const int firstR = o.FirstR > 0 ? o.FirstR : std::max(RoundHalfEven(0.5 * pp), LeadIn(o, prMs(0)) + 2);
  int lastR = 0;
  for (std::size_t k = 0;; ++k) {
    const int pOn = firstR - LeadIn(o, prMs(0)) + static_cast<int>(k) * pp;
    if (pOn > length) break;
    ScheduledBeat b{pOn + LeadIn(o, prMs(k)), prOf(k) > 0 ? BeatKind::kNormal : BeatKind::kBlockedP, false, 0};
    b.PRMs = prMs(k);
    if (b.Kind == BeatKind::kNormal) {
      // A conducted beat needs its R on the timeline, while a blocked P needs only its onset
      // there.
      if (b.R > length) break;
      // lastR skips blocked P waves: with the pattern 160, 0 and a P interval of 200, RRBefore is
      // 400.
      b.RRBefore = lastR > 0 ? b.R - lastR : 0;
      lastR = b.R;
    }
    beats.push_back(b);
  }
  return beats;
}

void ApplyConduction(const SynthOptions& o, int length, std::vector<ScheduledBeat>& beats) {
  if (o.AtrialRate > 0) MakeAtriaIndependent(o, length, beats);
  if (o.Alternans > 0) MarkAlternans(beats);
}

std::string ValidateConduction(const SynthOptions& o) {
  if (o.AtrialRate != 0 && (o.AtrialRate < 20 || o.AtrialRate > 400))
    return "Частота предсердий должна быть от 20 до 400 в минуту";
  if (o.AtrialRate > 0 && (o.Block21 || o.Flutter || o.Fibrillation || !o.Supraventricular.empty() ||
                           !o.ConductionPR.empty()))
    return "Полная AV-блокада задаётся только без других нарушений проведения и предсердных ритмов";
  if (o.ConductionPR.empty()) return {};
  if (!std::all_of(o.ConductionPR.begin(), o.ConductionPR.end(), [](int v) { return v == 0 || (v >= 40 && v <= 1000); }) ||
      std::none_of(o.ConductionPR.begin(), o.ConductionPR.end(), [](int v) { return v > 0; }))
    return "Интервалы PR задаются от 40 до 1000 мс (0 - P без QRS), хотя бы один проведённый";
  // The pattern scheduler makes only normal and blocked beats on one fixed interval, so other
  // rhythms cannot be mixed in.
  if (o.Block21 || o.Flutter || o.Fibrillation || !o.RRList.empty() || !o.Ventricular.empty() ||
      !o.Supraventricular.empty() || !o.Interpolated.empty() || !o.Pauses.empty() || o.SinusArrhythmia > 0)
    return "Последовательность PR задаётся только при правильном синусовом ритме без экстрасистол";
  return {};
}

}  // namespace veltrum::synth
