#pragma once
// State of the conclusion writer (interpretation/conclusion/conclusion_writer.h), part of which the phrase writer
// (interpretation/conclusion/statement_phrase.h) and the dynamics text read and write. The writer clears the run
// fields at the start of every run; the level snapshots stay until the next run that writes them.
// One instance, reached through ConclusionWriter().
#include <cstddef>
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// The statement levels of one ECG kept for the comparison of two ECGs (1155 bytes): the levels of
/// statements 1..115, per statement eight bytes whose first seven are its zone marks, per reference
/// record 1..40 three bytes whose first two are its two results.
struct LevelSnapshot {
  static constexpr std::size_t kSize = 1155;
  CheckedArray<std::uint8_t, 1, 115> Levels{};
  CheckedArray2<std::uint8_t, 1, 115, 1, 8> Zones{};
  CheckedArray2<std::uint8_t, 1, 40, 1, 3> RefResults{};
  friend bool operator==(const LevelSnapshot&, const LevelSnapshot&) = default;
};
static_assert(sizeof(LevelSnapshot) == LevelSnapshot::kSize);

/// Work flags of the consistency rules between statements (interpretation/conclusion/consistency_rules.h).
/// E is the reciprocal-changes flag the findings read after statement 27.
struct ConsistencyFlags {
  bool A = false, B = false, C = false, D = false, E = false, F = false, G = false, H = false, P = false;
  CheckedArray<bool, 1, 7> Y{};  ///< zones next to the infarct zones
  friend bool operator==(const ConsistencyFlags&, const ConsistencyFlags&) = default;
};

struct ConclusionWriterState {
  /// The recommendations section has begun: phrases are written without the leading "-".
  bool RecomMode = false;
  /// 2: statement 98 is written as the focal-changes phrase; 1: the urgent verdict asks to rule out
  /// focal changes.
  std::uint8_t FocusState = 0;
  /// Statement 3 is written as lying in the peri-infarct zone.
  bool PeriInfarctFlag = false;
  /// The highest urgency below 6 of the statements written (the dynamics text may raise it).
  std::uint8_t MaxUrgency = 0;
  /// The statements written so far; the first ten are the result codes.
  std::uint8_t ResultCodeCount = 0;
  /// A recommendation (urgency 6) holds.
  bool RecomPending = false;
  /// A printable statement holds weakly (level 2, 3 or 7): the exclusion list follows the findings.
  bool ExcludePending = false;
  /// Set to 5 by the dynamics text when it wrote an urgent remark; then " Cito" is not written.
  std::uint8_t DynUrgency = 0;
  ConsistencyFlags Flags{};
  /// The levels of the ECG just evaluated (written with a comparison) and of the earlier ECG (copied
  /// from CurLevelSnapshot by the work window after the earlier ECG's run).
  LevelSnapshot CurLevelSnapshot{};
  LevelSnapshot PrevLevelSnapshot{};
};

/// The one instance of the writer's state.
ConclusionWriterState& ConclusionWriter();

}  // namespace veltrum
