/*
 * Turns the words of the rule source into the integer codes of the rule base and back, and tells
 * which record numbers are reserved. Kind properties sit in one array indexed by the enum value,
 * while the coded fields have word tables built on first call and returned by reference. Lookups
 * are linear scans of constant data, so no call changes the result of another.
 */
#include "tools/rules/rule_vocabulary.h"

#include <algorithm>
#include <array>

namespace veltrum::rules {
namespace {

// Rows must stand in the order of the Kind enumerators, because Info uses the enum value as the
// index: Kind::Count is 6 and reads the seventh row. Types repeat between a static kind and its
// dyn_ partner, so a type alone does not identify a row.
constexpr std::array<KindInfo, 12> kKinds = {{
    {Kind::Feature, 1, 200, "feature", false},
    {Kind::Value, 2, 360, "value", false},
    {Kind::Column, 3, 105, "column", false},
    {Kind::LeadPair, 4, 90, "lead_pair", false},
    {Kind::Compound, 5, 900, "compound", false},
    {Kind::DynCompound, 5, 900, "dyn_compound", true},
    {Kind::Count, 6, 90, "count", false},
    {Kind::DynCount, 6, 90, "dyn_count", true},
    {Kind::Statement, 7, 115, "statement", false},
    {Kind::Text, 0, 40, "text", false},
    {Kind::Change, 9, 120, "change", true},
    {Kind::Presence, 10, 75, "presence", true},
}};

struct Range {
  int from, to;
};

// The numbers the conclusion writer, the phrase writer and the dynamics writer read by number.
constexpr Range kStatementsReserved[] = {{1, 1},   {3, 3},   {6, 7},   {11, 11}, {13, 14}, {16, 16},
                                         {18, 19}, {23, 29}, {33, 33}, {35, 35}, {44, 46}, {48, 49},
                                         {53, 55}, {57, 58}, {60, 60}, {62, 65}, {67, 68}, {74, 76},
                                         {81, 81}, {84, 92}, {98, 98}, {100, 101}, {103, 103}, {107, 107},
                                         {109, 111}, {114, 114}};
constexpr Range kFeatureReserved[] = {{9, 9}, {72, 72}, {103, 103}};
constexpr Range kValueReserved[] = {{15, 15},   {153, 153}, {179, 179}, {238, 241}, {244, 246},
                                    {263, 263}, {280, 280}, {344, 345}};
constexpr Range kCompoundReserved[] = {{26, 26}, {644, 644}, {722, 722}, {751, 752}};
constexpr Range kCountReserved[] = {{3, 3}, {6, 6}};
constexpr Range kPresenceReserved[] = {{23, 23}, {50, 50}};

// Both ends are inclusive, which is why a single number is written as {n, n}.
bool InRanges(std::span<const Range> ranges, int n) {
  return std::any_of(ranges.begin(), ranges.end(), [n](const Range& r) { return n >= r.from && n <= r.to; });
}

}  // namespace

const KindInfo& Info(Kind k) { return kKinds[static_cast<std::size_t>(k)]; }

// The four kinds skipped here give nullopt even though their words are in the table; KindOfMapWord
// accepts them.
std::optional<Kind> KindOfWord(std::string_view word) {
  for (const KindInfo& i : kKinds)
    if (i.word == word && i.kind != Kind::DynCompound && i.kind != Kind::DynCount && i.kind != Kind::Statement &&
        i.kind != Kind::Text)
      return i.kind;
  return std::nullopt;
}

std::optional<Kind> KindOfMapWord(std::string_view word) {
  for (const KindInfo& i : kKinds)
    if (i.word == word) return i.kind;
  return std::nullopt;
}

// A dynamics kind shares the ranges of its static partner. Statement 115 lies outside the ranges
// and is tested separately, and kinds without a case have no reserved numbers. For example, Value
// 239 is reserved through {238, 241}, while Value 242 is not.
bool IsReserved(Kind k, int n) {
  switch (k) {
    case Kind::Statement: return n == kDummyStatement || InRanges(kStatementsReserved, n);
    case Kind::Feature: return InRanges(kFeatureReserved, n);
    case Kind::Value: return InRanges(kValueReserved, n);
    case Kind::Compound:
    case Kind::DynCompound: return InRanges(kCompoundReserved, n);
    case Kind::Count:
    case Kind::DynCount: return InRanges(kCountReserved, n);
    case Kind::Presence: return InRanges(kPresenceReserved, n);
    default: return false;
  }
}

// The match is exact and case-sensitive: "Ratio" does not find "ratio".
std::optional<int> WordTable::Find(std::string_view word) const {
  for (const auto& [w, v] : words)
    if (w == word) return v;
  return std::nullopt;
}

std::string_view WordTable::Word(int value) const {
  for (const auto& [w, v] : words)
    if (v == value) return w;
  return {};
}

const WordTable& Operators() {
  static const WordTable t{{{"<", 1}, {"<=", 2}, {">", 3}, {">=", 4}, {"differs", 5}}};
  return t;
}
const WordTable& Forms() {
  static const WordTable t{{{"difference", 1}, {"ratio", 2}, {"sum", 3}, {"weighted", 4}}};
  return t;
}
const WordTable& Relations() {
  static const WordTable t{{{"is", 1}, {"not", 2}, {"or", 3}}};
  return t;
}
const WordTable& Combines() {
  static const WordTable t{{{"and", 1}, {"or", 2}, {"and_all", 3}, {"or_all", 4}, {"strong", 5}}};
  return t;
}
const WordTable& Zones() {
  static const WordTable t{{{"anterior", 1}, {"inferior", 2}, {"septal", 3}, {"apical", 4}, {"lateral", 5},
                            {"high_anterior", 6}, {"posterior", 7}}};
  return t;
}
const WordTable& PresenceModes() {
  // Numbering starts at 0 here, so 0 is a real value and Word(0) gives "absent"; in Operators,
  // which starts at 1, Word(0) is empty.
  static const WordTable t{{{"absent", 0}, {"present", 1}, {"absent_or_excluded", 2}, {"present_or_excluded", 3}}};
  return t;
}
const WordTable& Marks() {
  static const WordTable t{{{"none", 0}, {"weak_only", 1}, {"dynamics", 2}}};
  return t;
}
const WordTable& Placements() {
  static const WordTable t{{{"after", 1}, {"before", 2}}};
  return t;
}
const WordTable& GateModes() {
  static const WordTable t{{{"holds", 0}, {"fails", 1}, {"ignore", 2}}};
  return t;
}

}  // namespace veltrum::rules
