/*
 * Runs the statistics window, from choosing a year to showing, printing and rebuilding its
 * statistics. Showing the form fills the year list, and choosing a year resets the dates, reads
 * the header with its names and drops the loaded flag. MakeReport then finds the year's file if
 * that flag is down, counts it under the filter of the boxes and renders the result, which is kept
 * in report_ for printing. Box changes made by code are written with signals blocked, so that the
 * handlers do not call themselves. A rebuild borrows the archive window's list and filter, puts
 * them back and shows the form's data anew.
 */
#include "ui/windows/statistics/statistic_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

#include "archive/debug_log.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "archive/setup_keys.h"
#include "ui/document/paginator.h"
#include "ui/document/qt_document.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

namespace {

/// Setting keys 5 (Nas.pr13, the area menu) and 6 (Nas.pr14, the doctor menu).
constexpr int kKeyAreaMenu = 5;
constexpr int kKeyDoctorMenu = 6;

// Created without a parent; the box gets the form as its owner when its layout is installed there.
QSpinBox* SpinBox(int min, int max) {
  auto* s = new QSpinBox;
  s->setRange(min, max);
  return s;
}

/// An age box: 0..99, 0 shown as a blank box.
QSpinBox* AgeBox() {
  QSpinBox* s = SpinBox(0, 99);
  s->setSpecialValueText(" ");
  return s;
}

QString AskAllFirst() {
  return "Вы выбрали режим сброса статистики!\rВ этом режиме будут стерта вся накопленная статистика\r"
         "и заново обработаны все ЭКГ хранящиеся в архиве!\rВы уверены что хотите произвести сброс статистики?";
}
QString AskAllSecond() {
  return "ВНИМАНИЕ!\rОбработка всего архива ЭКГ может занять\rдлительное время - до нескольких часов!!!\r"
         "Вы уверены что хотите произвести сброс статистики?";
}
QString AskYearFirst(const QString& year) {
  return "Вы выбрали режим сброса статистики!\rВ этом режиме будут стерта статистика за " + year + " год\r" +
         "и заново обработаны все ЭКГ за этот год!\r" + "Вы уверены что хотите произвести сброс статистики?";
}
QString AskYearSecond() {
  return "ВНИМАНИЕ!\rОбработка  может занять\rдлительное время - до нескольких часов!!!\r"
         "Вы уверены что хотите произвести сброс статистики?";
}

}  // namespace

// Lays the report out on a PDF printer of fixed resolution and A4 size, so the count does not
// depend on the default printer. Full-page mode puts the origin at the paper's corner, leaving the
// margins to the paginator.
int StatReportPageCount(const RichDocument& doc) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(QtPrintService::kPdfDpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(true);
  const PrintJob job = StatPrintJob();
  const Paginator pages(doc, StatReportStyleSheet(), job.orientation, job.margins, printer);
  return pages.PageCount();
}

// The boxes must exist before they are connected. The two table boxes start ticked exactly when
// their setting allows them.
TFStatistic::TFStatistic(TVeltrumECG_DB& db, TFKatalog& katalog, const RuleBase& rules, TFProgressControl& progress,
                         MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), katalog_(katalog), rules_(rules), progress_(progress), boxes_(boxes) {
  setObjectName("FStatistic");
  setWindowTitle("Статистика");
  BuildLayout();
  ConnectBoxes();
  // FormCreate.
  cbDoctorStat->setEnabled(GetSetupKey(kKeyDoctorMenu));
  cbDoctorStat->setChecked(cbDoctorStat->isEnabled());
  cbAreaStat->setEnabled(GetSetupKey(kKeyAreaMenu));
  cbAreaStat->setChecked(cbAreaStat->isEnabled());
  oldMaxAge = 0;
  eMinAge->setValue(0);
  eMaxAge->setValue(0);
}

