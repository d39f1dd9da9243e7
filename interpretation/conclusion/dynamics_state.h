#pragma once
// State of the dynamics text (interpretation/conclusion/dynamics_text.h) and the readings it shares among its
// parts: the levels of a statement in the two ECGs, the value of a condition reference as the
// dynamics table reads it, and the groups of statements that replace one another.
//
// Numbers come from the rule files: a statement outside 1..115, a group outside 1..45 and a
// condition outside its table read as absent (level 0, value 0, no group), never outside a table.
#include <cstdint>
#include <functional>

#include "platform/checked_array.h"

namespace veltrum {

struct DynamicsTextState {
  /// [0] what was written: 0 nothing, 1 a disappearance or a dynamics statement, 2 an appearance or an
  /// increase, 6 a pacemaker remark; [1] the class of a QRS-related change 0..4; [2] the class of the
  /// ST-T statements 0..2.
  CheckedArray<std::uint8_t, 0, 2> DynStatus{};
  /// The leads of the ST/T table.
  CheckedArray<bool, 1, 12> TableLeads{};
};

/// The one instance; it lives until the next comparison.
DynamicsTextState& DynamicsText();

/// The level of statement s in the current ECG (Sn) and in the earlier one (Pn, from
/// PrevLevelSnapshot); 0 outside 1..115.
int CurLevel(int s);
int PrevLevel(int s);

/// The value of a condition reference of the dynamics table: the truth byte of condition n of type
/// 1..6, 9 or 10 (a lead count for the at-least scopes), 1 or 0 for a statement (type 7: level > 1),
/// 0 for any other type or an n outside its table.
int DynamicsRefValue(int type, int n);

/// Statement c has a group (its Group 1..45) in which another member k (GroupMembers, up to eight)
/// satisfies partner(k): the change of c counts as the replacement of one by the other.
bool GroupPartnerWhere(int c, const std::function<bool(int k)>& partner);

}  // namespace veltrum
