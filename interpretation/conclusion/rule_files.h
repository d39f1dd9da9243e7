#pragma once
// Record layouts of the rule-base folder, byte for byte: typed files of fixed-size records without a
// header, little-endian. SmallInt fields are int16_t, Byte fields uint8_t, 6-byte reals are held as
// double (interpretation/conclusion/real48.h), string[n] as FixedString<n> in code page 1251. List fields keep
// the 1-based index of the rule files; 2-D fields are stored with the first index outer.
// Each record lists its fields once with their offsets (Layout); Encode and Decode walk that list.
// Areas the system never reads are kept as raw bytes so that a record decodes and encodes unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/checked_array.h"
#include "platform/fixed_string.h"

namespace veltrum {

using RuleLeads = CheckedArray<std::int16_t, 1, 12>;  ///< lead numbers, the list ending at the first entry <= 0

/// Condition type 1, us1.dta: a test on a coded finding.
struct FeatureCondRec {
  static constexpr std::size_t kSize = 70;
  std::int16_t Num = 0;
  std::int16_t Ecg = 0;      ///< 1..14 current ECG (statics), 15 earlier ECG (dynamics)
  std::int16_t Used = 0;
  std::int16_t Feature = 0;  ///< 1..15 TP[lead][f], 16..49 Tp0[f - 15]
  CheckedArray<std::int16_t, 1, 4> Values{};
  std::int16_t Relation = 0;  ///< 1 is one of, 2 none of, 3 as 1 (worded as an alternative)
  std::int16_t Scope = 0;
  std::int16_t NeedCount = 0;
  RuleLeads ShownLeads{};
  RuleLeads EvalLeads{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Ecg); io(4, s.Used); io(6, s.Feature); io(8, s.Values); io(16, s.Relation);
    io(18, s.Scope); io(20, s.NeedCount); io(22, s.ShownLeads); io(46, s.EvalLeads);
  }
  void Encode(std::uint8_t* b) const;
  static FeatureCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const FeatureCondRec&, const FeatureCondRec&) = default;
};

/// Condition type 2, us2.dta: a column of TC against a limit.
struct ValueCondRec {
  static constexpr std::size_t kSize = 74;
  std::int16_t Num = 0;
  std::int16_t Ecg = 0;
  std::int16_t Used = 0;
  std::int16_t Column = 0;  ///< 1..44
  std::int16_t Op = 0;      ///< 1 <, 2 <=, 3 >, 4 >=, 5 differs by at least
  double Limit = 0;
  double Margin = 0;  ///< added to the limit
  std::int16_t Scope = 0;
  std::int16_t NeedCount = 0;
  RuleLeads ShownLeads{};
  RuleLeads EvalLeads{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Ecg); io(4, s.Used); io(6, s.Column); io(8, s.Op); io(10, s.Limit); io(16, s.Margin);
    io(22, s.Scope); io(24, s.NeedCount); io(26, s.ShownLeads); io(50, s.EvalLeads);
  }
  void Encode(std::uint8_t* b) const;
  static ValueCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const ValueCondRec&, const ValueCondRec&) = default;
};

/// Condition type 3, us3.dta (two columns of one lead), and type 9, ud9.dta (ColumnA of the current
/// ECG against ColumnB of the earlier one, 0 = the same column).
struct ColumnCondRec {
  static constexpr std::size_t kSize = 78;
  std::int16_t Num = 0;
  std::int16_t Ecg = 0;
  std::int16_t Used = 0;
  std::int16_t ColumnA = 0;
  std::int16_t ColumnB = 0;
  std::int16_t Form = 0;  ///< 1 difference, 2 ratio, 3 sum, 4 weighted difference
  std::int16_t Op = 0;
  double Limit = 0;  ///< forms 2 and 4: the divisor or weight
  double Margin = 0;
  std::int16_t Scope = 0;
  std::int16_t NeedCount = 0;
  RuleLeads ShownLeads{};
  RuleLeads EvalLeads{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Ecg); io(4, s.Used); io(6, s.ColumnA); io(8, s.ColumnB); io(10, s.Form); io(12, s.Op);
    io(14, s.Limit); io(20, s.Margin); io(26, s.Scope); io(28, s.NeedCount); io(30, s.ShownLeads);
    io(54, s.EvalLeads);
  }
  void Encode(std::uint8_t* b) const;
  static ColumnCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const ColumnCondRec&, const ColumnCondRec&) = default;
};
using DynamicsCondRec = ColumnCondRec;

