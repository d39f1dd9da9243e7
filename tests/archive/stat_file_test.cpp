// The yearly statistics file: its bytes, the soundness rule with the unsound file kept aside, the
// area and doctor slots, the year split, repeated adds and an append that fails part way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/glob.h"
#include "archive/stat_file.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "file_faults.h"
#include "temp_archive.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum {
namespace {

namespace fs = std::filesystem;

// Shared setup for tests that write real files: each test gets its own temporary folder, so slot
// numbers and record counts start from nothing, and messages go to a recording sink that the tests
// can inspect.
class StatFolder : public ::testing::Test {
 protected:
  // sink_ is declared before previous_, so it already exists when its address is handed to
  // SetMessages here. Swapping the two fields would register a sink that is not yet constructed.
  StatFolder() : previous_(SetMessages(&sink_)) {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_stat_");
  }
  ~StatFolder() override {
    // The earlier sink goes back while sink_ is still alive; members are destroyed only after this
    // body, so no dangling pointer stays registered.
    SetMessages(previous_);
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor, which
    // would end the whole test program.
    fs::remove_all(dir_, ec);
  }
  // The read status is dropped, so a failed read shows up only in the size or content the caller
  // compares.
  std::vector<std::uint8_t> Bytes(const fs::path& f) const {
    std::vector<std::uint8_t> b;
    ReadWholeFile(f, b);
    return b;
  }
  TStatEntry Entry(int y, int m, int d, std::string area = "", std::string doctor = "") const {
    TStatEntry e;
    e.ExamDate = EncodeDate(y, m, d) + 0.75;  // a time of day: only the day is kept
    e.BirthYear = 1950;
    e.Gender = true;
    e.Area = std::move(area);
    e.Doctor = std::move(doctor);
    return e;
  }
  // Failures are reported with EXPECT because gtest's ASSERT macros return without a value and
  // cannot stand in a function that returns one.
  std::vector<TStatistic> Records(int year) const {
    std::vector<TStatistic> r;
    EXPECT_EQ(ReadStatRecords(StatFileOfYear(dir_, year), r), 0);
    return r;
  }
  TStatCaption Caption(int year) const {
    TStatCaption c;
    EXPECT_EQ(ReadStatCaption(StatFileOfYear(dir_, year), c), 0);
    return c;
  }

  fs::path dir_;
  RecordingMessageSink sink_;
  MessageSink* previous_;
};

// Fixes the layout by absolute offsets, so a writer and reader that changed together would still
// be caught. The header takes 7210 bytes and a record 19: day 4, birth year 2, gender, area and
// doctor 1 each, result codes 10. One record therefore gives 7229.
TEST_F(StatFolder, GoldenBytesOfA2009FileWithOneRecord) {
  TStatEntry e = Entry(2009, 3, 15, Ansi(" центр "), "");
  e.ResultCodes = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  const std::vector<std::uint8_t> b = Bytes(dir_ / "stat2009.dta");
  ASSERT_EQ(b.size(), 7229u);
  EXPECT_EQ(b[0], 16);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 17), "StartStatCaption");
  // Multi-byte numbers are put together low byte first, so the check does not depend on the byte
  // order or struct packing of the machine running it.
  EXPECT_EQ(b[17] | b[18] << 8 | b[19] << 16 | b[20] << 24, 20040408);
  EXPECT_EQ(b[21] | b[22] << 8, 2009);
  // A slot is 14 bytes: a length byte and up to 13 characters. The first area slot starts at 23;
  // the name is stored trimmed and in upper case, hence length 5 for an input of 7 characters.
  EXPECT_EQ(b[23], 5);
  EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 29), Ansi("ЦЕНТР"));
  EXPECT_EQ(b[23 + 14], 0);    // slot 2 empty
  // The 255 area slots end at 23 + 255 * 14 = 3593, where the doctor slots begin with the same
  // layout.
  EXPECT_EQ(b[3593], 0);       // no doctor
  // The doctor slots end at 3593 + 3570 = 7163, where the 32-byte set of codes starts. Code 9 is 1
  // * 8 + 1, so it falls in byte 7164.
  EXPECT_EQ(b[7164], 1 << 1);  // code 9: bit 1 of byte 1 of the set
  EXPECT_EQ(b[7195], 14);
  EXPECT_EQ(std::string(b.begin() + 7196, b.begin() + 7210), "EndStatCaption");
  const std::int32_t day = b[7210] | b[7211] << 8 | b[7212] << 16 | b[7213] << 24;
  EXPECT_EQ(day, static_cast<std::int32_t>(EncodeDate(2009, 3, 15)));
  EXPECT_EQ(b[7214] | b[7215] << 8, 1950);
  EXPECT_EQ(b[7216], 1);  // male
  EXPECT_EQ(b[7217], 1);  // area slot 1
  EXPECT_EQ(b[7218], 0);
  EXPECT_EQ(b[7219], 9);
  EXPECT_TRUE(sink_.shown.empty());
}

