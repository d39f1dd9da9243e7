#pragma once
// An image control with bitmap layers above it: the base bitmap holds what is costly to draw (grid,
// traces, labels), each layer a small picture of its own (buttons, measuring lines, readout) at a
// place over it. Painting composes the cached pictures, so changing a layer never redraws the base.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

namespace veltrum::ui {

/// One layer: a picture with alpha (premultiplied) at a place over the base bitmap.
struct BitmapLayer {
  QImage bitmap;
  QPoint location;
  bool visible = true;
  bool mouseEvents = true;  ///< found by LayerAt
  int tag = 0;
  QRect Rect() const { return QRect(location, bitmap.size()); }
};

class LayeredImage : public QWidget {
  Q_OBJECT

 public:
  explicit LayeredImage(QWidget* parent = nullptr);

  /// The base bitmap (opaque).
  QImage& Bitmap() { return bitmap_; }
  const QImage& Bitmap() const { return bitmap_; }

  /// A new layer above all earlier ones.
  BitmapLayer* AddLayer(bool mouseEvents, bool visible);
  /// The topmost visible layer that receives mouse events and holds p; nullptr when none.
  BitmapLayer* LayerAt(const QPoint& p) const;

  /// Changes between BeginUpdate and EndUpdate are shown once, at EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  /// Shows the current bitmap and layers (schedules a paint).
  void Changed();

  /// The bitmap with the visible layers blended over it, as the screen shows it.
  QImage Composite() const;

 signals:
  void MouseDown(QMouseEvent* e);
  void MouseMove(QMouseEvent* e);
  void MouseUp(QMouseEvent* e);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override { emit MouseDown(e); }
  void mouseMoveEvent(QMouseEvent* e) override { emit MouseMove(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { emit MouseUp(e); }

 private:
  void DrawLayers(QPainter& p) const;

  QImage bitmap_;
  std::vector<std::unique_ptr<BitmapLayer>> layers_;
  int updating_ = 0;
};

}  // namespace veltrum::ui
