/*
 * Converts the document model to a QTextDocument and back. On the way out, Renderer visits the
 * items in order and writes them at the end of the target through one cursor; on the way back,
 * Reader walks the frames and blocks and rebuilds the items. What Qt's formats cannot express,
 * such as style numbers, item kinds and negative cell spacing, is stored in custom format
 * properties that both directions must treat alike. Where a property is absent, Reader falls back
 * on the visible formatting. Pictures are single characters whose drawing hangs on their format
 * and is painted by a handler registered on the layout.
 */
#include "ui/document/qt_document.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <QTextTable>

#include "ui/document/font_table.h"

// Lets the drawing pointer sit in a QVariant and so travel as a format property. The macro has to
// stand outside any namespace and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(std::shared_ptr<const veltrum::ui::PageDrawing>)

namespace veltrum::ui {
namespace {

using DrawingPtr = std::shared_ptr<const PageDrawing>;

// Layout units of a QTextDocument are pixels of its paint device, 96 per inch without one.
double LayoutDpi(const QTextDocument* doc) {
  const QPaintDevice* dev = doc->documentLayout()->paintDevice();
  return dev != nullptr ? dev->logicalDpiX() : 96.0;
}

// Qt's layout calls intrinsicSize to reserve room for a picture character and drawObject to paint
// it. Both find the drawing in the character's format, so one handler without state serves all
// pictures of a document.
class PictureHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;
  QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
    const auto d = format.property(kPropPicture).value<DrawingPtr>();
    if (!d) return {};
    // Millimetres become layout units: a drawing 50.8 mm wide takes 192 units at 96 dpi and 1200
    // at 600 dpi, the same size on paper.
    const double dpi = LayoutDpi(doc);
    return {d->WidthMm() * dpi / 25.4, d->HeightMm() * dpi / 25.4};
  }
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
    if (const auto d = format.property(kPropPicture).value<DrawingPtr>()) d->Replay(*painter, rect);
  }
};

Qt::Alignment ToQt(ParaAlignment a) {
  switch (a) {
    case ParaAlignment::Center: return Qt::AlignHCenter;
    case ParaAlignment::Right: return Qt::AlignRight;
    case ParaAlignment::Justify: return Qt::AlignJustify;
    case ParaAlignment::Left: break;
  }
  return Qt::AlignLeft;
}

// Alignment is a set of flags that may also hold a vertical part, so each value is tested by mask,
// not by equality. Whatever matches none reads as Left.
ParaAlignment FromQt(Qt::Alignment a) {
  if (a & Qt::AlignHCenter) return ParaAlignment::Center;
  if (a & Qt::AlignRight) return ParaAlignment::Right;
  if (a & Qt::AlignJustify) return ParaAlignment::Justify;
  return ParaAlignment::Left;
}

// A newline given to insertText would start a new block and split the paragraph; a line separator
// breaks the line inside it. ReadBlock turns it back.
QString ToQtText(const QString& s) { return QString(s).replace(QLatin1Char('\n'), QChar::LineSeparator); }

// ---- Model -> QTextDocument.

class Renderer {
 public:
  Renderer(const StyleSheet& sheet, QTextDocument& target) : sheet_(sheet), doc_(target), c_(&target) {}

