/*
 * Builds test documents from fixed texts and formulas, so every call gives the same content and
 * results can be compared. SampleReport puts the table of ParamTable and a drawing from
 * SamplePicture among styled lines. Dump walks a document's items in order and writes each as
 * text, one visitor overload per item type.
 */
#include "sample_documents.h"

#include <QStringList>

#include <cmath>

namespace veltrum::ui::testing {

Table ParamTable() {
  Table t(14, 11);
  t.borderWidth = 1;
  t.cellSpacing = -1;
  t.SetCell(0, 0, QStringLiteral("Отв."), 0, 1);
  t.SetCell(0, 1, QString::fromUtf8(kAmplitudesHeader), 0, 1);
  t.SetCell(0, 10, QString::fromUtf8(kDurationsHeader), 0, 1);
  // One row high and nine columns wide: columns 1 to 9, which leaves column 10 to the durations
  // header.
  t.Merge(0, 1, 1, 9);
  t.Merge(0, 0, 2, 1);
  const char* columns[] = {"P+", "P-", "Q", "R^", "R\"", "S", "ST", "T+", "T-", "Q"};
  // Column 0 holds the lead names, hence k - 1. "Q" occurs twice: column 3 is under the
  // amplitudes, column 10 under the durations.
  for (int k = 1; k <= 10; ++k) t.SetCell(1, k, QString::fromUtf8(columns[k - 1]), 0, 1);
  const char* leads[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  for (int n = 0; n < 12; ++n) {
    t.SetCell(n + 2, 0, QString::fromUtf8(leads[n]), 0, 4);
    for (int k = 1; k <= 10; ++k) {
      // Lead I, column 1: 3 % 11 * 0.7 = 2.1. Lead II, column 5: 22 % 11 = 0, so that cell is left
      // out. The remainder is a whole number, so the comparison with 0 below is exact.
      const double v = ((n * 7 + k * 3) % 11) * 0.7;  // some zeros among the values
      if (v == 0) continue;
      t.SetCell(n + 2, k, k == 10 ? QString::asprintf("%6.0f", v * 10) : QString::asprintf("%6.1f", v), 0, 4);
    }
  }
  return t;
}

std::shared_ptr<const PageDrawing> SamplePicture(double widthMm, double heightMm) {
  const double dpi = 600;
  const double dpmm = dpi / 25.4;
  // Whole pixels, rounded: 60 × 40 mm becomes 1417 × 945.
  auto d = std::make_shared<PageDrawing>(static_cast<int>(std::lround(widthMm * dpmm)),
                                         static_cast<int>(std::lround(heightMm * dpmm)), dpi);
  const double w = d->Width(), h = d->Height();
  for (double x = 0; x <= widthMm; x += 5) d->Line({x * dpmm, 0}, {x * dpmm, h}, {QColor(160, 160, 160), 2});
  for (double y = 0; y <= heightMm; y += 5) d->Line({0, y * dpmm}, {w, y * dpmm}, {QColor(160, 160, 160), 2});
  std::vector<QPointF> trace;
  for (int i = 0; i <= 400; ++i) {
    const double x = w * i / 400.0;
    // The sine swings a quarter of the height either side of the middle, so the trace stays
    // between h/4 and 3h/4.
    trace.emplace_back(x, h / 2 - std::sin(i / 20.0) * h / 4);
  }
  d->AddPolyline(trace, {Qt::black, 6});
  // The first corner is repeated to close the frame; w - 1 and h - 1 are the last pixel column and
  // row.
  d->AddPolyline({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}}, {Qt::black, 4});
  d->AddText({2 * dpmm, 1 * dpmm}, QStringLiteral("№ 12  I II III"), DrawFont{QStringLiteral("Courier New"), 12, true});
  return d;
}

RichDocument SampleReport() {
  RichDocument d;
  d.NewLine(QStringLiteral("\"Велтрум-12\"                "), 5, 4);
  d.NewLine(QStringLiteral("№12 Иванов И.И."), 1);
  d.Then(QStringLiteral(", год рожд."), 0);
  d.Then(QStringLiteral("1950"), 1);
  d.NewLine(QStringLiteral("  КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"), 2, 2);
  d.NewLine(QStringLiteral("Ритм синусовый, правильный."), 0, 3);
  d.NewLine(QStringLiteral("Скрининг: "), 3);
  d.Then(QStringLiteral("Норма "), 2);
  d.AddTable(ParamTable());
  d.NewLine(QStringLiteral("Э.позиц:"), 0);
  d.Then(QStringLiteral("Полувертикальная"), 1);
  d.NewLine(QStringLiteral("Вторая страница"), 0);
  // Applies to the item added last, so it must directly follow the line that opens the second
  // page.
  d.PageBreakBeforeLast();
  d.AddBreak();
  d.AddPicture(SamplePicture(60, 40));
  d.NewLine(QStringLiteral("Подпись врача______________________         "), 0, 4);
  return d;
}

namespace {

QString DumpParagraph(const Paragraph& p) {
  QString s = QStringLiteral("para %1%2:").arg(p.paraStyle).arg(p.pageBreakBefore ? " page" : "");
  // Runs are printed one by one, as in "para 0: [0|text] [1|1950]", so the same text split or
  // styled differently shows as a difference. The text is filled in last, so a "%1" inside it is
  // not taken for a placeholder.
  for (const auto& r : p.runs) s += QStringLiteral(" [%1|%2]").arg(r.style).arg(r.text);
  return s;
}

struct DumpItem {
  QStringList& out;
  void operator()(const Paragraph& p) const { out << DumpParagraph(p); }
  void operator()(const BreakLine&) const { out << QStringLiteral("break"); }
  // A picture without a drawing prints zeros. Of a drawing only the size, resolution and number of
  // commands appear, not the commands themselves.
  void operator()(const Picture& p) const {
    out << QStringLiteral("picture %1%2: %3x%4 px at %5 dpi, %6 commands")
               .arg(p.paraStyle)
               .arg(p.pageBreakBefore ? " page" : "")
               .arg(p.drawing ? p.drawing->Width() : 0)
               .arg(p.drawing ? p.drawing->Height() : 0)
               .arg(p.drawing ? p.drawing->Dpi() : 0)
               .arg(p.drawing ? int(p.drawing->Commands().size()) : 0);
  }
  void operator()(const Table& t) const {
    out << QStringLiteral("table %1x%2%3 border %4 %5 spacing %6 background %7")
               .arg(t.rows)
               .arg(t.cols)
               .arg(t.pageBreakBefore ? " page" : "")
               .arg(t.borderWidth)
               .arg(t.borderColor.name())
               .arg(t.cellSpacing)
               .arg(t.background.isValid() ? t.background.name() : QStringLiteral("none"));
    for (const auto& m : t.merges) out << QStringLiteral("  merge %1,%2 %3x%4").arg(m.row).arg(m.col).arg(m.rowSpan).arg(m.colSpan);
    for (int r = 0; r < t.rows; ++r) {
      for (int c = 0; c < t.cols; ++c) {
        // Each paragraph gets its own line with its cell's row and column; a cell without
        // paragraphs adds none.
        for (const auto& p : t.Cell(r, c).paragraphs) out << QStringLiteral("  cell %1,%2 ").arg(r).arg(c) + DumpParagraph(p);
      }
    }
  }
};

}  // namespace

QString Dump(const RichDocument& doc) {
  QStringList out;
  for (const auto& item : doc.Items()) std::visit(DumpItem{out}, item);
  return out.join(QLatin1Char('\n'));
}

}  // namespace veltrum::ui::testing
