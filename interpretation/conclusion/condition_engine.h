#pragma once
// The condition engine, single conditions: the current record of every condition type, the truth of a
// condition as compounds, counts and statements read it, the comparison operators and the evaluators
// of condition types 1, 2, 3, 4, 6 and 9 against the measurement records (CurMeas; PrevMeas for the
// earlier ECG of the dynamics). Evaluation over the leads and compounds: interpretation/conclusion/compound_eval.h;
// the program walk: interpretation/rule_program.h.
//
// Rule records come from files that no check keeps sane, so every number read from a record is checked
// before it indexes a table. A condition does not hold when its record number, column, feature, lead,
// scope or zone lies outside its table, when its operator lies outside 1..5, or when its ratio would
// divide by a limit of 0; nothing outside a table is ever read.
//
// Operators (Op): 1 <, 2 <=, 3 >, 4 >=, 5 differs by at least (>=; with form 1 the difference is taken
// as an absolute value). Forms of types 3, 4 and 9, with A, B the two columns and L the limit:
//   1 difference  A - B (operators 1, 2: B - A tested with 3, 4, so "A below B by more than L")
//   2 ratio       A - B / L against 0
//   3 sum         A + B against L
//   4 weighted    A - L * B against 0
//   other         0 against L
#include <cstdint>

#include "interpretation/conclusion/rule_files.h"
#include "platform/checked_array.h"

namespace veltrum {

struct TMeasRec;

/// Compounds nest at most this deep; a deeper nesting is a cycle in the rule base.
constexpr int kCompoundStackDepth = 16;

struct CompoundStackEntry {
  int Sub = 0;  ///< the sub-condition 1..5 being evaluated
  int Num = 0;  ///< the compound that holds it
};

struct ConditionEngineState {
  /// The current record of each condition type 1..10 (for types 5 and 6 a number in the statics or the
  /// dynamics table, chosen by DynamicsSelected when the record is read).
  CheckedArray<int, 1, 10> Selected{};
  /// The leads reported by the last evaluation over leads, in the order found, and their count.
  CheckedArray<std::uint8_t, 1, 3> LastFoundLeads{};
  std::uint8_t LastFoundCount = 0;
  /// The callers' places while nested compounds are evaluated.
  CheckedArray<CompoundStackEntry, 1, kCompoundStackDepth> CompoundStack{};
  int CompoundDepth = 0;
  /// The zones 1..7 that the dynamics writer found present; statement 74 keeps only the parts of them.
  CheckedArray<bool, 1, 7> ZonesPresent{};
};

/// The one instance of the engine's state.
ConditionEngineState& Engine();

/// Makes record k the current record of its condition type (types 1..10).
void SelectCondition(int type, int k);

/// Records by number; null when k lies outside the records read. Types 5 and 6 come from the dynamics
/// tables when DynamicsSelected is set.
const FeatureCondRec* FeatureCond(int k);
const ValueCondRec* ValueCond(int k);
const ColumnCondRec* ColumnCond(int k);
const LeadPairCondRec* LeadPairCond(int k);
CompoundCondRec* CompoundCond(int k);  ///< mutable: scope 10 refills its evaluated leads at run time
const CountCondRec* CountCond(int k);
const DynamicsCondRec* DynamicsCond(int k);

/// Condition k of a type holds, as compounds, count conditions and statement references read it:
/// types 1..6, 9 and 10 by a non-zero truth byte, a statement (type 7) at level 2 or more; type 8 and
/// every other type never hold.
bool ConditionHolds(int type, int k);

/// value compared by op with limit + margin; an operator outside 1..5 gives false.
bool CompareByOperator(int op, double value, double limit, double margin);

/// The current record of the type evaluated in row lead of TC (0 = the whole ECG, 1..12 the leads).
bool EvalCond1(int lead);
bool EvalCond2(int lead);
bool EvalCond3(int lead);
bool EvalCond9(int lead);
/// The current type-4 record (its rows are in the record); always on the current ECG.
bool EvalCond4();
/// The current count record: at least NeedCount of its conditions hold.
bool EvalCond6();

}  // namespace veltrum