  void operator()(const Paragraph& p) {
    const bool bordered = !inCell_ && sheet_.Para(p.paraStyle).border;
    // Neighbouring bordered paragraphs of one style share a single frame. For bordered styles 3,
    // 3, 5 the first opens a frame, the second stays in it, and the third closes it and opens
    // another. Inside a table cell no frame is opened.
    if (!bordered || borderStyle_ != p.paraStyle) LeaveFrame();
    if (bordered && borderStyle_ < 0) EnterBorderFrame(p.paraStyle);
    QTextBlockFormat bf = BlockFormatFor(sheet_, p.paraStyle);
    bf.setProperty(kPropItemKind, static_cast<int>(inCell_ ? ItemKind::TableParagraph : ItemKind::Paragraph));
    if (p.pageBreakBefore) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The block takes the first run's style as its character format. An empty run inserts no text,
    // so this is the one place where an empty paragraph keeps its style, and ReadBlock looks for
    // it there.
    StartBlock(bf, CharFormatFor(sheet_, p.runs.empty() ? 0 : p.runs.front().style));
    for (const auto& r : p.runs) {
      if (!r.text.isEmpty()) c_.insertText(ToQtText(r.text), CharFormatFor(sheet_, r.style));
    }
  }
  void operator()(const BreakLine&) {
    LeaveFrame();
    QTextBlockFormat bf = BlockFormatFor(sheet_, 0);
    bf.setProperty(kPropItemKind, static_cast<int>(ItemKind::BreakLine));
    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    StartBlock(bf, CharFormatFor(sheet_, 0));
  }
  void operator()(const Picture& p) {
    LeaveFrame();
    QTextBlockFormat bf = BlockFormatFor(sheet_, p.paraStyle);
    bf.setProperty(kPropItemKind, static_cast<int>(ItemKind::Picture));
    if (p.pageBreakBefore) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    StartBlock(bf, CharFormatFor(sheet_, 0));
    QTextCharFormat cf = CharFormatFor(sheet_, 0);
    // The object type leads the layout to PictureHandler, and the property next to it tells the
    // handler which drawing this character stands for.
    cf.setObjectType(kPictureObjectType);
    cf.setProperty(kPropPicture, QVariant::fromValue(p.drawing));
    c_.insertText(QString(QChar::ObjectReplacementCharacter), cf);
  }
  void operator()(const Table& t) {
    LeaveFrame();
    if (t.rows < 1 || t.cols < 1) return;
    QTextTable* table = c_.insertTable(t.rows, t.cols, TableFormat(t));
    // Cells are merged while still empty, so no text has to move, and cellAt afterwards returns
    // the finished merged cell.
    for (const auto& m : t.merges) table->mergeCells(m.row, m.col, m.rowSpan, m.colSpan);
    for (int r = 0; r < t.rows; ++r) {
      for (int col = 0; col < t.cols; ++col) {
        // A covered position belongs to the cell that spans it; cellAt would return that same
        // cell, and its content would be written again.
        if (t.IsCovered(r, col)) continue;
        QTextTableCell cell = table->cellAt(r, col);
        CellFormat(t, t.Cell(r, col), cell);
        c_ = cell.firstCursorPosition();
        // Each cell comes with an empty block of its own, so its first paragraph fills that block.
        // A cell without paragraphs leaves the block without an item kind, and Reader skips it.
        fresh_ = true;
        inCell_ = true;
        for (const auto& p : t.Cell(r, col).paragraphs) (*this)(p);
        inCell_ = false;
      }
    }
    // LeaveFrame would do nothing here, as no border frame is open; the cursor still has to be
    // moved out of the last cell.
    AfterFrame();
  }
  void Finish() { LeaveFrame(); }