// One file length and the verdict expected for it. A length is sound when it is 7210 plus a whole
// number of 19-byte records, zero records included.
struct SoundnessCase {
  const char* name;
  std::int64_t size;
  bool sound;
};

class StatSoundness : public StatFolder, public ::testing::WithParamInterface<SoundnessCase> {};

TEST_P(StatSoundness, UnsoundFileIsKeptAsideAndStartsAnewSoundOneIsAppendedTo) {
  const SoundnessCase& c = GetParam();
  const fs::path file = dir_ / "stat2009.dta";
  // A sound start made by our own writer, then cut or grown to the size of the case.
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 2)), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 3)), 0);
  // Cutting drops the tail and growing appends zero bytes; the two records already written make
  // 7248 bytes, so the WholeRecords case leaves the file as it is.
  fs::resize_file(file, static_cast<std::uintmax_t>(c.size));
  // Taken after the resize, so it holds exactly what the next add finds, and can be compared with
  // either the appended file or the one set aside.
  const std::vector<std::uint8_t> before = Bytes(file);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 5, 6)), 0);
  const std::vector<std::uint8_t> after = Bytes(file);
  if (c.sound) {
    EXPECT_TRUE(sink_.shown.empty());
    ASSERT_EQ(after.size(), before.size() + 19);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));  // the old bytes unchanged
  } else {
    ASSERT_EQ(sink_.shown.size(), 1u);
    EXPECT_EQ(sink_.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(sink_.shown[0].text, Ansi("Файл статистики испорчен и будет создан заново"));
    EXPECT_EQ(after.size(), 7229u);  // only the new record
    EXPECT_EQ(Records(2009).front().ExamDate, static_cast<std::int32_t>(EncodeDate(2009, 5, 6)));
    EXPECT_EQ(Bytes(dir_ / "stat2009.dta.bad"), before);  // kept aside
  }
}

// PartRecord is 7253 bytes: 43 past the header, which is two records and 5 bytes over. The names
// become test name suffixes, so gtest needs them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Sizes, StatSoundness,
                         ::testing::Values(SoundnessCase{"HeaderLessOne", 7209, false},
                                           SoundnessCase{"PartRecord", 7210 + 19 * 2 + 5, false},
                                           SoundnessCase{"Empty", 0, false},
                                           SoundnessCase{"HeaderOnly", 7210, true},
                                           SoundnessCase{"WholeRecords", 7210 + 19 * 2, true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(StatFolder, SecondUnsoundFileGoesToBad2) {
  const fs::path file = dir_ / "stat2009.dta";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 2)), 0);
    // One byte past the header is neither an empty list nor a whole record. In the second round
    // the .bad name is already taken, so the file must go to .bad2 without replacing the first.
    fs::resize_file(file, 7211);
    ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 3)), 0);
  }
  EXPECT_TRUE(fs::exists(dir_ / "stat2009.dta.bad"));
  EXPECT_TRUE(fs::exists(dir_ / "stat2009.dta.bad2"));
}

