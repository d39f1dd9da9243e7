#pragma once
// The rollback journal of a store into the data folder (veltrum.jnl in it). Before a store changes a
// record of a record file, or replaces or removes a whole file, the change goes into the journal (the
// old bytes and what the change makes of them) and reaches the disk; only then is it made. The journal
// is removed when the store completes, so a journal found in a folder is a store that did not finish (a
// failed write, a crash, a killed process): putting its entries back, last first, gives the folder as it
// was before that store began.
//
// Each store of a folder has a number, one above the last completed one, which its journal carries. A
// store completes by its commit record: once its changes are on the disk the folder keeps its number
// (veltrum.cmt), and only then is the journal removed. So a journal that proves it belongs to the folder
// (below) but whose store the folder counts as completed (a copy of the journal taken during a store and
// put back after it) is set aside and changes nothing.
//
// A journal is trusted only as far as it proves it belongs to the folder it lies in: one copied from
// another data folder, or made up, must change nothing, even where the same ECG stands in both folders.
// So a journal says what the folder held, not only what the store wrote: it starts with what the
// last-number files held, and before the first change of a slot (an examination's records in every
// record file, its d<N>.dta and Travon<N>.dta) it says what each part of the slot held. The proof then
// asks, walking from the last entry to the first, that
// - every entry names a file a store writes and stays inside its size and record bounds;
// - the bytes each change touched are its old or its new ones (a write cut short mixes the two), and
//   the changes were made one after another: an entry whose change is not (or no longer) there is
//   followed only by entries whose changes are not there either (a store dies at one change; putting
//   back runs from the last change to the first). Once a rollback began this no longer holds where a
//   putting back failed, so a rollback marks the journal first and the order is not asked of it then;
// - each slot, and the last-number files, as they will be once the later entries are put back, hold
//   what the journal says they held: so the parts a store had not yet written prove the journal too.
// A journal that fails any of this is moved aside (veltrum.jnl.bad), nothing is changed, and the user
// is told once. It is read an entry at a time. Bytes are put back in place, so that a rollback needs no
// free space on a disk a failed store filled. A rollback that finds every byte as it was already (a
// store that failed before it changed anything) is no restore and is not told.
//
// File layout, little-endian: the 8-byte signature "VLTJNL4\n", a state byte (0 as a store writes it,
// 1 once a rollback of it began), then entries, each
//   u32 payload size, payload, u32 checksum (FNV-1a of the payload);
// payload: u8 kind, u16 name size, name (a plain file name of the folder; empty for kinds 4 and 5), then
//   kind 1 (a record): i64 offset, i64 file size before, u32 size, the old bytes (fewer than the record
//     when the file ended inside it), u32 size, the new bytes;
//   kind 2 (a whole file): u8 existed, u32 size, the old content, then what the change leaves: u8 after
//     (0 no file, 1 these bytes, 2 a content of this size and digest, 3 not known yet: a kind 3 entry of
//     the same name follows once the change is made), u32 size, the bytes (after 1), u64 size and u64
//     digest (after 2);
//   kind 3 (a whole file's change made): u8 after (0 or 2) with its size and digest, as in kind 2;
//   kind 4 (a slot before the store's first change of it): i64 number, u8 part count (10), then per part
//     (dan, dan2, kat, Otv, dgncodes, ekg2, ekgd, ekgp, d<N>, Travon<N>) u8 state (JournalPart), u64 size,
//     u64 digest (ContentDigest) of its bytes;
//   kind 5 (the last-number files when the store began; the first entry): i64 the store's number (1 or
//     more), u8 part count (3), then pos.dta, pos_1.dta and pos_2.dta as the parts of kind 4.
// A last entry cut short or with a wrong checksum ends the journal (a change is made only after its
// entry is on disk, so the change it announces was never made); anything after such an entry is damage.
// A journal of the version before ("VLTJNL3\n", left by the program before it, whose kind 5 holds i64 0
// and no number) is read as well and proven and rolled back as then: it carries no number, so no commit
// record sets it aside. Any other signature is no journal of ours.
//
// The commit record veltrum.cmt: the 8-byte signature "VLTCMT1\n", then u64 the number of the last store
// of the folder that completed. Written whole through a temporary file and a rename; one that is missing
// or cannot be read counts no store as completed (the next store takes number 1).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace veltrum {

inline constexpr const char* kStoreJournalName = "veltrum.jnl";
/// The folder's commit record: the number of its last completed store.
inline constexpr const char* kStoreCommitName = "veltrum.cmt";
/// The name a journal that proved nothing is moved to (a number follows when it is taken).
inline constexpr const char* kSetAsideJournalName = "veltrum.jnl.bad";

