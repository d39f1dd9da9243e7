// The table of amplitudes and durations: the printed form (14 × 11) and the on-screen grid (7 × 22).
#include <cmath>

#include "archive/glob.h"
#include "archive/simulator_mark.h"
#include "platform/number_format.h"
#include "ui/report/compile_decision.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

// Group rows: 1 I and II, 2 aVR, 3 aVL and aVF, 4 V1..V6; columns as GridColumns (4 = Q duration in ms).
const GridNorms GridNormMin = {{
    {},
    {0, 2.0, 0, 3.4, 28, 14.5, 9.6, 0, 1.0, 0, 3.5},
    {0, 0, 2.0, 0, 28, 3.4, 0, 14.5, 1.0, 3.5, 0},
    {0, 1.0, 0, 1.7, 0, 7.3, 4.8, 0, 0.5, 0, 1.8},
    {0, 0, 0, 1.1, 0, 4.8, 3.0, 0, 0, 0, 1.2},
}};
// Zeros must stand in the same places as in GridNormMin: a pair of zeros means that the cell has
// no norm. A zero here alone would mark every non-zero value as too high. Index 0 of each row is
// unused, since columns count from 1.
const GridNorms GridNormMax = {{
    {},
    {0, 2.7, 0, 4.5, 32, 17.5, 11.7, 0, 1.3, 0, 4.5},
    {0, 0, 2.7, 0, 32, 4.5, 0, 17.5, 1.3, 4.5, 0},
    {0, 1.3, 0, 2.2, 0, 8.7, 5.8, 0, 0.6, 0, 2.3},
    {0, 0, 0, 1.5, 0, 5.8, 4.1, 0, 0, 0, 1.5},
}};

// Picks the row of the norm tables. Lead III belongs to no group and gets 0, as does any number
// outside the twelve leads, and WriteParamGrid then does not test its values.
int GridLeadGroup(int lead) {
  if (lead == kLeadI || lead == kLeadII) return 1;
  if (lead == kLeadAVR) return 2;
  if (lead == kLeadAVL || lead == kLeadAVF) return 3;
  if (lead >= kLeadV1 && lead <= kLeadV6) return 4;
  return 0;
}

namespace {

// Text styles of the style sheet; the next line holds the paragraph styles. The numbers must agree
// with the sheet's order.
constexpr int kLabel = 0, kValue = 1, kScreenHeader = 4, kScreenValue = 5, kScreenLead = 6, kOutOfNorm = 7;
constexpr int kCentredPara = 1, kRightPara = 4, kGridHeaderPara = 5, kGridPara = 6;

QString Num(long v) { return QString::number(v); }
QString LeadName(int lead) { return FromAnsi(LeadNames()[lead].Str()); }
QString ShortName(int column) { return FromAnsi(ParamShortNames()[column].Str()); }

// The chosen record must be present, as the pointer is dereferenced without a test.
const TMeasRec& Data(const ReportSources& src, bool useEarlier) { return useEarlier ? *src.prev : *src.cur; }

Table EmptyTable(int rows, int cols, const StyleSheet& sheet) {
  Table t(rows, cols);
  t.borderWidth = 1;
  t.borderColor = sheet.Text(kLabel).color;
  t.cellSpacing = -1;
  t.background = sheet.background;
  return t;
}

// "Э.позиц:" with the electrical position and the transition zone, unless in verification mode.
void WritePositionLine(RichDocument& doc, const ReportSources& src, const TMeasRec& m) {
  if (src.verificationMode) return;
  doc.NewLine(QStringLiteral("Э.позиц:"), kLabel);
  const int pos = m.Tp0[ftElectricalPosition];
  // A position number outside the name table leaves the name blank instead of reading past the
  // table.
  doc.Then(HeartPositionNames().InRange(pos) ? FromAnsi(HeartPositionNames()[pos].Str()) : QString(), kValue);
  doc.Then(QStringLiteral("        Перех.Зона:V"), kLabel);
  doc.Then(Num(m.Tp0[ftTransitionZone]), kValue);
}

// Durations are stored in seconds and printed as whole milliseconds, so 0.084 becomes 84;
// amplitudes get one decimal.
QString PrintfValue(double v, bool milliseconds) {
  return QString::fromStdString(milliseconds ? FormatFixed(v * 1000, 6, 0) : FormatFixed(v, 6, 1));
}

}  // namespace

