// The refusal of an ECG too short to store: how long it was and how long it must be, each exact, so that
// the two never read the same.
#include "archive/shortest_ecg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace veltrum {
namespace {

std::string Text(int samples) { return codepage::Ansi1251ToUtf8(ShortECGText(samples)); }

TEST(ShortECGText, GivesBothLengthsToTheMillisecond) {
  const struct {
    int samples;
    const char* text;
  } kCases[] = {
      {kMinStoredSamples - 1,
       "ЭКГ слишком короткая: 4,940 с (число отсчётов 1235); для анализа нужно не меньше 4,944 с (число отсчётов 1236)."},
      {1000, "ЭКГ слишком короткая: 4,000 с (число отсчётов 1000); для анализа нужно не меньше 4,944 с (число отсчётов 1236)."},
      {19, "ЭКГ слишком короткая: 0,076 с (число отсчётов 19); для анализа нужно не меньше 4,944 с (число отсчётов 1236)."},
  };
  for (const auto& c : kCases) EXPECT_EQ(Text(c.samples), c.text) << c.samples;
}

// The seconds the refusal gives after `before`.
std::string SecondsAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before) + before.size();
  return text.substr(at, text.find(" с ", at) - at);
}

TEST(ShortECGText, NoShortEcgReadsAsLongAsTheShortestStored) {
  for (int samples = 1; samples < kMinStoredSamples; ++samples) {
    const std::string text = Text(samples);
    ASSERT_NE(SecondsAfter(text, "короткая: "), SecondsAfter(text, "не меньше ")) << text;
  }
}

}  // namespace
}  // namespace veltrum
