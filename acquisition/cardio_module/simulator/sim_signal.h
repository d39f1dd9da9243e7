#pragma once
// The signals of the simulated cardio module: twelve leads at 250 samples per second, 100 units = 1 mV.
//   rhythm        records of the synthetic generator at a rate, strung together: each record is cut
//                 before the P wave of its first beat, after a whole number of intervals, so no beat is
//                 cut and the intervals run on evenly across the joins
//   verification  one complex S at 45 per minute (P, Q of 30 ms, R, R', ST, a negative T at the centres
//                 of the nominal bands of group 1, kept inside those of groups 2 and 3 for S/2 and S/3);
//                 I = II = S, III = 0, aVR = -S, aVL = aVF = S/2, V1..V6 = S/3. Every wave is smooth and
//                 the R wave flat-topped, so that recorded and analysed (module check) each R and T
//                 reads inside its band.
#include <array>
#include <cstdint>
#include <vector>

namespace veltrum::cm::sim {

/// Lead l (0 = I .. 11 = V6) of every sample.
using TSignal = std::array<std::vector<std::int16_t>, 12>;

/// The longest delivery (3 min at 125 per second, taken from 250 per second).
constexpr int kSignalLength = 45000;

/// `length` samples of a synthetic rhythm at `rate` per minute (30..250).
TSignal MakeRhythm(double rate, std::uint64_t seed, int length);
/// `length` samples of the verification signal.
TSignal MakeVerification(int length);

}  // namespace veltrum::cm::sim
