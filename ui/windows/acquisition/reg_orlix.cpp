/*
 * Reads ECGs from a cardiograph into Pacients, lets the staff complete the patient data and stores
 * the ticked entries as examinations. RunLoad hands the device code callbacks that fill the
 * entries, the list and the trace as reading goes on, and EndLoad chooses what follows from the
 * result. Row i of ECGList stands for Pacients[i], so the two must grow and empty together. oldNP
 * names the entry whose data the frame holds; its edits are written back before another entry is
 * shown or a save begins. One model starts its load from a button, the other from a list dialog
 * after activation.
 */
#include "ui/windows/acquisition/reg_orlix.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

#include "archive/exam_store.h"
#include "archive/setup_keys.h"
#include "platform/codepage.h"
#include "platform/status.h"

namespace veltrum::ui {
namespace {

using namespace cardiograph;

// The device and import code hands over Windows-1251 bytes; they go through UTF-8 because QString
// has no direct route from that code page here.
QString FromAnsi(const std::string& s) { return QString::fromStdString(codepage::Ansi1251ToUtf8(s)); }

// Repaints during a load without delivering clicks or keys, which stay queued. Timers and window
// activation still get through, so code reached from those must guard itself against running
// twice.
void UpdateScreen() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The load's busy state: the hourglass and the program not to be closed, both given back on every exit.
class TLoadGuard {
 public:
  // Keeps a reference, so the host must outlive the guard; RunLoad passes the window's own host_.
  explicit TLoadGuard(const TOrlixHost& h) : h_(h) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (h_.CanNotClose) h_.CanNotClose();
  }
  ~TLoadGuard() {
    if (h_.CanClose) h_.CanClose();
    QApplication::restoreOverrideCursor();
  }
  // Override cursors form a stack in Qt: a copied guard would pop it twice and call CanClose twice
  // for one CanNotClose.
  TLoadGuard(const TLoadGuard&) = delete;
  TLoadGuard& operator=(const TLoadGuard&) = delete;

 private:
  const TOrlixHost& h_;
};

}  // namespace

// The cast lets FZaklu be called on a const record; its codes are only copied out. Gender is true
// for male.
TStatExam StatExamOf(const TPacientInfo& p) {
  TStatExam s;
  s.ExamDate = p.InputDate();
  s.BirthYear = static_cast<std::uint16_t>(p.BirthYear());
  s.Gender = p.Sex() == sMale;
  s.Area = p.Area();
  s.Doctor = p.Doctor();
  TPacientInfo& q = const_cast<TPacientInfo&>(p);
  s.ResultCodes = q.FZaklu().zakl;
  return s;
}

// ---- The window base.