void TFStatistic::BuildLayout() {
  cbStatYears = new QComboBox;
  eStartMonth = SpinBox(1, 12);
  eStartDay = SpinBox(1, 31);
  eEndMonth = SpinBox(1, 12);
  eEndDay = SpinBox(1, 31);
  rbAnyGender = new QRadioButton("Независимо от пола");
  rbMaleOnly = new QRadioButton("Только муж.");
  rbFemaleOnly = new QRadioButton("Только жен.");
  rbAnyGender->setChecked(true);
  cbDoctorStat = new QCheckBox("Выводить статистику по врачам");
  cbAreaStat = new QCheckBox("Выводить статистику по участкам");
  eMinAge = AgeBox();
  eMaxAge = AgeBox();
  aCalcStat = new QAction("Вывести статистику (F12)", this);
  aCalcStat->setShortcut(Qt::Key_F12);
  aPrint = new QAction("Печать (F1)", this);
  aPrint->setShortcut(Qt::Key_F1);
  // The form has no menu, so the actions are attached to the form itself; without that F12 and F1
  // would do nothing.
  addAction(aCalcStat);
  addAction(aPrint);
  // The button borrows just the action's text. ConnectBoxes makes its click trigger the action, so
  // key and button take the same path.
  BtnCalcStat = new QPushButton(aCalcStat->text());
  BtnCatalog = new QPushButton(aPrint->text());
  BtnCancel = new QPushButton("Закрыть");
  BtnReset = new QPushButton("Пересчет всей статистики");
  BtnResetByYear = new QPushButton("Пересчет статистики за выбранный год");
  BtnReload = new QPushButton("Только взять из архива");
  BtnReloadByYear = new QPushButton("Только взять из архива за выбранный год");
  Memo = new QTextEdit;
  Memo->setReadOnly(true);
  // A fixed width keeps the line breaks when the window is resized. MakeReport gives the document
  // the same width after rendering.
  Memo->setLineWrapMode(QTextEdit::FixedPixelWidth);
  Memo->setLineWrapColumnOrWidth(kStatReportTextWidth);

  auto* filter = new QGridLayout;
  filter->addWidget(new QLabel("За какой год смотреть статистику "), 0, 0, 1, 2);
  filter->addWidget(cbStatYears, 0, 2);
  filter->addWidget(new QLabel("Начиная с :"), 1, 0, 1, 2);
  filter->addWidget(eStartMonth, 1, 2);
  filter->addWidget(eStartDay, 1, 4);
  filter->addWidget(new QLabel("Заканчивая :"), 2, 0, 1, 2);
  filter->addWidget(eEndMonth, 2, 2);
  filter->addWidget(eEndDay, 2, 4);
  auto* gender = new QVBoxLayout;
  gender->addWidget(rbAnyGender);
  gender->addWidget(rbMaleOnly);
  gender->addWidget(rbFemaleOnly);
  filter->addLayout(gender, 0, 5, 3, 1);
  filter->addWidget(cbDoctorStat, 0, 6, 1, 4);
  filter->addWidget(cbAreaStat, 1, 6, 1, 4);
  filter->addWidget(new QLabel("Возростная группа от "), 2, 6);
  filter->addWidget(eMinAge, 2, 7);
  filter->addWidget(new QLabel(" до "), 2, 8);
  filter->addWidget(eMaxAge, 2, 9);
  filter->setColumnStretch(10, 1);

  auto* actions = new QHBoxLayout;
  for (QPushButton* b : {BtnCalcStat, BtnCatalog, BtnCancel}) actions->addWidget(b);
  actions->addStretch();
  auto* rebuilds = new QGridLayout;
  rebuilds->addWidget(BtnReset, 0, 0);
  rebuilds->addWidget(BtnResetByYear, 0, 1);
  rebuilds->addWidget(BtnReload, 1, 0);
  rebuilds->addWidget(BtnReloadByYear, 1, 1);
  actions->addLayout(rebuilds);

  auto* root = new QVBoxLayout(this);
  root->addLayout(filter);
  root->addLayout(actions);
  root->addWidget(Memo, 1);
  resize(1000, 720);
}

