/*
 * Holds the built-in style sheets and the two ways to find a style in them. Documents refer to
 * styles by their position in the lists, so the order of the entries in each sheet is part of its
 * meaning. Text and Para look a style up by number, while NearestTextStyle and NearestParaStyle
 * score each style against a given look and return the number of the closest.
 */
#include "ui/document/style_sheet.h"

#include <algorithm>
#include <cmath>

namespace veltrum::ui {

// A number outside the list gives style 0. A sheet without text styles has no fallback, and at(0)
// throws std::out_of_range.
const TextStyle& StyleSheet::Text(int n) const {
  return (n >= 0 && n < static_cast<int>(textStyles.size())) ? textStyles[static_cast<std::size_t>(n)]
                                                              : textStyles.at(0);
}

const ParaStyle& StyleSheet::Para(int n) const {
  return (n >= 0 && n < static_cast<int>(paraStyles.size())) ? paraStyles[static_cast<std::size_t>(n)]
                                                              : paraStyles.at(0);
}

namespace {

double ColorDistance(const QColor& a, const QColor& b) {
  const double dr = a.redF() - b.redF(), dg = a.greenF() - b.greenF(), db = a.blueF() - b.blueF();
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// Adds up penalties, 0 for the same look. A difference in bold or italic costs 8 each, colour at
// most 4 (black against white), size at most 4 and the font name 1. The style's name is not
// compared.
double TextDistance(const TextStyle& s, const TextStyle& look) {
  double d = 0;
  if (s.bold != look.bold) d += 8;
  if (s.italic != look.italic) d += 8;
  d += 4 * ColorDistance(s.color, look.color) / std::sqrt(3.0);
  // Half a point of penalty for each point of size, so 11 against 8 costs 1.5; from 8 points of
  // difference on it stays at 4.
  d += std::min(4.0, std::abs(s.size - look.size) / 2);
  if (s.fontName.compare(look.fontName, Qt::CaseInsensitive) != 0) d += 1;
  return d;
}

// Alignment weighs more than wrapping and border together (4 against 2 + 1), so a justified look
// without a border still takes a justified style that has one. Line spacing and border colour play
// no part.
double ParaDistance(const ParaStyle& s, const ParaStyle& look) {
  double d = 0;
  if (s.alignment != look.alignment) d += 4;
  if (s.noWrap != look.noWrap) d += 2;
  if (s.border != look.border) d += 1;
  return d;
}

template <class Style, class Distance>
int Nearest(const std::vector<Style>& styles, const Style& look, Distance distance) {
  int best = 0;
  double bestD = 1e300;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const double d = distance(styles[i], look);
    // Strictly less, so the lowest number wins a tie: a plain left-aligned look fits styles 0 and
    // 2 of the shared list equally and gets 0. An empty list also gives 0.
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

TextStyle Courier(const char* name, double size, bool bold, bool italic, QColor color) {
  return {QString::fromUtf8(name), QStringLiteral("Courier New"), size, bold, italic, color};
}

// A next of -1 means no following style is named, and the RTF writer then leaves out \snext.
ParaStyle Para(const char* name, ParaAlignment a, bool noWrap = false, int next = -1) {
  ParaStyle p;
  p.name = QString::fromUtf8(name);
  p.alignment = a;
  p.noWrap = noWrap;
  p.nextStyle = next;
  return p;
}

// Paragraph styles 0..4, alike in both sheets.
std::vector<ParaStyle> SharedParaStyles() {
  // Styles 0 and 3 share a name and are told apart by position only. A new entry in between would
  // renumber the styles that follow it, in both sheets.
  return {Para("Paragraph Style", ParaAlignment::Left), Para("Centered", ParaAlignment::Center),
          Para("IndentParagraph", ParaAlignment::Left, false, 0), Para("Paragraph Style", ParaAlignment::Justify),
          Para("Right", ParaAlignment::Right)};
}

}  // namespace

int NearestTextStyle(const StyleSheet& sheet, const TextStyle& look) {
  return Nearest(sheet.textStyles, look, TextDistance);
}

int NearestParaStyle(const StyleSheet& sheet, const ParaStyle& look) {
  return Nearest(sheet.paraStyles, look, ParaDistance);
}

StyleSheet WorkStyleSheet() {
  StyleSheet s;
  const QColor aqua(0, 255, 255), yellow(255, 255, 0), white(255, 255, 255), red(255, 0, 0);
  s.textStyles = {
      Courier("Normal text", 10, false, false, aqua),
      Courier("Font Style", 10, false, false, yellow),
      Courier("Font Style", 10, true, false, white),
      Courier("Font Style", 10, false, false, white),
      Courier("s1forGrid", 8, false, false, white),
      Courier("s2forGrid", 8, false, false, yellow),
      Courier("sLeadForGrid", 8, true, false, white),
      Courier("sErrForGrid", 8, true, false, red),
      Courier("ECGInfoErr", 10, true, false, red),
  };
  s.paraStyles = SharedParaStyles();
  // Appended after the shared styles, so these two get the numbers 5 and 6.
  s.paraStyles.push_back(Para("Centerd for Grid", ParaAlignment::Center, true));
  s.paraStyles.push_back(Para("RigthForGrid", ParaAlignment::Right, true));
  // Runs after the last push_back, so that all seven styles get the colour and the tighter
  // spacing.
  for (auto& p : s.paraStyles) {
    p.borderColor = QColor(192, 192, 192);  // silver, the frame is off
    p.lineSpacing = 80;
  }
  s.background = QColor(0, 51, 102);  // the default of BackgroundColor
  return s;
}

StyleSheet PrintStyleSheet() {
  StyleSheet s;
  const QColor black(0, 0, 0);
  s.textStyles = {
      Courier("Normal text", 11, false, false, black),
      Courier("Font Style", 11, true, false, black),
      Courier("Font Style", 11, true, true, black),
      Courier("Font Style", 11, false, true, black),
      Courier("FS for AppointmentCard", 12, false, false, black),
      {QStringLiteral("Velt_Caption"), QStringLiteral("Arial"), 6, false, false, black},
  };
  s.paraStyles = SharedParaStyles();
  // Changes only this sheet's copy: style 3 is framed here but not in WorkStyleSheet.
  s.paraStyles[3].border = true;
  s.background = Qt::white;
  return s;
}

// With a single style of each kind, any style number resolves to that style through the fallback
// in Text and Para.
StyleSheet FixedLinesStyleSheet(int pointSize) {
  StyleSheet s;
  TextStyle t;
  t.name = "Courier";
  t.fontName = "Courier New";
  t.size = pointSize;
  s.textStyles = {t};
  ParaStyle p;
  p.name = "NoWrap";
  p.noWrap = true;
  s.paraStyles = {p};
  return s;
}

}  // namespace veltrum::ui