TFRegOrlixBase::TFRegOrlixBase(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, int portKey,
                               std::function<int()> port)
    : Port(std::move(port)), db_(db), boxes_(boxes), host_(std::move(host)), portKey_(portKey) {
  setWindowFlag(Qt::FramelessWindowHint);
  // The key is captured by value and the setting is read at each call, so a changed port setting
  // is seen by the next use.
  if (!Port) Port = [key = portKey_] { return GetKeyByIndex(key); };
  LblECGCount = new QLabel(this);
  QFont f = LblECGCount->font();
  f.setPointSize(12);
  f.setBold(true);
  LblECGCount->setFont(f);
  BtnSaveESelectedECGs = new QPushButton(QStringLiteral("Записать выбранные ЭКГ в базу"), this);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  PnlButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(PnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(LblECGCount, 1);
  buttons->addWidget(BtnSaveESelectedECGs);
  buttons->addWidget(BtnCancel);

  PnlList = new QWidget(this);
  ECGList = new QListWidget(PnlList);
  ECGList->setFlow(QListView::TopToBottom);  // two columns of entries
  ECGList->setWrapping(true);
  ECGList->setResizeMode(QListView::Adjust);
  PIEdit = new TFrPacientInfoEdit(db, PnlList);
  PnlSave = new QWidget(PnlList);
  BtnOK = new QPushButton(QStringLiteral("Сохранить"), PnlSave);
  auto* save = new QHBoxLayout(PnlSave);
  save->setContentsMargins(0, 0, 0, 0);
  save->addStretch();
  save->addWidget(BtnOK);
  auto* left = new QVBoxLayout(PnlList);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(ECGList, 1);
  left->addWidget(PIEdit);
  left->addWidget(PnlSave);

  FrECG = new TFrECGView(this);
  auto* body = new QHBoxLayout;
  body->addWidget(PnlList, 2);
  body->addWidget(FrECG, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PnlButtons);
  layout->addLayout(body, 1);
  // In a dialog, Enter presses an auto-default button; with that off, Enter in a patient field
  // cannot set off a save or a cancel.
  for (QPushButton* b : {BtnSaveESelectedECGs, BtnCancel, BtnOK}) b->setAutoDefault(false);

  PIEdit->OnOk = [this] { BtnOkClick(); };
  connect(BtnOK, &QPushButton::clicked, this, &TFRegOrlixBase::BtnOkClick);
  connect(BtnSaveESelectedECGs, &QPushButton::clicked, this, &TFRegOrlixBase::BtnSaveClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFRegOrlixBase::BtnCancelClick);
  // Only a mouse click is connected. Code that moves the current row itself has to call ShowEntry
  // afterwards, or the frame and the trace keep showing the previous entry.
  connect(ECGList, &QListWidget::itemClicked, this, [this] { ShowEntry(); });
  // Carries the user's tick over to the entry. The signal also comes for text or flag changes,
  // when copying the state alters nothing; methods that edit items themselves block the list's
  // signals.
  connect(ECGList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int i = ECGList->row(item);
    if (i >= 0 && i < static_cast<int>(Pacients.size()))
      Pacients[static_cast<std::size_t>(i)].Checked = item->checkState() == Qt::Checked;
  });
}

void TFRegOrlixBase::ShowAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  // The call is virtual, so the model's own reset also runs before the window appears.
  FormShow();
  ShowNonModal();
}

int TFRegOrlixBase::ShowModalAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  FormShow();
  return ShowModal();
}

// The frame places its rows itself and takes their height: the layout keeps that size.
static void RealignFrame(TFrPacientInfoEdit& f) {
  const int h = f.FieldsRealign();
  f.setFixedSize(f.width(), h);
}

void TFRegOrlixBase::FormShow() {
  // A new showing has no failed save behind it, so "Отмена" leaves without a question.
  saveFailed_ = false;
  RealignFrame(*PIEdit);  // the owner line
  PnlSave->hide();
  PnlList->hide();
  FrECG->hide();
  PIEdit->hide();
  BtnSaveESelectedECGs->hide();
  PIEdit->EditDate->setReadOnly(true);
  ECGList->clear();
  // Both ends of the range count: indexes 3 to 7 give 5 ECGs. Widening before the subtraction
  // keeps extreme indexes from overflowing int.
  LblECGCount->setText(QStringLiteral("В кардиографе %1 ЭКГ. ").arg(static_cast<long long>(MaxIndex) - MinIndex + 1));
  LblECGCount->setStyleSheet(QString());
}

// Only a missing port touches the use flag, clearing it; with a port set the flag stays as it was.
int TFRegOrlixBase::PortInUse() {
  const int port = Port ? Port() : 0;
  if (port == 0 && host_.SetUse) host_.SetUse(false);
  return port;
}

void TFRegOrlixBase::Warn(const char* utf8) { boxes_.Show(BoxKind::Warning, QString::fromUtf8(utf8)); }

void TFRegOrlixBase::Fail(const QString& text) { boxes_.Show(BoxKind::Error, text); }