// A date box passes the rule for its own field to DateBoxChanged. The year box also signals when
// code changes its index, which FillYears has to hold back.
void TFStatistic::ConnectBoxes() {
  connect(cbStatYears, &QComboBox::currentIndexChanged, this, [this] { cbStatYearsChange(); });
  connect(eStartMonth, &QSpinBox::valueChanged, this, [this] { DateBoxChanged(&StartMonthChanged); });
  connect(eEndMonth, &QSpinBox::valueChanged, this, [this] { DateBoxChanged(&EndMonthChanged); });
  connect(eStartDay, &QSpinBox::valueChanged, this, [this] { DateBoxChanged(&StartDayChanged); });
  connect(eEndDay, &QSpinBox::valueChanged, this, [this] { DateBoxChanged(&EndDayChanged); });
  connect(eMinAge, &QSpinBox::valueChanged, this, [this] { eMinAgeChange(); });
  connect(eMaxAge, &QSpinBox::valueChanged, this, [this] { eMaxAgeChange(); });
  connect(aCalcStat, &QAction::triggered, this, [this] { MakeReport(); });
  connect(aPrint, &QAction::triggered, this, [this] { aPrintExecute(); });
  connect(BtnCalcStat, &QPushButton::clicked, aCalcStat, &QAction::trigger);
  connect(BtnCatalog, &QPushButton::clicked, aPrint, &QAction::trigger);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  // The second argument becomes FOnlygetfromArch: false for the two recalculating buttons, true
  // for the two that only take from the archive.
  connect(BtnReset, &QPushButton::clicked, this, [this] { RebuildClicked(TStatRebuildKind::All, false); });
  connect(BtnResetByYear, &QPushButton::clicked, this, [this] { RebuildClicked(TStatRebuildKind::Year, false); });
  connect(BtnReload, &QPushButton::clicked, this, [this] { RebuildClicked(TStatRebuildKind::All, true); });
  connect(BtnReloadByYear, &QPushButton::clicked, this, [this] { RebuildClicked(TStatRebuildKind::Year, true); });
}

void TFStatistic::AddStatInfo(const TStatExam& exam) {
  TStatEntry e;
  e.ExamDate = exam.ExamDate;
  e.BirthYear = exam.BirthYear;
  e.Gender = exam.Gender;
  e.Area = exam.Area;
  e.Doctor = exam.Doctor;
  // The examination numbers its codes from 1 and the entry from 0, so code 1 goes to place 0 and
  // code 10 to place 9.
  for (int k = 1; k <= 10; ++k) e.ResultCodes[static_cast<std::size_t>(k - 1)] = exam.ResultCodes[k];
  // The namespace is needed: the bare name would find this method instead of the free function
  // that stores the entry.
  veltrum::AddStatInfo(db_.DBPath(), e);
}

// Qt calls this whenever the form is shown, so the years and the report are read again each time
// and not just once after construction.
void TFStatistic::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  FormShow();
}

// Also called directly at the end of a rebuild, when the form is already visible and no show event
// comes.
void TFStatistic::FormShow() {
  auto follow = [](QCheckBox* box, bool setting) {
    // A box is touched only when its setting has changed since the last showing. A box the user
    // has unticked thus stays unticked while the setting remains on.
    if (box->isEnabled() == setting) return;
    box->setEnabled(setting);
    box->setChecked(setting);
  };
  follow(cbDoctorStat, GetSetupKey(kKeyDoctorMenu));
  follow(cbAreaStat, GetSetupKey(kKeyAreaMenu));
  rbAnyGender->setChecked(true);
  FillYears();
  MakeReport();
}

// Builds the list from the headers of the files and not from their names, leaving out a file whose
// header cannot be read. With no years the box stays empty, its index is -1, and the handlers that
// need a year return at once.
void TFStatistic::FillYears() {
  FlagStatLoaded_ = false;
  QStringList years;
  for (const auto& file : StatFilesIn(db_.DBPath())) {
    // A file shorter than its header names no year (it would only fail to read).
    if (GetFileSize64(file) < kStatCaptionSize) continue;
    TStatCaption c;
    if (ReadStatCaption(file, c) == 0) years << QString::number(c.StatYear);
  }
  // Sorted as text, which matches the order of numbers as long as the years have the same number
  // of digits. The last one is then the latest and gets selected.
  years.sort();
  {
    // Clearing and filling would each signal a new index. Blocking them leaves a single call of
    // cbStatYearsChange, made below once the list is complete.
    const QSignalBlocker block(cbStatYears);
    cbStatYears->clear();
    cbStatYears->addItems(years);
    if (!years.isEmpty()) cbStatYears->setCurrentIndex(static_cast<int>(years.size()) - 1);
    cbStatYears->setMaxVisibleItems(std::min(static_cast<int>(years.size()), 15));
  }
  cbStatYearsChange();
}