 private:
  // A cell's own background and, when not every side is drawn, its sides in the table's border.
  static void CellFormat(const Table& t, const TableCell& c, QTextTableCell& cell) {
    // Starts from the cell's present format because it holds the row and column spans; setting a
    // format built from nothing would lose them.
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    if (c.background.isValid()) cf.setBackground(c.background);
    if (c.borders != CellBorders{}) {
      const CellBorders& b = c.borders;
      auto side = [&](bool drawn, auto setWidth, auto setStyle, auto setBrush) {
        (cf.*setWidth)(drawn ? t.borderWidth : 0);
        (cf.*setStyle)(drawn && t.borderWidth > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        (cf.*setBrush)(t.borderColor);
      };
      side(b.left, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
           &QTextTableCellFormat::setLeftBorderBrush);
      side(b.top, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
           &QTextTableCellFormat::setTopBorderBrush);
      side(b.right, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
           &QTextTableCellFormat::setRightBorderBrush);
      side(b.bottom, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
           &QTextTableCellFormat::setBottomBorderBrush);
      // The mask keeps the choice of sides even when the border width is 0 and all sides look
      // alike. Left and bottom alone give 1 + 8 = 9. It is written only for cells that differ from
      // the default borders, so its absence means the default.
      cf.setProperty(kPropCellBorders, (b.left ? 1 : 0) | (b.top ? 2 : 0) | (b.right ? 4 : 0) | (b.bottom ? 8 : 0));
    }
    cell.setFormat(cf);
  }
  QTextTableFormat TableFormat(const Table& t) const {
    QTextTableFormat tf;
    tf.setBorder(t.borderWidth);
    tf.setBorderBrush(t.borderColor);
    tf.setBorderStyle(t.borderWidth > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    // A negative spacing means collapsed borders, while 0 means separate borders that touch. The
    // format gets no negative number, so the model's own value is kept in kPropCellSpacing.
    tf.setBorderCollapse(t.cellSpacing < 0);
    tf.setCellSpacing(std::max(0, t.cellSpacing));
    tf.setCellPadding(2);
    tf.setAlignment(Qt::AlignLeft);
    if (t.background.isValid()) tf.setBackground(t.background);
    if (t.pageBreakBefore) tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    tf.setProperty(kPropCellSpacing, t.cellSpacing);
    tf.setProperty(kPropBorderWidth, t.borderWidth);
    if (!t.columnWidths.empty()) {
      QList<QTextLength> lengths;
      QList<double> shares;
      bool anyShare = false;
      for (int c = 0; c < t.cols; ++c) {
        // The list of widths may be shorter than the table: with three columns and widths 30 and
        // 0, the first gets 30 percent, the other two are sized by the layout, and the stored
        // shares are 30, 0, 0.
        const double w = c < static_cast<int>(t.columnWidths.size()) ? t.columnWidths[static_cast<std::size_t>(c)] : 0;
        anyShare = anyShare || w > 0;
        lengths << (w > 0 ? QTextLength(QTextLength::PercentageLength, w) : QTextLength());
        shares << w;
      }
      tf.setColumnWidthConstraints(lengths);
      if (anyShare) tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));  // shares of the whole width
      tf.setProperty(kPropColumnWidths, QVariant::fromValue(shares));
    }
    return tf;
  }
  // The first item fills the document's first block, and the block left after a table or frame.
  void StartBlock(const QTextBlockFormat& bf, const QTextCharFormat& cf) {
    if (fresh_) {
      c_.setBlockFormat(bf);
      // A cell's spans live in the character format of its first block: merge, never replace it.
      if (inCell_) c_.mergeBlockCharFormat(cf);
      else c_.setBlockCharFormat(cf);
      fresh_ = false;
    } else {
      c_.insertBlock(bf, cf);
    }
  }
  void EnterBorderFrame(int paraStyle) {
    QTextFrameFormat ff;
    ff.setBorder(1);
    ff.setBorderBrush(sheet_.Para(paraStyle).borderColor);
    ff.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    ff.setPadding(2);
    // insertFrame leaves the cursor in the empty first block inside the new frame, which is why
    // the next paragraph must fill a block instead of inserting one.
    c_.insertFrame(ff);
    fresh_ = true;
    borderStyle_ = paraStyle;
  }
  void LeaveFrame() {
    // With no frame open this returns at once, so the item handlers can call it without checking.
    if (borderStyle_ < 0 || inCell_) return;
    borderStyle_ = -1;
    AfterFrame();
  }
  // The cursor goes to the empty block after the frame; it carries no item until one is written into it.
  void AfterFrame() {
    // Items are only ever appended, so the end of the root frame is the right place to go on.
    // Clearing both formats leaves the block without an item kind, which lets ReadBlock drop it if
    // nothing is written there.
    c_ = doc_.rootFrame()->lastCursorPosition();
    c_.setBlockFormat(QTextBlockFormat());
    c_.setBlockCharFormat(QTextCharFormat());
    fresh_ = true;
  }

  const StyleSheet& sheet_;
  QTextDocument& doc_;
  QTextCursor c_;
  bool fresh_ = true;
  bool inCell_ = false;
  // Paragraph style number of the open border frame, -1 when none is open.
  int borderStyle_ = -1;
};

// ---- QTextDocument -> model.

TextStyle LookOf(const QTextCharFormat& f) {
  TextStyle t;
  const QStringList families = f.fontFamilies().toStringList();
  t.fontName = families.isEmpty() ? QString() : families.front();
  // The point size is 0 when the format sets none, for example when text is sized in pixels; it
  // then counts as 10 points.
  t.size = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
  t.bold = f.fontWeight() >= QFont::Bold;
  t.italic = f.fontItalic();
  t.color = f.foreground().color();
  return t;
}

