#pragma once
// The main window: a borderless caption strip along the top of the screen with the caption picture, the
// version line, a clock, the about button and the buttons that close and minimise the program. Its
// work (start-up, the work modes, the runs that end the program) is TBaseWork's; the strip applies it.
// Closing the strip ends the program; while a cardiograph import reads its device it cannot be closed.
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

#include "ui/windows/program/base_work.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

class TFAbout;

class TFBase : public QWidget {
  Q_OBJECT

 public:
  /// FormCreate: the strip, then TBaseWork's start-up. When that fails (no archive) the program must
  /// end: Terminated() is true.
  TFBase(const std::string& programDir, const std::vector<std::string>& args, MessageBoxes& boxes);
  ~TFBase() override;

  bool Terminated() const { return terminated_; }
  TBaseWork& Work() { return work_; }
  TVeltrumECG_DB& Velt_DB() { return work_.Velt_DB(); }
  TVeltrumWorkMode VeltrumWorkMode() const { return work_.VeltrumWorkMode(); }
  void SetVeltrumWorkMode(TVeltrumWorkMode m) { work_.SetVeltrumWorkMode(m); }
  void CanNotClose() { work_.CanNotClose(); }
  void CanClose() { work_.CanClose(); }

  /// The windows created after the strip: the about box, and the two that take the focus from it.
  void SetAbout(TFAbout* about) { about_ = about; }
  void SetFocusWindows(QWidget* mainMenu, QWidget* katalog) {
    mainMenu_ = mainMenu;
    katalog_ = katalog;
  }

  QFrame* PnlCaption;
  QLabel* Image1;
  QLabel* LblVersion;
  QLabel* RzClockStatus1;
  QToolButton* BtnAbout;
  QToolButton* BtnCloseApp;
  QToolButton* BtnMinimizeApp;

  void BtnAboutClick();
  void BtnCloseAppClick();
  void BtnMinimizeAppClick();

 signals:
  /// The strip closed: the program ends.
  void Closed();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void BuildStrip();
  void UpdateClock();

  MessageBoxes& boxes_;
  TBaseWork work_;
  bool terminated_ = false;
  bool shown_ = false;
  TFAbout* about_ = nullptr;
  QWidget* mainMenu_ = nullptr;
  QWidget* katalog_ = nullptr;
  QTimer clock_;
};

/// The strip's clock text: the time of day as "h:nn:ss" (hours without a leading zero).
QString ClockText(const QTime& t);

}  // namespace veltrum::ui