// Appends at the end of the list, so entries must come once each and in index order for rows to
// match Pacients. Signals are blocked because setting the tick would otherwise run the itemChanged
// handler.
void TFRegOrlixBase::AddListEntry(int i) {
  const TOrlixEntry& e = Pacients[static_cast<std::size_t>(i)];
  QSignalBlocker block(ECGList);
  auto* item = new QListWidgetItem(FromAnsi(e.Text), ECGList);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
}

void TFRegOrlixBase::SelectEntry(int i) {
  QSignalBlocker block(ECGList);
  ECGList->setCurrentRow(i);
}

// Runs a model's load with the callbacks it needs and turns an exception into an error box and an
// empty result. The template is defined in this source file, so only the classes here can use it.
template <class Load>
std::optional<TOrlixLoadResult> TFRegOrlixBase::RunLoad(Load&& load) {
  std::optional<TLoadGuard> busy;
  TOrlixLoadView view;
  // The busy state and the clearing wait for the connection: if the device does not answer, the
  // earlier entries stay. `busy` lives outside the callback so that it lasts until the load has
  // ended.
  view.Connected = [&] {
    busy.emplace(host_);
    ECGList->clear();
    Pacients.clear();
  };
  view.Label = [&](const std::string& text) {
    LblECGCount->setText(FromAnsi(text));
    UpdateScreen();
  };
  view.ReadError = [&](const std::string& text) { boxes_.Show(BoxKind::Error, FromAnsi(text)); };
  // Entry i must already be in Pacients when this is called. FLoadOnlyECG makes ShowEntry draw the
  // trace alone, leaving the frame and oldNP untouched while entries are still arriving.
  view.EntryDone = [&](int i) {
    AddListEntry(i);
    if (Pacients[static_cast<std::size_t>(i)].ReadOk) FrECG->show();
    PnlList->show();
    SelectEntry(i);
    FLoadOnlyECG = true;
    ShowEntry();
    FLoadOnlyECG = false;
    UpdateScreen();
  };
  TOrlixLoadResult r = TOrlixLoadResult::Loaded;
  QString raised;
  try {
    r = load(view);
  } catch (const std::exception& e) {
    raised = QString::fromUtf8(e.what());
  } catch (...) {
    raised = QStringLiteral("Кардиограф не отвечает");
  }
  // An exception thrown inside EntryDone skips its own reset; left set, the flag would keep later
  // clicks from filling the frame.
  FLoadOnlyECG = false;
  // True only if the connection was made. The label then tells how many entries arrived, also
  // after an exception, and the guard is released before any error box, so the box comes up with
  // the normal cursor.
  if (busy) {
    LblECGCount->setText(FromAnsi(OrlixLoadedText(Pacients.size())));
    LblECGCount->setStyleSheet(QStringLiteral("color: green"));
    busy.reset();
  }
  if (!raised.isEmpty()) {
    Fail(raised);
    return std::nullopt;
  }
  return r;
}

void TFRegOrlixBase::ShowLoadedEntries() {
  if (Pacients.empty()) return;
  // The entries are new, so the frame's content belongs to none of them. With an old value of 2,
  // ShowEntry would write the previous patient's data into the new entry 2.
  oldNP = -1;
  BtnSaveESelectedECGs->show();
  RealignFrame(*PIEdit);
  PIEdit->show();
  PnlSave->show();
  SelectEntry(0);
  ShowEntry();
}

// A missing connection and an unreadable list lead back to the main menu; a directory error leaves
// the window open after its message.
void TFRegOrlixBase::EndLoad(const std::optional<TOrlixLoadResult>& r) {
  if (!r) return;  // the device raised: told, the window stays with what was read
  switch (*r) {
    case TOrlixLoadResult::NotConnected:
      Warn("Нет связи с кардиографом!");
      if (host_.ToMainMenu) host_.ToMainMenu();
      return;
    case TOrlixLoadResult::DirectoryFailed: return Fail(QStringLiteral("нет связи с кардиографом!"));
    case TOrlixLoadResult::ListUnreadable:
      boxes_.Show(BoxKind::Warning, FromAnsi(OrlixListUnreadableText()));
      if (host_.ToMainMenu) host_.ToMainMenu();
      return;
    case TOrlixLoadResult::Loaded: return ShowLoadedEntries();
  }
}

