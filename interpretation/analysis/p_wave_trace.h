#pragma once
// The developer lines of the P-wave procedures: each line's text (UTF-8, numbers through the fixed-point
// formatter with the field widths and decimals the lines have always had), and the writer that hands
// them to the debug log while the stage-4 trace level is above 0.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace veltrum::pwave {

/// True while lines are taken: TraceStage4 > 0 and an active debug log. Callers build lines only then.
bool TraceOn();
/// One line (UTF-8) to the debug log, in the working code page; nothing while TraceOn() is false.
void Trace(const std::string& utf8);

// The lines. (w, d) in the comments: field width and decimals.

/// Usable cycles of a row: the count, then each marked cycle with its P sum (4, 1).
std::string UsableCyclesLine(int count, const std::vector<std::pair<int, double>>& marked);
/// PQ and P duration of cycle k (6, 3).
std::string CyclePQLine(int k, double pq, double pDur);
/// The preliminary PQ and P-duration ranges (6, 3).
std::string PreliminaryRangesLine(double pqMin2, double pqMax2, double pDurMin2, double pDurMax2);
/// Mean T-P interval of the narrow and of the wide P waves, samples (6, 3).
std::string TPIntervalsLine(double narrow, double wide);
/// The P template of a row: its two cycles, the row's lead numbers, P+ and P- per lead (6, 2; a lead
/// without a value shows five blanks).
std::vector<std::string> TemplateLines(int i0, int j0, const std::vector<int>& leads,
                                       const std::vector<double>& plus, const std::vector<double>& minus);
/// The reference PQ (6, 3), the row and cycle it comes from and its support (6, 2).
std::string RefPQLine(double refPQ, int row, int cycle, double weight);
/// The reference P cycle of a lead: best total (6, 3), similar cycles, P+ and P- (4, 1), P duration (6, 3).
std::string LeadReferenceLine(int lead, int c0, double best, int similar, double plus, double minus,
                              double pDur);
/// A lead without a reference P cycle.
std::string NoReferenceLine();
/// The lead's P averaged over the cycles like its reference: P+ and P- (4, 1), P duration (6, 3).
std::string AveragedLine(double plus, double minus, double pDur);
/// The PQ of cycle k taken from a lead (6, 3) with its weight (6, 2).
std::string CyclePQWeightLine(int k, int lead, double pq, double weight);
/// The PQ range of the ECG (6, 3).
std::string PQRangeLine(double pqMin2, double pqMax2);
/// The cycles chosen for a row's rebuilt complexes, four slots.
std::string ChosenCyclesLine(const std::array<int, 4>& slots);
/// A lead weighed for the P duration of the ECG: similar cycles, P+, P-, P, weight (5, 2), duration (5, 3).
std::string PDurCandidateLine(int lead, int similar, double plus, double minus, double p, double weight,
                              double pDur);
/// The lead that gives the P duration of the ECG and that duration (5, 2).
std::string BestPLeadLine(int lead, double pWaveDur);
/// The typical and the smallest confirmed P-P interval, samples.
std::string PPIntervalsLine(int ppMean, int ppMin);

}  // namespace veltrum::pwave
