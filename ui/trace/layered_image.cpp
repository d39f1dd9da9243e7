/*
 * Stacks small pictures over a base bitmap and paints or exports the result. Layers are kept in
 * the order they were added: drawing runs forwards and hit testing backwards, so the layer seen on
 * top is also the one found first. Repaints are held back while an update counter is above zero.
 */
#include "ui/trace/layered_image.h"

#include <QPainter>

namespace veltrum::ui {

LayeredImage::LayeredImage(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt does not clear the background with this attribute, so paintEvent must fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

BitmapLayer* LayeredImage::AddLayer(bool mouseEvents, bool visible) {
  // Layers are held by pointer, so the address returned here stays valid when the vector grows.
  // The widget keeps ownership.
  layers_.push_back(std::make_unique<BitmapLayer>());
  BitmapLayer* l = layers_.back().get();
  l->mouseEvents = mouseEvents;
  l->visible = visible;
  return l;
}

BitmapLayer* LayeredImage::LayerAt(const QPoint& p) const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    BitmapLayer* l = it->get();
    if (l->visible && l->mouseEvents && l->Rect().contains(p)) return l;
  }
  return nullptr;
}

void LayeredImage::EndUpdate() {
  // Nested updates repaint only at the outermost end; a surplus call does nothing.
  if (updating_ > 0 && --updating_ == 0) update();
}

void LayeredImage::Changed() {
  if (updating_ == 0) update();
}

void LayeredImage::DrawLayers(QPainter& p) const {
  for (const auto& l : layers_)
    if (l->visible && !l->bitmap.isNull()) p.drawImage(l->location, l->bitmap);
}

QImage LayeredImage::Composite() const {
  // A deep copy, so the layers never get painted into the base bitmap.
  QImage out = bitmap_.copy();
  if (out.isNull()) return out;
  QPainter p(&out);
  DrawLayers(p);
  return out;
}

void LayeredImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.drawImage(0, 0, bitmap_);
  DrawLayers(p);
}

}  // namespace veltrum::ui
