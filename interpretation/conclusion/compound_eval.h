#pragma once
// The condition engine over leads and compounds: a condition evaluated in the leads of its scope, and
// compound conditions (type 5) with their sub-conditions, nested up to 16 deep.
//
// Lead scopes (Scope) of types 1, 2, 3, 5 and 9, with the record's evaluated lead list (EvalLeads, ending
// at the first entry <= 0) and NeedCount:
//   0, 1      once on the whole ECG (row 0); scope 1 is evaluated inside a compound, in its lead
//   2         once, in the first lead of the list (row 0 when the list is empty)
//   3, 4, 5   in every lead of the list (an empty list holds)
//   6 .. 10   in at least NeedCount leads of the list; the result is the number of leads
//   other     does not hold
// A lead outside 0..12 in a list never holds and is never reported.
#include <cstdint>
#include <string>

#include "interpretation/conclusion/rule_files.h"

namespace veltrum {

/// Evaluates the current record of type 1, 2, 3, 5 or 9 over the leads of a scope. Returns 0 when it
/// does not hold, otherwise 1 (for the at-least scopes the number of leads in which it held). Sets
/// LastFoundLeads and LastFoundCount to the leads reported (at most three, in the order found).
int EvalOverLeads(int type, int scope, int needCount, RuleLeads leads);

/// Evaluates the current compound record in a lead; onlySub 0 takes all sub-conditions, 1..5 only that
/// one. Returns 0 or 1; a compound of Combine 5 returns the value of its strong sub-condition, which
/// can be a lead count. Sets CompoundWinner of an OR compound that holds; in the dynamics a compound
/// of scope 0 gathers the found leads of its holding sub-conditions.
int EvalCompound(int lead, int onlySub);

/// Condition k of type 1, 2, 3 or 9 over the leads of its own scope, as the writers evaluate every
/// condition whose scope is not 1: the result goes into its truth byte, the leads reported into the
/// first LastFoundCount entries of its found-lead row. Nothing happens for a k outside the table.
void EvalConditionOverLeads(int type, int k);

/// The line written into the conclusion when compounds nest deeper than 16 (code page 1251).
const std::string& CompoundOverflowLine();

}  // namespace veltrum
