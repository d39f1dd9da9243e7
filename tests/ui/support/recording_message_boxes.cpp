/*
 * Answers boxes from two queues, one for message boxes and one for input boxes, and records each
 * with the answer it got. A missing or unsuitable answer is reported through fail_, and if that
 * returns, the box is still recorded and answered.
 */
#include "recording_message_boxes.h"

#include <QTest>

namespace veltrum::ui::testing {

RecordingMessageBoxes::RecordingMessageBoxes(std::function<void(const QString&)> fail) : fail_(std::move(fail)) {
  if (!fail_) {
    fail_ = [](const QString& what) { QTest::qFail(qPrintable(what), __FILE__, __LINE__); };
  }
}

BoxResult RecordingMessageBoxes::Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) {
  BoxResult answer = CloseResult(buttons);
  if (answers_.empty()) {
    fail_(QStringLiteral("message box without an answer: ") + text);
  } else if (!HasButton(buttons, answers_.front())) {
    fail_(QStringLiteral("message box has no button for the answer: ") + text);
    // The unsuitable answer is used up too, so the next box gets the one queued for it.
    answers_.pop_front();
  } else {
    answer = answers_.front();
    answers_.pop_front();
  }
  shown_.push_back({kind, title, text, buttons, answer});
  return answer;
}

std::optional<QString> RecordingMessageBoxes::InputBox(const QString& caption, const QString& prompt,
                                                       const QString& value) {
  // Stays empty when nothing is queued; a queued empty answer returns the same but without calling
  // fail_.
  std::optional<QString> answer;
  if (inputAnswers_.empty()) {
    fail_(QStringLiteral("input box without an answer: ") + prompt);
  } else {
    answer = inputAnswers_.front();
    inputAnswers_.pop_front();
  }
  inputs_.push_back({caption, prompt, value, answer});
  return answer;
}

QStringList RecordingMessageBoxes::texts() const {
  QStringList r;
  for (const auto& s : shown_) r << s.text;
  return r;
}

}  // namespace veltrum::ui::testing
