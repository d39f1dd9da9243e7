/*
 * Holds one sink pointer for the whole process; it starts at the stderr sink and returns there
 * when SetMessages gets null, so Messages() has no null to dereference.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "platform/codepage.h"

namespace veltrum {
namespace {
StderrMessageSink g_default_sink;
MessageSink* g_sink = &g_default_sink;
}  // namespace

bool StderrMessageSink::Show(MessageKind, const std::string& text) {
  std::fprintf(stderr, "%s\n", codepage::Ansi1251ToUtf8(text).c_str());
  return true;
}

MessageSink& Messages() { return *g_sink; }

MessageSink* SetMessages(MessageSink* sink) {
  MessageSink* old = g_sink;
  g_sink = sink ? sink : &g_default_sink;
  return old;
}

}  // namespace veltrum
