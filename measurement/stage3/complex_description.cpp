/*
 * Keeps the single working description that is reused for every complex, and moves it into the
 * per-lead, per-cycle tables. The order is clear, recognise, store: a complex not stored before
 * the next clear is lost, and one not cleared would inherit earlier points. Units change only on
 * the way into C3.
 */
#include "measurement/stage3/complex_description.h"

#include <array>
#include <cstdint>

#include "measurement/common/analysis_arrays.h"

namespace veltrum {

RefPointRulesState& RefRules() {
  static RefPointRulesState s;
  return s;
}

// The recognition context and PWideSearch survive this call, so values set for an earlier complex
// stay in force until overwritten.
void ClearComplexDescription() {
  RefPointRulesState& r = RefRules();
  r.Cplx.CplxParams.Fill(0);
  r.Cplx.CplxShape.Fill(0);
  r.Cplx.CplxPoints.Fill(0);
  r.HiddenPApex = r.HiddenPOnset = r.HiddenPAmp = 0;
  r.BlockedPPos = r.BlockedPAmp = 0;
}

// For example, 150 signal units become 15 and 25 samples become 0.1 s.
double ToStoredUnit(int i, double workingValue) {
  if (i <= 14) return workingValue / 10;   // signal units -> 0.1 mV (1 mm at 10 mm/mV)
  if (i <= 21) return workingValue;        // degrees
  return workingValue / 250;               // samples -> seconds
}

void StoreComplexDescription(int lead, int cycle) {
  AnalysisArrays& a = Arrays();
  const RefPointRulesState& r = RefRules();
  for (int k = 1; k <= kRefPointCount; ++k) a.RefPts[lead][cycle][k] = r.Cplx.CplxPoints[k];
  for (int i = 1; i <= kParamCount; ++i) a.C3[lead][cycle][i] = ToStoredUnit(i, r.Cplx.CplxParams[i]);
  for (int k = 1; k <= kShapeCount; ++k) a.P3[lead][cycle][k] = static_cast<std::uint8_t>(r.Cplx.CplxShape[k] & 0xFF);
  a.PApexInT[lead][cycle] = r.HiddenPApex;
  a.POnsetInT[lead][cycle] = r.HiddenPOnset;
  // Only the hidden P amplitude is floored at 0; the blocked one below keeps its sign.
  a.PAmpInT[lead][cycle] = r.HiddenPAmp < 0 ? std::int16_t{0} : r.HiddenPAmp;
  a.PPosBlocked[lead][cycle] = r.BlockedPPos;
  a.PAmpBlocked[lead][cycle] = r.BlockedPAmp;
}

std::string_view RefPointName(int k) {
  static constexpr std::array<std::string_view, kRefPointCount> kNames = {
      "p_onset", "p_hump",  "p_first_apex", "p_apex",  "p_end",   "qrs_onset", "q_nadir",
      "r_foot",  "r_apex",  "s1_nadir",     "r2_apex", "s_nadir", "j_point",   "st_kink",
      "t_onset", "t_apex",  "t2_apex",      "t_end",   "u_apex",  "u_end"};
  return k >= 1 && k <= kRefPointCount ? kNames[static_cast<std::size_t>(k - 1)] : std::string_view{};
}

}  // namespace veltrum
