#pragma once
// Ventricular forms of the synthetic conducted beats that stand for a whole finding: a left or right
// bundle-branch-block morphology (its own amplitude table and QRS forms) and left-ventricular
// hypertrophy voltages. They are turned into the plain amplitude and form options before the beats are
// drawn, so the truth file shows the amplitudes as drawn. Amplitudes in signal units (100 = 1 mV).
#include <string>

#include "simulation/synth_options.h"

namespace veltrum::synth {

/// The options with the block morphology and the LVH voltages written into the sinus amplitude table
/// and the QRS form options; options without them come back unchanged.
///  - left: no q in I, V5 and V6, whose R is broad and notched (the notched QRS form in I, V5, V6), rS in
///    V1-V3, T opposite to the QRS;
///  - right: rSR' in V1 and V2 (the rSR' form there), a broad S in I, V5 and V6, T inverted in V1-V2.
/// The QRS width stays the option's: a block is complete only with a QRS of 120 ms or more.
///  - LVH: the S of V1-V2 and the R of V5-V6 scaled by one factor so that S V1 + the larger R of V5 and
///    V6 (the Sokolow-Lyon voltage) is LvhSokolowMm.
SynthOptions WithVentricularForms(const SynthOptions& o);

/// Sokolow-Lyon voltage of an amplitude table in mm: |S V1| + the larger R of V5 and V6.
double SokolowMm(const RecordedAmps& a);

/// Name of a block morphology in the options ("none", "left", "right") and the form of a name.
const char* BundleBranchBlockName(BundleBranchBlock b);
bool ParseBundleBranchBlock(const std::string& name, BundleBranchBlock& b);

/// Empty when the block and LVH options can be drawn, else the reason in Russian (UTF-8).
std::string ValidateVentricularForms(const SynthOptions& o);

}  // namespace veltrum::synth
