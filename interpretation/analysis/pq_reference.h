#pragma once
// After the P-wave analysis (interpretation/analysis/p_waves.h), in this order: the PQ of every cycle from the
// lead whose P wave supports it best, the reference PQ of the ECG with its support and the PQ range
// (MeasurePQPerCycle); the three or four cycles of each row whose PQ lies at the reference PQ, from
// which the averaged complexes are rebuilt for the second pass of their measurement
// (AverageSelectedP); then the P duration of the ECG from its clearest P lead, the P position of every
// cycle and the P-P intervals (FindBestPLead). None of them refuses the ECG.
// State: PWaves() (interpretation/analysis/p_wave_state.h). Units: mm, s, samples (250 per second).
#include <array>
#include <vector>

namespace veltrum {

/// CyclePQ and CyclePQWeight of every cycle, RefPQ and RefPQWeight (RefPQ 0 = none), the PQ extremes
/// and, when they spread wide enough, TC[0][37] ("PQmin") and TC[0][38] ("PQmax"). Reads
/// QTNormSamples for the leads whose P must fit into the diastole.
void MeasurePQPerCycle();

/// The cycle sets of row r that the choice of AverageSelectedP scores, in the order scored: cycles
/// i < j < k whose PQ lies within 0.02 s of RefPQ (i at most Cikl - 3, j at most Cikl - 2, k at most
/// Cikl - 1), each with every fourth slot l = 4 .. Cikl (l when it lies after k and fits, else 0).
/// Empty unless the row has at least 4 marked cycles and 4 cycles.
std::vector<std::array<int, 4>> CandidatePSets(int r);

/// ChosenPCycles of each row, and per lead of the row the averaged complex rebuilt from the chosen
/// cycles whose window lies inside the record (LeadPCycles, AvgCplx, LeadPPlusMean, LeadPMinusMean);
/// a lead with fewer than 2 such cycles gets a complex of zeros and RecogFail[lead][0] := 1.
void AverageSelectedP();

/// PWaveDur, CyclePPos and CyclePPInterval of every cycle, PPMean (the medoid of the intervals) and
/// PPMin (the smallest interval confirmed by a second within 50 samples).
void FindBestPLead();

}  // namespace veltrum
