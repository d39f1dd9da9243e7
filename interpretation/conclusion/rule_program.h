#pragma once
// The walk of a rule program (us0.dta for the statics, ud0.dta for the dynamics): the compound, count
// and statement records it lists, evaluated in its order, each result stored in the truth state.
//
// Entries are read from 1: 0 ends the program (so does passing entry 1000); -t switches the current
// condition type to t (5 at the start); k > 0 evaluates record k of the current type. Only types 5, 6
// and 7 are evaluated; entries under another type, and record numbers outside their table, are passed
// over.
//
// A compound of scope 9 follows the reciprocal pair rule on the first two leads of its list: it holds
// when its first sub-condition holds in both leads, or in one of them while its second sub-condition
// holds in the other; its found leads are then the pair. Leads outside 0..12 make it fail.

namespace veltrum {

/// Walks DynamicProgram when DynamicsSelected is set, else StaticProgram; at the end dumps the truth
/// state (debug build, outside a batch run).
void RunRuleProgram();

}  // namespace veltrum
