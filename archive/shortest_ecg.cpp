#include "archive/shortest_ecg.h"

#include <cstdio>

#include "platform/codepage.h"

namespace veltrum {
namespace {

// Samples at 250 per second as seconds with two decimals and a decimal comma.
std::string SecondsOf(int samples) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", samples / 250.0);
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
