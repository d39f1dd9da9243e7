/*
 * Builds Qt dialogs from the program's own button sets and turns the answer back into a BoxResult.
 * ButtonsOf is the one list of what a box offers: Show makes its buttons from it and HasButton
 * searches it, while CloseResult picks the button that Esc stands for. Both dialogs run inside
 * WithKeyboardBack with the working window as parent. MessageBoxSink converts the core's text and
 * passes it to the MessageBoxes it was given.
 */
#include "ui/windows/message_boxes.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "platform/codepage.h"
#include "ui/windows/focus_return.h"

namespace veltrum::ui {
namespace {

// The order matters: Show makes the first entry the default button, so Enter answers Yes in a
// YesNo box. The list is never empty, which made.front() relies on.
std::vector<BoxResult> ButtonsOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return {BoxResult::Ok};
    case BoxButtons::OkCancel: return {BoxResult::Ok, BoxResult::Cancel};
    case BoxButtons::YesNo: return {BoxResult::Yes, BoxResult::No};
    case BoxButtons::YesNoCancel: return {BoxResult::Yes, BoxResult::No, BoxResult::Cancel};
  }
  return {BoxResult::Ok};
}

// Qt places buttons by role and platform style, so the order in ButtonsOf does not settle their
// order on screen.
QMessageBox::ButtonRole RoleOf(BoxResult b) {
  switch (b) {
    case BoxResult::Ok: return QMessageBox::AcceptRole;
    case BoxResult::Cancel: return QMessageBox::RejectRole;
    case BoxResult::Yes: return QMessageBox::YesRole;
    case BoxResult::No: return QMessageBox::NoRole;
  }
  return QMessageBox::AcceptRole;
}

QMessageBox::Icon IconOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString BoxTitle(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return QStringLiteral("Ошибка");
    case BoxKind::Warning: return QStringLiteral("Предупреждение");
    case BoxKind::Information: return QStringLiteral("Информация");
    case BoxKind::Confirmation: return QStringLiteral("Подтверждение");
  }
  return {};
}

QString ButtonCaption(BoxResult button) {
  switch (button) {
    case BoxResult::Ok: return QStringLiteral("ОК");
    case BoxResult::Cancel: return QStringLiteral("Отмена");
    case BoxResult::Yes: return QStringLiteral("Да");
    case BoxResult::No: return QStringLiteral("Нет");
  }
  return {};
}

// The result has to be a button that ButtonsOf lists for the same set, or Show finds no escape
// button to set: YesNo has no Cancel, so it gives No.
BoxResult CloseResult(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return BoxResult::Ok;
    case BoxButtons::YesNo: return BoxResult::No;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel: return BoxResult::Cancel;
  }
  return BoxResult::Cancel;
}

bool HasButton(BoxButtons buttons, BoxResult button) {
  for (const BoxResult b : ButtonsOf(buttons)) {
    if (b == button) return true;
  }
  return false;
}

BoxResult QtMessageBoxes::Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) {
  return WithKeyboardBack(nullptr, [&](QWidget* workedIn) {
    QMessageBox box(IconOf(kind), title.isEmpty() ? BoxTitle(kind) : title, text, QMessageBox::NoButton, workedIn);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, BoxResult>> made;
    for (const BoxResult b : ButtonsOf(buttons)) made.emplace_back(box.addButton(ButtonCaption(b), RoleOf(b)), b);
    box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    for (const auto& [button, result] : made) {
      if (result == CloseResult(buttons)) box.setEscapeButton(button);
    }
    box.exec();
    // What exec() returns for custom buttons is opaque, so the pressed one is found by its
    // pointer. Esc in a YesNo box counts as a click on No.
    for (const auto& [button, result] : made) {
      if (box.clickedButton() == button) return result;
    }
    return CloseResult(buttons);
  });
}

std::optional<QString> QtMessageBoxes::InputBox(const QString& caption, const QString& prompt, const QString& value) {
  return WithKeyboardBack(nullptr, [&](QWidget* workedIn) -> std::optional<QString> {
    QInputDialog dlg(workedIn);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(ButtonCaption(BoxResult::Ok));
    dlg.setCancelButtonText(ButtonCaption(BoxResult::Cancel));
    // OK on an empty edit gives an empty string, which is not the same as nullopt.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
  });
}

bool MessageBoxSink::Show(veltrum::MessageKind kind, const std::string& text) {
  const QString t = QString::fromStdString(codepage::Ansi1251ToUtf8(text));
  // Only Yes gives true; No and Esc give false. For the other kinds the true returned below
  // carries no answer.
  if (kind == BoxKind::Confirmation) return boxes_.Show(kind, t, BoxButtons::YesNo) == BoxResult::Yes;
  boxes_.Show(kind, t, BoxButtons::Ok);
  return true;
}

}  // namespace veltrum::ui
