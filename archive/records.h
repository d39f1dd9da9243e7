#pragma once
// Record layouts of the data folder, byte for byte. Each record has an explicit little-endian codec
// (Encode / Decode over exactly kSize bytes); strings are fixed-length strings in code page 866.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archive/glob.h"

namespace veltrum {

/// Passport of one examination, dan.dta (142 bytes).
struct Ishod {
  static constexpr std::size_t kSize = 142;
  std::int16_t dni = 0;       ///< 0: days since an infarction
  FixedString<20> FIO;        ///< 2
  std::int16_t Gr = 0;        ///< 23: birth year, two digits
  FixedString<1> POL;         ///< 25: "М" or "Ж" (866)
  std::int16_t ads = 0;       ///< 27
  std::int16_t add = 0;       ///< 29
  FixedString<13> Mr;         ///< 31: policy number
  FixedString<25> adres;      ///< 45
  FixedString<13> Ucast;      ///< 71: area
  FixedString<13> wrac;       ///< 85: doctor
  std::int16_t kd1 = 0;       ///< 99
  std::int16_t kd2 = 0;       ///< 101
  FixedString<24> Q;          ///< 103: comment
  std::int16_t rast_el = 0;   ///< 128: recording time, minutes after midnight
  std::int16_t dlit0 = 0;     ///< 130: lead of the long recording
  std::int16_t tm10 = 0;      ///< 132: kind of test recording
  std::int16_t kons = 0;      ///< 134: constitution
  std::int16_t medik = 0;     ///< 136
  std::int16_t ves = 0;       ///< 138: kind of long recording
  std::int16_t rost = 0;      ///< 140: test recorded in the Nehb leads
  void Encode(std::uint8_t* b) const;
  static Ishod Decode(const std::uint8_t* b);
  friend bool operator==(const Ishod&, const Ishod&) = default;
};

/// Extended passport, dan2.dta (127 bytes).
struct ishod_d {
  static constexpr std::size_t kSize = 127;
  FixedString<16> Fam;      ///< 0
  FixedString<16> Ima;      ///< 17
  FixedString<16> Otec;     ///< 34
  std::uint16_t Den_r = 0;  ///< 51
  std::uint16_t Mes_r = 0;  ///< 53
  std::uint16_t God_r = 0;  ///< 55
  FixedString<16> D_s1;     ///< 57
  FixedString<48> D_s2;     ///< 74
  std::uint16_t D_w1 = 0;   ///< 123
  std::uint16_t D_w2 = 0;   ///< 125
  void Encode(std::uint8_t* b) const;
  static ishod_d Decode(const std::uint8_t* b);
  friend bool operator==(const ishod_d&, const ishod_d&) = default;
};

/// Catalogue entry, kat.dta (11 bytes).
struct katal {
  static constexpr std::size_t kSize = 11;
  FixedString<5> Fi5;       ///< 0
  std::uint8_t Godv = 0;    ///< 6: input year modulo 100
  std::uint8_t Mesv = 0;    ///< 7
  std::uint8_t DenV = 0;    ///< 8
  std::uint8_t Kr = 0;      ///< 9: work code
  std::uint8_t Kw = 0;      ///< 10: doctor code
  void Encode(std::uint8_t* b) const;
  static katal Decode(const std::uint8_t* b);
  friend bool operator==(const katal&, const katal&) = default;
};

/// Lead table, Otv.dta (32 bytes).
struct Otved {
  static constexpr std::size_t kSize = 32;
  std::int16_t Strok1 = 0;   ///< 0: channels recorded at once (12 or 6)
  TArraySmallint12 Ot1{};    ///< 2: lead number of each channel
  std::int32_t nkat_w = 0;   ///< 26: the examination number
  std::int16_t ecg_type = 0; ///< 30: source kind (0 -> 800, 1 -> 2500, 2 -> 1300, 3 -> 1250 samples)
  void Encode(std::uint8_t* b) const;
  static Otved Decode(const std::uint8_t* b);
  /// Strok1 12, Ot1 = 1..12, nkat_w = n, ecg_type 1: the table used when Otv.dta is missing.
  static Otved Default(std::int32_t n);
  friend bool operator==(const Otved&, const Otved&) = default;
};

/// Urgency and result codes, dgncodes.dta (11 bytes).
struct Zaklu {
  static constexpr std::size_t kSize = 11;
  std::uint8_t cito = 0;  ///< 0: urgency; 4 when the analysis refused the ECG
  TResultCodes zakl{};    ///< 1: result codes, 0 = empty slot
  void Encode(std::uint8_t* b) const;
  static Zaklu Decode(const std::uint8_t* b);
  friend bool operator==(const Zaklu&, const Zaklu&) = default;
};

/// Area and doctor lists, uca.nsi and wra.nsi (840 bytes): 60 strings of at most 13 characters.
struct NameList60 {
  static constexpr std::size_t kSize = 840;
  CheckedArray<TString13, 1, 60> names{};
  void Encode(std::uint8_t* b) const;
  static NameList60 Decode(const std::uint8_t* b);
  friend bool operator==(const NameList60&, const NameList60&) = default;
};
using tuc = NameList60;
using twrac = NameList60;

/// A diagnosis list, dgn.nsi and dia.dta (836 bytes).
struct Tdia {
  static constexpr std::size_t kSize = 836;
  tdiag texdia{};                            ///< 0: 22 names
  CheckedArray<std::int16_t, 1, 22> ndia{};  ///< 792: the code of each name
  void Encode(std::uint8_t* b) const;
  static Tdia Decode(const std::uint8_t* b);
  friend bool operator==(const Tdia&, const Tdia&) = default;
};

/// Last examination number, pos.dta and its backups (10 bytes).
struct Tpos {
  static constexpr std::size_t kSize = 10;
  std::uint16_t DEN_p = 0;   ///< 0
  std::uint16_t MES_p = 0;   ///< 2
  std::uint16_t GOD_p = 0;   ///< 4: four digits
  std::int32_t Posnom = 0;   ///< 6
  void Encode(std::uint8_t* b) const;
  static Tpos Decode(const std::uint8_t* b);
  friend bool operator==(const Tpos&, const Tpos&) = default;
};

/// Settings record, nast.nsi (415 bytes). Kept as the bytes read; the fields with a use have accessors.
struct Nas {
  static constexpr std::size_t kSize = 415;
  std::array<std::uint8_t, kSize> bytes{};

