#pragma once
// Geometry of the ECG trace view as pure functions: paper to pixels, the samples shown, the scroll
// range, the vertical layout of the leads, the grid marks, the beat-label places, the on-image
// buttons and the measuring lines with their readout. Nothing here draws; the view paints what these
// give it.
//
// Units: D = pixels per centimetre of paper (the same across and upwards); samples at the data's
// rate (250 per second for stored ECGs), 100 sample units = 1 mV; scroll positions in millimetres of
// paper. The trace area is 25 cm of paper in gmFull and 12.5 cm in the half modes:
//
//   mode          left caption bar   traces start at x0   right caption bar
//   gmFull        yes                bar width            yes
//   gmHalfLeft    yes                bar width            no
//   gmHalfRight   no                 0                    yes
#include <QLine>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/glob.h"

namespace veltrum::ui {

/// Beat labels over the traces: none, the RR interval in ms, the heart rate per minute.
enum TShowCSS_RR { sNone, sRR, sCSS };

/// Paper speed in mm/s: 6.25, 12.5, 25, 50, 100.
double ScaleF(TScale s);
/// Gain in mV per cm: 4, 2, 1, 0.5, 0.25.
double ScanningF(TScanning g);

// ---- Across ----

/// Pixels per centimetre of an image AreaWidth pixels wide with caption bars barWidth wide.
double CalcCentimetrWidth(int AreaWidth, int barWidth, TECGGraphMode mode);
bool HasLeftBar(TECGGraphMode mode);
bool HasRightBar(TECGGraphMode mode);
/// x0, the left edge of the traces.
int TraceLeft(int barWidth, TECGGraphMode mode);
/// The width taken by the right caption bar (0 without one).
int RightBarWidth(int barWidth, TECGGraphMode mode);
/// Pixels per sample across: D × (ScaleF × 250 / frequency) / 2500.
double PixelsPerSample(double D, TScale s, int frequency);
/// Pixels per sample unit upwards, r = D / (100 × ScanningF).
double PixelsPerUnit(double D, TScanning g);
/// N, the samples shown per row, limited to the data's length.
int SamplesPerRow(TScale s, TECGGraphMode mode, int leadLength);

// ---- Speed and gain limits ----

/// The speed a write of s gives. A long lead (modeECG 1) follows its data's rate whatever s is, so a
/// whole row fills the area; otherwise gmFull shows at least 25 mm/s and the half modes 12.5 mm/s.
TScale LimitScale(TScale s, TECGGraphMode mode, int modeECG, int frequency);
/// The gain a write of g gives with that many leads shown (12: at most vs1, 6: at most vs05, 1: at
/// least vs2; other counts are not limited).
TScanning LimitScanning(TScanning g, int visibleLeads);

// ---- Scrolling ----

/// The scroll bar's maximum in mm of paper: the data's length on paper minus the area, 0 when the
/// data fits (the bar is then hidden).
int ScrollMaximum(TScale s, TECGGraphMode mode, int leadLength);
/// f, the first sample shown at a scroll position: round(250 × position / ScaleF), kept so that the N
/// samples shown end inside the data (the slow speeds' scroll length can exceed the data).
int FirstShownSample(int positionMm, TScale s, int samplesPerRow, int leadLength);

// ---- Vertical layout ----

/// The block extremes of one held lead: minimum and maximum of each block of 50 samples (the last one
/// may be shorter) and the lead's mean (sum div length, 0 for no samples).
struct LeadBlocks {
  std::vector<std::int16_t> min;
  std::vector<std::int16_t> max;
  std::int16_t avr = 0;
};
constexpr int kBlockLength = 50;
LeadBlocks CalcBlockMinMax(const std::vector<std::int16_t>& samples);

/// ax of the shown leads in their order (n + 1 entries, none for no lead): ax[0] the highest block
/// maximum of the first, ax[i] = ax[i−1] + the largest block-wise distance from lead i's maximum to
/// lead i−1's minimum, ax[n] the lowest block minimum of the last. In sample units.
std::vector<int> CalcLeadOffsets(const std::vector<const LeadBlocks*>& shown);

/// The baseline y of each shown lead (a sample v lies at y − v × r). th is the text height of the
/// captions; firstMean the mean of the first shown lead, used when one lead is taller than the area.
std::vector<int> CalcBaselines(const std::vector<int>& ax, int firstMean, int imageHeight, int th, double r, double D);

// ---- Grid ----

/// GridBitmap's width: 26 cm rounded up.
int GridBitmapWidth(double D);
/// The marks of the grid bitmap: a dot at every millimetre along each centimetre line, and a short
/// stroke across the line at the middle of each centimetre.
struct GridMarks {
  std::vector<QPointF> dots;   ///< anti-aliased points at sub-pixel places
  std::vector<QLine> strokes;  ///< whole-pixel strokes, both ends included
};
GridMarks CalcGridMarks(int width, int height, double D);
/// Where the grid bitmap is blitted across: x0 − (position mod 10) × D / 10, rounded.
int GridOffset(int x0, int positionMm, double D);

// ---- Beat labels ----

/// The analysis row whose beats are labelled for the shown leads (lead numbers), 0 for none: row 1
/// for a 12-channel recording; for two rows of six channels (I, II, III, V1–V3 and aVR, aVL, aVF,
/// V4–V6) the row all shown leads belong to, none when both are shown.
int LabelRow(bool twoColumns, const std::vector<int>& shownLeads);

/// The text of the label of an RR interval in samples: "-" when not positive, else the heart rate
/// round(15000 / RR) or the interval in ms (RR × 4).
QString BeatLabelText(int rr, TShowCSS_RR mode);

/// One beat label: its text and the top left of the text.
struct BeatLabel {
  QString text;
  QPoint topLeft;
};
/// The input of the labels: rr[i] and beat[i] for i = 1..cycles (beat[i] the sample the label of
/// rr[i] belongs at, the onset of the next cycle).
struct BeatLabelRow {
  std::vector<int> rr;
  std::vector<int> beat;
  int cycles = 0;
};
/// The labels drawn for the shown samples f .. f + N − 1: the text's right end 1 pixel right of the
/// sample's x, its top at th − 1; a label that would start left of the first shown sample or whose
/// sample lies beyond the shown ones is left out.
std::vector<BeatLabel> CalcBeatLabels(const BeatLabelRow& row, TShowCSS_RR mode, int f, int N, double pixelsPerSample,
                                      int x0, int th, const std::function<int(const QString&)>& textWidth);

// ---- Controls over the image ----

/// The speed label: ScaleF in its shortest decimal form with the locale's separator and " мм/сек".
QString SpeedLabel(TScale s, const QLocale& locale);

/// Places of the gain and speed buttons. x1 is the area's left edge + 1, a the label's text height + 1.
struct ControlPlaces {
  QRect incScanning, decScanning, changeScanning;  ///< plus, minus, calibration pulse
  QRect decScale, changeScale, incScale;           ///< minus, speed label, plus
  int pulseHeight = 0;                             ///< H = round(100 × r): 1 mV
  double mm = 0;                                   ///< q, pixels per millimetre
  int labelLeft = 0;                               ///< the label's x inside its plaque
};
ControlPlaces CalcControlPlaces(double D, TScanning g, int x1, int a, int labelWidth, int widestLabelWidth);

/// The calibration pulse in its layer: 1 mm of baseline, 1 mV up for 1 mm, 1 mm of baseline.
QPolygon CalibrationPulse(double q, int pulseHeight);

/// The octagon of a plaque inside r (to one pixel short of its right and bottom edge), corners cut by 2.
QPolygon PlaquePolygon(const QRect& r);

// ---- Measuring lines ----

/// The range of a line layer's edge (top for amplitude lines, left for length lines): −1 .. H − 2, or
/// L − 1 .. W − R − 2 with L the area's left edge and R the width right of the area.
struct LineBounds {
  int lo = 0;
  int hi = 0;
};
LineBounds MeterLineBounds(TShowMeter m, int W, int H, int L, int R);
/// A line's layer edge from its stored pointer position (−1: its default third of the height or area).
int MeterLineEdge(TShowMeter m, int line, int storedPos, int W, int H, int L, int R);

/// A drag of line `line` (1 or 2) to the pointer coordinate p: the layer edges and stored positions.
struct MeterLinesState {
  int edge[2] = {0, 0};
  int pos[2] = {-1, -1};
};
MeterLinesState DragMeterLine(MeterLinesState s, int line, int p, bool linked, const LineBounds& b);

/// The readout of the two lines at p1, p2 (layer edge + 1) for the pointer at `pointer`.
struct MeterReadout {
  QString text;
  QRect box;                     ///< the readout layer in image pixels
  QPoint arrowLayer;             ///< top left of the arrow layer
  std::vector<QPolygon> arrows;  ///< strokes in the arrow layer's pixels
};
struct MeterReadoutInput {
  TShowMeter meter = smNone;
  int p1 = 0, p2 = 0;
  QPoint pointer;
  double D = 0;
  TScanning scanning = vs2;
  TScale scale = hs25;
  int areaRight = 0;  ///< x of the area's right edge
  int imageHeight = 0;  ///< the box stays inside 0 .. imageHeight (the readout before any pointer move: (0, 0))
  QLocale locale;
};
MeterReadout CalcMeterReadout(const MeterReadoutInput& in, const std::function<QSize(const QString&)>& textSize);

}  // namespace veltrum::ui