/// Condition type 4, us4.dta: two columns of two named rows of the current ECG.
struct LeadPairCondRec {
  static constexpr std::size_t kSize = 30;
  std::int16_t Num = 0;
  std::int16_t Ecg = 0;  ///< not read
  std::int16_t Used = 0;
  std::int16_t ColumnA = 0;
  std::int16_t ColumnB = 0;
  std::int16_t Form = 0;
  std::int16_t Op = 0;
  double Limit = 0;
  double Margin = 0;
  std::int16_t LeadA = 0;  ///< row of TC for ColumnA, 0 = whole ECG
  std::int16_t LeadB = 0;
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Ecg); io(4, s.Used); io(6, s.ColumnA); io(8, s.ColumnB); io(10, s.Form); io(12, s.Op);
    io(14, s.Limit); io(20, s.Margin); io(26, s.LeadA); io(28, s.LeadB);
  }
  void Encode(std::uint8_t* b) const;
  static LeadPairCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const LeadPairCondRec&, const LeadPairCondRec&) = default;
};

/// Condition type 5, us5.dta (statics) and ud5.dta (dynamics): up to five sub-conditions combined.
struct CompoundCondRec {
  static constexpr std::size_t kSize = 172;
  std::int16_t Num = 0;
  std::int16_t Ecg = 0;   ///< not read
  std::int16_t Used = 0;  ///< 1 used by a program, 2 not to be printed (markers)
  CheckedArray<std::int16_t, 1, 5> SubTypes{};
  CheckedArray<std::int16_t, 1, 5> SubNums{};
  CheckedArray<std::int16_t, 1, 5> SubNot{};
  std::int16_t Combine = 0;  ///< 1, 3 AND; 2, 4 OR; 5 strong/weak; other AND
  std::int16_t Scope = 0;
  std::int16_t NeedCount = 0;
  RuleLeads ShownLeads{};
  RuleLeads EvalLeads{};
  FixedString<40> NameRu;
  FixedString<40> NameEn;
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Ecg); io(4, s.Used); io(6, s.SubTypes); io(16, s.SubNums); io(26, s.SubNot);
    io(36, s.Combine); io(38, s.Scope); io(40, s.NeedCount); io(42, s.ShownLeads); io(66, s.EvalLeads);
    io(90, s.NameRu); io(131, s.NameEn);
  }
  void Encode(std::uint8_t* b) const;
  static CompoundCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const CompoundCondRec&, const CompoundCondRec&) = default;
};

/// Condition type 6, us6.dta and ud6.dta: at least NeedCount of up to sixteen conditions hold.
struct CountCondRec {
  static constexpr std::size_t kSize = 153;
  std::int16_t Num = 0;
  std::int16_t NeedCount = 0;
  std::int16_t Used = 0;
  FixedString<80> Title;  ///< kept, not read
  std::int16_t Zone = 0;  ///< kept, not read
  CheckedArray<std::int16_t, 1, 16> Types{};  ///< an entry <= 0 is skipped
  CheckedArray<std::int16_t, 1, 16> Nums{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.NeedCount); io(4, s.Used); io(6, s.Title); io(87, s.Zone); io(89, s.Types);
    io(121, s.Nums);
  }
  void Encode(std::uint8_t* b) const;
  static CountCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const CountCondRec&, const CountCondRec&) = default;
};