/// No entry of a real store comes near this; a larger one is damage, not something to allocate.
inline constexpr std::uint32_t kMaxJournalPayload = 64u << 20;

/// What one part of a slot (a record of a record file, or a whole file) held: its state, the size of
/// its bytes and their digest.
struct JournalPart {
  enum State : std::uint8_t { kMissing = 0, kFile = 1, kOther = 2, kUnreadable = 3 };
  /// kOther: no regular file (a folder, a link) or far too large; kUnreadable: not compared by the proof
  State state = kMissing;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
  friend bool operator==(const JournalPart&, const JournalPart&) = default;
};

struct JournalEntry {
  enum Kind : std::uint8_t { kRegion = 1, kWholeFile = 2, kMade = 3, kSlot = 4, kLastNumbers = 5 };
  /// What a whole file holds after its change.
  enum After : std::uint8_t { kGone = 0, kBytes = 1, kDigest = 2, kLater = 3 };
  Kind kind = kRegion;
  std::string name;             ///< file name inside the data folder
  std::int64_t offset = 0;      ///< kRegion: where the record starts
  std::int64_t sizeBefore = 0;  ///< kRegion: the file's size before the change
  bool existed = true;          ///< kWholeFile: the file was there
  std::vector<std::uint8_t> old;  ///< kRegion: the old bytes; kWholeFile: the old content
  After after = kBytes;         ///< kWholeFile, kMade
  std::vector<std::uint8_t> now;  ///< kRegion: the new bytes; kWholeFile with kBytes: the new content
  std::uint64_t nowSize = 0;    ///< after kDigest
  std::uint64_t nowDigest = 0;  ///< after kDigest
  std::int64_t slot = 0;        ///< kSlot: the examination's number
  std::int64_t store = 0;       ///< kLastNumbers: the store's number (0 in a journal of the version before)
  std::vector<JournalPart> parts;  ///< kSlot, kLastNumbers
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

/// The digest of a whole file's content in the journal (FNV-1a, 64 bits).
std::uint64_t ContentDigest(std::span<const std::uint8_t> bytes);

/// The bytes that start every journal a store writes: the signature and the state byte 0.
std::span<const std::uint8_t> JournalHeader();
/// One entry as it is appended to the journal.
std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& e);

/// The slot a change entry changes a part of (0: none, as for the last-number files or a whole record
/// file); the store journals that slot (SlotAsItIs) before the change.
std::int64_t SlotOfChange(const JournalEntry& e);
/// The entry that says what slot `number` of `folder` holds now (kSlot).
JournalEntry SlotAsItIs(const std::filesystem::path& folder, std::int64_t number);
/// The entry that says what the last-number files of `folder` hold now (kLastNumbers), with the number
/// of the store about to begin (one above the last completed one).
JournalEntry LastNumbersAsTheyAre(const std::filesystem::path& folder);

/// The number of the last store of `folder` that completed (its commit record); 0 when none is kept.
std::int64_t LastCompletedStore(const std::filesystem::path& folder);
/// The commit record of store `number`: the folder keeps it as completed. 0 or the status of the write.
int MarkStoreCompleted(const std::filesystem::path& folder, std::int64_t number);

/// How a journal's bytes end.
enum class JournalEnd {
  kWhole,    ///< every entry whole (or the journal ends inside its header or its last entry)
  kDamaged,  ///< bytes after a damaged entry, an entry that does not decode, or a name that is no plain
             ///< file name of the folder
  kForeign,  ///< no journal of ours (another signature)
};
/// The entries of a journal's bytes, up to where they end.
JournalEnd DecodeJournal(std::span<const std::uint8_t> bytes, std::vector<JournalEntry>& entries);

/// What the recovery of a folder did.
struct StoreRecovery {
  enum Result {
    kNone,        ///< no journal, or one whose putting back changed nothing
    kRolledBack,  ///< every entry put back
    kSetAside,    ///< the journal proved nothing, was damaged or is one of a completed store: moved
                  ///< aside, nothing changed
    kFailed,      ///< putting back failed; the journal stays for the next try
  } result = kNone;
  int status = 0;          ///< kFailed: the status of the step that failed
  std::string file;        ///< kFailed: the file it concerns; kSetAside: the journal's new name
  std::string reason;      ///< kSetAside: what the journal failed to prove (UTF-8)
};

/// Rolls back the journal of `folder` (the caller holds the folder's lock): proves it, puts every entry
/// back, last first, and removes it. A journal that proves nothing is moved aside.
StoreRecovery RecoverUnfinishedStore(const std::filesystem::path& folder);

/// The message that tells the user what the recovery did (code page 1251); empty for kNone.
std::string StoreRecoveryText(const StoreRecovery& r);

}  // namespace veltrum
