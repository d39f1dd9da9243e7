#pragma once
// The rich-text document of the workstation's views and reports: a list of items (paragraphs of
// styled runs, break lines, tables, pictures) that name their styles by number in the sheet of the
// window that shows them. The report builders append to it as they write their lines: NewLine starts
// a paragraph ("new line"), Then continues the current one ("then").
#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

#include "ui/document/page_drawing.h"

namespace veltrum::ui {

/// A stretch of text in one text style. A '\n' inside the text is a line break within the paragraph.
struct Run {
  QString text;
  int style = 0;
  bool operator==(const Run&) const = default;
};

struct Paragraph {
  std::vector<Run> runs;
  int paraStyle = 0;
  bool pageBreakBefore = false;
  bool operator==(const Paragraph&) const = default;

  /// Appends text in a style; merges with the last run of the same style. Empty text is kept only as
  /// the style of an otherwise empty paragraph.
  void Append(const QString& text, int style);
  QString PlainText() const;
};

/// A horizontal rule across the text width.
struct BreakLine {
  bool operator==(const BreakLine&) const = default;
};

struct CellMerge {
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  bool operator==(const CellMerge&) const = default;
  auto operator<=>(const CellMerge&) const = default;
};

/// Which sides of a cell's frame are drawn (all of them unless a table says otherwise).
struct CellBorders {
  bool left = true, top = true, right = true, bottom = true;
  bool operator==(const CellBorders&) const = default;
};

struct TableCell {
  std::vector<Paragraph> paragraphs;
  QColor background;    ///< invalid: the table's
  CellBorders borders;  ///< drawn in the table's border colour and width
  bool operator==(const TableCell&) const = default;
};

struct Table {
  Table() = default;
  Table(int rows, int cols) : rows(rows), cols(cols), cells(static_cast<std::size_t>(rows * cols)) {}

  int rows = 0;
  int cols = 0;
  double borderWidth = 1;   ///< pixels of a 96-dpi screen, for the table frame and every cell
  QColor borderColor = Qt::black;
  int cellSpacing = -1;     ///< pixels between cells; -1: neighbouring cells share one border
  QColor background;        ///< invalid: none
  bool pageBreakBefore = false;
  std::vector<TableCell> cells;    ///< row by row
  std::vector<CellMerge> merges;   ///< sorted by row, then column
  /// Per column: its share of the text width in per cent, 0 for a width that follows the text. Empty:
  /// every column follows its text.
  std::vector<double> columnWidths;
  bool operator==(const Table&) const = default;

  TableCell& Cell(int row, int col) { return cells.at(static_cast<std::size_t>(row * cols + col)); }
  const TableCell& Cell(int row, int col) const { return cells.at(static_cast<std::size_t>(row * cols + col)); }
  /// Replaces a cell's content by one paragraph (by none for an empty text).
  void SetCell(int row, int col, const QString& text, int textStyle, int paraStyle = 0);
  /// Joins the rectangle of rowSpan × colSpan cells from (row, col); the cell at (row, col) holds the text.
  void Merge(int row, int col, int rowSpan, int colSpan);
  /// The merge that starts at (row, col), or nullptr.
  const CellMerge* MergeAt(int row, int col) const;
  /// True when (row, col) lies inside a merge without being its first cell.
  bool IsCovered(int row, int col) const;
};

/// A page drawing with its paragraph placement.
struct Picture {
  std::shared_ptr<const PageDrawing> drawing;
  int paraStyle = 0;
  bool pageBreakBefore = false;
  bool operator==(const Picture& o) const;
};

using Item = std::variant<Paragraph, BreakLine, Table, Picture>;

class RichDocument {
 public:
  /// Starts a paragraph ("new line") with text in a text style.
  void NewLine(const QString& text, int textStyle, int paraStyle = 0);
  /// Continues the current paragraph ("then"); starts one in paragraph style 0 when the last item is no paragraph.
  void Then(const QString& text, int textStyle);
  void AddBreak();
  void AddTable(Table table);
  void AddPicture(std::shared_ptr<const PageDrawing> drawing, int paraStyle = 0);
  /// Makes the last item start a new page.
  void PageBreakBeforeLast();
  /// Appends a copy of another document's items.
  void Append(const RichDocument& other);
  void Clear() { items_.clear(); }

  const std::vector<Item>& Items() const { return items_; }
  std::vector<Item>& Items() { return items_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  /// The text of each item of the view, one line each, as a job's result file lists a conclusion: every run
  /// of a paragraph is an item of its own; a break line, a table and a picture give an empty line.
  QStringList ItemTexts() const;

  bool operator==(const RichDocument&) const = default;

 private:
  std::vector<Item> items_;
};

}  // namespace veltrum::ui
