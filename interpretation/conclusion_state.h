#pragma once
// State of the conclusion writer that the phrase writer reads (interpretation/statement_phrase.h).
// The writer clears it at the start of every run. One instance, reached through ConclusionWriter().
#include <cstdint>

namespace veltrum {

struct ConclusionWriterState {
  /// The recommendations section has begun: phrases are written without the leading "-".
  bool RecomMode = false;
  /// 2: statement 98 is written as the focal-changes phrase; 1: the urgent verdict asks to rule out
  /// focal changes.
  std::uint8_t FocusState = 0;
  /// Statement 3 is written as lying in the peri-infarct zone.
  bool PeriInfarctFlag = false;
};

/// The one instance of the writer's state.
ConclusionWriterState& ConclusionWriter();

}  // namespace veltrum
