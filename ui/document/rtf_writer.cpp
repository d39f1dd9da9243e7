/*
 * Turns a rich-text document and its style sheet into RTF bytes, and optionally into a file. A
 * Writer lives for one document: its constructor collects the fonts and colours of the styles, and
 * Write adds the table colours and builds the body in a separate string. Only then are the font,
 * colour and style tables put out in front of that body, because the body refers to fonts and
 * colours by their position in the lists. Column widths are estimated from the text, since RTF
 * wants each cell's right edge before the cell's content.
 */
#include "ui/document/rtf_writer.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <vector>

#include "platform/record_file.h"
#include "ui/document/rtf_codepage.h"

namespace veltrum::ui {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerPixel = 15;  // a 96-dpi pixel
constexpr int kCellGapTwips = 30;   // half the space between the texts of neighbouring cells
constexpr int kMinColumnTwips = 360;
// Paper width less the left and right margins of RtfPageSetupWords: 11198 twips here, 16114 for
// landscape. A margin changed there must be changed here too, or wide tables no longer fit the
// text area.
constexpr int kPortraitTextTwips = 11907 - 323 - 386;
constexpr int kLandscapeTextTwips = 16840 - 363 - 363;

// 25.4 mm is one inch, so 10 mm gives 566.9, rounded to 567 twips.
int MmToTwips(double mm) { return static_cast<int>(std::lround(mm / 25.4 * kTwipsPerInch)); }

// Text in code page 1251, with \u for what lies beyond it. A blank that follows a blank stands after an
// empty group: some readers turn a row of blanks inside one piece of text into narrow spaces, and the
// report's columns are aligned with blanks.
void AppendText(std::string& out, const QString& s) {
  char16_t previous = 0;
  for (const QChar ch : s) {
    const char16_t c = ch.unicode();
    // Two blanks between a and b come out as "a {} b": the empty group stands before the second
    // blank and adds no text.
    if (c == ' ' && previous == ' ') out += "{}";
    previous = c;
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '{': out += "\\{"; continue;
      case '}': out += "\\}"; continue;
      // The blank after the word ends it and is not shown; without it a following letter or digit
      // would be read as part of the word.
      case '\n': out += "\\line "; continue;
      case '\t': out += "\\tab "; continue;
      default: break;
    }
    // Line feeds and tabs have been handled above; the other control characters are dropped.
    if (c < 0x20) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const auto b = rtf::To1251(c)) {
      static const char* hex = "0123456789abcdef";
      out += "\\'";
      out += hex[*b >> 4];
      out += hex[*b & 15];
    } else {
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
}

std::string Num(long long v) { return std::to_string(v); }

class Writer {
 public:
  // Registers the fonts and colours of all styles in sheet order, so that later calls to FontIndex
  // and ColorIndex for these styles only look them up. The sheet is kept by reference and must
  // outlive the Writer.
  Writer(const StyleSheet& sheet, std::optional<PageOrientation> setup) : sheet_(sheet), setup_(setup) {
    for (const auto& t : sheet.textStyles) {
      FontIndex(t.fontName);
      ColorIndex(t.color);
    }
    for (const auto& p : sheet.paraStyles) ColorIndex(p.borderColor);
  }

  std::string Write(const RichDocument& doc) {
    for (const auto& item : doc.Items()) {
      if (const auto* t = std::get_if<Table>(&item)) {
        ColorIndex(t->borderColor);
        if (t->background.isValid()) ColorIndex(t->background);
        for (const TableCell& c : t->cells) {
          if (c.background.isValid()) ColorIndex(c.background);
        }
      }
    }
    std::string body;
    // The overloads of WriteItem are picked by the item's type. The body goes into its own string
    // because the tables that must stand before it are written from the finished lists.
    for (const auto& item : doc.Items()) std::visit([&](const auto& it) { WriteItem(body, it); }, item);

    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\n";
    WriteFontTable(out);
    WriteColorTable(out);
    WriteStyleSheet(out);
    if (setup_) out += std::string(RtfPageSetupWords(*setup_)) + "\n";
    out += body;
    out += "}\n";
    return out;
  }

