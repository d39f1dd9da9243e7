/*
 * Turns the bytes of a recording into twelve leads of ECGLen samples. The file reader loads the
 * bytes and hands them to the span reader, which cuts out each lead's run. Both zero FT before
 * their first check, and a refusal leaves ok false.
 */
#include "acquisition/tele/temp12.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace veltrum::acquisition {
namespace {

constexpr int kLeads = 12;
constexpr int kFirstTaken = 25;  // value numbers 25 .. n - 25 of a lead are taken
constexpr int kTail = 25;

std::int16_t ValueAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  const auto lo = bytes[2 * index];
  const auto hi = bytes[2 * index + 1];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
}

}  // namespace

TTemp12Read ReadTemp12(std::span<const std::uint8_t> bytes, tarr& FT) {
  TTemp12Read r;
  FT = tarr{};
  const std::size_t v = bytes.size() / 2;
  if (v % kLeads != 0) return r;
  const std::size_t n = v / kLeads;
  // With n = 50, last is 25 and one value is taken; a smaller n could make the unsigned n - kTail
  // wrap or leave no value to repeat.
  if (n < static_cast<std::size_t>(kFirstTaken + kTail)) return r;
  const std::size_t last = n - kTail;  // the last value number taken
  for (int L = 1; L <= kLeads; ++L) {
    const std::size_t start = static_cast<std::size_t>(L - 1) * n;  // value number 1 of the lead
    int filled = 0;
    // With n = 100, lead 2 starts at 100, so k = 25..75 reads indexes 124..174 and fills samples
    // 1..51.
    for (std::size_t k = kFirstTaken; k <= last && filled < ECGLen; ++k) FT[L][++filled] = ValueAt(bytes, start + k - 1);
    const std::int16_t repeat = FT[L][filled];
    for (int i = filled + 1; i <= ECGLen; ++i) FT[L][i] = repeat;
    r.taken[static_cast<std::size_t>(L - 1)] = filled;
  }
  r.ok = true;
  return r;
}

TTemp12Read ReadTemp12File(const std::filesystem::path& file, tarr& FT) {
  FT = tarr{};
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kTemp12MaxBytes) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return ReadTemp12(bytes, FT);
}

}  // namespace veltrum::acquisition