// Without FLoadOnlyECG the order matters: the frame is saved to entry oldNP, then filled from
// entry i, then oldNP becomes i. With the frame on entry 0, a click on row 2 stores into 0 and
// loads 2; a second click on row 2 stores into 2 and reloads it, so typed data is kept.
void TFRegOrlixBase::ShowEntry() {
  const int i = ECGList->currentRow();
  if (i < 0 || i >= static_cast<int>(Pacients.size())) return;
  TOrlixEntry& e = Pacients[static_cast<std::size_t>(i)];
  if (!FLoadOnlyECG) {
    StorePacientEdit(oldNP);
    PIEdit->GetInfoFromPacient(*e.Pacient);
    // A birth year or a constitution not entered yet shows blank, so that the check asks for it.
    if (!e.BirthYearEntered) PIEdit->EditBirthYear->clear();
    if (!e.ConstitutionEntered) PIEdit->EditConstitution->setCurrentIndex(-1);
    PIEdit->EditFIO->setFocus();
    oldNP = i;
  }
  FrECG->SetActive(false);
  FrECG->SetECGGraphMode(gmHalfLeft);
  FrECG->GetNeedDataFromPacient(*e.Pacient, 1);
  FrECG->SetShowMeter(smNone);
  FrECG->SetActive(true);
  FrECG->show();
}

// An index of -1, meaning no entry is in the frame, does nothing. The list text is rebuilt from
// the record, so a corrected name shows at once.
void TFRegOrlixBase::StorePacientEdit(int index) {
  if (index < 0 || index >= static_cast<int>(Pacients.size())) return;
  TOrlixEntry& e = Pacients[static_cast<std::size_t>(index)];
  PIEdit->SaveInfoToPacient(*e.Pacient);
  // Worked out anew from the frame at each store, so a year that was entered and then erased
  // counts as missing again.
  e.BirthYearEntered = PIEdit->CheckYear();
  // Chosen by the user (a blank constitution leaves the entry's value, SaveInfoToPacient ignores -1).
  e.ConstitutionEntered = PIEdit->EditConstitution->currentIndex() >= 0;
  e.Text = OrlixPacientText(*e.Pacient);
  if (QListWidgetItem* item = ECGList->item(index)) {
    QSignalBlocker block(ECGList);
    item->setText(FromAnsi(e.Text));
  }
}

// Moves on and wraps round: with five entries, row 4 gives next 5 and so row 0; with no current
// row (-1) it starts at row 0. The edits are kept because ShowEntry stores them first.
void TFRegOrlixBase::BtnOkClick() {
  if (ECGList->count() == 0) return;
  const int next = ECGList->currentRow() + 1;
  ECGList->setCurrentRow(next >= ECGList->count() ? 0 : next);
  ShowEntry();
}

// Stops at the first entry the check reports and brings it into the frame; a negative Index means
// nothing is missing.
bool TFRegOrlixBase::CheckPacients() {
  const TOrlixCheck c = cardiograph::CheckPacients(Pacients);
  if (c.Index < 0) return true;
  ECGList->setCurrentRow(c.Index);
  ShowEntry();
  boxes_.Show(BoxKind::Warning, FromAnsi(OrlixMissingText(c.Missing)));
  // The focus is set last, since ShowEntry has put it on EditFIO and the message box has taken it
  // in between.
  switch (c.Missing) {
    case TOrlixMissing::Name: PIEdit->EditFIO->setFocus(); break;
    case TOrlixMissing::BirthYear: PIEdit->EditBirthYear->setFocus(); break;
    case TOrlixMissing::Constitution: PIEdit->EditConstitution->setFocus(); break;
    case TOrlixMissing::None: break;
  }
  return false;
}

