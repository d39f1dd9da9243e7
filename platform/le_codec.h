/*
 * Builds and splits numbers byte by byte with shifts, so the stored layout is the same on a host
 * of either byte order and an offset needs no alignment. The signed forms reuse the unsigned ones
 * and keep the bit pattern: FF FF reads as 65535 or as -1. Nothing here checks a length, so the
 * caller guarantees that the buffer holds the field's full width from off on.
 */
#pragma once
// Little-endian field readers and writers for packed records (no reliance on struct packing).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrum::le {

inline std::uint8_t GetU8(const std::uint8_t* b, std::size_t off) { return b[off]; }
inline std::uint16_t GetU16(const std::uint8_t* b, std::size_t off) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::int16_t GetI16(const std::uint8_t* b, std::size_t off) { return static_cast<std::int16_t>(GetU16(b, off)); }
inline std::uint32_t GetU32(const std::uint8_t* b, std::size_t off) {
  // The bytes are widened before the shift: a byte of 0x80 or more shifted by 24 as an int would
  // land in the sign bit. 78 56 34 12 gives 0x12345678.
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* b, std::size_t off) { return static_cast<std::int32_t>(GetU32(b, off)); }
inline double GetF64(const std::uint8_t* b, std::size_t off) {
  std::uint64_t u = 0;
  // Goes from the last byte down, so b[off] ends in the lowest eight bits.
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[off + static_cast<std::size_t>(i)];
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline void PutU8(std::uint8_t* b, std::size_t off, std::uint8_t v) { b[off] = v; }
inline void PutU16(std::uint8_t* b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(std::uint8_t* b, std::size_t off, std::int16_t v) { PutU16(b, off, static_cast<std::uint16_t>(v)); }
inline void PutU32(std::uint8_t* b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI32(std::uint8_t* b, std::size_t off, std::int32_t v) { PutU32(b, off, static_cast<std::uint32_t>(v)); }
inline void PutF64(std::uint8_t* b, std::size_t off, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  for (int i = 0; i < 8; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

/// Fixed-length string field: length byte then n characters.
template <typename FS>
FS GetFixed(const std::uint8_t* b, std::size_t off) {
  // The field takes 1 + chars.size() bytes whatever its length byte says.
  FS s;
  s.len = b[off];
  std::memcpy(s.chars.data(), b + off + 1, s.chars.size());
  return s;
}
template <typename FS>
void PutFixed(std::uint8_t* b, std::size_t off, const FS& s) {
  b[off] = s.len;
  std::memcpy(b + off + 1, s.chars.data(), s.chars.size());
}

}  // namespace veltrum::le
