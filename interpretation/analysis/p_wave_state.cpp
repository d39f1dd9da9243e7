/*
 * Holds the single P-wave state object, built on the first call of PWaves() and kept until the
 * program ends, so fields that ClearPWaveAnalysis() leaves alone carry over into the next run.
 */
#include "interpretation/analysis/p_wave_state.h"

namespace veltrum {

PWaveState& PWaves() {
  static PWaveState s;
  return s;
}

void ClearPWaveAnalysis() {
  PWaveState& p = PWaves();
  for (RowCycleSec30* t : {&p.CyclePQ, &p.CyclePDur, &p.CyclePQWeight}) FillAll(*t, 0.0);
  FillAll(p.CyclePPos, std::int16_t{0});
  FillAll(p.CyclePPInterval, std::int16_t{0});
  p.PPMean = p.PPMin = 0;
  p.RefPQ = p.RefPQWeight = p.PWaveDur = p.NarrowPDur = 0;
  for (LeadReal12* t : {&p.LeadPPlusMean, &p.LeadPMinusMean, &p.LeadPDurMean, &p.PairPPlus, &p.PairPMinus, &p.PairFlag})
    t->Fill(0);
  p.LeadPSimilar.Fill(0);
}

}  // namespace veltrum