  // Offsets of every field of the record.
  static constexpr std::size_t kNamkard = 0, kNamreo = 13, kStrok0 = 26, kDis = 28, kOt0 = 30, kSek = 54,
                               kKoef0 = 56, kKoef = 92, kFre = 140, kFre2 = 146, kFre20 = 150, kStrin = 154,
                               kKod2 = 156, kRamd = 216, kPrin = 225, kPoz = 227, kX100 = 229, kY100 = 231,
                               kPr1 = 233, kPr2 = 235, kPr7 = 245, kPr9 = 249, kPr10 = 251, kPr13 = 257,
                               kPr14 = 259, kMaxpage = 275, kPr26 = 283, kPr29 = 289, kPr36 = 303,
                               kMaxPageSize = 311, kIsa = 335, kNcab = 343, kCPU_fr = 345, kCPU = 347, kOZU = 349,
                               kWINT = 351, kPath_serv = 353, kName_Prin = 378, kFr_r1 = 403, kFr_r2 = 409;

  /// The flags pr1..pr54 and the other int16 fields, by offset.
  std::int16_t GetI16(std::size_t off) const;
  void SetI16(std::size_t off, std::int16_t v);
  Kod0 Kod2() const;
  void SetKod2(const Kod0& k);
  void Encode(std::uint8_t* b) const;
  static Nas Decode(const std::uint8_t* b);
  friend bool operator==(const Nas&, const Nas&) = default;
};

/// Copy of the database object's own diagnosis list, taken by the ECG work window for the report.
Tdia& OwnDiagnsCopy();

// Sizes of the coded ECG records (Part of the delta code).
constexpr std::size_t kTarr3Size = 28130;
constexpr std::size_t kTarrdSize = 8439;
constexpr std::size_t kTarrpSize = 4212;
static_assert(sizeof(tarr3) == kTarr3Size);
static_assert(sizeof(tarrd) == kTarrdSize);
static_assert(sizeof(tarrp) == kTarrpSize);

/// File names of the data folder, in their usual spelling (resolved without regard to case).
namespace files {
inline constexpr std::string_view kDan = "dan.dta", kDan2 = "dan2.dta", kKat = "kat.dta", kOtv = "Otv.dta",
                                  kDgnCodes = "dgncodes.dta", kEkg2 = "ekg2.dta", kEkgd = "ekgd.dta",
                                  kEkgp = "ekgp.dta", kPos = "pos.dta", kPos1 = "pos_1.dta", kPos2 = "pos_2.dta",
                                  kPosTmp = "pos.tmp", kNast = "nast.nsi", kUca = "uca.nsi", kWra = "wra.nsi",
                                  kDgn = "dgn.nsi", kDia = "dia.dta", kZakl = "t_zakl.txt", kDom = "t_dom.txt";
}  // namespace files

}  // namespace veltrum
