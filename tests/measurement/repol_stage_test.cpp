/*
 * Runs a default synthetic ECG through the fixture's stages and prints the resulting cycle and
 * lead tables beside the synthesiser's true wave positions, to be compared by eye; the test itself
 * asserts nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "measurement/repol_stage_state.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

using Stage2Test = test::StageRunTest;

TEST_F(Stage2Test, Debug) {
  synth::SynthOptions o;
  const synth::SynthResult s = test::SynthOrDie(o);
  RunStages12(s);
  // Arrays() is shared state, so it is read only after the run has filled it.
  const AnalysisArrays& a = Arrays();
  const RepolStageState& st = RepolState();
  for (int k = 1; k <= a.Cikl[1]; ++k) std::printf("k %d X6 %d Xt %d QT %d\n", k, a.X6[1][k], a.Xt[1][k], st.CycleQT[1][k]);
  for (int l = 1; l <= 12; ++l) std::printf("lead %d jpol %d hpol %d jotr %d hotr %d jw %d hw %d jt %d jt2 %d hs %d hd %d\n", l, st.jpol[l], st.hpol[l], st.jotr[l], st.hotr[l], st.jw[l], st.hw[l], st.jt[l], st.jt2[l], st.hs[l], st.hd[l]);
  for (const auto& b : s.Truth.Beats) std::printf("truth qrs %d..%d t %d..%d..%d\n", b.Qrs.On, b.Qrs.Off, b.T.On, b.T.Peak, b.T.Off);
  // The offset 3 shifts the printed positions to 2383, 2388 and so on up to 2503.
  for (int i = 2380; i <= 2500; i += 5) std::printf("%d:%d ", i+3, a.Sig[2][i+3]);
  std::printf("\n");
}

}  // namespace
}  // namespace veltrum
