#pragma once
// Printed ECG pages: millimetre grid, header line, traces of the chosen leads in one or two columns, lead
// captions, beat labels, time scale and calibration pulse, each page a vector picture in printer pixels
// appended to a rich-text document. Leads that do not fit continue on further pages.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/pacient_info.h"
#include "ui/document/page_setup.h"
#include "ui/document/rich_document.h"

namespace veltrum::ui {

/// The printer the pages are drawn for (PrinterDpiX/Y and PrinterPageHeightMm of the printing layer).
struct PrinterFrame {
  int dpiX = 600;
  int dpiY = 600;
  double pageHeightMm = 297;
  PageOrientation orientation = PageOrientation::Portrait;
};
/// The installed printer metrics in an orientation.
PrinterFrame CurrentPrinterFrame(PageOrientation orientation);

/// The beats of recording rows 1 and 2 as the analysis left them: cycle counts, RR per cycle (samples)
/// and QRS onsets per cycle (sample index; 40 cycles, reads beyond them are 0).
struct BeatRows {
  std::array<int, 3> cikl{};
  std::array<std::array<int, 41>, 3> rr{};  ///< [row][cycle 0..40]
  std::array<std::array<int, 42>, 3> x6{};  ///< [row][cycle 1..40], 41 the zero pad
};
/// The beat data of the last analysis (Cikl, RR, X6).
BeatRows BeatRowsOfAnalysis();

enum class EcgDataKind { MainEcg = 0, LongLead = 1, TestRecordings = 2 };
enum HrRrMode { kNoBeatLabels = 0, kRrLabels = 1, kHrLabels = 2 };

struct EcgPageOptions {
  int gainOption = 0;
  double speed = 25;  ///< mm/s
  int hrRrMode = kNoBeatLabels;
  bool withHeader = true;
  bool filtered = true;
  bool fromEnd = false;
  EcgDataKind kind = EcgDataKind::MainEcg;
  bool album = false;
};

/// The lead lists of one page: drawn (first and second column, in drawing order) and carried over.
struct PageLeadLists {
  std::array<std::vector<int>, 2> pageLeads;
  std::array<std::vector<int>, 2> restLeads;
};

/// What a drawn page holds.
struct EcgPageInfo {
  std::array<std::vector<int>, 2> leads;  ///< drawn leads of the two columns
  int samples = 0;                        ///< samples per column
};

/// Draws one page from `lists.pageLeads` (two columns exactly when `twoColumns`) and fills
/// `lists.restLeads`.
std::shared_ptr<const PageDrawing> DrawEcgPage(TPacientInfo& exam, const BeatRows& beats, const EcgPageOptions& o,
                                               const PrinterFrame& printer, bool twoColumns, PageLeadLists& lists,
                                               EcgPageInfo* info = nullptr);

/// Pages of two lead masks (bit n = lead n; both 0: I, II, III, V1..V3 and aVR, aVL, aVF, V4..V6) until no
/// lead is left; returns what each page holds.
std::vector<EcgPageInfo> AddEcgPages(RichDocument& doc, TPacientInfo& exam, const BeatRows& beats,
                                     std::uint16_t mask1, std::uint16_t mask2, const EcgPageOptions& o,
                                     const PrinterFrame& printer);
/// The page of the test recordings: rows 1..3, one column, 50 mm/s, gain option 0, no beat labels.
EcgPageInfo AddTestEcgPage(RichDocument& doc, TPacientInfo& exam, bool withHeader, bool album,
                           const PrinterFrame& printer);
/// The long-lead page: 3 rows (9 when LongLeadType is 2), one column, 25 mm/s, gain 0, no beat labels.
EcgPageInfo AddLongLeadPage(RichDocument& doc, TPacientInfo& exam, bool withHeader, bool album,
                            const PrinterFrame& printer);

}  // namespace veltrum::ui
