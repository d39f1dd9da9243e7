#pragma once
// The explanation of a conclusion statement (Explain 1): under its line the phrase writer prints,
// one line per condition, the conditions that made it hold, in words (interpretation/conclusion/condition_texts.h),
// into ZaklFile in Russian or English:
//
//   feature (1)     its label, the values listed (or, for Relation 2 and 3, those found in its leads)
//   value (2)       column, operator, limit and unit
//   column (3)      column, operator, the limit of its form and the second column
//   lead pair (4)   as 3, each column followed by its lead
//   change (9)      as 3, the current ECG's column " 2-й ЭКГ", the earlier one's " 1-й ЭКГ"
//   presence (10)   the statements looked for, in which ECG and zones (only inside compounds and counts)
//   compound (5)    its name alone when it has one, else the sub-conditions its combination explains
//   count (6)       its members that hold, up to the number needed
// followed by the leads of its scope and, for a condition on the earlier ECG, " в предыд.ЭКГ".
//
// Each condition is written once per conclusion: printing one of types 1, 2, 3 or 5 whose scope is
// not 1 (in this lead), or of type 4 or 6, clears its truth byte, so the dynamics rules evaluated
// afterwards read it as not holding, and such a condition found cleared writes only an empty line
// (" в предыд.ЭКГ" and the line end for one on the earlier ECG; nothing for types 5 and 6). Changes
// (type 9) are written whatever their truth byte.
//
// Sub-conditions of scope 1 are evaluated again in the compound's leads (the found leads of the
// compound being printed). A number beyond its table writes "     ***** не верен номер T.N", nesting
// deeper than 16 the overflow line of the engine; printing goes on with the next one.

namespace veltrum {

/// Prints condition (type, number): types 1, 2, 3, 4, 9 by their printers, 5 and 6 by Pec56; types
/// 7, 8 and 10 print nothing.
void PrintCondition(int type, int number);

/// Print the current record of their type (ConditionEngineState::Selected).
void PrintCond1();
void PrintCond2();
void PrintCond3();
void PrintCond4();
void PrintCond9();
void PrintCond10();
/// Prints the current compound (type 5) or count (type 6) record.
void Pec56(int type);

}  // namespace veltrum
