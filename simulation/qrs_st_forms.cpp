#include "simulation/qrs_st_forms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rounding.h"
#include "simulation/beat_layout.h"
#include "simulation/synth_options.h"

namespace veltrum::synth {
namespace {

static_assert(kFormLeadCount == kRecordedCount);

constexpr double kSamplesPerSecond = 250;

WaveSpan Span(int on, int peak, int off) { return {on, peak, off, true}; }

void AddBump(std::vector<double>& x, int length, const WaveSpan& w, double amp) {
  if (!w.Present || amp == 0) return;
  for (int t = std::max(1, w.On); t <= std::min(length, w.Off); ++t) x[static_cast<std::size_t>(t)] += Bump(t, w, amp);
}

// Recorded signal k is one of the listed lead numbers; an empty list lists every recorded lead.
bool IsListedLead(const std::vector<int>& leads, int k) {
  return leads.empty() || std::find(leads.begin(), leads.end(), RecordedLead(k)) != leads.end();
}

bool IsFormLead(const SynthOptions& o, int k) { return IsListedLead(o.QrsFormLeads, k); }

bool AreRecordedLeads(const std::vector<int>& leads) {
  return std::all_of(leads.begin(), leads.end(), [](int l) { return l >= 1 && l <= 12 && RecordedIndex(l) > 0; });
}

// Waves meeting at zero crossings over the complex, their shares of it given in order.
void SplitComplex(const WaveSpan& qrs, double first, double second, WaveSpan& a, WaveSpan& b, WaveSpan& c) {
  const int span = qrs.Off - qrs.On + 2;
  const int na = std::max(2, RoundHalfEven(first * span)), nb = std::max(2, RoundHalfEven(second * span));
  const int z0 = qrs.On - 1, z3 = qrs.Off + 1;
  a = Span(z0 + 1, z0 + 1 + (na - 2) / 2, z0 + na - 1);
  b = Span(z0 + na + 1, z0 + na + 1 + (nb - 2) / 2, z0 + na + nb - 1);
  c = Span(z0 + na + nb + 1, z0 + na + nb + 1 + (z3 - 1 - (z0 + na + nb + 1)) / 2, z3 - 1);
}

// The QRS form's spans and, in its leads, its amplitudes.
void LayoutQrsForm(const SynthOptions& o, BeatWaves& w) {
  FormWaves& f = w.Forms;
  f.Qrs = o.QrsShape;
  f.Q = w.Q;
  f.R = w.R;
  f.S = w.S;
  switch (o.QrsShape) {
    case QrsForm::kRsr: SplitComplex(w.Qrs, 0.25, 0.35, f.R, f.S, f.R2); break;
    case QrsForm::kQs: f.Q = Span(w.Qrs.On, w.Qrs.On + (w.Qrs.Off - w.Qrs.On) / 2, w.Qrs.Off); break;
    case QrsForm::kNotched: {
      // A wide R with an early apex: a narrow top falls within 4 samples to a shelf at half height,
      // which holds to 0.75 of the way to the R end.
      SplitComplex(w.Qrs, 0.15, 0.6, f.Q, f.R, f.S);
      const int len = f.R.Off - f.R.On + 1;
      f.R.Peak = f.R.On + RoundHalfEven(0.35 * len);
      f.Shelf = Span(f.R.Peak + 4, f.R.Peak + RoundHalfEven(0.75 * (f.R.Off - f.R.Peak)), f.R.Off);
      break;
    }
    default: return;
  }
  for (int k = 1; k <= kFormLeadCount; ++k) {
    if (!IsFormLead(o, k)) continue;
    f.QrsLead[k] = true;
    WaveAmps& a = w.Amps[k];
    const double m = std::fabs(a.R) + std::fabs(a.S);
    switch (o.QrsShape) {
      case QrsForm::kRsr:
        a.Q = 0, a.R = 0.25 * m, a.S = -0.5 * m;
        f.R2Amp[k] = 0.75 * m;
        break;
      case QrsForm::kQs: a.Q = -m, a.R = a.S = 0; break;
      default: break;
    }
  }
}

// A notched R: half of it a plateau from the R onset over the apex to the shelf's end, half a narrow
// top that is gone at the shelf's start.
void RenderNotchedR(const FormWaves& f, const WaveSpan& r, double amp, std::vector<double>& x, int length) {
  const WaveSpan top = Span(r.On, r.Peak, f.Shelf.On - 1);
  for (int t = std::max(1, r.On); t <= std::min(length, r.Off); ++t)
    x[static_cast<std::size_t>(t)] += Bump(t, top, amp / 2) + Plateau(t, r.On, r.Peak, f.Shelf.Peak, r.Off, amp / 2);
}

// The ST form's knots: J, the middle of the ST (the kink) and the T onset.
void LayoutStForm(const SynthOptions& o, BeatWaves& w) {
  FormWaves& f = w.Forms;
  f.St = o.StShape;
  f.StLevel = o.StLevel;
  for (int k = 1; k <= kFormLeadCount; ++k) f.StLead[k] = IsListedLead(o.StLeads, k);
  if (o.StShape == StForm::kTable || !w.T.Present) return;
  const int j = w.ST.On, ton = w.T.On;
  f.StKink = Span(j, (j + ton) / 2, ton);
}

void LayoutHiddenP(const SynthOptions& o, BeatWaves& w) {
  if (o.PInT < 0 || !w.T.Present) return;
  FormWaves& f = w.Forms;
  const int apex = w.T.On + RoundHalfEven(o.PInT * (w.T.Off - w.T.On));
  const int dur = std::max(3, RoundHalfEven(o.PMs * kSamplesPerSecond / 1000));
  const int on = apex - (dur - 1) / 2;
  f.HiddenP = Span(on, apex, on + dur - 1);
  for (int k = 1; k <= kFormLeadCount; ++k) f.HiddenPAmp[k] = o.Sinus[k].P;
}

// Levels of the ST form at J, at the kink and at the T onset.
void StKnots(const FormWaves& f, double& atJ, double& atKink, double& atTOn) {
  const double l = f.StLevel, d = std::fabs(l);
  atJ = atKink = atTOn = l;
  switch (f.St) {
    case StForm::kUpsloping: atKink = l + d / 2, atTOn = l + d; break;
    case StForm::kDownsloping: atKink = l - d / 2, atTOn = l - d; break;
    case StForm::kKinked: atKink = l - d / 2; break;
    default: break;
  }
}

double Lerp(double a, double b, int t, int t0, int t1) { return t1 <= t0 ? b : a + (b - a) * (t - t0) / (t1 - t0); }

// The ST deviation at sample t: from 0 at the last QRS apex (so that the S upstroke, or the R
// downstroke, ends at the level) to the level at J, straight to the kink and to the T onset, held to the
// T apex, then down to 0 at the T end as a quarter sine.
double StFormValue(const FormWaves& f, const BeatWaves& w, int t) {
  const int from = f.R2.Present ? f.R2.Peak : f.S.Peak;
  const int j = f.StKink.On, kink = f.StKink.Peak, ton = f.StKink.Off, tp = w.T.Peak, toff = w.T.Off;
  if (t <= from || t > toff) return 0;
  double atJ = 0, atKink = 0, atTOn = 0;
  StKnots(f, atJ, atKink, atTOn);
  if (t < j) return Lerp(0, atJ, t, from, j);
  if (t <= kink) return Lerp(atJ, atKink, t, j, kink);
  if (t <= ton) return Lerp(atKink, atTOn, t, kink, ton);
  if (t < tp) return atTOn;
  return atTOn * std::sin(0.5 * std::numbers::pi * (toff + 1 - t) / (toff + 1 - tp));
}

struct NamedQrsForm {
  QrsForm form;
  const char* name;
};
constexpr NamedQrsForm kQrsForms[] = {
    {QrsForm::kTable, "table"}, {QrsForm::kRsr, "rsr"}, {QrsForm::kQs, "qs"}, {QrsForm::kNotched, "notched"}};

struct NamedStForm {
  StForm form;
  const char* name;
};
constexpr NamedStForm kStForms[] = {{StForm::kTable, "table"},
                                    {StForm::kHorizontal, "horizontal"},
                                    {StForm::kUpsloping, "upsloping"},
                                    {StForm::kDownsloping, "downsloping"},
                                    {StForm::kKinked, "kinked"}};

}  // namespace

void LayoutForms(const SynthOptions& o, BeatWaves& w) {
  LayoutQrsForm(o, w);
  LayoutStForm(o, w);
  LayoutHiddenP(o, w);
}

bool DrawsQrsForm(const BeatWaves& w, int k) { return w.Forms.Qrs != QrsForm::kTable && w.Forms.QrsLead[k]; }

void RenderForms(const BeatWaves& w, int k, std::vector<double>& x, int length) {
  const FormWaves& f = w.Forms;
  const WaveAmps& a = w.Amps[k];
  if (DrawsQrsForm(w, k)) {
    // As the table's QRS: without a Q (or S) the first (last) wave reaches the complex's edge; a form
    // without an R' ends with its R.
    WaveSpan first = f.R, last = f.R2;
    if (a.Q == 0) first.On = w.Qrs.On;
    if (a.S == 0) (last.Present ? last : first).Off = w.Qrs.Off;
    AddBump(x, length, f.Q, a.Q);
    if (f.Shelf.Present) {
      RenderNotchedR(f, first, a.R, x, length);
    } else {
      AddBump(x, length, first, a.R);
    }
    AddBump(x, length, last, f.R2Amp[k]);
    AddBump(x, length, f.S, a.S);
  }
  if (f.StKink.Present && f.StLead[k])
    for (int t = std::max(1, w.Qrs.On); t <= std::min(length, w.T.Off); ++t)
      x[static_cast<std::size_t>(t)] += StFormValue(f, w, t);
  AddBump(x, length, f.HiddenP, f.HiddenPAmp[k]);
}

FormTruth FormTruthOf(const BeatWaves& w, int by) {
  const FormWaves& f = w.Forms;
  FormTruth t;
  t.Qrs = f.Qrs;
  t.St = f.St;
  t.StLevel = f.StLevel;
  if (f.St != StForm::kTable) {
    RecordedAmps st;
    for (int k = 1; k <= kFormLeadCount; ++k) st[k].ST = f.StLead[k] ? f.StLevel : 0;
    for (int l = 1; l <= 12; ++l) t.StLevels[l] = LeadAmps(st, l).ST;
  }
  t.Q = Shift(f.Q, by);
  t.R = Shift(f.R, by);
  t.S = Shift(f.S, by);
  t.R2 = Shift(f.R2, by);
  t.Shelf = Shift(f.Shelf, by);
  t.StKink = Shift(f.StKink, by);
  t.HiddenP = Shift(f.HiddenP, by);
  return t;
}

const char* QrsFormName(QrsForm f) {
  for (const NamedQrsForm& e : kQrsForms)
    if (e.form == f) return e.name;
  return "table";
}

bool ParseQrsForm(const std::string& name, QrsForm& f) {
  for (const NamedQrsForm& e : kQrsForms)
    if (name == e.name) {
      f = e.form;
      return true;
    }
  return false;
}

const char* StFormName(StForm f) {
  for (const NamedStForm& e : kStForms)
    if (e.form == f) return e.name;
  return "table";
}

bool ParseStForm(const std::string& name, StForm& f) {
  for (const NamedStForm& e : kStForms)
    if (name == e.name) {
      f = e.form;
      return true;
    }
  return false;
}

std::string ValidateFormOptions(const SynthOptions& o) {
  if (!AreRecordedLeads(o.QrsFormLeads)) return "Форма QRS задаётся только для отведений I, II и V1-V6";
  if (!AreRecordedLeads(o.StLeads)) return "Форма ST задаётся только для отведений I, II и V1-V6";
  if (!(std::fabs(o.StLevel) <= 100)) return "Смещение ST должно быть от -100 до 100 единиц";
  if (!(o.PInT <= 1)) return "Положение скрытого зубца P задаётся долей T от 0 до 1";
  return {};
}

}  // namespace veltrum::synth