TEST_F(StatFolder, AreaSlotsMatchOnTheStoredForm) {
  const std::string twenty = Ansi("ОЧЕНЬДЛИННОЕНАЗВАНИЕ");  // 20 characters
  ASSERT_EQ(twenty.size(), 20u);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, Ansi("  центр\t"), Ansi("петров"))), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, Ansi("центр"), Ansi("ПЕТРОВ"))), 0);   // same, lower case
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, "   ", "")), 0);                    // blank: code 0
  // Only 13 characters fit a slot, so the lookup has to compare the shortened name. Comparing all
  // 20 would never match the stored text and would use up a new slot at each add.
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, twenty, "")), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, twenty, "")), 0);                      // one slot for both
  const std::vector<TStatistic> r = Records(2009);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AreaCode, 1);
  EXPECT_EQ(r[0].DoctorCode, 1);
  EXPECT_EQ(r[1].AreaCode, 1);
  EXPECT_EQ(r[1].DoctorCode, 1);
  EXPECT_EQ(r[2].AreaCode, 0);
  EXPECT_EQ(r[2].DoctorCode, 0);
  EXPECT_EQ(r[3].AreaCode, 2);
  EXPECT_EQ(r[4].AreaCode, 2);
  const TStatCaption c = Caption(2009);
  ASSERT_EQ(c.Area.size(), 3u);  // index 0 unused, two slots
  EXPECT_EQ(c.Area[1], Ansi("ЦЕНТР"));
  EXPECT_EQ(c.Area[2], twenty.substr(0, 13));
  EXPECT_EQ(c.Doctor[1], Ansi("ПЕТРОВ"));
}

TEST_F(StatFolder, The256thNameGetsNoSlot) {
  // A1 to A255 fill the slots that a one-byte code can number, 0 being kept for no name. A256 is
  // still recorded, with code 0, and the later A255 shows that a full table still finds known
  // names.
  for (int i = 1; i <= 256; ++i) ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, "A" + std::to_string(i))), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, "A255")), 0);
  const std::vector<TStatistic> r = Records(2009);
  EXPECT_EQ(r[254].AreaCode, 255);
  EXPECT_EQ(r[255].AreaCode, 0);
  EXPECT_EQ(r[256].AreaCode, 255);
  EXPECT_EQ(Caption(2009).Area.size(), 256u);
}

TEST_F(StatFolder, KnownCodesLeaveTheHeaderUntouched) {
  TStatEntry e = Entry(2009, 2, 2, "X");
  e.ResultCodes = {9, 200, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  const fs::path file = dir_ / "stat2009.dta";
  // Bytes behind a slot's text are not ours to clear: mark one to see the header is not rewritten.
  std::vector<std::uint8_t> b = Bytes(file);
  // This is byte 42, in the text part of the slot that starts at 37. Its length byte stays 0, so
  // the slot still counts as empty.
  b[23 + 14 + 5] = 0x5A;  // inside empty slot 2
  ASSERT_EQ(RewriteFile(file, b), 0);
  // The same two codes in another order, with the same area: the set and the slots have nothing to
  // gain, so only 19 bytes may be added.
  e.ResultCodes = {200, 9, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  const std::vector<std::uint8_t> after = Bytes(file);
  ASSERT_EQ(after.size(), b.size() + 19);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), after.begin()));
  const TStatCaption c = Caption(2009);
  EXPECT_TRUE(c.DetectedResultCodes.test(9));
  EXPECT_TRUE(c.DetectedResultCodes.test(200));
  // The zeros that fill the unused places of ResultCodes are not entered in the set; otherwise the
  // count would be 3.
  EXPECT_EQ(c.DetectedResultCodes.count(), 2u);
}

TEST_F(StatFolder, YearEndAndYearStartGoToTheirOwnFiles) {
  // Entry adds 0.75 of a day, so rounding the date instead of cutting it would carry this
  // examination into 2010.
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 12, 31)), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2010, 1, 1)), 0);
  EXPECT_EQ(GetFileSize64(dir_ / "stat2009.dta"), 7229);
  EXPECT_EQ(GetFileSize64(dir_ / "stat2010.dta"), 7229);
  EXPECT_EQ(Caption(2010).StatYear, 2010);
  EXPECT_EQ(StatFilesIn(dir_).size(), 2u);
}

TEST_F(StatFolder, FileIsFoundWithoutRegardToCase) {
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1)), 0);
  fs::rename(dir_ / "stat2009.dta", dir_ / "STAT2009.DTA");
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 2)), 0);
  EXPECT_EQ(GetFileSize64(dir_ / "STAT2009.DTA"), 7210 + 2 * 19);
  // A second file under the lower-case name would split the year's records between two files.
  EXPECT_FALSE(fs::exists(dir_ / "stat2009.dta"));
}