 private:
  // The position in fonts_ is the \f number. Entries are only appended, because numbers already
  // written into the body must stay valid.
  int FontIndex(const QString& name) {
    const auto it = std::find(fonts_.begin(), fonts_.end(), name);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(name);
    return static_cast<int>(fonts_.size()) - 1;
  }
  // Index in the colour table; entry 0 is the reader's automatic colour.
  int ColorIndex(const QColor& c) {
    // The alpha byte is masked off, so colours that differ only in transparency share one entry.
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    const auto it = std::find(colors_.begin(), colors_.end(), rgb);
    if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
    colors_.push_back(rgb);
    // The size after the append is the one-based index: the first colour gets 1, leaving 0 for the
    // automatic colour.
    return static_cast<int>(colors_.size());
  }

  void WriteFontTable(std::string& out) const {
    out += "{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      // Courier New is declared as a fixed-pitch font, any other as a proportional one, so that a
      // reader without the font can choose a fitting substitute.
      const bool mono = fonts_[i].compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0;
      out += "{\\f" + Num(static_cast<long long>(i)) + (mono ? "\\fmodern\\fprq1" : "\\fswiss\\fprq2") + "\\fcharset204 ";
      AppendText(out, fonts_[i]);
      out += ";}";
    }
    out += "}\n";
  }
  void WriteColorTable(std::string& out) const {
    // The lone semicolon is the empty entry 0, which shifts colors_[0] to index 1 as ColorIndex
    // counts.
    out += "{\\colortbl;";
    for (const QRgb c : colors_) {
      out += "\\red" + Num(qRed(c)) + "\\green" + Num(qGreen(c)) + "\\blue" + Num(qBlue(c)) + ";";
    }
    out += "}\n";
  }
  // Runs after the colour table is already written, so every font and colour used here must have
  // been registered by the constructor. An index added at this point would refer to an entry the
  // file does not have.
  void WriteStyleSheet(std::string& out) {
    const QStringList names = RtfStyleNames(sheet_);
    const auto paraCount = static_cast<qsizetype>(sheet_.paraStyles.size());
    out += "{\\stylesheet\n";
    for (std::size_t i = 0; i < sheet_.paraStyles.size(); ++i) {
      const ParaStyle& p = sheet_.paraStyles[i];
      out += "{\\s" + Num(static_cast<long long>(i)) + ParaWords(p);
      if (p.nextStyle >= 0) out += "\\snext" + Num(p.nextStyle);
      out += " ";
      AppendText(out, names[static_cast<qsizetype>(i)]);
      out += ";}\n";
    }
    for (std::size_t i = 0; i < sheet_.textStyles.size(); ++i) {
      out += "{\\*\\cs" + Num(CsNumber(static_cast<int>(i))) + CharWords(sheet_.textStyles[i]) + " ";
      // RtfStyleNames gives one list with the paragraph styles first, hence the offset for text
      // styles.
      AppendText(out, names[paraCount + static_cast<qsizetype>(i)]);
      out += ";}\n";
    }
    out += "}\n";
  }

  int CsNumber(int textStyle) const { return RtfTextStyleBase(sheet_) + textStyle; }

  std::string CharWords(const TextStyle& t) {
    // \fs counts half-points: 10 points become \fs20, and 10.5 points \fs21.
    std::string w = "\\f" + Num(FontIndex(t.fontName)) + "\\fs" + Num(std::lround(t.size * 2));
    if (t.bold) w += "\\b";
    if (t.italic) w += "\\i";
    w += "\\cf" + Num(ColorIndex(t.color));
    return w;
  }
  // The width goes from pixels to twips, 15 for one pixel, and is at least 1 so that a very thin
  // line does not become zero.
  std::string BorderWords(const char* side, const QColor& color, double widthPx) {
    return std::string(side) + "\\brdrs\\brdrw" + Num(std::max(1L, std::lround(widthPx * kTwipsPerPixel))) + "\\brdrcf" +
           Num(ColorIndex(color));
  }
  std::string ParaWords(const ParaStyle& p) {
    // Indexed by the value of ParaAlignment, so the order must follow that enum.
    static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    std::string w = align[static_cast<int>(p.alignment)];
    // With \slmult1 the value is a multiple of single spacing, where 240 is one line: 80 percent
    // gives \sl192. At 100 percent nothing is written, since \pard already restores single
    // spacing. noWrap has no word here; only the style number carries it.
    if (p.lineSpacing != 100) w += "\\sl" + Num(std::lround(240.0 * p.lineSpacing / 100)) + "\\slmult1";
    if (p.border) w += BorderWords("\\box", p.borderColor, 1);
    return w;
  }

