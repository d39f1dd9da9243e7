#pragma once
// Options of the synthetic 12-lead ECG generator. Units: samples (4 ms, 250 per second), signal units
// (100 = 1 mV), milliseconds where the name says Ms. Heart rates per minute = 15000 / interval in samples.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/checked_array.h"
#include "simulation/qrs_st_forms.h"
#include "simulation/p_wave_forms.h"

namespace veltrum::synth {

/// The recorded signals: 1 I, 2 II, 3..8 V1..V6. Leads III, aVR, aVL and aVF are derived from I and II.
constexpr int kRecordedCount = 8;
/// Lead number (1..12) of recorded signal k.
constexpr int RecordedLead(int k) { return k <= 2 ? k : k + 4; }
/// Recorded signal of a lead number, 0 for the derived limb leads.
constexpr int RecordedIndex(int lead) { return lead <= 2 ? lead : (lead >= 7 ? lead - 4 : 0); }

/// Signed peak of each wave of one lead, in signal units.
struct WaveAmps {
  double P = 0, Q = 0, R = 0, S = 0, ST = 0, T = 0, U = 0;
};
using RecordedAmps = CheckedArray<WaveAmps, 1, kRecordedCount>;

/// Amplitudes of one lead from those of I and II (or the recorded chest lead itself).
WaveAmps LeadAmps(const RecordedAmps& rec, int lead);

/// Default morphologies: a sinus beat with normal chest-lead R progression, a ventricular beat (wide,
/// discordant T), the P of a supraventricular ectopic beat (low atrial: negative in II), flutter waves.
RecordedAmps DefaultSinusAmps();
RecordedAmps DefaultVentricularAmps();
/// A second ventricular focus (left-ventricular): broad R in V1, deep S in I and V6.
RecordedAmps DefaultSecondVentricularAmps();
RecordedAmps DefaultEctopicPAmps();
CheckedArray<double, 1, kRecordedCount> DefaultAtrialWaveAmps();

/// Form of the T waves of the conducted beats in the recorded leads (the derived limb leads follow):
/// as the amplitude table has them, all upright, all inverted, biphasic (a lobe of the table's sign,
/// then one of the other sign half as deep; the wave ends where the table's T ends), or flat (a tenth).
enum class TShape { kTable, kPositive, kNegative, kBiphasic, kFlat };

/// Bundle-branch-block morphology of the conducted beats (simulation/ventricular_forms.h).
enum class BundleBranchBlock { kNone, kLeft, kRight };

/// Depth of the second lobe of a biphasic T against the first, and the height of a flat T.
constexpr double kBiphasicSecondLobe = 0.5;
constexpr double kFlatTPart = 0.1;

struct SynthOptions {
  std::uint64_t Seed = 1;

  // ---- Rhythm.
  double HeartRate = 75;          ///< 30..250 per minute; the interval is round(15000 / rate) samples
  std::vector<int> RRList;        ///< explicit intervals in samples; when given, the record ends with the list
  int FirstR = 0;                 ///< position of the first R; 0: half an interval, after the first P
  double SinusArrhythmia = 0;     ///< relative swing of the interval (0.1 = +-10 %)
  double ArrhythmiaPeriodS = 4;   ///< breathing period of the sinus arrhythmia
  std::vector<int> Pauses;        ///< beat numbers followed by a pause
  double PauseFactor = 2;         ///< a pause lasts this many intervals
  std::vector<int> Ventricular;   ///< beat numbers that are ventricular ectopic beats (compensatory pause)
  std::vector<int> Supraventricular;  ///< beat numbers that are supraventricular ectopic beats (reset)
  std::vector<int> Interpolated;  ///< beat numbers of ventricular beats inserted between two sinus beats
  /// Beat numbers of junctional beats: a narrow QRS without P in the sinus beat's place (consecutive
  /// numbers: a junctional run; after a listed pause: a junctional escape).
  std::vector<int> Junctional;
  /// Beat numbers of ventricular beats in the sinus beat's place (consecutive numbers: a ventricular run
  /// at the sinus rate; after a listed pause: a ventricular escape).
  std::vector<int> VentricularEscape;
  std::vector<int> WideSupraventricular;  ///< of the supraventricular beats, those conducted with a wide QRS
  std::vector<int> SecondVentricular;     ///< ventricular beats drawn with the second morphology
  /// Of the wide supraventricular beats, those drawn with the ventricular beat's QRS and T (a bundle-
  /// branch block form) instead of the sinus ones widened.
  std::vector<int> BlockFormSupraventricular;
  /// Beat numbers of beats in the sinus place whose P is the ectopic one (EctopicP: negative in II, III
  /// and aVF); consecutive numbers: an ectopic atrial rhythm at the sinus rate.
  std::vector<int> EctopicAtrial;
  double VentricularCoupling = 0.6;   ///< coupling interval of a ventricular beat, part of the interval
  double SupraventricularCoupling = 0.7;
  int WideEvery = 0;              ///< every N-th sinus beat conducts with a wide QRS; 0: none
  bool Flutter = false;           ///< flutter waves, no P; the interval is a multiple of the flutter period
  int FlutterPeriod = 50;         ///< samples per flutter wave (50 = 300 per minute)
  bool Fibrillation = false;      ///< f waves, no P, irregular intervals
  double FibrillationIrregularity = 0.3;  ///< intervals vary uniformly by +- this part
  double AtrialWaveScale = 1;     ///< scale of the flutter and fibrillation waves
  int FlutterRatio = 0;           ///< N:1 conduction of the flutter waves (1..8); 0: the multiple nearest HeartRate
  bool Block21 = false;           ///< 2:1 block: a blocked P between every two conducted beats

