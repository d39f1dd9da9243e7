#pragma once
// Developer dumps of the analysis state: plain-text views of the working arrays (Arrays()), the measurement
// record (Glob().CurMeas) and the ECG under analysis, for the people who tune the analysis. Each dump
// appends lines in code page 1251 to a sink; columns are separated by tabs and a zero is an empty cell.
// No Qt here: the windows "Отладочные данные", "Таблица параметров" and "ЭКГ" show the lines.
//
// Units as stored: amplitudes of CurMeas in tenths of a millivolt (1 decimal), durations of CurMeas and C3
// in seconds (printed in milliseconds), samples of the ECG in signal units (100 = 1 mV).
#include <cstdint>
#include <string>
#include <vector>

namespace veltrum::ui {

/// Lines of a dump, code page 1251.
using TDumpLines = std::vector<std::string>;

/// " Таблица фильтрации ": the record values, the noise per lead, then per row the cycles and the QRS points.
void DumpFilterTable(TDumpLines& out);
/// " Таблица зубцов Р ": P+ and P- of the averaged complex and of each cycle, per lead.
void DumpPWaveTable(TDumpLines& out);
/// " Таблица блокированных Р ": the P amplitudes in T and the blocked P per cycle and lead.
void DumpBlockedPTable(TDumpLines& out);
/// " Углы изолинии ": the isoline slope per lead and cycle.
void DumpIsolineAngles(TDumpLines& out);
/// " Результаты распознавания (Pa_) ": the reference intervals, the row points and the 20 points per lead.
void DumpRecognitionResults(TDumpLines& out);
/// " Отказы распознавания ": the recognition refusal per lead and cycle.
void DumpRecognitionFailures(TDumpLines& out);

/// The parameter table: byLead != 0 lists `lead` across the cycles (at most 30); else cycle < 1 lists TC/TP
/// of every lead with the findings, and cycle >= 1 lists C3/P3 of that cycle for every lead.
void DumpParameterTable(TDumpLines& out, int byLead, int lead, int cycle);

/// The "#" position of a sample in the lead listing: shift + round(v / scale) + 50 brought into 0..174 by
/// steps of 174 (halves to even). Requires scale != 0.
int LeadSampleColumn(int v, int shift, int scale);
/// One line of the lead listing: empty for the blank sentinel -900, else i, tab, v, tab, dashes and "#".
std::string LeadSampleLine(int i, int v, int shift, int scale);

/// The sources of the lead listing.
enum TLeadSource { lsRecorded = 1, lsFiltered = 2, lsCutOut = 3 };

/// The lead listing: samples first..last (inside 1..2700) of `source` copied into the lead's row of
/// AnalysisECG2 and listed one line each. Source 1 prepares the examination again without filtering and then
/// with it; everything else of the analysis state is as before the call. False (nothing done) for a scale of
/// 0, a lead outside 1..12 or a source outside 1..3.
bool DumpLeadSamples(TDumpLines& out, int source, int lead, int first, int shift, int scale, int last);

/// Last sample of the lead listing, and how many samples one print holds after the chosen one.
constexpr int kLeadListingLast = 2700;
constexpr int kPrintSpan = 110;

}  // namespace veltrum::ui
