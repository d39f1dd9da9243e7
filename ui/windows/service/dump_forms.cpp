/*
 * Shows analysis tables, the parameter table and the samples of one lead in read-only memos, and
 * prints the last two. TDeveloperDumpWindows fills a window, maximises it and runs it modally. The
 * dump routines deliver 1251 lines, which TDumpMemo converts; printing reads the lines back from
 * the memo, so the paper follows what is on the screen. The small choosers only hold entries: the
 * window that uses one connects its button, checks the numbers and closes it once they are
 * accepted.
 */
#include "ui/windows/service/dump_forms.h"

#include <QAction>
#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "archive/analysis_globals.h"
#include "ui/document/font_table.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {
namespace {

// Highest cycle the chooser and Next can reach.
constexpr int kMaxChooserCycle = 30;

QString LeadItem(int n, const QString& name, bool wide) {
  // The number is padded to two places, and with `wide` a one-digit number gets a second space
  // after the dot: 4 and "R" give " 4.  R", 10 and "V4" give "10. V4".
  return QStringLiteral("%1.%2%3").arg(n, 2).arg(wide && n < 10 ? QStringLiteral("  ") : QStringLiteral(" ")).arg(name);
}

// The flag is added to the present state, so other state bits survive.
void Maximise(Form& f) { f.setWindowState(f.windowState() | Qt::WindowMaximized); }

// The lead name of an item " 4. R" of the chooser: what follows the number.
QString ItemLeadName(const QString& item) { return item.mid(item.indexOf(QLatin1Char('.')) + 1).trimmed(); }

// A null `printer` means the system's default one, owned here until the job ends. A failure is
// both shown and returned, so a caller need not report it again.
PrintStatus PrintLines(const QStringList& lines, const QString& title, const QString& font, double size,
                       PrintService* printer, MessageBoxes& boxes) {
  std::unique_ptr<QtPrintService> own;
  if (!printer) {
    own = QtPrintService::ToDefaultPrinter();
    printer = own.get();
  }
  PrintJob job;
  job.title = title;
  job.orientation = PageOrientation::Portrait;
  const PrintStatus st = printer->Print(LinesDocument(lines), MemoSheet(font, size), job);
  if (st != PrintStatus::Printed) boxes.Show(BoxKind::Error, PrintStatusText(st));
  return st;
}

const QString kCourier = QStringLiteral("Courier New");
constexpr double kMemoSize = 13;
const QString kSmallFonts = QStringLiteral("Small Fonts");
constexpr double kListingSize = 7;

}  // namespace

// ---- Texts and checks ----

QString TDumpExam::Caption() const {
  return QString::number(number) + QStringLiteral("  ") + name + QStringLiteral("  ") + QString::number(birthYear) +
         QStringLiteral("  ") + sex;
}

TDumpExam DumpExamOf(const TPacientInfo& p) {
  return {p.PacientNum(), FromAnsi(p.FIO()), p.BirthYear(), FromAnsi(p.SexS())};  // kept in 1251 once loaded
}

QString AnalysisTableTitle(int tag) {
  static const char* titles[6] = {" Таблица фильтрации ", " Углы изолинии ", " Отказы распознавания ",
                                  " Результаты распознавания (Pa_) ", " Таблица зубцов Р ", " Таблица блокированных Р "};
  // Tags count from 1 and the array from 0, so tag 1 takes titles[0]; 0, 7 or a negative tag gives
  // an empty title.
  return tag >= 1 && tag <= 6 ? QString::fromUtf8(titles[tag - 1]) : QString();
}

// Returns a pointer to the dump routine, or null for a tag outside 1 to 6. The entries stand in
// the order of AnalysisTableTitle, so a new table needs the same place in both arrays and a wider
// bound in both checks.
void (*AnalysisTableDump(int tag))(TDumpLines&) {
  static void (*const dumps[6])(TDumpLines&) = {DumpFilterTable,        DumpIsolineAngles, DumpRecognitionFailures,
                                                 DumpRecognitionResults, DumpPWaveTable,    DumpBlockedPTable};
  return tag >= 1 && tag <= 6 ? dumps[tag - 1] : nullptr;
}

