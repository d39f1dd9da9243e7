/*
 * The window from which an ECG is recorded with the cardiac module, either for a new patient or as
 * a repeat for the current one. FormShow prepares the entries and the mode panel; a mode button,
 * or a digit and Enter, sets SelectedRegMode and calls StartReg. AfterStore then decides what the
 * result means: the modes again, or PnlKept holding the recording, from which StoreKept tries the
 * store once more. Recorder and SelectedRegMode carry over from the recording to that later store,
 * so neither may be reset in between.
 */
#include "ui/windows/acquisition/reg_cm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include "archive/analysis_globals.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/archive/pacient_info_checks.h"
#include "ui/windows/focus_return.h"

namespace veltrum::ui {

namespace {
constexpr int kPanelHeight = 40;
constexpr int kPanelWidth = 560;
}  // namespace

TFRegCM::TFRegCM(TVeltrumECG_DB& db, MessageBoxes& boxes, const std::string& programDir, QWidget* parent)
    : Form(parent), Recorder(programDir), db_(db), boxes_(boxes) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);  // a work-mode window, placed by the switch
  setObjectName(QStringLiteral("TFRegCM"));
  setWindowTitle(QStringLiteral("Работа с кардиомодулем ТЛ-6"));
  LblCaption = new QLabel(QStringLiteral("Работа с кардиомодулем ТЛ-6"), this);
  QFont f = LblCaption->font();
  f.setPointSize(14);
  f.setBold(true);
  LblCaption->setFont(f);
  LblCaption->adjustSize();
  PIEdit = new TFrPacientInfoEdit(db, this);
  PnlRegCM = new QWidget(this);
  PnlRegCM->setGeometry(0, 0, kPanelWidth, kPanelHeight);
  eSelectedRegMode = new QLineEdit(PnlRegCM);
  eSelectedRegMode->setGeometry(4, 8, 30, 24);
  // The filter sees the edit's keys first, which lets ModeEditKey decide what the edit may
  // contain.
  eSelectedRegMode->installEventFilter(this);
  Btn12Leads = new QPushButton(QStringLiteral(" 1. 12 отведений"), PnlRegCM);
  Btn12Leads->setGeometry(44, 4, 160, 32);
  Btn12Leads->setToolTip(QStringLiteral("Регистрировать все 12 отведений синхронно"));
  BtnGroups = new QPushButton(QStringLiteral(" 2. По группам"), PnlRegCM);
  BtnGroups->setGeometry(212, 4, 160, 32);
  BtnGroups->setToolTip(QStringLiteral("Регистрировать ЭКГ группами по 6 отведений\n"
                                       "1-я группа I, II, III, V1, V2, V3\n"
                                       "2-я группа aVR, aVL, aVF, V4, V5, V6"));
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), PnlRegCM);
  BtnCancel->setGeometry(392, 4, 120, 32);
  connect(Btn12Leads, &QPushButton::clicked, this, [this] { ModePressed(1); });
  connect(BtnGroups, &QPushButton::clicked, this, [this] { ModePressed(2); });
  connect(BtnCancel, &QPushButton::clicked, this, &TFRegCM::CancelPressed);
  PnlKept = new TKeptRecordingPanel(boxes, this);
  // Twice the height of the mode panel, for a line of text above the buttons. FormShow moves it to
  // the mode panel's place, and the two are shown in turn.
  PnlKept->setGeometry(0, 0, kPanelWidth, 2 * kPanelHeight);
  BtnStoreAgain = PnlKept->BtnStoreAgain;
  BtnDropECG = PnlKept->BtnDrop;
  // The frame's OnCancel stays unbound: Esc in the name edit does nothing, the typed data stay.
  PIEdit->OnOk = [this] { PIEditOk(); };
}

// Asked anew at each call, so the answer follows the current work mode. Without a WorkMode
// callback the window behaves as for a new patient.
bool TFRegCM::RepeatReg() const { return WorkMode && WorkMode() == vwmRegCMRepeatReg; }

