/*
 * Turns one set of module measurements into a styled document: a heart rate line, then a table
 * with a header and a row for each of the twelve leads. ModuleCheckMarks compares magnitudes with
 * the nominal bands of the lead's group, Styles turns the verdicts into text style numbers, and
 * LeadRow sets them on the cells beside the texts from FormatFixed. The document must be rendered
 * with the sheet of ModuleCheckStyleSheet, which adds the style for an R or T outside its band.
 * Verdicts rest on the unrounded measurements, not on the printed digits.
 */
#include "ui/windows/service/module_check_report.h"

#include <cmath>
#include <cstdlib>

#include "archive/simulator_mark.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {
namespace {

constexpr int kRBandEntry = 3;  // entries of NominalLow / NominalHigh read by the report
constexpr int kTBandEntry = 6;
constexpr double kRTAllowance = 0.5;  // R+T of band groups 2 and 3 is marked only this far outside
// A header and twelve leads; a lead name and three pairs of value and band. Lead numbers serve
// directly as row numbers, so row 0 has to stay the header.
constexpr int kRows = 13, kCols = 7;

// Both limits belong to the band: a value equal to either is inside.
bool Outside(double v, double low, double high) { return v < low || v > high; }

// A cell left empty keeps the grid's text style, so that its row is as high as the others.
void EmptyCell(Table& t, int row, int col, int textStyle) {
  Paragraph p;
  p.paraStyle = kMcParaCentred;
  p.Append(QString(), textStyle);
  t.Cell(row, col).paragraphs = {std::move(p)};
}

QString BandText(double low, double high, const QLocale& locale) {
  return QStringLiteral(" ") + FormatFixed(low, 1, locale) + QStringLiteral("-") + FormatFixed(high, 1, locale) +
         QStringLiteral(" ");
}

void HeartRateLine(RichDocument& doc, double hr, bool simulated, const QLocale& locale) {
  doc.NewLine(QStringLiteral("ЧСС="), mcNormal);
  // The unrounded rate is judged: 47.3 prints as "47" and still gets the error style, while
  // exactly 43 or 47 passes.
  const bool ok = hr >= kModuleCheckHrLow && hr <= kModuleCheckHrHigh;
  doc.Then(FormatFixed(hr, 0, locale), ok ? mcHrOk : mcHrErr);
  doc.Then(QStringLiteral(" уд/мин"), mcNormal);
  // A passed check of a simulated module is no check of a device.
  if (simulated) doc.Then(QStringLiteral("   ") + FromAnsi(SimulatorMark()), mcHrErr);
}

void HeaderRow(Table& t) {
  const char* titles[kCols] = {"Отв.", "R", "порог R", "T", "порог T", "R+T", "порог R+T"};
  for (int c = 0; c < kCols; ++c) t.SetCell(0, c, QString::fromUtf8(titles[c]), mcGridText, kMcParaCentred);
}

void LeadRow(Table& t, int lead, double r, double tAmp, const QLocale& locale) {
  const int g = ModuleCheckBandGroup(lead);
  const bool banded = lead != kLeadIII;  // III: its values only, never marked
  const std::array<int, 6> st = ModuleCheckMarks(lead, r, tAmp).Styles();
  const QString texts[6] = {
      (lead == kLeadAVR ? QStringLiteral("(S) ") : QString()) + FormatFixed(r, 2, locale),
      banded ? BandText(NominalLow[g][kRBandEntry], NominalHigh[g][kRBandEntry], locale) : QString(),
      FormatFixed(tAmp, 2, locale),
      banded ? BandText(NominalLow[g][kTBandEntry], NominalHigh[g][kTBandEntry], locale) : QString(),
      FormatFixed(std::fabs(r) + std::fabs(tAmp), 2, locale),
      banded ? BandText(NominalRTLow[g], NominalRTHigh[g], locale) : QString()};
  t.SetCell(lead, 0, ModuleCheckLeadName(lead), mcGridLead, kMcParaRight);
  for (int c = 1; c <= 6; ++c) {
    const int para = c % 2 == 1 ? kMcParaRight : kMcParaCentred;  // values right, bands centred
    if (texts[c - 1].isEmpty()) EmptyCell(t, lead, c, st[c - 1]);
    else t.SetCell(lead, c, texts[c - 1], st[c - 1], para);
  }
}

}  // namespace

