#pragma once
// The message boxes of a test: every box is recorded, and answered from a queue the test filled before.
// A box that appears with no answer waiting, or whose waiting answer is not one of its buttons, fails
// the running Qt test (and is answered as if closed).
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/windows/message_boxes.h"

namespace veltrum::ui::testing {

class RecordingMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    BoxKind kind;
    QString title;
    QString text;
    BoxButtons buttons;
    BoxResult answer;
  };
  struct Input {
    QString caption, prompt, value;
    std::optional<QString> answer;
  };

  /// `fail` reports a fault of the code under test; by default it fails the running Qt test.
  explicit RecordingMessageBoxes(std::function<void(const QString&)> fail = {});

  /// The answer of the next box; of the next input box.
  void Answer(BoxResult result) { answers_.push_back(result); }
  void AnswerInput(std::optional<QString> text) { inputAnswers_.push_back(std::move(text)); }

  using MessageBoxes::Show;
  BoxResult Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) override;
  std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value) override;

  const std::vector<Shown>& shown() const { return shown_; }
  const std::vector<Input>& inputs() const { return inputs_; }
  /// The texts of the boxes shown, in order.
  QStringList texts() const;
  /// Answers still waiting (a test that expected more boxes checks this is 0).
  int pending() const { return static_cast<int>(answers_.size() + inputAnswers_.size()); }

 private:
  std::function<void(const QString&)> fail_;
  std::deque<BoxResult> answers_;
  std::deque<std::optional<QString>> inputAnswers_;
  std::vector<Shown> shown_;
  std::vector<Input> inputs_;
};

}  // namespace veltrum::ui::testing