// The day limits are part of the snapshot because the date rules can change them together with the
// days.
TStatDateBoxes TFStatistic::DateBoxes() const {
  TStatDateBoxes b;
  b.Year = YearText().toInt();
  b.StartMonth = eStartMonth->value();
  b.StartDay = eStartDay->value();
  b.StartDayMax = eStartDay->maximum();
  b.EndMonth = eEndMonth->value();
  b.EndDay = eEndDay->value();
  b.EndDayMax = eEndDay->maximum();
  return b;
}

void TFStatistic::SetDateBoxes(const TStatDateBoxes& b) {
  // Without the blockers, each write would start DateBoxChanged again while the boxes are half
  // updated.
  const QSignalBlocker b1(eStartMonth), b2(eStartDay), b3(eEndMonth), b4(eEndDay);
  eStartMonth->setValue(b.StartMonth);
  eEndMonth->setValue(b.EndMonth);
  // The limit goes in before the day, since a spin box cuts a value down to its current maximum:
  // moving from a limit of 28 to 31 in the other order would turn day 31 into 28.
  eStartDay->setMaximum(b.StartDayMax);
  eStartDay->setValue(b.StartDay);
  eEndDay->setMaximum(b.EndDayMax);
  eEndDay->setValue(b.EndDay);
}

// Reads the boxes, lets the rule correct the copy and writes everything back, so one changed month
// can move its day and the day's limit in a single step.
void TFStatistic::DateBoxChanged(void (*rule)(TStatDateBoxes&)) {
  TStatDateBoxes b = DateBoxes();
  rule(b);
  SetDateBoxes(b);
}

// Sets the period to the whole year. The month rules are called by hand on the copy, because
// SetDateBoxes writes with signals blocked and would not start them.
void TFStatistic::cbStatYearsChange() {
  if (cbStatYears->currentIndex() < 0) return;
  TStatDateBoxes b = DateBoxes();
  b.StartMonth = 1;
  StartMonthChanged(b);
  b.EndMonth = 12;
  EndMonthChanged(b);
  SetDateBoxes(b);
  LoadYearCaption(YearText());
  eStartMonth->setFocus();
}

// Slot numbers belong to one year's header, so both name lists must be rebuilt together with it;
// old lists would put names to the wrong counts. The records wait until MakeReport finds the flag
// down.
void TFStatistic::LoadYearCaption(const QString& year) {
  FlagStatLoaded_ = false;
  LoadedCaption = {};
  ReadStatCaption(StatFileOfYear(db_.DBPath(), year.toInt()), LoadedCaption);
  lAreas = StatNameList(LoadedCaption.Area);
  lDoctors = StatNameList(LoadedCaption.Doctor);
}

// The records stay in their file and every report reads them by records, so that a year's file of any
// size is counted in bounded memory.
void TFStatistic::LoadYearStatistic(const QString& year) {
  LoadedFile_ = StatFileOfYear(db_.DBPath(), year.toInt());
  const std::int64_t size = GetFileSize64(LoadedFile_);
  LoadedRecordCount_ = StatRecordCount(size);
  // A file without a single record counts as not loaded, and MakeReport then stops before
  // counting.
  FlagStatLoaded_ = LoadedRecordCount_ > 0;
}

// The rule sees both ages and the previous maximum, but only the minimum is written back.
void TFStatistic::eMinAgeChange() {
  TStatAgeBoxes b{eMinAge->value(), eMaxAge->value(), oldMaxAge};
  MinAgeChanged(b);
  const QSignalBlocker block(eMinAge);
  eMinAge->setValue(b.Min);
}

