// The ECG work window's parts, its show and the loading of an examination.
#include "ui/windows/work/ecg_work.h"

#include <QApplication>
#include <QHideEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/services.h"
#include "archive/setup_colors.h"
#include "archive/setup_keys.h"
#include "archive/simulator_mark.h"
#include "archive/slot_records.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/ini_profile.h"
#include "platform/status.h"
#include "ui/document/qt_document.h"
#include "ui/document/rtf_reader.h"
#include "ui/report/compile_decision.h"
#include "ui/windows/work/ecg_work_texts.h"
#include "ui/windows/work/top_bar_layout.h"

namespace veltrum::ui {

namespace {

// Widgets hidden for a while and shown again, as they were, when the scope ends.
class THiddenWhileLoading {
 public:
  // Records isHidden() and not isVisible(): a child of a window not yet on screen is not visible
  // although nobody hid it, and it would otherwise stay hidden when the scope ends.
  explicit THiddenWhileLoading(std::vector<QWidget*> widgets) : widgets_(std::move(widgets)) {
    for (QWidget* w : widgets_) {
      shown_.push_back(!w->isHidden());
      w->setVisible(false);
    }
  }
  // Restores by index, so shown_ must stay parallel to widgets_. It runs on every way out of the
  // scope, an exception included. The widgets are not owned and have to outlive the object.
  ~THiddenWhileLoading() {
    for (std::size_t i = 0; i < widgets_.size(); ++i) widgets_[i]->setVisible(shown_[i]);
  }
  // A copy would set the visibility of the same widgets again at the end of its own scope.
  THiddenWhileLoading(const THiddenWhileLoading&) = delete;
  THiddenWhileLoading& operator=(const THiddenWhileLoading&) = delete;

 private:
  std::vector<QWidget*> widgets_;
  std::vector<bool> shown_;
};

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// The examination object keeps its texts in code page 1251.
QString FromAnsi(const std::string& s) { return QString::fromStdString(codepage::Ansi1251ToUtf8(s)); }

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(hint);
  return b;
}

QPushButton* PushButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  // A click leaves the keyboard focus where it was. ToolButton does not set this; its callers do
  // it in their loops.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QTextEdit* ReadOnlyView(QWidget* parent, const char* name) {
  auto* v = new QTextEdit(parent);
  v->setObjectName(QString::fromLatin1(name));
  v->setReadOnly(true);
  v->setFocusPolicy(Qt::NoFocus);
  return v;
}

}  // namespace

// Copies the fields the statistics count out of the examination object. Gender is true for sMale
// alone, so whatever else Sex() returns is counted as false. The result codes are those the object
// holds at the call, so an analysis has to be taken over before it if its codes are to count.
TStatExam StatExamOf(TPacientInfo& p) {
  TStatExam e;
  e.ExamDate = p.InputDate();
  e.BirthYear = static_cast<std::uint16_t>(p.BirthYear());
  e.Gender = p.Sex() == sMale;
  e.Area = p.Area();
  e.Doctor = p.Doctor();
  e.ResultCodes = p.FZaklu().zakl;
  return e;
}

