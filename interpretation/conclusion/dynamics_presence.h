#pragma once
// The statement conditions of the dynamics (type 10, PresenceConds): whether the listed statements
// (the first five, the list ending at the first entry <= 0) are present in the current ECG
// (WhichEcg 1) or the earlier one (any other WhichEcg), by the level L of each statement k there:
//
//   Presence   zones not considered      zones considered (UseZones not 0)
//   0          all: L < 2                 all with L > 1: none of the listed zones is marked for k
//   1          some: L > 3                some with L > 3: some listed zone is marked for k
//   2          all: L < 4                 all with L > 3: none of the listed zones is marked for k
//   3          some: L > 1                some with L > 1: some listed zone is marked for k
//
// "all" starts true, "some" false. Zone marks are those of the current ECG (StatementZones) or of the
// earlier one (PrevLevelSnapshot); a zone is marked when its mark is not 0. A statement outside
// 1..115 is passed over, a zone outside 1..7 is never marked and a Presence outside 0..3 never holds.

namespace veltrum {

/// Sets the truth value of the current type-10 record (SelectCondition(10, k)) under its number;
/// nothing for a record or number outside the table.
void EvalDynamicsGroup();

}  // namespace veltrum
