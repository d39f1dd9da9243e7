#pragma once
// The last-number file: pos.dta with its two previous versions pos_1.dta and pos_2.dta.
// Examination numbers run 1..archive size and then start again at 1 (the archive is a ring).
// A save goes through pos.tmp, is read back and verified, and rotates the backups so that at
// every moment at least one of pos.dta, pos_1.dta, pos_2.dta is on disk.
#include <cstdint>
#include <string>

#include "archive/records.h"
#include "platform/date_time.h"

namespace veltrum {

enum TLoadState {
  lsNotLoaded,  ///< no file could be read
  lsLoaded,     ///< pos.dta was read, or a save succeeded
  lsOldLoaded,  ///< a backup was read
};

class TPosObj {
 public:
  TPosObj();
  /// Zeroes the record (date and number).
  void Clear();
  /// Reads pos.dta, else pos_1.dta, else pos_2.dta. Result: the status of the last failed open or
  /// read, 0 when no file existed. When nothing was read the record keeps what it held.
  int Load();
  /// Writes the record through pos.tmp. Result 0, an I/O status, or status::kPosVerifyFailed,
  /// kPosRotateFailed, kPosRenameFailed; never 0 unless pos.dta holds the new record. A failed save
  /// leaves no pos.tmp. The last-number files are refused as the record files are: when one of them
  /// cannot be opened for writing (read-only, immutable, no regular file) nothing is written and the
  /// save gives that open's status.
  int Save();
  /// The name of the file the last failed save concerns (pos.dta, pos_1.dta, pos_2.dta or pos.tmp).
  const std::string& FailedFile() const { return failedFile_; }
  /// Keeps a valid stored date (else takes today's), advances the number, wraps above MaxNum to 1.
  void IncLastNum();

  TLoadState Loaded() const { return loaded_; }
  bool Saved() const { return saved_; }
  const std::string& Path() const { return path_; }
  /// A different folder is stored and loaded at once.
  void SetPath(const std::string& folder);

  /// The stored date; today's date when day, month and year form no valid date.
  TDateTime Date() const;
  std::uint16_t Day() const { return pos_.DEN_p; }
  std::uint16_t Month() const { return pos_.MES_p; }
  std::uint16_t Year() const { return pos_.GOD_p; }
  void SetDay(std::uint16_t v);
  void SetMonth(std::uint16_t v);
  void SetYear(std::uint16_t v);

  std::int32_t Num() const { return pos_.Posnom; }
  void SetNum(std::int32_t v);
  std::int32_t MaxNum() const { return maxLastNum_; }
  void SetMaxNum(std::int32_t v) { maxLastNum_ = v; }

  const Tpos& Record() const { return pos_; }

 private:
  int CheckWritable();
  int WriteTemp() const;
  int VerifyTemp() const;
  void RotateBackups() const;
  int MoveTempToMain();

  Tpos pos_{};
  TLoadState loaded_ = lsNotLoaded;
  bool saved_ = false;
  std::string path_;
  std::int32_t maxLastNum_ = 0;
  std::string failedFile_;
};

}  // namespace veltrum
