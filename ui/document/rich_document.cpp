/*
 * Builds and queries the item list of a rich text: paragraphs of styled runs, tables with merged
 * cells, rules and pictures. Text reaches a paragraph through Paragraph::Append, which NewLine,
 * Then and SetCell share, so runs are joined in one place. Then and PageBreakBeforeLast act on the
 * last item and must follow the call that adds the item they are meant for.
 */
#include "ui/document/rich_document.h"

#include <algorithm>

namespace veltrum::ui {

// An empty run survives only as the sole run. With one run {"", 3}, Append("ab", 5) leaves {"ab",
// 5}; a further Append("", 4) changes nothing.
void Paragraph::Append(const QString& text, int style) {
  if (!runs.empty() && runs.back().text.isEmpty()) runs.pop_back();  // an empty line's style gives way
  if (text.isEmpty() && !runs.empty()) return;
  if (!runs.empty() && runs.back().style == style) {
    runs.back().text += text;
    return;
  }
  runs.push_back({text, style});
}

QString Paragraph::PlainText() const {
  QString s;
  for (const auto& r : runs) s += r.text;
  return s;
}

void Table::SetCell(int row, int col, const QString& text, int textStyle, int paraStyle) {
  if (text.isEmpty()) {  // a cell that holds one empty paragraph holds none
    Cell(row, col).paragraphs.clear();
    return;
  }
  Paragraph p;
  p.paraStyle = paraStyle;
  p.Append(text, textStyle);
  Cell(row, col).paragraphs = {std::move(p)};
}

void Table::Merge(int row, int col, int rowSpan, int colSpan) {
  if (rowSpan < 1 || colSpan < 1 || (rowSpan == 1 && colSpan == 1)) return;
  if (row < 0 || col < 0 || row + rowSpan > rows || col + colSpan > cols) return;
  merges.push_back({row, col, rowSpan, colSpan});
  // Sorting moves elements, so a pointer from MergeAt holds only until the next Merge.
  std::sort(merges.begin(), merges.end());
}

const CellMerge* Table::MergeAt(int row, int col) const {
  for (const auto& m : merges) {
    if (m.row == row && m.col == col) return &m;
  }
  return nullptr;
}

bool Table::IsCovered(int row, int col) const {
  for (const auto& m : merges) {
    // The far edges are exclusive: a 2 × 2 merge at (1, 1) covers (2, 2) but not (3, 1).
    const bool inside = row >= m.row && row < m.row + m.rowSpan && col >= m.col && col < m.col + m.colSpan;
    if (inside && !(row == m.row && col == m.col)) return true;
  }
  return false;
}

bool Picture::operator==(const Picture& o) const {
  // Drawings compare by content; two null ones are equal, one null is not.
  const bool sameDrawing = drawing == o.drawing || (drawing && o.drawing && *drawing == *o.drawing);
  return sameDrawing && paraStyle == o.paraStyle && pageBreakBefore == o.pageBreakBefore;
}

void RichDocument::NewLine(const QString& text, int textStyle, int paraStyle) {
  Paragraph p;
  p.paraStyle = paraStyle;
  p.Append(text, textStyle);
  items_.emplace_back(std::move(p));
}

void RichDocument::Then(const QString& text, int textStyle) {
  if (items_.empty() || !std::holds_alternative<Paragraph>(items_.back())) items_.emplace_back(Paragraph{});
  std::get<Paragraph>(items_.back()).Append(text, textStyle);
}

void RichDocument::AddBreak() { items_.emplace_back(BreakLine{}); }

void RichDocument::AddTable(Table table) { items_.emplace_back(std::move(table)); }

void RichDocument::AddPicture(std::shared_ptr<const PageDrawing> drawing, int paraStyle) {
  items_.emplace_back(Picture{std::move(drawing), paraStyle, false});
}

void RichDocument::PageBreakBeforeLast() {
  if (items_.empty()) return;
  std::visit(
      [](auto& it) {
        // A BreakLine has no such flag, so the call leaves it as it is.
        if constexpr (requires { it.pageBreakBefore; }) it.pageBreakBefore = true;
      },
      items_.back());
}

void RichDocument::Append(const RichDocument& other) {
  // The range must come from another document, as insert cannot read from the vector it grows.
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

QStringList RichDocument::ItemTexts() const {
  QStringList lines;
  for (const auto& it : items_) {
    if (const auto* p = std::get_if<Paragraph>(&it)) {
      // A line break would split the run over two lines of the result.
      for (const auto& r : p->runs) lines << QString(r.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
      if (p->runs.empty()) lines << QString();
    } else {
      lines << QString();
    }
  }
  return lines;
}

}  // namespace veltrum::ui
