#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace veltrum::codepage {
namespace {

using ByteTable = std::array<unsigned char, 256>;

// Converts one byte between code pages with iconv; '?' when the target has no form for it.
unsigned char ConvertByte(iconv_t cd, unsigned char c) {
  char in[1] = {static_cast<char>(c)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  std::size_t il = 1, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || op - out != 1) return '?';
  return static_cast<unsigned char>(out[0]);
}

ByteTable BuildTable(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: code page not available");
  ByteTable t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c < 128 ? static_cast<unsigned char>(c) : ConvertByte(cd, static_cast<unsigned char>(c));
  iconv_close(cd);
  return t;
}

const ByteTable& OemToAnsi() {
  static const ByteTable t = BuildTable("CP1251", "CP866");
  return t;
}
const ByteTable& AnsiToOem() {
  static const ByteTable t = BuildTable("CP866", "CP1251");
  return t;
}

std::string MapBytes(std::string_view s, const ByteTable& t) {
  std::string r(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i) r[i] = static_cast<char>(t[static_cast<unsigned char>(s[i])]);
  return r;
}

// Converts s into out. A sequence that does not convert ends the run when stopAt is given (its offset
// goes there, and the result is false); otherwise it becomes one '?' and the run goes on after it.
bool Iconv(std::string_view s, const char* to, const char* from, std::string& out, std::size_t* stopAt) {
  const bool fromUtf8 = std::string_view(from) == "UTF-8";
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: code page not available");
  out.clear();
  std::string in(s);
  char* ip = in.data();
  std::size_t il = in.size();
  char buf[1024];
  bool ok = true;
  while (il > 0 && ok) {
    char* op = buf;
    std::size_t ol = sizeof buf;
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<std::size_t>(op - buf));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (stopAt != nullptr) {
      *stopAt = static_cast<std::size_t>(ip - in.data());
      ok = false;
      continue;
    }
    out.push_back('?');
    ++ip;
    --il;
    while (fromUtf8 && il > 0 && (static_cast<unsigned char>(*ip) & 0xC0) == 0x80) {
      ++ip;
      --il;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return ok;
}

std::string IconvString(std::string_view s, const char* to, const char* from) {
  std::string out;
  Iconv(s, to, from, out, nullptr);
  return out;
}

// The text converted when every sequence converts; otherwise none, badAt the offset of the first that does not.
std::optional<std::string> IconvExact(std::string_view s, const char* to, const char* from, std::size_t& badAt) {
  std::string out;
  if (Iconv(s, to, from, out, &badAt)) return out;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> InvalidUtf8At(std::string_view s) {
  std::size_t at = 0;
  // glibc's UTF-8 to UTF-8 lets codes above U+10FFFF through; its UTF-32 does not.
  if (IconvExact(s, "UTF-32LE", "UTF-8", at)) return std::nullopt;
  return at;
}

std::optional<std::string> Ansi1251ToUtf8Exact(std::string_view s, std::size_t& badAt) {
  return IconvExact(s, "UTF-8", "CP1251", badAt);
}

unsigned char AnsiToOemByte(unsigned char c) { return AnsiToOem()[c]; }
unsigned char OemToAnsiByte(unsigned char c) { return OemToAnsi()[c]; }

std::string Oem866ToAnsi1251(std::string_view s) { return MapBytes(s, OemToAnsi()); }
std::string Ansi1251ToOem866(std::string_view s) { return MapBytes(s, AnsiToOem()); }
std::string Ansi1251ToUtf8(std::string_view s) { return IconvString(s, "UTF-8", "CP1251"); }
std::string Oem866ToUtf8(std::string_view s) { return IconvString(s, "UTF-8", "CP866"); }
std::string Utf8ToAnsi1251(std::string_view s) { return IconvString(s, "CP1251", "UTF-8"); }
std::string Utf8ToOem866(std::string_view s) { return IconvString(s, "CP866", "UTF-8"); }

char UpperLocale1251(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 0xE0) return static_cast<char>(c - 0x20);  // а..я -> А..Я
  if (c == 0xB8) return static_cast<char>(0xA8);       // ё -> Ё
  return ch;
}

std::string UpperLatinStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperLatin(c);
  return r;
}

std::string UpperLocaleStr(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperLocale1251(c);
  return r;
}

}  // namespace veltrum::codepage