/// Condition type 7, us7.dta: a conclusion statement; its number is the stored result code.
struct StatementRec {
  static constexpr std::size_t kSize = 783;
  std::int16_t Num = 0;
  FixedString<80> PhraseRu;  ///< one blank marks an unused record
  FixedString<10> ShortRu;
  FixedString<80> PhraseEn;
  FixedString<10> ShortEn;
  FixedString<40> Qualifier;
  std::uint8_t Urgency = 0;  ///< 0 not abnormal, 1..5 urgency, 6 recommendation
  std::uint8_t Mark = 0;     ///< 1 never above the weak levels, 2 dynamics statement
  std::uint8_t Explain = 0;  ///< 1 = print the conditions that made it hold
  CheckedArray<std::uint8_t, 1, 4> AttachedRefs{};
  CheckedArray<std::int16_t, 1, 15> ExclTypes{};
  CheckedArray<std::int16_t, 1, 15> ExclNums{};
  CheckedArray<std::uint8_t, 1, 15> ExclSoft{};
  CheckedArray<std::int16_t, 1, 8> PartTypes{};
  CheckedArray<std::int16_t, 1, 8> PartNums{};
  CheckedArray<std::uint8_t, 1, 8> PartWeak{};
  CheckedArray<std::int16_t, 1, 8> PartZones{};
  CheckedArray2<std::int16_t, 1, 8, 1, 10> PartExcTypes{};
  CheckedArray2<std::int16_t, 1, 8, 1, 10> PartExcNums{};
  CheckedArray2<std::uint8_t, 1, 8, 1, 10> PartExcSoft{};
  std::array<std::uint8_t, 10> Spare765{};  ///< not read
  std::int16_t PartOfReport = 0;            ///< findings section
  std::int16_t Group = 0;
  std::array<std::uint8_t, 4> Spare779{};  ///< not read
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.PhraseRu); io(83, s.ShortRu); io(94, s.PhraseEn); io(175, s.ShortEn);
    io(186, s.Qualifier); io(227, s.Urgency); io(228, s.Mark); io(229, s.Explain); io(230, s.AttachedRefs);
    io(234, s.ExclTypes); io(264, s.ExclNums); io(294, s.ExclSoft); io(309, s.PartTypes); io(325, s.PartNums);
    io(341, s.PartWeak); io(349, s.PartZones); io(365, s.PartExcTypes); io(525, s.PartExcNums);
    io(685, s.PartExcSoft); io(765, s.Spare765); io(775, s.PartOfReport); io(777, s.Group); io(779, s.Spare779);
  }
  void Encode(std::uint8_t* b) const;
  static StatementRec Decode(const std::uint8_t* b);
  friend bool operator==(const StatementRec&, const StatementRec&) = default;
};

/// us8.dta: texts attached before or after a statement's phrase, each side valid when its references hold.
struct StatementRefRec {
  static constexpr std::size_t kSize = 206;
  std::int16_t Num = 0;
  std::int16_t Placement = 0;  ///< 1 after the phrase, 2 before it, <= 0 unused
  std::int16_t RefKind = 0;    ///< 0 conclusion writer, 1 dynamics writer
  CheckedArray<FixedString<40>, 1, 2> SideRu{};
  CheckedArray<FixedString<40>, 1, 2> SideEn{};
  CheckedArray2<std::int16_t, 1, 2, 1, 3> RefTypes{};  ///< [side][i], 0 = unused
  CheckedArray2<std::int16_t, 1, 2, 1, 3> RefNums{};
  CheckedArray2<std::int16_t, 1, 2, 1, 3> RefNeed{};  ///< 0 must hold, 1 must not hold, other no requirement
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Placement); io(4, s.RefKind); io(6, s.SideRu); io(88, s.SideEn); io(170, s.RefTypes);
    io(182, s.RefNums); io(194, s.RefNeed);
  }
  void Encode(std::uint8_t* b) const;
  static StatementRefRec Decode(const std::uint8_t* b);
  friend bool operator==(const StatementRefRec&, const StatementRefRec&) = default;
};

