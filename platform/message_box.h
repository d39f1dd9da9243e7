#pragma once
// Message boxes of the core (error, warning, information, confirmation) behind an interface:
// the user interface implements it with real dialogs, the tools print to stderr, tests record.
#include <string>
#include <vector>

namespace veltrum {

enum class MessageKind { Error, Warning, Information, Confirmation };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  /// Shows text (working code page 1251) with one OK button; returns true for OK / yes.
  virtual bool Show(MessageKind kind, const std::string& text) = 0;
};

/// Prints each message in UTF-8 to standard error.
class StderrMessageSink : public MessageSink {
 public:
  bool Show(MessageKind kind, const std::string& text) override;
};

/// Keeps every message shown, for tests.
class RecordingMessageSink : public MessageSink {
 public:
  struct Entry {
    MessageKind kind;
    std::string text;
  };
  bool Show(MessageKind kind, const std::string& text) override {
    shown.push_back({kind, text});
    return true;
  }
  std::vector<Entry> shown;
};

/// The sink the core shows its messages through (stderr by default).
MessageSink& Messages();
/// Replaces the sink; returns the previous one. The caller keeps ownership.
MessageSink* SetMessages(MessageSink* sink);

}  // namespace veltrum
