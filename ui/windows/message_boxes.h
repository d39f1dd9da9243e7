#pragma once
// Message boxes of the windows behind one interface: the program shows real dialogs (QtMessageBoxes),
// tests answer them from a queue (tests/ui/support). The core's MessageSink reaches the same boxes
// through MessageBoxSink.
//
// Button captions of the Qt boxes: OK "ОК", Cancel "Отмена", Yes "Да", No "Нет".
// Titles when a box names none: error "Ошибка", warning "Предупреждение", information "Информация",
// confirmation "Подтверждение".
#include <QString>

#include <optional>

#include "platform/message_box.h"

class QWidget;

namespace veltrum::ui {

using BoxKind = veltrum::MessageKind;
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxResult { Ok, Cancel, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  /// Shows a modal box and returns the button pressed (closing it counts as Cancel, or No without Cancel,
  /// or OK for a box with OK only). An empty title gives the kind's own title.
  virtual BoxResult Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) = 0;
  /// An input box: a caption, a prompt and an edit with a default text; the text on OK, none on Cancel.
  virtual std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value) = 0;

  /// The usual forms.
  BoxResult Show(BoxKind kind, const QString& text, BoxButtons buttons = BoxButtons::Ok) {
    return Show(kind, QString(), text, buttons);
  }
};

/// The kind's own title ("Ошибка", ...).
QString BoxTitle(BoxKind kind);
/// The caption of a button.
QString ButtonCaption(BoxResult button);
/// The result of closing a box without a button (Esc or the window's close).
BoxResult CloseResult(BoxButtons buttons);
/// True when the box has that button.
bool HasButton(BoxButtons buttons, BoxResult button);

/// Real dialogs, modal over the window the user works in (TFocusReturn), which has the keyboard again once
/// they have closed.
class QtMessageBoxes : public MessageBoxes {
 public:
  using MessageBoxes::Show;
  BoxResult Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) override;
  std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value) override;
};

/// The core's messages (text in code page 1251) as boxes: a confirmation asks Yes/No and answers
/// true for Yes; the others have an OK button.
class MessageBoxSink : public veltrum::MessageSink {
 public:
  explicit MessageBoxSink(MessageBoxes& boxes) : boxes_(boxes) {}
  bool Show(veltrum::MessageKind kind, const std::string& text) override;

 private:
  MessageBoxes& boxes_;
};

}  // namespace veltrum::ui
