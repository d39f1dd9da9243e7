/*
 * Pins the byte layout of the archive's records. AllFields gives each field's offset and bytes as
 * literals, and one parameterized test encodes the field alone, compares the whole buffer and
 * decodes it again. Because the expected bytes do not come from the record code, a moved field
 * fails even when Encode and Decode still agree with each other. Further tests cover damaged
 * string lengths, the code page of the sex letter, and how records are counted and placed in a
 * file.
 */
#include "archive/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/record_file.h"
#include "platform/status.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One field of one record: set it alone in an empty record, encode, and find its bytes at the offset of
// the layout table and nowhere else; decoding those bytes gives the record back.
struct FieldCase {
  std::string name;
  std::size_t recordSize;
  std::size_t offset;
  Bytes expected;  ///< the field's bytes from its offset; every other byte of the record stays 0
  // The function type hides which record is meant, so rows of different record types fit in one
  // table and run through one test.
  std::function<bool(Bytes&)> encodeAlone;  ///< encodes into a record buffer; returns Decode(bytes) == record
};

// Builds a row for record type R. The setter is copied into the stored function, because the row
// is used long after this call has returned.
template <class R>
FieldCase Field(std::string name, std::size_t offset, Bytes expected, std::function<void(R&)> set) {
  return {std::move(name), R::kSize, offset, std::move(expected), [set](Bytes& b) {
            // The braces zero the whole record. Without them, fields the setter does not touch
            // could hold leftovers and break the check that the other bytes are 0.
            R r{};
            set(r);
            r.Encode(b.data());
            return R::Decode(b.data()) == r;
          }};
}

// N is the capacity without the length byte and must match the field's own type. Str<20> takes 21
// bytes in the record, which is why FIO at 2 is followed by Gr at 23.
template <int N>
FixedString<N> Str(const char* s) {
  return FixedString<N>::From(s);
}

// Differs from the 0 that fills the record, so an overrun that writes zeros is noticed too.
constexpr std::uint8_t kGuard = 0xEE;

class RecordField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordField, LandsAtItsOffsetAndNowhereElse) {
  const FieldCase& c = GetParam();
  // The 8 extra bytes lie behind the record and keep a small overrun inside the buffer, where the
  // guard check can find it.
  Bytes b(c.recordSize + 8, 0);
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(c.recordSize), b.end(), kGuard);
  const bool roundTrip = c.encodeAlone(b);
  for (std::size_t i = 0; i < c.recordSize; ++i) {
    // For Ishod.add, at offset 29 with two bytes, i = 29 wants 0xB0, i = 30 wants 0xFF and all
    // other positions want 0.
    const bool inField = i >= c.offset && i < c.offset + c.expected.size();
    const std::uint8_t want = inField ? c.expected[i - c.offset] : 0;
    ASSERT_EQ(b[i], want) << c.name << ": byte " << i;
  }
  for (std::size_t i = c.recordSize; i < b.size(); ++i) ASSERT_EQ(b[i], kGuard) << c.name << ": written past the record";
  EXPECT_TRUE(roundTrip) << c.name << ": decoding does not give the record back";
}

