#pragma once
// The group copy of examinations: a range of examinations of one archive folder copied record by record
// across the parallel archive files, with each examination's doctor file d<N>.dta, either after the last
// examination of the destination or from a chosen number on. The window TFCopyECG, the single-ECG start
// and the consultation export fill its fields and call CopyECG. No Qt here.
//
// Mended against the original routine: every file error stops the copy and is reported (the original
// went on); a source folder that is the destination, an empty destination and numbers below 1 are
// refused; a destination examination that is overwritten loses its old doctor file when the source
// examination has none; a file the destination lacks is first made blank at the destination's size, so
// its records line up with the other files; pos.dta is written only after a complete copy. The source is
// read as every reader reads an archive (archive/archive_reading.h): each examination under its folder's
// shared lock, so that a store another program has under way there is waited for and never copied half
// made; a source that stays busy stops the copy before that examination, with the readers' busy message.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/message_box.h"

namespace veltrum::ui {

/// The window's fields, which the checks may correct.
struct TCopyECGFields {
  std::string InFolder;
  std::string OutFolder;
  bool AddECGToEnd = true;        ///< append after the destination's last examination
  std::int32_t AddECGFromNum = 1; ///< first destination number when not appending
  std::int32_t StartNum = 1;      ///< source range, inclusive
  std::int32_t EndNum = 1;
};

/// The fields a warning sends the focus to.
enum class TCopyField { InFolder, OutFolder, AddECGFromNum, StartNum, EndNum };

enum class TCopyOutcome {
  Copied,   ///< the whole range went over
  Refused,  ///< a check refused: nothing was written
  Failed,   ///< a file operation failed: the copy stopped there
};

struct TCopyECGResult {
  TCopyOutcome Outcome = TCopyOutcome::Copied;
  int Status = 0;                ///< the I/O status of a failure
  std::string Text;              ///< the warning or error (code page 1251); empty after a copy
  TCopyField Focus = TCopyField::StartNum;
  std::int32_t Copied = 0;       ///< examinations copied
  bool Ok() const { return Outcome == TCopyOutcome::Copied; }
  /// Warning for a refusal, error for a failure.
  MessageKind Kind() const { return Outcome == TCopyOutcome::Refused ? MessageKind::Warning : MessageKind::Error; }
};

/// Examinations of the archive in a folder: the 142-byte records of its dan.dta; 0 when it cannot be read
/// (or the folder is not named).
std::int32_t ArchiveCount(const std::string& folder);
/// A count label's text: the number and " записей" (code page 1251).
std::string ArchiveCountText(std::int32_t count);

/// done examinations of total, after each one.
using TCopyProgress = std::function<void(std::int32_t done, std::int32_t total)>;

/// The copy with the current fields (its steps 2 to 11).
TCopyECGResult CopyECG(TCopyECGFields& fields, const TCopyProgress& progress = {});

/// Copies a file byte for byte into a new destination (an existing one is replaced, through a temporary
/// file) and gives the copy the source's modification time. 0 or an I/O status.
int CopyFileKeepDate(const std::filesystem::path& source, const std::filesystem::path& dest);

}  // namespace veltrum::ui