int TextStyleOf(const QTextCharFormat& f, const StyleSheet& sheet) {
  // A stored number wins over the look, so a font changed under a number that stayed is still read
  // as that style. Only text without a number is matched by its look.
  if (f.hasProperty(kPropTextStyle)) return f.intProperty(kPropTextStyle);
  TextStyle look = LookOf(f);
  // The stand-in family counts as the named font it draws.
  for (const auto& s : sheet.textStyles) {
    if (SubstituteFamily(s.fontName) == look.fontName) look.fontName = s.fontName;
  }
  return NearestTextStyle(sheet, look);
}

int ParaStyleOf(const QTextBlockFormat& f, const StyleSheet& sheet) {
  if (f.hasProperty(kPropParaStyle)) return f.intProperty(kPropParaStyle);
  ParaStyle look;
  // Only alignment and wrapping are taken from the block; the other fields keep their defaults
  // when the nearest style is sought.
  look.alignment = FromQt(f.alignment());
  look.noWrap = f.nonBreakableLines();
  return NearestParaStyle(sheet, look);
}

class Reader {
 public:
  Reader(const StyleSheet& sheet, RichDocument& out) : sheet_(sheet), out_(out) {}

  void ReadFrame(const QTextFrame* frame) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      if (const QTextFrame* f = it.currentFrame()) {
        // A table is a frame too, so it has to be recognised first; read as a plain frame, its
        // cells would turn into loose paragraphs.
        if (const auto* t = qobject_cast<const QTextTable*>(f)) {
          out_.AddTable(ReadTable(*t));
        } else {
          // A border frame yields no item of its own. Its paragraphs join the list directly, and
          // their style brings the frame back on the next rendering.
          ReadFrame(f);
        }
      } else {
        ReadBlock(it.currentBlock(), out_.Items());
      }
    }
  }

 private:
  void ReadBlock(const QTextBlock& b, std::vector<Item>& items) const {
    const QTextBlockFormat bf = b.blockFormat();
    if (!bf.hasProperty(kPropItemKind) && b.text().isEmpty()) return;  // the unused block after a table
    const bool pageBreak = (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
    const int paraStyle = ParaStyleOf(bf, sheet_);
    if (bf.intProperty(kPropItemKind) == static_cast<int>(ItemKind::BreakLine)) {
      items.emplace_back(BreakLine{});
      return;
    }
    Paragraph p;
    p.paraStyle = paraStyle;
    p.pageBreakBefore = pageBreak;
    DrawingPtr picture;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const QTextCharFormat cf = frag.charFormat();
      if (cf.objectType() == kPictureObjectType) {
        if (!picture) picture = cf.property(kPropPicture).value<DrawingPtr>();
        continue;
      }
      QString text = frag.text();
      // Embedded objects of other types also leave their placeholder character in the text, and
      // the model has nothing to hold them.
      text.remove(QChar::ObjectReplacementCharacter);
      text.replace(QChar::LineSeparator, QLatin1Char('\n'));
      if (!text.isEmpty()) p.Append(text, TextStyleOf(cf, sheet_));
    }
    // A block becomes a picture item only when it holds no text; with text beside the picture it
    // is read as a paragraph of that text.
    if (picture && p.runs.empty()) {
      items.emplace_back(Picture{picture, paraStyle, pageBreak});
      return;
    }
    // An empty paragraph still gets one empty run, so that its text style survives the round trip.
    if (p.runs.empty()) p.Append(QString(), TextStyleOf(b.charFormat(), sheet_));
    items.emplace_back(std::move(p));
  }

  Table ReadTable(const QTextTable& t) const {
    Table out(t.rows(), t.columns());
    const QTextTableFormat tf = t.format();
    out.borderWidth = tf.hasProperty(kPropBorderWidth) ? tf.doubleProperty(kPropBorderWidth) : tf.border();
    out.borderColor = tf.borderBrush().color();
    // A table without the stored number, one not made by Renderer, is judged by its look:
    // collapsed borders give -1, otherwise the spacing is rounded.
    out.cellSpacing = tf.hasProperty(kPropCellSpacing) ? tf.intProperty(kPropCellSpacing)
                                                         : (tf.borderCollapse() ? -1 : qRound(tf.cellSpacing()));
    if (tf.background().style() != Qt::NoBrush) out.background = tf.background().color();
    out.pageBreakBefore = (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
    if (tf.hasProperty(kPropColumnWidths)) {
      for (const double w : tf.property(kPropColumnWidths).value<QList<double>>()) out.columnWidths.push_back(w);
    }
    for (int r = 0; r < out.rows; ++r) {
      for (int c = 0; c < out.cols; ++c) {
        const QTextTableCell cell = t.cellAt(r, c);
        // cellAt returns the same cell for every position it spans. For a cell at row 0, column 0
        // spanning two columns, position (0, 1) reports column 0 and is skipped, so each cell is
        // read once.
        if (cell.row() != r || cell.column() != c) continue;
        out.Merge(r, c, cell.rowSpan(), cell.columnSpan());
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (cf.background().style() != Qt::NoBrush) out.Cell(r, c).background = cf.background().color();
        if (cf.hasProperty(kPropCellBorders)) {
          const int m = cf.intProperty(kPropCellBorders);
          // Undoes the mask of CellFormat in the order left, top, right, bottom: 9 gives true,
          // false, false, true.
          out.Cell(r, c).borders = {(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0};
        }
        // Blocks are first read into a list of general items, because a cell of the model holds
        // paragraphs only. Pictures and rulers are filtered out below, and frames nested in the
        // cell are passed over.
        std::vector<Item> items;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (it.currentFrame() == nullptr) ReadBlock(it.currentBlock(), items);
        }
        auto& paras = out.Cell(r, c).paragraphs;
        for (auto& item : items) {
          if (auto* p = std::get_if<Paragraph>(&item)) paras.push_back(std::move(*p));
        }
        if (paras.size() == 1 && paras.front().PlainText().isEmpty()) paras.clear();  // as Table::SetCell
      }
    }
    return out;
  }

  const StyleSheet& sheet_;
  RichDocument& out_;
};

}  // namespace

