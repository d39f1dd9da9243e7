/*
 * Keeps one statistics file per year: a fixed header with area names, doctor names and a bit set
 * of result codes, followed by fixed-size records that refer to the names by slot number.
 * AddStatInfo finds or creates the file for the examination's year, and AppendToSoundFile then
 * fills name slots, appends the record and writes the header back if it changed. Readers decode
 * the header with ReadStatCaption and stream the records with ForEachStatRecord. The encoding is
 * byte by byte, low byte first, so writer and reader must agree on every offset.
 */
#include "archive/stat_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"

namespace veltrum {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStartOffset = 0;
constexpr std::size_t kVersionOffset = 17;
constexpr std::size_t kYearOffset = 21;
constexpr std::size_t kEndOffset = 7195;
// A slot is one length byte followed by room for the longest name.
constexpr std::size_t kSlotBytes = 1 + kStatNameLength;

void PutU16(std::uint8_t* b, std::uint16_t v) {
  b[0] = static_cast<std::uint8_t>(v & 0xFF);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
std::uint16_t GetU16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
// Each byte is widened to unsigned before its shift; a top byte of 128 or more shifted by 24 as a
// plain int would reach the sign bit.
std::uint32_t GetU32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Writes one length byte and then the text, without a terminator. The caller makes sure that the
// text fits its slot; names get their limit from StatStoredName.
void PutShortString(std::uint8_t* b, std::string_view s) {
  b[0] = static_cast<std::uint8_t>(s.size());
  std::memcpy(b + 1, s.data(), s.size());
}

/// The name of slot i (1..255) of the list at `offset`; the length byte is clamped to 13.
std::string SlotName(const std::uint8_t* header, std::size_t offset, int i) {
  // Slots count from 1, so slot 1 starts at `offset` itself.
  const std::uint8_t* slot = header + offset + kSlotBytes * static_cast<std::size_t>(i - 1);
  const std::size_t n = std::min<std::size_t>(slot[0], kStatNameLength);
  return std::string(reinterpret_cast<const char*>(slot + 1), n);
}

std::vector<std::string> SlotList(const std::uint8_t* header, std::size_t offset) {
  // The blank entry at index 0 lets a record's code serve directly as the index, with 0 meaning no
  // name.
  std::vector<std::string> names{""};
  for (int i = 1; i <= kStatSlots; ++i) {
    std::string name = SlotName(header, offset, i);
    // Slots are filled without gaps, so the first empty one ends the list.
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

/// Step 3c/3d on one list: the slot of `name` (0 for a blank name or a full list); changed when a slot was filled.
std::uint8_t FindOrAddSlot(std::uint8_t* header, std::size_t offset, std::string_view name, bool& changed) {
  // Searches in slot order and takes the first empty slot if no earlier one matches. With two
  // names stored, a third new name fills slot 3 and returns 3. Only the header in memory changes;
  // the caller writes it to disk when `changed` is set, which is never reset here.
  const std::string stored = StatStoredName(name);
  if (stored.empty()) return 0;
  for (int i = 1; i <= kStatSlots; ++i) {
    const std::string have = SlotName(header, offset, i);
    if (have.empty()) {
      // Only the length byte and the text are written; the bytes behind them stay as they were.
      PutShortString(header + offset + kSlotBytes * static_cast<std::size_t>(i - 1), stored);
      changed = true;
      return static_cast<std::uint8_t>(i);
    }
    // Matched on the stored form, so a name longer than 13 characters finds the slot it filled.
    if (codepage::UpperLocaleStr(have) == stored) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

int YearOf(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  return y;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Has to be called straight after the failed open, before another library call can overwrite
// errno.
int ErrnoStatus() { return errno == ENOENT ? status::kFileNotFound : errno == EACCES ? status::kAccessDenied : status::kWriteError; }

// The year's file opened for reading and writing, never through a link left under its name (a link is
// refused: the statistics are not written into a file outside the folder).
std::FILE* OpenForUpdate(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "r+b");
  // Without a stream nothing else owns the descriptor, so it is closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

bool WriteAt(std::FILE* f, long offset, const std::uint8_t* bytes, std::size_t n) {
  // The seek is also what allows a write after the header was read from the same stream. Flushing
  // makes a failed write show up here, while the caller can still undo it, rather than at closing.
  return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, f) == n && std::fflush(f) == 0;
}

/// Step 3 on a sound file of `size` bytes: the record appended, then the header written back when it
/// changed. A failure of either puts the header back and cuts the file to its earlier length, so the
/// year stays sound and keeps its records.
int AppendToSoundFile(const fs::path& file, std::int64_t size, const TStatEntry& e) {
  File f(OpenForUpdate(file));
  if (!f) return ErrnoStatus();
  std::vector<std::uint8_t> header(static_cast<std::size_t>(kStatCaptionSize));
  if (std::fread(header.data(), 1, header.size(), f.get()) != header.size()) return status::kReadError;
  // The untouched copy is what a failed header write is undone with.
  const std::vector<std::uint8_t> before = header;
  bool changed = false;
  TStatistic r;
  r.ExamDate = static_cast<std::int32_t>(e.ExamDate);  // the whole-day part
  r.BirthYear = e.BirthYear;
  r.Gender = e.Gender;
  r.AreaCode = FindOrAddSlot(header.data(), kStatAreaOffset, e.Area, changed);
  r.DoctorCode = FindOrAddSlot(header.data(), kStatDoctorOffset, e.Doctor, changed);
  r.ResultCodes = e.ResultCodes;
  for (const std::uint8_t code : e.ResultCodes) {
    // One bit per code: code 10 is bit 2 of byte 1. Code 0 stays in the record but is never marked
    // in the set.
    std::uint8_t& byte = header[kStatCodesOffset + code / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (code % 8));
    if (code == 0 || (byte & bit) != 0) continue;
    byte = static_cast<std::uint8_t>(byte | bit);
    changed = true;
  }
  const auto rec = EncodeStatistic(r);
  // The record goes in at the old end of the file, before the header, so a failed append leaves
  // the header on disk untouched.
  const bool appended = WriteAt(f.get(), static_cast<long>(size), rec.data(), rec.size());
  if (appended && (!changed || WriteAt(f.get(), 0, header.data(), header.size()))) return status::kOk;
  if (appended && changed) WriteAt(f.get(), 0, before.data(), before.size());
  // Cut through the descriptor the file was opened by (never the name, which may be a link by now),
  // after the stream let go of what it still buffered.
  const int fd = ::dup(::fileno(f.get()));
  f.reset();
  if (fd >= 0) {
    // The outcome is ignored because the caller gets a write error either way.
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(size));
    ::close(fd);
  }
  return status::kWriteError;
}

}  // namespace

// Layout: date in bytes 0..3, birth year in 4..5, gender 6, area slot 7, doctor slot 8, and ten
// result codes in 9..18. DecodeStatistic mirrors it, so the two must change together.
std::array<std::uint8_t, kStatRecordSize> EncodeStatistic(const TStatistic& s) {
  std::array<std::uint8_t, kStatRecordSize> b{};
  PutU32(b.data(), static_cast<std::uint32_t>(s.ExamDate));
  PutU16(b.data() + 4, s.BirthYear);
  b[6] = s.Gender ? 1 : 0;
  b[7] = s.AreaCode;
  b[8] = s.DoctorCode;
  std::copy(s.ResultCodes.begin(), s.ResultCodes.end(), b.begin() + 9);
  return b;
}

TStatistic DecodeStatistic(const std::uint8_t* b) {
  TStatistic s;
  // Going through the unsigned value restores a negative date unchanged.
  s.ExamDate = static_cast<std::int32_t>(GetU32(b));
  s.BirthYear = GetU16(b + 4);
  s.Gender = b[6] != 0;
  s.AreaCode = b[7];
  s.DoctorCode = b[8];
  std::copy(b + 9, b + 19, s.ResultCodes.begin());
  return s;
}

std::vector<std::uint8_t> NewStatCaptionBytes(std::uint16_t year) {
  // Zero filling leaves every slot with length 0 and every code bit clear, which the other
  // functions take as empty lists and no codes seen.
  std::vector<std::uint8_t> b(static_cast<std::size_t>(kStatCaptionSize), 0);
  PutShortString(b.data() + kStartOffset, "StartStatCaption");
  PutU32(b.data() + kVersionOffset, kStatVersion);
  PutU16(b.data() + kYearOffset, year);
  PutShortString(b.data() + kEndOffset, "EndStatCaption");
  return b;
}

// Reads at fixed offsets without a length check, so `b` must hold a full header of
// kStatCaptionSize bytes.
TStatCaption DecodeStatCaption(const std::uint8_t* b) {
  TStatCaption c;
  c.StatVersion = GetU32(b + kVersionOffset);
  c.StatYear = GetU16(b + kYearOffset);
  c.Area = SlotList(b, kStatAreaOffset);
  c.Doctor = SlotList(b, kStatDoctorOffset);
  for (int n = 0; n < 256; ++n) {
    if ((b[kStatCodesOffset + static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1) c.DetectedResultCodes.set(static_cast<std::size_t>(n));
  }
  return c;
}

bool StatFileSizeSound(std::int64_t size) {
  // A header without records is sound, and beyond it only whole records count: with 19-byte
  // records, 38 further bytes pass and 40 do not.
  return size >= kStatCaptionSize && (size - kStatCaptionSize) % kStatRecordSize == 0;
}

// Blanks are trimmed before the cut, so leading ones do not use up the limited length. Names that
// differ only beyond that limit share one slot.
std::string StatStoredName(std::string_view name) {
  std::string s = codepage::UpperLocaleStr(codepage::Trim(name));
  if (s.size() > static_cast<std::size_t>(kStatNameLength)) s.resize(kStatNameLength);
  return s;
}

fs::path StatFileOfYear(const fs::path& folder, int year) {
  return ResolveInFolder(folder, "stat" + std::to_string(year) + ".dta");
}

fs::path GetStatFileName(const fs::path& folder, TDateTime date) { return StatFileOfYear(folder, YearOf(date)); }

// Returns 0 for a missing file, a folder or a failed query; StatFileSizeSound rejects that value
// because it is below the header size.
std::int64_t GetFileSize64(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return 0;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

bool CreateStatFile(const fs::path& file, TDateTime date) {
  const std::vector<std::uint8_t> header = NewStatCaptionBytes(static_cast<std::uint16_t>(YearOf(date)));
  // Each step runs only if the one before succeeded, and the final size check confirms that the
  // whole header arrived.
  const bool ok = DeleteFileIfExists(file) == status::kOk && WriteNewFile(file, header) == status::kOk &&
                  GetFileSize64(file) == kStatCaptionSize;
  if (!ok) Messages().Show(MessageKind::Error, Ansi("Ошибка при создании файла статистики!"));
  return ok;
}

// Tries .bad, then .bad2 up to .bad999, and takes the first free name, so earlier damaged files
// are kept. An empty path means that the rename failed or no name was free.
fs::path MoveStatFileAside(const fs::path& file) {
  std::error_code ec;
  for (int k = 1; k < 1000; ++k) {
    fs::path aside = file;
    aside += k == 1 ? std::string(".bad") : ".bad" + std::to_string(k);
    if (fs::exists(aside, ec)) continue;
    return RenameFile(file, aside) == status::kOk ? aside : fs::path();
  }
  return {};
}

// A missing file is created, one of unsound size is moved aside and replaced, and a sound one is
// used as it is. The year comes from the examination's date, not from today's.
int AddStatInfo(const fs::path& folder, const TStatEntry& e) {
  const fs::path name = GetStatFileName(folder, e.ExamDate);
  std::error_code ec;
  bool created = true;
  if (!fs::exists(name, ec)) {
    created = CreateStatFile(name, e.ExamDate);
  } else if (!StatFileSizeSound(GetFileSize64(name))) {
    Messages().Show(MessageKind::Error, Ansi("Файл статистики испорчен и будет создан заново"));
    MoveStatFileAside(name);
    created = CreateStatFile(name, e.ExamDate);
  }
  if (!created) {
    Messages().Show(MessageKind::Error, Ansi("Произошла ошибка при открытии файла статистики!"));
    return status::kWriteError;
  }
  // The size is measured again here, because a newly created file must get its first record
  // directly behind the header.
  const int s = AppendToSoundFile(name, GetFileSize64(name), e);
  if (s != status::kOk) Messages().Show(MessageKind::Error, Ansi("Произошла ошибка при открытии файла статистики!"));
  return s;
}

int ReadStatCaption(const fs::path& file, TStatCaption& caption) {
  std::vector<std::uint8_t> header(static_cast<std::size_t>(kStatCaptionSize));
  const int s = ReadRecord(file, 0, header);
  if (s != status::kOk) return s;
  // The caller's caption is assigned only after a successful read and keeps its earlier content
  // otherwise.
  caption = DecodeStatCaption(header.data());
  return status::kOk;
}

// Visits the records in file order, one block at a time, so memory use does not grow with the
// file. An error in a later block is returned after the earlier records have already been visited.
int ForEachStatRecord(const fs::path& file, const std::function<void(const TStatistic&)>& visit) {
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return ErrnoStatus();
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kStatCaptionSize));
  // This read only moves past the header; its content is not used.
  if (std::fread(block.data(), 1, block.size(), f.get()) != block.size()) return status::kReadError;
  constexpr std::size_t kBlockRecords = 4096;
  block.resize(kBlockRecords * kStatRecordSize);
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), f.get());
    // Bytes at the end that do not make a whole record are not passed on.
    for (std::size_t i = 0; i + kStatRecordSize <= n; i += kStatRecordSize) visit(DecodeStatistic(block.data() + i));
    // A short block means the end or an error, which ferror tells apart below. With 5000 records
    // the second block holds 904 and ends the loop; with exactly 4096 a further read returns 0 and
    // does so.
    if (n < block.size()) break;
  }
  return std::ferror(f.get()) ? status::kReadError : status::kOk;
}

int ReadStatRecords(const fs::path& file, std::vector<TStatistic>& records) {
  records.clear();
  const int s = ForEachStatRecord(file, [&records](const TStatistic& r) { records.push_back(r); });
  // Records collected before an error are discarded, so the caller never receives part of a year
  // as if it were complete.
  if (s != status::kOk) records.clear();
  return s;
}

std::vector<fs::path> StatFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string n = codepage::UpperLatinStr(entry.path().filename().string());
    // Eight is the length of "STAT" and ".DTA" together, which keeps the two tests from
    // overlapping. What stands between them is not checked.
    if (n.size() >= 8 && n.rfind("STAT", 0) == 0 && n.substr(n.size() - 4) == ".DTA") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the result repeatable and, for equally spelled
  // names with four-digit years, chronological.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace veltrum
