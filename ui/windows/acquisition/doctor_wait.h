#pragma once
// "Ожидание врача": the tele-ECG job's 20-second question whether the doctor wants to edit the
// conclusion. A segment meter 0..20 over one wide button; the meter moves one segment a second, the first
// at once, so the button first reads 19 seconds left. The press closes with 1 (edit), the meter reaching
// 20 with 2 (the countdown ran out).
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ui/windows/form.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

class TFDoctorWait : public Form, public TDoctorWaitWindow {
  Q_OBJECT

 public:
  static constexpr int kSeconds = 20;

  explicit TFDoctorWait(QWidget* parent = nullptr);

  /// Meter at 0, one tick at once, then a tick every second; the modal result.
  int ShowModal() override;
  /// The meter's step: one segment on, the button's text, and at 20 the timer stops and the dialog closes
  /// with 2.
  void Tick();
  /// The button: the timer stops and the dialog closes with 1.
  void EditPressed();
  /// The show steps without the modal run (the tool's picture): meter at 0, one tick.
  void Start();

  /// The text of the button with `left` seconds to go.
  static QString ButtonText(int left);

  QProgressBar* Meter;
  QPushButton* BtnEdit;
  QTimer* Timer;
};

}  // namespace veltrum::ui
