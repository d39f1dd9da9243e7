#pragma once
// The referral-card dialog "Печать направлений": how many pages of four cards to print (1..50), then
// the print preview prints them. In the count's edit Esc cancels and Enter prints.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

class TFPrintPreview;

constexpr int kMinCardPages = 1;
constexpr int kMaxCardPages = 50;
/// The warning of a page count outside 1..50.
extern const char* const kBadPageCountText;

/// A spin edit whose arrows stay within its bounds while the text may hold any number, so a typed value
/// outside them reaches the check of the dialog.
class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  TSpinEdit(int minValue, int maxValue, QWidget* parent = nullptr);
  void stepBy(int steps) override;

 private:
  int min_, max_;
};

class TFPrintAppointmentCards : public Form {
  Q_OBJECT

 public:
  /// The preview prints the cards; it is made after this dialog and given with SetPreview.
  explicit TFPrintAppointmentCards(MessageBoxes& boxes, TFPrintPreview* preview = nullptr, QWidget* parent = nullptr);
  void SetPreview(TFPrintPreview* preview) { preview_ = preview; }

  /// Checks the count: outside 1..50 it warns and gives the edit the focus; else prints and closes.
  /// True when the cards were printed (the print's own failure is told by the preview).
  bool BtnPrintClick();

  QLabel* LblNote;
  TSpinEdit* EditPagesCount;
  QPushButton* BtnPrint;
  QPushButton* BtnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;

 private:
  TFPrintPreview* preview_;
  MessageBoxes& boxes_;
};

}  // namespace veltrum::ui
