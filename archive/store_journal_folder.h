#pragma once
// The data folder as the rollback journal sees it (archive/store_journal.h): which files a store writes,
// what a slot and the last-number files hold, and the folder as it will be once the later entries of a
// journal are put back. Used by the journal's proof and by the store, which journals what a slot held
// before its first change through the same reading, so that the two always agree.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/store_journal.h"

namespace veltrum::journal {

using Bytes = std::vector<std::uint8_t>;

/// What a journal entry may name.
struct Target {
  enum Kind { kRecordFile, kPosFile, kNumberedFile } kind;
  std::size_t recordSize = 0;  ///< kRecordFile
  std::int64_t number = 0;     ///< kNumberedFile: the examination it belongs to
};
/// The file a store writes under this name (without regard to case); none for any other name.
std::optional<Target> TargetOf(const std::string& name);

/// ASCII lower case, as the folder's names are compared.
std::string Lower(const std::string& s);

struct FileNow {
  bool exists = false;
  bool regular = true;
  std::int64_t size = 0;
};

/// The file as it is (lstat: a link is no regular file).
FileNow StatOf(const std::filesystem::path& file);

/// The folder as it is, or, once entries are put into it (the proof walks a journal from its last entry
/// to its first), as it will be when those entries are put back. Names are found without regard to case
/// from one listing of the folder; nothing is followed through a link.
class FolderView {
 public:
  explicit FolderView(std::filesystem::path folder);

  FileNow Stat(const std::string& name) const;
  /// `size` bytes at `offset`, fewer where the file (as it will be) ends.
  int Region(const std::string& name, std::int64_t offset, std::size_t size, Bytes& out) const;
  /// The whole content (the caller has checked its size).
  int Whole(const std::string& name, Bytes& out) const;
  void PutRegion(const std::string& name, std::int64_t offset, const Bytes& old, std::int64_t sizeBefore);
  void PutWhole(const std::string& name, std::optional<Bytes> content);

  /// What each part of slot `number` holds (the order of the slot entry's parts).
  std::vector<JournalPart> SlotParts(std::int64_t number) const;
  /// What pos.dta, pos_1.dta and pos_2.dta hold.
  std::vector<JournalPart> LastNumberParts() const;
  /// The file names of those parts, in the same order.
  static std::vector<std::string> SlotPartNames(std::int64_t number);
  static std::vector<std::string> LastNumberNames();

 private:
  std::filesystem::path OnDisk(const std::string& name) const;
  JournalPart RecordPart(const std::string& name, std::int64_t offset, std::size_t size) const;
  JournalPart WholePart(const std::string& name) const;

  std::filesystem::path folder_;
  std::map<std::string, std::string> names_;  ///< lower case → the name on disk
  std::map<std::string, std::int64_t> sizes_;
  std::map<std::pair<std::string, std::int64_t>, Bytes> regions_;
  std::map<std::string, std::optional<Bytes>> wholes_;
};

}  // namespace veltrum::journal
