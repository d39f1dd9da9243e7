/*
 * Holds the process's one hook behind a mutex, hands steps to it, and builds the hooks that pause
 * or crash a store.
 */
#include "archive/store_test_hook.h"

#include <signal.h>

#include <mutex>

namespace veltrum {
namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

StoreTestHook& InstalledHook() {
  static StoreTestHook hook;
  return hook;
}

}  // namespace

StoreTestHook SetStoreTestHook(StoreTestHook hook) {
  const std::lock_guard<std::mutex> guard(HookMutex());
  std::swap(InstalledHook(), hook);
  return hook;
}

StoreHookAnswer CallStoreTestHook(const StoreStep& step) {
  // The copy is called after the lock is released, so a hook may itself call SetStoreTestHook
  // without deadlock.
  StoreTestHook hook;
  {
    const std::lock_guard<std::mutex> guard(HookMutex());
    hook = InstalledHook();
  }
  return hook ? hook(step) : StoreHookAnswer::kGoOn;
}

StoreTestHook PauseStoreAfter(int changes) {
  return [changes](const StoreStep& step) {
    if (step.kind == StoreStep::kChanged && step.changes == changes) ::raise(SIGSTOP);
    return StoreHookAnswer::kGoOn;
  };
}

StoreTestHook CrashStoreAfter(int changes) {
  return [changes](const StoreStep& step) {
    // With >= later steps get the same answer; 0 gives kEndAsKilled already at kLocked.
    return step.changes >= changes ? StoreHookAnswer::kEndAsKilled : StoreHookAnswer::kGoOn;
  };
}

}  // namespace veltrum
