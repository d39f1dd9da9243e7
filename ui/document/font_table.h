#pragma once
// The fonts the windows and reports name, and the installed fonts that stand in for them.
//
//   named font      drawn with
//   "Courier New"   Liberation Mono   (same metrics)
//   "Arial"         Liberation Sans   (same metrics)
//   "Tahoma"        Liberation Sans
//   "Small Fonts"   Liberation Sans
//   "Webdings"      no font: its glyph "0" (the minimise sign) is drawn by DrawMinimiseSign
//   anything else   Liberation Sans
//
// Documents and RTF files keep the named font; only drawing uses the stand-in.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace veltrum::ui {

struct FontSubstitute {
  const char* named;   ///< the name the windows and reports use
  const char* family;  ///< the installed family drawn instead; empty: drawn by our own code
};

/// The whole table, in the order above (without the fallback).
const FontSubstitute* FontTable(int& count);

/// The installed family that draws a named font.
QString SubstituteFamily(const QString& named);

/// True for a symbol font whose glyphs we draw ourselves ("Webdings").
bool IsDrawnSymbolFont(const QString& named);

/// A font for drawing: the stand-in family of `named` at a size in points.
QFont MakeFont(const QString& named, double pointSize, bool bold = false, bool italic = false);

/// The same font sized in pixels of a device of `dpi` dots per inch, for drawings kept in device pixels.
QFont MakeFontForDpi(const QString& named, double pointSize, bool bold, bool italic, double dpi);

/// The minimise sign of "Webdings" "0": a bar along the bottom of the glyph box.
void DrawMinimiseSign(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace veltrum::ui
