#pragma once
// The monitor window of the simulated cardio module, its caption and its first line saying that it is
// one: the twelve leads running across the screen (4 s, 25 mm/s at 10 mm/mV scaled to the window), the
// mode, lead set and flag it was created with, "Записать" (the mode's length delivered at once, then OK)
// and "Отмена" (2). Without a script it is what the module shows; with one it is drawn only for its picture.
#include <QDialog>
#include <QWidget>

#include <functional>

#include "acquisition/cardio_module/simulator/sim_signal.h"

class QPushButton;
class QLabel;

namespace veltrum::cm::sim {

/// The leads of a signal from sample `pos` on, one row each, as many samples as fit.
class TLeadsView : public QWidget {
 public:
  TLeadsView(const TSignal& signal, QWidget* parent);
  void SetPosition(int pos);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const TSignal& signal_;
  int pos_ = 0;
};

class TSimMonitor : public QDialog {
 public:
  TSimMonitor(const TSignal& signal, int mode, int leadSet, int flag);
  /// "Записать": what it delivers (the window then ends with 1).
  std::function<void()> OnRecord;
  /// Moves the sweep on by n samples.
  void Advance(int n);

  TLeadsView* View;
  QLabel* LblSimulator;  ///< the caption's text in the body
  QLabel* LblMode;
  QPushButton* BtnRecord;
  QPushButton* BtnCancel;

 private:
  int pos_ = 0;
  int length_;
};

}  // namespace veltrum::cm::sim