/// Condition type 10, ud10.dta: presence of statements in the current or earlier ECG.
struct PresenceCondRec {
  static constexpr std::size_t kSize = 42;
  std::int16_t Num = 0;
  std::int16_t Used = 0;
  CheckedArray<std::int16_t, 1, 10> StatementNums{};  ///< entry 1 = 0 marks an empty record
  std::uint8_t WhichEcg = 0;                           ///< 0 earlier ECG, 1 current ECG
  std::uint8_t UseZones = 0;                           ///< 0 = zones not considered
  std::int16_t Presence = 0;  ///< 0 absent, 1 present, 2 absent or excluded, 3 present or excluded
  CheckedArray<std::int16_t, 1, 7> Zones{};  ///< the list ending at the first 0
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Used); io(4, s.StatementNums); io(24, s.WhichEcg); io(25, s.UseZones);
    io(26, s.Presence); io(28, s.Zones);
  }
  void Encode(std::uint8_t* b) const;
  static PresenceCondRec Decode(const std::uint8_t* b);
  friend bool operator==(const PresenceCondRec&, const PresenceCondRec&) = default;
};

/// ud91.dta, four records: a quantity-change remark of the dynamics. Words 2..5 are statement numbers,
/// words 6, 7 condition types and words 8, 9 their record numbers (increase, decrease).
struct DynamicsRemarkRec {
  static constexpr std::size_t kSize = 180;
  std::int16_t Num = 0;
  FixedString<159> Text;
  CheckedArray<std::int16_t, 1, 9> Words{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Num); io(2, s.Text); io(162, s.Words);
  }
  void Encode(std::uint8_t* b) const;
  static DynamicsRemarkRec Decode(const std::uint8_t* b);
  friend bool operator==(const DynamicsRemarkRec&, const DynamicsRemarkRec&) = default;
};

constexpr int DynamicsTableSize = 52;

/// ud92.dta, one record: the appearance and disappearance entries of the dynamics, as columns.
struct DynamicsTableRec {
  static constexpr std::size_t kSize = 2288;
  CheckedArray<std::int16_t, 1, DynamicsTableSize> Statement{};  ///< <= 0: the entry is empty
  CheckedArray<std::int16_t, 1, DynamicsTableSize> GateMode{};   ///< 0 used when the gate holds, 1 when not
  CheckedArray<std::int16_t, 1, DynamicsTableSize> GateType{};
  CheckedArray<std::int16_t, 1, DynamicsTableSize> GateNum{};
  CheckedArray2<std::int16_t, 1, DynamicsTableSize, 1, 6> Values{};   ///< places 2, 3 appearance; 5, 6 disappearance
  CheckedArray2<std::int16_t, 1, DynamicsTableSize, 1, 4> SubTypes{};
  CheckedArray2<std::int16_t, 1, DynamicsTableSize, 1, 4> SubNums{};
  CheckedArray2<std::int16_t, 1, DynamicsTableSize, 1, 4> SubNot{};  ///< 1 inverts
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Statement); io(104, s.GateMode); io(208, s.GateType); io(312, s.GateNum); io(416, s.Values);
    io(1040, s.SubTypes); io(1456, s.SubNums); io(1872, s.SubNot);
  }
  void Encode(std::uint8_t* b) const;
  static DynamicsTableRec Decode(const std::uint8_t* b);
  friend bool operator==(const DynamicsTableRec&, const DynamicsTableRec&) = default;
};

constexpr int StatementCapacity = 115;
constexpr int GroupCapacity = 45;

