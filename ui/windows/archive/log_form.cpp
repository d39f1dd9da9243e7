/*
 * Shows and prints a journal of examinations for a range of dates. Each showing has the archive
 * window read its list again, then builds one TJournal from that window's catalogue; changing a
 * date rebuilds it from the list already read. The same stored journal feeds the two text views,
 * the window's size and the printout, so paper matches the screen. Header and list are separate
 * documents under one style sheet, and their columns line up because both views scroll sideways
 * together.
 */
#include "ui/windows/archive/log_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "archive/glob.h"
#include "archive/setup_keys.h"
#include "platform/codepage.h"
#include "ui/document/qt_document.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/qt_russian.h"

namespace veltrum::ui {

namespace {

/// Setting key 4, "№ полиса мед. страхования вводить".
constexpr int kKeyPolicy = 4;

// The time of day in d is dropped, and FromQDate gives back a bare date.
QDate ToQDate(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  return QDate(y, m, day);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

constexpr int kTablePara = 0, kWrappedPara = 1;
/// The caption, the organisation and the title come before the column headings.
constexpr std::size_t kFreeHeaderLines = 3;

RichDocument LinesDocument(const std::vector<std::string>& lines, std::size_t wrapped = 0) {
  RichDocument doc;
  for (std::size_t i = 0; i < lines.size(); ++i) doc.NewLine(FromAnsi(lines[i]), 0, i < wrapped ? kWrappedPara : kTablePara);
  return doc;
}

}  // namespace

StyleSheet JournalStyleSheet() {
  StyleSheet s = FixedLinesStyleSheet(12);
  // A copy, not a reference: push_back below may move the styles. The added style has to land at
  // index kWrappedPara, which LinesDocument uses by number.
  ParaStyle wrapped = s.paraStyles[kTablePara];
  wrapped.name = "Wrap";
  wrapped.noWrap = false;
  s.paraStyles.push_back(wrapped);
  return s;
}

RichDocument JournalHeaderDocument(const TJournal& j) { return LinesDocument(j.Header, kFreeHeaderLines); }
RichDocument JournalListDocument(const TJournal& j) { return LinesDocument(j.List); }

PrintJob JournalPrintJob(const RichDocument* header) {
  PrintJob job;
  job.title = "Журнал регистрации";
  job.copies = 1;
  job.collate = false;
  job.grayScale = true;
  job.orientation = PageOrientation::Portrait;
  job.margins = kPrintableMargins;
  // Just the pointer is kept, so the header document must outlive the print call; PrintJournal
  // holds it in a local for that long.
  job.header = header;
  return job;
}

PrintStatus PrintJournal(PrintService& printer, const TJournal& j) {
  const RichDocument header = JournalHeaderDocument(j);
  return printer.Print(JournalListDocument(j), JournalStyleSheet(), JournalPrintJob(&header));
}

TJournalHeader JournalHeaderOf(TVeltrumECG_DB& db) {
  // The organisation goes through OemToAnsiStr because LinesDocument later decodes the journal's
  // lines as ANSI.
  return {Startup().ShortCaption, OemToAnsiStr(Kod0ToStr(db.Na().Kod2()).Str()),
          GetSetupKey(kKeyPolicy)};
}

TFLog::TFLog(TVeltrumECG_DB& db, TFKatalog& katalog, MessageBoxes* boxes, QWidget* parent)
    : Form(parent), db_(db), katalog_(katalog), boxes_(boxes) {
  setObjectName("FLog");
  setWindowTitle("Журнал регистрации");
  auto* top = new QHBoxLayout;
  eStartDate = new QDateEdit;
  eEndDate = new QDateEdit;
  for (QDateEdit* e : {eStartDate, eEndDate}) {
    e->setDisplayFormat("dd.MM.yyyy");
    e->setCalendarPopup(true);
    UseRussianCalendar(*e);
  }
  BtnPrint = new QPushButton("Печать (F1)");
  BtnCancel = new QPushButton("Закрыть");
  // Enter in the date edits confirms the date only: printing is F1 or a click.
  for (QPushButton* b : {BtnPrint, BtnCancel}) b->setAutoDefault(false);
  top->addWidget(new QLabel("С какой даты "));
  top->addWidget(eStartDate);
  top->addWidget(new QLabel(" По какую дату "));
  top->addWidget(eEndDate);
  top->addWidget(BtnPrint);
  top->addWidget(BtnCancel);
  top->addStretch();
  auto makeView = [] {
    auto* v = new QTextEdit;
    v->setReadOnly(true);
    v->setLineWrapMode(QTextEdit::NoWrap);
    return v;
  };
  rvHeader = makeView();
  rvHeader->setFixedHeight(110);
  // Hiding the bar doesn't disable it: it still takes the values passed on from rvLog's bar below.
  rvHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rvHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rvLog = makeView();
  auto* root = new QVBoxLayout(this);
  root->addLayout(top);
  root->addWidget(rvHeader);
  root->addWidget(rvLog, 1);

  // The dates are set before dateChanged is connected, so construction doesn't run Prepare; the
  // first journal is built on showing.
  const QDate last = ToQDate(db_.LastNum().Date());
  eStartDate->setDate(last);
  eEndDate->setDate(last);
  connect(eStartDate, &QDateEdit::dateChanged, this, &TFLog::Prepare);
  connect(eEndDate, &QDateEdit::dateChanged, this, &TFLog::Prepare);
  // A lambda is needed because clicked carries a bool, while aPrintExecute takes a printer
  // pointer.
  connect(BtnPrint, &QPushButton::clicked, this, [this] { aPrintExecute(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { aPrintExecute(); });
  // The headings stay above their columns; the header never scrolls down.
  connect(rvLog->horizontalScrollBar(), &QScrollBar::valueChanged, rvHeader->horizontalScrollBar(),
          &QScrollBar::setValue);
  // Setting 0 emits valueChanged once more, and the test for 0 ends the recursion there.
  connect(rvHeader->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int v) { if (v != 0) rvHeader->verticalScrollBar()->setValue(0); });
}

// The examinations as the archive holds them now, not as the archive window last read them: other
// programs store meanwhile. A list that cannot be read now is told, and the journal shows it as read before.
void TFLog::FormShow() {
  katalog_.ReadList();
  Prepare();
}

void TFLog::showEvent(QShowEvent* e) {
  // FitTable measures the journal and the rendered list, so FormShow has to run first.
  FormShow();
  FitTable();  // before the dialog's own show places it on the screen
  Form::showEvent(e);
}

// The wrapping lines at the top are left out, as a long organisation name would otherwise widen
// the window. std::min covers a header of fewer than three lines.
void TFLog::FitTable() {
  // The table's lines: the column headings and the rule under them, then the list.
  std::vector<std::string> lines(journal_.Header.begin() + std::min(kFreeHeaderLines, journal_.Header.size()),
                                 journal_.Header.end());
  lines.insert(lines.end(), journal_.List.begin(), journal_.List.end());
  // Headings and rows are measured together in a temporary document, so the widest line of either
  // sets the width.
  QTextDocument table;
  RenderToQTextDocument(LinesDocument(lines), JournalStyleSheet(), table);
  const QMargins m = layout()->contentsMargins();
  const int frame = 2 * rvLog->frameWidth();
  const int width = static_cast<int>(std::ceil(table.idealWidth())) + frame +
                    rvLog->verticalScrollBar()->sizeHint().width() + m.left() + m.right();
  // Adds up the window from top to bottom: the row of edits (layout item 0), the fixed header, the
  // list with its frame and scroll bar, and the two gaps between these three.
  const int height = rvHeader->height() + static_cast<int>(std::ceil(rvLog->document()->size().height())) + frame +
                     rvLog->horizontalScrollBar()->sizeHint().height() + layout()->itemAt(0)->sizeHint().height() +
                     2 * layout()->spacing() + m.top() + m.bottom();
  // The window grows but isn't shrunk to a small table. The screen limit comes next, and the
  // minimum size last, so that one wins if they conflict.
  QSize size(std::max(this->width(), width), std::max(this->height(), height));
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(s->availableGeometry().size());
  resize(size.expandedTo(minimumSizeHint()));
}

void TFLog::Prepare() {
  // PrepareJournal works on the archive window's own catalogue, so the number chosen there is
  // noted first and set again afterwards.
  const std::int32_t chosen = katalog_.PacientNum();
  journal_ = PrepareJournal(katalog_.Cat, FromQDate(eStartDate->date()), FromQDate(eEndDate->date()),
                            JournalHeaderOf(db_));
  katalog_.SetPacientNum(chosen);
  const StyleSheet sheet = JournalStyleSheet();
  RenderToQTextDocument(JournalHeaderDocument(journal_), sheet, *rvHeader->document());
  RenderToQTextDocument(JournalListDocument(journal_), sheet, *rvLog->document());
}

void TFLog::aPrintExecute(PrintService* printer) {
  // Owns the default printer service until the function returns; a printer passed in stays the
  // caller's.
  std::unique_ptr<QtPrintService> own;
  if (!printer) {
    own = QtPrintService::ToDefaultPrinter();
    printer = own.get();
  }
  // Prints the journal as last prepared, without reading the archive again. A failure is told only
  // when boxes_ was given.
  const PrintStatus st = PrintJournal(*printer, journal_);
  if (st != PrintStatus::Printed && boxes_) boxes_->Show(BoxKind::Error, PrintStatusText(st));
}

}  // namespace veltrum::ui