// Builds the widgets first and connects them afterwards, because the connections use the member
// pointers the Build methods fill. FormCreate comes last and adds the trace frames to pnlECG,
// which therefore has to exist by then. No examination is loaded here; that happens in FormShow,
// each time the window is shown.
TFECGWork::TFECGWork(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), boxes_(boxes), RVStyle_(WorkStyleSheet()) {
  setObjectName(QStringLiteral("FECGWork"));
  setWindowFlag(Qt::FramelessWindowHint);
  setSizeGripEnabled(false);

  auto* top = new QWidget(this);
  BuildTopBar(top);
  pnlECG = new QWidget(this);
  pnlECG->setObjectName(QStringLiteral("pnlECG"));
  auto* column = new QWidget(this);
  BuildToolColumn(column);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(pnlECG, 1);
  middle->addWidget(column);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->setSpacing(2);
  all->addWidget(top);
  PnlKept = new TKeptRecordingPanel(boxes, this);
  all->addWidget(PnlKept);
  all->addLayout(middle, 3);
  pnlBottom = BuildBottom();
  all->addWidget(pnlBottom, 1);

  aPrint25 = new QAction(QStringLiteral("Печать протокола (25 мм/сек)"), this);
  aReregisterECG = new QAction(QStringLiteral("Повт.рег."), this);
  aPrint50 = new QAction(QStringLiteral("Печать протокола (50 мм/сек)"), this);
  aNotSave = new QAction(QStringLiteral("Не сохранять"), this);
  aNextRecord = new QAction(QStringLiteral("Снять следующую ЭКГ"), this);
  aExit = new QAction(QStringLiteral("Закрыть"), this);
  // The same numbers as the arguments of BtnProtokolClick below: 1 for 25 mm/s, 2 for 50 mm/s. The
  // button itself passes 0.
  aPrint25->setData(1);
  aPrint50->setData(2);
  const std::pair<QAction*, QKeySequence> keys[] = {{aPrint25, Qt::Key_F1},       {aReregisterECG, Qt::Key_F2},
                                                     {aPrint50, Qt::Key_F3},       {aNotSave, Qt::Key_F9},
                                                     {aNextRecord, Qt::Key_F12},   {aExit, Qt::Key_Escape}};
  // A shortcut works only for an action that belongs to a widget, so each action is added to the
  // window itself and not just connected to a button.
  for (const auto& [a, k] : keys) {
    a->setShortcut(k);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  connect(aReregisterECG, &QAction::triggered, this, [this] { BtnReregisterEcgClick(); });
  connect(aNotSave, &QAction::triggered, this, [this] { BtnNotSaveClick(); });
  connect(aNextRecord, &QAction::triggered, this, [this] { BtnNextRecordClick(); });
  connect(aExit, &QAction::triggered, this, [this] { BtnExitClick(); });
  // These four buttons trigger the action instead of calling the handler, so that the click and
  // the key take one path.
  connect(BtnReregisterEcg, &QPushButton::clicked, aReregisterECG, &QAction::trigger);
  connect(BtnNotSave, &QPushButton::clicked, aNotSave, &QAction::trigger);
  connect(BtnNextRecord, &QPushButton::clicked, aNextRecord, &QAction::trigger);
  connect(BtnExit, &QPushButton::clicked, aExit, &QAction::trigger);
  connect(BtnSelectDin, &QPushButton::clicked, this, [this] { BtnSelectDinClick(); });
  connect(BtnPrevECG, &QPushButton::clicked, this, [this] { BtnPrevECGClick(); });
  connect(BtnNextECG, &QPushButton::clicked, this, [this] { BtnNextECGClick(); });
  connect(BtnAssignDoctorDecision, &QToolButton::clicked, this, [this] { BtnAssignDoctorDecisionClick(); });
  connect(BtnEditDoctorDecision, &QToolButton::clicked, this, [this] { BtnEditDoctorDecisionClick(); });
  connect(BtnDropDoctorDecision, &QToolButton::clicked, this, [this] { BtnDropDoctorDecisionClick(); });
  // The view tools, printing and the export.
  connect(BtnIncreaseSizeECG, &QToolButton::clicked, this, [this] { BtnIncreaseSizeECGClick(); });
  connect(BtnDecreaseSizeECG, &QToolButton::clicked, this, [this] { BtnDecreaseSizeECGClick(); });
  connect(BtnMeterAmplitude, &QToolButton::clicked, this, [this] { BtnMeterAmplitudeClick(); });
  connect(BtnMeterLength, &QToolButton::clicked, this, [this] { BtnMeterLengthClick(); });
  connect(BtnLinkLines, &QToolButton::clicked, this, [this] { BtnLinkLinesClick(); });
  connect(BtnFilter, &QToolButton::clicked, this, [this] { BtnFilterClick(); });
  connect(BtnShowCSS_RR, &QToolButton::clicked, this, [this] { BtnShowCSS_RRClick(); });
  connect(BtnPrintECG, &QToolButton::clicked, this, [this] { BtnPrintECGClick(); });
  connect(BtnPrintDecision, &QToolButton::clicked, this, [this] { BtnPrintDecisionClick(); });
  connect(BtnConsult, &QToolButton::clicked, this, [this] { BtnConsultClick(); });
  connect(BtnDOTECG, &QToolButton::clicked, this, [this] { BtnDOTECGClick(); });
  connect(aPrint25, &QAction::triggered, this, [this] { BtnProtokolClick(1); });
  connect(aPrint50, &QAction::triggered, this, [this] { BtnProtokolClick(2); });
  connect(BtnProtokol, &QToolButton::clicked, this, [this] { BtnProtokolClick(0); });
  // One start gives one call of ProtocolTimerTimer after 5 seconds; starting it again while it
  // runs begins the 5 seconds anew.
  ProtocolTimer = new QTimer(this);
  ProtocolTimer->setSingleShot(true);
  ProtocolTimer->setInterval(5000);
  connect(ProtocolTimer, &QTimer::timeout, this, [this] { ProtocolTimerTimer(); });
  BuildProtokolMenu();
  BuildDebugMenu();
  // The flag mutes the handler while LoadPacient changes the tabs, which would otherwise fill the
  // view in the middle of a load.
  connect(TabDecision, &QTabBar::currentChanged, this, [this] {
    if (tabHandlerAttached_) TabDecisionChange();
  });
  for (QLabel* l : {LblFIO, LblBORN, LblSEX}) l->installEventFilter(this);
  // Mouse events over a text view arrive at its viewport, so a filter on rvProtocol itself would
  // not see the clicks.
  rvProtocol->viewport()->installEventFilter(this);
  ConnectExtraRecordings();
  FormCreate();
}

void TFECGWork::BuildTopBar(QWidget* bar) {
  // Three rows in the order of the bar, each kept whole; on a narrow screen the bar takes two or three
  // lines (ui/windows/work/top_bar_layout.h) so the whole name and "Закрыть" stay on it.
  auto* tools = new QHBoxLayout;
  auto* patient = new QHBoxLayout;
  auto* closing = new QHBoxLayout;
  for (QHBoxLayout* r : {tools, patient, closing}) r->setContentsMargins(0, 0, 0, 0);
  BtnMaket = ToolButton(bar, "BtnMaket", QStringLiteral("Макет"));
  BtnAllLead = ToolButton(bar, "BtnAllLead", QStringLiteral("12 отв"));
  Btn6Leads = ToolButton(bar, "Btn6Leads", QStringLiteral("6 отв"));
  Btn1Lead = ToolButton(bar, "Btn1Lead", QStringLiteral("1 отв"));
  BtnCustomLeads = ToolButton(bar, "BtnCustomLeads", QStringLiteral("Выбор"));
  BtnTests = ToolButton(bar, "BtnTests", QStringLiteral("Пробы"));
  BtnDin = ToolButton(bar, "BtnDin", QStringLiteral("В дин."));
  BtnLongLead = ToolButton(bar, "BtnLongLead", QStringLiteral("Дл.отв"));
  // One group, one button down; a click on the button already down runs its layout again.
  LayoutButtons = new QButtonGroup(bar);
  LayoutButtons->setExclusive(true);
  // The ids follow the order of the list and are the TECGWorkMode numbers handed to BtnMaketClick:
  // BtnMaket gets 0 (ewMaket), BtnTests, the sixth, gets 5 (ewTests). Moving a button in the list
  // would make it open another layout.
  int tag = 0;
  for (QToolButton* b : {BtnMaket, BtnAllLead, Btn6Leads, Btn1Lead, BtnCustomLeads, BtnTests, BtnDin, BtnLongLead}) {
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    tools->addWidget(b);
    LayoutButtons->addButton(b, tag++);
  }
  connect(LayoutButtons, &QButtonGroup::idClicked, this, [this](int id) { BtnMaketClick(id); });
  BtnSelectDin = PushButton(bar, "BtnSelectDin", QStringLiteral("... "));
  BtnReregisterEcg = PushButton(bar, "BtnReregisterEcg", QStringLiteral("Повт.рег."));
  BtnLong30sLead2 = PushButton(bar, "BtnLong30sLead2", QStringLiteral("Дл.II 30сек"));
  BtnAdditTests = PushButton(bar, "BtnAdditTests", QStringLiteral("Пробы"));
  BtnPrevECG = PushButton(bar, "BtnPrevECG", QStringLiteral("<"), QStringLiteral("Предыдущая ЭКГ"));
  BtnNextECG = PushButton(bar, "BtnNextECG", QStringLiteral(">"), QStringLiteral("Седующая ЭКГ"));
  for (QPushButton* b : {BtnSelectDin, BtnReregisterEcg, BtnLong30sLead2, BtnAdditTests, BtnPrevECG, BtnNextECG})
    tools->addWidget(b);
  LblFIO = new QLabel(bar);
  LblBORN = new QLabel(bar);
  LblSEX = new QLabel(bar);
  LblFIO->setObjectName(QStringLiteral("LblFIO"));
  LblBORN->setObjectName(QStringLiteral("LblBORN"));
  LblSEX->setObjectName(QStringLiteral("LblSEX"));
  LblSimulator = new QLabel(bar);
  LblSimulator->setObjectName(QStringLiteral("LblSimulator"));
  LblSimulator->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; font-weight: bold; }"));
  LblSimulator->hide();
  // The name takes the room the buttons leave on their line, and never less than its whole text.
  patient->addWidget(LblFIO, 1);
  patient->addWidget(LblSimulator);
  patient->addWidget(LblBORN);
  patient->addWidget(LblSEX);
  BtnNotSave = PushButton(bar, "BtnNotSave", QStringLiteral("Не сохранять"));
  BtnNextRecord = PushButton(bar, "BtnNextRecord", QStringLiteral("Снять следующую ЭКГ"));
  BtnProtokol = ToolButton(bar, "BtnProtokol", QStringLiteral("Протокол"));
  BtnProtokol->setFocusPolicy(Qt::NoFocus);
  BtnProtokol->setPopupMode(QToolButton::MenuButtonPopup);
  BtnExit = PushButton(bar, "BtnExit", QStringLiteral("Закрыть"));
  for (QWidget* b : std::initializer_list<QWidget*>{BtnNotSave, BtnNextRecord, BtnProtokol, BtnExit}) closing->addWidget(b);
  new TTopBarLayout(bar, tools, patient, closing);
}

