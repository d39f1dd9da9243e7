/*
 * Turns paper measures (millimetres, mV, seconds) into pixels and samples, and lays out what the
 * trace view shows. The scale comes first: the image width gives D, and D with speed and gain
 * gives the pixels per sample and per unit that the other results rest on. For the vertical
 * layout, block extremes feed the lead offsets, which feed the baselines. The functions keep no
 * state between calls; text sizes come in through callbacks, so no font is needed here.
 */
#include "ui/trace/trace_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rounding.h"

namespace veltrum::ui {
namespace {

bool IsHalf(TECGGraphMode mode) { return mode != gmFull; }

// Millimetres of paper in the trace area.
int AreaMm(TECGGraphMode mode) { return IsHalf(mode) ? 125 : 250; }

// If hi is below lo the result is lo, so an empty range still gives a defined value.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

double ScaleF(TScale s) {
  // The enum value is the index, so the table must keep the order of TScale, from slowest to
  // fastest.
  static constexpr double kSpeeds[] = {6.25, 12.5, 25, 50, 100};
  return kSpeeds[s];
}

double ScanningF(TScanning g) {
  static constexpr double kGains[] = {4, 2, 1, 0.5, 0.25};
  return kGains[g];
}

// ---- Across ----

double CalcCentimetrWidth(int AreaWidth, int barWidth, TECGGraphMode mode) {
  // A half mode has one caption bar and 12.5 cm of paper, the full mode two bars and 25 cm. An
  // image 1081 pixels wide with bars of 40 gives (1081 - 80 - 1) / 25 = 40 pixels per centimetre.
  if (IsHalf(mode)) return (AreaWidth - barWidth - 1) / 12.5;
  return (AreaWidth - 2 * barWidth - 1) / 25.0;
}

bool HasLeftBar(TECGGraphMode mode) { return mode != gmHalfRight; }
bool HasRightBar(TECGGraphMode mode) { return mode != gmHalfLeft; }
int TraceLeft(int barWidth, TECGGraphMode mode) { return HasLeftBar(mode) ? barWidth : 0; }
int RightBarWidth(int barWidth, TECGGraphMode mode) { return HasRightBar(mode) ? barWidth : 0; }

// At 250 samples per second and 25 mm/s this is D / 100: with D = 40 a sample is 0.4 pixels wide
// and 2500 samples fill 1000 pixels, or 25 cm. At 125 per second each sample is twice as wide.
double PixelsPerSample(double D, TScale s, int frequency) { return D * (ScaleF(s) * 250 / frequency) / 2500; }

double PixelsPerUnit(double D, TScanning g) { return D / (100 * ScanningF(g)); }

int SamplesPerRow(TScale s, TECGGraphMode mode, int leadLength) {
  //                             hs6_25 hs12_5 hs25  hs50  hs100
  static constexpr int kFull[] = {2500, 2500, 2500, 1250, 625};
  // Half the paper holds half the samples, 312.5 being cut to 312 at the fastest speed. The slow
  // speeds stay at 2500 in both tables, even where the paper has room for more.
  static constexpr int kHalf[] = {2500, 2500, 1250, 625, 312};
  return std::min(IsHalf(mode) ? kHalf[s] : kFull[s], leadLength);
}

// ---- Speed and gain limits ----

TScale LimitScale(TScale s, TECGGraphMode mode, int modeECG, int frequency) {
  // 2500 samples at 125 per second last 20 seconds, which take 250 mm at 12.5 mm/s and 125 mm at
  // 6.25 mm/s: just the full and the half area. At 250 per second they last 10 seconds, so the
  // speed doubles.
  if (modeECG == 1) {
    if (IsHalf(mode)) return frequency == 125 ? hs6_25 : hs12_5;
    return frequency == 125 ? hs12_5 : hs25;
  }
  if (!IsHalf(mode)) return s < hs25 ? hs25 : s;
  return s == hs6_25 ? hs12_5 : s;
}

TScanning LimitScanning(TScanning g, int visibleLeads) {
  // The comparison relies on the enum running from vs4 to vs025, so a greater value means taller
  // traces. Twelve leads share the height and are kept lower; a single lead is kept from being too
  // flat.
  if (visibleLeads == 12 && g > vs1) return vs1;
  if (visibleLeads == 6 && g == vs025) return vs05;
  if (visibleLeads == 1 && g == vs4) return vs2;
  return g;
}

// ---- Scrolling ----

int ScrollMaximum(TScale s, TECGGraphMode mode, int leadLength) {
  // At 250 samples per second a millimetre holds 10 samples at 25 mm/s, 5 at 50 and 2.5 at 100. So
  // 5000 samples at 25 mm/s are 500 mm long, and the full mode can scroll by 250.
  int lengthMm = 0;
  switch (s) {
    case hs25: lengthMm = leadLength / 10; break;
    case hs50: lengthMm = leadLength / 5; break;
    case hs100: lengthMm = TruncToZero(leadLength / 2.5); break;
    case hs6_25:
    case hs12_5: lengthMm = leadLength >= 2500 ? 2 * leadLength - 5000 : 0; break;
  }
  return std::max(0, lengthMm - AreaMm(mode));
}

int FirstShownSample(int positionMm, TScale s, int samplesPerRow, int leadLength) {
  const int f = RoundHalfEven(250.0 * positionMm / ScaleF(s));
  // At 25 mm/s position 300 asks for sample 3000; with 5000 samples and 2500 per row it is held at
  // 2500. If the data is shorter than a row, the upper limit is 0.
  return Clamp(f, 0, std::max(0, leadLength - samplesPerRow));
}

// ---- Vertical layout ----

LeadBlocks CalcBlockMinMax(const std::vector<std::int16_t>& samples) {
  LeadBlocks b;
  const std::size_t n = samples.size();
  std::int64_t sum = 0;
  // 120 samples give blocks of 50, 50 and 20. Equal block numbers mean the same stretch of time in
  // each lead, which CalcLeadOffsets depends on. The range is never empty, so the extremes can be
  // dereferenced.
  for (std::size_t start = 0; start < n; start += kBlockLength) {
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = samples.begin() + static_cast<std::ptrdiff_t>(std::min(n, start + kBlockLength));
    const auto [lo, hi] = std::minmax_element(first, last);
    b.min.push_back(*lo);
    b.max.push_back(*hi);
  }
  // The sum is 64 bits wide so that long leads cannot overflow it. The division then drops the
  // fraction towards zero.
  for (std::int16_t v : samples) sum += v;
  // An empty lead has no mean; 0 keeps the layout defined.
  b.avr = n == 0 ? std::int16_t{0} : static_cast<std::int16_t>(sum / static_cast<std::int64_t>(n));
  return b;
}

std::vector<int> CalcLeadOffsets(const std::vector<const LeadBlocks*>& shown) {
  const std::size_t n = shown.size();
  if (n == 0) return {};
  std::vector<int> ax(n + 1, 0);
  const auto& first = shown[0]->max;
  // The first lead's highest point fixes how far its baseline must lie below the top.
  ax[0] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
  for (std::size_t i = 1; i < n; ++i) {
    const LeadBlocks& cur = *shown[i];
    const LeadBlocks& prev = *shown[i - 1];
    // The start value doubles as a mark for "no block in common", in which case the lead gets no
    // extra distance.
    int widest = std::numeric_limits<int>::min();
    // Comparing block by block lets leads move closer than their overall extremes would, since a
    // peak and a trough at different times do not meet. If the upper lead falls to -50 where the
    // lower rises to 80, the step is 130 and the two just touch.
    for (std::size_t b = 0; b < cur.max.size() && b < prev.min.size(); ++b)
      widest = std::max(widest, cur.max[b] - prev.min[b]);
    ax[i] = ax[i - 1] + (widest == std::numeric_limits<int>::min() ? 0 : widest);
  }
  const auto& last = shown[n - 1]->min;
  // The last entry is no offset but a signed sample value; CalcBaselines subtracts it to get the
  // total height.
  ax[n] = last.empty() ? 0 : *std::min_element(last.begin(), last.end());
  return ax;
}

std::vector<int> CalcBaselines(const std::vector<int>& ax, int firstMean, int imageHeight, int th, double r, double D) {
  if (ax.size() < 2) return {};
  const int n = static_cast<int>(ax.size()) - 1;
  const int span = ax[n - 1] - ax[n];
  // d is the spare height per lead in pixels, and is negative when the leads need more than there
  // is. Offsets 100, 230 and -30 span 260 units, or 104 pixels at r = 0.4; a height of 300 with th
  // = 20 leaves (300 - 20 - 104) / 2 = 88.
  double d = (imageHeight - th - span * r) / n;
  std::vector<int> y(static_cast<std::size_t>(n));
  // Several leads that do not fit are pushed together by the negative d and may overlap. Only a
  // single lead that is too tall goes on to the ratio below.
  if (n > 1 || d >= 0) {
    double top = 0;
    // The gap between leads is capped at half a centimetre, and at most another half centimetre
    // goes above the first. With D = 40 the 88 above becomes d = 20 and top = 20, giving baselines
    // 80 and 152.
    if (d > D / 2) {
      top = std::min((d - D / 2) * n, D / 2);
      d = D / 2;
    }
    for (int i = 0; i < n; ++i) y[i] = RoundHalfEven(ax[i] * r + i * d + top + th);
    return y;
  }
  // One lead taller than the area: it is shifted by the ratio of its upper to its lower excursion
  // about its mean. A lead whose mean is its lowest value has no lower excursion: the ratio
  // h / (h + 1) tends to 1 there, and is taken as 1 instead of dividing by zero.
  const int m = firstMean;
  double ratio = 1;
  if (m != ax[1]) {
    // With maximum 200, mean 0 and minimum -100, h is 4 and the ratio 0.8. If 100 pixels do not
    // fit, 80 of them are cut off above and 20 below, so the taller side loses more.
    const double h = 2.0 * (ax[0] - m) / (m - ax[1]);
    ratio = h / (h + 1);
  }
  y[0] = RoundHalfEven(ax[0] * r - std::abs(d) * ratio) + th;
  return y;
}

// ---- Grid ----

int GridBitmapWidth(double D) { return static_cast<int>(std::ceil(26 * D)); }

GridMarks CalcGridMarks(int width, int height, double D) {
  GridMarks g;
  const double c = D / 10;
  // Without a positive scale the divisions below have no meaning, so no marks are returned.
  if (c <= 0) return g;
  const int mmAcross = RoundHalfEven((width - 1) / c);
  const int mmDown = RoundHalfEven((height - 1) / c);
  // First the horizontal centimetre lines: l counts the lines and k the millimetres along each.
  for (int l = 0; l <= RoundHalfEven((height - 1) / c / 10); ++l) {
    const double y = 10 * l * c;
    for (int k = 0; k <= mmAcross; ++k) {
      const double x = k * c;
      // True for k = 5, 15, 25 and so on, the middle of each centimetre. There a vertical stroke
      // of four pixels, from yi - 1 to yi + 2, replaces the dot.
      if ((k + 5) % 10 == 0) {
        const int xi = RoundHalfEven(x), yi = RoundHalfEven(y);
        g.strokes.emplace_back(xi, yi - 1, xi, yi + 2);
      } else {
        g.dots.emplace_back(x, y);
      }
    }
  }
  // The same for the vertical centimetre lines, with strokes lying across them. A crossing such as
  // (0, 0) gets a dot from both loops.
  for (int u = 0; u <= RoundHalfEven((width - 1) / c / 10); ++u) {
    const double x = 10 * u * c;
    for (int k = 0; k <= mmDown; ++k) {
      const double y = k * c;
      if ((k + 5) % 10 == 0) {
        const int xi = RoundHalfEven(x), yi = RoundHalfEven(y);
        g.strokes.emplace_back(xi - 1, yi, xi + 2, yi);
      } else {
        g.dots.emplace_back(x, y);
      }
    }
  }
  return g;
}

// The grid repeats every centimetre, so only the millimetres within one matter. With x0 = 40, D =
// 40 and position 27 the bitmap starts at 40 - 7 × 4 = 12.
int GridOffset(int x0, int positionMm, double D) { return RoundHalfEven(x0 - (positionMm % 10) * D / 10); }

// ---- Beat labels ----

int LabelRow(bool twoColumns, const std::vector<int>& shownLeads) {
  if (!twoColumns) return 1;
  auto firstGroup = [](int lead) { return lead <= kLeadIII || (lead >= kLeadV1 && lead <= kLeadV1 + 2); };
  const bool allFirst = std::all_of(shownLeads.begin(), shownLeads.end(), firstGroup);
  const bool allSecond = std::none_of(shownLeads.begin(), shownLeads.end(), firstGroup);
  // With no lead shown both tests hold, and this order makes the answer row 1.
  if (allFirst) return 1;
  if (allSecond) return 2;
  return 0;
}

QString BeatLabelText(int rr, TShowCSS_RR mode) {
  if (rr <= 0) return QStringLiteral("-");
  // A minute has 15000 samples at 250 per second, and a sample lasts 4 ms. An interval of 200
  // samples reads as 75 beats per minute or as 800 ms.
  if (mode == sCSS) return QString::number(RoundHalfEven(15000.0 / rr));
  return QString::number(rr * 4);
}

std::vector<BeatLabel> CalcBeatLabels(const BeatLabelRow& row, TShowCSS_RR mode, int f, int N, double pixelsPerSample,
                                      int x0, int th, const std::function<int(const QString&)>& textWidth) {
  std::vector<BeatLabel> labels;
  if (mode == sNone || pixelsPerSample <= 0) return labels;
  for (int i = 1; i <= row.cycles; ++i) {
    const QString text = BeatLabelText(row.rr[static_cast<std::size_t>(i)], mode);
    const int w = textWidth(text);
    const int s = row.beat[static_cast<std::size_t>(i)];
    // The text width is converted to samples to find where the label starts. With f = 1000, 0.4
    // pixels per sample and text 20 pixels wide, a beat at 1050 is left out and one at 1051 is
    // drawn. A beat of 0, given for a cycle without a next onset, fails for any f from 0 up.
    if (!(s - w / pixelsPerSample > f && s <= f + N)) continue;
    const double x = x0 + (s - f) * pixelsPerSample;
    labels.push_back({text, QPoint(RoundHalfEven(x + 1 - w), th - 1)});
  }
  return labels;
}

// ---- Controls over the image ----

QString SpeedLabel(TScale s, const QLocale& locale) {
  return locale.toString(ScaleF(s), 'f', QLocale::FloatingPointShortest) + QStringLiteral(" мм/сек");
}

ControlPlaces CalcControlPlaces(double D, TScanning g, int x1, int a, int labelWidth, int widestLabelWidth) {
  ControlPlaces c;
  const double q = D / 10;
  const double r = PixelsPerUnit(D, g);
  c.mm = q;
  c.pulseHeight = RoundHalfEven(100 * r);
  const int threeMm = RoundHalfEven(3 * q);
  c.incScanning = QRect(x1, 1, a, a);
  c.decScanning = QRect(x1, 1 + a, a, a);
  // The extra pixel in each direction holds the last point of the pulse polygon, which runs from 0
  // to 3 mm and from 0 to pulseHeight inclusive. The box is at least as tall as the two stacked
  // buttons.
  c.changeScanning = QRect(x1 + a, 1, std::max(threeMm + 1, a), std::max(c.pulseHeight + 1, 2 * a));
  c.decScale = QRect(x1 + a + std::max(a, threeMm) + RoundHalfEven(q), 1, a, a);
  // The plaque is sized for the widest label, so the plus button stays put when the speed changes.
  // With labels of 40 and at most 60 pixels it is 66 wide and the text starts at 13.
  const int plaque = std::max(labelWidth, widestLabelWidth) + 6;
  c.changeScale = QRect(c.decScale.x() + a, 1, plaque, a);
  c.labelLeft = (plaque - labelWidth) / 2;
  c.incScale = QRect(c.changeScale.x() + plaque, 1, a, a);
  return c;
}

QPolygon CalibrationPulse(double q, int pulseHeight) {
  const int q1 = RoundHalfEven(q), q2 = RoundHalfEven(2 * q), q3 = RoundHalfEven(3 * q);
  // y grows downwards in the layer, so h is the foot of the pulse and 0 its top.
  const int h = pulseHeight;
  return QPolygon({QPoint(0, h), QPoint(q1, h), QPoint(q1, 0), QPoint(q2, 0), QPoint(q2, h), QPoint(q3, h)});
}

QPolygon PlaquePolygon(const QRect& r) {
  const int l = r.left(), t = r.top();
  const int R = l + r.width() - 1, B = t + r.height() - 1;
  return QPolygon({QPoint(l + 2, t), QPoint(R - 2, t), QPoint(R, t + 2), QPoint(R, B - 2), QPoint(R - 2, B),
                   QPoint(l + 2, B), QPoint(l, B - 2), QPoint(l, t + 2)});
}

// ---- Measuring lines ----

LineBounds MeterLineBounds(TShowMeter m, int W, int H, int L, int R) {
  // A line's position is its layer edge plus 1, so these edges let it cover the area from L to W -
  // R - 1, or the rows 0 to H - 1.
  if (m == smLength) return {L - 1, W - R - 2};
  return {-1, H - 2};
}

int MeterLineEdge(TShowMeter m, int line, int storedPos, int W, int H, int L, int R) {
  const LineBounds b = MeterLineBounds(m, W, H, L, R);
  int edge = storedPos - 1;
  if (storedPos == -1) {
    if (m == smLength) edge = L + line * (W - L - R) / 3;
    else edge = line * H / 3;
  }
  // Stored positions may come from an image of another size, so they are limited here again.
  return Clamp(edge, b.lo, b.hi);
}

MeterLinesState DragMeterLine(MeterLinesState s, int line, int p, bool linked, const LineBounds& b) {
  const int i = line - 1, j = 1 - i;
  int lo = b.lo, hi = b.hi;
  // The signed distance tells on which side the other line lies; a linked drag keeps it unchanged.
  const int dist = s.edge[j] - s.edge[i];
  if (linked) {
    // The other line must stay inside as well: the bound on its side comes closer by their distance.
    if (dist > 0) hi -= dist;
    else lo -= dist;
  }
  const int edge = std::max(lo, std::min(p - 1, hi));
  if (linked) {
    s.edge[j] = edge + dist;
    s.pos[j] = s.edge[j] + 1;
  }
  s.edge[i] = edge;
  // The pointer coordinate is stored as it came, even when the edge was limited; MeterLineEdge
  // limits it again when it derives an edge.
  s.pos[i] = p;
  return s;
}

namespace {

// Arrowheads at a horizontal line y (in the 8-pixel-wide arrow layer), pointing up or down.
QPolygon HeadUp(int y) { return QPolygon({QPoint(0, y + 4), QPoint(3, y + 1), QPoint(7, y + 5)}); }
QPolygon HeadDown(int y) { return QPolygon({QPoint(0, y - 4), QPoint(3, y - 1), QPoint(7, y - 5)}); }
QPolygon Shaft(int y1, int y2) { return QPolygon({QPoint(3, y1), QPoint(3, y2)}); }

// The same strokes for vertical lines: x and y exchanged.
QPolygon Transposed(const QPolygon& p) {
  QPolygon t;
  for (const QPoint& pt : p) t << QPoint(pt.y(), pt.x());
  return t;
}

// The box and arrows along one axis: lines at a < b, the box of extent `size` placed by the caller's
// rule; `between` when it lies between the lines.
std::vector<QPolygon> AxisArrows(int a, int b, int boxStart, int size, bool between) {
  // Between the lines, two arrows run outwards from the box to the lines. Otherwise the heads
  // point at the lines from outside, on one shaft reaching 10 pixels past each.
  if (between) return {HeadUp(a), Shaft(a + 1, boxStart), HeadDown(b), Shaft(b - 1, boxStart + size)};
  return {HeadDown(a), HeadUp(b), Shaft(a - 10, b + 10)};
}

}  // namespace

MeterReadout CalcMeterReadout(const MeterReadoutInput& in, const std::function<QSize(const QString&)>& textSize) {
  MeterReadout out;
  const int e = std::abs(in.p1 - in.p2);
  const int a = std::min(in.p1, in.p2), b = std::max(in.p1, in.p2);
  const bool amplitude = in.meter == smAmplitude;
  if (amplitude) {
    // Pixels divided by D are centimetres, times mV per centimetre. At D = 40 and 1 mV per
    // centimetre, 80 pixels read 2.00; finer gains get a third decimal.
    const double mv = e * ScanningF(in.scanning) / in.D;
    out.text = in.locale.toString(mv, 'f', ScanningF(in.scanning) >= 1 ? 2 : 3) + QStringLiteral(" мв");
  } else {
    // The factor 10 turns centimetres into millimetres: 400 pixels at D = 40 are 100 mm, which at
    // 25 mm/s last 4.00 seconds.
    const double sec = 10 * e / (ScaleF(in.scale) * in.D);
    out.text = in.locale.toString(sec, 'f', in.scale < hs50 ? 2 : 3) + QStringLiteral(" сек");
  }
  const QSize ts = textSize(out.text);
  const int w = ts.width() + 10, h = ts.height() + 2;
  if (amplitude) {
    const int left = std::max(0, RoundHalfEven(in.pointer.x() - w / 2.0));  // never cut by the left edge
    // The box goes between the lines only if 10 pixels remain on each side for the arrows. Failing
    // that it goes above the upper line if there is room, else below the lower one.
    const bool between = e >= h + 20;
    int top = 0;
    if (between) top = RoundHalfEven(a + (e - h) / 2.0);
    else if (a >= h + 20) top = a - h - 10;
    else top = b + 10;
    out.box = QRect(left, top, w, h);
    // The shaft lies at x = 3 of its layer, so subtracting 3 puts it on the middle of the box. The
    // layer starts at y = 0, so arrow heights are image rows.
    out.arrowLayer = QPoint(RoundHalfEven(left + w / 2.0 - 3), 0);
    out.arrows = AxisArrows(a, b, top, h, between);
  } else {
    // Centred on the pointer, but never cut by the top or bottom of the image.
    const int top = std::max(0, std::min(RoundHalfEven(in.pointer.y() - h / 2.0), in.imageHeight - h));
    const bool between = e >= w + 20;
    // When the box does not fit between the lines it goes to the right of them, or to the left if
    // the area has less than w + 20 pixels there.
    int left = 0;
    if (between) left = RoundHalfEven(a + (e - w) / 2.0);
    else if (in.areaRight - b < w + 20) left = a - w - 10;
    else left = b + 10;
    out.box = QRect(left, top, w, h);
    out.arrowLayer = QPoint(0, RoundHalfEven(top + h / 2.0 - 3));
    out.arrows = AxisArrows(a, b, left, w, between);
    // AxisArrows builds strokes for horizontal lines, so for time lines x and y are exchanged
    // afterwards.
    for (QPolygon& p : out.arrows) p = Transposed(p);
  }
  return out;
}

}  // namespace veltrum::ui
