#pragma once
// The truth state of the condition engine: RuleTruth, one byte per condition, statement level and
// reference result (2135 bytes, laid out as the dump files uss.tmp and usd.tmp), and the side tables
// cleared with it. The truth resets and the dumps live here too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/checked_array.h"

namespace veltrum {

struct RuleTruth {
  static constexpr std::size_t kSize = 2135;
  CheckedArray<std::uint8_t, 1, 200> Cond1{};   ///< offset 0: non-zero holds; at-least scopes: lead count
  CheckedArray<std::uint8_t, 1, 360> Cond2{};   ///< 200
  CheckedArray<std::uint8_t, 1, 105> Cond3{};   ///< 560
  CheckedArray<std::uint8_t, 1, 90> Cond4{};    ///< 665
  CheckedArray<std::uint8_t, 1, 900> Cond5{};   ///< 755, statics and dynamics share the area
  CheckedArray<std::uint8_t, 1, 90> Cond6{};    ///< 1655
  CheckedArray<std::uint8_t, 1, 115> Levels{};  ///< 1745: statement levels 0..7
  CheckedArray2<std::uint8_t, 1, 40, 1, 2> RefResults{};  ///< 1860: per StatementRefs record and side
  CheckedArray<std::uint8_t, 1, 120> Cond9{};   ///< 1940
  CheckedArray<std::uint8_t, 1, 75> Cond10{};   ///< 2060
  /// The truth byte of condition k of a type (1..6, 9, 10; 7 gives the statement level), or null when
  /// the type has no area or k lies outside it.
  std::uint8_t* Slot(int type, int k);
  const std::uint8_t* Slot(int type, int k) const;
  void Encode(std::uint8_t* b) const;
  static RuleTruth Decode(const std::uint8_t* b);
  friend bool operator==(const RuleTruth&, const RuleTruth&) = default;
};

using FoundLeadRow = CheckedArray<std::uint8_t, 1, 3>;  ///< up to three lead numbers, 0 = empty slot

struct RuleTruthState {
  RuleTruth Truth{};
  CheckedArray<FoundLeadRow, 1, 200> FoundLeads1{};
  CheckedArray<FoundLeadRow, 1, 360> FoundLeads2{};
  CheckedArray<FoundLeadRow, 1, 105> FoundLeads3{};
  CheckedArray<FoundLeadRow, 1, 900> FoundLeads5{};
  CheckedArray<FoundLeadRow, 1, 120> FoundLeads9{};
  CheckedArray<std::int16_t, 1, 900> CompoundWinner{};  ///< OR compound: the sub-condition that held
  CheckedArray2<std::uint8_t, 1, 115, 1, 8> StatementPartStates{};  ///< 0 off, 1 firm, 3 weak
  CheckedArray2<std::uint8_t, 1, 115, 1, 7> StatementZones{};       ///< 0 none, 1 present, 2, 3
  bool DynamicsSelected = false;  ///< the dynamics rules are selected
  /// The found-lead row of condition k of type 1, 2, 3, 5 or 9; null for another type or a k outside
  /// the table.
  FoundLeadRow* FoundLeads(int type, int k);
};

/// The one truth state of the program.
RuleTruthState& Truth();

/// Selects the statics and clears the whole of RuleTruth, FoundLeads1, 2, 3, 5 (not 9),
/// CompoundWinner, StatementPartStates and StatementZones.
void ResetStaticTruth();
/// Selects the dynamics and clears the type-5, type-6, reference-result, type-9 and type-10 areas,
/// CompoundWinner, FoundLeads5 and FoundLeads9, and for the statements of Mark 2 only their level,
/// part states and zones; the statics results of the other statements survive.
void ResetDynamicTruth();

/// Writes RuleTruth as the only record of usd.tmp (dynamics selected) or uss.tmp in usDir, the file
/// created anew; returns the I/O status (a failure skips the write).
int DumpRuleTruth(const std::filesystem::path& usDir);
/// The dump after a run of the rule program: only in a debug build and outside a batch run, into USDir.
void DumpRuleTruthAfterRun();

}  // namespace veltrum
