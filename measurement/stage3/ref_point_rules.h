#pragma once
// The small rule operations the recognisers of both flanks share, and the notation they are written in:
// Pt(k), Ht(k), Shape(k) and Param(i) are the point, height, shape code and parameter of the description
// being recognised (complex_description.h); the vertex tables are those of Flank() (flank_approx.h).
// Positions are samples of the lead; heights and amplitudes signal units (100 = 1 mV).
#include <cstdint>

#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"

namespace veltrum {

/// Reference point k of the complex being recognised (0 = absent).
inline std::int16_t& Pt(int k) { return Cplx().CplxPoints[k]; }
/// Height of reference point k above the base line.
inline std::int16_t& Ht(int k) { return Cplx().CplxHeights[k]; }
/// Shape code k.
inline std::int16_t& Shape(int k) { return Cplx().CplxShape[k]; }
/// Parameter i in working units.
inline double& Param(int i) { return Cplx().CplxParams[i]; }

/// Point k := the apex found with vertex v when there is one, else the vertex itself.
void SetRefPoint(int k, int v);
/// Point k := the isoline point found with vertex v when there is one, else the vertex itself.
void SetRefPointAlt(int k, int v);

/// The sample nearest to pos whose Sig value is not -900: pos clamped to 1..SamplesPerRow - 1, then
/// pos - 1, pos + 1, pos - 2, ... (each clamped; the left side wins a tie). A lead with no such sample
/// in that range gives the clamped pos. The recognisers' name for stage 2's NearestUnblanked.
int NearestValidSample(int lead, int pos);

/// Sharpness of the apex near pos in degrees (the angle between the 5-sample slopes into and out of the
/// apex shoulders, on AnalysisECG); 0 when pos is 0 or lies within 5 samples of either end of the row
/// (1..SamplesPerRow), so that no sample outside the row is read.
double ApexAngle(int lead, int pos);

/// Position of the largest / smallest AnalysisECG sample within 3 samples of pos (the leftmost of equal
/// extremes); pos itself when no sample beats the start value (-1000 / 1000).
int LocalMaxNear(int lead, int pos);
int LocalMinNear(int lead, int pos);

/// Sign of a real: 1, 0 or -1.
inline int RuleSign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

/// Height of Sig at x above the flank's base line, round(Sig(x) - ((x - BaseX) * BaseSlope + BaseY)),
/// the difference rounded as a whole; 0 for an absent point (x = 0).
int BaseHeight(int lead, int x);
/// The same height on AnalysisECG.
int EcgBaseHeight(int lead, int x);

/// The flank's base line at x: BaseY + (x - BaseX) * BaseSlope, not rounded.
double BaseLineAt(int x);

/// The sample where Sig crosses the base line between points a and b (1..20): point a when their
/// heights are equal, the other point when one is absent; else the last sample at or below the base
/// line on the walk from a towards b (b itself not visited) before the first one above it, a blanked
/// sample forgetting the one remembered; the linear estimate from the two heights when there is none.
/// The callers pass the negative point (Q, S) as a.
int BaselineCrossing(int lead, int a, int b);

/// The first unblanked sample of Sig from y leftwards, not going below lo (lo itself when all are
/// blanked down to it); the first one from y rightwards, not beyond hi.
int ValidSampleLeft(int lead, int y, int lo = 1);
int ValidSampleRight(int lead, int y, int hi = 2700);

/// arctan(x) in degrees.
double ArcTanDegrees(double x);

/// Chord angle in degrees of two samples, arctan((y1 - y0) / (2 * (x1 - x0))) (one sample step counts
/// as two amplitude units); 0 when x1 = x0.
double ChordAngle(int x0, int y0, int x1, int y1);

/// Slope (y1 - y0) / (x1 - x0) of two samples; 0 when x1 = x0 (no span, no slope).
inline double SlopeOf(int x0, int y0, int x1, int y1) {
  return x1 == x0 ? 0.0 : static_cast<double>(y1 - y0) / (x1 - x0);
}

}  // namespace veltrum