void TFECGWork::BuildToolColumn(QWidget* column) {
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  BtnIncreaseSizeECG = ToolButton(column, "BtnIncreaseSizeECG", QStringLiteral("+"), QStringLiteral("Увеличить масштаб и развертку"));
  BtnDecreaseSizeECG = ToolButton(column, "BtnDecreaseSizeECG", QStringLiteral("-"), QStringLiteral("Уменьшить масштаб и развертку"));
  BtnMeterAmplitude = ToolButton(column, "BtnMeterAmplitude", QStringLiteral("А"), QStringLiteral("Замер амплитуды"));
  BtnMeterLength = ToolButton(column, "BtnMeterLength", QStringLiteral("Д"), QStringLiteral("Замер длительности"));
  BtnLinkLines = ToolButton(column, "BtnLinkLines", QStringLiteral("С"), QStringLiteral("Связать линейки"));
  BtnFilter = ToolButton(column, "BtnFilter", QStringLiteral("Ф"), QStringLiteral("Показать отфильтрованную/неотфильтрованную ЭКГ"));
  BtnShowCSS_RR = ToolButton(column, "BtnShowCSS_RR", QStringLiteral("RR"), QStringLiteral("Показать длительность интервала RR или ЧСС"));
  BtnPrintECG = ToolButton(column, "BtnPrintECG", QStringLiteral("П"), QStringLiteral("Напечатать ЭКГ"));
  BtnConsult = ToolButton(column, "BtnConsult", QStringLiteral("К"));
  BtnDebug = ToolButton(column, "BtnDebug", QStringLiteral("Отл"));
  BtnDOTECG = ToolButton(column, "BtnDOTECG", QStringLiteral("Точ"));
  // These four keep a state between clicks. LoadPacient puts them back for each examination: the
  // two meters and the link up, the filter down.
  for (QToolButton* b : {BtnMeterAmplitude, BtnMeterLength, BtnLinkLines, BtnFilter}) b->setCheckable(true);
  for (QToolButton* b : {BtnIncreaseSizeECG, BtnDecreaseSizeECG, BtnMeterAmplitude, BtnMeterLength, BtnLinkLines,
                         BtnFilter, BtnShowCSS_RR, BtnPrintECG, BtnConsult, BtnDebug, BtnDOTECG}) {
    b->setFocusPolicy(Qt::NoFocus);
    col->addWidget(b);
  }
  col->addStretch(1);
}

