#pragma once
// The workstation's wait for the lock of a data folder that another program holds (platform/folder_lock.h).
// A wait longer than kLockWaitDelay shows the modal window "Архив занят": which folder, how long it has
// waited, and "Отмена" (Esc and the close button do the same). Meanwhile the user interface stays alive:
// the pending events are let through at every check of the wait, so windows redraw. The window closes
// itself when the lock is taken; "Отмена" ends the wait without the lock, and the store or analysis that
// waited fails with status::kFolderBusy, which its caller tells.
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/folder_lock.h"
#include "ui/windows/focus_return.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

/// A wait shorter than this shows nothing: an ordinary store of another program ends well within it.
inline constexpr std::chrono::milliseconds kLockWaitDelay{500};

class TFLockWait : public Form {
  Q_OBJECT

 public:
  explicit TFLockWait(QWidget* parent = nullptr);

  QLabel* LblFolder;
  QLabel* LblWaited;
  QPushButton* BtnCancel;

  /// Shows the window application-modal, centred and in front, for a wait on `folder`.
  void ShowWaiting(const std::filesystem::path& folder);
  /// "Ожидание: N с".
  void SetWaited(std::chrono::milliseconds waited);
  /// Closes the window once the wait is over, without counting as a cancel.
  void EndWait();
  /// True once the user cancelled the wait shown.
  bool Cancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
  TFocusReturn back_;  ///< the window that waited, which has the keyboard again when the wait is over
};

/// The waiter the workstation installs at its start (SetLockWaiter): the window above for the waits of
/// the user interface's thread; a wait of any other thread gives up after LockTimeout(), as by default.
class TLockWaitWindow : public LockWaiter {
 public:
  TLockWaitWindow();
  ~TLockWaitWindow() override;
  bool KeepWaiting(const std::filesystem::path& folder, std::chrono::milliseconds waited) override;
  void WaitOver() override;
  /// The window (made at the first wait that shows it); null before.
  TFLockWait* Window() const { return window_.get(); }

 private:
  std::unique_ptr<TFLockWait> window_;
};

/// What a window has to tell while it holds a data folder's lock, told once it has let the lock go: no box
/// waits for the user while another program's store waits for the folder. Boxes with OK only.
class TToldAfterLock {
 public:
  void Add(BoxKind kind, const QString& text) { boxes_.emplace_back(kind, text); }
  bool Empty() const { return boxes_.empty(); }
  /// Shows the boxes kept, in their order, and forgets them.
  void Tell(MessageBoxes& boxes);

 private:
  std::vector<std::pair<BoxKind, QString>> boxes_;
};

}  // namespace veltrum::ui
