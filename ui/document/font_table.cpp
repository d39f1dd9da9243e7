#include "ui/document/font_table.h"

#include <QPainter>

#include <iterator>

namespace veltrum::ui {
namespace {

constexpr FontSubstitute kTable[] = {
    {"Courier New", "Liberation Mono"},
    {"Arial", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},
    {"Webdings", ""},
};
constexpr const char* kFallbackFamily = "Liberation Sans";

const FontSubstitute* Find(const QString& named) {
  for (const auto& e : kTable) {
    if (named.compare(QLatin1String(e.named), Qt::CaseInsensitive) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

const FontSubstitute* FontTable(int& count) {
  count = static_cast<int>(std::size(kTable));
  return kTable;
}

QString SubstituteFamily(const QString& named) {
  const FontSubstitute* e = Find(named);
  return QLatin1String((e != nullptr && *e->family != '\0') ? e->family : kFallbackFamily);
}

bool IsDrawnSymbolFont(const QString& named) {
  const FontSubstitute* e = Find(named);
  return e != nullptr && *e->family == '\0';
}

QFont MakeFont(const QString& named, double pointSize, bool bold, bool italic) {
  QFont f(SubstituteFamily(named));
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  f.setStyleHint(named.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ? QFont::TypeWriter
                                                                                        : QFont::SansSerif);
  return f;
}

QFont MakeFontForDpi(const QString& named, double pointSize, bool bold, bool italic, double dpi) {
  QFont f = MakeFont(named, pointSize, bold, italic);
  // The pixel size replaces the point size MakeFont set: 12 points at 600 dpi give 100 pixels. Qt
  // rejects a pixel size of zero, hence the floor of 1.
  f.setPixelSize(std::max(1, qRound(pointSize * dpi / 72.0)));
  // Metrics at device resolution: glyph advances must not be rounded to screen pixels.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void DrawMinimiseSign(QPainter& painter, const QRectF& box, const QColor& color) {
  const double h = box.height();
  // A box 5 high would give a bar 0.6 thick, which is raised to 1.
  const QRectF bar(box.left() + box.width() * 0.2, box.top() + h * 0.72, box.width() * 0.6, std::max(1.0, h * 0.12));
  painter.fillRect(bar, color);
}

}  // namespace veltrum::ui