// A failed store (the archive busy and the wait cancelled, a write refused) is told and the window stays
// with the ECGs not stored yet, for another "Записать выбранные ЭКГ в базу"; those stored are ticked off.
void TFRegOrlixBase::BtnSaveClick() {
  // The entry in the frame may have edits that are not in Pacients yet; without this the check and
  // the store would work on old data.
  if (oldNP != -1) StorePacientEdit(oldNP);
  if (!CheckPacients()) return;
  const TWorkWindows w = host_.Windows ? host_.Windows() : TWorkWindows{};
  TOrlixSaveCalls calls;
  // The analysis is required: a missing ECGWork window raises instead of being passed over, unlike
  // missing Statistic and Katalog windows below.
  calls.Processing = [w] {
    if (w.ECGWork == nullptr) throw std::runtime_error("Окно работы с ЭКГ не создано: анализ не выполнен");
    w.ECGWork->Processing();
  };
  // The statistics come from db_.Pacient(), so this has to run while the examination just stored
  // is still the current one.
  calls.Stored = [this, w](std::int32_t n) {
    UpdateScreen();
    if (w.Statistic != nullptr) w.Statistic->AddStatInfo(StatExamOf(db_.Pacient()));
    if (w.Katalog != nullptr) w.Katalog->LoadOnePacientRec(n);
  };
  // Collects a refused store and an exception alike; an empty text afterwards means success and
  // leads to the main menu.
  QString failure;
  try {
    const TOrlixSaveResult r = SaveOrlixEntries(db_, Pacients, calls);
    if (r.Status != 0) failure = QString::fromStdString(StoreFailureText(r.Status, r.FailedFile));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("ошибка записи");
  }
  saveFailed_ = !failure.isEmpty();
  if (!saveFailed_) {
    if (host_.ToMainMenu) host_.ToMainMenu();
    return;
  }
  MarkStoredEntries();
  Fail(QStringLiteral("Не удалось записать ЭКГ в базу: ") + failure +
       QStringLiteral(". ЭКГ, не записанные в базу, остались в окне: их можно записать снова."));
}

// The entries stored are no longer offered: unticked and greyed.
void TFRegOrlixBase::MarkStoredEntries() {
  // With signals blocked the itemChanged handler does not run, which is why Checked is cleared by
  // hand below; a leftover tick would offer the entry to the next save again.
  const QSignalBlocker block(ECGList);
  for (int i = 0; i < ECGList->count() && i < static_cast<int>(Pacients.size()); ++i) {
    // A Number other than 0 marks an entry as stored. If two of three ticked entries have one,
    // those two are greyed and the third keeps its tick for the next attempt.
    if (Pacients[static_cast<std::size_t>(i)].Number == 0) continue;
    QListWidgetItem* item = ECGList->item(i);
    item->setCheckState(Qt::Unchecked);
    item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    Pacients[static_cast<std::size_t>(i)].Checked = false;
  }
}

// After a failed store the ECGs not stored are dropped only when the user says so.
void TFRegOrlixBase::BtnCancelClick() {
  if (saveFailed_ &&
      boxes_.Show(BoxKind::Confirmation,
                  QStringLiteral("ЭКГ, не записанные в базу, будут потеряны для архива (в кардиографе они остаются). "
                                 "Выйти без записи?"),
                  BoxButtons::YesNo) != BoxResult::Yes)
    return;
  saveFailed_ = false;
  if (host_.ToMainMenu) host_.ToMainMenu();
}

// ---- Orlix-03.

