// The flank polyline on drawn signals whose corners are known: where the vertices go, their angles
// (one sample step counts as two amplitude units), lengths and heights, and how a call ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measurement/stage3/flank_approx.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

struct FlankCase {
  std::string name;
  test::Corners signal;
  int q0, r, s0;         // the cycle's QRS points: far point and centre
  int d1, baseX, d2;     // window; the base line runs flat through BaseX
  int dir;
  std::vector<int> b, biz, bwer, a, d, h;  // expected vertex tables 1..jk
};

std::vector<int> Column(const VertexColumn& c, int jk) {
  std::vector<int> v;
  for (int k = 1; k <= jk; ++k) v.push_back(c[k]);
  return v;
}

class FlankShapeTest : public ::testing::TestWithParam<FlankCase> {};

TEST_P(FlankShapeTest, VerticesAtTheCorners) {
  const FlankCase& c = GetParam();
  test::ResetRecognition();
  test::DrawLead(1, c.signal);
  test::SetQrsPoints(1, 1, c.q0, c.r, c.s0);
  test::SetLeftWindow(1, c.d1, c.baseX, c.d2);
  Flank().BaseSlope = 0;  // a level base line: angles are plain chord angles
  Flank().B0 = 0;
  ApproxFlank(1, 1, c.dir);
  const FlankApproxState& f = Flank();
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
  ASSERT_EQ(f.jk, static_cast<int>(c.b.size()));
  EXPECT_EQ(Column(f.B, f.jk), c.b);
  EXPECT_EQ(Column(f.Biz, f.jk), c.biz);
  EXPECT_EQ(Column(f.Bwer, f.jk), c.bwer);
  EXPECT_EQ(Column(f.A, f.jk), c.a);
  EXPECT_EQ(Column(f.D, f.jk), c.d);
  EXPECT_EQ(Column(f.H, f.jk), c.h);
}

const test::Corners kTriangle = {{1, 0}, {470, 0}, {500, 60}, {530, 0}, {2700, 0}};
const test::Corners kPlateau = {{1, 0}, {465, 0}, {495, 60}, {505, 60}, {535, 0}, {2700, 0}};
// A notched upstroke, a flat top and an S wave; mirrored about sample 500.
const test::Corners kNotched = {{1, 0},    {440, 0},    {460, 20},  {466, 14}, {490, 110},
                                {500, 110}, {520, -30}, {540, 0},   {2700, 0}};
const test::Corners kNotchedMirror = {{1, 0},     {460, 0},    {480, -30}, {500, 110}, {510, 110},
                                      {534, 14},  {540, 20},   {560, 0},   {2700, 0}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, FlankShapeTest,
    ::testing::Values(
        // 2 units per sample = 45 degrees; the apex is the centre, the foot an isoline point.
        FlankCase{"TriangleLeft", kTriangle, 470, 500, 530, 400, 469, 600, -1,
                  {530, 500, 470}, {0, 0, 470}, {0, 500, 0}, {45, -45, 0}, {30, 30, 70}, {0, 60, 0}},
        FlankCase{"TriangleRight", kTriangle, 470, 500, 530, 400, 469, 600, +1,
                  {470, 500, 530}, {0, 0, 530}, {0, 500, 0}, {45, -45, 0}, {30, 30, 70}, {0, 60, 0}},
        // A centre inside a plateau: vertex 2 at the centre, vertex 3 at the plateau's edge.
        FlankCase{"PlateauLeft", kPlateau, 465, 500, 535, 400, 464, 600, -1,
                  {535, 500, 495, 465}, {0, 500, 495, 465}, {0, 0, 0, 0}, {41, 0, -45, 0}, {35, 5, 30, 65},
                  {0, 60, 60, 0}},
        FlankCase{"PlateauRight", kPlateau, 465, 500, 535, 400, 464, 600, +1,
                  {465, 500, 505, 535}, {0, 500, 505, 535}, {0, 0, 0, 0}, {41, 0, -45, 0}, {35, 5, 30, 65},
                  {0, 60, 60, 0}},
        // The mirrored complex walked the other way gives the same angles, lengths and heights.
        FlankCase{"NotchedLeft", kNotched, 440, 495, 520, 380, 439, 620, -1,
                  {520, 495, 490, 466, 460, 440}, {0, 495, 490, 0, 0, 440}, {0, 0, 0, 466, 460, 0},
                  {70, 0, -63, 27, -27, 0}, {25, 5, 24, 6, 20, 60}, {-30, 110, 110, 14, 20, 0}},
        FlankCase{"NotchedMirroredRight", kNotchedMirror, 480, 505, 560, 380, 561, 620, +1,
                  {480, 505, 510, 534, 540, 560}, {0, 505, 510, 0, 0, 560}, {0, 0, 0, 534, 540, 0},
                  {70, 0, -63, 27, -27, 0}, {25, 5, 24, 6, 20, 60}, {-30, 110, 110, 14, 20, 0}}),
    [](const auto& p) { return p.param.name; });

