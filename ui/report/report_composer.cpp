/*
 * Puts together one report document from ECG pages, tables and conclusion text, as the report kind
 * requires. ComposeReport settles the options first, with the album's settings before the
 * orientation the kind forces, and then installs the printer metrics, because pages are drawn in
 * that printer's pixels. The parts are appended to one document in printing order, and what each
 * ECG page holds is collected beside it.
 */
#include "ui/report/report_composer.h"

#include "archive/glob.h"
#include "ui/document/style_sheet.h"

namespace veltrum::ui {

const char* const kSignatureLine = "Подпись врача______________________         ";

ReportOptions WithAlbumOptions(ReportOptions o) {
  if (!o.album) return o;
  o.orientation = PageOrientation::Landscape;
  o.speed25 = true;
  o.gainOption = 0;
  o.decisionOnNextPage = true;
  o.decisionNotPrinted = false;
  return o;
}

namespace {

// Lead masks with bit n for lead n: 4 is bit 2, lead II, and 32 is bit 5, aVL.
constexpr std::uint16_t kRhythmLeadII = 4, kRhythmLeadAVL = 32;
constexpr int kLabelStyle = 0, kRightPara = 4;

EcgPageOptions MainPageOptions(const ReportOptions& o) {
  EcgPageOptions page;
  page.speed = o.speed25 ? 25 : 50;
  page.gainOption = o.gainOption;
  page.hrRrMode = o.hrRrMode;
  page.filtered = o.filtered;
  page.album = o.album;
  return page;
}

// The second mask is 0, so a non-zero mask gives one column. A mask of 0 does not mean no leads:
// AddEcgPages then uses its two default lists, and the page has two columns.
void AddPages(ComposedReport& out, TPacientInfo& exam, const BeatRows& beats, std::uint16_t mask,
              const EcgPageOptions& p, const PrinterFrame& printer) {
  for (EcgPageInfo& info : AddEcgPages(out.doc, exam, beats, mask, 0, p, printer)) out.ecgPages.push_back(info);
}

// The ECG pages of kind 0: all twelve leads (two columns at 25 mm/s, one at 50), then the rhythm strips.
void AddMainEcgPages(ComposedReport& out, TPacientInfo& exam, const BeatRows& beats, const ReportOptions& o,
                     const PrinterFrame& printer) {
  const EcgPageOptions page = MainPageOptions(o);
  const auto add = [&](std::uint16_t mask, const EcgPageOptions& p) { AddPages(out, exam, beats, mask, p, printer); };
  add(o.speed25 ? 0 : kAllLeadsMask, page);
  // Strips inherit the filter, beat labels and album setting, but have their own fixed speed and
  // gain and no header.
  EcgPageOptions strip = page;
  strip.speed = 25;
  strip.gainOption = 0;
  strip.withHeader = false;
  strip.fromEnd = exam.Orlix();
  add(kRhythmLeadII, strip);
  if (exam.OO().Strok1 != 12) add(kRhythmLeadAVL, strip);
}

}  // namespace

PrinterFrame PreparePrinter(const PrintService& printer, PageOrientation orientation) {
  const PrinterMetrics m = printer.Metrics(orientation);
  // Must come before CurrentPrinterFrame, which reads these installed metrics back.
  SetPrinterMetrics(m);
  PrinterFrame f = CurrentPrinterFrame(orientation);
  if (!m.available) f.pageHeightMm = PaperHeightMm(orientation);
  return f;
}

PageOrientation ReportOrientation(int kind, PageOrientation chosen) {
  if (kind == kReportTestEcg) return PageOrientation::Portrait;
  if (kind == kReportLongLead) return PageOrientation::Landscape;
  return chosen;
}

ComposedReport ComposeReport(int kind, TPacientInfo& exam, const ReportSources& src, const BeatRows& beats,
                             const ReportOptions& options, const PrintService& target) {
  ReportOptions o = WithAlbumOptions(options);
  // Applied after the album options, so a test-ECG page stays portrait even for the album.
  o.orientation = ReportOrientation(kind, o.orientation);
  const PrinterFrame printer = PreparePrinter(target, o.orientation);
  ComposedReport out;
  out.orientation = o.orientation;
  // An unknown kind returns before the caption is written, though the printer metrics have already
  // been set.
  if (kind < 0 || kind >= kReportKindCount) return out;
  const StyleSheet sheet = PrintStyleSheet();
  WriteReportCaption(out.doc, src);
  switch (kind) {
    case kReportEcg: AddMainEcgPages(out, exam, beats, o, printer); break;
    case kReportWithConclusion:
      AddMainEcgPages(out, exam, beats, o, printer);
      // Here the options decide whether the conclusion starts a new page or is left out; kind 3
      // passes false for both, as the conclusion is its whole content.
      WriteReport(out.doc, src, sheet, true, o.decisionOnNextPage, o.album, o.decisionNotPrinted, o.doctorDecision);
      break;
    case kReportLeads: AddPages(out, exam, beats, o.leadMask, MainPageOptions(o), printer); break;
    case kReportConclusion: WriteReport(out.doc, src, sheet, true, false, o.album, false, o.doctorDecision); break;
    case kReportTable: WriteParamTable(out.doc, src, sheet, false, true, o.album); break;
    case kReportTestEcg: out.ecgPages.push_back(AddTestEcgPage(out.doc, exam, true, o.album, printer)); break;
    case kReportLongLead: out.ecgPages.push_back(AddLongLeadPage(out.doc, exam, true, o.album, printer)); break;
  }
  const bool signed_ = kind == kReportWithConclusion || kind == kReportConclusion;
  if (signed_ && !o.album) out.doc.NewLine(QString::fromUtf8(kSignatureLine), kLabelStyle, kRightPara);
  return out;
}

}  // namespace veltrum::ui