QWidget* TFECGWork::BuildBottom() {
  auto* bottom = new QWidget(this);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);
  rvAddPacientInfo = ReadOnlyView(bottom, "rvAddPacientInfo");
  rvECGInfo = ReadOnlyView(bottom, "rvECGInfo");
  auto* tabs = new QWidget(bottom);
  auto* tabsCol = new QVBoxLayout(tabs);
  tabsCol->setContentsMargins(0, 0, 0, 0);
  tabsCol->setSpacing(0);
  TabDecision = new QTabBar(tabs);
  TabDecision->setObjectName(QStringLiteral("TabDecision"));
  TabDecision->setFocusPolicy(Qt::NoFocus);
  TabDecision->setUsesScrollButtons(true);  // on a narrow screen the tabs scroll, the window stays on it
  // TabDecisionChange picks its text by the index of the tab, so the order here has to agree with
  // the constants tabComputer, tabDoctor, tabDynamics and tabTable.
  for (const char* t : {"Компьютерное заключение", "Заключение врача", "В динамике", "Таблица"})
    TabDecision->addTab(QString::fromUtf8(t));
  // Stays closed until LoadPacient finds a stored doctor's decision that is not empty.
  TabDecision->setTabEnabled(tabDoctor, false);
  rvProtocol = ReadOnlyView(tabs, "rvProtocol");
  DiagnView = ReadOnlyView(tabs, "DiagnView");
  // Shares the column with rvProtocol; hidden, it takes no room, and rvProtocol has the whole
  // height.
  DiagnView->hide();
  tabsCol->addWidget(TabDecision);
  tabsCol->addWidget(rvProtocol, 1);
  tabsCol->addWidget(DiagnView, 1);
  auto* tools = new QWidget(bottom);
  auto* toolsCol = new QVBoxLayout(tools);
  toolsCol->setContentsMargins(0, 0, 0, 0);
  BtnPrintDecision = ToolButton(tools, "BtnPrintDecision", QStringLiteral("П"), QStringLiteral("Напечатать заключение/таблицу"));
  BtnAssignDoctorDecision = ToolButton(tools, "BtnAssignDoctorDecision", QStringLiteral("И"), QStringLiteral("Изменить компьютерное заключение"));
  BtnEditDoctorDecision = ToolButton(tools, "BtnEditDoctorDecision", QStringLiteral("Р"), QStringLiteral("Редактировать врачебное заключение"));
  BtnDropDoctorDecision = ToolButton(tools, "BtnDropDoctorDecision", QStringLiteral("У"), QStringLiteral("Удалить врачебное заключение"));
  for (QToolButton* b : {BtnPrintDecision, BtnAssignDoctorDecision, BtnEditDoctorDecision, BtnDropDoctorDecision}) {
    b->setFocusPolicy(Qt::NoFocus);
    toolsCol->addWidget(b);
  }
  toolsCol->addStretch(1);
  row->addWidget(rvAddPacientInfo, 2);
  row->addWidget(rvECGInfo, 3);
  row->addWidget(tabs, 6);
  row->addWidget(tools);
  return bottom;
}

// The frames in pnlECG, in their order and with their names; ArrangeECGFrames places them.
void TFECGWork::FormCreate() {
  FrMainECG = new TFrECGView(pnlECG);
  FrLongECG = new TFrECGView(pnlECG);
  FrDinECG = new TFrECGView(pnlECG);
  FrMainECG->setObjectName(QStringLiteral("FrMainECG"));
  FrLongECG->setObjectName(QStringLiteral("FrLongECG"));
  FrDinECG->setObjectName(QStringLiteral("FrDinECG"));
  // Hidden until a layout places them, since no examination is loaded yet.
  for (TFrECGView* f : {FrMainECG, FrLongECG, FrDinECG}) f->hide();
  // Of the three frames only the long one has its lead selector switched on here; the pointer is
  // tested first because it may be null.
  if (FrLongECG->blSelectLead) FrLongECG->blSelectLead->visible = true;
  connect(FrMainECG, &TFrECGView::OnScaleChanged, this, [this] { OnMainECGChangeScale(); });
  connect(FrMainECG, &TFrECGView::OnScanningChanged, this, [this] { OnMainECGChangeScanning(); });
  connect(FrMainECG, &TFrECGView::OnScrollChange, this, [this](int pos) { OnMainECGScroll(pos); });
  connect(FrDinECG, &TFrECGView::OnScaleChanged, this, [this] { OnDinECGChangeScale(); });
  connect(FrDinECG, &TFrECGView::OnScanningChanged, this, [this] { OnDinECGChangeScanning(); });
  connect(FrDinECG, &TFrECGView::OnScrollChange, this, [this](int pos) { OnDinECGScroll(pos); });
  // Installed after the frames are created, so a resize of the panel cannot reach pnlECGResize
  // before they exist.
  pnlECG->installEventFilter(this);
}

