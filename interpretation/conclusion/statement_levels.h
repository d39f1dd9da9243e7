#pragma once
// Statement levels: how a conclusion statement (type 7) settles its level, part states and zones when
// the rule program reaches it, how one statement is merged into another, and the condition references
// of the texts attached to statements. The levels, part states and zones live in the truth state
// (interpretation/conclusion/rule_truth.h).
//
//   level  0 no part held          1 parts held but all removed, or merged into another statement
//          2 weak   3 weak, with zones   4 firm   5 firm, with zones   (6, 7: set by the conclusion writer)
//   part   0 off   1 firm   3 weak
//   zone   0 none  1 present  2 provisional, removed or passed on  3 weak while the statement settles
//
// A statement named by another statement's part exception or exclusion holds at level 2 or more,
// statement 44 only at level 4 or more. A part's zone outside 0..7 makes the part never hold.
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// The merge slots of LinkStatements, cleared by the conclusion writer at the start of each run: for
/// each statement that received zones (LinkGroups) and each zone, the condition of the part that
/// brought the zone (LinkTypes, LinkNums).
struct StatementLinkSlots {
  std::uint8_t LinkCount = 0;
  CheckedArray<std::uint8_t, 1, 10> LinkGroups{};
  CheckedArray2<std::int16_t, 1, 10, 1, 7> LinkTypes{};
  CheckedArray2<std::int16_t, 1, 10, 1, 7> LinkNums{};
  friend bool operator==(const StatementLinkSlots&, const StatementLinkSlots&) = default;
};

/// The one instance of the merge slots.
StatementLinkSlots& StatementLinks();
void ClearStatementLinks();
/// The merge slot whose LinkGroups entry is statement s, 0 when none.
int StatementLinkSlot(int s);

/// Settles level, part states and zones of statement s (nothing for an s outside the statements read).
void EvaluateStatement(int s);

/// Merges statement a into statement b: b takes level (0 = the higher of its own and a's), a drops to
/// level 1, and a's present zones that b lacks pass to b with the conditions that brought them.
void LinkStatements(int a, int b, int level);

/// Side 1 or 2 of StatementRefs record ref: every condition reference of the side is met. False for a
/// record or side outside the table.
bool CheckStatementRefs(int ref, int side);

/// For each StatementRefs record of the given RefKind (0 the conclusion writer, 1 the dynamics) with a
/// positive Placement: the result of each side whose Russian text is not blank := CheckStatementRefs.
void CheckStatementRefsOfKind(int refKind);

}  // namespace veltrum
