#pragma once
// The print preview "Предварительный просмотр": prepares one printed report of the current examination
// (the kinds of ui/report/report_composer.h) in a hidden document for the print sheet, shows it page by
// page, lets the user change the print options (each change prepares the report again), prints it, and
// saves it as RTF in the folder Decision beside the program. The same window prints the referral cards.
//
// The arguments of the last Prepare and the options are kept by the window between showings; a print or
// a save without showing uses the options of the last showing. The printer's orientation is kept here too
// (portrait at start): the print service keeps none.
//
// Mended on purpose: the parts of the saved file's name taken from patient data cannot leave the folder
// (SafeFileNamePart), a failed write is told and asks nothing, and a file no program of the desktop opens
// is told with the place it was saved at.
#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QTabBar>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/paginator.h"
#include "ui/document/print_service.h"
#include "ui/report/report_composer.h"
#include "ui/trace/ecg_view.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/print/document_opener.h"
#include "ui/windows/print/print_preview_view.h"
#include "ui/windows/print/radio_group.h"

namespace veltrum::ui {

/// What the preview reads of the ECG work window when it is shown; null parts are left out (the options
/// they set keep their values).
struct TPrintWorkView {
  const TFrECGView* FrMainECG = nullptr;     ///< the main trace view: beat labels and filter
  const QTabBar* TabDecision = nullptr;      ///< the conclusion tabs: tab 0 is the computer conclusion
};

/// The print job's titles.
extern const char* const kReportPrintTitle;       ///< "Велтрум-12. ЭКГ"
extern const char* const kAppointmentPrintTitle;  ///< "Велтрум-12. Направления"

class TFPrintPreview : public Form {
  Q_OBJECT

 public:
  /// `programDir`: the folder beside which reports are saved (Decision inside it).
  TFPrintPreview(TVeltrumECG_DB& db, MessageBoxes& boxes, std::string programDir, QWidget* parent = nullptr);
  ~TFPrintPreview() override;

  void SetWorkView(const TPrintWorkView& view) { workView_ = view; }
  /// The printer (the default printer until set).
  void SetPrintService(std::unique_ptr<PrintService> service);
  PrintService& Printer() { return *printer_; }
  /// Who opens a saved report (the desktop until set; null restores it).
  void SetDocumentOpener(TDocumentOpener* opener);
  void SetProgramDir(std::string dir) { programDir_ = std::move(dir); }

  // The stored arguments and options.
  std::uint8_t PrintKind = 0;
  bool PrintSpeed25 = true;
  bool PrintDoctorDecision = false;
  std::uint16_t PrintLeadMask = kAllLeadsMask;
  int PrintScaleIndex = 0;
  std::uint8_t PrintHrRrMode = 0;
  bool PrintFiltered = true;
  bool DecisionOnNextPage = false;
  bool DecisionNotPrinted = false;

  PageOrientation Orientation() const { return orientation_; }
  /// The options the next preparation composes with (the stored values, the orientation, the album).
  ReportOptions CurrentOptions() const;
  /// Sets the stored options and their controls without their handlers and without preparing; the album
  /// check imposes its rules. For a caller that prepares and prints without showing (veltrum-tool).
  void SetOptions(const ReportOptions& o);

  /// Builds the document and the preview pages of report `kind` for the current examination.
  void Prepare(std::uint8_t kind, bool speed25, bool doctorDecision, std::uint16_t leadMask);
  /// Prepare with the stored arguments, in the current orientation; nothing after Clear.
  void _Reprepare();
  /// An empty document until the next Prepare: a showing or an option change prepares nothing, so the
  /// preview never shows a report prepared for another layout or examination.
  void Clear();
  bool Cleared() const { return cleared_; }
  /// The page label and the navigation buttons.
  void ChangePage();
  /// Completes what the caller prepared with the work window's view and the settings, then prepares once.
  void FormShow();

  /// Saves the document as RTF in Decision; the file written, none when it was not.
  std::optional<std::filesystem::path> BtnSaveDecisionClick();
  /// Prints the document (one copy, not collated, no page header) and closes the window; a status other
  /// than printed is told.
  PrintStatus BtnPrintClick();
  void BtnPrevPageClick();
  void BtnNextPageClick();
  /// Prints `pageCount` copies of the page of four referral cards (the document is replaced by it).
  PrintStatus PrintAppointmentCard(int pageCount);

  const RichDocument& Document() const { return report_.doc; }
  const ComposedReport& Report() const { return report_; }
  int PageCount() const { return RVPrintPreview->PageCount(); }
  int CurrentPage() const { return RVPrintPreview->CurrentPage(); }

  TRVPrintPreview* RVPrintPreview;
  QPushButton* BtnSaveDecision;
  QPushButton* BtnClose;
  QPushButton* BtnPrint;
  QGroupBox* GrNavigation;
  QPushButton* BtnPrevPage;
  QPushButton* BtnNextPage;
  QLabel* LblPageNum;
  TRadioGroup* GrPageOrientation;
  TRadioGroup* GrSpeed;
  TRadioGroup* GrScale;
  TRadioGroup* rgCSS_RR;
  TRadioGroup* rgFilter;
  TRadioGroup* GrDecisionPos;
  TRadioGroup* GrSelectDecision;
  QGroupBox* GrAlbum;
  QCheckBox* cbAlbum;
  QLabel* LblAlbumNote;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void ConnectOptions();
  /// The album's rules on the options and their radios, without their handlers and without preparing.
  void ApplyAlbum(bool checked);
  void SetOrientation(PageOrientation o);
  /// Lays out the document for pages at the print service's resolution and shows page 1 whole.
  void Paginate();
  /// The saved report given to the desktop's program for the user (OpenForTheUser): the note and the
  /// keyboard's return are the window's the user works in, this one when shown.
  void OpenSaved(const QString& file);

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  std::string programDir_;
  TPrintWorkView workView_;
  std::unique_ptr<PrintService> printer_;
  TDesktopDocumentOpener desktopOpener_;
  TDocumentOpener* opener_ = &desktopOpener_;
  PageOrientation orientation_ = PageOrientation::Portrait;
  bool cleared_ = false;
  ComposedReport report_;
  QBuffer layoutSink_;
  std::unique_ptr<QPdfWriter> layoutDevice_;
  std::unique_ptr<Paginator> pages_;
};

}  // namespace veltrum::ui
