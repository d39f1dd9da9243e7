#pragma once
// The diagnosis selector "Выбор диагноза": item 0 "0. ОБСЛЕДОВАНИЕ" (code 0) and the 44 slots of the
// diagnosis list (1..22 standard, 23..44 own), two columns; ItemNum is the code of the chosen item.
#include <cstdint>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/archive/pick_list.h"

namespace veltrum::ui {

class TFDgnSelector : public TPickListForm {
  Q_OBJECT

 public:
  explicit TFDgnSelector(const TVeltrumECG_DB& db, QWidget* parent = nullptr);

  /// Rebuilds the items from the database's diagnosis list.
  void FillDgns();
  /// The code of the checked item.
  std::uint8_t ItemNum() const;
  /// Rebuilds the items and checks the first item with code v; item 0 when none has it. An empty own
  /// slot still carries its code, so its disabled item can be checked this way.
  void SetItemNum(std::uint8_t v);

  /// The client size the dialog takes on showing: 650 × (23 rows × 18 + 30).
  static QSize ShowSize();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void FocusList();

  const TVeltrumECG_DB& db_;
};

}  // namespace veltrum::ui
