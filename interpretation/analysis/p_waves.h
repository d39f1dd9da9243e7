#pragma once
// The P-wave analysis of stage 4: which cycles of each row are usable for P-wave work (the ECG is
// refused when a row has fewer than two), the PQ and P duration of every cycle from the row's agreed
// points, the narrow P waves next to T, the P template of the row's two most similar cycles, a first
// reference PQ, and for every lead its reference P cycle with the averaged P values and P codes written
// into the lead's row of the measurement record (TC 1, 2, 3, 17, 24; TP 1, 7, 10).
// State: PWaves() (interpretation/analysis/p_wave_state.h). Units: mm, s, samples (250 per second).

namespace veltrum {

/// Runs the analysis on the tables of stages 1 to 3 and the averaged complexes' record. On too few
/// usable cycles in a row it writes "Мало нормальных комплексов, трудно разобраться " as one line of
/// the conclusion file, sets AnalysisFailed and returns at once (later rows untouched).
void AnalysePWaves();

}  // namespace veltrum
