// TFrECGView: the grid bitmap and the drawing of the image (grid, caption bars, captions, traces,
// beat labels, comment).
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>

#include "archive/setup_colors.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "platform/rounding.h"
#include "ui/trace/ecg_view.h"
#include "ui/trace/trace_painting.h"

namespace veltrum::ui {
namespace {

// A whole-pixel stroke of the grid, both ends included.
void DrawStroke(QImage& image, const QLine& s, const QColor& c) {
  const QRgb rgb = c.rgb();
  // Strokes run straight down or straight right, with the start not after the end. A stroke from
  // (5, 9) to (5, 12) gives dx 0, dy 1 and 3 steps, so four pixels are set, both ends included.
  const int dx = s.x2() > s.x1() ? 1 : 0, dy = s.y2() > s.y1() ? 1 : 0;
  const int steps = std::max(s.x2() - s.x1(), s.y2() - s.y1());
  for (int k = 0; k <= steps; ++k) {
    const int x = s.x1() + k * dx, y = s.y1() + k * dy;
    // Marks may reach past the bitmap: the strokes of the topmost centimetre line start at y = -1.
    // Those pixels are skipped, because setPixel needs a coordinate inside the image.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) image.setPixel(x, y, rgb);
  }
}

// Draws text with its top left at `topLeft`.
void DrawTextAt(QPainter& p, const QPointF& topLeft, const QString& text) {
  // drawText places the baseline of the text, not its top, so the ascent of the painter's current
  // font is added. The font must be set on the painter before this call.
  p.drawText(QPointF(topLeft.x(), topLeft.y() + p.fontMetrics().ascent()), text);
}

// X6 holds the onsets of cycles 1..40.
constexpr int kMaxLabelCycle = 40;

}  // namespace

// Prepares the picture that _Repaint blits under everything else, so scrolling only moves it.
// Without a usable scale or height it is left null, which _Repaint takes as "no grid".
void TFrECGView::BuildGridBitmap() {
  const double D = DotsPerCentimeter();
  if (D <= 0 || ImageHeight() <= 0) {
    GridBitmap = QImage();
    return;
  }
  // The grid is up to a centimetre wider than the 25 cm trace area, because GridOffset shifts it
  // left by as much as 9 mm and the right end must still be covered.
  GridBitmap = QImage(GridBitmapWidth(D), ImageHeight(), QImage::Format_RGB32);
  GridBitmap.fill(SetupColor(kBackgroundColor));
  const QColor grid = SetupColor(kECGGridColor);
  const GridMarks marks = CalcGridMarks(GridBitmap.width(), GridBitmap.height(), D);
  // Dots are blended at fractional positions, which keeps the millimetre spacing even. The strokes
  // come second and overwrite whole pixels.
  for (const QPointF& dot : marks.dots) BlendPointF(GridBitmap, dot.x(), dot.y(), grid);
  for (const QLine& s : marks.strokes) DrawStroke(GridBitmap, s, grid);
}

// Composes the base bitmap from back to front. The grid goes first, since it is opaque and
// replaces the earlier picture; the caption bars then cover its part left of the traces; the
// comment comes last so that traces do not cross it.
void TFrECGView::_Repaint() {
  if (!FActive || FImage->Bitmap().isNull()) return;
  const double D = DotsPerCentimeter();
  QPainter p(&FImage->Bitmap());
  p.setFont(FImageFont);
  if (!GridBitmap.isNull()) p.drawImage(GridOffset(AreaLeft(), ScrollPosition(), D), 0, GridBitmap);
  DrawCaptionBars(p);
  if (FVisibleLeadsCount > 0 && D > 0) DrawLeads(p);
  if (FShowComment) DrawComment(p);
  // Painting on the bitmap is finished before Changed() asks the widget to show it.
  p.end();
  FImage->Changed();
  FScroll->update();
}

void TFrECGView::DrawCaptionBars(QPainter& p) {
  const int bar = FLeadCaptionsBarWidth, W = ImageWidth(), H = ImageHeight();
  QColor frame = SetupColor(kECGGridColor);
  frame.setAlpha(128);
  auto drawBar = [&](int left) {
    const QRect r(left, 0, bar, H);
    p.fillRect(r, SetupColor(kBackgroundColor));
    p.setPen(QPen(frame, 0));
    p.setBrush(Qt::NoBrush);
    // The outline of drawRect reaches one pixel past the rectangle's width and height, so the
    // rectangle is shrunk by one to keep the frame inside the bar.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  };
  if (HasLeftBar(FECGGraphMode)) drawBar(0);
  if (HasRightBar(FECGGraphMode)) drawBar(W - bar);
}

void TFrECGView::DrawLeads(QPainter& p) {
  // Baselines and vertical scale are worked out once and handed to both captions and traces, so a
  // caption stays level with its lead.
  const std::vector<int> y = Baselines();
  const double r = PixelsPerUnit(CurrentD(), FScanning);
  DrawLeadCaptions(p, y, r);
  DrawTraces(p, y, r);
  DrawBeatLabels(p);
}

QString TFrECGView::LeadCaption(int shownIndex) const {
  // Two lookups: the shown position gives an index among the held leads, and that index gives the
  // lead number. Sample data and blocks are indexed by the first result, not by the lead number.
  const int held = FLeadsSetArr[static_cast<std::size_t>(FVisibleLeadsSetArr[static_cast<std::size_t>(shownIndex)])];
  auto name = [](int n) { return QString::fromStdString(codepage::Ansi1251ToUtf8(LeadShortNames()[n].Str())); };
  if (ModeECG == 1) return name(AddECGLead);
  if (ModeECG == 2) {
    const int row = held;  // a test is held as rows 1..3
    // Rows 1 to 3 take the names 13 to 15 here.
    if (AddECGLead == 2 || AddECGLead == 50 || AddECGLead == 60) return name(12 + row);
    const int lead = oo.Ot1[row];
    // A table entry outside 1..15 names no lead, so the row number itself picks the name.
    return name(lead >= 1 && lead <= 15 ? lead : row);
  }
  return name(held);
}

void TFrECGView::DrawLeadCaptions(QPainter& p, const std::vector<int>& y, double r) {
  const QFontMetrics fm(FImageFont);
  const int bar = FLeadCaptionsBarWidth;
  p.setPen(SetupColor(kECGTextColor));
  for (int i = 0; i < FVisibleLeadsCount; ++i) {
    const QString text = LeadCaption(i);
    const int avr = FBlocks[static_cast<std::size_t>(FVisibleLeadsSetArr[static_cast<std::size_t>(i)])].avr;
    // The caption is centred on the lead's mean level, not on its zero line. With baseline 200,
    // mean 50 and r = 0.4 the level is 180, and a font 16 pixels high starts at 172.
    const double top = RoundHalfEven(y[static_cast<std::size_t>(i)] - avr * r) - fm.height() / 2.0;
    const double inBar = (bar - fm.horizontalAdvance(text)) / 2.0;
    if (HasLeftBar(FECGGraphMode)) DrawTextAt(p, QPointF(inBar, top), text);
    if (HasRightBar(FECGGraphMode)) DrawTextAt(p, QPointF(ImageWidth() - bar + inBar, top), text);
  }
}

void TFrECGView::DrawTraces(QPainter& p, const std::vector<int>& y, double r) {
  // The samples f .. f + N - 1 are read from each shown lead without a bounds check, so both
  // values must fit the length of the held data.
  const int f = FirstSample(), N = SamplesPerRow();
  const double step = PixelsPerSample(CurrentD(), FScale, FFrequency);
  const double x0 = AreaLeft() + 0.5;  // whole coordinates at pixel centres
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(SetupColor(kECGGraphicColor), 1.0));
  // One polygon serves all leads: each pass overwrites all N points.
  QPolygonF line(N);
  for (int i = 0; i < FVisibleLeadsCount; ++i) {
    const std::vector<std::int16_t>& data = FECG_Data[static_cast<std::size_t>(FVisibleLeadsSetArr[static_cast<std::size_t>(i)])];
    const double base = y[static_cast<std::size_t>(i)] + 0.5;
    // Image y grows downwards, so positive samples are subtracted. At r = 0.4 a sample of 100 lies
    // 40 pixels above the baseline.
    for (int k = 0; k < N; ++k) line[k] = QPointF(x0 + k * step, base - data[static_cast<std::size_t>(f + k)] * r);
    p.drawPolyline(line);
  }
  p.restore();
}

void TFrECGView::DrawBeatLabels(QPainter& p) {
  if (FShowCSS_RR == sNone || ModeECG != 0) return;
  std::vector<int> shown;
  for (int idx : FVisibleLeadsSetArr) shown.push_back(FLeadsSetArr[static_cast<std::size_t>(idx)]);
  const int row = LabelRow(FECGTwoColumns, shown);
  if (row == 0) return;
  const AnalysisArrays& a = Arrays();
  BeatLabelRow in;
  in.cycles = a.Cikl[row];
  // The arrays are counted from 1 like the analysis tables; entry 0 is unused, hence one extra
  // element.
  in.rr.assign(static_cast<std::size_t>(in.cycles) + 1, 0);
  in.beat.assign(static_cast<std::size_t>(in.cycles) + 1, 0);
  for (int i = 1; i <= in.cycles; ++i) {
    in.rr[static_cast<std::size_t>(i)] = a.RR[row][i];
    // The label of RR[i] stands at the onset of the next cycle; past the table that reads as 0.
    in.beat[static_cast<std::size_t>(i)] = i + 1 <= kMaxLabelCycle ? a.X6[row][i + 1] : 0;
  }
  const QFontMetrics fm(FImageFont);
  const auto labels = CalcBeatLabels(in, FShowCSS_RR, FirstSample(), SamplesPerRow(),
                                     PixelsPerSample(CurrentD(), FScale, FFrequency), AreaLeft(), TextHeight(),
                                     [&fm](const QString& t) { return fm.horizontalAdvance(t); });
  const QColor shadow = SetupColor(kShadowColor);
  // A shadow in the background colour would not show, so its drawing and the two blur passes are
  // skipped.
  const bool withShadow = shadow != SetupColor(kBackgroundColor);
  for (const BeatLabel& label : labels) {
    // Each label gets its own transparent picture, so the blur works on the shadow alone and
    // leaves grid and traces untouched. The 8 extra pixels leave a margin around the text for it.
    QImage scratch(fm.horizontalAdvance(label.text) + 8, fm.height() + 8, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter sp(&scratch);
    sp.setFont(FImageFont);
    sp.setRenderHint(QPainter::TextAntialiasing, true);
    if (withShadow) {
      sp.setPen(shadow);
      DrawTextAt(sp, QPointF(3, 3), label.text);
      // The painter is closed while the passes work on the image itself. Starting it again resets
      // its state, so the font has to be set once more before the text is drawn over the shadow.
      sp.end();
      BlurShadowPass(scratch);
      BlurShadowPass(scratch);
      sp.begin(&scratch);
      sp.setFont(FImageFont);
    }
    sp.setPen(SetupColor(kCSS_RRLabelColorOnECG));
    DrawTextAt(sp, QPointF(3, 3), label.text);
    sp.end();
    p.drawImage(label.topLeft - QPoint(4, 4), scratch);
  }
}

void TFrECGView::DrawComment(QPainter& p) {
  QFont bold = FImageFont;
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const QString text = QStringLiteral(" ") + FComments + QStringLiteral(" ");
  // The plaque stays one pixel clear of the right caption bar, or of the image edge in the mode
  // without one. With width 1000, bar 40 and text 200 wide, it covers x = 759 to 958 and the bar
  // starts at 960.
  const int m = FECGGraphMode == gmHalfLeft ? 1 : FLeadCaptionsBarWidth + 1;
  const int w = fm.horizontalAdvance(text);
  const QRect r(ImageWidth() - m - w, 0, w, fm.height());
  DrawPlaque(p, r, QColor(0, 0, 0, 64), QColor(255, 255, 255, 128));
  p.save();
  p.setFont(bold);
  p.setPen(SetupColor(kECGMeterLineColor));
  DrawTextAt(p, r.topLeft(), text);
  p.restore();
}

}  // namespace veltrum::ui
