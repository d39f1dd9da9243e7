#pragma once
// One printed report of the current examination as the print preview prepares it, one kind per call:
// kind 1 the ECG pages, the rhythm strips and the whole report with the signature line; kind 4 the table
// of amplitudes and durations. The document is for the print sheet (PrintStyleSheet), A4 with margins
// of 2 mm left and right.
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "ui/report/compile_decision.h"
#include "ui/report/ecg_pages.h"
#include "ui/document/page_setup.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"

namespace veltrum::ui {

enum ReportKind { kReportWithConclusion = 1, kReportTable = 4 };

/// The print options of the preview.
struct ReportOptions {
  PageOrientation orientation = PageOrientation::Portrait;
  bool speed25 = true;            ///< false: 50 mm/s
  int gainOption = 0;             ///< 0 1 mV = 1 cm, 1 0.5 cm, 2 2 cm
  int hrRrMode = kNoBeatLabels;
  bool filtered = true;
  bool doctorDecision = false;    ///< the doctor's conclusion instead of the computer's
  bool decisionOnNextPage = false;
  bool decisionNotPrinted = false;
  bool album = false;             ///< no surname, no signature line
};

/// The options the album check box imposes: landscape, 25 mm/s, gain option 0, the conclusion on the
/// next page and printed.
ReportOptions WithAlbumOptions(ReportOptions o);

/// The margins of printed reports (left 2, right 2, top and bottom 0 mm).
constexpr MarginsMm kReportMargins{2, 0, 2, 0};
/// The signature line of kinds 1 and 3.
extern const char* const kSignatureLine;

struct ComposedReport {
  RichDocument doc;
  std::vector<EcgPageInfo> ecgPages;
  PageOrientation orientation = PageOrientation::Portrait;
};

/// Sets the printer to an orientation, as the preview does before it prepares a report: the target's
/// metrics in that orientation become the printer metrics (SetPrinterMetrics), and the page frame is read
/// back from them (PrinterDpiX/Y, PrinterPageHeightMm; without a printer 600 dpi and the A4 height of the
/// orientation).
PrinterFrame PreparePrinter(const PrintService& printer, PageOrientation orientation);

/// Composes report `kind` (1 or 4; any other kind gives an empty document) from the sources; the ECG
/// pages are drawn for the target's frame in the report's orientation. The album option imposes its
/// settings first (WithAlbumOptions).
ComposedReport ComposeReport(int kind, TPacientInfo& exam, const ReportSources& src, const BeatRows& beats,
                             const ReportOptions& options, const PrintService& printer);

}  // namespace veltrum::ui
