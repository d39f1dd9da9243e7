// Fuzz target: the settings profile. Input: [section length][section][key length][key][value length]
// [value][the file]. Any file reads; a key written is read back as written (names and value kept to
// what a settings dialog writes: letters, digits and a few signs, no blanks at the ends); a file above
// the profile's bound reads as missing and is not replaced.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/ini_profile.h"

namespace {

using namespace veltrum;

std::string Printable(std::string s, bool name) {
  static const std::string kName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  static const std::string kValue = kName + " .,-+:";
  const std::string& alphabet = name ? kName : kValue;
  for (char& c : s) c = alphabet[static_cast<unsigned char>(c) % alphabet.size()];
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s.empty() && name ? "K" : s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::Scratch("ini_profile") / "ecg.ini";
  fuzz::Input in(data, size);
  const std::string section = in.Text(in.Byte() % 16);
  const std::string key = in.Text(in.Byte() % 16);
  const std::string value = in.Text(in.Byte() % 32);
  const std::span<const std::uint8_t> bytes = in.Rest();
  fuzz::Put(file, bytes);
  (void)ReadProfileString(file, section, key, "default");
  (void)ReadProfileInt(file, section, key, 7);
  (void)ReadProfileBool(file, section, key, true);
  const std::string s = Printable(section, true), k = Printable(key, true), v = Printable(value, false);
  if (bytes.size() > kMaxProfileBytes) {
    fuzz::Check(ReadProfileString(file, s, k, "\x01") == "\x01", "a profile above the bound reads as missing");
    fuzz::Check(WriteProfileString(file, s, k, v) != 0, "a profile above the bound is not replaced");
    return 0;
  }
  fuzz::Check(WriteProfileString(file, s, k, v) == 0, "the profile is written");
  fuzz::Check(ReadProfileString(file, s, k, "\x01") == v, "a written key reads back as written");
  return 0;
}
