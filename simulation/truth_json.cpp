/*
 * Turns the ground truth of a synthetic record into JSON text. TruthToJson fills one object: the
 * settings of the whole record first, then the rows, beats, flutter waves and spikes, each as an
 * array. BeatJson and the helpers it calls build one beat, and waves go through SpanJson, so an
 * absent wave looks the same everywhere. Nothing is computed or checked here; positions and
 * amplitudes are copied as the truth holds them.
 */
#include "simulation/truth_json.h"

#include <nlohmann/json.hpp>

#include "archive/glob.h"
#include "platform/codepage.h"
#include "simulation/ventricular_forms.h"

namespace veltrum::synth {
namespace {

using nlohmann::json;

// A null pointer converts to JSON null, so the key stays in its object and a reader can tell an
// absent wave from one at position 0.
json SpanJson(const WaveSpan& w) {
  if (!w.Present) return nullptr;
  return {{"on", w.On}, {"peak", w.Peak}, {"off", w.Off}};
}

// Lead names are stored in code page 1251, while the JSON library expects UTF-8 and by default
// throws from dump() on invalid bytes, so the conversion can't be dropped.
std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

// Keyed by lead name, with leads counted from 1; two leads of the same name would overwrite each
// other.
json AmpsJson(const TruthBeat& b) {
  json a = json::object();
  for (int l = 1; l <= 12; ++l) {
    const WaveAmps& w = b.Amps[l];
    a[LeadName(l)] = {{"P", w.P}, {"Q", w.Q}, {"R", w.R}, {"S", w.S}, {"ST", w.ST}, {"T", w.T}, {"U", w.U}};
  }
  return a;
}

json FormsJson(const FormTruth& f) {
  json levels = json::object();
  for (int l = 1; l <= 12; ++l) levels[LeadName(l)] = f.StLevels[l];
  return {{"qrs_form", QrsFormName(f.Qrs)}, {"st_form", StFormName(f.St)}, {"st_level", f.StLevel},
          {"st_levels", levels},           {"q", SpanJson(f.Q)},          {"r", SpanJson(f.R)},
          {"s", SpanJson(f.S)},            {"r2", SpanJson(f.R2)},        {"shelf", SpanJson(f.Shelf)},
          {"st_kink", SpanJson(f.StKink)}, {"hidden_p", SpanJson(f.HiddenP)}};
}

json BeatJson(const TruthBeat& b) {
  json j = {{"row", b.Row},
            {"kind", BeatKindName(b.Kind)},
            {"r", b.R},
            {"wide", b.Wide},
            {"qrs_width", b.QrsWidth},
            {"rr_before", b.RRBefore},
            {"p", SpanJson(b.P)},
            {"p_shape", PShapeName(b.PForm)},
            {"qrs", SpanJson(b.Qrs)},
            {"st", SpanJson(b.ST)},
            {"t", SpanJson(b.T)},
            {"u", SpanJson(b.U)}};
  j["amplitudes"] = AmpsJson(b);
  j["forms"] = FormsJson(b.Forms);
  return j;
}

// Row and channel indices start at 1, as in RowLeads.
json RowsJson(const SynthTruth& t) {
  json rows = json::array();
  for (int r = 1; r <= t.Rows; ++r) {
    json leads = json::array();
    for (int c = 1; c <= t.Channels; ++c) leads.push_back(LeadName(t.RowLeads[r][c]));
    rows.push_back({{"row", r}, {"leads", leads}});
  }
  return rows;
}

}  // namespace

// Kinds without a case of their own come out as "normal", so a new BeatKind needs its case here.
const char* BeatKindName(BeatKind k) {
  switch (k) {
    case BeatKind::kVentricular: return "ventricular";
    case BeatKind::kSupraventricular: return "supraventricular";
    case BeatKind::kInterpolated: return "interpolated";
    case BeatKind::kBlockedP: return "blocked_p";
    case BeatKind::kEscape: return "escape";
    default: return "normal";
  }
}

std::string TruthToJson(const SynthTruth& t, int indent) {
  // The rate and the units per mV are literals, not read from t, so they have to change together
  // with the record format.
  json j = {{"seed", t.Seed},
            {"sampling_hz", 250},
            {"units_per_mv", 100},
            {"channels", t.Channels},
            {"samples_per_row", t.SamplesPerRow},
            {"ecg_type", t.EcgType},
            {"nominal_rr", t.NominalRR},
            {"flutter", t.Flutter},
            {"fibrillation", t.Fibrillation},
            {"block21", t.Block21},
            {"t_shape", TShapeName(t.TWave)},
            {"bundle_branch_block", BundleBranchBlockName(t.Bbb)},
            {"lvh_sokolow_mm", t.LvhSokolowMm},
            {"flutter_period", t.FlutterPeriod},
            {"flutter_ratio", t.FlutterRatio},
            {"artefacts", {{"noise", t.Noise}, {"hum", t.Hum}, {"wander", t.Wander}, {"drift", t.Drift}, {"clip", t.Clip}}}};
  j["rows"] = RowsJson(t);
  // Starting from an explicit array keeps an empty list as [] in the output; a default json value
  // would stay null.
  json beats = json::array();
  for (const TruthBeat& b : t.Beats) beats.push_back(BeatJson(b));
  j["beats"] = beats;
  json flutter = json::array();
  for (const TruthAtrialWave& w : t.FlutterWaves) flutter.push_back({{"row", w.Row}, {"wave", SpanJson(w.Span)}});
  j["flutter_waves"] = flutter;
  json spikes = json::array();
  for (const TruthSpike& s : t.Spikes) spikes.push_back({{"row", s.Row}, {"lead", LeadName(s.Lead)}, {"pos", s.Pos}, {"amp", s.Amp}});
  j["spikes"] = spikes;
  return j.dump(indent);
}

}  // namespace veltrum::synth
