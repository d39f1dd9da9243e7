#pragma once
// Code pages: archive strings are 866, the working text of the core is 1251, the user interface UTF-8.
// Tables are built once from glibc iconv; a character without a form in the target page becomes '?'.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrum::codepage {

std::string Oem866ToAnsi1251(std::string_view s);
std::string Ansi1251ToOem866(std::string_view s);
std::string Ansi1251ToUtf8(std::string_view s);
std::string Oem866ToUtf8(std::string_view s);
/// UTF-8 to 1251; characters without a 1251 form become '?'.
std::string Utf8ToAnsi1251(std::string_view s);
std::string Utf8ToOem866(std::string_view s);

/// The offset of the first byte that does not begin a valid UTF-8 sequence (a stray or cut sequence, an
/// overlong form, a surrogate, a code above U+10FFFF); none when the whole text is valid.
std::optional<std::size_t> InvalidUtf8At(std::string_view s);
/// 1251 to UTF-8 when every byte is a character of 1251 (0x98 is none); none otherwise, `badAt` then the
/// offset of the first such byte.
std::optional<std::string> Ansi1251ToUtf8Exact(std::string_view s, std::size_t& badAt);

/// One byte of 1251 converted to 866 (and back), as the tables hold it.
unsigned char AnsiToOemByte(unsigned char c);
unsigned char OemToAnsiByte(unsigned char c);

/// Removes the characters with codes 0 to 32 at both ends, as the platform's Trim does.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

/// Upper case of a 1251 byte for the Latin letters a..z only.
inline char UpperLatin(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
/// Upper case of a 1251 byte as the Russian locale does it: Latin, Cyrillic а..я and ё.
char UpperLocale1251(char c);
std::string UpperLatinStr(std::string_view s);
std::string UpperLocaleStr(std::string_view s);

}  // namespace veltrum::codepage
