// The T onset, the ST kink and a P wave on the T apex, on drawn complexes recognised whole (R 100 at
// 490, S -20 at 505, J at 512; the ST-T drawn after it, laid out in block means as stage 2 leaves it).
#include <gtest/gtest.h>

#include <string>

#include "platform/rounding.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

void RecogniseWithSt(const test::Corners& stT, int noise = 0) {
  test::ResetRecognition();
  Arrays().R_R = 200;
  Arrays().Trem[1] = static_cast<std::int16_t>(noise);
  test::DrawnComplex d{.signal = {{1, 0}, {400, 0}, {415, 10}, {430, 0}, {470, 0}, {490, 100}, {505, -20}}};
  d.signal.insert(d.signal.end(), stT.begin(), stT.end());
  d.signal.push_back({2700, 0});
  d.windowEnd = 680;
  test::RecognizeWholeComplex(1, d);
  ASSERT_EQ(Arrays().RecogFail[1][1], 0);
  ASSERT_EQ(Pt(13), 512);
}

// A long flat ST followed by a clear upslope: the T onset where the slope changes most, past the first
// quarter of the way from J to the apex; the flat stretch sets the ST level and leaves no kink.
TEST(TOnsetTest, LongFlatStThenUpslope) {
  RecogniseWithSt({{512, 0}, {545, 0}, {580, 40}, {620, 0}});
  EXPECT_NEAR(Pt(15), 545, 3);
  EXPECT_GT(Pt(15), Pt(13) + (Pt(16) - Pt(13)) / 4);
  EXPECT_EQ(Pt(14), 0);
  EXPECT_EQ(Param(12), 0);
  EXPECT_EQ(Param(11), Ht(16) - Ht(15));
}

// The T upslope starts at J and flattens half-way: no T onset, the kink at three quarters of the way
// from J to the apex (less 5 samples, on the nearest block centre), and the ST level there.
TEST(TOnsetTest, UpslopeFromJ) {
  RecogniseWithSt({{512, 0}, {527, 25}, {560, 35}, {600, 0}});
  const int l = Pt(16) - Pt(13);
  EXPECT_EQ(Pt(15), 0);
  EXPECT_EQ(Pt(14), NearestValidSample(1, Pt(13) + RoundHalfEven(0.75 * l) - 5));
  EXPECT_EQ(Param(12), Ht(14));
  EXPECT_GT(Param(20), 6);  // the first half of the ST is the steeper
}

// A narrow peaked bump on the T apex is a P wave: its start and amplitude (45 - round(20.5 - 5), the
// lead's noise 5 taken off its feet) are recorded and the T apex moves to its start. The signal then
// returns slowly from the apex, which sets the recorded apex to the T apex (the second-hump search
// runs after the bump test and writes last); with the noise at 5 the weak turn after the bump is not
// taken for a second hump.
TEST(TOnsetTest, PeakedBumpOnTheApex) {
  RecogniseWithSt({{512, 0}, {545, 0}, {568, 20}, {575, 45}, {582, 22}, {610, 0}}, 5);
  const RefPointRulesState& r = RefRules();
  EXPECT_EQ(Pt(16), 568);
  EXPECT_EQ(r.HiddenPOnset, 568);
  EXPECT_EQ(r.HiddenPAmp, 29);
  EXPECT_EQ(r.HiddenPApex, Pt(16));
}

}  // namespace
}  // namespace veltrum