void TFECGWork::ShowAt(const TPlacement& p) {
  // Set before the window is shown, because showEvent runs FormShow, which applies this rectangle
  // a second time. A width or height of 0 makes the QRect invalid, and FormShow then leaves the
  // geometry alone.
  placement_ = QRect(p.Left, p.Top, p.Width, p.Height);
  setGeometry(placement_);
  ShowNonModal();
}

int TFECGWork::ShowModalAt(const TPlacement& p) {
  placement_ = QRect(p.Left, p.Top, p.Width, p.Height);
  setGeometry(placement_);
  return ShowModal();
}

void TFECGWork::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  // A spontaneous event comes from the window system, for example when a minimised window is
  // restored. It must not run FormShow, which would analyse the examination again and drop what
  // the user had set up in the window.
  if (!e->spontaneous()) FormShow();
}

void TFECGWork::hideEvent(QHideEvent* e) {
  Form::hideEvent(e);
  // As in showEvent: minimising the window is not closing it, so the report and the catalogue's
  // mode stay as they are.
  if (!e->spontaneous()) FormClose();
}

void TFECGWork::FormClose() {
  // Both the module check report and the catalogue may be absent. An open report is closed with
  // the window, and the catalogue leaves the mode for choosing a comparison ECG.
  if (FRealPov) FRealPov->CloseReport();
  if (TCatalogWindow* k = Katalog()) k->SetDinMode(false);
}

// Lets painting, timers and queued calls run, while key presses and mouse clicks wait in the
// queue. A click therefore cannot start a handler in the middle of a load; it is delivered once
// the normal event loop runs again.
void TFECGWork::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The numbered steps depend on their order. Colours and the diagnosis copies come before
// LoadPacient, because the texts it renders use them. Button visibility comes before the last
// setGeometry, which needs the width of the remaining buttons. LoadPacient gets -1, the
// examination already in the object, so nothing is read from the folder by number and its busy
// branch cannot be reached from here.
void TFECGWork::FormShow() {
  const StartupGlobals& st = Startup();
  AnalysisGlobals& g = Glob();
  // 1.
  raise();
  ShowTeleSender();
  raise();
  // 2.
  ApplyStyleColors();
  g.StdDiagnsCopy = db_.StdDiagns();
  OwnDiagnsCopy() = db_.Diagns();
  // 3, 4. What was kept belonged to the examination shown before. Back from a re-recording refused
  // because another program stored another examination in the slot, the window shows that one, and it
  // stays that program's.
  PnlKept->Clear();
  ApplyVisibility();
  SetForeign(HoldsAnotherProgramsExamination());
  // 5.
  LoadPacient(-1, true);
  // 6.
  SetECGWork(g.ProcessMode == 1 || st.QORMode ? 1 : 0);
  // 7.
  int css = ReadProfileInt(EcgIniPath(), "Options", "ShowCSS_RR", 0);
  // The ini value is cast to an enum below, so a number outside 0..2 is replaced with 0 first.
  if (css < 0 || css > 2) css = 0;
  for (TFrECGView* f : {FrMainECG, FrLongECG, FrDinECG}) f->SetShowCSS_RR(static_cast<TShowCSS_RR>(css));
  // Shown, the window first took the width of every button of its top bar; with the buttons of this
  // mode alone it fits its place again, so "Протокол" and "Закрыть" stay on a 1280-pixel screen.
  if (placement_.isValid()) setGeometry(placement_);
  // 8. The module check report stays in front of the window brought to the front.
  rvProtocolClick();
  BringToFront();
}

// RVStyle recoloured from the display colours, and the backgrounds of the three views.
void TFECGWork::ApplyStyleColors() {
  const TSetupColors& c = SetupColors();
  // Starts from a fresh style sheet each time, so nothing of the colours set before remains.
  // Styles 0 to 6 must exist in it, as they are addressed by index. A text already on screen keeps
  // its old colours until ShowView renders it again.
  RVStyle_ = WorkStyleSheet();
  const QColor basic = ToQColor(c[kDecisionBasicColor]);
  const QColor detail1 = ToQColor(c[kDecisionDetail1Color]);
  const QColor detail2 = ToQColor(c[kDecisionDetail2Color]);
  RVStyle_.textStyles[0].color = basic;
  for (int i : {1, 5}) RVStyle_.textStyles[i].color = detail1;
  for (int i : {2, 3, 4, 6}) RVStyle_.textStyles[i].color = detail2;
  RVStyle_.background = ToQColor(c[kBackgroundColor]);
  for (QTextEdit* v : {rvAddPacientInfo, rvECGInfo, rvProtocol}) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, RVStyle_.background);
    v->setPalette(pal);
  }
}