/// usp.dta, one record: the print order and the statement groups.
struct StatementGroupsRec {
  static constexpr std::size_t kSize = 3115;
  CheckedArray<std::int16_t, 1, StatementCapacity> PrintOrder{};  ///< ends at the first entry <= 0
  CheckedArray<FixedString<40>, 1, GroupCapacity> GroupNames{};
  std::array<std::uint8_t, 90> Spare2075{};  ///< not read
  CheckedArray2<std::int16_t, 1, GroupCapacity, 1, 8> GroupMembers{};
  CheckedArray<std::int16_t, 1, StatementCapacity> StatementGroup{};  ///< 0 = none
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.PrintOrder); io(230, s.GroupNames); io(2075, s.Spare2075); io(2165, s.GroupMembers);
    io(2885, s.StatementGroup);
  }
  void Encode(std::uint8_t* b) const;
  static StatementGroupsRec Decode(const std::uint8_t* b);
  friend bool operator==(const StatementGroupsRec&, const StatementGroupsRec&) = default;
};

constexpr int ProgramLength = 1000;

/// us0.dta and ud0.dta, one record: a rule program. 0 ends it; -t switches the current type to t;
/// k > 0 evaluates record k of the current type (5 at the start).
struct RuleProgramRec {
  static constexpr std::size_t kSize = 2000;
  CheckedArray<std::int16_t, 1, ProgramLength> Entries{};
  template <class Self, class Io>
  static void Layout(Self& s, Io& io) {
    io(0, s.Entries);
  }
  void Encode(std::uint8_t* b) const;
  static RuleProgramRec Decode(const std::uint8_t* b);
  friend bool operator==(const RuleProgramRec&, const RuleProgramRec&) = default;
};

/// Stored size of one field of a rule record.
template <class T>
struct RuleFieldSize;
template <>
struct RuleFieldSize<std::int16_t> { static constexpr std::size_t value = 2; };
template <>
struct RuleFieldSize<std::uint8_t> { static constexpr std::size_t value = 1; };
template <>
struct RuleFieldSize<double> { static constexpr std::size_t value = 6; };  // a 6-byte real
template <int N>
struct RuleFieldSize<FixedString<N>> { static constexpr std::size_t value = N + 1; };
template <std::size_t N>
struct RuleFieldSize<std::array<std::uint8_t, N>> { static constexpr std::size_t value = N; };
template <class T, int Lo, int Hi>
struct RuleFieldSize<CheckedArray<T, Lo, Hi>> {
  static constexpr std::size_t value = static_cast<std::size_t>(Hi - Lo + 1) * RuleFieldSize<T>::value;
};

/// Counts, for every byte of a record, the fields of its layout that cover it.
template <std::size_t Size>
struct RuleLayoutMarker {
  std::array<int, Size> cover{};
  template <class T>
  void operator()(std::size_t off, const T&) {
    for (std::size_t i = 0; i < RuleFieldSize<T>::value; ++i) ++cover[off + i < Size ? off + i : 0];
  }
};

/// For every byte of a record, how many fields of its layout cover it; a field reaching past the end
/// counts on byte 0. The layout tests show with it that the fields tile the record exactly.
template <class R>
std::array<int, R::kSize> RuleLayoutCoverage() {
  RuleLayoutMarker<R::kSize> marker;
  const R r{};
  R::Layout(r, marker);
  return marker.cover;
}

/// File names of the rule-base folder, in their usual spelling (resolved without regard to case).
namespace rulefiles {
inline constexpr std::string_view kUs0 = "us0.dta", kUs1 = "us1.dta", kUs2 = "us2.dta", kUs3 = "us3.dta",
                                  kUs4 = "us4.dta", kUs5 = "us5.dta", kUs6 = "us6.dta", kUs7 = "us7.dta",
                                  kUs8 = "us8.dta", kUsp = "usp.dta", kUd0 = "ud0.dta", kUd5 = "ud5.dta",
                                  kUd6 = "ud6.dta", kUd9 = "ud9.dta", kUd10 = "ud10.dta", kUd91 = "ud91.dta",
                                  kUd92 = "ud92.dta", kUss = "uss.tmp", kUsd = "usd.tmp";
}  // namespace rulefiles

}  // namespace veltrum
