/*
 * A panel that holds two callbacks, one to store again and one to follow a drop, and whose own
 * visibility is the record of whether anything is held. Hold fills and shows it; StoreAgain, Drop,
 * LetGo and Clear empty it. The callbacks run only after the panel has been emptied, so they may
 * call Hold again. The texts come from one table indexed by the kind.
 */
#include "ui/windows/acquisition/kept_recording.h"

#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace veltrum::ui {

namespace {

// The rows must stand in the order of TKeptKind, since KeptTexts uses the enum value as the index.
// The table is built at the first call and lives on, so the references handed out stay valid.
const std::array<TKeptTexts, 4>& AllTexts() {
  static const std::array<TKeptTexts, 4> texts = {{
      {QStringLiteral("ЭКГ снята, но не сохранена в архиве."), QStringLiteral(" 2. Удалить ЭКГ"),
       QStringLiteral("Снятая ЭКГ не сохранена в архиве. Удалить ее? ЭКГ придется снять снова."),
       QStringLiteral("ЭКГ не сохранена")},
      {QStringLiteral("Запись длительного отведения снята, но не сохранена в архиве."), QStringLiteral(" 2. Удалить запись"),
       QStringLiteral("Запись длительного отведения не сохранена в архиве. Удалить ее? Запись придется снять снова."),
       QStringLiteral("Запись длительного отведения не сохранена")},
      {QStringLiteral("Запись пробы снята, но не сохранена в архиве."), QStringLiteral(" 2. Удалить запись"),
       QStringLiteral("Запись пробы не сохранена в архиве. Удалить ее? Пробу придется снять снова."),
       QStringLiteral("Запись пробы не сохранена")},
      {QStringLiteral("Ответ консультанта получен, но не сохранен в архиве."), QStringLiteral(" 2. Удалить ответ"),
       QStringLiteral("Ответ консультанта не сохранен в архиве. Удалить его? Ответ придется получить снова."),
       QStringLiteral("Ответ консультанта не сохранен")},
  }};
  return texts;
}

// Keys 1 and 2 of the window while the panel is shown (a shortcut of a hidden widget is not active); a
// focused edit takes its digits itself.
QAction* KeyAction(QWidget* panel, Qt::Key key, QPushButton* button) {
  auto* a = new QAction(panel);
  a->setShortcut(QKeySequence(key));
  a->setShortcutContext(Qt::WindowShortcut);
  panel->addAction(a);
  // The key goes through the button's click, so key and mouse share one path, and a disabled
  // button ignores both.
  QObject::connect(a, &QAction::triggered, button, &QPushButton::click);
  return a;
}

}  // namespace

const TKeptTexts& KeptTexts(TKeptKind kind) { return AllTexts()[static_cast<std::size_t>(kind)]; }

TKeptRecordingPanel::TKeptRecordingPanel(MessageBoxes& boxes, QWidget* parent) : QWidget(parent), boxes_(boxes) {
  setObjectName(QStringLiteral("PnlKept"));
  LblKept = new QLabel(this);
  QFont bold = LblKept->font();
  bold.setBold(true);
  LblKept->setFont(bold);
  BtnStoreAgain = new QPushButton(QStringLiteral(" 1. Сохранить снова"), this);
  BtnDrop = new QPushButton(this);
  BtnStoreAgain->setMinimumWidth(200);
  BtnDrop->setMinimumWidth(160);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(BtnStoreAgain);
  buttons->addWidget(BtnDrop);
  buttons->addStretch(1);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 4, 4, 4);
  rows->addWidget(LblKept);
  rows->addLayout(buttons);
  connect(BtnStoreAgain, &QPushButton::clicked, this, [this] { StoreAgain(); });
  connect(BtnDrop, &QPushButton::clicked, this, [this] { Drop(); });
  KeyAction(this, Qt::Key_1, BtnStoreAgain);
  KeyAction(this, Qt::Key_2, BtnDrop);
  // An explicit hide keeps the panel from appearing together with its parent, which would make
  // Holds report a thing that is not there.
  hide();
}

// A new Hold replaces the callbacks of the one before without asking, so a caller that could
// overwrite a held thing has to call LetGo first.
void TKeptRecordingPanel::Hold(TKeptKind kind, std::function<void()> storeAgain, std::function<void()> dropped) {
  kind_ = kind;
  storeAgain_ = std::move(storeAgain);
  dropped_ = std::move(dropped);
  LblKept->setText(KeptTexts(kind).Kept);
  BtnDrop->setText(KeptTexts(kind).Drop);
  show();
  // The panel may share its place with sibling widgets, so it is brought to the front.
  raise();
}

void TKeptRecordingPanel::StoreAgain() {
  if (!Holds()) return;
  hide();
  // Taken out first: the store may hold another thing (itself again) in its place.
  const std::function<void()> store = std::move(storeAgain_);
  // Clearing after the call instead would wipe out what a failed store has just put back with
  // Hold. The local copy also keeps the callback alive while it runs.
  Clear();
  if (store) store();
}

bool TKeptRecordingPanel::AskDrop() {
  // Any answer other than Yes keeps the thing.
  return boxes_.Show(BoxKind::Confirmation, KeptTexts(kind_).Question, BoxButtons::YesNo) == BoxResult::Yes;
}

bool TKeptRecordingPanel::Drop() {
  if (!Holds() || !AskDrop()) return false;
  const std::function<void()> dropped = std::move(dropped_);
  // Emptied before the callback, which therefore finds Holds false and can set up the window
  // freely.
  Clear();
  if (dropped) dropped();
  return true;
}

// Unlike Drop, this does not run the dropped callback: the caller goes on with its own next step,
// such as leaving the window.
bool TKeptRecordingPanel::LetGo() {
  if (!Holds()) return true;
  if (!AskDrop()) return false;
  Clear();
  return true;
}

void TKeptRecordingPanel::Clear() {
  hide();
  // Letting go of the functions also frees whatever they captured.
  storeAgain_ = nullptr;
  dropped_ = nullptr;
}

}  // namespace veltrum::ui
