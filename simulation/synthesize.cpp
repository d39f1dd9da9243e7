#include "simulation/synthesize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rounding.h"
#include "simulation/artefacts.h"
#include "simulation/beat_layout.h"
#include "simulation/morphology.h"
#include "simulation/synth_random.h"
#include "simulation/ventricular_forms.h"

namespace veltrum::synth {
namespace {

struct Shape {
  int Rows = 1;
  int N = 2500;
  int Length() const { return Rows * N; }
};

using Timeline = std::vector<double>;

// A bump added to the timeline; `flank` above 1 rounds its flanks (RoundedBump).
void AddBump(Timeline& x, int length, const WaveSpan& w, double amp, double flank = 1) {
  if (!w.Present || amp == 0) return;
  for (int t = std::max(1, w.On); t <= std::min(length, w.Off); ++t)
    x[static_cast<std::size_t>(t)] += flank == 1 ? Bump(t, w, amp) : RoundedBump(t, w, amp, flank);
}

void RenderP(Timeline& x, int length, const BeatWaves& w, double amp) {
  if (!w.P.Present || amp == 0) return;
  for (int t = std::max(1, w.P.On); t <= std::min(length, w.P.Off); ++t)
    x[static_cast<std::size_t>(t)] += PWaveValue(t, w.P, w.PForm, amp);
}

// The q leaves the base line with no slope: its flanks are quarter sines cubed, an eighth deep on the
// q's first sample. Drawn with a quarter sine it is deep on its first sample, so the analysis takes that
// sample for the P's base line and reads the flat PQ segment as part of the P.
constexpr double kQFlank = 3;

// A lead without a Q (or S) lets its R start at the QRS onset (or end at the QRS end), so that the
// complex of every lead begins and ends where the truth says.
void RenderQrs(Timeline& x, int length, const BeatWaves& w, const WaveAmps& a) {
  WaveSpan r = w.R;
  if (a.Q == 0) r.On = w.Q.On;
  if (a.S == 0) r.Off = w.S.Off;
  AddBump(x, length, w.Q, a.Q, kQFlank);
  AddBump(x, length, r, a.R);
  AddBump(x, length, w.S, a.S);
}

void RenderSt(Timeline& x, int length, const BeatWaves& w, double amp) {
  if (!w.ST.Present || amp == 0) return;
  for (int t = std::max(1, w.ST.On); t <= std::min(length, w.ST.Off); ++t)
    x[static_cast<std::size_t>(t)] += Plateau(t, w.ST.On, w.ST.On + 2, w.ST.Peak, w.ST.Off, amp);
}

void RenderBeat(RecordedSignals& s, const BeatWaves& w) {
  for (int k = 1; k <= kRecordedCount; ++k) {
    const WaveAmps& a = w.Amps[k];
    Timeline& x = s.X[k];
    RenderP(x, s.Length, w, a.P);
    if (w.Qrs.Present && !DrawsQrsForm(w, k)) RenderQrs(x, s.Length, w, a);
    AddBump(x, s.Length, w.Delta, DeltaAmplitude(a));
    RenderSt(x, s.Length, w, a.ST);
    if (w.TLobe2.Present) {
      AddBump(x, s.Length, w.TLobe1, a.T);
      AddBump(x, s.Length, w.TLobe2, -kBiphasicSecondLobe * a.T);
    } else {
      AddBump(x, s.Length, w.T, a.T);
    }
    AddBump(x, s.Length, w.U, a.U);
    RenderForms(w, k, x, s.Length);
  }
}

// Flutter: a sawtooth of finite waves, each falling slowly to its trough and returning fast.
std::vector<WaveSpan> RenderFlutter(const SynthOptions& o, RecordedSignals& s) {
  std::vector<WaveSpan> waves;
  SynthRandom rng(o.Seed, kStreamAtrial);
  const int p = o.FlutterPeriod;
  for (int on = 1 - rng.UniformInt(0, p - 1); on <= s.Length; on += p) {
    const WaveSpan w{on, on + RoundHalfEven(0.75 * (p - 1)), on + p - 1, true};
    waves.push_back(w);
    for (int k = 1; k <= kRecordedCount; ++k) AddBump(s.X[k], s.Length, w, o.AtrialWaves[k] * o.AtrialWaveScale);
  }
  return waves;
}

// Fibrillation: three incommensurate waves of 5.5 to 8 Hz with seeded phases, smaller than flutter waves.
void RenderFibrillation(const SynthOptions& o, RecordedSignals& s) {
  SynthRandom rng(o.Seed, kStreamAtrial);
  const double hz[3] = {5.7, 6.9, 7.8};
  double phase[3];
  for (double& ph : phase) ph = 2 * std::numbers::pi * rng.Uniform();
  for (int k = 1; k <= kRecordedCount; ++k) {
    const double amp = 0.4 * o.AtrialWaves[k] * o.AtrialWaveScale / 3;
    for (int i = 1; i <= s.Length; ++i) {
      double v = 0;
      for (int j = 0; j < 3; ++j) v += std::sin(2 * std::numbers::pi * hz[j] * i / 250 + phase[j] + k);
      s.X[k][static_cast<std::size_t>(i)] += amp * v;
    }
  }
}

std::int16_t To16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Rounds and clips the recorded signals and derives the limb leads as the recorder does.
void DeriveLeads(const SynthOptions& o, const RecordedSignals& s, int t, CheckedArray<int, 1, 12>& lead) {
  for (int k = 1; k <= kRecordedCount; ++k) {
    int v = RoundHalfEven(s.X[k][static_cast<std::size_t>(t)]);
    if (o.Clip > 0) v = std::clamp(v, -o.Clip, o.Clip);
    lead[RecordedLead(k)] = v;
  }
  const int i = lead[kLeadI];
  const int ii = lead[kLeadII];
  lead[kLeadIII] = ii - i;
  lead[kLeadAVR] = RoundHalfEven(-(i + ii) / 2.0);
  lead[kLeadAVL] = RoundHalfEven(i - ii / 2.0);
  lead[kLeadAVF] = RoundHalfEven(ii - i / 2.0);
}

int RowOfLead(int lead, int channels) {
  for (int r = 1; r <= 12 / channels; ++r)
    for (int c = 1; c <= channels; ++c)
      if (LeadOfChannel(r, c, channels) == lead) return r;
  return 1;
}

void CutRows(const SynthOptions& o, const Shape& sh, const RecordedSignals& s, tarr& ecg) {
  FillAll(ecg, std::int16_t{0});
  CheckedArray<int, 1, 12> lead{};
  for (int t = 1; t <= sh.Length(); ++t) {
    DeriveLeads(o, s, t, lead);
    const int row = (t - 1) / sh.N + 1;
    const int i = t - (row - 1) * sh.N;
    for (int l = 1; l <= 12; ++l)
      if (RowOfLead(l, o.Channels) == row) ecg[l][i] = To16(lead[l]);
  }
}

Otved LeadTable(const SynthOptions& o) {
  Otved t;
  t.Strok1 = static_cast<std::int16_t>(o.Channels);
  // Cardio-module recordings write 0 into every channel's lead number.
  t.Ot1.Fill(0);
  t.nkat_w = 0;
  t.ecg_type = o.EcgType;
  return t;
}

TruthBeat MakeTruthBeat(const Shape& sh, const ScheduledBeat& b, const BeatWaves& w) {
  TruthBeat t;
  const int anchor = b.Kind == BeatKind::kBlockedP ? w.P.On : b.R;
  t.Row = std::clamp((anchor - 1) / sh.N + 1, 1, sh.Rows);
  const int by = (t.Row - 1) * sh.N;
  t.Kind = b.Kind;
  t.Wide = b.Wide;
  t.RRBefore = b.RRBefore;
  t.P = Shift(w.P, by);
  t.PForm = w.PForm;
  if (b.Kind != BeatKind::kBlockedP) {
    t.R = b.R - by;
    t.QrsWidth = w.Qrs.Off - w.Qrs.On + 1;
    t.Qrs = Shift(w.Qrs, by);
    t.ST = Shift(w.ST, by);
    t.T = Shift(w.T, by);
    t.U = Shift(w.U, by);
  }
  for (int l = 1; l <= 12; ++l) t.Amps[l] = LeadAmps(w.Amps, l);
  t.Forms = FormTruthOf(w, by);
  return t;
}

void FillTruthHeader(const SynthOptions& o, const Shape& sh, SynthTruth& t) {
  t.Seed = o.Seed;
  t.Channels = o.Channels;
  t.Rows = sh.Rows;
  t.SamplesPerRow = sh.N;
  t.EcgType = o.EcgType;
  t.NominalRR = NominalRR(o);
  t.Flutter = o.Flutter;
  t.Fibrillation = o.Fibrillation;
  t.Block21 = o.Block21;
  t.TWave = o.TWave;
  t.Bbb = o.Bbb;
  t.LvhSokolowMm = o.LvhSokolowMm;
  if (o.Flutter) t.FlutterPeriod = o.FlutterPeriod, t.FlutterRatio = NominalRR(o) / o.FlutterPeriod;
  t.Noise = o.Noise;
  t.Hum = o.Hum;
  t.Wander = o.Wander;
  t.Drift = o.Drift;
  t.Clip = o.Clip;
  for (int r = 1; r <= sh.Rows; ++r)
    for (int c = 1; c <= o.Channels; ++c) t.RowLeads[r][c] = LeadOfChannel(r, c, o.Channels);
}

void AddAtrialTruth(const Shape& sh, const std::vector<WaveSpan>& waves, SynthTruth& t) {
  for (const WaveSpan& w : waves) {
    const int row = std::clamp((std::max(1, w.On) - 1) / sh.N + 1, 1, sh.Rows);
    t.FlutterWaves.push_back({row, Shift(w, (row - 1) * sh.N)});
  }
}

void AddSpikeTruth(const Shape& sh, std::vector<TruthSpike> spikes, SynthTruth& t) {
  for (TruthSpike& s : spikes) {
    s.Row = (s.Pos - 1) / sh.N + 1;
    s.Pos -= (s.Row - 1) * sh.N;
    t.Spikes.push_back(s);
  }
}

}  // namespace

int LeadOfChannel(int row, int channel, int channels) {
  return channel < 4 || channels == 12 ? channel + 3 * (row - 1) : channel + 3 * row;
}

SynthResult Synthesize(const SynthOptions& options) {
  SynthResult res;
  res.Error = ValidateSynthOptions(options);
  if (!res.Error.empty()) return res;
  const SynthOptions o = WithVentricularForms(options);
  const Shape sh{o.Channels == 6 ? 2 : 1, SamplesForEcgType(o.EcgType)};
  FillTruthHeader(o, sh, res.Truth);

  // Step 1: the beats and their waves.
  RecordedSignals s(sh.Length(), sh.N);
  for (const ScheduledBeat& b : ScheduleBeats(o, sh.Length())) {
    const BeatWaves w = LayoutBeat(o, b);
    RenderBeat(s, w);
    res.Truth.Beats.push_back(MakeTruthBeat(sh, b, w));
  }
  // Step 2: atrial activity without P waves.
  if (o.Flutter) AddAtrialTruth(sh, RenderFlutter(o, s), res.Truth);
  if (o.Fibrillation) RenderFibrillation(o, s);
  // Step 3: artefacts of the recording.
  AddWander(o, s);
  AddDrift(o, s);
  AddHum(o, s);
  AddNoise(o, s);
  AddSpikeTruth(sh, AddSpikes(o, s), res.Truth);
  // Step 4: digitise, derive the limb leads and lay the rows into the stored ECG.
  CutRows(o, sh, s, res.Ecg);
  res.Leads = LeadTable(o);
  return res;
}

}  // namespace veltrum::synth