// A straight ramp from a peak at the centre to the limit, at the base line's own angle: one segment.
TEST(FlankApproxTest, RampAtTheBaseLineAngleIsOneSegment) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, -100}, {400, -100}, {500, 100}, {510, 0}, {2700, 0}});
  test::SetQrsPoints(1, 1, 400, 500, 510);
  FlankApproxState& f = Flank();
  f.D1 = 400;
  f.D2 = 600;
  f.BaseX = 500;
  f.BaseY = 100;
  f.BaseSlope = 2;
  f.B0 = -45;  // -arctan(2 / 2) on the left flank
  ApproxFlank(1, 1, -1);
  ASSERT_EQ(f.jk, 2);
  EXPECT_EQ(f.B[1], 510);
  EXPECT_EQ(f.B[2], 500);
  EXPECT_EQ(f.Biz[2], 500);
  EXPECT_EQ(f.Bwer[2], 500);
  EXPECT_EQ(f.A[2], 0);
  EXPECT_EQ(f.D[2], 100);
}

// How a call ends: the limit right at the centre, a zero-length segment, and a jagged flank.
TEST(FlankApproxTest, WalkThatLeavesTheWindowAtOnceKeepsTheFarPoint) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {470, 0}, {500, 60}, {530, 0}, {2700, 0}});
  test::SetQrsPoints(1, 1, 470, 500, 530);
  test::SetLeftWindow(1, 500, 499, 600);
  ApproxFlank(1, 1, -1);
  const FlankApproxState& f = Flank();
  EXPECT_EQ(f.jk, 1);
  EXPECT_EQ(f.B[1], 530);
  EXPECT_EQ(f.D[1], 30);
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
}

TEST(FlankApproxTest, ZeroLengthSegmentRejectsTheComplex) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {500, 100}, {510, 0}, {2700, 0}});
  test::SetQrsPoints(1, 1, 400, 500, 502);
  Flank().D1 = 502;  // the left limit is the far point itself
  Flank().D2 = 600;
  ApproxFlank(1, 1, -1);
  EXPECT_EQ(Flank().jk, 1);
  EXPECT_EQ(Flank().D[1], 0);
  EXPECT_EQ(Arrays().RecogFail[1][1], 1);
}

TEST(FlankApproxTest, JaggedFlankStopsAtThirtyVerticesWithoutRejection) {
  test::ResetRecognition();
  test::Corners z = {{1, 0}};
  for (int p = 300; p < 500; p += 6) {
    z.push_back({p, 0});
    z.push_back({p + 3, 20});
  }
  z.insert(z.end(), {{500, 100}, {510, 0}, {2700, 0}});
  test::DrawLead(1, z);
  test::SetQrsPoints(1, 1, 300, 500, 510);
  test::SetLeftWindow(1, 300, 499, 600);
  ApproxFlank(1, 1, -1);
  EXPECT_EQ(Flank().jk, kMaxVertices);
  EXPECT_GT(Flank().D[kMaxVertices], 0);
  EXPECT_EQ(Arrays().RecogFail[1][1], 0);
}

// A steep turn across a blanked run: decided at once, at the last sample before the run.
TEST(FlankApproxTest, TurnAcrossABlankedRunGetsAVertexBeforeIt) {
  test::ResetRecognition();
  test::DrawLead(1, {{1, 0}, {400, 0}, {450, 150}, {470, 150}, {500, 200}, {510, 0}, {2700, 0}});
  for (int i = 446; i <= 450; ++i) Arrays().Sig[1][i] = kBlankSample;
  test::SetQrsPoints(1, 1, 400, 500, 510);
  test::SetLeftWindow(1, 380, 470, 600);
  Flank().BaseSlope = 0;
  Flank().B0 = 0;
  ApproxFlank(1, 1, -1);
  const FlankApproxState& f = Flank();
  bool found = false;
  for (int k = 2; k <= f.jk; ++k) found = found || f.B[k] == 451;
  EXPECT_TRUE(found);
}

// The heights of vertices beyond the new polyline keep the previous flank's values.
TEST(FlankApproxTest, HeightsBeyondTheNewPolylineAreKept) {
  test::ResetRecognition();
  test::DrawLead(1, kNotched);
  test::SetQrsPoints(1, 1, 440, 495, 520);
  test::SetLeftWindow(1, 380, 439, 620);
  ApproxFlank(1, 1, -1);
  ASSERT_EQ(Flank().jk, 6);
  const int h5 = Flank().H[5];
  test::DrawLead(1, kTriangle);
  test::SetQrsPoints(1, 1, 470, 500, 530);
  test::SetLeftWindow(1, 400, 469, 600);
  ApproxFlank(1, 1, -1);
  ASSERT_EQ(Flank().jk, 3);
  EXPECT_EQ(Flank().H[5], h5);
  EXPECT_EQ(Flank().B[5], 0);
}

}  // namespace
}  // namespace veltrum