StyleSheet ModuleCheckStyleSheet() {
  StyleSheet s = WorkStyleSheet();
  TextStyle lime = s.textStyles.at(mcGridLead);
  lime.name.clear();
  lime.color = QColor(0, 255, 0);
  // A style is addressed by its position, so the appended one answers to mcGridOut (9) only while
  // the work sheet holds exactly the styles 0..8.
  s.textStyles.push_back(lime);
  s.background = QColor(0, 64, 128);  // 8404992
  return s;
}

int ModuleCheckBandGroup(int lead) {
  if (lead == kLeadI || lead == kLeadII || lead == kLeadAVR) return 1;
  if (lead == kLeadAVL || lead == kLeadAVF) return 2;
  return 3;
}

QString ModuleCheckLeadName(int lead) {
  static const char* names[12] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
  return lead >= 1 && lead <= 12 ? QString::fromLatin1(names[lead - 1]) : QString();
}

// A value and its band change style together, except that an unmarked value and an unmarked band
// differ. R and T share one mark style, the sum has its own.
std::array<int, 6> TModuleCheckMarks::Styles() const {
  return {rOut ? mcGridOut : mcGridValue, rOut ? mcGridOut : mcGridText,
          tOut ? mcGridOut : mcGridValue, tOut ? mcGridOut : mcGridText,
          rtOut ? mcGridErr : mcGridValue, rtOut ? mcGridErr : mcGridText};
}

TModuleCheckMarks ModuleCheckMarks(int lead, double r, double t) {
  TModuleCheckMarks m;
  if (lead == kLeadIII || lead < 1 || lead > 12) return m;
  const int g = ModuleCheckBandGroup(lead);
  const double ar = std::fabs(r), at = std::fabs(t), rt = ar + at;
  m.rOut = Outside(ar, NominalLow[g][kRBandEntry], NominalHigh[g][kRBandEntry]);
  m.tOut = Outside(at, NominalLow[g][kTBandEntry], NominalHigh[g][kTBandEntry]);
  // With a sum band of 1.0-2.0, a sum of 2.4 is marked in group 1 but not in groups 2 and 3, where
  // the limits widen to 0.5 and 2.5.
  const double allowance = g == 1 ? 0 : kRTAllowance;
  m.rtOut = Outside(rt, NominalRTLow[g] - allowance, NominalRTHigh[g] + allowance);
  return m;
}

QString FormatFixed(double v, int decimals, const QLocale& locale) {
  const double scale = std::pow(10.0, decimals);
  // Rounding comes before the split into whole and fraction, so a carry reaches the whole part:
  // 1.999 with 2 decimals gives 200, hence 2 and 00. The sign is taken from the rounded number
  // too, so -0.004 prints as "0.00" without a minus.
  const long long n = static_cast<long long>(std::nearbyint(v * scale));
  const long long whole = std::llabs(n) / static_cast<long long>(scale);
  const long long frac = std::llabs(n) % static_cast<long long>(scale);
  QString s = n < 0 ? locale.negativeSign() : QString();
  s += QString::number(whole);
  // The fraction is padded with zeros on the left: 1.05 leaves 5, which must read "05".
  if (decimals > 0) s += locale.decimalPoint() + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
  return s;
}

RichDocument BuildModuleCheckReport(const QORResultsRec& q, bool simulated, const QLocale& locale) {
  RichDocument doc;
  HeartRateLine(doc, q.HeartRate, simulated, locale);
  const StyleSheet sheet = ModuleCheckStyleSheet();
  Table t(kRows, kCols);
  t.borderWidth = 1;
  t.borderColor = sheet.Text(mcNormal).color;
  t.cellSpacing = 0;
  t.background = sheet.background;
  HeaderRow(t);
  // The amplitude arrays are read from index 1, the number of lead I.
  for (int lead = 1; lead <= 12; ++lead) LeadRow(t, lead, q.RAmp[lead], q.TAmp[lead], locale);
  doc.AddTable(std::move(t));
  return doc;
}

}  // namespace veltrum::ui
