#pragma once
// The yearly statistics files stat<YYYY>.dta of the data folder: a 7210-byte header (TStatCaption) and
// 19-byte records (TStatistic) in the order they were added, packed and little-endian, names in code
// page 1251. One record per stored, left or imported examination; the statistics report reads them.
//
//   header  0  string[16]  "StartStatCaption"     record  0  Integer  examination day number
//          17  Cardinal    20040408 (version)              4  Word     birth year
//          21  Word        the file's year                 6  Boolean  1 = male
//          23  255 × string[13]  referring areas            7  Byte     area slot, 0 = none
//        3593  255 × string[13]  referring doctors          8  Byte     doctor slot, 0 = none
//        7163  32 bytes    set of result codes ever added   9  10 Byte  result codes, 0 = empty
//        7195  string[14]  "EndStatCaption"
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/glob.h"
#include "platform/date_time.h"

namespace veltrum {

constexpr std::int64_t kStatCaptionSize = 7210;
constexpr std::int64_t kStatRecordSize = 19;
constexpr std::uint32_t kStatVersion = 20040408;
/// The whole records behind the header of a statistics file of `size` bytes; 0 for one shorter than
/// its header.
constexpr std::int64_t StatRecordCount(std::int64_t size) {
  return size >= kStatCaptionSize ? (size - kStatCaptionSize) / kStatRecordSize : 0;
}
/// Slots 1..255 of the area and the doctor list; a stored name has at most 13 characters.
constexpr int kStatSlots = 255;
constexpr int kStatNameLength = 13;
constexpr std::size_t kStatAreaOffset = 23;
constexpr std::size_t kStatDoctorOffset = 3593;
constexpr std::size_t kStatCodesOffset = 7163;

/// The header as its readers see it; names are 1251, slots 1..255 (index 0 unused), listed up to the first empty slot.
struct TStatCaption {
  std::uint32_t StatVersion = 0;
  std::uint16_t StatYear = 0;
  std::vector<std::string> Area{""};
  std::vector<std::string> Doctor{""};
  std::bitset<256> DetectedResultCodes;
};

/// One examination of the statistics.
struct TStatistic {
  std::int32_t ExamDate = 0;  ///< day number (whole days since 30 December 1899)
  std::uint16_t BirthYear = 0;
  bool Gender = false;  ///< true = male
  std::uint8_t AreaCode = 0;
  std::uint8_t DoctorCode = 0;
  std::array<std::uint8_t, 10> ResultCodes{};
  friend bool operator==(const TStatistic&, const TStatistic&) = default;
};

/// What AddStatInfo is given: the examination's input date, four-digit birth year, sex, area and
/// doctor (1251) and the ten result codes of its conclusion.
struct TStatEntry {
  TDateTime ExamDate = 0;
  std::uint16_t BirthYear = 0;
  bool Gender = false;
  std::string Area;
  std::string Doctor;
  std::array<std::uint8_t, 10> ResultCodes{};
};

/// The 19 bytes of a record, and back.
std::array<std::uint8_t, kStatRecordSize> EncodeStatistic(const TStatistic& s);
TStatistic DecodeStatistic(const std::uint8_t* b);

/// A new file's header for `year`: both captions, the version, the year, every slot and the code set empty.
std::vector<std::uint8_t> NewStatCaptionBytes(std::uint16_t year);
/// The header read from its bytes (at least kStatCaptionSize); a length byte above 13 counts as 13.
TStatCaption DecodeStatCaption(const std::uint8_t* b);

/// Sound: at least the header and whole records behind it.
bool StatFileSizeSound(std::int64_t size);
/// The form a name is stored and matched in: blanks and control characters cut at both ends, upper
/// case of code page 1251 (Cyrillic included), at most 13 characters.
std::string StatStoredName(std::string_view name);

/// folder/"stat" + year of `date` + ".dta", an existing file found without regard to case.
std::filesystem::path GetStatFileName(const std::filesystem::path& folder, TDateTime date);
/// The same for a year given as a number.
std::filesystem::path StatFileOfYear(const std::filesystem::path& folder, int year);
/// The file's size, 0 when it does not exist.
std::int64_t GetFileSize64(const std::filesystem::path& file);
/// Deletes `file` and writes a new empty one for the year of `date`; on failure the box
/// "Ошибка при создании файла статистики!" and false.
bool CreateStatFile(const std::filesystem::path& file, TDateTime date);
/// An unsound file is kept as <name>.bad (then .bad2, .bad3, ...) beside itself before it is made anew; the
/// name it got, empty when it could not be moved.
std::filesystem::path MoveStatFileAside(const std::filesystem::path& file);

/// Appends one examination to the file of its year in `folder`:
///   1. a missing file is created; 2. an unsound one gives "Файл статистики испорчен и будет создан
///   заново", is moved aside and created anew; 3. the area and the doctor take the slot holding their
///   stored form, else the first empty slot (code 0 when the name is blank or all 255 slots hold other
///   names), new codes join the code set, the record is appended and then the header is written back when
///   it changed; an append that fails leaves the file as it was (header and length); 4. when the file
///   could not be created or appended to: "Произошла ошибка при открытии файла статистики!".
/// Returns 0, or the I/O status of the failure (each failure is told through Messages()).
int AddStatInfo(const std::filesystem::path& folder, const TStatEntry& e);

/// Reads the header of a file; kReadError for a file shorter than the header.
int ReadStatCaption(const std::filesystem::path& file, TStatCaption& caption);
/// Reads the whole records behind the header ((size − 7210) div 19 of them) a block at a time and hands
/// each to `visit` in file order, so that a file of any size is read in bounded memory; kReadError for a
/// file shorter than the header.
int ForEachStatRecord(const std::filesystem::path& file, const std::function<void(const TStatistic&)>& visit);
/// Every whole record as a list (ForEachStatRecord); for files known to be small.
int ReadStatRecords(const std::filesystem::path& file, std::vector<TStatistic>& records);

/// The statistics files of a folder (stat*.dta, any case), sorted by name.
std::vector<std::filesystem::path> StatFilesIn(const std::filesystem::path& folder);

}  // namespace veltrum
