/*
 * Builds the window that asks which of two cardiograph models to import from, and decides from the
 * available models whether anyone has to be asked. The decision takes the question as a callback,
 * so it does not depend on the window.
 */
#include "ui/windows/program/select_cardiograph.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrum::ui {

TFSelectCardiograph::TFSelectCardiograph(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("TFSelectCardiograph"));
  setWindowTitle(QStringLiteral("Запрос"));
  auto* group = new QGroupBox(QStringLiteral("Выберите кардиограф"), this);
  group->setObjectName(QStringLiteral("rgSelectCardiograph"));
  // Both buttons have the group box as parent, which makes Qt keep them mutually exclusive;
  // ItemIndex relies on that and looks at Item06 alone.
  Item03 = new QRadioButton(QStringLiteral("Орликс-03"), group);
  Item06 = new QRadioButton(QStringLiteral("Орликс-06"), group);
  Item03->setChecked(true);
  auto* items = new QVBoxLayout(group);
  items->addWidget(Item03);
  items->addWidget(Item06);
  BtnOk = new QPushButton(QStringLiteral("Выбрать"), this);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, [this] { CloseWith(1); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(2); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

std::optional<int> ChooseOrlixModel(bool useOrlix03, bool useOrlix06, const std::function<std::optional<int>()>& ask) {
  // An empty `ask` counts as no choice; calling it would throw std::bad_function_call.
  if (useOrlix03 && useOrlix06) return ask ? ask() : std::nullopt;
  if (useOrlix03) return 0;
  if (useOrlix06) return 1;
  return std::nullopt;
}

}  // namespace veltrum::ui