void TFStatistic::eMaxAgeChange() {
  TStatAgeBoxes b{eMinAge->value(), eMaxAge->value(), oldMaxAge};
  MaxAgeChanged(b);
  // The remembered maximum is stored for the next change, when the rule needs it to compare with
  // the new value.
  oldMaxAge = b.OldMax;
  const QSignalBlocker block(eMaxAge);
  eMaxAge->setValue(b.Max);
}

// The loaded flag saves looking up the file again when just the filter has changed; the records
// themselves are counted anew for every report that gets that far.
void TFStatistic::MakeReport() {
  if (cbStatYears->currentIndex() < 0) return;
  // 1.
  if (!FlagStatLoaded_) LoadYearStatistic(YearText());
  if (!FlagStatLoaded_) return;
  // 2.
  eMinAgeChange();
  eMaxAgeChange();
  // A maximum of 0 is no limit, so 60 and 0 pass, while 60 and 40 end here with the warning.
  if (eMaxAge->value() > 0 && eMaxAge->value() < eMinAge->value()) {
    boxes_.Show(BoxKind::Warning, "Минимальный возраст не может превышать максимальный!");
    return;
  }
  // 3.
  const int year = YearText().toInt();
  TStatFilter f;
  f.TodayYear = CurrentYear();
  f.MinAge = eMinAge->value();
  f.MaxAge = eMaxAge->value();
  f.Gender = rbMaleOnly->isChecked()    ? TStatGender::MaleOnly
             : rbFemaleOnly->isChecked() ? TStatGender::FemaleOnly
                                         : TStatGender::Any;
  f.D1 = StatReportDate(year, eStartMonth->value(), eStartDay->value());
  f.D2 = StatReportDate(year, eEndMonth->value(), eEndDay->value());
  if (f.D1 > f.D2) {
    boxes_.Show(BoxKind::Information, "Начальная дата не может быть больше конечной!");
    eStartMonth->setFocus();
  }
  // 4 .. 7.
  TStatReportInput in;
  in.LongCaption = Startup().LongCaption;
  in.YearText = YearText().toStdString();
  in.Filter = f;
  // A result other than 0 drops the loaded flag, so the next report looks the file up afresh
  // instead of relying on the earlier size.
  if (CountStatFileFindings(LoadedFile_, f, rules_, in.Count) != 0) {
    FlagStatLoaded_ = false;
    return;
  }
  in.Areas = lAreas;
  in.Doctors = lDoctors;
  in.AreaTable = cbAreaStat->isChecked();
  in.DoctorTable = cbDoctorStat->isChecked();
  in.Rules = &rules_;
  // Kept as a member because printing needs the document itself; the text box holds a rendering of
  // it.
  report_ = StatReportDocument(in);
  RenderToQTextDocument(report_, StatReportStyleSheet(), *Memo->document());
  Memo->document()->setTextWidth(kStatReportTextWidth);
}

// The report is made again first, so that boxes changed since the last one are taken into the
// print. An empty document ends it without a question.
void TFStatistic::aPrintExecute(PrintService* printer) {
  MakeReport();
  if (report_.IsEmpty()) return;
  const int pages = StatReportPageCount(report_);
  if (boxes_.Show(BoxKind::Confirmation, StatPrintQuestion(pages), BoxButtons::YesNo) != BoxResult::Yes) return;
  // Owns the default printer's service until the function returns. A service passed in by the
  // caller is used but not owned.
  std::unique_ptr<QtPrintService> own;
  if (!printer) {
    own = QtPrintService::ToDefaultPrinter();
    printer = own.get();
  }
  const PrintStatus st = printer->Print(report_, StatReportStyleSheet(), StatPrintJob());
  if (st != PrintStatus::Printed) boxes_.Show(BoxKind::Error, PrintStatusText(st));
}

// A rebuild lets events through while it runs, so a click could start a second one. The actions
// are disabled along with the buttons because their shortcuts would still work.
void TFStatistic::SetRebuildControlsEnabled(bool on) {
  for (QAction* a : {aPrint, aCalcStat}) a->setEnabled(on);
  for (QPushButton* b : {BtnCalcStat, BtnCatalog, BtnCancel, BtnReset, BtnResetByYear, BtnReload, BtnReloadByYear})
    b->setEnabled(on);
}