void TFRegCM::ShowAt(const TPlacement& p) {
  // The geometry must be set before FormShow, which uses the window's position to centre the
  // caption.
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  FormShow();
  ShowNonModal();
}

int TFRegCM::ShowModalAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  FormShow();
  return ShowModal();
}

void TFRegCM::FormShow() {
  PIEdit->LblOwner->setText(FromAnsi(db_.OwnerOrganization()));
  const QScreen* screen = QApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->geometry().width() : width();
  // Centred on the screen, not in the window, hence the subtraction of the window's x. With a
  // screen 1920 wide, a caption of 400 and the window at 100, the caption moves to 660, which is
  // 760 on the screen.
  LblCaption->move((screenWidth - LblCaption->width()) / 2 - x(), 10);
  PIEdit->move(20, 60);
  PIEdit->EditDate->setReadOnly(true);
  if (RepeatReg()) {
    // The frame stays hidden; it holds the current patient so that the checks see the stored entries.
    PIEdit->GetInfoFromPacient(db_.Pacient());
    PIEdit->hide();
    PnlRegCM->move(20, 60);
  } else {
    db_.NewRecord();
    PIEdit->show();
    const int h = PIEdit->FieldsRealign();
    PIEdit->Clear();
    PIEdit->SetFollowsNewNumber(true);
    // FieldsRealign returns the height the fields take, so the modes sit 8 pixels below them: a
    // height of 200 puts the panel at 268.
    PnlRegCM->move(20, 60 + h + 8);
  }
  // Anything still held from an earlier show is forgotten here without a question, so leaving the
  // window must have settled it before.
  PnlKept->Clear();
  PnlKept->move(PnlRegCM->pos());
  PnlRegCM->show();
  eSelectedRegMode->clear();
  if (RepeatReg())
    eSelectedRegMode->setFocus(Qt::OtherFocusReason);
  else
    PIEdit->EditFIO->setFocus(Qt::OtherFocusReason);
}

void TFRegCM::PIEditOk() { eSelectedRegMode->setFocus(Qt::OtherFocusReason); }

void TFRegCM::ModePressed(std::uint8_t mode) {
  // The edit shows the pressed mode just as if it had been typed. SelectedRegMode must be set
  // before StartReg, which takes the mode from there.
  eSelectedRegMode->setText(QString::number(mode));
  SelectedRegMode = mode;
  StartReg();
}

void TFRegCM::StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag) {
  MessageBoxSink sink(boxes_);
  WithKeyboardBack([&] { Recorder.StartRecord(Mode, LeadMask, Flag, sink); });  // the module shows its monitor
}

// Bundles what the recording and store functions need from this window. RepeatReg is fixed when
// the bundle is built, while catalog_ and OnWorkMode are looked at only when a step runs; a step
// whose target is not set does nothing.
cm::TRegCMSteps TFRegCM::Steps() {
  cm::TRegCMSteps steps;
  steps.RepeatReg = RepeatReg();
  steps.SaveInfoToPacient = [this](TPacientInfo& p) { PIEdit->SaveInfoToPacient(p); };
  steps.LoadOnePacientRec = [this](std::int32_t n) {
    if (catalog_ != nullptr) catalog_->LoadOnePacientRec(n);
  };
  steps.ToECGWork = [this] {
    if (OnWorkMode) OnWorkMode(vwmECGWork);
  };
  steps.ToMainMenu = [this] {
    if (OnWorkMode) OnWorkMode(vwmMainMenu);
  };
  return steps;
}

cm::TRegResult TFRegCM::StartReg() {
  // 1. to 3.
  if (!CheckPacientEntries(*PIEdit, boxes_)) return cm::TRegResult::NotRecorded;
  // From here on the mode panel is hidden. AfterStore brings it back when nothing was recorded,
  // and a kept recording takes its place when the store failed.
  PnlRegCM->hide();
  PIEdit->SetFollowsNewNumber(false);  // the recording and its store take the examination as it is
  MessageBoxSink sink(boxes_);
  const cm::TRegResult r =
      WithKeyboardBack([&] { return cm::StartRegRecord(Recorder, db_, sink, SelectedRegMode, Steps()); });
  AfterStore(r);
  return r;
}

