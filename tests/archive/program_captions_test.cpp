// The program's captions, byte for byte in code page 1251: the strip, the journal, the reports and the
// statistics print them as they are built here, in the program and in the tools alike.
#include "archive/program_captions.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrum {
namespace {

// "1.0 от 01.02.2026", a version text as GetVersionText gives it (1251).
const std::string kVersion = "1.0 \xEE\xF2 01.02.2026";
// "ВЕЛТРУМ-" + version + ":Стандартная ЭКГ", three blanks, "(c) Команда разработчиков Велтрум-12".
const std::string kShort =
    "\xC2\xC5\xCB\xD2\xD0\xD3\xCC-" + kVersion + ":\xD1\xF2\xE0\xED\xE4\xE0\xF0\xF2\xED\xE0\xFF \xDD\xCA\xC3" +
    "   (c) \xCA\xEE\xEC\xE0\xED\xE4\xE0 \xF0\xE0\xE7\xF0\xE0\xE1\xEE\xF2\xF7\xE8\xEA\xEE\xE2 \xC2\xE5\xEB\xF2\xF0\xF3\xEC-12";
// A blank and "Поддержка: администратор вашего медицинского учреждения" after the short caption.
const std::string kLong =
    kShort + " \xCF\xEE\xE4\xE4\xE5\xF0\xE6\xEA\xE0: \xE0\xE4\xEC\xE8\xED\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0 " +
    "\xE2\xE0\xF8\xE5\xE3\xEE \xEC\xE5\xE4\xE8\xF6\xE8\xED\xF1\xEA\xEE\xE3\xEE \xF3\xF7\xF0\xE5\xE6\xE4\xE5\xED\xE8\xFF";

struct CaptionCase {
  const char* name;
  std::string (*build)(const std::string&);
  const std::string* expected;
};

TEST(ProgramCaptions, AreTheProgramsBytesInCodePage1251) {
  const CaptionCase cases[] = {{"short", ShortCaptionText, &kShort}, {"long", LongCaptionText, &kLong}};
  for (const CaptionCase& c : cases) EXPECT_EQ(c.build(kVersion), *c.expected) << c.name;
}

}  // namespace
}  // namespace veltrum
