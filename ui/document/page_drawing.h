#pragma once
// A picture kept as vector drawing commands in device pixels of a stated resolution (a printed ECG
// page is drawn in printer pixels). It is replayed onto any painter at that painter's resolution, so a
// PDF receives lines and text, and a screen or PNG a sharp raster.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

class QPainter;

namespace veltrum::ui {

struct DrawPen {
  QColor color = Qt::black;
  double width = 1;  ///< device pixels of the drawing
  bool operator==(const DrawPen&) const = default;
};

/// A font as the drawing code names it; drawn through the font table at the drawing's resolution.
struct DrawFont {
  QString name = QStringLiteral("Courier New");
  double size = 12;  ///< points
  bool bold = false;
  bool italic = false;
  bool operator==(const DrawFont&) const = default;
};

class PageDrawing {
 public:
  struct Polyline {
    std::vector<QPointF> points;
    DrawPen pen;
    bool operator==(const Polyline&) const = default;
  };
  /// Text whose cell's top-left corner is at `at` (as a text-out call places it).
  struct Text {
    QPointF at;
    QString text;
    DrawFont font;
    QColor color = Qt::black;
    bool operator==(const Text&) const = default;
  };
  /// A raster picture stretched over `target` (pictures read back from RTF).
  struct Image {
    QRectF target;
    QImage image;
    bool operator==(const Image&) const = default;
  };
  using Command = std::variant<Polyline, Text, Image>;

  PageDrawing() = default;
  /// A drawing of width × height device pixels at dpi dots per inch in both directions.
  PageDrawing(int width, int height, double dpi) : width_(width), height_(height), dpi_(dpi) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  double Dpi() const { return dpi_; }
  double WidthMm() const { return width_ * 25.4 / dpi_; }
  double HeightMm() const { return height_ * 25.4 / dpi_; }

  void Line(QPointF from, QPointF to, const DrawPen& pen) { AddPolyline({from, to}, pen); }
  void AddPolyline(std::vector<QPointF> points, const DrawPen& pen);
  void AddText(QPointF at, const QString& text, const DrawFont& font, const QColor& color = Qt::black);
  void AddImage(const QRectF& target, const QImage& image);

  /// Width and height of a text in device pixels of this drawing (for right alignment and fits).
  double TextWidth(const QString& text, const DrawFont& font) const;
  double TextHeight(const DrawFont& font) const;
  /// The font object that draws `font` in this drawing's pixels.
  QFont ResolveFont(const DrawFont& font) const;

  const std::vector<Command>& Commands() const { return commands_; }

  /// Replays the commands into `target` (in the painter's coordinates), scaled from drawing pixels.
  void Replay(QPainter& painter, const QRectF& target) const;
  /// The drawing as a raster of its true size at `dpi`, on white.
  QImage ToImage(double dpi) const;

  bool operator==(const PageDrawing&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  double dpi_ = 600;
  std::vector<Command> commands_;
};

}  // namespace veltrum::ui
