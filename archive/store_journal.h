#pragma once
// The rollback journal of a store into the data folder (veltrum.jnl in it). Before a store changes a
// region of a record file, or replaces or removes a whole file, the old bytes go into the journal and
// reach the disk; only then is the change made. The journal is removed when the store completes, so a
// journal found in a folder is a store that did not finish (a failed write, a crash, a killed process):
// putting its entries back, last first, gives the folder as it was before that store began.
//
// File layout, little-endian: the 8-byte signature "VLTJNL1\n", then entries, each
//   u32 payload size, payload, u32 checksum (FNV-1a of the payload);
// payload: u8 kind, u16 name size, name (a plain file name of the folder),
//   kind 1 (a region of a file): i64 offset, i64 file size before, u32 size, the old bytes
//     (fewer than the region when the file ended inside it);
//   kind 2 (a whole file): u8 existed, u32 size, the old content.
// An entry cut short or with a wrong checksum ends the journal: the change it announces was never made,
// since a change is made only after its entry is on disk.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace veltrum {

inline constexpr const char* kStoreJournalName = "veltrum.jnl";

struct JournalEntry {
  enum Kind : std::uint8_t { kRegion = 1, kWholeFile = 2 };
  Kind kind = kRegion;
  std::string name;             ///< file name inside the data folder
  std::int64_t offset = 0;      ///< kRegion: where the region starts
  std::int64_t sizeBefore = 0;  ///< kRegion: the file's size before the store
  bool existed = true;          ///< kWholeFile: the file was there
  std::vector<std::uint8_t> old;
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

/// The signature that starts every journal.
std::span<const std::uint8_t> JournalSignature();
/// One entry as it is appended to the journal.
std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& e);
/// The entries of a journal's bytes, up to the first cut or damaged one. False when the bytes do not
/// start with the signature or an entry names anything but a plain file name.
bool DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries);

/// Puts every entry back into `folder`, the last first. 0, or the first failed status (the file it
/// concerns in `failedFile`); the remaining entries are still put back.
int RollBackEntries(const std::filesystem::path& folder, const std::vector<JournalEntry>& entries,
                    std::string* failedFile = nullptr);

/// What the recovery of a folder did.
struct StoreRecovery {
  enum Result { kNone, kRolledBack, kFailed } result = kNone;
  int status = 0;          ///< kFailed: the status of the step that failed
  std::string file;        ///< kFailed: the file it concerns
};

/// Rolls back a journal left in `folder` and removes it; the caller holds the folder's lock. A journal
/// that cannot be read or put back stays where it is for the next try. A journal that is not ours is
/// moved aside as veltrum.jnl.bad (kFailed).
StoreRecovery RecoverUnfinishedStore(const std::filesystem::path& folder);

/// The message that tells the user what the recovery did (code page 1251); empty for kNone.
std::string StoreRecoveryText(const StoreRecovery& r);

}  // namespace veltrum
