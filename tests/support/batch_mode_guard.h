#pragma once
// Sets the batch flag of the analysis globals for one test and puts the earlier value back.
#include "archive/glob.h"

namespace veltrum::test_support {

class BatchModeGuard {
 public:
  explicit BatchModeGuard(bool on) : saved_(Glob().BatchMode) { Glob().BatchMode = on; }
  ~BatchModeGuard() { Glob().BatchMode = saved_; }
  BatchModeGuard(const BatchModeGuard&) = delete;
  BatchModeGuard& operator=(const BatchModeGuard&) = delete;

 private:
  bool saved_;
};

}  // namespace veltrum::test_support
