#pragma once
// The store's one fault hook, for the tests of what a store leaves when it stops or dies half way
// (archive/exam_store.h). Every store calls the hook of its process at its steps: once it holds the
// folder's lock, after each change it made, of every kind (a record, a whole file, a removal, a change
// of files by the caller's means, the last number), at its commit for each file it forces to the disk
// and once its commit record is there, before its journal goes; each time with the count of changes the
// store has made so far. None is installed in the delivered program, which reads no setting for it.
//
// How a test pauses or crashes a store:
// - pause: PauseStoreAfter(n) installed in a process of its own (a forked child) stops that process
//   (SIGSTOP) after the store's n-th change, the folder's lock held and the examination half written, as
//   a program hung in the middle of a store; SIGCONT lets it go on. veltrum-tool installs it at its
//   start when its environment holds VELTRUM_STORE_PAUSE_AFTER=n, for the tests that spawn the tool.
// - crash: CrashStoreAfter(n), installed for a scope (TStoreTestHookScope): the store makes n changes,
//   then nothing more is written and it ends as a killed process leaves it (its journal and its changes
//   on disk, nothing put back), for the next opening of the folder to roll back.
#include <filesystem>
#include <functional>

namespace veltrum {

/// A step of a store the hook is called at.
struct StoreStep {
  enum Kind {
    kLocked,     ///< the store holds the folder's lock; nothing changed yet
    kChanged,    ///< a change made
    kSynced,     ///< at the commit: `file` (a changed file, or the folder's entries) forced to the disk
    kCommitted,  ///< the commit record is on the disk; the journal is removed next
  } kind = kLocked;
  int changes = 0;              ///< the changes the store has made so far
  std::filesystem::path file;   ///< kSynced
};

/// What the store does after the hook.
enum class StoreHookAnswer { kGoOn, kEndAsKilled };
using StoreTestHook = std::function<StoreHookAnswer(const StoreStep& step)>;

/// Installs `hook` for every store of this process (an empty one: none); the one it replaces.
StoreTestHook SetStoreTestHook(StoreTestHook hook);
/// What the installed hook answers (kGoOn when none is installed).
StoreHookAnswer CallStoreTestHook(const StoreStep& step);

/// Stops the process (SIGSTOP) once a store has made `changes` changes.
StoreTestHook PauseStoreAfter(int changes);
/// Ends a store as a killed process leaves it once it has made `changes` changes.
StoreTestHook CrashStoreAfter(int changes);

/// A hook installed for the scope; the one before is put back at its end.
class TStoreTestHookScope {
 public:
  explicit TStoreTestHookScope(StoreTestHook hook) : before_(SetStoreTestHook(std::move(hook))) {}
  ~TStoreTestHookScope() { SetStoreTestHook(std::move(before_)); }
  TStoreTestHookScope(const TStoreTestHookScope&) = delete;
  TStoreTestHookScope& operator=(const TStoreTestHookScope&) = delete;

 private:
  StoreTestHook before_;
};

}  // namespace veltrum