void TFECGWork::ApplyVisibility() {
  const StartupGlobals& st = Startup();
  const AnalysisGlobals& g = Glob();
  // The rules are in ButtonVisibility, worked out from the modes; this method only applies them.
  // It is called at each show, since the modes may differ from those of the last one.
  const WorkButtonVisibility v =
      ButtonVisibility({g.ProcessMode, g.VerificationMode, st.QORMode, st.TeleJobMode, st.SingleMode, IsDebugBuild()});
  BtnPrevECG->setVisible(v.prevNext);
  BtnNextECG->setVisible(v.prevNext);
  Btn6Leads->setVisible(v.sixAndCustomLeads);
  BtnCustomLeads->setVisible(v.sixAndCustomLeads);
  BtnReregisterEcg->setVisible(v.reregister);
  BtnReregisterEcg->setEnabled(v.reregister);
  // The shortcut belongs to the action and not to the button, so hiding the button alone would
  // leave F2 working. F12 and F9 are switched off the same way below.
  aReregisterECG->setEnabled(v.reregister);
  for (QPushButton* b : {BtnAdditTests, BtnLong30sLead2}) {
    b->setVisible(v.additTests);
    b->setEnabled(v.additTests);
  }
  for (QPushButton* b : {BtnNextRecord, BtnNotSave}) {
    b->setVisible(v.additTests);
    b->setEnabled(v.additTests);
  }
  aNextRecord->setEnabled(v.additTests);
  aNotSave->setEnabled(v.additTests);
  BtnConsult->setVisible(v.consult);
  BtnDebug->setVisible(v.debug);
  BtnDOTECG->setVisible(v.debug);
}

void TFECGWork::ShowTeleSender() {
  // The box appears only in SingleMode and only if the archive folder holds the file named after
  // the current examination's number; otherwise the method does nothing.
  if (!Startup().SingleMode) return;
  const std::string name = TravonFile(db_.Pacient().PacientNum());
  if (!FileExistsInFolder(db_.DBPath(), name)) return;
  const std::filesystem::path file = ResolveInFolder(db_.DBPath(), name);
  boxes_.Show(BoxKind::Information, TeleSenderText(file), BoxButtons::Ok);
}