TFRegOrlix::TFRegOrlix(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, CommFactory factory,
                       std::function<int()> port)
    : TFRegOrlixBase(db, boxes, std::move(host), kOrlix03PortKey, std::move(port)) {
  setObjectName(QStringLiteral("FRegOrlix"));
  BtnLoadECGs = new QPushButton(QStringLiteral("Загрузить с кардиографа"), PnlButtons);
  BtnLoadECGs->setAutoDefault(false);
  // Position 1 lies between the count label and the save button. The cast holds because the base
  // constructor gives PnlButtons a QHBoxLayout.
  static_cast<QHBoxLayout*>(PnlButtons->layout())->insertWidget(1, BtnLoadECGs);
  connect(BtnLoadECGs, &QPushButton::clicked, this, &TFRegOrlix::BtnLoadECGsClick);
  const int portNum = Port();
  // The only place where comm is made: with no port it stays null, and the load button then leads
  // to the main menu.
  if (portNum != 0) comm = factory ? factory() : CreateOrlixComm();
  if (host_.SetUse) host_.SetUse(portNum != 0 && comm != nullptr);
}

// Translates the model's status into the one shared by both windows. MinIndex and MaxIndex, handed
// over here, are what FormShow builds its count from.
TOrlixStatus TFRegOrlix::OrlixStatus() {
  const int port = Port();
  if (host_.SetUse) host_.SetUse(port != 0);
  switch (Orlix03Status(comm.get(), port, MinIndex, MaxIndex)) {
    case osEmpty: return TOrlixStatus::Empty;
    case osNormal: return TOrlixStatus::Normal;
    case osListUnreadable: return TOrlixStatus::ListUnreadable;
    case osNotConnected: break;
  }
  return TOrlixStatus::NotConnected;
}

void TFRegOrlix::FormShow() {
  TFRegOrlixBase::FormShow();
  BtnLoadECGs->show();
}

void TFRegOrlix::BtnLoadECGsClick() {
  // Read before the permission is asked, so a missing port clears the use flag even when the work
  // is refused. An unset EnableOrlixWork counts as permission.
  const int port = PortInUse();
  if ((host_.EnableOrlixWork && !host_.EnableOrlixWork()) || port == 0 || comm == nullptr) {
    if (host_.ToMainMenu) host_.ToMainMenu();
    return;
  }
  EndLoad(RunLoad([&](const TOrlixLoadView& view) {
    // Wraps Connected so that the button disappears once the device answers, then lets RunLoad's
    // own callback do its part. FormShow brings the button back.
    TOrlixLoadView v = view;
    v.Connected = [&] {
      BtnLoadECGs->hide();
      view.Connected();
    };
    return LoadOrlix03(*comm, port, Pacients, MinIndex, MaxIndex, v);
  }));
}

// ---- Orlix-06.

TFRegOrlix06::TFRegOrlix06(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, ControlFactory factory,
                           std::function<int()> port, TFOrlixECGList* list)
    : TFRegOrlixBase(db, boxes, std::move(host), kOrlix06PortKey, std::move(port)),
      ownList_(list == nullptr ? std::make_unique<TFOrlixECGList>() : nullptr),
      list_(list == nullptr ? ownList_.get() : list) {
  // list_ is initialised from ownList_, which therefore has to stay declared before it. A list
  // passed in is not owned and must outlive the window.
  setObjectName(QStringLiteral("FRegOrlix06"));
  BtnClearECG = new QPushButton(QStringLiteral("Очистить память кардиографа"), PnlButtons);
  BtnClearECG->setAutoDefault(false);
  static_cast<QHBoxLayout*>(PnlButtons->layout())->insertWidget(1, BtnClearECG);
  connect(BtnClearECG, &QPushButton::clicked, this, &TFRegOrlix06::BtnClearECGClick);
  DelayTimer.setInterval(100);
  // The timer repeats, so its handler must stop it first, or further ticks would arrive inside the
  // dialog's event loop.
  DelayTimer.setSingleShot(false);
  connect(&DelayTimer, &QTimer::timeout, this, &TFRegOrlix06::DelayTimerTimer);
  RunList = [this] { return list_->ShowModal(); };
  const int portNum = Port();
  if (portNum != 0) comm = factory ? factory() : CreateOrlix06Control();
  if (host_.SetUse) host_.SetUse(portNum != 0 && comm != nullptr);
}

