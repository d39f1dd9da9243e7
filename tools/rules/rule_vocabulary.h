#pragma once
// The words of the rule source shared by the compiler and the decompiler: the kinds of records with
// their condition type, table capacity and the numbers the conclusion and dynamics writers read by
// number (reserved: such a record needs a fixed_role text), and the names of the coded fields.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrum::rules {

/// One table of the rule base.
enum class Kind { Feature, Value, Column, LeadPair, Compound, DynCompound, Count, DynCount, Statement, Text,
                  Change, Presence };
inline constexpr Kind kAllKinds[] = {Kind::Feature, Kind::Value,    Kind::Column,    Kind::LeadPair,
                                     Kind::Compound, Kind::DynCompound, Kind::Count, Kind::DynCount,
                                     Kind::Statement, Kind::Text,  Kind::Change,   Kind::Presence};

struct KindInfo {
  Kind kind;
  int type;                 ///< condition type (7 statements, 0 attached texts)
  int capacity;             ///< records the table holds
  std::string_view word;    ///< the kind's word in the source's "type" key and in the name map
  bool dynamics;            ///< a table of the dynamics (ud5.dta, ud6.dta)
};
const KindInfo& Info(Kind k);
/// The kind of a "type" word of a condition (feature, value, column, lead_pair, compound, count,
/// change, presence), before the statics/dynamics set is applied.
std::optional<Kind> KindOfWord(std::string_view word);
/// The kind of a name-map word (the source words plus dyn_compound, dyn_count, statement, text).
std::optional<Kind> KindOfMapWord(std::string_view word);

/// True when the writers read record k of this kind by its number.
bool IsReserved(Kind k, int num);
/// The statement record that always stays an empty dummy (the recommendations skip the last record).
constexpr int kDummyStatement = 115;

/// A word table of a coded field: entry i names value i.
struct WordTable {
  std::vector<std::pair<std::string_view, int>> words;
  std::optional<int> Find(std::string_view word) const;
  /// The word of a value; empty when there is none.
  std::string_view Word(int value) const;
};
const WordTable& Operators();    ///< "<" 1, "<=" 2, ">" 3, ">=" 4, "differs" 5
const WordTable& Forms();        ///< difference 1, ratio 2, sum 3, weighted 4
const WordTable& Relations();    ///< is 1, not 2, or 3
const WordTable& Combines();     ///< and 1, or 2, and_all 3, or_all 4, strong 5
const WordTable& Zones();        ///< anterior 1 .. posterior 7, in the order of the zone words
const WordTable& PresenceModes();  ///< absent 0, present 1, absent_or_excluded 2, present_or_excluded 3
const WordTable& Marks();        ///< none 0, weak_only 1, dynamics 2
const WordTable& Placements();   ///< after 1, before 2
const WordTable& GateModes();    ///< holds 0, fails 1, ignore 2

}  // namespace veltrum::rules
