// TFrECGView: what lies over the traces: the speed and gain buttons, the calibration pulse, the
// lead-select button with its popup, and the measuring lines with their readout. Each lives in a
// layer of its own, so hovering and dragging redraw only these small pictures, never the traces.
#include <QActionGroup>
#include <QFontMetrics>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "archive/setup_colors.h"
#include "ui/trace/ecg_view.h"
#include "ui/trace/trace_painting.h"

namespace veltrum::ui {
namespace {

// Draws the controls and measuring lines into their own layers and turns mouse events into changes
// of speed, gain, lead or line position. A press remembers the layer hit in a shared field; moves
// either drag that layer, if it is a measuring line, or refresh the hover highlight; the release
// clears the field and may trigger a button. Dragging updates both the layers and the stored
// positions, from which ApplyMeter can rebuild the lines after the image or the meter kind
// changes. The last pointer position is also kept, so the readout can be redrawn when only speed
// or gain has changed.
enum ButtonSign { kNoSign, kMinus, kPlus };

QImage ClearLayerImage(const QSize& size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it must be cleared before anything translucent is
  // painted on it.
  img.fill(Qt::transparent);
  return img;
}

// The speed plaque is as wide as the widest label it shows.
const QString& WidestSpeedLabel() {
  static const QString s = QStringLiteral("12.5 мм/сек");
  return s;
}

}  // namespace

// Layers are created once, after FImage exists, and their pointers are kept. Later drawing only
// replaces a layer's bitmap, location or visibility.
void TFrECGView::CreateLayers() {
  AdditionalMeterLine = FImage->AddLayer(false, false);
  MeterText = FImage->AddLayer(false, false);
  for (int i = 0; i < 2; ++i) {
    MeterLines[static_cast<std::size_t>(i)] = FImage->AddLayer(true, false);
    // The tag, 1 or 2, tells DragMeterLine which of the two lines is being dragged.
    MeterLines[static_cast<std::size_t>(i)]->tag = i + 1;
  }
  blSelectLead = FImage->AddLayer(true, false);
  blChangeScanning = FImage->AddLayer(true, true);
  blChangeScale = FImage->AddLayer(true, true);
  blIncScanning = FImage->AddLayer(true, true);
  blDecScanning = FImage->AddLayer(true, true);
  blIncScale = FImage->AddLayer(true, true);
  blDecScale = FImage->AddLayer(true, true);
  connect(FImage, &LayeredImage::MouseDown, this, &TFrECGView::ECG_ImageMouseDown);
  connect(FImage, &LayeredImage::MouseMove, this, &TFrECGView::ECGMouseMove);
  connect(FImage, &LayeredImage::MouseUp, this, &TFrECGView::ECG_ImageMouseUp);
}

void TFrECGView::CreateSelectLeadMenu() {
  static const char* const kNames[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  FSelectLeadMenu = new QMenu(this);
  FLeadItems = new QActionGroup(FSelectLeadMenu);
  FLeadItems->setExclusive(true);
  for (int lead = 1; lead <= 12; ++lead) {
    QAction* item = FSelectLeadMenu->addAction(QString::fromLatin1(kNames[lead - 1]));
    item->setCheckable(true);
    // The lead number travels with the item, so the popup can find the right one to tick without
    // relying on its text or position.
    item->setData(lead);
    item->setChecked(lead == kLeadII);
    FLeadItems->addAction(item);
    connect(item, &QAction::triggered, this, [this, lead] { V61Click(lead); });
  }
  FSelectLeadMenu->addSeparator();
  // This item has no handler and is not in the exclusive group: choosing it closes the menu and
  // leaves the ticks alone.
  FSelectLeadMenu->addAction(QStringLiteral("Отмена"));
  // The shown leads can also change through SetVisibleLeadsSet, which does not touch the menu, so
  // the tick is brought up to date each time it opens.
  connect(FSelectLeadMenu, &QMenu::aboutToShow, this, &TFrECGView::pmSelectLeadPopup);
}

// ---- Buttons ----

ControlPlaces TFrECGView::Places() {
  const QFontMetrics fm(FImageFont);
  const QString label = SpeedLabel(FScale, QLocale());
  // Both widths are passed: that of the current label and that of the widest one, which sizes the
  // plaque.
  return CalcControlPlaces(CurrentD(), FScanning, AreaLeft() + 1, fm.height() + 1, fm.horizontalAdvance(label),
                           fm.horizontalAdvance(WidestSpeedLabel()));
}

void TFrECGView::DrawButton(BitmapLayer* l, const QRect& place, bool highlighted, int sign) {
  l->location = place.topLeft();
  // A fresh bitmap each time removes the previous highlight and sign; anything drawn on top of the
  // plaque must therefore be painted after this method returns.
  l->bitmap = ClearLayerImage(place.size());
  const QColor bg = SetupColor(kBackgroundColor);
  QColor fill = highlighted ? Darkened128(bg) : Lightened128(bg);
  fill.setAlpha(128);
  // The lead-select button covers the caption bar from top to bottom, so its highlight drops the
  // fill and leaves the outline.
  if (highlighted && l == blSelectLead) fill = Qt::transparent;
  QColor outline = SetupColor(kECGTextColor);
  if (highlighted) outline.setAlpha(200);
  QPainter p(&l->bitmap);
  DrawPlaque(p, QRect(QPoint(0, 0), place.size()), fill, outline);
  const int w = place.width(), h = place.height();
  p.setPen(QPen(SetupColor(kECGTextColor), 0));
  // The sign keeps four pixels clear at each end: on a button 15 wide the stroke runs from x = 4
  // to x = 10. A plus is this stroke with a vertical one added.
  if (sign != kNoSign) p.drawLine(4, h / 2, w - 5, h / 2);
  if (sign == kPlus) p.drawLine(w / 2, 4, w / 2, h - 5);
  FImage->Changed();
}

void TFrECGView::DrawGainButtons(bool minus, bool pulse, bool plus) {
  if (CurrentD() <= 0) return;  // no image yet
  // The places are computed anew on each draw because they depend on the image width, the mode,
  // the gain and the speed label.
  const ControlPlaces c = Places();
  DrawButton(blIncScanning, c.incScanning, plus, kPlus);
  DrawButton(blDecScanning, c.decScanning, minus, kMinus);
  blChangeScanning->location = c.changeScanning.topLeft();
  blChangeScanning->bitmap = ClearLayerImage(c.changeScanning.size());
  QColor pen = SetupColor(kECGTextColor);
  if (pulse) pen.setAlpha(200);
  QPainter p(&blChangeScanning->bitmap);
  p.setPen(QPen(pen, 0));
  // The pulse is drawn from the same millimetre size and height that placed the layer, so it
  // follows the current gain.
  p.drawPolyline(CalibrationPulse(c.mm, c.pulseHeight));
  FImage->Changed();
}

void TFrECGView::DrawScaleButtons(bool minus, bool label, bool plus) {
  if (CurrentD() <= 0) return;
  const ControlPlaces c = Places();
  DrawButton(blDecScale, c.decScale, minus, kMinus);
  DrawButton(blChangeScale, c.changeScale, label, kNoSign);
  {
    // The label goes on after DrawButton, which replaces the bitmap. The painter's own block ends
    // it before the next button is drawn.
    QPainter p(&blChangeScale->bitmap);
    p.setFont(FImageFont);
    p.setPen(SetupColor(kECGTextColor));
    // The y passed to drawText is the baseline, so the font's ascent puts the top of the text at
    // the top of the layer.
    p.drawText(QPointF(c.labelLeft, p.fontMetrics().ascent()), SpeedLabel(FScale, QLocale()));
  }
  DrawButton(blIncScale, c.incScale, plus, kPlus);
}

void TFrECGView::DrawLeadSelectButton(bool highlighted) {
  // A hidden button is not painted, so one made visible later gets its picture at the next call,
  // for example from SetActive or a mouse move.
  if (!blSelectLead->visible || ImageHeight() <= 0) return;
  DrawButton(blSelectLead, QRect(0, 0, FLeadCaptionsBarWidth, ImageHeight()), highlighted, kNoSign);
}

void TFrECGView::SetShowScaleButtons(bool v) {
  FShowScaleButtons = v;
  // The lead-select layer is left out on purpose of this list: its visibility belongs to the
  // view's owner.
  for (BitmapLayer* l : {blDecScale, blIncScale, blChangeScale, blDecScanning, blIncScanning, blChangeScanning})
    l->visible = v;
  DrawGainButtons(false, false, false);
  DrawLeadSelectButton(false);
  DrawScaleButtons(false, false, false);
  FImage->Changed();
  _Repaint();
}

// ---- Mouse ----

void TFrECGView::ECG_ImageMouseDown(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // Stays null when the press hits no layer, in which case neither the drag nor the release does
  // anything.
  selection = FImage->LayerAt(pt);
  if (IsMeterLine(selection)) DrawMeterText(pt.x(), pt.y());
}

void TFrECGView::ECGMouseMove(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // The drag comes first, so the hit test below already sees the line at its new place and the
  // cursor matches it.
  if (IsMeterLine(selection)) DragLine(pt);
  const BitmapLayer* l = FImage->LayerAt(pt);
  if (l != nullptr) {
    // At most one flag is true, so redrawing all the controls highlights the layer under the
    // pointer and clears the one just left.
    DrawGainButtons(l == blDecScanning, l == blChangeScanning, l == blIncScanning);
    DrawScaleButtons(l == blDecScale, l == blChangeScale, l == blIncScale);
    DrawLeadSelectButton(l == blSelectLead);
    // Over a measuring line nothing is highlighted, so there is nothing to undo when the pointer
    // moves on to the bare traces.
    BtnsFocused = !IsMeterLine(l);
  } else if (BtnsFocused) {
    CMMouseLeave();
  }
  Qt::CursorShape cursor = Qt::ArrowCursor;
  // The cursor shows the direction in which the line can move: sideways for length, up and down
  // for amplitude.
  if (IsMeterLine(l)) cursor = FShowMeter == smLength ? Qt::SplitHCursor : Qt::SplitVCursor;
  FImage->setCursor(cursor);
}

void TFrECGView::ECG_ImageMouseUp(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  const BitmapLayer* pressed = selection;
  // Cleared before any action, so a drag ends with the release wherever the pointer is.
  selection = nullptr;
  // A release outside the pressed layer cancels the click.
  if (pressed == nullptr || !pressed->Rect().contains(pt)) return;
  const BitmapLayer* l = FImage->LayerAt(pt);
  // Speed minus steps the value itself instead of calling DecraseScale, which stops at hs12_5;
  // from there the button still goes down to hs6_25.
  if (l == blIncScanning) IncraseScanning();
  else if (l == blDecScanning) DecraseScanning();
  else if (l == blIncScale) IncraseScale();
  else if (l == blDecScale && FScale != hs6_25) SetScale(static_cast<TScale>(FScale - 1));
  else if (l == blSelectLead) FSelectLeadMenu->popup(FImage->mapToGlobal(pt));
}

void TFrECGView::CMMouseLeave() {
  // Without a highlight there is nothing to redraw, so repeated calls from moves and from leaving
  // the widget cost nothing.
  if (!BtnsFocused) return;
  BtnsFocused = false;
  DrawGainButtons(false, false, false);
  DrawScaleButtons(false, false, false);
  DrawLeadSelectButton(false);
}

// ---- Lead popup ----

void TFrECGView::pmSelectLeadPopup() {
  int checked = kLeadI;
  for (int idx : FVisibleLeadsSetArr) {
    const int lead = FLeadsSetArr[static_cast<std::size_t>(idx)];
    if (lead >= kLeadII && lead <= kLeadV6) {
      checked = lead;  // the held order is ascending: the first is the lowest
      break;
    }
  }
  for (QAction* item : FLeadItems->actions()) item->setChecked(item->data().toInt() == checked);
}

void TFrECGView::V61Click(int lead) {
  for (QAction* item : FLeadItems->actions()) item->setChecked(item->data().toInt() == lead);
  // The chosen lead becomes the whole mask: lead 7 gives 128. Everything shown before is replaced.
  SetVisibleLeadsSet(static_cast<std::uint16_t>(1u << lead));
}

// ---- Measuring lines ----

void TFrECGView::DrawMeterLine(BitmapLayer* l, int edge) {
  const bool across = FShowMeter == smAmplitude;
  // The layer is three pixels thick with the stroke in its middle pixel, so the line lies one
  // pixel past the layer's edge: edge 99 puts it at 100. DrawMeterText adds the same 1, and the
  // two must stay in step.
  l->bitmap = ClearLayerImage(across ? QSize(ImageWidth(), 3) : QSize(3, ImageHeight()));
  l->location = across ? QPoint(0, edge) : QPoint(edge, 0);
  l->visible = true;
  QPainter p(&l->bitmap);
  p.setPen(QPen(SetupColor(kECGMeterLineColor), 0));
  if (across) p.drawLine(0, 1, ImageWidth() - 1, 1);
  else p.drawLine(1, 0, 1, ImageHeight() - 1);
}

void TFrECGView::ApplyMeter() {
  // Nothing to paint on before activation makes the image; SetActive applies the meter again then.
  if (!HasImage()) return;
  FImage->BeginUpdate();
  const int W = ImageWidth(), H = ImageHeight(), L = AreaLeft(), R = AreaRightWidth();
  const bool on = FShowMeter != smNone;
  for (BitmapLayer* l : {MeterText, AdditionalMeterLine, MeterLines[0], MeterLines[1]}) l->visible = on;
  if (on) {
    // Length and amplitude keep separate positions, so switching between them restores each pair;
    // a stored −1 gives the default place.
    const auto& stored = FShowMeter == smAmplitude ? AmplitudeLinePos : LengthLinePos;
    for (int i = 0; i < 2; ++i)
      DrawMeterLine(MeterLines[static_cast<std::size_t>(i)],
                    MeterLineEdge(FShowMeter, i + 1, stored[static_cast<std::size_t>(i)], W, H, L, R));
  }
  // Comes after the lines are placed, because the readout takes its two positions from their
  // layers.
  DrawMeterText(OldPos4Text.x(), OldPos4Text.y());
  FImage->Changed();
  FImage->EndUpdate();
}

void TFrECGView::DragLine(const QPoint& pt) {
  const bool across = FShowMeter == smAmplitude;
  // The edge is where a layer sits in the image now; the stored position is what ApplyMeter later
  // turns back into an edge. Both are carried through the drag.
  auto edgeOf = [across](const BitmapLayer* l) { return across ? l->location.y() : l->location.x(); };
  auto& stored = across ? AmplitudeLinePos : LengthLinePos;
  MeterLinesState s;
  for (int i = 0; i < 2; ++i) {
    s.edge[i] = edgeOf(MeterLines[static_cast<std::size_t>(i)]);
    s.pos[i] = stored[static_cast<std::size_t>(i)];
  }
  const LineBounds b = MeterLineBounds(FShowMeter, ImageWidth(), ImageHeight(), AreaLeft(), AreaRightWidth());
  // Needs a pressed measuring line in the shared field, which ECGMouseMove has checked before
  // calling.
  s = DragMeterLine(s, selection->tag, across ? pt.y() : pt.x(), FLinkMeterLines, b);
  // Both lines are written back, since with linked lines dragging one may move the other as well.
  for (int i = 0; i < 2; ++i) {
    BitmapLayer* l = MeterLines[static_cast<std::size_t>(i)];
    l->location = across ? QPoint(0, s.edge[i]) : QPoint(s.edge[i], 0);
    stored[static_cast<std::size_t>(i)] = s.pos[i];
  }
  DrawMeterText(pt.x(), pt.y());
  FImage->Changed();
}

void TFrECGView::DrawMeterText(int X, int Y) {
  // Stored before the early return, so the position is known even when the readout cannot be drawn
  // yet.
  OldPos4Text = QPoint(X, Y);
  const double D = CurrentD();
  if (FShowMeter == smNone || D <= 0 || !HasImage()) return;
  const bool across = FShowMeter == smAmplitude;
  auto position = [across](const BitmapLayer* l) { return (across ? l->location.y() : l->location.x()) + 1; };
  MeterReadoutInput in;
  in.meter = FShowMeter;
  in.p1 = position(MeterLines[0]);
  in.p2 = position(MeterLines[1]);
  in.pointer = OldPos4Text;
  in.D = D;
  in.scanning = FScanning;
  in.scale = FScale;
  in.areaRight = ImageWidth() - AreaRightWidth();
  in.imageHeight = ImageHeight();
  const QFontMetrics fm(FMeterFont);
  // Text size is supplied as a callback, so the geometry can fit the box to the text it composes
  // without knowing the font.
  const MeterReadout r =
      CalcMeterReadout(in, [&fm](const QString& t) { return QSize(fm.horizontalAdvance(t), fm.height()); });

  MeterText->location = r.box.topLeft();
  MeterText->bitmap = ClearLayerImage(r.box.size());
  {
    QPainter p(&MeterText->bitmap);
    QColor fill = Darkened128(SetupColor(kBackgroundColor));
    fill.setAlpha(128);
    p.fillRect(QRect(QPoint(0, 0), r.box.size()), fill);
    p.setPen(QPen(SetupColor(kECGMeterLineColor), 0));
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, so the
    // frame is shrunk by 1 to keep its right and bottom edges inside the bitmap.
    p.drawRect(QRect(QPoint(0, 0), r.box.size()).adjusted(0, 0, -1, -1));
    p.setFont(FMeterFont);
    p.setPen(SetupColor(kECGTextColor));
    p.drawText(QPointF(5, 1 + fm.ascent()), r.text);
  }
  AdditionalMeterLine->location = r.arrowLayer;
  // The arrows run along the measured direction, so the strip is 8 pixels wide and full height for
  // amplitude, and full width and 8 pixels high for length.
  AdditionalMeterLine->bitmap = ClearLayerImage(across ? QSize(8, ImageHeight()) : QSize(ImageWidth(), 8));
  {
    QPainter p(&AdditionalMeterLine->bitmap);
    p.setPen(QPen(SetupColor(kECGMeterLineColor), 0));
    for (const QPolygon& stroke : r.arrows) p.drawPolyline(stroke);
  }
  FImage->Changed();
}

}  // namespace veltrum::ui
