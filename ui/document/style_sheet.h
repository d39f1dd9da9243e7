#pragma once
// Style sheets of rich-text documents: numbered text styles and paragraph styles. Documents name
// styles by number only; the window that holds a document owns its sheet.
#include <QColor>
#include <QString>

#include <vector>

namespace veltrum::ui {

struct TextStyle {
  QString name;
  QString fontName = QStringLiteral("Arial");  ///< the named font (font_table.h draws it)
  double size = 10;                            ///< points
  bool bold = false;
  bool italic = false;
  QColor color = Qt::black;
  bool operator==(const TextStyle&) const = default;
};

enum class ParaAlignment { Left, Center, Right, Justify };

struct ParaStyle {
  QString name;
  ParaAlignment alignment = ParaAlignment::Left;
  bool noWrap = false;
  bool border = false;                 ///< a single frame around the paragraph
  QColor borderColor = Qt::black;
  int lineSpacing = 100;               ///< percent of single spacing
  int nextStyle = -1;                  ///< style of the paragraph that Enter starts; -1: the same
  bool operator==(const ParaStyle&) const = default;
};

struct StyleSheet {
  std::vector<TextStyle> textStyles;
  std::vector<ParaStyle> paraStyles;
  QColor background = Qt::white;
  bool operator==(const StyleSheet&) const = default;

  /// Style n, or style 0 for a number the sheet does not have.
  const TextStyle& Text(int n) const;
  const ParaStyle& Para(int n) const;
};

/// The text style of `sheet` that looks most like `look` (bold and italic first, then colour, size and
/// font); the lowest number among equals. For text that arrives without a style number.
int NearestTextStyle(const StyleSheet& sheet, const TextStyle& look);
/// The paragraph style that looks most like `look` (alignment first, then wrapping and frame).
int NearestParaStyle(const StyleSheet& sheet, const ParaStyle& look);

/// The ECG work window's sheet (`RVStyle`), also used by the conclusion editor: Courier New, text
/// styles 0..8 and paragraph styles 0..6 with their design colours (the window recolours 0..6 from
/// the display colours when shown).
StyleSheet WorkStyleSheet();

/// The printed report's sheet (`RVStyle4Print`): text styles 0..5, paragraph styles 0..4, black on white.
StyleSheet PrintStyleSheet();

/// A sheet of fixed-width lines: one text style, Courier New of `pointSize`, one paragraph style without
/// wrapping (the journal, the compare-diagnostics report).
StyleSheet FixedLinesStyleSheet(int pointSize);

}  // namespace veltrum::ui
