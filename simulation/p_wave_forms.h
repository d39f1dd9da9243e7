#pragma once
// The P wave of a synthetic beat: its PR and its form, each settable per beat. The form acts on the
// recorded leads (I, II, V1..V6); the derived limb leads follow from I and II.
#include <string>
#include <vector>

#include "simulation/wave_shapes.h"

namespace veltrum::synth {

struct SynthOptions;

/// Form of a P wave: as the amplitude table has it, upright, inverted, biphasic (the first half with
/// the table's sign, the second half of the other sign and as deep), notched (two humps of the table's
/// height, the notch between them at half height), flat (a tenth of the table's), or absent.
enum class PShape { kTable, kPositive, kNegative, kBiphasic, kNotched, kFlat, kAbsent };

/// Height of a flat P against the table's.
constexpr double kFlatPPart = 0.1;

/// PR (ms) of beat number k (1 = first; 0 = a blocked P): entry k of PRListMs, else PRMs.
double PRMsOfBeat(const SynthOptions& o, int k);
/// The largest PR of any beat (ms).
double LongestPRMs(const SynthOptions& o);
/// P form of beat number k: entry k of PShapes, else PWave.
PShape PShapeOfBeat(const SynthOptions& o, int k);

/// The table's P amplitude of one lead in the given form (0 when absent).
double ShapedPAmplitude(PShape form, double amp);
/// Where a P of the form on the span reaches its amplitude: the first hump of a biphasic or notched
/// P, else the span's apex.
int PApex(const WaveSpan& p, PShape form);
/// Value at sample t of a P wave of the form on the span, amp being the lead's shaped amplitude.
double PWaveValue(int t, const WaveSpan& p, PShape form, double amp);

/// Name of a P form in the options and the truth file ("table", "positive", "negative", "biphasic",
/// "notched", "flat", "absent"), and the form of a name; false for an unknown name.
const char* PShapeName(PShape s);
bool ParsePShape(const std::string& name, PShape& s);

/// Empty when the PR and P options can be synthesised, else the reason in Russian (UTF-8).
std::string ValidatePWaveOptions(const SynthOptions& o);

}  // namespace veltrum::synth