std::vector<FieldCase> AllFields() {
  std::vector<FieldCase> v;
  // Ishod, dan.dta, 142 bytes.
  v.push_back(Field<Ishod>("Ishod.dni", 0, {0x34, 0x12}, [](Ishod& r) { r.dni = 0x1234; }));
  // A string is stored as its length and then its characters. The 17 unused places of FIO have to
  // stay 0 as well, since the test compares the whole record.
  v.push_back(Field<Ishod>("Ishod.FIO", 2, {3, 'A', 'B', 'C'}, [](Ishod& r) { r.FIO = Str<20>("ABC"); }));
  v.push_back(Field<Ishod>("Ishod.Gr", 23, {0x3F, 0}, [](Ishod& r) { r.Gr = 63; }));
  v.push_back(Field<Ishod>("Ishod.POL", 25, {1, 140}, [](Ishod& r) { r.POL = Str<1>("\x8C"); }));
  v.push_back(Field<Ishod>("Ishod.ads", 27, {0x78, 0}, [](Ishod& r) { r.ads = 120; }));
  // Signed values are two's complement with the low byte first: 65536 - 80 = 65456 = 0xFFB0,
  // stored as B0 FF.
  v.push_back(Field<Ishod>("Ishod.add", 29, {0xB0, 0xFF}, [](Ishod& r) { r.add = -80; }));
  v.push_back(Field<Ishod>("Ishod.Mr", 31, {2, '7', '8'}, [](Ishod& r) { r.Mr = Str<13>("78"); }));
  v.push_back(Field<Ishod>("Ishod.adres", 45, {1, 'Z'}, [](Ishod& r) { r.adres = Str<25>("Z"); }));
  v.push_back(Field<Ishod>("Ishod.Ucast", 71, {1, 'U'}, [](Ishod& r) { r.Ucast = Str<13>("U"); }));
  v.push_back(Field<Ishod>("Ishod.wrac", 85, {1, 'W'}, [](Ishod& r) { r.wrac = Str<13>("W"); }));
  v.push_back(Field<Ishod>("Ishod.kd1", 99, {5, 0}, [](Ishod& r) { r.kd1 = 5; }));
  v.push_back(Field<Ishod>("Ishod.kd2", 101, {0xFF, 0xFF}, [](Ishod& r) { r.kd2 = -1; }));
  v.push_back(Field<Ishod>("Ishod.Q", 103, {1, 'Q'}, [](Ishod& r) { r.Q = Str<24>("Q"); }));
  // 1439 = 5 * 256 + 159, so the low byte 0x9F comes before 0x05.
  v.push_back(Field<Ishod>("Ishod.rast_el", 128, {0x9F, 0x05}, [](Ishod& r) { r.rast_el = 1439; }));
  v.push_back(Field<Ishod>("Ishod.dlit0", 130, {12, 0}, [](Ishod& r) { r.dlit0 = 12; }));
  v.push_back(Field<Ishod>("Ishod.tm10", 132, {6, 0}, [](Ishod& r) { r.tm10 = 6; }));
  v.push_back(Field<Ishod>("Ishod.kons", 134, {2, 0}, [](Ishod& r) { r.kons = 2; }));
  v.push_back(Field<Ishod>("Ishod.medik", 136, {9, 0}, [](Ishod& r) { r.medik = 9; }));
  v.push_back(Field<Ishod>("Ishod.ves", 138, {1, 0}, [](Ishod& r) { r.ves = 1; }));
  v.push_back(Field<Ishod>("Ishod.rost", 140, {1, 0}, [](Ishod& r) { r.rost = 1; }));
  // ishod_d, dan2.dta, 127 bytes.
  v.push_back(Field<ishod_d>("ishod_d.Fam", 0, {1, 'F'}, [](ishod_d& r) { r.Fam = Str<16>("F"); }));
  v.push_back(Field<ishod_d>("ishod_d.Ima", 17, {1, 'I'}, [](ishod_d& r) { r.Ima = Str<16>("I"); }));
  v.push_back(Field<ishod_d>("ishod_d.Otec", 34, {1, 'O'}, [](ishod_d& r) { r.Otec = Str<16>("O"); }));
  v.push_back(Field<ishod_d>("ishod_d.Den_r", 51, {31, 0}, [](ishod_d& r) { r.Den_r = 31; }));
  v.push_back(Field<ishod_d>("ishod_d.Mes_r", 53, {12, 0}, [](ishod_d& r) { r.Mes_r = 12; }));
  // The same bytes as kd2 = -1 above. Only the round trip tells them apart: this field has to read
  // back as 65535.
  v.push_back(Field<ishod_d>("ishod_d.God_r", 55, {0xFF, 0xFF}, [](ishod_d& r) { r.God_r = 65535; }));
  v.push_back(Field<ishod_d>("ishod_d.D_s1", 57, {1, 's'}, [](ishod_d& r) { r.D_s1 = Str<16>("s"); }));
  v.push_back(Field<ishod_d>("ishod_d.D_s2", 74, {1, 't'}, [](ishod_d& r) { r.D_s2 = Str<48>("t"); }));
  v.push_back(Field<ishod_d>("ishod_d.D_w1", 123, {1, 2}, [](ishod_d& r) { r.D_w1 = 0x0201; }));
  v.push_back(Field<ishod_d>("ishod_d.D_w2", 125, {3, 4}, [](ishod_d& r) { r.D_w2 = 0x0403; }));
  // katal, kat.dta, 11 bytes.
  v.push_back(Field<katal>("katal.Fi5", 0, {5, 'A', 'B', 'C', 'D', 'E'}, [](katal& r) { r.Fi5 = Str<5>("ABCDE"); }));
  // From here on each katal field is a single byte, so the offsets rise by one. Values above 127,
  // as in Kr and Kw, must read back unsigned.
  v.push_back(Field<katal>("katal.Godv", 6, {99}, [](katal& r) { r.Godv = 99; }));
  v.push_back(Field<katal>("katal.Mesv", 7, {12}, [](katal& r) { r.Mesv = 12; }));
  v.push_back(Field<katal>("katal.DenV", 8, {31}, [](katal& r) { r.DenV = 31; }));
  v.push_back(Field<katal>("katal.Kr", 9, {200}, [](katal& r) { r.Kr = 200; }));
  v.push_back(Field<katal>("katal.Kw", 10, {255}, [](katal& r) { r.Kw = 255; }));
  // Otved, Otv.dta, 32 bytes.
  v.push_back(Field<Otved>("Otved.Strok1", 0, {6, 0}, [](Otved& r) { r.Strok1 = 6; }));
  v.push_back(Field<Otved>("Otved.Ot1[1]", 2, {1, 0}, [](Otved& r) { r.Ot1[1] = 1; }));
  // Ot1 counts from 1, so entry k lies at 2 + 2(k-1) and entry 12 at 24. Testing the first and the
  // last entry pins both the start and the step.
  v.push_back(Field<Otved>("Otved.Ot1[12]", 24, {12, 0}, [](Otved& r) { r.Ot1[12] = 12; }));
  v.push_back(Field<Otved>("Otved.nkat_w", 26, {0x01, 0x02, 0x03, 0x04}, [](Otved& r) { r.nkat_w = 0x04030201; }));
  v.push_back(Field<Otved>("Otved.ecg_type", 30, {3, 0}, [](Otved& r) { r.ecg_type = 3; }));
  // Zaklu, dgncodes.dta, 11 bytes.
  v.push_back(Field<Zaklu>("Zaklu.cito", 0, {4}, [](Zaklu& r) { r.cito = 4; }));
  // cito takes byte 0 and zakl counts from 1, so zakl[k] lies at offset k.
  v.push_back(Field<Zaklu>("Zaklu.zakl[1]", 1, {17}, [](Zaklu& r) { r.zakl[1] = 17; }));
  v.push_back(Field<Zaklu>("Zaklu.zakl[10]", 10, {250}, [](Zaklu& r) { r.zakl[10] = 250; }));
  // tuc / twrac, uca.nsi and wra.nsi, 840 bytes: entry k at 14 (k-1).
  v.push_back(Field<NameList60>("NameList60[1]", 0, {1, 'a'}, [](NameList60& r) { r.names[1] = Str<13>("a"); }));
  v.push_back(Field<NameList60>("NameList60[2]", 14, {1, 'b'}, [](NameList60& r) { r.names[2] = Str<13>("b"); }));
  // A full string with no room left: the length at 826 and 13 characters up to 839, the last byte
  // of the record.
  v.push_back(Field<NameList60>("NameList60[60]", 826, {13, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'},
                                [](NameList60& r) { r.names[60] = Str<13>("xxxxxxxxxxxxx"); }));
  // Tdia, dgn.nsi and dia.dta, 836 bytes.
  v.push_back(Field<Tdia>("Tdia.texdia[1]", 0, {1, 'd'}, [](Tdia& r) { r.texdia[1] = Str<35>("d"); }));
  // Each text takes 36 bytes with its length, so entry 22 starts at 36 * 21 = 756.
  v.push_back(Field<Tdia>("Tdia.texdia[22]", 756, {1, 'e'}, [](Tdia& r) { r.texdia[22] = Str<35>("e"); }));
  // The numbers follow all 22 texts: 22 * 36 = 792, and entry 22 lies at 792 + 42 = 834.
  v.push_back(Field<Tdia>("Tdia.ndia[1]", 792, {7, 0}, [](Tdia& r) { r.ndia[1] = 7; }));
  v.push_back(Field<Tdia>("Tdia.ndia[22]", 834, {0x00, 0x80}, [](Tdia& r) { r.ndia[22] = -32768; }));
  // Tpos, pos.dta, 10 bytes.
  v.push_back(Field<Tpos>("Tpos.DEN_p", 0, {28, 0}, [](Tpos& r) { r.DEN_p = 28; }));
  v.push_back(Field<Tpos>("Tpos.MES_p", 2, {2, 0}, [](Tpos& r) { r.MES_p = 2; }));
  v.push_back(Field<Tpos>("Tpos.GOD_p", 4, {0xE9, 0x07}, [](Tpos& r) { r.GOD_p = 2025; }));
  v.push_back(Field<Tpos>("Tpos.Posnom", 6, {0xFF, 0xFF, 0x00, 0x00}, [](Tpos& r) { r.Posnom = 65535; }));
  // Nas, nast.nsi, 415 bytes: the fields with a use.
  struct NasFlag {
    // Holds the constant the code uses beside a literal offset. If the row used the constant for
    // both, a wrong constant would agree with itself. The pr entries follow 231 + 2k, for example
    // pr7 at 245.
    const char* name;
    std::size_t constant, offset;
  };
  const NasFlag flags[] = {{"Nas.pr2", Nas::kPr2, 235},   {"Nas.pr7", Nas::kPr7, 245},   {"Nas.pr9", Nas::kPr9, 249},
                           {"Nas.pr10", Nas::kPr10, 251}, {"Nas.pr13", Nas::kPr13, 257}, {"Nas.pr14", Nas::kPr14, 259},
                           {"Nas.pr26", Nas::kPr26, 283}, {"Nas.pr29", Nas::kPr29, 289}, {"Nas.pr36", Nas::kPr36, 303},
                           {"Nas.strok0", Nas::kStrok0, 26}, {"Nas.WINT", Nas::kWINT, 351}};
  for (const NasFlag& f : flags) {
    // Copied so that the setter captures a plain value. It runs after this function has returned,
    // when flags no longer exists.
    const std::size_t at = f.constant;
    // -32767 is 0x8001, stored as 01 80: both bytes differ from 0 and from each other, so a swap
    // or a lost half shows.
    v.push_back(Field<Nas>(f.name, f.offset, {0x01, 0x80}, [at](Nas& r) { r.SetI16(at, -32767); }));
  }
  v.push_back(Field<Nas>("Nas.Kod2[1]", 156, {0x08, 0x02}, [](Nas& r) {
    Kod0 k{};
    k[1] = 0x0208;
    r.SetKod2(k);
  }));
  // SetKod2 writes the whole table, which counts from 1, so entry 30 lies at 156 + 2 * 29 = 214
  // and the other 29 entries must come out as 0.
  v.push_back(Field<Nas>("Nas.Kod2[30]", 214, {0x10, 0x00}, [](Nas& r) {
    Kod0 k{};
    k[30] = 16;
    r.SetKod2(k);
  }));
  return v;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordField, ::testing::ValuesIn(AllFields()),
                         [](const ::testing::TestParamInfo<FieldCase>& p) {
                           std::string n;
                           // GoogleTest takes only letters, digits and underscores in these names:
                           // "Otved.Ot1[12]" becomes "Otved_Ot1_12_". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char ch : p.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(RecordStrings, LengthByteAboveTheFieldClampsToItsSize) {
  struct Case {
    const char* name;
    std::size_t recordSize, offset;
    int capacity;
    std::function<int(const Bytes&)> decodedLength;
  };
  const Case cases[] = {
      {"Ishod.FIO", Ishod::kSize, 2, 20, [](const Bytes& b) { return Ishod::Decode(b.data()).FIO.Length(); }},
      {"Ishod.POL", Ishod::kSize, 25, 1, [](const Bytes& b) { return Ishod::Decode(b.data()).POL.Length(); }},
      {"Ishod.Q", Ishod::kSize, 103, 24, [](const Bytes& b) { return Ishod::Decode(b.data()).Q.Length(); }},
      {"katal.Fi5", katal::kSize, 0, 5, [](const Bytes& b) { return katal::Decode(b.data()).Fi5.Length(); }},
      {"ishod_d.D_s2", ishod_d::kSize, 74, 48, [](const Bytes& b) { return ishod_d::Decode(b.data()).D_s2.Length(); }},
      {"tuc[60]", NameList60::kSize, 826, 13, [](const Bytes& b) { return NameList60::Decode(b.data()).names[60].Length(); }},
      {"Tdia.texdia[22]", Tdia::kSize, 756, 35, [](const Bytes& b) { return Tdia::Decode(b.data()).texdia[22].Length(); }},
  };
  for (const Case& c : cases) {
    // The largest valid length, the first invalid one and the largest a byte can hold; for POL
    // these are 1, 2 and 255.
    for (int lengthByte : {c.capacity, c.capacity + 1, 255}) {
      // Filled with text so that an unclamped length would have something to take. For tuc[60],
      // which starts at 826 of 840, a length of 255 would even reach past the record.
      Bytes b(c.recordSize, 'x');
      b[c.offset] = static_cast<std::uint8_t>(lengthByte);
      EXPECT_EQ(c.decodedLength(b), c.capacity) << c.name << " length byte " << lengthByte;
    }
    Bytes empty(c.recordSize, 'x');
    empty[c.offset] = 0;  // a zero length reads as empty whatever follows it
    EXPECT_EQ(c.decodedLength(empty), 0) << c.name;
  }
}

TEST(RecordStrings, SexIsOneLetterOfCodePage866) {
  struct Case {
    const char* utf8;
    std::uint8_t letter;
  };
  for (const Case& c : {Case{"Ж", 134}, Case{"М", 140}}) {
    Ishod r;
    // In UTF-8 each letter takes two bytes, but the field has room for one, so the text is
    // converted to a single-byte code page before it is assigned.
    r.POL.Assign(AnsiToOemStr(Ansi(c.utf8)));
    Bytes b(Ishod::kSize, 0);
    r.Encode(b.data());
    EXPECT_EQ(b[25], 1) << c.utf8;
    EXPECT_EQ(b[26], c.letter) << c.utf8;
    EXPECT_EQ(OemToAnsiStr(Ishod::Decode(b.data()).POL.Str()), Ansi(c.utf8));
  }
}

class ArchiveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_rec_");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ArchiveFiles, DBSizeCountsWholeRecordsOfDan) {
  struct Case {
    std::size_t bytes;
    std::int64_t records;
  };
  // A part of a record does not count: 141 bytes give 0 records, and 1000 bytes give 7, since 7 *
  // 142 = 994 and the last 6 are left out.
  for (const Case& c : {Case{0, 0}, Case{141, 0}, Case{142, 1}, Case{1000, 7}, Case{71000, 500}}) {
    // The temporary stream closes at the end of this statement, so the full size is on disk before
    // the records are counted.
    std::ofstream(dir_ / files::kDan, std::ios::binary | std::ios::trunc) << std::string(c.bytes, '\0');
    // Starts at a value no count can have, so the empty file shows that 0 was really stored.
    std::int64_t n = -1;
    EXPECT_EQ(RecordCount(dir_ / files::kDan, Ishod::kSize, n), status::kOk) << c.bytes;
    EXPECT_EQ(n, c.records) << c.bytes;
  }
}

TEST_F(ArchiveFiles, ExaminationNLivesAtRecordNMinus1) {
  const std::filesystem::path ekg2 = dir_ / files::kEkg2;
  ASSERT_EQ(CreateZeroFilled(ekg2, kTarr3Size, 100), status::kOk);
  Bytes rec(kTarr3Size, 0);
  // Marking the first and the last byte shows where a record begins and also where it ends.
  rec.front() = 0xA1;
  rec.back() = 0xB2;
  for (int n : {1, 100}) ASSERT_EQ(WriteRecord(ekg2, n - 1, rec), status::kOk);
  Bytes all;
  ASSERT_EQ(ReadWholeFile(ekg2, all), status::kOk);
  ASSERT_EQ(all.size(), 100 * kTarr3Size);
  EXPECT_EQ(all[0], 0xA1);
  EXPECT_EQ(all[kTarr3Size - 1], 0xB2);
  // Examination 100 is record 99, so it starts after 99 whole records and ends with the file.
  EXPECT_EQ(all[99 * kTarr3Size], 0xA1);
  EXPECT_EQ(all.back(), 0xB2);
  EXPECT_EQ(all[kTarr3Size], 0);  // examination 2 untouched
}

}  // namespace
}  // namespace veltrum