// Spaces around the number are dropped, then the whole text must be a decimal integer that fits an
// int: " 12 " gives 12, while "", "12a", "1.5" and a number too large give nothing.
std::optional<int> IntEntry(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

QString NotNumberText(const QString& text) { return QStringLiteral(" не число ") + text; }
QString RangeText() { return QStringLiteral(" диапазон "); }

QStringList LeadPrintLines(const TDumpExam& exam, const QString& leadName, const QStringList& listing, int start) {
  QStringList out{QStringLiteral("\t\t\t") + exam.Caption() + QStringLiteral("    отв ") + leadName};
  // The last line is included, so up to kPrintSpan + 1 lines follow the heading, fewer when
  // kLeadListingLast cuts them off.
  const int last = std::min(start + kPrintSpan, kLeadListingLast);
  for (int i = std::max(start, 1); i <= last; ++i) out.push_back(i <= listing.size() ? listing[i - 1] : QString());
  return out;
}

RichDocument LinesDocument(const QStringList& lines) {
  RichDocument doc;
  for (const QString& l : lines) doc.NewLine(l, 0);
  return doc;
}

StyleSheet MemoSheet(const QString& fontName, double size) {
  StyleSheet s;
  TextStyle t;
  t.name = QStringLiteral("Memo");
  t.fontName = fontName;
  t.size = size;
  s.textStyles = {t};
  s.paraStyles = {ParaStyle{QStringLiteral("Memo"), ParaAlignment::Left, true}};
  return s;
}

// ---- The memo ----

TDumpMemo::TDumpMemo(const QString& fontName, double size, QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFont(MakeFont(fontName, size));
  // The stop is a pixel distance taken from the current font, so it must follow setFont; a space 7
  // pixels wide puts the stops 56 pixels apart.
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
}

void TDumpMemo::SetLines(const TDumpLines& lines) {
  QStringList text;
  text.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& l : lines) text.push_back(FromAnsi(l));
  setPlainText(text.join(QLatin1Char('\n')));
  // A new table is shown from its top left corner, wherever the previous one was scrolled to.
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

QStringList TDumpMemo::Lines() const {
  // Splitting an empty text would give a list with one empty string. A memo set to a single blank
  // line counts as empty here too.
  if (document()->isEmpty()) return {};
  return toPlainText().split(QLatin1Char('\n'));
}

// ---- "Отладочные данные" ----

TForm2::TForm2(QWidget* parent) : Form(parent), mm2(new TDumpMemo(kCourier, kMemoSize, this)) {
  setWindowTitle(QStringLiteral("Отладочные данные"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mm2);
  resize(900, 600);
}

void TForm2::Fill(const QString& title, void (*dump)(TDumpLines&)) {
  setWindowTitle(title);
  mm2->clear();
  TDumpLines lines;
  // A null routine leaves the window with its title and an empty memo.
  if (dump) dump(lines);
  mm2->SetLines(lines);
}

// ---- "Табл.парам." ----

TForm7::TForm7(QWidget* parent)
    : Form(parent), CbBy(new QComboBox(this)), EditCycle(new QLineEdit(QStringLiteral("0"), this)),
      CbLead(new QComboBox(this)), BtnGo(new QPushButton(QStringLiteral("Продолжить"), this)) {
  setWindowTitle(QStringLiteral("Табл.парам."));
  // The order must match the values of By, because TForm8 sets this index from them and compares
  // it with them.
  CbBy->addItems({QStringLiteral(" циклам"), QStringLiteral(" отведениям")});
  // Lead names are read from index 1, while the combo counts from 0: lead 1 is item 0, and
  // RunChosen adds the 1 back.
  for (int l = 1; l <= 12; ++l) CbLead->addItem(LeadItem(l, FromAnsi(LeadNames()[l].Str()), true));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("По"), CbBy);
  form->addRow(QStringLiteral("Цикл"), EditCycle);
  form->addRow(QStringLiteral("Отв."), CbLead);
  form->addRow(BtnGo);
}

// ---- "Таблица параметров" ----

TForm8::TForm8(MessageBoxes& boxes, QWidget* parent)
    : Form(parent), mm8(new TDumpMemo(kCourier, kMemoSize, this)), Menu(new QMenuBar(this)),
      Chooser(new TForm7(this)), boxes_(boxes) {
  setWindowTitle(QStringLiteral("Таблица параметров"));
  const std::pair<const char*, std::function<void()>> items[] = {
      {"  Усредненно  ", [this] { ShowView(0, 1, 0); }},
      {"  По циклам  ", [this] { OpenChooser(TForm7::ByCycles); }},
      {" По отв.", [this] { OpenChooser(TForm7::ByLeads); }},
      {" Выбрать ", [this] { OpenChooser(std::nullopt); }},
      {" Следующий ", [this] { Next(); }},
      {" Печать ", [this] { Print(); }},
      {" Выход ", [this] { CloseWith(QDialog::Accepted); }},
  };
  for (const auto& [text, run] : items) {
    QAction* a = Menu->addAction(QString::fromUtf8(text));
    // The connection keeps its own copy of `run`, since the array of items is gone when the
    // constructor returns.
    connect(a, &QAction::triggered, this, run);
    Items.push_back(a);
  }
  connect(Chooser->BtnGo, &QPushButton::clicked, this, [this] {
    // A refused entry leaves the chooser open for another try.
    if (RunChosen()) Chooser->CloseWith(QDialog::Accepted);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(Menu);
  layout->addWidget(mm8);
  resize(900, 600);
}

void TForm8::Fill(const TDumpExam& exam) {
  exam_ = exam;
  setWindowTitle(QStringLiteral("Таблица параметров   ") + exam.Caption());
  // No choice has been made for this examination yet, so Next does nothing until RunChosen accepts
  // one.
  lastBy_ = -1;
  ShowView(0, 1, 0);
}

// A view by leads passes byLead 1, the lead and cycle 0; a view by cycles passes byLead 0, lead 1
// and the cycle. Cycle 0 typed into the chooser makes the same call as the averaged view of the
// menu.
void TForm8::ShowView(int byLead, int lead, int cycle) {
  mm8->clear();
  TDumpLines lines;
  DumpParameterTable(lines, byLead, lead, cycle);
  mm8->SetLines(lines);
}

void TForm8::OpenChooser(std::optional<TForm7::By> by) {
  // Without a value the chooser opens as it was last left.
  if (by) Chooser->CbBy->setCurrentIndex(*by);
  Chooser->ShowModal();
}

// Shows what the chooser holds and remembers it for Next. By leads there is nothing to check, as
// the combo gives a number; by cycles the text must be a number, and a refusal returns before
// lastBy_ and lastValue_ change, so Next goes on from the last accepted choice.
bool TForm8::RunChosen() {
  if (Chooser->CbBy->currentIndex() == TForm7::ByLeads) {
    lastBy_ = TForm7::ByLeads;
    lastValue_ = Chooser->CbLead->currentIndex() + 1;
    ShowView(1, lastValue_, 0);
    return true;
  }
  const std::optional<int> cycle = IntEntry(Chooser->EditCycle->text());
  if (!cycle) {
    boxes_.Show(BoxKind::Error, NotNumberText(Chooser->EditCycle->text()));
    Chooser->EditCycle->setFocus();
    return false;
  }
  lastBy_ = TForm7::ByCycles;
  // Out-of-range cycles are moved to the nearest end without a message: -5 becomes 0 and 45
  // becomes 30.
  lastValue_ = std::clamp(*cycle, 0, kMaxChooserCycle);
  ShowView(0, 1, lastValue_);
  return true;
}

// Steps on from the last accepted choice and writes the new value into the chooser, so that it
// opens on what is shown. The averaged view of the menu leaves lastBy_ alone, so Next after it
// continues the earlier series.
void TForm8::Next() {
  if (lastBy_ == TForm7::ByLeads) {
    // Leads wrap round: 5 gives 6, and 12 gives 12 % 12 + 1 = 1. Cycles stop at the highest one
    // instead.
    lastValue_ = lastValue_ % 12 + 1;
    Chooser->CbLead->setCurrentIndex(lastValue_ - 1);
    ShowView(1, lastValue_, 0);
  } else if (lastBy_ == TForm7::ByCycles) {
    lastValue_ = std::min(lastValue_ + 1, kMaxChooserCycle);
    Chooser->EditCycle->setText(QString::number(lastValue_));
    ShowView(0, 1, lastValue_);
  }
}

void TForm8::Print(PrintService* printer) {
  PrintLines(mm8->Lines(), windowTitle(), kCourier, kMemoSize, printer, boxes_);
}

// ---- "ЭКГ по точкам" and "На печать" ----

Tform_vibor::Tform_vibor(QWidget* parent)
    : Form(parent), ComboBox1(new QComboBox(this)), Comb_otv(new QComboBox(this)),
      Edit_m(new QLineEdit(QStringLiteral("1"), this)), Edit_sdv(new QLineEdit(QStringLiteral("0"), this)),
      Button_enter(new QPushButton(QStringLiteral("Продолжить"), this)) {
  setWindowTitle(QStringLiteral("ЭКГ по точкам"));
  ComboBox1->addItems({QStringLiteral("исходная"), QStringLiteral("фильтрованная"), QStringLiteral("вырезанная")});
  // The place in the list gives the lead number, index + 1. The spacing after the dot varies,
  // which does no harm to the name: ItemLeadName takes what follows the dot and trims it, so
  // "10.V4" gives "V4" and " 4. R" gives "R".
  Comb_otv->addItems({QStringLiteral(" 1. I"), QStringLiteral(" 2. II"), QStringLiteral(" 3. III"),
                      QStringLiteral(" 4. R"), QStringLiteral(" 5. L"), QStringLiteral(" 6. F"),
                      QStringLiteral(" 7. V1"), QStringLiteral(" 8. V2"), QStringLiteral(" 9. V3"),
                      QStringLiteral("10.V4"), QStringLiteral("11. V5"), QStringLiteral("12. V6")});
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("ЭКГ"), ComboBox1);
  form->addRow(QStringLiteral("Отведение"), Comb_otv);
  form->addRow(QStringLiteral("Масштаб"), Edit_m);
  form->addRow(QStringLiteral("Сдвиг"), Edit_sdv);
  form->addRow(Button_enter);
}

TForm9::TForm9(QWidget* parent)
    : Form(parent), Edit1(new QLineEdit(QStringLiteral("1"), this)), Button1(new QPushButton(QStringLiteral("Enter"), this)) {
  setWindowTitle(QStringLiteral("На печать"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("С какой точки"), Edit1);
  form->addRow(Button1);
}

// ---- "ЭКГ" ----

TForm5::TForm5(MessageBoxes& boxes, QWidget* parent)
    : Form(parent), mm5(new TDumpMemo(kSmallFonts, kListingSize, this)), Menu(new QMenuBar(this)), boxes_(boxes) {
  setWindowTitle(QStringLiteral("ЭКГ"));
  N1 = Menu->addAction(QStringLiteral("Выбрать   "));
  N2 = Menu->addAction(QStringLiteral("Печатать   "));
  N3 = Menu->addAction(QStringLiteral("Выход  "));
  connect(N1, &QAction::triggered, this, [this] { N1Click(); });
  connect(N2, &QAction::triggered, this, [this] { N2Click(); });
  connect(N3, &QAction::triggered, this, [this] { CloseWith(QDialog::Accepted); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(Menu);
  layout->addWidget(mm5);
  resize(900, 600);
}

void TForm5::N1Click() {
  if (!vibor_) return;
  // Drops every connection of the button, so that one handler is left however often the chooser is
  // opened; otherwise one click would run ViborClick once for each opening so far.
  vibor_->Button_enter->disconnect();
  connect(vibor_->Button_enter, &QPushButton::clicked, this, [this] { ViborClick(); });
  vibor_->ShowModal();
}

void TForm5::N2Click() {
  if (!print_) return;
  print_->Button1->disconnect();
  // Printer is read at the click, so a change made while the dialog is open still counts.
  connect(print_->Button1, &QPushButton::clicked, this, [this] { PrinClick(Printer); });
  print_->ShowModal();
}

// Both numbers are checked before anything changes, so a refusal keeps the title, the lead name
// and the listing as they were. It also runs without the chooser being open, from ShowLeadListing,
// on whatever the edits hold.
bool TForm5::ViborClick() {
  if (!vibor_) return false;
  const std::optional<int> scale = IntEntry(vibor_->Edit_m->text());
  if (!scale || *scale == 0) {  // a scale of 0 would divide by zero: refused as out of range
    // The message depends on the cause: "0" is a number and gets the range text, "abc" gets the
    // text for no number.
    boxes_.Show(BoxKind::Error, scale ? RangeText() : NotNumberText(vibor_->Edit_m->text()));
    vibor_->Edit_m->setFocus();
    return false;
  }
  const std::optional<int> shift = IntEntry(vibor_->Edit_sdv->text());
  if (!shift) {
    boxes_.Show(BoxKind::Error, NotNumberText(vibor_->Edit_sdv->text()));
    vibor_->Edit_sdv->setFocus();
    return false;
  }
  const int source = vibor_->ComboBox1->currentIndex();
  const int lead = vibor_->Comb_otv->currentIndex() + 1;
  // Kept for PrinClick, so the printed heading names the lead in the memo even if the combo has
  // been moved since.
  leadName_ = ItemLeadName(vibor_->Comb_otv->currentText());
  setWindowTitle(QStringLiteral("ЭКГ   ") + exam_.Caption() + QStringLiteral("     отв ") + leadName_);
  vibor_->CloseWith(QDialog::Accepted);
  TDumpLines lines;
  // Both combo indexes count from 0 and are passed one higher.
  DumpLeadSamples(lines, source + 1, lead, 1, *shift, *scale, kLeadListingLast);
  mm5->SetLines(lines);
  return true;
}

bool TForm5::PrinClick(PrintService* printer) {
  if (!print_) return false;
  const std::optional<int> start = IntEntry(print_->Edit1->text());
  // The order of the tests matters: `start` may be read only when it holds a number. Both ends are
  // allowed, 1 and kLeadListingLast.
  if (!start || *start < 1 || *start > kLeadListingLast) {
    boxes_.Show(BoxKind::Error, start ? RangeText() : NotNumberText(print_->Edit1->text()));
    print_->Edit1->setFocus();
    return false;
  }
  print_->CloseWith(QDialog::Accepted);
  PrintLines(LeadPrintLines(exam_, leadName_, mm5->Lines(), *start), windowTitle(), kSmallFonts, kListingSize,
             printer, boxes_);
  return true;
}

// ---- The entry of the debug menu ----

TDeveloperDumpWindows::TDeveloperDumpWindows(TVeltrumECG_DB& db, TForm2& form2, TForm8& form8, TForm5& form5,
                                             Tform_vibor& vibor, TForm9& form9)
    : db_(db), form2_(form2), form8_(form8), form5_(form5) {
  // Until this call form5_ has no choosers, and its menu items for choosing and printing return at
  // once.
  form5_.Bind(vibor, form9);
}

void TDeveloperDumpWindows::ShowAnalysisTable(int tag) {
  // An unknown tag is ignored before the window is touched.
  if (!AnalysisTableDump(tag)) return;
  form2_.Fill(AnalysisTableTitle(tag), AnalysisTableDump(tag));
  Maximise(form2_);
  form2_.ShowModal();
}

void TDeveloperDumpWindows::ShowParameterTable() {
  // The examination is read from the database at each opening, so the title follows the current
  // one.
  form8_.Fill(DumpExamOf(db_.Pacient()));
  Maximise(form8_);
  form8_.ShowModal();
}

void TDeveloperDumpWindows::ShowLeadListing() {
  // Comes before ViborClick, which builds the window's title from this examination.
  form5_.SetExam(DumpExamOf(db_.Pacient()));
  // If ViborClick refuses the entries, the window still opens, and an empty memo then stands there
  // instead of an earlier examination's samples under the new one.
  form5_.mm5->clear();
  form5_.ViborClick();
  Maximise(form5_);
  form5_.ShowModal();
}

}  // namespace veltrum::ui
