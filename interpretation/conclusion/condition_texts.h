#pragma once
// The words of the condition explanations (interpretation/conclusion/condition_printer.h), in code page 1251:
// the name tables of the printer, the feature labels, the value names and the text pieces of a
// condition line. Russian or English by RusConclusion where the conclusion has both; the angle names,
// the operator " отл", the scope words and the presence words are Russian in both languages.
//
// A code read from a rule file that lies beyond its name table (a column, an operator, a relation, a
// value, a presence kind, an ECG, a zone or a lead) is written as InvalidCodeText().
#include <string>
#include <string_view>

#include "interpretation/conclusion/rule_files.h"
#include "platform/checked_array.h"

namespace veltrum {

/// " *****", written for a code beyond its name table.
const std::string& InvalidCodeText();

/// Russian or English text by RusConclusion (the Russian from UTF-8 source into code page 1251).
std::string ConclusionText(std::string_view ru, std::string_view en);

/// The labels of the angle and shape columns 15..21.
const CheckedArray<std::string, 15, 21>& AngleParamNames();
/// The operators 1..5: " < ", " <= ", " > ", " >= ", " отл".
const CheckedArray<std::string, 1, 5>& OperatorTexts();
/// The words before the listed values of Relation 1, 2, 3: " ", " не ", " или ".
const CheckedArray<std::string, 1, 3>& RelationWords();
/// The words of the lead scopes 1..11.
const CheckedArray<std::string, 1, 11>& ScopeNames();
/// The ECG of a presence condition: 0 earlier, 1 current.
const CheckedArray<std::string, 0, 1>& EcgWhichNames();
/// The presence kinds 0..3 of a presence condition.
const CheckedArray<std::string, 0, 3>& PresenceKindNames();

/// The label of feature f (1..49) in a feature line, with its blanks; empty outside 1..49.
std::string FeatureLabel(int f);
/// The name of value v of feature f as a rule lists it, or, with actual set, as the measurement
/// record holds it (feature 49 then reads "v:1" from 2 on).
std::string FeatureValueText(int f, int v, bool actual);

/// The name of a column: " *****" outside 1..44.
std::string RuleParamText(int col);
/// An operator after column col: " ниже " / " below " for the ST shift tested from below.
std::string RuleOperatorText(int col, int op);
/// A limit of column col with its unit.
std::string RuleUnitText(int col, double x);
/// The leads of a condition line: for the at-least scopes the leads found (LastFoundLeads, set by the
/// caller), for the scopes 2 to 5 and 9 the scope words and the shown leads; nothing for scopes 0, 1.
std::string RuleLeadScopeText(int type, int used, int scope, const RuleLeads& shownLeads, int needCount);

}  // namespace veltrum
