#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrum::codepage {
namespace {

std::string AllBytes() {
  std::string s(256, '\0');
  for (int c = 0; c < 256; ++c) s[static_cast<std::size_t>(c)] = static_cast<char>(c);
  return s;
}

TEST(CodePage, Every866ByteSurvivesTheRoundTripThroughUtf8) {
  const std::string all = AllBytes();
  EXPECT_EQ(Utf8ToOem866(Oem866ToUtf8(all)), all);
}

TEST(CodePage, Every1251ByteWithAUnicodeFormSurvivesTheRoundTrip) {
  // 0x98 is the one byte of 1251 without a character; it comes back as '?'.
  std::string all = AllBytes();
  std::string back = Utf8ToAnsi1251(Ansi1251ToUtf8(all));
  all[0x98] = '?';
  EXPECT_EQ(back, all);
}

TEST(CodePage, RussianLettersMapOneToOneBetween866And1251) {
  // Upper А..Я, lower а..п, р..я, Ё and ё.
  for (int c = 0x80; c <= 0xAF; ++c) EXPECT_EQ(AnsiToOemByte(OemToAnsiByte(static_cast<unsigned char>(c))), c) << c;
  for (int c = 0xE0; c <= 0xF1; ++c) EXPECT_EQ(AnsiToOemByte(OemToAnsiByte(static_cast<unsigned char>(c))), c) << c;
  EXPECT_EQ(OemToAnsiByte(134), 198);  // Ж
  EXPECT_EQ(AnsiToOemByte(198), 134);
  EXPECT_EQ(Oem866ToAnsi1251(""), "");
}

TEST(CodePage, AnsiCharacterWithout866FormBecomesQuestionMark) {
  // 0x80 is "Ђ" in 1251: code page 866 has no such letter.
  EXPECT_EQ(AnsiToOemByte(0x80), '?');
  EXPECT_EQ(Ansi1251ToOem866("\x80"), "?");
}

TEST(CodePage, UpperCaseLatinOnlyOrWithTheLocale) {
  const std::string ivan = Utf8ToAnsi1251("Иванов ivan ё");
  EXPECT_EQ(Ansi1251ToUtf8(UpperLatinStr(ivan)), "Иванов IVAN ё");
  EXPECT_EQ(Ansi1251ToUtf8(UpperLocaleStr(ivan)), "ИВАНОВ IVAN Ё");
}

}  // namespace
}  // namespace veltrum::codepage