// Makes an examination the current one and brings the whole window in line with it: analysis,
// tabs, traces, name and texts. Num = -1 keeps the one already in the object; SelectDin also has
// the comparison ECG chosen anew. Returns false only when the folder was busy, after asking for
// the catalogue. Other read errors are shown in a box, and the load goes on with what the object
// holds.
bool TFECGWork::LoadPacient(std::int32_t Num, bool SelectDin) {
  const StartupGlobals& st = Startup();
  AnalysisGlobals& g = Glob();
  TPacientInfo& p = db_.Pacient();
  // 1.
  g.BatchMode = false;
  ProcessMessages();
  g.ShowNorma = !GetSetupKey(kKeyNotShowNorma);
  // 2. A failed read is told (the object then holds empty data for the number). Nothing could be read
  // while another program stored into the archive (the wait for it cancelled): the window does not
  // show it, and goes back to the archive.
  int s = 0;
  // A number already in the object is not read again. Otherwise the read is left to the explicit
  // LoadInfo call, because its status decides how the load continues: busy leaves the method,
  // another error is told, 0 goes on.
  if (Num != -1 && Num != p.PacientNum()) {
    p.SetAutoLoadInfo(false);
    p.SetPacientNum(Num);
    p.SetAutoLoadInfo(true);
    s = p.LoadInfo(true);
  }
  if (s == status::kFolderBusy) {
    // Nothing of it was read: the next load of that number reads it.
    p.SetAutoLoadInfo(false);
    // Clears the number so that the test above lets a retry through: after a busy load of 57 the
    // object holds 0, and the next LoadPacient(57) sees 57 != 0 and reads. With 57 left in place
    // the retry would skip the read and show an examination never loaded.
    p.SetPacientNum(0);
    p.SetAutoLoadInfo(true);
    boxes_.Show(BoxKind::Error,
                QStringLiteral("ЭКГ № %1 не открыта: %2").arg(Num).arg(QString::fromStdString(status::Text(s))),
                BoxButtons::Ok);
    if (OnWorkMode) OnWorkMode(vwmCatalog);
    return false;
  }
  // The first status that is not 0 is kept, so one box tells the earliest error. With Num = -1 no
  // read took place, and the states of the ECG and of the doctor's decision are still checked
  // here.
  if (s == 0) s = p.MainECGStatus();
  if (s == 0) s = p.DoctorDecisionStatus();
  if (s != 0)
    boxes_.Show(BoxKind::Error, QStringLiteral("ЭКГ № %1 прочитана с ошибкой: %2")
                                    .arg(p.PacientNum())
                                    .arg(QString::fromStdString(status::Text(s))),
                BoxButtons::Ok);
  // 3, 4. Until this examination is analysed and drawn, the traces and texts on screen are still the
  // ones shown before (another patient's, perhaps): they stay hidden while the earlier ECG is chosen.
  BtnSelectDin->setEnabled(!st.TeleJobMode);
  // Needs a name: a temporary would show the panels again at the end of this statement. It lives
  // until the method returns, so the panels come back after the new traces and texts are in place.
  // Without SelectDin the list is empty and nothing is hidden.
  const THiddenWhileLoading stale(SelectDin ? std::vector<QWidget*>{pnlECG, pnlBottom} : std::vector<QWidget*>{});
  if (SelectDin && !st.TeleJobMode && !st.SingleMode) {
    // Reset before the choice, so that leaving it without an ECG gives number 0, and BtnDin and
    // the dynamics tab are disabled below. In TeleJobMode and SingleMode, or without SelectDin,
    // the number is left as it was.
    db_.Pacient4Di().SetPacientNum(0);
    if (g.ProcessMode < 4 && !g.VerificationMode && !st.QORMode) SelectDinPacient();
  }
  // 5.
  ProcessMessages();
  BtnDin->setEnabled(db_.Pacient4Di().PacientNum() >= 1);
  // From here to step 12 the tabs are enabled, disabled and switched. Disabling the current tab
  // makes QTabBar select another by itself, and that signal must not render a text for a
  // half-loaded examination.
  tabHandlerAttached_ = false;
  // 6, 8.
  AnalyseInWindow(st.QORMode);
  // 7.
  EnableAddLeadsButtons();
  // 9.
  TabDecision->setTabEnabled(tabDynamics, BtnDin->isEnabled());
  // 10.
  if (g.ProcessMode == 1 && g.ElectrodeSwapWarning)
    boxes_.Show(BoxKind::Warning, QStringLiteral("Возможно перепутаны электроды!"), BoxButtons::Ok);
  // 11.
  const bool hasDecision = !p.DoctorDecision().empty();
  // Editing and dropping need a stored decision, so both buttons follow the same condition as the
  // doctor's tab.
  BtnDropDoctorDecision->setEnabled(hasDecision);
  BtnEditDoctorDecision->setEnabled(hasDecision);
  TabDecision->setTabEnabled(tabDoctor, hasDecision);
  // The table comes first in verification mode, then the doctor's decision if there is one, else
  // the computer's conclusion.
  TabDecision->setCurrentIndex(g.VerificationMode ? tabTable : hasDecision ? tabDoctor : tabComputer);
  // 12.
  tabHandlerAttached_ = true;
  // Called directly, because setCurrentIndex sends no signal when the index stays the same, and
  // the handler was muted anyway. Without this call the view would keep the former examination's
  // text.
  TabDecisionChange();
  // 13.
  FrMainECG->Init();
  FrMainECG->ResetMeter();
  FrLongECG->Init();
  FrLongECG->SetVisibleLeadsSet(0);
  FrLongECG->ResetMeter();
  FrDinECG->Init();
  FrDinECG->ResetMeter();
  // The buttons follow the frames, whose meters were just reset. setChecked does not send clicked,
  // so the click handlers do not run.
  for (QToolButton* b : {BtnMeterLength, BtnMeterAmplitude, BtnLinkLines}) b->setChecked(false);
  BtnLinkLines->setEnabled(false);
  // Comes after the three Init calls, which would otherwise undo what the layout sets in the
  // frames.
  ShowECGWorkAgain();
  // 14.
  LblFIO->setText(QStringLiteral(" ") + FromAnsi(p.FIO()) + QStringLiteral(" "));
  LblSEX->setText(QStringLiteral(" ") + FromAnsi(p.SexS()) + QStringLiteral(" "));
  LblBORN->setText(BirthYearGiven(p.FIO(), p.BirthYear()) ? QStringLiteral(" %1 г.р.").arg(p.BirthYear()) : QString());
  LblSimulator->setText(QStringLiteral(" ") + FromAnsi(SimulatorMark()) + QStringLiteral(" "));
  LblSimulator->setVisible(HasSimulatorMark(p));
  // 15.
  FillPacientInfo();
  WriteECGInfo();
  // 16.
  BtnFilter->setChecked(true);
  ProcessMessages();
  return true;
}

// Steps 6 and 8 of a load, and the run after "... ": the analysis (the module check's two runs in a load
// with QORMode), then the examination takes the run's comment and result codes, which the next save
// stores. A conclusion file that failed is told once; the examination then keeps the comment and codes
// it holds, so a save never stores what no run of it made (another examination's codes, perhaps).
void TFECGWork::AnalyseInWindow(bool moduleCheck) {
  TPacientInfo& p = db_.Pacient();
  // Only TAnalysisOutputError is turned into a box. The caller learns nothing of the failure, so
  // LoadPacient goes on and still draws the traces. The logic_error for an analysis that was not
  // installed passes through.
  try {
    Analyse(moduleCheck ? Analysis.ProcessForModuleCheck : Analysis.Process);
  } catch (const TAnalysisOutputError& e) {
    boxes_.Show(BoxKind::Error, QString::fromUtf8(e.what()), BoxButtons::Ok);
    return;
  }
  TakeAnalysisResult(p);
}

// The same run as in a load but without a box and without TakeAnalysisResult: TAnalysisOutputError
// reaches the caller, which has to handle it and take over the result itself.
void TFECGWork::Processing() { Analyse(Analysis.Process); }

