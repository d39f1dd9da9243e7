#pragma once
// The generator's tests make their records through one helper that fails the test on a refused option set.
#include <gtest/gtest.h>

#include "simulation/synthesize.h"

namespace veltrum::synth {

/// The record of `o`; a refusal fails the calling test and still returns what the generator gave.
inline SynthResult Make(const SynthOptions& o) {
  SynthResult r = Synthesize(o);
  EXPECT_EQ(r.Error, "");
  return r;
}

}  // namespace veltrum::synth