void TFRegCM::StoreKept() {
  // PnlKept has already emptied itself before calling this. If the entries are refused, the
  // recording must therefore be held again, which passing NotStored does; a plain return would
  // leave the window with neither panel.
  if (!CheckPacientEntries(*PIEdit, boxes_)) return AfterStore(cm::TRegResult::NotStored);
  PIEdit->SetFollowsNewNumber(false);
  MessageBoxSink sink(boxes_);
  // Only the store is repeated, with the mode of the original recording. A further failure comes
  // back to AfterStore and is held again, as often as needed.
  AfterStore(cm::StoreRegRecord(Recorder, db_, sink, SelectedRegMode, Steps()));
}

void TFRegCM::AfterStore(cm::TRegResult r) {
  if (r == cm::TRegResult::NotRecorded) return ShowModes();  // another try with the same entries
  // For the remaining results nothing is shown again here.
  if (r != cm::TRegResult::NotStored) return;
  // The recording stays, with the entries, for another store or a drop the user asks for.
  PIEdit->SetFollowsNewNumber(!RepeatReg());
  PnlKept->Hold(TKeptKind::ECG, [this] { StoreKept(); }, [this] { ShowModes(); });
  // With the focus on a button instead of an edit, the digits 1 and 2 reach the panel's shortcuts.
  BtnStoreAgain->setFocus(Qt::OtherFocusReason);
}

void TFRegCM::ShowModes() {
  PIEdit->SetFollowsNewNumber(!RepeatReg());
  PnlRegCM->show();
  eSelectedRegMode->clear();
  eSelectedRegMode->setFocus(Qt::OtherFocusReason);
}

void TFRegCM::CancelPressed() {
  // Asked before anything else changes: if the user keeps the recording, the window stays exactly
  // as it was.
  if (!PnlKept->LetGo()) return;
  // A repeat recording never took a new number in FormShow, so it goes back without reloading the
  // last one.
  if (RepeatReg()) {
    if (OnWorkMode) OnWorkMode(vwmECGWork);
    return;
  }
  // The number NewRecord took is not used up.
  db_.LastNum().Load();
  if (OnWorkMode) OnWorkMode(vwmMainMenu);
}

void TFRegCM::ModeEditKey(int key, const QString& text) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const QString t = eSelectedRegMode->text();
    // The text is checked again because it can also arrive without a key press, for instance
    // pasted with the mouse.
    if (t == QLatin1String("1") || t == QLatin1String("2")) {
      SelectedRegMode = static_cast<std::uint8_t>(t.toInt());
      StartReg();
    } else {
      eSelectedRegMode->clear();
    }
    return;
  }
  if (key == Qt::Key_Escape) return CancelPressed();
  // A digit replaces the text instead of being added, so 1 followed by 2 leaves 2. Any other key
  // empties the edit, Backspace included. The mode itself is taken over only at Enter.
  if (text == QLatin1String("1") || text == QLatin1String("2"))
    eSelectedRegMode->setText(text);
  else
    eSelectedRegMode->clear();
}

bool TFRegCM::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eSelectedRegMode && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Tab and Shift+Tab move the focus on, so that the keyboard can leave the edit; a modifier pressed on
    // its own (the Shift of Shift+Tab) types nothing and empties nothing.
    switch (k->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_AltGr:
      case Qt::Key_Meta: return false;
      default: break;
    }
    // Since the event ends here, Esc in the edit does not also reach keyPressEvent, and the cancel
    // question is asked once.
    ModeEditKey(k->key(), k->text());
    return true;  // every other key is the edit's
  }
  return Form::eventFilter(watched, event);
}

void TFRegCM::keyPressEvent(QKeyEvent* e) {
  // Esc is taken before Form sees it, so that this way out also passes through CancelPressed and
  // its question about a kept recording.
  if (e->key() == Qt::Key_Escape) return CancelPressed();
  Form::keyPressEvent(e);
}

}  // namespace veltrum::ui