TOrlixStatus TFRegOrlix06::OrlixStatus() {
  const int port = Port();
  if (host_.SetUse) host_.SetUse(port != 0);
  // Works on a copy of the dialog's items and hands it back whatever the status turns out to be.
  std::vector<TOrlixListItem> items = list_->Items();
  const TOrlix06Status s = Orlix06Status(comm.get(), port, MinIndex, MaxIndex, items);
  list_->SetItems(items);
  switch (s) {
    case osEmpty06: return TOrlixStatus::Empty;
    case osNormal06: return TOrlixStatus::Normal;
    case osListUnreadable06: return TOrlixStatus::ListUnreadable;
    case osNotConnected06: break;
  }
  return TOrlixStatus::NotConnected;
}

void TFRegOrlix06::FormShow() {
  TFRegOrlixBase::FormShow();
  // Set before the window is shown, so that the activation which follows finds it.
  first_active = true;
}

// Activation also comes when a dialog closes or the user switches back from another program;
// first_active lets only the first one after a showing count.
bool TFRegOrlix06::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return TFRegOrlixBase::event(e);
}

void TFRegOrlix06::FormActivate() {
  if (!first_active) return;
  first_active = false;
  DelayTimer.start();
}

void TFRegOrlix06::DelayTimerTimer() {
  DelayTimer.stop();
  // One dialog per showing: an activation while the dialog or the load runs (the load lets pending
  // events through) starts no second one.
  first_active = false;
  if (running_) return;
  running_ = true;
  // Resets running_ on every way out, including the early return and an exception; left set, no
  // later showing would open the dialog.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};
  const int result = RunList ? RunList() : QDialog::Rejected;
  // Confirming the dialog with nothing ticked counts as a cancel and leads to the main menu.
  if (result != QDialog::Rejected && list_->CheckedCount() > 0) {
    Load();
    return;
  }
  if (host_.ToMainMenu) host_.ToMainMenu();
}

void TFRegOrlix06::Load() {
  const int port = PortInUse();
  if ((host_.EnableOrlixWork && !host_.EnableOrlixWork()) || port == 0 || comm == nullptr) {
    if (host_.ToMainMenu) host_.ToMainMenu();
    return;
  }
  // A copy, so the load keeps its selection even if the dialog's items change while events are let
  // through.
  const std::vector<TOrlixListItem> items = list_->Items();
  EndLoad(RunLoad([&](const TOrlixLoadView& view) {
    return LoadOrlix06(*comm, port, items, Pacients, MinIndex, MaxIndex, view);
  }));
}

void TFRegOrlix06::BtnClearECGClick() {
  if (boxes_.Show(BoxKind::Warning, QStringLiteral("Вы действительно хотите удалить все ЭКГ в кардиографе?"),
                  BoxButtons::YesNo) != BoxResult::Yes)
    return;
  const int port = Port();
  try {
    // Without a device object the result is 1, the same as no connection.
    const int r = comm ? ClearOrlix06(*comm, port) : 1;
    if (r == 1) Fail(QStringLiteral("Нет связи с кардиографом!"));
    else if (r == 2) Fail(QStringLiteral("Не удалось стереть ЭКГ в кардиографе!"));
    else boxes_.Show(BoxKind::Information, QStringLiteral("Все ЭКГ из кардиографа стерты."));
  } catch (const std::exception& e) {
    Fail(QString::fromUtf8(e.what()));
  } catch (...) {
    Fail(QStringLiteral("Кардиограф не отвечает"));
  }
  // Reached after success and failure alike; only declining the question keeps the window.
  if (host_.ToMainMenu) host_.ToMainMenu();
}

}  // namespace veltrum::ui
