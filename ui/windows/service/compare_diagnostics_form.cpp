/*
 * Runs the batch from a dialog and collects what it says in a report window. StartCompare empties
 * the report, packs callbacks for closing the dialog, moving the progress bar and adding lines
 * into one object, and hands it with the edits' texts to CompareDiagnostics; a refusal puts the
 * focus back on an edit, any other outcome goes on to ShowReport. The report keeps its lines
 * twice, as 1251 bytes for printing and as Unicode in the memo, and the two must change together.
 * PrepareCompare has to run before the dialog is shown, since it connects the start button.
 */
#include "ui/windows/service/compare_diagnostics_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

#include "archive/analysis_globals.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

namespace {

const QString kCaption = QStringLiteral("Сравнение диагностики");

}  // namespace

StyleSheet CompareReportStyleSheet() {
  return FixedLinesStyleSheet(10);
}

RichDocument CompareReportDocument(const std::vector<std::string>& lines) {
  RichDocument doc;
  for (const std::string& line : lines) doc.NewLine(FromAnsi(line), 0, 0);
  return doc;
}

// The callbacks hold the window by reference, so it must outlive the returned object. Begin and
// End form a pair: Begin pushes a cursor onto Qt's override stack and End pops one, so a Begin
// without its End leaves the wait cursor over the whole application.
TCompareProgress ProgressOf(TFProgressControl& window) {
  TCompareProgress p;
  p.Begin = [&window](int first, int last) {
    window.ProgressBar->setRange(first, last);
    window.ProgressBar->setValue(first);
    window.ShowCentred();
    QApplication::setOverrideCursor(Qt::WaitCursor);
  };
  p.Step = [&window](int n) {
    window.ProgressBar->setValue(n);
    window.LblCount->setText(QString::number(n));
    // Repaints go through, so the bar and the count move, while mouse and key events stay queued:
    // a second click on the start button can't begin another run inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  p.End = [&window] {
    QApplication::restoreOverrideCursor();
    window.hide();
  };
  return p;
}

// ---- TForm11

TForm11::TForm11(MessageBoxes& boxes, QWidget* parent)
    : Form(parent),
      mmo(new QTextEdit(this)),
      Button1(new QPushButton(QStringLiteral("Печать"), this)),
      Button2(new QPushButton(QStringLiteral("Выход"), this)),
      boxes_(boxes) {
  setWindowTitle(kCaption);
  mmo->setReadOnly(true);
  mmo->setLineWrapMode(QTextEdit::NoWrap);
  mmo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(mmo, 1);
  for (QPushButton* b : {Button1, Button2}) b->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Print(); });
  connect(Button2, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  resize(640, 480);
}

void TForm11::AddLine(const std::string& line) {
  QTextCursor c(mmo->document());
  c.movePosition(QTextCursor::End);
  // A fresh document already holds one paragraph, so a break before the first line would leave a
  // blank row on top. The test is on lines_ and not on the memo's text, so an empty first line
  // counts as a line too.
  if (!lines_.empty()) c.insertBlock();
  c.insertText(FromAnsi(line));
  lines_.push_back(line);
}

void TForm11::Clear() {
  mmo->clear();
  // Lines left here would be printed again, and would make the next AddLine open with a blank
  // paragraph.
  lines_.clear();
}

PrintStatus TForm11::Print(PrintService* printer) {
  // Keeps the default printer alive until the job is done; a printer passed in stays the caller's.
  std::unique_ptr<QtPrintService> own;
  if (!printer) {
    own = QtPrintService::ToDefaultPrinter();
    printer = own.get();
  }
  PrintJob job;
  job.title = QStringLiteral(" ");
  const PrintStatus st = printer->Print(CompareReportDocument(lines_), CompareReportStyleSheet(), job);
  if (st != PrintStatus::Printed) boxes_.Show(BoxKind::Error, PrintStatusText(st));
  return st;
}

// ---- TForm3

TForm3::TForm3(TVeltrumECG_DB& db, const RuleBase& rules, TECGWorkWindow& ecgWork, TFProgressControl& progress,
               MessageBoxes& boxes, QWidget* parent)
    : Form(parent),
      Label1(new QLabel(QStringLiteral("  Предыдущий файл"), this)),
      Label2(new QLabel(QStringLiteral("  Файл результата"), this)),
      Label3(new QLabel(QStringLiteral("С  "), this)),
      Label4(new QLabel(QStringLiteral("По"), this)),
      Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)),
      Edit3(new QLineEdit(this)),
      Edit4(new QLineEdit(this)),
      Button1(new QPushButton(QStringLiteral("Начать сравнение"), this)),
      db_(db),
      rules_(rules),
      ecgWork_(ecgWork),
      progress_(progress),
      boxes_(boxes) {
  setWindowTitle(kCaption);
  ShowReport = [this] {
    // report_ is read when the call comes, so SetReport may follow the constructor.
    if (report_) report_->ShowModal();
  };
  auto* names = new QGridLayout;
  names->addWidget(Label1, 0, 0);
  names->addWidget(Label2, 0, 1);
  names->addWidget(Edit1, 1, 0);
  names->addWidget(Edit2, 1, 1);
  auto* range = new QHBoxLayout;
  range->addWidget(Label3);
  range->addWidget(Edit3);
  range->addWidget(Label4);
  range->addWidget(Edit4);
  range->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(names);
  layout->addLayout(range);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  Button1->setAutoDefault(false);
  resize(360, 150);
}

void TForm3::PrepareCompare() {
  // With both names equal, a run without failures replaces the file it compared with.
  Edit1->setText(QStringLiteral("z"));
  Edit2->setText(QStringLiteral("z"));
  Edit3->setText(QStringLiteral("1"));
  Edit4->setText(QString::number(db_.DBSize()));
  // This method runs at every opening of the dialog, the connection is made once: a second one
  // would start the batch twice on one click.
  if (!armed_) connect(Button1, &QPushButton::clicked, this, [this] { StartCompare(); });
  armed_ = true;
}

TCompareFields TForm3::Fields() const { return {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}; }

QLineEdit* TForm3::FieldEdit(TCompareField f) const {
  switch (f) {
    case TCompareField::Prev: return Edit1;
    case TCompareField::New: return Edit2;
    case TCompareField::First: return Edit3;
    case TCompareField::Last: return Edit4;
  }
  // Reached only by a value outside the enumeration.
  return Edit1;
}

TCompareOutcome TForm3::StartCompare() {
  if (report_) report_->Clear();
  TCompareDiagnosticsIo io{ecgWork_,
                           boxes_,
                           [this] { CloseWith(QDialog::Accepted); },
                           ProgressOf(progress_),
                           [this](const std::string& line) {
                             // The report is optional: without one the batch still runs and its
                             // lines are dropped.
                             if (report_) report_->AddLine(line);
                           },
                           [this] {
                             if (report_) report_->Clear();
                           }};
  const TCompareOutcome out = CompareDiagnostics(db_, rules_, Fields(), io);
  if (out.Refused) {
    QLineEdit* e = FieldEdit(out.Focus);
    e->setFocus();
    // With the text selected, the next key typed replaces the refused entry.
    e->selectAll();
    return out;
  }
  if (ShowReport) ShowReport();
  return out;
}

void CompareDiagnostic(TForm3& dialog) {
  Glob().ProcessMode = 6;
  dialog.PrepareCompare();
  dialog.ShowModal();
}

}  // namespace veltrum::ui
