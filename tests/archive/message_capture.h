#pragma once
// Records the message boxes the core shows while it lives.
#include <vector>

#include "platform/message_box.h"

namespace veltrum::testing {

class MessageCapture {
 public:
  MessageCapture() : previous_(SetMessages(&sink_)) {}
  ~MessageCapture() { SetMessages(previous_); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::vector<RecordingMessageSink::Entry>& Shown() const { return sink_.shown; }

 private:
  RecordingMessageSink sink_;
  MessageSink* previous_;
};

}  // namespace veltrum::testing
