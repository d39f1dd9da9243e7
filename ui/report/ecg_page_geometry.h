#pragma once
// The geometry of a printed ECG page as pure functions: samples per column, page width, header band,
// usable height, scales, the vertical packing of leads, the caption search, the time-scale labels and
// the pen widths. Lengths in millimetres or in printer pixels as named; samples are 1-based, 250 per
// second, 100 units = 1 mV.
#include <QString>

#include <functional>
#include <vector>

namespace veltrum::ui {

constexpr int kEcgSamplesPerSecond = 250;
constexpr int kEcgRecordSamples = 2500;
constexpr int kGapSample = -900;          ///< a gap in the recording
constexpr double kLeadGapMm = 4;          ///< between two packed leads
constexpr double kCaptionLiftMm = 4.5;    ///< lead caption above the trace
constexpr double kBottomReserveMm = 30;   ///< page height not used by traces

/// One column: 2000 (portrait) or 2500 (landscape) samples; two columns: 1000 or 1400 each.
int SamplesPerColumn(bool landscape, bool twoColumns);
/// One column: 200 or 250 mm; two columns: 200 or 280 mm.
double PageWidthMm(bool landscape, bool twoColumns);
/// 8.5 mm with the header line, else 4.5 mm.
double HeaderBandMm(bool withHeader);
/// Top of the trace area: 5 mm below the picture's top with the header, else at the top.
double TraceTopMm(bool withHeader);
/// Page height − header band − 30 mm.
double UsableHeightMm(double pageHeightMm, bool withHeader);
/// First sample of the window minus one: 2500 − n when drawn from the end, else 0.
int WindowStart(int samplesPerColumn, bool fromEnd);

/// Gain of an option: 1.0 (0: 1 mV = 1 cm), 2.0 (1: 0.5 cm), 0.5 (2: 2 cm); any other 1.0.
double GainOfOption(int option);
/// Pixels per sample: (dpiX / 25.4) × speed / 250.
double PixelsPerSample(double dpiX, double speed);
/// Pixels per unit: (dpiY / 25.4) / (gain × 10).
double PixelsPerUnit(double dpiY, int gainOption);
/// Grid pen: 2 pixels up to 300 dpi (vertical), 4 up to 600, 6 above.
int GridPenWidth(int dpiY);

/// Samples of one lead by 1-based index (reads outside the stored rows are the caller's zero pad).
using LeadSamples = std::function<int(int lead, int sample)>;

/// The packing of one column: each drawn lead's baseline below the trace-area top, and the leads that go
/// to the next page.
struct ColumnPacking {
  std::vector<int> drawn;         ///< leads drawn, in order
  std::vector<double> baselines;  ///< pixels below the trace-area top, one per drawn lead
  std::vector<int> rest;          ///< leads carried to the next page
  double height = 0;              ///< bottom of the last drawn lead (pixels below the trace-area top)
};

/// Packs `leads` into a column over window samples start + 6 .. start + n − 5: the first lead's baseline
/// is its maximum × pixels per unit + the gap (at least `traceTopPx`); each next one lies below the
/// previous by the largest difference, over consecutive blocks of 20 samples, of its block maximum and the
/// previous lead's block minimum, plus the gap. A lead whose bottom (baseline − minimum × pixels per unit)
/// falls below `drawableHeightPx`, and all after it, go to `rest`; the first lead is always drawn.
ColumnPacking PackColumn(const std::vector<int>& leads, const LeadSamples& x, int start, int n, double pixelsPerUnit,
                         double gapPx, double traceTopPx, double drawableHeightPx);

/// The caption search of a row's lead: over samples m = start + 50 .. start + 400 the largest fall
/// x[m − 4] − x[m] with x[m] above the gap mark; its sample m − 4, or −1 when none.
int FindCaptionFall(const std::function<int(int sample)>& x, int start);
/// Caption samples of rows 1 and 2 from their falls: row 1 p1 + 10, or 150 when that is below 50; row 2
/// p2, or row 1's when p2 is below 50.
struct CaptionSamples {
  int row1 = 150, row2 = 150;
};
CaptionSamples CaptionSamplesOf(int fall1, int fall2);

/// The time-scale labels of a page: the texts and their sample positions (x of the label's right end,
/// before the 1-pixel gap), in the order drawn; two columns repeat each label at n + position.
struct TimeLabel {
  QString text;
  int sample = 0;
};
std::vector<TimeLabel> TimeScaleLabels(double pageWidthMm, bool twoColumns, bool fromEnd, int samplesPerColumn,
                                       bool doubledSeconds);

/// Which recording row labels the beats of a column: 1 for a one-row recording, else 1 when all leads are
/// row-1 leads (I, II, III, V1..V3), 2 when all are row-2 leads, 0 (no labels) when the column mixes them.
int BeatLabelRow(const std::vector<int>& leads, bool oneRowRecording);
/// The recording row of a lead on a two-row recording: 1 for I, II, III, V1..V3, else 2.
int RowOfLead(int lead);

/// A beat label's text: "-" for RR below 1, else RR × 4 (ms) in RR mode (1), or the nearest integer to
/// 15000 / RR in heart-rate mode (2).
QString BeatLabelText(int rr, int mode);

}  // namespace veltrum::ui
