#pragma once
// A window of the workstation. Windows are made once and shown many times, either modally (an
// application-modal run in a local event loop that ends when the window closes, returning its result)
// or not. Every way of closing it (the close button, Esc, Close, accept, reject, done) first asks the
// one close query, CloseQuery; when that refuses, the window stays open.
#include <QDialog>

namespace veltrum::ui {

class Form : public QDialog {
  Q_OBJECT

 public:
  explicit Form(QWidget* parent = nullptr);

  /// Shows the window application-modal and returns its result when it has closed.
  int ShowModal();
  /// Shows the window without a modal run.
  void ShowNonModal();
  /// Closes with a result (ends a modal run); false when the close query refused.
  bool CloseWith(int result);
  /// Moves the window to the centre of the screen's work area.
  void CentreOnScreen();
  /// True while a modal run of this window goes on.
  bool InModalRun() const { return modalDepth_ > 0; }

  /// Ends the window with a result once the close query allows it.
  void done(int result) override;

 protected:
  /// The close query: true lets the window close. Asked once per attempt to close.
  virtual bool CloseQuery() { return true; }

 private:
  int modalDepth_ = 0;
};

}  // namespace veltrum::ui