  void StartParagraph(std::string& out, int paraStyle, bool pageBreak, bool inTable) {
    if (pageBreak) out += "\\page\n";
    // \pard and \plain clear what the previous paragraph set. ParaWords and CharWords write only
    // what is switched on, so without this reset a border or bold would carry over.
    out += "\\pard\\plain";
    if (inTable) out += "\\intbl";
    out += "\\s" + Num(paraStyle) + ParaWords(sheet_.Para(paraStyle)) + " ";
  }
  void WriteRuns(std::string& out, const Paragraph& p) {
    if (p.runs.size() == 1 && p.runs.front().text.isEmpty()) {  // an empty line keeps its style
      // Written without braces, so the font and size still hold at the paragraph mark that
      // follows. Inside a group they would end before it, and the line would lose its height.
      out += "\\cs" + Num(CsNumber(p.runs.front().style)) + CharWords(sheet_.Text(p.runs.front().style)) + " ";
      return;
    }
    for (const auto& r : p.runs) {
      // Each run is a group of its own, so its bold, italic and colour end at the closing brace.
      out += "{\\cs" + Num(CsNumber(r.style)) + CharWords(sheet_.Text(r.style)) + " ";
      AppendText(out, r.text);
      out += "}";
    }
  }
  void WriteParagraph(std::string& out, const Paragraph& p, bool inTable, const char* end) {
    StartParagraph(out, p.paraStyle, p.pageBreakBefore, inTable);
    WriteRuns(out, p);
    out += end;
  }

  void WriteItem(std::string& out, const Paragraph& p) { WriteParagraph(out, p, false, "\\par\n"); }
  void WriteItem(std::string& out, const BreakLine&) {
    // A break line is an empty paragraph of 4-point text with a one-pixel bottom border in the
    // colour of text style 0.
    out += "\\pard\\plain\\s0" + BorderWords("\\brdrb", sheet_.Text(0).color, 1) + "\\fs8\\par\n";
  }
  void WriteItem(std::string& out, const Picture& p) {
    StartParagraph(out, p.paraStyle, p.pageBreakBefore, false);
    if (p.drawing) WritePicture(out, *p.drawing);
    out += "\\par\n";
  }
  void WriteItem(std::string& out, const Table& t) {
    if (t.rows < 1 || t.cols < 1) return;
    if (t.pageBreakBefore) out += "\\page\n";
    // Computed once for the whole table, so the cell edges of all rows line up.
    const std::vector<int> right = ColumnRightEdges(t);
    for (int r = 0; r < t.rows; ++r) {
      WriteRowDefinition(out, t, r, right);
      for (int c = 0; c < t.cols; ++c) WriteCell(out, t, r, c);
      out += "\\row\n";
    }
    // Leaves the table state, so that what follows is not taken for another cell.
    out += "\\pard\\plain\n";
  }

