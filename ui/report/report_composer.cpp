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

constexpr std::uint16_t kAllLeads = 8190, kRhythmLeadII = 4, kRhythmLeadAVL = 32;
constexpr int kLabelStyle = 0, kRightPara = 4;

// The ECG pages of kind 0: all twelve leads (two columns at 25 mm/s, one at 50), then the rhythm strips.
void AddMainEcgPages(ComposedReport& out, TPacientInfo& exam, const BeatRows& beats, const ReportOptions& o,
                     const PrinterFrame& printer) {
  EcgPageOptions page;
  page.speed = o.speed25 ? 25 : 50;
  page.gainOption = o.gainOption;
  page.hrRrMode = o.hrRrMode;
  page.filtered = o.filtered;
  page.album = o.album;
  const auto add = [&](std::uint16_t mask, const EcgPageOptions& p) {
    for (EcgPageInfo& info : AddEcgPages(out.doc, exam, beats, mask, 0, p, printer)) out.ecgPages.push_back(info);
  };
  add(o.speed25 ? 0 : kAllLeads, page);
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
  SetPrinterMetrics(m);
  PrinterFrame f = CurrentPrinterFrame(orientation);
  if (!m.available) f.pageHeightMm = PaperHeightMm(orientation);
  return f;
}

ComposedReport ComposeReport(int kind, TPacientInfo& exam, const ReportSources& src, const BeatRows& beats,
                             const ReportOptions& options, const PrintService& target) {
  const ReportOptions o = WithAlbumOptions(options);
  const PrinterFrame printer = PreparePrinter(target, o.orientation);
  ComposedReport out;
  out.orientation = o.orientation;
  if (kind != kReportWithConclusion && kind != kReportTable) return out;
  const StyleSheet sheet = PrintStyleSheet();
  WriteReportCaption(out.doc, src);
  if (kind == kReportWithConclusion) {
    AddMainEcgPages(out, exam, beats, o, printer);
    WriteReport(out.doc, src, sheet, true, o.decisionOnNextPage, o.album, o.decisionNotPrinted, o.doctorDecision);
    if (!o.album) out.doc.NewLine(QString::fromUtf8(kSignatureLine), kLabelStyle, kRightPara);
  } else {
    WriteParamTable(out.doc, src, sheet, false, true, o.album);
  }
  return out;
}

}  // namespace veltrum::ui
