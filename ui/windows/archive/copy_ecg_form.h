#pragma once
// The group-copy window: source and destination archive folders with their sizes, append or write from
// a number on, the source range, and the copy with its progress. The copy itself is CopyECG
// (ui/windows/archive/copy_ecg.h); warnings and errors come as message boxes, then the focus goes to the field named.
//
// Esc steps back:  eOutFolder -> eInFolder;  eStartNum, cbAddECGToEnd, eAddECGFromNum -> eOutFolder;
//                  eEndNum -> eStartNum;  anywhere else the window closes.
// Alt+Down in a folder edit opens its folder choice, as its folder button does.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <optional>
#include <string>

#include "ui/windows/archive/copy_ecg.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

class TFCopyECG : public Form {
  Q_OBJECT

 public:
  /// The destination starts as the folder CopyECG beside the program.
  TFCopyECG(const std::string& programDir, MessageBoxes& boxes, QWidget* parent = nullptr);

  /// Copies with the fields as they stand (button "Копировать", Enter in eEndNum).
  TCopyECGResult CopyECG();

  /// The folder dialog (by default the system's); tests answer it.
  std::function<std::optional<QString>(const QString& title, const QString& start)> SelectFolder;
  /// The examination shown in the archive browser (by default the current examination).
  std::function<int()> ShownNumber;

  QLineEdit* eInFolder;
  QLineEdit* eOutFolder;
  QLabel* LblInCount;
  QLabel* LblOutCount;
  QCheckBox* cbAddECGToEnd;
  QLabel* LblAddECGFromNum;
  QSpinBox* eAddECGFromNum;
  QSpinBox* eStartNum;
  QSpinBox* eEndNum;
  QPushButton* BtnCopy;
  QPushButton* BtnClose;
  QProgressBar* CopyProgress;
  QAction* aInFolder;
  QAction* aOutFolder;
  QAction* aESC;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  void RefreshCounts();
  void ChooseFolder(QLineEdit* edit, const QString& title);
  void cbAddECGToEndClick();
  void EscPressed();
  void SetControlsEnabled(bool on);
  TCopyECGFields Fields() const;
  void ApplyCorrections(const TCopyECGFields& before, const TCopyECGFields& after);
  QWidget* FieldWidget(TCopyField f) const;

  MessageBoxes& boxes_;
};

}  // namespace veltrum::ui