QTextCharFormat CharFormatFor(const StyleSheet& sheet, int textStyle) {
  const TextStyle& s = sheet.Text(textStyle);
  QTextCharFormat f;
  // Writes the full set of font properties, so the text does not depend on the document's default
  // font.
  f.setFont(MakeFont(s.fontName, s.size, s.bold, s.italic), QTextCharFormat::FontPropertiesAll);
  f.setForeground(s.color);
  f.setProperty(kPropTextStyle, textStyle);
  return f;
}

QTextBlockFormat BlockFormatFor(const StyleSheet& sheet, int paraStyle) {
  const ParaStyle& s = sheet.Para(paraStyle);
  QTextBlockFormat f;
  f.setAlignment(ToQt(s.alignment));
  f.setNonBreakableLines(s.noWrap);
  // The value is a percentage, and 100 is Qt's normal line height, so the property is left unset
  // then.
  if (s.lineSpacing != 100) f.setLineHeight(s.lineSpacing, QTextBlockFormat::ProportionalHeight);
  f.setProperty(kPropParaStyle, paraStyle);
  return f;
}

void RegisterPictureHandler(QTextDocument& doc) {
  // The handler is a child of the document and is deleted with it. A further call finds the
  // existing one and registers it with the current layout.
  auto* handler = doc.findChild<PictureHandler*>();
  if (handler == nullptr) handler = new PictureHandler(&doc);
  doc.documentLayout()->registerHandler(kPictureObjectType, handler);
}

void RenderToQTextDocument(const RichDocument& doc, const StyleSheet& sheet, QTextDocument& target) {
  const bool undo = target.isUndoRedoEnabled();
  target.setUndoRedoEnabled(false);  // the content given is where editing starts
  // Clearing leaves one empty block, which is the state Renderer expects at its start.
  target.clear();
  RegisterPictureHandler(target);
  const TextStyle& base = sheet.Text(0);
  target.setDefaultFont(MakeFont(base.fontName, base.size, base.bold, base.italic));
  QTextCursor edit(&target);
  // An edit block belongs to the document, not to the cursor that opens it, so it also covers what
  // Renderer inserts through its own cursor.
  edit.beginEditBlock();  // one layout at the end, not one per insertion
  Renderer r(sheet, target);
  // The visitor is passed as an lvalue, so its cursor and open frame carry over from item to item.
  for (const auto& item : doc.Items()) std::visit(r, item);
  r.Finish();
  edit.endEditBlock();
  target.setUndoRedoEnabled(undo);
}

RichDocument FromQTextDocument(const QTextDocument& source, const StyleSheet& sheet) {
  RichDocument out;
  Reader(sheet, out).ReadFrame(source.rootFrame());
  return out;
}

}  // namespace veltrum::ui

#include "qt_document.moc"