  void WriteRowDefinition(std::string& out, const Table& t, int r, const std::vector<int>& right) {
    // The row starts one gap to the left of the margin. The gap inside the cell then brings the
    // first column's text back to the margin: -30 + 30 = 0.
    out += "\\trowd\\trgaph" + Num(kCellGapTwips) + "\\trleft-" + Num(kCellGapTwips);
    const bool framed = t.borderWidth > 0;
    if (framed) {
      for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr", "\\trbrdrh", "\\trbrdrv"}) {
        out += BorderWords(side, t.borderColor, t.borderWidth);
      }
    }
    out += "\n";
    for (int c = 0; c < t.cols; ++c) {
      for (const auto& m : t.merges) {
        if (c < m.col || c >= m.col + m.colSpan || r < m.row || r >= m.row + m.rowSpan) continue;
        // The two directions are marked independently. For a merge of 2 by 2 cells the top row
        // gets \clvmgf\clmgf and \clvmgf\clmrg, the second row \clvmrg\clmgf and \clvmrg\clmrg.
        if (m.rowSpan > 1) out += r == m.row ? "\\clvmgf" : "\\clvmrg";
        if (m.colSpan > 1) out += c == m.col ? "\\clmgf" : "\\clmrg";
      }
      const TableCell& cell = t.Cell(r, c);
      if (framed) {
        const CellBorders& b = cell.borders;
        const std::pair<const char*, bool> sides[] = {
            {"\\clbrdrt", b.top}, {"\\clbrdrl", b.left}, {"\\clbrdrb", b.bottom}, {"\\clbrdrr", b.right}};
        for (const auto& [side, drawn] : sides) {
          if (drawn) out += BorderWords(side, t.borderColor, t.borderWidth);
        }
      }
      if (cell.background.isValid()) out += "\\clcbpat" + Num(ColorIndex(cell.background));
      else if (t.background.isValid()) out += "\\clcbpat" + Num(ColorIndex(t.background));
      // \cellx closes the definition of one cell, so its merge, border and background words must
      // all come before it.
      out += "\\cellx" + Num(right[static_cast<std::size_t>(c)]) + "\n";
    }
  }
  void WriteCell(std::string& out, const Table& t, int r, int c) {
    const auto& paras = t.Cell(r, c).paragraphs;
    // A cell covered by a merge still needs its \cell, because a row must have as many \cell as
    // \cellx. Its own text is not written.
    if (t.IsCovered(r, c) || paras.empty()) {
      out += "\\pard\\plain\\intbl\\s0 \\cell\n";
      return;
    }
    for (std::size_t i = 0; i < paras.size(); ++i) {
      // Only the last paragraph ends with \cell; an earlier \cell would start the next column.
      WriteParagraph(out, paras[i], true, i + 1 == paras.size() ? "\\cell\n" : "\\par\n");
    }
  }

  // The widths the text needs (a monospaced estimate of the longest paragraph), widened for the
  // merged cells and narrowed to the text width of the page when too wide.
  std::vector<int> ColumnRightEdges(const Table& t) const {
    std::vector<double> width(static_cast<std::size_t>(t.cols), kMinColumnTwips);
    auto need = [&](int r, int c) {
      double w = 0;
      for (const auto& p : t.Cell(r, c).paragraphs) {
        double pw = 0;
        for (const auto& run : p.runs) {
          const TextStyle& s = sheet_.Text(run.style);
          const double em = s.fontName.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ? 0.6 : 0.55;
          // Characters times points times 20 twips times the width of a character in ems: 10
          // characters of 10-point Courier New need 10 * 10 * 20 * 0.6 = 1200 twips.
          pw += run.text.size() * s.size * 20 * em;
        }
        w = std::max(w, pw);
      }
      return w + 2 * kCellGapTwips + 2 * kTwipsPerPixel * t.borderWidth + 20;
    };
    for (int r = 0; r < t.rows; ++r) {
      for (int c = 0; c < t.cols; ++c) {
        const CellMerge* m = t.MergeAt(r, c);
        // Cells that span several columns are left out here, as their text would widen a single
        // column; the next loop spreads their need. Cells merged only downwards do count.
        if (!t.IsCovered(r, c) && (m == nullptr || m->colSpan == 1)) width[static_cast<std::size_t>(c)] = std::max(width[static_cast<std::size_t>(c)], need(r, c));
      }
    }
    for (const auto& m : t.merges) {
      double have = 0;
      for (int c = m.col; c < m.col + m.colSpan; ++c) have += width[static_cast<std::size_t>(c)];
      const double lack = need(m.row, m.col) - have;
      // The missing width is shared equally: columns of 1000 and 500 under a merged cell that
      // needs 2100 lack 600 and become 1300 and 800. Later merges see the columns already widened.
      for (int c = m.col; lack > 0 && c < m.col + m.colSpan; ++c) width[static_cast<std::size_t>(c)] += lack / m.colSpan;
    }
    // Without a page set-up the comparison is false and the portrait width applies.
    const double room = setup_ == PageOrientation::Landscape ? kLandscapeTextTwips : kPortraitTextTwips;
    if (ShareColumns(t, room, width)) {
      std::vector<int> right;
      double x = 0;
      for (const double w : width) {
        x += w;
        // The running sum is rounded, not each width, so rounding errors do not add up: three
        // columns of 1000.4 end at 1000, 2001 and 3001 before the gap is taken off. Taking off the
        // gap matches the row's start at -30.
        right.push_back(static_cast<int>(std::lround(x)) - kCellGapTwips);
      }
      return right;
    }
    const double total = std::accumulate(width.begin(), width.end(), 0.0);
    // Columns are only ever narrowed, all by the same factor: a total of 22396 on a portrait page
    // gives 0.5. This may take a column below kMinColumnTwips.
    const double scale = total > room ? room / total : 1.0;
    std::vector<int> right;
    double x = 0;
    for (const double w : width) {
      x += w * scale;
      right.push_back(static_cast<int>(std::lround(x)) - kCellGapTwips);
    }
    return right;
  }

  // Columns given as shares of the text width take them; the automatic ones share what is left in
  // proportion to the widths their text needs. False when no column has a share.
  static bool ShareColumns(const Table& t, double room, std::vector<double>& width) {
    double fixed = 0, automatic = 0;
    bool any = false;
    for (int c = 0; c < t.cols; ++c) {
      // A column beyond the end of columnWidths counts as automatic, like one with a share of zero
      // or less.
      const double share = c < static_cast<int>(t.columnWidths.size()) ? t.columnWidths[static_cast<std::size_t>(c)] : 0;
      if (share > 0) {
        any = true;
        width[static_cast<std::size_t>(c)] = room * share / 100;
        fixed += width[static_cast<std::size_t>(c)];
      } else {
        automatic += width[static_cast<std::size_t>(c)];
      }
    }
    if (!any) return false;
    const double left = std::max(0.0, room - fixed);
    for (int c = 0; c < t.cols; ++c) {
      const double share = c < static_cast<int>(t.columnWidths.size()) ? t.columnWidths[static_cast<std::size_t>(c)] : 0;
      if (share <= 0 && automatic > 0) width[static_cast<std::size_t>(c)] *= left / automatic;
    }
    return true;
  }

  // \picw and \pich give the pixels, the goal words the size on paper in twips from the drawing's
  // millimetres. The resolution can therefore change without changing the printed size.
  void WritePicture(std::string& out, const PageDrawing& d) const {
    const QImage img = d.ToImage(kRtfPictureDpi);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "png");
    w.write(img);
    out += "{\\pict\\pngblip\\picw" + Num(img.width()) + "\\pich" + Num(img.height()) + "\\picwgoal" +
           Num(MmToTwips(d.WidthMm())) + "\\pichgoal" + Num(MmToTwips(d.HeightMm())) + "\n";
    const QByteArray hex = png.toHex();
    // Lines of 128 hex digits, 64 bytes each; the last one may be shorter.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
      out.append(hex.constData() + i, static_cast<std::size_t>(std::min<qsizetype>(128, hex.size() - i)));
      out += "\n";
    }
    out += "}";
  }

  const StyleSheet& sheet_;
  std::optional<PageOrientation> setup_;
  std::vector<QString> fonts_;
  std::vector<QRgb> colors_;
};

}  // namespace

