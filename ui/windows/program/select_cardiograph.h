#pragma once
// "Запрос": the choice of the cardiograph model when both imports are available. "Орликс-03" is preselected;
// "Выбрать" closes with 1, "Отмена" (and Esc) with 2.
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>

#include "ui/windows/form.h"

namespace veltrum::ui {

class TFSelectCardiograph : public Form {
  Q_OBJECT

 public:
  explicit TFSelectCardiograph(QWidget* parent = nullptr);

  /// Index of the checked item: 0 "Орликс-03", 1 "Орликс-06".
  int ItemIndex() const { return Item06->isChecked() ? 1 : 0; }

  QRadioButton* Item03 = nullptr;
  QRadioButton* Item06 = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
};

/// The mode of the cardiograph import chosen from the menu: both models available asks `ask` (the index of
/// the model, none when the dialog was not ended with OK); one model gives its mode; none gives none.
std::optional<int> ChooseOrlixModel(bool useOrlix03, bool useOrlix06, const std::function<std::optional<int>()>& ask);

}  // namespace veltrum::ui
