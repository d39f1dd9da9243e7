#include "archive/shortest_ecg.h"

#include <cstdio>

#include "platform/codepage.h"

namespace veltrum {
namespace {

// Samples at 250 per second (4 ms each) as seconds with a decimal comma, to the millisecond: exact, so an
// ECG one sample short never reads as long as the shortest one.
std::string SecondsOf(int samples) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", samples / 250.0);
  std::string s = text;
  if (const std::size_t dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
  return s;
}

}  // namespace

std::string ShortECGText(int samples) {
  return codepage::Utf8ToAnsi1251("ЭКГ слишком короткая: " + SecondsOf(samples) + " с (число отсчётов " +
                                  std::to_string(samples) + "); для анализа нужно не меньше " +
                                  SecondsOf(kMinStoredSamples) + " с (число отсчётов " +
                                  std::to_string(kMinStoredSamples) + ").");
}

}  // namespace veltrum