// Both questions need a Yes; a No to the first skips the second. Any other answer counts as a
// refusal.
bool TFStatistic::AskRebuild(TStatRebuildKind kind) {
  const bool all = kind == TStatRebuildKind::All;
  if (boxes_.Show(BoxKind::Confirmation, all ? AskAllFirst() : AskYearFirst(YearText()), BoxButtons::YesNo) !=
      BoxResult::Yes)
    return false;
  return boxes_.Show(BoxKind::Warning, all ? AskAllSecond() : AskYearSecond(), BoxButtons::YesNo) == BoxResult::Yes;
}

void TFStatistic::RebuildClicked(TStatRebuildKind kind, bool onlyFromArchive) {
  if (!AskRebuild(kind)) return;
  FOnlygetfromArch = onlyFromArchive;
  RunRebuild(kind);
}

// Gives the rebuild its ways to show progress and keep the window alive. The functions hold
// pointers to this form and must not be called after it is gone.
TStatRebuildCalls TFStatistic::RebuildCalls() {
  TStatRebuildCalls c;
  c.Processing = [this] {
    // An assigned ecgWork_ takes precedence over the common service.
    if (ecgWork_ != nullptr) ecgWork_->Processing();
    else services::Processing();
  };
  c.ClearDebugView = [] { FDebug().ClearOnlyView(); };
  c.ProcessMessages = [] { QCoreApplication::processEvents(); };
  c.ProgressShow = [this](int last) {
    // A last position below 0 is raised to 0, so the range never runs backwards: -1 gives 0 to 0.
    progress_.ProgressBar->setRange(0, std::max(0, last));
    progress_.ProgressBar->setValue(0);
    progress_.LblCount->clear();
    progress_.ShowCentred();
  };
  c.ProgressStep = [this](int position, const std::string& label) {
    progress_.ProgressBar->setValue(position);
    progress_.LblCount->setText(FromAnsi(label));
  };
  c.ProgressClose = [this] { progress_.CloseWith(QDialog::Accepted); };
  c.Now = Clock;
  return c;
}

void TFStatistic::RunRebuild(TStatRebuildKind kind) {
  // Rebuilding everything needs no selected year; rebuilding one year does.
  if (kind == TStatRebuildKind::Year && cbStatYears->currentIndex() < 0) return;
  // Read once before the work starts: the year box stays enabled while events are processed, and a
  // new choice there must not change which year is rebuilt.
  const int year = YearText().toInt();
  // Both rebuilds walk the archive as it holds it now, not as the archive window last read it: other
  // programs store meanwhile. A list that cannot be read now (told) rebuilds nothing, since a rebuild
  // replaces the statistics with what it walks.
  if (!katalog_.ReadList()) return;
  SetRebuildControlsEnabled(false);
  // Both rebuilds walk the whole archive (a year the whole year): the archive window's filter, its findings
  // included, is put aside and back afterwards, whatever happens.
  katalog_.StoreFilter();
  // The findings are copied apart from the stored filter and must be taken before SetResults
  // empties them.
  const TResults results = katalog_.Cat.Results();
  katalog_.ClearFilter();
  katalog_.Cat.SetResults({});
  // Both handlers end in a message, so control reaches the lines below after a failure too. An
  // exception that got past them would leave the archive window without its filter and the buttons
  // disabled.
  try {
    if (kind == TStatRebuildKind::All) RecalcAll(db_, katalog_.Cat, FOnlygetfromArch, RebuildCalls());
    else RecalcYear(db_, katalog_.Cat, year, FOnlygetfromArch, RebuildCalls());
  } catch (const std::exception& e) {
    boxes_.Show(BoxKind::Error, FromAnsi(e.what()));
  } catch (...) {
    boxes_.Show(BoxKind::Error, "Пересчет статистики прерван");
  }
  katalog_.Cat.SetResults(results);
  katalog_.RestoreFilter();
  SetRebuildControlsEnabled(true);
  // The rebuild may have changed the year files, so the list, the names and the report are read
  // again. This selects the latest year, even if another one was rebuilt.
  FormShow();
}

}  // namespace veltrum::ui
