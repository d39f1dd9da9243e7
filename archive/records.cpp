/*
 * Converts the data folder's records between structs and fixed byte images. Each Encode and its
 * Decode name the same offsets by hand, so a field can only be moved by changing both together.
 * The codecs take a bare pointer and check neither its length nor the values, so the caller
 * supplies kSize bytes and judges what comes out. Nas differs by keeping the raw bytes and reading
 * fields out of them on demand.
 */
#include "archive/records.h"

#include "platform/le_codec.h"

namespace veltrum {

using namespace le;

// A string of capacity N takes N + 1 bytes, which explains the odd offsets: FIO holds 20
// characters from byte 2, so its slot is 21 bytes and Gr follows at 23.
void Ishod::Encode(std::uint8_t* b) const {
  PutI16(b, 0, dni);
  PutFixed(b, 2, FIO);
  PutI16(b, 23, Gr);
  PutFixed(b, 25, POL);
  PutI16(b, 27, ads);
  PutI16(b, 29, add);
  PutFixed(b, 31, Mr);
  PutFixed(b, 45, adres);
  PutFixed(b, 71, Ucast);
  PutFixed(b, 85, wrac);
  PutI16(b, 99, kd1);
  PutI16(b, 101, kd2);
  PutFixed(b, 103, Q);
  PutI16(b, 128, rast_el);
  PutI16(b, 130, dlit0);
  PutI16(b, 132, tm10);
  PutI16(b, 134, kons);
  PutI16(b, 136, medik);
  PutI16(b, 138, ves);
  PutI16(b, 140, rost);
}

Ishod Ishod::Decode(const std::uint8_t* b) {
  Ishod r;
  r.dni = GetI16(b, 0);
  r.FIO = GetFixed<FixedString<20>>(b, 2);
  r.Gr = GetI16(b, 23);
  r.POL = GetFixed<FixedString<1>>(b, 25);
  r.ads = GetI16(b, 27);
  r.add = GetI16(b, 29);
  r.Mr = GetFixed<FixedString<13>>(b, 31);
  r.adres = GetFixed<FixedString<25>>(b, 45);
  r.Ucast = GetFixed<FixedString<13>>(b, 71);
  r.wrac = GetFixed<FixedString<13>>(b, 85);
  r.kd1 = GetI16(b, 99);
  r.kd2 = GetI16(b, 101);
  r.Q = GetFixed<FixedString<24>>(b, 103);
  r.rast_el = GetI16(b, 128);
  r.dlit0 = GetI16(b, 130);
  r.tm10 = GetI16(b, 132);
  r.kons = GetI16(b, 134);
  r.medik = GetI16(b, 136);
  r.ves = GetI16(b, 138);
  r.rost = GetI16(b, 140);
  return r;
}

void ishod_d::Encode(std::uint8_t* b) const {
  PutFixed(b, 0, Fam);
  PutFixed(b, 17, Ima);
  PutFixed(b, 34, Otec);
  PutU16(b, 51, Den_r);
  PutU16(b, 53, Mes_r);
  PutU16(b, 55, God_r);
  PutFixed(b, 57, D_s1);
  PutFixed(b, 74, D_s2);
  PutU16(b, 123, D_w1);
  PutU16(b, 125, D_w2);
}

ishod_d ishod_d::Decode(const std::uint8_t* b) {
  ishod_d r;
  r.Fam = GetFixed<FixedString<16>>(b, 0);
  r.Ima = GetFixed<FixedString<16>>(b, 17);
  r.Otec = GetFixed<FixedString<16>>(b, 34);
  r.Den_r = GetU16(b, 51);
  r.Mes_r = GetU16(b, 53);
  r.God_r = GetU16(b, 55);
  r.D_s1 = GetFixed<FixedString<16>>(b, 57);
  r.D_s2 = GetFixed<FixedString<48>>(b, 74);
  r.D_w1 = GetU16(b, 123);
  r.D_w2 = GetU16(b, 125);
  return r;
}

void katal::Encode(std::uint8_t* b) const {
  PutFixed(b, 0, Fi5);
  b[6] = Godv;
  b[7] = Mesv;
  b[8] = DenV;
  b[9] = Kr;
  b[10] = Kw;
}

katal katal::Decode(const std::uint8_t* b) {
  katal r;
  r.Fi5 = GetFixed<FixedString<5>>(b, 0);
  r.Godv = b[6];
  r.Mesv = b[7];
  r.DenV = b[8];
  r.Kr = b[9];
  r.Kw = b[10];
  return r;
}

void Otved::Encode(std::uint8_t* b) const {
  PutI16(b, 0, Strok1);
  // Channels count from 1 but bytes from 0, hence i - 1: channel 1 lies at 2, channel 12 at 24,
  // and nkat_w follows at 26.
  for (int i = 1; i <= 12; ++i) PutI16(b, 2 + 2 * static_cast<std::size_t>(i - 1), Ot1[i]);
  PutI32(b, 26, nkat_w);
  PutI16(b, 30, ecg_type);
}

Otved Otved::Decode(const std::uint8_t* b) {
  Otved r;
  r.Strok1 = GetI16(b, 0);
  for (int i = 1; i <= 12; ++i) r.Ot1[i] = GetI16(b, 2 + 2 * static_cast<std::size_t>(i - 1));
  r.nkat_w = GetI32(b, 26);
  r.ecg_type = GetI16(b, 30);
  return r;
}

// Maps each channel to the lead of the same number, so a folder without a stored table is read in
// plain order; only the examination number varies.
Otved Otved::Default(std::int32_t n) {
  Otved r;
  r.Strok1 = 12;
  for (int i = 1; i <= 12; ++i) r.Ot1[i] = static_cast<std::int16_t>(i);
  r.nkat_w = n;
  r.ecg_type = 1;
  return r;
}

void Zaklu::Encode(std::uint8_t* b) const {
  b[0] = cito;
  // The codes are indexed from 1, so slot i falls on byte i directly, just after cito in byte 0.
  for (int i = 1; i <= 10; ++i) b[i] = zakl[i];
}

Zaklu Zaklu::Decode(const std::uint8_t* b) {
  Zaklu r;
  r.cito = b[0];
  for (int i = 1; i <= 10; ++i) r.zakl[i] = b[i];
  return r;
}

void NameList60::Encode(std::uint8_t* b) const {
  // The stride is 13 characters plus one byte, so names[60] starts at 14 * 59 = 826 and ends the
  // record at 840.
  for (int k = 1; k <= 60; ++k) PutFixed(b, 14 * static_cast<std::size_t>(k - 1), names[k]);
}

NameList60 NameList60::Decode(const std::uint8_t* b) {
  NameList60 r;
  for (int k = 1; k <= 60; ++k) r.names[k] = GetFixed<TString13>(b, 14 * static_cast<std::size_t>(k - 1));
  return r;
}

// All names come first and all codes after them, not in pairs: 22 names of 36 bytes fill 0..791,
// and ndia[22] ends the record at bytes 834 and 835.
void Tdia::Encode(std::uint8_t* b) const {
  for (int i = 1; i <= 22; ++i) PutFixed(b, 36 * static_cast<std::size_t>(i - 1), texdia[i]);
  for (int i = 1; i <= 22; ++i) PutI16(b, 792 + 2 * static_cast<std::size_t>(i - 1), ndia[i]);
}

Tdia Tdia::Decode(const std::uint8_t* b) {
  Tdia r;
  for (int i = 1; i <= 22; ++i) r.texdia[i] = GetFixed<TString35>(b, 36 * static_cast<std::size_t>(i - 1));
  for (int i = 1; i <= 22; ++i) r.ndia[i] = GetI16(b, 792 + 2 * static_cast<std::size_t>(i - 1));
  return r;
}

// The number starts at byte 6, where a compiler would normally pad the struct to 8, so the record
// must go through the codec and not be copied from memory.
void Tpos::Encode(std::uint8_t* b) const {
  PutU16(b, 0, DEN_p);
  PutU16(b, 2, MES_p);
  PutU16(b, 4, GOD_p);
  PutI32(b, 6, Posnom);
}

Tpos Tpos::Decode(const std::uint8_t* b) {
  Tpos r;
  r.DEN_p = GetU16(b, 0);
  r.MES_p = GetU16(b, 2);
  r.GOD_p = GetU16(b, 4);
  r.Posnom = GetI32(b, 6);
  return r;
}

// The le:: prefix is needed, since a plain GetI16 here would find this member instead of the codec
// function. The offset must leave room for two bytes, so it may be at most 413.
std::int16_t Nas::GetI16(std::size_t off) const { return le::GetI16(bytes.data(), off); }
void Nas::SetI16(std::size_t off, std::int16_t v) { le::PutI16(bytes.data(), off, v); }

// Returns a copy, so changes to it reach the record only through SetKod2. The 30 values fill bytes
// 156..215, right up to kRamd.
Kod0 Nas::Kod2() const {
  Kod0 k;
  for (int i = 1; i <= 30; ++i) k[i] = le::GetI16(bytes.data(), kKod2 + 2 * static_cast<std::size_t>(i - 1));
  return k;
}

void Nas::SetKod2(const Kod0& k) {
  for (int i = 1; i <= 30; ++i) le::PutI16(bytes.data(), kKod2 + 2 * static_cast<std::size_t>(i - 1), k[i]);
}

// Bytes without an accessor survive a Decode and Encode unchanged, because the whole record is
// carried along.
void Nas::Encode(std::uint8_t* b) const { std::copy(bytes.begin(), bytes.end(), b); }

Nas Nas::Decode(const std::uint8_t* b) {
  Nas r;
  std::copy(b, b + kSize, r.bytes.begin());
  return r;
}

// One instance shared by all callers, created empty on the first call; each write through the
// reference replaces what later readers see.
Tdia& OwnDiagnsCopy() {
  static Tdia t;
  return t;
}

}  // namespace veltrum