  // ---- Conduction (simulation/conduction.h).
  double AtrialRate = 0;          ///< complete AV block: P waves at this rate, the QRS at HeartRate without P; 0: none
  std::vector<int> ConductionPR;  ///< PR in ms of successive P waves, repeating; 0: the P is not conducted

  // ---- Morphology (simulation/morphology.h).
  double DeltaMs = 0;             ///< pre-excitation: a delta wave starting this much before the QRS (short PR)
  double Alternans = 0;           ///< every second QRS is this part smaller (0.3: 30 %)
  double LimbScale = 1;           ///< scale of every wave of the limb leads
  double ChestScale = 1;          ///< scale of every wave of the chest leads
  /// Frontal QRS axis in degrees (-180..180): the QRS of I and II projected from it; NaN: default QRS.
  double AxisDeg = std::numeric_limits<double>::quiet_NaN();

  // ---- Waves.
  double QrsMs = 90;              ///< 60..160
  double WideQrsMs = 140;         ///< QRS of ventricular and intermittently wide beats
  double PMs = 100;
  double PRMs = 160;              ///< P onset to QRS onset
  std::vector<double> PRListMs;   ///< PR of beat k (ms, 1 = first beat); beats past the list take PRMs
  PShape PWave = PShape::kTable;  ///< P form of every beat
  std::vector<PShape> PShapes;    ///< P form of beat k; beats past the list take PWave
  double QTcS = 0.40;             ///< QT = QTc * sqrt(preceding interval in seconds)
  double UMs = 100;
  TShape TWave = TShape::kTable;
  double UScale = 1;              ///< scale of the U waves (0: none)
  RecordedAmps Sinus = DefaultSinusAmps();
  RecordedAmps VentricularBeat = DefaultVentricularAmps();
  RecordedAmps VentricularBeat2 = DefaultSecondVentricularAmps();
  RecordedAmps EctopicP = DefaultEctopicPAmps();
  CheckedArray<double, 1, kRecordedCount> AtrialWaves = DefaultAtrialWaveAmps();

  // ---- QRS, ST and hidden-P forms of the conducted beats (simulation/qrs_st_forms.h).
  QrsForm QrsShape = QrsForm::kTable;  ///< QRS form in the leads of QrsFormLeads
  std::vector<int> QrsFormLeads;       ///< lead numbers (1, 2, 7..12) of the QRS form; empty: all recorded leads
  StForm StShape = StForm::kTable;     ///< ST form in the leads of StLeads
  std::vector<int> StLeads;            ///< lead numbers (1, 2, 7..12) of the ST form; empty: all recorded leads
  double StLevel = 0;                  ///< ST level at J of the form, units (+ elevation, - depression)
  double PInT = -1;                    ///< a P without QRS with its apex at this part of each T (0 onset .. 1 end); < 0: none

  // ---- Ventricular forms standing for a finding (simulation/ventricular_forms.h).
  BundleBranchBlock Bbb = BundleBranchBlock::kNone;  ///< block morphology; the QRS width stays QrsMs
  double LvhSokolowMm = 0;             ///< LVH voltages: S V1 + the larger R of V5, V6 in mm; 0: the table's

  // ---- Artefacts, on the recorded signals (so the derived leads carry them as a recorder's would).
  double Noise = 0;               ///< deviation of the white noise, signal units
  double Hum = 0;                 ///< amplitude of the 50 Hz mains hum (5 samples a period)
  double Wander = 0;              ///< amplitude of the breathing base-line wander
  double WanderHz = 0.3;
  double Drift = 0;               ///< linear base-line drift, signal units per second, from each row's start
  std::vector<int> DriftLeads;    ///< lead numbers (I, II, V1..V6) that drift; empty: all recorded leads
  int Spikes = 0;                 ///< one-sample spikes at seeded positions
  double SpikeAmp = 150;
  int Clip = 0;                   ///< recorded samples are clipped to +-Clip; 0: no clipping

  // ---- Recording.
  int Channels = 12;              ///< 12 (one row) or 6 (two rows recorded one after the other)
  std::int16_t EcgType = 1;       ///< 0: 800, 2: 1300, 3: 1250, any other: 2500 samples per lead
};

/// Samples per lead that carry signal for an ECG type (the lead table's rule).
int SamplesForEcgType(int ecgType);

/// Empty when the options can be synthesised, else the reason in Russian (UTF-8).
std::string ValidateSynthOptions(const SynthOptions& o);

/// The part of ValidateSynthOptions for the wave forms and the flutter conduction.
std::string ValidateWaveFormOptions(const SynthOptions& o);

/// Name of a T form in the options and the truth file ("table", "positive", "negative", "biphasic",
/// "flat"), and the form of a name; false for an unknown name.
const char* TShapeName(TShape t);
bool ParseTShape(const std::string& name, TShape& t);

}  // namespace veltrum::synth
