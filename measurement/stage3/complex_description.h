#pragma once
// The description of one complex (one lead of one cardiocycle, or one lead's averaged complex) in the
// one fixed form every recogniser fills and every later stage reads: 20 reference points, their heights,
// 29 parameters and 15 shape codes; and the recognition context the stage-3 driver sets for each complex.
//
// Units: points are samples of the lead's Sig (0 = absent); heights are signal units above the complex's
// base line; parameters are in working units while recognised (signal units, samples, degrees) and in
// stored units in C3 / TC (0.1 mV for 1..14, degrees for 15..21, seconds for 22..29).
//
// Reference points (index: what it marks):
//   1 P onset          2 extra P hump      3 first P apex (biphasic)  4 P apex          5 P end
//   6 QRS onset        7 Q nadir           8 R foot                   9 R apex         10 first S nadir
//  11 R' apex         12 S nadir          13 J point                 14 ST kink        15 T onset
//  16 T apex          17 second T apex    18 T end                   19 U apex         20 U end
// Shape codes (index: what it describes): 1 P form (1 none, 2 positive, 3 negative, 4 biphasic), 2 initial
// slurred deflection, 3 R form (1 none, 2 present, 5 two R waves while recognised), 4 S form, 5 T form,
// 6 RS form (6 notch or slur, 5 RSR'), 7 notched P (5), 9 P-wave sequence of the cycle (1..5), 12 ST form,
// 14 slurred QRS end / J wave; 8, 10, 11, 13, 15 are not set per complex.
#include <cstdint>
#include <string_view>

#include "platform/checked_array.h"

namespace veltrum {

constexpr int kRefPointCount = 20;
constexpr int kParamCount = 29;
constexpr int kShapeCount = 15;

/// Reference-point numbers, for rules that name them.
enum RefPoint {
  rpPOnset = 1, rpPHump, rpPFirstApex, rpPApex, rpPEnd, rpQrsOnset, rpQNadir, rpRFoot, rpRApex, rpS1Nadir,
  rpR2Apex, rpSNadir, rpJ, rpSTKink, rpTOnset, rpTApex, rpT2Apex, rpTEnd, rpUApex, rpUEnd
};

/// The description of the complex being recognised; overwritten for every complex.
struct ComplexDescription {
  CheckedArray<std::int16_t, 1, kRefPointCount> CplxPoints{};   ///< sample of each reference point; 0 = absent
  CheckedArray<std::int16_t, 1, kRefPointCount> CplxHeights{};  ///< height of each point above the base line
  CheckedArray<double, 1, kParamCount> CplxParams{};            ///< parameters in working units; 0 = not measured
  CheckedArray<std::int16_t, 1, kShapeCount> CplxShape{};       ///< shape codes; 0 = no code
};

/// What the stage-3 driver (stage 4 in its own way) sets before each complex for the recognisers.
struct RecognitionContext {
  std::uint8_t Stage3Pass = 1;    ///< pass being run, 1 or 2
  std::int16_t RowQrsOnset = 0;   ///< the row's QRS onset of the cycle (X6 in pass 1, RowPt6 in pass 2)
  std::int16_t PSearchLimit = 0;  ///< left limit of the P search; 0 = none
  std::int16_t ExpJ = 0;          ///< expected J point (point 13); 0 = none
  std::int16_t ExpTOnset = 0;     ///< expected T onset (point 15)
  std::int16_t ExpTEnd = 0;       ///< expected T end (point 18)
  std::int16_t ExpUEnd = 0;       ///< expected U end (point 20)
  std::int16_t D1Orig = 0;        ///< the left window end as the driver set it (the P search moves D1)
  std::int16_t OnsetStep = 0;     ///< step of the base-line anchor above the left window end; 0 = none
};

/// The module values of the reference-point rules: the description, the context, the flag of the P
/// search and the per-complex results the driver stores beside the description.
struct RefPointRulesState {
  ComplexDescription Cplx;
  RecognitionContext Ctx;
  std::int16_t PWideSearch = 0;   ///< 1 while the P search may look far left (set by RecognizeQOnset)
  std::int16_t HiddenPApex = 0, HiddenPOnset = 0, HiddenPAmp = 0;  ///< P wave hidden in the ST-T
  std::int16_t BlockedPPos = 0, BlockedPAmp = 0;                  ///< non-conducted P wave of the cycle
};

/// The one instance.
RefPointRulesState& RefRules();
/// Shorthands for its parts.
inline ComplexDescription& Cplx() { return RefRules().Cplx; }
inline RecognitionContext& RecogCtx() { return RefRules().Ctx; }

/// Clears what the driver clears before each complex: points, parameters, shape codes and the
/// per-complex results (the heights are not in that list and keep the last complex's values).
void ClearComplexDescription();

/// Parameter i (1..29) of a description converted to its stored unit: 1..14 / 10 (signal units to
/// 0.1 mV), 15..21 unchanged (degrees), 22..29 / 250 (samples to seconds).
double ToStoredUnit(int i, double workingValue);

/// Copies the description of lead `lead`, cycle 1..30 into RefPts, C3 (stored units) and P3 (low byte of
/// each code), and the per-complex results into PApexInT, POnsetInT, PAmpInT (not below 0), PPosBlocked
/// and PAmpBlocked.
void StoreComplexDescription(int lead, int cycle);

/// Short name of reference point k (1..20), e.g. "p_onset", "qrs_onset", "t_end".
std::string_view RefPointName(int k);

}  // namespace veltrum