void TFECGWork::Analyse(const std::function<int()>& analysis) {
  // An empty std::function would fail with bad_function_call only after the lock was taken; the
  // test names the mistake before anything is done.
  if (!analysis) throw std::logic_error("TFECGWork: no analysis installed");
  // The window painted before the lock is taken: under it no event runs, so nothing the user or a
  // queued call starts waits for the folder while this program holds it.
  ProcessMessages();
  // Held until the method returns or throws, so it covers the whole analysis.
  const FolderLock lock(Startup().DBDir);
  // Not held (another program kept it, the wait was cancelled, the lock file refused): nothing is analysed.
  if (!lock.Held()) throw TAnalysisOutputError(lock.Status(), std::string(kFolderLockName));
  // Any status other than 0 becomes an exception naming the conclusion file, while a lock that was
  // not held names the lock file above, so the message tells the two apart.
  if (const int s = analysis(); s != 0)
    throw TAnalysisOutputError(s, std::string(files::kZakl));
}

void TFECGWork::EnableAddLeadsButtons() {
  // Both layouts need a recording of their own; without one the button is disabled, and its mode
  // cannot be chosen by a click.
  BtnTests->setEnabled(db_.Pacient().AdditLeadsType() > 0);
  BtnLongLead->setEnabled(db_.Pacient().LongLeadReg() > 0);
}

void TFECGWork::ShowView(QTextEdit* view, const RichDocument& doc) {
  // Renders with the colours RVStyle_ has at this moment and writes straight into the view's own
  // document, so the view keeps no link to `doc`, which may be a local of the caller.
  RenderToQTextDocument(doc, RVStyle_, *view->document());
}

void TFECGWork::FillPacientInfo() {
  RichDocument doc;
  // Each pair becomes one line: the first part starts it in style 0, the second follows on the
  // same line in style 1. The diagnosis lists are the copies FormShow takes before the load.
  for (const PacientInfoLine& line : PacientInfoLines(db_.Pacient(), Glob().StdDiagnsCopy, OwnDiagnsCopy())) {
    doc.NewLine(line.first, 0);
    doc.Then(line.second, 1);
  }
  ShowView(rvAddPacientInfo, doc);
}

void TFECGWork::WriteECGInfo() {
  RichDocument doc;
  WriteMeasurementSummary(doc, ReportSourcesOf(db_), false, false, Glob().VerificationMode);
  ShowView(rvECGInfo, doc);
}

// One view serves the four tabs: the text is built anew from db_ at each call and replaces what
// rvProtocol showed. After a change in the data it therefore has to be called again, even if the
// tab stays the same.
void TFECGWork::TabDecisionChange() {
  RichDocument doc;
  const ReportSources src = ReportSourcesOf(db_);
  switch (TabDecision->currentIndex()) {
    case tabDoctor: {
      const std::vector<std::uint8_t>& stream = db_.Pacient().DoctorDecision();
      // The string_view points into the examination's own bytes without copying them, so the
      // stream must not change while ReadRtf runs.
      doc = ReadRtf(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()), RVStyle_).document;
      break;
    }
    case tabDynamics: WriteDynamicsConclusion(doc, src); break;
    case tabTable: WriteParamGrid(doc, src, RVStyle_, false, Glob().VerificationMode); break;
    default:
      // The recommendations stand above the conclusion, and the break is added only with them, so
      // a conclusion without recommendations starts at the top.
      if (!db_.DRecom.empty()) {
        WriteRecommendations(doc, src);
        doc.AddBreak();
      }
      WriteMainConclusion(doc, src);
  }
  ShowView(rvProtocol, doc);
}

bool TFECGWork::eventFilter(QObject* o, QEvent* e) {
  // Returns false so that the panel still gets its resize; the frames are placed in addition to
  // Qt's own handling.
  if (o == pnlECG && e->type() == QEvent::Resize) {
    pnlECGResize();
    return false;
  }
  // Returning true ends the event here. In the text view this also keeps a double click from
  // selecting a word.
  if (e->type() == QEvent::MouseButtonDblClick) {
    if (o == LblFIO || o == LblBORN || o == LblSEX) {
      LblDateDblClick();
      return true;
    }
    if (o == rvProtocol->viewport()) {
      rvProtocolDblClick();
      return true;
    }
  }
  // The release is only observed and goes on to the view. A double click is made of two releases,
  // so rvProtocolClick runs twice with it.
  if (e->type() == QEvent::MouseButtonRelease && o == rvProtocol->viewport()) rvProtocolClick();
  return Form::eventFilter(o, e);
}

// Gives the item texts of an RTF decision in document order, one entry per item, converted from
// Qt's Unicode back to code page 1251, the encoding the examination object uses. Formatting is
// dropped; RVStyle_ is passed only because ReadRtf needs a style sheet.
std::vector<std::string> TFECGWork::ProtocolItemTexts(const std::vector<std::uint8_t>& stream) {
  const std::string_view bytes(reinterpret_cast<const char*>(stream.data()), stream.size());
  std::vector<std::string> lines;
  for (const QString& t : ReadRtf(bytes, RVStyle_).document.ItemTexts())
    lines.push_back(codepage::Utf8ToAnsi1251(t.toStdString()));
  return lines;
}

}  // namespace veltrum::ui
