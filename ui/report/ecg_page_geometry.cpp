/*
 * Computes where things go on a printed ECG page from the paper options and the samples, without
 * drawing or keeping state. SamplesPerColumn gives the window length, WindowStart its offset, and
 * PackColumn stacks the leads in that window, returning those that do not fit so that they can be
 * packed again on a further page. The falls found by FindCaptionFall for the two rows go through
 * CaptionSamplesOf to become caption positions. Vertical pixel positions grow downwards, while
 * sample values grow upwards.
 */
#include "ui/report/ecg_page_geometry.h"

#include <algorithm>
#include <limits>

#include "platform/rounding.h"

namespace veltrum::ui {

int SamplesPerColumn(bool landscape, bool twoColumns) {
  if (twoColumns) return landscape ? 1400 : 1000;
  return landscape ? 2500 : 2000;
}

// Must agree with SamplesPerColumn: at 25 mm/s a sample takes 0.1 mm, so 2500 samples fill 250 mm
// and two columns of 1400 fill 280 mm.
double PageWidthMm(bool landscape, bool twoColumns) {
  if (twoColumns) return landscape ? 280 : 200;
  return landscape ? 250 : 200;
}

double HeaderBandMm(bool withHeader) { return withHeader ? 8.5 : 4.5; }
double TraceTopMm(bool withHeader) { return withHeader ? 5 : 0; }
double UsableHeightMm(double pageHeightMm, bool withHeader) {
  return pageHeightMm - HeaderBandMm(withHeader) - kBottomReserveMm;
}
int WindowStart(int samplesPerColumn, bool fromEnd) { return fromEnd ? kEcgRecordSamples - samplesPerColumn : 0; }

double GainOfOption(int option) {
  switch (option) {
    case 1: return 2.0;
    case 2: return 0.5;
    default: return 1.0;
  }
}

double PixelsPerSample(double dpiX, double speed) { return dpiX / 25.4 * speed / kEcgSamplesPerSecond; }
// The gain divides, so a larger one draws a lower trace: at 254 dpi a unit is 1 pixel with option
// 0 and half a pixel with option 1.
double PixelsPerUnit(double dpiY, int gainOption) { return dpiY / 25.4 / (GainOfOption(gainOption) * 10); }

int GridPenWidth(int dpiY) {
  if (dpiY <= 300) return 2;
  return dpiY <= 600 ? 4 : 6;
}

namespace {

struct Extremes {
  // Inverted limits, so the first sample replaces both. An empty range would leave them inverted;
  // PackColumn's window therefore needs `n` of at least 11.
  int min = std::numeric_limits<int>::max();
  int max = std::numeric_limits<int>::min();
};

Extremes ExtremesOf(const LeadSamples& x, int lead, int from, int to) {
  Extremes e;
  for (int i = from; i <= to; ++i) {
    const int v = x(lead, i);
    e.min = std::min(e.min, v);
    e.max = std::max(e.max, v);
  }
  return e;
}

// The largest block maximum of `lead` minus block minimum of `above`, over blocks of 20 samples.
int LargestBlockDistance(const LeadSamples& x, int lead, int above, int from, int to) {
  constexpr int kBlock = 20;
  int largest = std::numeric_limits<int>::min();
  for (int b = from; b <= to; b += kBlock) {
    const int e = std::min(b + kBlock - 1, to);
    largest = std::max(largest, ExtremesOf(x, lead, b, e).max - ExtremesOf(x, above, b, e).min);
  }
  return largest;
}

}  // namespace

ColumnPacking PackColumn(const std::vector<int>& leads, const LeadSamples& x, int start, int n, double pixelsPerUnit,
                         double gapPx, double traceTopPx, double drawableHeightPx) {
  ColumnPacking out;
  const int from = start + 6, to = start + n - 5;
  double baseline = 0;
  for (std::size_t k = 0; k < leads.size(); ++k) {
    const int lead = leads[k];
    const Extremes e = ExtremesOf(x, lead, from, to);
    if (k == 0) baseline = std::max(e.max * pixelsPerUnit + gapPx, traceTopPx);
    else baseline += LargestBlockDistance(x, lead, leads[k - 1], from, to) * pixelsPerUnit + gapPx;
    const double bottom = baseline - e.min * pixelsPerUnit;
    // The first lead is exempt, so packing `rest` again always shortens the list and comes to an
    // end.
    if (k > 0 && bottom > drawableHeightPx) {
      out.rest.assign(leads.begin() + static_cast<std::ptrdiff_t>(k), leads.end());
      break;
    }
    out.drawn.push_back(lead);
    out.baselines.push_back(baseline);
    out.height = bottom;
  }
  return out;
}

int FindCaptionFall(const std::function<int(int sample)>& x, int start) {
  int best = -1;
  int largest = std::numeric_limits<int>::min();
  for (int m = start + 50; m <= start + 400; ++m) {
    if (x(m) <= kGapSample) continue;
    const int fall = x(m - 4) - x(m);
    // Strictly greater, so the earliest of equal falls wins.
    if (fall > largest) {
      largest = fall;
      best = m - 4;
    }
  }
  return best;
}

CaptionSamples CaptionSamplesOf(int fall1, int fall2) {
  CaptionSamples c;
  // A search without result (-1) gives 9 and so falls back to 150. Falls of 120 and -1 put both
  // rows at 130.
  c.row1 = fall1 + 10 < 50 ? 150 : fall1 + 10;
  c.row2 = fall2 < 50 ? c.row1 : fall2;
  return c;
}

std::vector<TimeLabel> TimeScaleLabels(double pageWidthMm, bool twoColumns, bool fromEnd, int samplesPerColumn,
                                       bool doubledSeconds) {
  int count = static_cast<int>(pageWidthMm) / (twoColumns ? 50 : 25);
  const int s = fromEnd ? 10 - count : 0;
  // `s` keeps the value from the full count: 200 mm from the end gives s = 2 and labels 3..9,
  // dropping the tenth second at the page edge.
  if (count == 8 && fromEnd) count = 7;
  std::vector<TimeLabel> out;
  for (int i = s + 1; i <= s + count; ++i) {
    const QString text = QString::number(doubledSeconds ? 2 * i : i);
    const int at = (i - s) * kEcgSamplesPerSecond;
    out.push_back({text, at});
    if (twoColumns) out.push_back({text, samplesPerColumn + at});
  }
  return out;
}

int RowOfLead(int lead) { return (lead >= 1 && lead <= 3) || (lead >= 7 && lead <= 9) ? 1 : 2; }

int BeatLabelRow(const std::vector<int>& leads, bool oneRowRecording) {
  if (oneRowRecording) return 1;
  if (leads.empty()) return 0;
  const int row = RowOfLead(leads.front());
  for (int lead : leads)
    if (RowOfLead(lead) != row) return 0;
  return row;
}

QString BeatLabelText(int rr, int mode) {
  if (rr < 1) return QStringLiteral("-");
  if (mode == 1) return QString::number(rr * 4);
  // RR counts samples of 4 ms, and a minute has 15000 of them: RR 200 is 800 ms or 75 beats per
  // minute. The test for RR below 1 also keeps zero out of this division.
  return QString::number(static_cast<long>(RoundHalfEven(15000.0 / rr)));
}

}  // namespace veltrum::ui