// Both loops fill the same list, so a text style is also checked against the paragraph names. Case
// is ignored, and the number added is the style's index within its own kind.
QStringList RtfStyleNames(const StyleSheet& sheet) {
  QStringList names;
  auto add = [&](const QString& name, std::size_t n) {
    names << (names.contains(name, Qt::CaseInsensitive) ? name + QLatin1Char(' ') + QString::number(n) : name);
  };
  for (std::size_t i = 0; i < sheet.paraStyles.size(); ++i) add(sheet.paraStyles[i].name, i);
  for (std::size_t i = 0; i < sheet.textStyles.size(); ++i) add(sheet.textStyles[i].name, i);
  return names;
}

// Seven paragraph styles give 10, so text style 2 becomes \cs12; with twelve paragraph styles the
// base moves to 12 and the numbers still do not meet.
int RtfTextStyleBase(const StyleSheet& sheet) { return std::max<int>(10, static_cast<int>(sheet.paraStyles.size())); }

const char* RtfPageSetupWords(PageOrientation orientation) {
  return orientation == PageOrientation::Portrait
             ? "\\paperw11907\\paperh16840\\margl323\\margr386\\margt357\\margb295"
             : "\\paperw16840\\paperh11907\\margl363\\margr363\\margt323\\margb386\\lndscpsxn";
}

// A new Writer for each call, so no font or colour numbers pass from one document to the next.
std::string WriteRtf(const RichDocument& doc, const StyleSheet& sheet, std::optional<PageOrientation> pageSetup) {
  return Writer(sheet, pageSetup).Write(doc);
}

int SaveRtfFile(const std::filesystem::path& file, const RichDocument& doc, const StyleSheet& sheet,
                std::optional<PageOrientation> pageSetup) {
  // The whole text is built in memory before the file is touched, and the span below only views
  // it, so it must live until the write returns.
  const std::string rtf = WriteRtf(doc, sheet, pageSetup);
  return WriteWholeFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

}  // namespace veltrum::ui