void WriteParamTable(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool useEarlier,
                     bool withHeader, bool album) {
  const TPacientInfo& p = *src.pacient;
  if (withHeader) {
    QString who = QStringLiteral("№") + Num(p.PacientNum());
    if (!album) who += QStringLiteral("  ") + FromAnsi(p.FIO());
    doc.NewLine(who, kValue);
    WriteBirthAgeSex(doc, p, {QStringLiteral(", год рожд. "), QStringLiteral(", возр. "), QStringLiteral(", пол: ")});
    // The table's page of a simulated device's ECG says so, as the protocol does.
    if (HasSimulatorMark(p)) doc.Then(QStringLiteral("   ") + FromAnsi(SimulatorMark()), kValue);
  }
  const TMeasRec& m = Data(src, useEarlier);
  Table t = EmptyTable(14, 11, sheet);
  t.SetCell(0, 0, QStringLiteral("Отв."), kLabel, kCentredPara);
  t.SetCell(0, 1, QStringLiteral("АМПЛИТУДЫ (мм 10 мм/мВ )"), kLabel, kCentredPara);
  t.SetCell(0, 10, QStringLiteral("ДЛИТ(мс)"), kLabel, kCentredPara);
  // The lead heading spans both header rows, and the amplitude heading spans columns 1 to 9.
  // Column 10, the duration, keeps a heading of its own.
  t.Merge(0, 0, 2, 1);
  t.Merge(0, 1, 1, 9);
  for (int k = 1; k <= 10; ++k) t.SetCell(1, k, ShortName(PrintTableColumns[static_cast<std::size_t>(k)]), kLabel, kCentredPara);
  for (int lead = 1; lead <= 12; ++lead) {
    // Two header rows come first, so lead 1 goes to row 2 and lead 12 to row 13, the last of the
    // 14.
    t.SetCell(lead + 1, 0, LeadName(lead), kLabel);
    for (int k = 1; k <= 10; ++k) {
      const double v = m.TC[lead][PrintTableColumns[static_cast<std::size_t>(k)]];
      // A value of exactly 0 leaves its cell blank. Column 10 is the one printed in milliseconds.
      if (v != 0) t.SetCell(lead + 1, k, PrintfValue(v, k == 10), kLabel, kRightPara);
    }
  }
  doc.AddTable(std::move(t));
  WritePositionLine(doc, src, m);
}

void WriteParamGrid(RichDocument& doc, const ReportSources& src, const StyleSheet& sheet, bool useEarlier,
                    bool highlight) {
  const TMeasRec& m = Data(src, useEarlier);
  Table t = EmptyTable(7, 22, sheet);
  // The grid is two blocks of 11 columns side by side, starting at columns 0 and 11; each has a
  // lead name and ten values.
  for (int half : {0, 11}) {
    t.SetCell(0, half, QStringLiteral("Отв."), kScreenHeader, kGridHeaderPara);
    for (int k = 1; k <= 10; ++k) {
      // Column 4, the Q duration, has no heading of its own: the one of column 3 is merged across
      // both, in the right block over columns 14 and 15.
      if (k == 4) continue;
      const QString header = k == 3 ? QStringLiteral("Q  мс") : ShortName(GridColumns[static_cast<std::size_t>(k)]);
      t.SetCell(0, half + k, header, kScreenHeader, kGridHeaderPara);
    }
    t.Merge(0, half + 3, 1, 2);
  }
  for (int lead = 1; lead <= 12; ++lead) {
    // Leads 1 to 6 fill the left block and 7 to 12 the right one, so lead 8 goes to row 2 from
    // column 11.
    const int row = lead <= 6 ? lead : lead - 6;
    const int base = lead <= 6 ? 0 : 11;
    const int group = GridLeadGroup(lead);
    t.SetCell(row, base, LeadName(lead), kScreenLead, kGridPara);
    for (int k = 1; k <= 10; ++k) {
      const auto col = static_cast<std::size_t>(k);
      const bool ms = GridColumns[col] == pmQDur;
      // Converted before the comparison because the norms of this column are in milliseconds:
      // 0.030 s becomes 30 and lies within 28..32.
      const double v = m.TC[lead][GridColumns[col]] * (ms ? 1000 : 1);
      if (v == 0) continue;
      const double lo = group > 0 ? GridNormMin[static_cast<std::size_t>(group)][col] : 0;
      const double hi = group > 0 ? GridNormMax[static_cast<std::size_t>(group)][col] : 0;
      const bool tested = highlight && group > 0 && (lo != 0 || hi != 0);
      // Compares the size without the sign, since downward waves are negative: -18.0 against
      // 14.5..17.5 counts as 18 and is outside. The limits themselves are within the norm. The
      // unrounded value is tested, so 2.74 exceeds 2.7 although one decimal shows 2.7.
      const bool outside = tested && (std::fabs(v) < lo || std::fabs(v) > hi);
      t.SetCell(row, base + k, QString::fromStdString(FormatFixedPrecision(v, 6, ms ? 0 : 1)),
                outside ? kOutOfNorm : kScreenValue, kGridPara);
    }
  }
  doc.AddTable(std::move(t));
  WritePositionLine(doc, src, m);
}

}  // namespace veltrum::ui