// Adding does not look for duplicates: an examination passed in twice counts twice.
TEST_F(StatFolder, OneExaminationAddedTwiceGivesTwoRecords) {
  const TStatEntry e = Entry(2009, 4, 4, "A", "B");
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  const std::vector<TStatistic> r = Records(2009);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], r[1]);
}

TEST_F(StatFolder, FileThatCannotBeCreatedAddsNothingAndSaysSo) {
  // The parent folder does not exist, so creation fails. Two messages are expected in this order:
  // first the failed creation, then the failed add as a whole.
  const fs::path missing = dir_ / "no" / "such";
  EXPECT_NE(AddStatInfo(missing, Entry(2009, 1, 1)), 0);
  ASSERT_EQ(sink_.shown.size(), 2u);
  EXPECT_EQ(sink_.shown[0].text, Ansi("Ошибка при создании файла статистики!"));
  EXPECT_EQ(sink_.shown[1].text, Ansi("Произошла ошибка при открытии файла статистики!"));
}

// A disk that fills in the middle of the 19-byte record (with a new code and a new area, so the header
// changes too): the file stays as it was, and the next add keeps the year's records.
TEST_F(StatFolder, AppendThatFailsMidRecordLeavesTheFileAsItWas) {
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1, "A")), 0);
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 2, "A")), 0);
  const fs::path file = dir_ / "stat2009.dta";
  const std::vector<std::uint8_t> before = Bytes(file);
  TStatEntry e = Entry(2009, 1, 3, "B");
  e.ResultCodes[0] = 77;
  {
    // The two records make 7248 bytes, so the limit of 7258 leaves room for 10 of the 19 new ones.
    // The inner block lifts it before the retry below.
    const testing::FileSizeLimit full(before.size() + 10);
    EXPECT_NE(AddStatInfo(dir_, e), 0);
  }
  // Comparing the whole file covers the header too: neither code 77 nor area B may remain there
  // without its record.
  EXPECT_EQ(Bytes(file), before);
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0].text, Ansi("Произошла ошибка при открытии файла статистики!"));
  ASSERT_EQ(AddStatInfo(dir_, e), 0);
  EXPECT_EQ(sink_.shown.size(), 1u);  // no "испорчен"
  EXPECT_FALSE(fs::exists(dir_ / "stat2009.dta.bad"));
  const std::vector<TStatistic> r = Records(2009);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].ExamDate, static_cast<std::int32_t>(EncodeDate(2009, 1, 1)));
  EXPECT_EQ(r[2].ResultCodes[0], 77);
  EXPECT_EQ(r[2].AreaCode, 2);
  EXPECT_TRUE(Caption(2009).DetectedResultCodes.test(77));
}

TEST_F(StatFolder, ReadersTakeWholeRecordsAndRefuseAShortHeader) {
  ASSERT_EQ(AddStatInfo(dir_, Entry(2009, 1, 1)), 0);
  const fs::path file = dir_ / "stat2009.dta";
  // 26 bytes follow the header, so the readers return one record and ignore the other 7 bytes.
  // They are more lenient here than AddStatInfo, which sets a file of such a length aside.
  fs::resize_file(file, 7210 + 19 + 7);
  std::vector<TStatistic> r;
  EXPECT_EQ(ReadStatRecords(file, r), 0);
  EXPECT_EQ(r.size(), 1u);
  fs::resize_file(file, 100);
  TStatCaption c;
  EXPECT_NE(ReadStatCaption(file, c), 0);
  EXPECT_NE(ReadStatRecords(file, r), 0);
}

TEST(StatCaption, LengthByteAboveTheSlotIsClamped) {
  std::vector<std::uint8_t> b = NewStatCaptionBytes(2009);
  // A slot holds 13 characters; a length of 200 taken as it stands would run on through the slots
  // that follow.
  b[23] = 200;
  for (int i = 0; i < 13; ++i) b[24 + static_cast<std::size_t>(i)] = 'A';
  // Slot 2 starts at 37 whatever slot 1 claims as its length, so its own name must still come out
  // whole.
  b[23 + 14] = 1;
  b[23 + 15] = 'B';
  const TStatCaption c = DecodeStatCaption(b.data());
  ASSERT_EQ(c.Area.size(), 3u);
  EXPECT_EQ(c.Area[1], std::string(13, 'A'));
  EXPECT_EQ(c.Area[2], "B");
}

}  // namespace
}  // namespace veltrum
