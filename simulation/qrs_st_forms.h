#pragma once
// QRS, ST and hidden-P forms of the synthetic conducted beats beyond the amplitude table: an rSR', a
// QS or a notched R in chosen recorded leads, an ST elevation or depression of a given form in chosen
// recorded leads, and a non-conducted P wave on every T. The derived limb leads follow from I and II.
// Amplitudes in signal units (100 = 1 mV), positions in samples.
#include <string>
#include <vector>

#include "platform/checked_array.h"
#include "simulation/wave_shapes.h"

namespace veltrum::synth {

struct SynthOptions;
struct BeatWaves;

/// QRS form: as the table has it; rSR' (r a quarter, S half, R' three quarters of the lead's R + |S|,
/// over 25 %, 35 % and 40 % of the complex); QS (one negative wave of the lead's R + |S| over the whole
/// complex); notched (an R over 60 % of the complex whose downstroke pauses on a shelf at half height).
enum class QrsForm { kTable, kRsr, kQs, kNotched };

/// ST form at the level StLevel at J (positive: elevation, negative: depression), reached from the
/// last QRS apex on, held to the T apex and ending with the T: horizontal; upsloping (rising by |level|
/// to the T onset); downsloping (falling by |level|); kinked (falling by half of |level| to
/// mid-ST, then rising back to the level at the T onset: a kink between two opposite slopes).
enum class StForm { kTable, kHorizontal, kUpsloping, kDownsloping, kKinked };

constexpr int kFormLeadCount = 8;  ///< the recorded signals I, II, V1..V6

/// What the forms add to the waves of one beat. The QRS form's leads take their Q, R and S amplitudes
/// from the beat's Amps (r, S of an rSR'; the QS as Q) but are drawn on the form's own spans.
struct FormWaves {
  QrsForm Qrs = QrsForm::kTable;
  CheckedArray<bool, 1, kFormLeadCount> QrsLead{};  ///< recorded signals drawn in the QRS form
  WaveSpan Q, R, S, R2;  ///< spans of the form (R2: R' of an rSR')
  WaveSpan Shelf;        ///< the shelf of a notched R: from On to Peak at half height, then down to Off
  CheckedArray<double, 1, kFormLeadCount> R2Amp{};
  StForm St = StForm::kTable;
  double StLevel = 0;
  CheckedArray<bool, 1, kFormLeadCount> StLead{};  ///< recorded signals drawn with the ST form
  WaveSpan StKink;       ///< J (On), the kink (Peak) and the T onset (Off) of the ST form
  WaveSpan HiddenP;      ///< a non-conducted P wave on the T
  CheckedArray<double, 1, kFormLeadCount> HiddenPAmp{};
};

/// The QRS waves as drawn in the form leads and the forms' own waves, for the truth of a beat.
struct FormTruth {
  QrsForm Qrs = QrsForm::kTable;
  StForm St = StForm::kTable;
  double StLevel = 0;
  CheckedArray<double, 1, 12> StLevels{};  ///< the ST form's level at J in every lead (limb leads derived)
  WaveSpan Q, R, S, R2, Shelf, StKink, HiddenP;
};

/// Applies the forms of the options to a conducted supraventricular beat whose QRS and repolarisation
/// are laid out: the QRS form in its leads (spans and amplitudes of w), the ST form, the hidden P.
void LayoutForms(const SynthOptions& o, BeatWaves& w);

/// True when recorded signal k (1..8) of the beat is drawn in a QRS form (by RenderForms, not as the
/// table's QRS).
bool DrawsQrsForm(const BeatWaves& w, int k);

/// Adds the forms' waves of recorded signal k (1..8) to its timeline x (samples 1..length).
void RenderForms(const BeatWaves& w, int k, std::vector<double>& x, int length);

/// The truth of the forms of a beat, positions shifted back by `by` samples (the row's start).
FormTruth FormTruthOf(const BeatWaves& w, int by);

/// Names in the options and the truth file ("table", "rsr", "qs", "notched"; "table", "horizontal",
/// "upsloping", "downsloping", "kinked") and the forms of the names; false for an unknown name.
const char* QrsFormName(QrsForm f);
bool ParseQrsForm(const std::string& name, QrsForm& f);
const char* StFormName(StForm f);
bool ParseStForm(const std::string& name, StForm& f);

/// Empty when the form options can be synthesised, else the reason in Russian (UTF-8).
std::string ValidateFormOptions(const SynthOptions& o);

}  // namespace veltrum::synth
