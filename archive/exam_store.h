#pragma once
// The one store of examinations into a data folder. Every write of an examination's records, of its
// doctor's conclusion and of the last-number file goes through a store, which
// - holds the folder's lock (veltrum.lck) from its opening to its end, so that two workstations, or a
//   workstation and a tool, store one after the other and a new number is always taken from pos.dta as
//   it is on disk (TakeNewNumber); the wait for a lock another program holds is bounded and told
//   (platform/folder_lock.h);
// - writes an existing examination only while its slot holds what the caller read (CheckSlot): another
//   program may have stored a new examination into it, or changed it, since;
// - is all or nothing: every change, of whatever kind, takes one path: it goes into the rollback journal
//   (archive/store_journal.h) and reaches the disk before it is made; a failed write, or a store left
//   without Commit, puts everything back; Commit forces every changed file and the folder's entries to
//   the disk, then the folder keeps the store's number as completed (its commit record), and only then
//   is the journal removed;
// - rolls back a journal a crashed store left, before anything else, and tells the user once, as it
//   tells a failure to put back its own changes: at its end, once the folder's lock is let go.
// Stores of one folder nest within a process: a store opened while another of the same folder is open
// joins it, and only the outermost one commits or rolls back. So a caller can make several saves (the
// passport, the ECG, the analysis result, the last number) one store.
//
// A test pauses a store half way, or ends it as a killed process, through the one fault hook every
// store calls after each change (archive/store_test_hook.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/slot_records.h"

namespace veltrum {

class TPosObj;

class TExaminationStore {
 public:
  /// Opens a store of `folder` (waiting for its lock), or joins the one this process has open.
  explicit TExaminationStore(const std::filesystem::path& folder);
  /// A store left open is rolled back (only the outermost one acts); then the lock is let go, and what the
  /// store has to tell the user of its rollbacks is shown.
  ~TExaminationStore();
  TExaminationStore(const TExaminationStore&) = delete;
  TExaminationStore& operator=(const TExaminationStore&) = delete;

  /// Writes record `index` (0-based) of an existing record file of the folder.
  int WriteRecord(const std::filesystem::path& file, std::int64_t index, std::span<const std::uint8_t> rec);
  /// Replaces a whole file of the folder (through a temporary file).
  int WriteWholeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
  /// Removes a file of the folder when it is there.
  int RemoveFile(const std::filesystem::path& file);
  /// A change of whole files the caller makes by its own means (a blank record file made, a file copied
  /// with its date): the files go into the journal as they are, `change` runs, then what it made of them
  /// is journalled too. 0, or the status that forbade or failed the change.
  int ChangeFilesBy(std::span<const std::filesystem::path> files, const std::function<int()>& change);

  /// The slot's records as they are now (read under the lock).
  TSlotRecords ReadSlot(std::int32_t number) const;
  /// Refuses this and every later change of the store (status kSlotChanged) unless slot
  /// `expected.number` holds what `expected` says; 0 when it does.
  int CheckSlot(const TSlotIdentity& expected);
  /// Refuses this and every later change of the store with `status`, and puts back what it changed: a
  /// check the caller made under the lock failed (an examination object's check of the parts it writes),
  /// or a step of the caller's failed (`file`, when given, is the one it concerns). The status.
  int Refuse(int status, const std::string& file = {});

  /// The number a new examination takes: pos.dta read again from the folder (what it held in memory
  /// when nothing can be read), then advanced (TPosObj::IncLastNum). Nothing is written. When nothing
  /// can be read and pos holds the examination's `provisional` number already (NewRecord advanced it),
  /// that number is the one taken.
  std::int32_t TakeNewNumber(TPosObj& pos, std::int32_t provisional = 0);
  /// Saves the last number as part of the store (pos.dta and its backups are put back on a rollback).
  int SaveLastNum(TPosObj& pos);

  /// The end of the caller's steps, `callerStatus` their result (0: they succeeded). Outermost store:
  /// makes the changes durable, writes the commit record and removes the journal; a store whose caller
  /// failed, with a failed step, or whose commit record cannot be written is rolled back instead. A
  /// joined store commits nothing, but a caller's failure refuses the open store too, so that its
  /// outermost commit rolls back. The first failure, the caller's or the store's.
  int Commit(int callerStatus = 0);
  /// The first failed step's status (0 while none failed) and the file it concerns.
  int Status() const;
  const std::string& FailedFile() const;
  /// True when this store joined one that was open.
  bool Joined() const { return joined_; }
  /// After a failed store: true when everything it changed was put back (the folder is as before it);
  /// false when putting back failed and the journal stays for the next opening.
  bool PutBack() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  bool joined_ = false;
  bool committed_ = false;
};

/// The user's text of a failed store (UTF-8): the status naming the file it concerns, when known.
std::string StoreFailureText(int status, const std::string& failedFile);

}  // namespace veltrum
