#pragma once
// One printed report of the current examination as the print preview prepares it, one kind per call
// (the caption line first in every kind):
//
//   kind  contents
//    0    the ECG pages of all twelve leads, then the rhythm strip of II (and of aVL when the recording is
//         not 12-channel)
//    1    as 0, then the whole report and the signature line
//    2    the ECG pages of the lead mask in one column
//    3    the whole report, the conclusion neither left out nor on a new page, and the signature line
//    4    the table of amplitudes and durations
//    5    the test-ECG page (portrait)
//    6    the long-lead page (landscape)
//
// The signature line is left out for the album. The document is for the print sheet (PrintStyleSheet),
// A4 with margins of 2 mm left and right, which the paginator widens to the printable area (5 mm at
// least: ui/document/page_setup.h).
#include <cstdint>
#include <vector>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/report/compile_decision.h"
#include "ui/report/ecg_pages.h"
#include "ui/document/page_setup.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"

namespace veltrum::ui {

enum ReportKind {
  kReportEcg = 0,
  kReportWithConclusion = 1,
  kReportLeads = 2,
  kReportConclusion = 3,
  kReportTable = 4,
  kReportTestEcg = 5,
  kReportLongLead = 6,
};
constexpr int kReportKindCount = 7;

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
  std::uint16_t leadMask = kAllLeadsMask;  ///< the leads of kind 2
};

/// The options the album check box imposes: landscape, 25 mm/s, gain option 0, the conclusion on the
/// next page and printed.
ReportOptions WithAlbumOptions(ReportOptions o);

/// The margins printed reports ask for (left 2, right 2, top and bottom 0 mm); every page is laid out
/// inside the printable area all the same (WithinPrintableArea).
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

/// The orientation a kind prints in: kind 5 portrait and kind 6 landscape whatever was chosen, the others
/// the chosen one.
PageOrientation ReportOrientation(int kind, PageOrientation chosen);

/// Composes report `kind` (0..6; any other kind gives an empty document) from the sources; the ECG pages
/// are drawn for the target's frame in the report's orientation (ReportOrientation, after the album's).
/// The album option imposes its settings first (WithAlbumOptions).
ComposedReport ComposeReport(int kind, TPacientInfo& exam, const ReportSources& src, const BeatRows& beats,
                             const ReportOptions& options, const PrintService& printer);

}  // namespace veltrum::ui
