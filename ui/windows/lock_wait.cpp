/*
 * Makes a wait for a folder's lock visible and cancellable without a loop of its own: each
 * KeepWaiting call on the user interface's thread shows or refreshes the window, lets events
 * through and answers from the cancel flag, and WaitOver ends the showing. One window serves every
 * wait, so ShowWaiting and EndWait both clear the flag. Tell shows messages put off until the lock
 * is released.
 */
#include "ui/windows/lock_wait.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QThread>
#include <QVBoxLayout>

namespace veltrum::ui {

TFLockWait::TFLockWait(QWidget* parent)
    : Form(parent), LblFolder(new QLabel(this)), LblWaited(new QLabel(this)), BtnCancel(new QPushButton(this)) {
  setObjectName(QStringLiteral("FLockWait"));
  setWindowTitle(QStringLiteral("Архив занят"));
  // Above the stay-on-top progress window of a batch that may be the one waiting.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* text = new QLabel(QStringLiteral("Архив занят другой программой:"), this);
  LblFolder->setWordWrap(true);
  LblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* hint = new QLabel(QStringLiteral("Программа ждёт, когда архив освободится. «Отмена» — не ждать: "
                                         "действие не будет выполнено."),
                          this);
  hint->setWordWrap(true);
  BtnCancel->setText(QStringLiteral("Отмена"));
  BtnCancel->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(LblFolder);
  layout->addWidget(hint);
  layout->addWidget(LblWaited);
  layout->addLayout(buttons);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // "Отмена", Esc and the close button all reject.
  connect(this, &QDialog::rejected, this, [this] { cancelled_ = true; });
  resize(440, 170);
}

void TFLockWait::ShowWaiting(const std::filesystem::path& folder) {
  cancelled_ = false;
  back_ = TFocusReturn::OfWorkingWindow(this);
  LblFolder->setText(QString::fromStdString(folder.string()));
  SetWaited(kLockWaitDelay);
  CentreOnScreen();
  // Set before show() to take effect. show() returns at once, where ShowModal would hold up the
  // lock checks until the window closed.
  setWindowModality(Qt::ApplicationModal);
  show();
  BringToFront();
  BtnCancel->setFocus(Qt::OtherFocusReason);
}

void TFLockWait::SetWaited(std::chrono::milliseconds waited) {
  // Rounded up: 500 ms shows 1, 1001 ms shows 2.
  LblWaited->setText(QStringLiteral("Ожидание: %1 с").arg(std::chrono::ceil<std::chrono::seconds>(waited).count()));
}

void TFLockWait::EndWait() {
  // Hidden first, so that this modal window no longer holds the keyboard when Restore runs.
  hide();
  cancelled_ = false;
  back_.Restore();
}

TLockWaitWindow::TLockWaitWindow() = default;
TLockWaitWindow::~TLockWaitWindow() = default;

bool TLockWaitWindow::KeepWaiting(const std::filesystem::path& folder, std::chrono::milliseconds waited) {
  if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
    return waited < LockTimeout();
  // Asked before the visibility test: a cancelled window is already hidden, and ShowWaiting would
  // open it again and clear the flag.
  if (window_ && window_->Cancelled()) return false;
  if (waited < kLockWaitDelay) return true;
  if (!window_) window_ = std::make_unique<TFLockWait>();
  if (!window_->isVisible()) window_->ShowWaiting(folder);
  window_->SetWaited(waited);
  // A click on the cancel button is delivered here, hence the second look at the flag.
  QCoreApplication::processEvents();
  return !window_->Cancelled();
}

void TLockWaitWindow::WaitOver() {
  if (window_) window_->EndWait();
}

void TToldAfterLock::Tell(MessageBoxes& boxes) {
  // The list is emptied first, so a message added while a box is open is kept for the next Tell
  // and does not disturb this loop.
  for (const auto& [kind, text] : std::exchange(boxes_, {})) boxes.Show(kind, text);
}

}  // namespace veltrum::ui
