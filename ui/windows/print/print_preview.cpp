/*
 * Holds one composed report with its options and page layout, and composes it again when an option
 * changes. A handler stores its value in a field, then Prepare builds report_ from the database
 * and the fields, and Paginate lays it out and gives the pages to the view. Printing and saving
 * take report_ as it stands, so Prepare has to run before them. Code that moves the radios itself
 * blocks their signals, so one showing composes once. The view only borrows pages_ and is detached
 * before they are replaced or destroyed.
 */
#include "ui/windows/print/print_preview.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <system_error>

#include "archive/setup_keys.h"
#include "ui/document/rtf_writer.h"
#include "ui/document/style_sheet.h"
#include "ui/document/text_conversion.h"
#include "ui/report/compile_decision.h"
#include "ui/windows/print/appointment_cards.h"
#include "ui/windows/print/print_options.h"

namespace veltrum::ui {

const char* const kReportPrintTitle = "Велтрум-12. ЭКГ";
const char* const kAppointmentPrintTitle = "Велтрум-12. Направления";

namespace {

constexpr int kPanelWidth = 240;
constexpr int kMinimumWidth = 520;
constexpr int kKeyPrint50MmSek = 9;  // MSK_PRINT_ECG_50_MM_SEK

QStringList Items(std::initializer_list<const char*> texts) {
  QStringList out;
  for (const char* t : texts) out << QString::fromUtf8(t);
  return out;
}

// Sets a radio without its handler; true when the item changed.
bool SetQuietly(TRadioGroup* group, int index) {
  // Blocks the group's signals until the function returns. The result compares what the group
  // holds before and after, so setting the item already chosen gives false, and callers can leave
  // their stored value alone.
  const QSignalBlocker block(group);
  const int before = group->ItemIndex();
  group->SetItemIndex(index);
  return group->ItemIndex() != before;
}

}  // namespace

// Builds the controls and prepares no report: pages_ stays null until the first Prepare, Clear or
// card print calls Paginate.
TFPrintPreview::TFPrintPreview(TVeltrumECG_DB& db, MessageBoxes& boxes, std::string programDir, QWidget* parent)
    : Form(parent),
      db_(db),
      boxes_(boxes),
      programDir_(std::move(programDir)),
      printer_(QtPrintService::ToDefaultPrinter()) {
  setObjectName(QStringLiteral("FPrintPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр"));
  setWindowFlag(Qt::FramelessWindowHint);
  setMinimumWidth(kMinimumWidth);
  setWindowState(Qt::WindowMaximized);

  RVPrintPreview = new TRVPrintPreview(this);
  auto* panel = new QWidget(this);
  panel->setFixedWidth(kPanelWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(2);
  BtnSaveDecision = new QPushButton(QStringLiteral("Сохранить"), panel);
  BtnClose = new QPushButton(QStringLiteral("Закрыть"), panel);
  BtnPrint = new QPushButton(QStringLiteral("Печать"), panel);
  for (QPushButton* b : {BtnSaveDecision, BtnClose, BtnPrint}) {
    // Push buttons in a dialog are auto-default, so without this Enter pressed elsewhere in the
    // window could save or print.
    b->setAutoDefault(false);
    column->addWidget(b);
  }

  GrNavigation = new QGroupBox(QStringLiteral("Навигация по страницам"), panel);
  auto* nav = new QHBoxLayout(GrNavigation);
  BtnPrevPage = new QPushButton(QStringLiteral("◄"), GrNavigation);
  BtnNextPage = new QPushButton(QStringLiteral("►"), GrNavigation);
  LblPageNum = new QLabel(GrNavigation);
  LblPageNum->setAlignment(Qt::AlignCenter);
  for (QPushButton* b : {BtnPrevPage, BtnNextPage}) {
    b->setAutoDefault(false);
    b->setFixedWidth(30);
  }
  nav->addWidget(BtnPrevPage);
  nav->addWidget(LblPageNum, 1);
  nav->addWidget(BtnNextPage);
  column->addWidget(GrNavigation);

  // The panel fits a screen 768 pixels high: the short pairs stand side by side.
  GrPageOrientation = new TRadioGroup(QStringLiteral("Ориентация страницы"), Items({"Портретная", "Альбомная"}), panel,
                                      Qt::Horizontal);
  GrSpeed = new TRadioGroup(QStringLiteral("Скорость (развертка)"), Items({"25 мм/сек", "50 мм/сек"}), panel, Qt::Horizontal);
  GrScale = new TRadioGroup(QStringLiteral("Масштаб"), Items({"1mV = 1 см", "1mV = 0.5 см", "1mV = 2 см"}), panel);
  rgCSS_RR = new TRadioGroup(QStringLiteral("ЧСС/RR"), Items({"не печатать", "длит.RR", "ЧСС"}), panel);
  rgFilter = new TRadioGroup(QStringLiteral("Фильтр ЭКГ"), Items({"Включен", "Выключен"}), panel, Qt::Horizontal);
  GrDecisionPos = new TRadioGroup(QStringLiteral("Заключение"),
                                  Items({"Сразу после графиков", "На следующей странице", "не печатать"}), panel);
  GrSelectDecision = new TRadioGroup(QStringLiteral("Печатать"),
                                     Items({"Компьютерное заключение", "Врачебное заключение"}), panel);
  for (TRadioGroup* g : {GrPageOrientation, GrSpeed, GrScale, rgCSS_RR, rgFilter, GrDecisionPos, GrSelectDecision}) {
    // Item 0 of each group agrees with the initial value of its field: portrait, 25 mm/s, gain
    // option 0, no beat labels, filter on, conclusion right after the traces, computer conclusion.
    // A changed default has to be changed in both places.
    SetQuietly(g, 0);
    column->addWidget(g);
  }
  GrAlbum = new QGroupBox(panel);
  auto* album = new QVBoxLayout(GrAlbum);
  cbAlbum = new QCheckBox(QStringLiteral("Для альбома"), GrAlbum);
  LblAlbumNote = new QLabel(QStringLiteral("Не выводить фамилию и подпись врача"), GrAlbum);
  LblAlbumNote->setWordWrap(true);
  album->addWidget(cbAlbum);
  album->addWidget(LblAlbumNote);
  column->addWidget(GrAlbum);
  column->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(RVPrintPreview, 1);
  layout->addWidget(panel);

  connect(BtnSaveDecision, &QPushButton::clicked, this, [this] { BtnSaveDecisionClick(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
  connect(BtnPrevPage, &QPushButton::clicked, this, [this] { BtnPrevPageClick(); });
  connect(BtnNextPage, &QPushButton::clicked, this, [this] { BtnNextPageClick(); });
  ConnectOptions();
  FormCreate();
  ChangePage();
}

TFPrintPreview::~TFPrintPreview() {
  // The view is a child widget and outlives the members, which are destroyed right after this
  // body; without the call it would keep a pointer to destroyed pages.
  RVPrintPreview->SetPages(nullptr);
}

void TFPrintPreview::SetPrintService(std::unique_ptr<PrintService> service) {
  // A null service is ignored and the present one stays, because Paginate and the print methods
  // use printer_ without a check.
  if (service) printer_ = std::move(service);
}

// The opener is borrowed, not owned, so it has to live until it is replaced or the last save is
// done.
void TFPrintPreview::SetDocumentOpener(TDocumentOpener* opener) { opener_ = opener ? opener : &desktopOpener_; }

void TFPrintPreview::FormCreate() {
  PrintScaleIndex = 0;
  SetQuietly(GrScale, 0);
  DecisionNotPrinted = false;
}

void TFPrintPreview::ConnectOptions() {
  // The value is stored before _Reprepare runs, since Prepare composes from the fields and not
  // from the radios. Swapped, the pages would lag one choice behind the panel.
  const auto on = [this](TRadioGroup* g, auto store) {
    connect(g, &TRadioGroup::Clicked, this, [this, g, store] {
      store(g->ItemIndex());
      _Reprepare();
    });
  };
  on(GrPageOrientation, [this](int i) { orientation_ = i == 1 ? PageOrientation::Landscape : PageOrientation::Portrait; });
  on(GrSpeed, [this](int i) { PrintSpeed25 = i == 0; });
  on(GrScale, [this](int i) { PrintScaleIndex = i; });
  // A negative index counts as 0; cast straight to eight bits, -1 would become 255.
  on(rgCSS_RR, [this](int i) { PrintHrRrMode = static_cast<std::uint8_t>(i < 0 ? 0 : i); });
  on(rgFilter, [this](int i) { PrintFiltered = i == 0; });
  // One radio drives two flags: item 0 clears both, item 1 sets only the next page, item 2 sets
  // only "not printed". The two are never set together here.
  on(GrDecisionPos, [this](int i) {
    DecisionOnNextPage = i == 1;
    DecisionNotPrinted = i == 2;
  });
  on(GrSelectDecision, [this](int i) { PrintDoctorDecision = i == 1; });
  connect(cbAlbum, &QCheckBox::toggled, this, [this](bool checked) {
    ApplyAlbum(checked);
    _Reprepare();
  });
}

void TFPrintPreview::SetOrientation(PageOrientation o) {
  orientation_ = o;
  SetQuietly(GrPageOrientation, o == PageOrientation::Landscape ? 1 : 0);
}

// Every option the album forces shows the forced value and is disabled while it is checked, so the panel
// shows what the pages hold.
void TFPrintPreview::ApplyAlbum(bool checked) {
  // The kind's own limits are needed as well as the album's: a group is enabled only when the kind
  // allows it and the album is off. For kind 2 without the album the orientation can be changed,
  // but the conclusion position stays disabled.
  const OptionGroupsState groups = OptionGroupsOfKind(PrintKind);
  if (checked) {
    SetOrientation(PageOrientation::Landscape);
    PrintSpeed25 = true;
    SetQuietly(GrSpeed, 0);
    PrintScaleIndex = 0;
    SetQuietly(GrScale, 0);
    SetQuietly(GrDecisionPos, 1);
    DecisionOnNextPage = true;
    DecisionNotPrinted = false;
  } else {
    // Unchecking does not bring back the earlier choices: the page returns to portrait and the
    // conclusion to right after the traces, while speed and gain stay at the values the album set.
    SetOrientation(PageOrientation::Portrait);
    SetQuietly(GrDecisionPos, 0);
    DecisionOnNextPage = false;
    DecisionNotPrinted = false;
  }
  GrPageOrientation->setEnabled(groups.orientationEnabled && !checked);
  GrSpeed->setEnabled(groups.speedEnabled && !checked);
  GrScale->setEnabled(groups.scaleEnabled && !checked);
  GrDecisionPos->setEnabled(groups.decisionPosEnabled && !checked);
}

ReportOptions TFPrintPreview::CurrentOptions() const {
  ReportOptions o;
  o.orientation = orientation_;
  o.speed25 = PrintSpeed25;
  o.gainOption = PrintScaleIndex;
  o.hrRrMode = PrintHrRrMode;
  o.filtered = PrintFiltered;
  o.doctorDecision = PrintDoctorDecision;
  o.decisionOnNextPage = DecisionOnNextPage;
  o.decisionNotPrinted = DecisionNotPrinted;
  // The album has no field of its own; the check box is its only store, which is why SetOptions
  // and Prepare go to the box too.
  o.album = cbAlbum->isChecked();
  o.leadMask = PrintLeadMask;
  return o;
}

void TFPrintPreview::SetOptions(const ReportOptions& o) {
  {
    // Unblocked, the toggle would run its handler and prepare a report before the other options
    // are set.
    const QSignalBlocker block(cbAlbum);
    cbAlbum->setChecked(o.album);
  }
  ApplyAlbum(o.album);  // the album fixes the orientation, the speed, the gain and the conclusion position
  // With the album on, the caller's orientation, speed, gain and conclusion position are passed
  // over, and those from ApplyAlbum stand.
  if (!o.album) {
    SetOrientation(o.orientation);
    PrintSpeed25 = o.speed25;
    PrintScaleIndex = o.gainOption;
    SetQuietly(GrScale, o.gainOption);
    DecisionOnNextPage = o.decisionOnNextPage;
    // When the caller sets both flags, the next page wins: true and true are stored as true and
    // false, and the radio shows item 1.
    DecisionNotPrinted = o.decisionNotPrinted && !o.decisionOnNextPage;
    SetQuietly(GrDecisionPos, DecisionOnNextPage ? 1 : DecisionNotPrinted ? 2 : 0);
  }
  // Stands outside the branch because it serves both cases: it shows the caller's speed, or the 25
  // mm/s the album has just stored.
  SetQuietly(GrSpeed, PrintSpeed25 ? 0 : 1);
  PrintHrRrMode = static_cast<std::uint8_t>(o.hrRrMode);
  SetQuietly(rgCSS_RR, o.hrRrMode);
  PrintFiltered = o.filtered;
  SetQuietly(rgFilter, o.filtered ? 0 : 1);
  PrintDoctorDecision = o.doctorDecision;
  SetQuietly(GrSelectDecision, o.doctorDecision ? 1 : 0);
  PrintLeadMask = o.leadMask;
}

void TFPrintPreview::Prepare(std::uint8_t kind, bool speed25, bool doctorDecision, std::uint16_t leadMask) {
  // 1.1 The arguments are kept; the document starts empty.
  cleared_ = false;
  // The view lets go of the old pages before report_, from which they were laid out, is replaced.
  RVPrintPreview->SetPages(nullptr);
  PrintKind = kind;
  PrintSpeed25 = speed25;
  PrintDoctorDecision = doctorDecision;
  PrintLeadMask = leadMask;
  report_ = ComposedReport{};
  // 1.2 The speed and the conclusion position follow the arguments, without their handlers; the album
  // prints at 25 mm/s whatever the caller asked.
  const OptionGroupsState groups = OptionGroupsOfKind(kind);
  const bool album = cbAlbum->isChecked();
  if (album) PrintSpeed25 = true;
  GrSpeed->setVisible(groups.speedVisible);
  SetQuietly(GrSpeed, PrintSpeed25 ? 0 : 1);
  if (DecisionOnNextPage) {
    SetQuietly(GrDecisionPos, 1);
  } else if (DecisionNotPrinted) {
    SetQuietly(GrDecisionPos, 2);
  }
  // 1.3, 1.4 and 1.6: the caption line, the kind's contents, the signature line. Kinds 5 and 6 set the
  // printer's orientation, which stays so for the next reports.
  TPacientInfo& exam = db_.Pacient();
  // CurrentOptions is read only now, after the arguments are stored and the album has corrected
  // the speed; read earlier, it would compose with the previous report's values.
  report_ = ComposeReport(kind, exam, ReportSourcesOf(db_), BeatRowsOfAnalysis(), CurrentOptions(), *printer_);
  if (kind == kReportTestEcg || kind == kReportLongLead) orientation_ = report_.orientation;
  // 1.5 The groups the kind uses; the album keeps the orientation, the speed, the gain and the conclusion
  // position fixed.
  GrPageOrientation->setEnabled(groups.orientationEnabled && !album);
  GrSpeed->setEnabled(groups.speedEnabled && !album);
  GrScale->setEnabled(groups.scaleEnabled && !album);
  GrDecisionPos->setEnabled(groups.decisionPosEnabled && !album);
  // Comes after composing, which may have changed orientation_ for kinds 5 and 6, so the radio
  // shows the orientation of the pages.
  SetOrientation(orientation_);
  // 1.7
  Paginate();
}

// The order matters: the view is detached, the pages go, then the device they were laid out on is
// replaced. Destruction keeps it too, because pages_ is declared after layoutDevice_, and that
// after layoutSink_; keep the members in this order.
void TFPrintPreview::Paginate() {
  RVPrintPreview->SetPages(nullptr);
  pages_.reset();  // before the device it was laid out for
  const PrinterMetrics m = printer_->Metrics(report_.orientation);
  // A PDF writer on a memory buffer serves as the layout device, so paginating creates no file and
  // works without a printer.
  layoutDevice_ = std::make_unique<QPdfWriter>(&layoutSink_);
  // An available printer reporting 600 dpi gives a layout at 600; one that is unavailable or
  // reports 0 gives the PDF resolution.
  layoutDevice_->setResolution(m.available && m.dpiY > 0 ? m.dpiY : QtPrintService::kPdfDpi);
  pages_ = std::make_unique<Paginator>(report_.doc, PrintStyleSheet(), report_.orientation, kReportMargins,
                                       *layoutDevice_);
  RVPrintPreview->SetPages(pages_.get());
  ChangePage();
  RVPrintPreview->ZoomFullPage();
}

void TFPrintPreview::_Reprepare() {
  // After Clear the handlers still store their values, but nothing is composed until a caller runs
  // Prepare itself.
  if (!cleared_) Prepare(PrintKind, PrintSpeed25, PrintDoctorDecision, PrintLeadMask);
}

void TFPrintPreview::Clear() {
  cleared_ = true;
  report_ = ComposedReport{};
  // The fresh report would carry its own default orientation; this keeps the empty page in the one
  // the radio shows.
  report_.orientation = orientation_;
  Paginate();
}

void TFPrintPreview::ChangePage() {
  // On page 1 of 3 only the next button is enabled, on page 3 of 3 only the previous one, and with
  // a single page neither. Call it after any change of page or pages, as the label and buttons do
  // not follow by themselves.
  const int page = RVPrintPreview->CurrentPage(), pages = RVPrintPreview->PageCount();
  LblPageNum->setText(PageLabel(page, pages));
  BtnNextPage->setEnabled(page < pages);
  BtnPrevPage->setEnabled(page > 1);
}

void TFPrintPreview::BtnPrevPageClick() {
  // The bound is checked although the button is disabled on page 1, because the method is public
  // and can be called without the button.
  if (RVPrintPreview->CurrentPage() > 1) RVPrintPreview->SetCurrentPage(RVPrintPreview->CurrentPage() - 1);
  ChangePage();
}

void TFPrintPreview::BtnNextPageClick() {
  if (RVPrintPreview->CurrentPage() < RVPrintPreview->PageCount())
    RVPrintPreview->SetCurrentPage(RVPrintPreview->CurrentPage() + 1);
  ChangePage();
}

// Maximised at every showing, with a window manager and without one: without one the state alone
// leaves the window at its last normal size.
void TFPrintPreview::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Going on would reset the user's options through FormShow and compose the report
  // again.
  if (e->spontaneous()) return;
  if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  FormShow();
}

void TFPrintPreview::FormShow() {
  // Each radio set here would run its handler when its item changes: the values are stored as the
  // handlers would store them, and the report is prepared once at the end.
  if (SetQuietly(GrDecisionPos, 0)) {
    DecisionOnNextPage = false;
    DecisionNotPrinted = false;
  }
  if (const TFrECGView* view = workView_.FrMainECG) {
    // The cast relies on the values of ShowCSS_RR following the order of the radio's items: 0
    // nothing, 1 RR duration, 2 heart rate.
    if (SetQuietly(rgCSS_RR, static_cast<int>(view->ShowCSS_RR()))) PrintHrRrMode = static_cast<std::uint8_t>(rgCSS_RR->ItemIndex());
    if (SetQuietly(rgFilter, view->Filtered() ? 0 : 1)) PrintFiltered = rgFilter->ItemIndex() == 0;
  }
  // The choice passed to Prepare is replaced here. Without a doctor's conclusion the computer's is
  // forced and the group disabled; with one, the open tab decides, and a missing tab bar counts as
  // the computer tab.
  if (!db_.Pacient().DoctorDecision().empty()) {
    GrSelectDecision->setEnabled(true);
    const bool computerTab = !workView_.TabDecision || workView_.TabDecision->currentIndex() == 0;
    SetQuietly(GrSelectDecision, computerTab ? 0 : 1);
    PrintDoctorDecision = GrSelectDecision->ItemIndex() == 1;
  } else {
    GrSelectDecision->setEnabled(false);
    SetQuietly(GrSelectDecision, 0);
    PrintDoctorDecision = false;
  }
  // A nonzero setting selects item 1, which is 50 mm/s, so PrintSpeed25 becomes false.
  if (SetQuietly(GrSpeed, GetSetupKey(kKeyPrint50MmSek) ? 1 : 0)) PrintSpeed25 = GrSpeed->ItemIndex() == 0;
  if (SetQuietly(GrScale, 0)) PrintScaleIndex = 0;
  // "Для альбома" keeps its state between showings, and with it what it forces.
  if (cbAlbum->isChecked()) ApplyAlbum(true);
  _Reprepare();
}

std::optional<std::filesystem::path> TFPrintPreview::BtnSaveDecisionClick() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(programDir_) / "Decision";
  const QString folderText = QString::fromStdString(folder.string());
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The folder itself is tested, not the result of create_directories, which is also false when
  // the folder already exists. A plain file named Decision fails here as well.
  if (!fs::is_directory(folder, ec)) {
    boxes_.Show(BoxKind::Error, CannotCreateFolderText(folderText));
    return std::nullopt;
  }
  const TPacientInfo& exam = db_.Pacient();
  const QString name = SavedReportFileName(exam.PacientNum(), FromAnsi(exam.FIO()), cbAlbum->isChecked(),
                                           exam.InputDate(), PrintKind);
  const fs::path file = folder / name.toStdString();
  const QString fileText = QString::fromStdString(file.string());
  // Status 0 means written. On any other the user gets the reason, the question about opening is
  // skipped and no path is returned.
  if (const int s = SaveRtfFile(file, report_.doc, PrintStyleSheet(), report_.orientation); s != 0) {
    boxes_.Show(BoxKind::Error, NotSavedText(fileText, s));
    return std::nullopt;
  }
  // The answer does not alter the result: the path is returned after "No" too, and when no program
  // opens the file.
  if (boxes_.Show(BoxKind::Confirmation, SavedAskOpenText(fileText), BoxButtons::YesNo) == BoxResult::Yes)
    OpenSaved(fileText);
  return file;
}

void TFPrintPreview::OpenSaved(const QString& file) {
  if (!OpenForTheUser(*opener_, file, OpeningReportText())) boxes_.Show(BoxKind::Information, NoOpenerText(file));
}

PrintStatus TFPrintPreview::BtnPrintClick() {
  PrintJob job;
  job.title = QString::fromUtf8(kReportPrintTitle);
  job.copies = 1;
  job.collate = false;
  // Taken from the report and not from orientation_, so the job matches the orientation the pages
  // were laid out for.
  job.orientation = report_.orientation;
  job.margins = kReportMargins;
  const PrintStatus s = printer_->Print(report_.doc, PrintStyleSheet(), job);
  if (s != PrintStatus::Printed) boxes_.Show(BoxKind::Error, PrintStatusText(s));
  // The window closes after a failed print too, once the error has been shown; the caller learns
  // of the failure from the returned status.
  CloseWith(QDialog::Accepted);
  return s;
}

PrintStatus TFPrintPreview::PrintAppointmentCard(int pageCount) {
  // Also changes the stored orientation, so later reports start in portrait until it is set again.
  SetOrientation(PageOrientation::Portrait);
  report_ = ComposedReport{};
  report_.orientation = PageOrientation::Portrait;
  AppendAppointmentCards(report_.doc, FromAnsi(db_.OwnerOrganization()));
  Paginate();
  PrintJob job;
  job.title = QString::fromUtf8(kAppointmentPrintTitle);
  // The document holds a single page of four cards, and the page count becomes the number of
  // copies: 3 gives three sheets with 12 cards. The count is not checked here; the card dialog
  // passes 1..50.
  job.copies = pageCount;
  job.collate = false;
  job.orientation = PageOrientation::Portrait;
  job.margins = kReportMargins;
  const PrintStatus s = printer_->Print(report_.doc, PrintStyleSheet(), job);
  if (s != PrintStatus::Printed) boxes_.Show(BoxKind::Error, PrintStatusText(s));
  return s;
}

}  // namespace veltrum::ui
