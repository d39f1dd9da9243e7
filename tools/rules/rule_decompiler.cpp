#include "tools/rules/rule_decompiler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "interpretation/analysis/meas_columns.h"
#include "interpretation/conclusion/real48.h"
#include "platform/codepage.h"
#include "tools/rules/lead_scope.h"
#include "tools/rules/rule_compiler.h"
#include "tools/rules/rule_program.h"

namespace veltrum::rules {
namespace {

// Phrases and names in the rule tables are Windows-1251, while the YAML is UTF-8. The diagnosis
// texts use code page 866 and must not go through here.
template <int N>
std::string Utf(const FixedString<N>& s) {
  return codepage::Ansi1251ToUtf8(s.Str());
}

// Builds a double-quoted YAML scalar. Quotes and backslashes get a backslash, control bytes become
// hex escapes (a tab gives \x09), and bytes from 0x80 up pass unchanged so that UTF-8 letters
// survive.
std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    // Without the unsigned cast, a platform with signed char would see Cyrillic bytes as negative
    // and escape them as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A name as a plain scalar when it is safe in flow lists, else quoted.
std::string Plain(const std::string& s) {
  // A leading digit or minus forces quotes, since YAML could read such a name as a number or a
  // list item. The empty string is tested first, which also keeps s[0] valid.
  const bool safe = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
  }) && !std::isdigit(static_cast<unsigned char>(s[0])) && s[0] != '-';
  return safe ? s : Quote(s);
}

// The shortest decimal that gives back the same 6-byte real: plain decimals where they stay short,
// else the exponent form.
std::string Real(double v) {
  // Candidates are compared after encoding, not as doubles, because the 6-byte form holds fewer
  // bits. For 0.1 the loop tries "0", which encodes differently, and then returns "0.1".
  const auto want = EncodeReal48(v);
  // Fixed notation of the largest double takes 309 digits before the point, so with a sign, a
  // point and 12 decimals it still fits.
  char buf[400];
  for (int p = 0; p <= 12; ++p) {
    std::snprintf(buf, sizeof buf, "%.*f", p, v);
    if (EncodeReal48(std::strtod(buf, nullptr)) == want) return buf;
  }
  // Reached by values too small for 12 decimals: 1.5e-20 prints as zeros above and is found here
  // with two significant digits. Seventeen digits restore a finite double exactly, so the search
  // ends by then.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (EncodeReal48(std::strtod(buf, nullptr)) == want) return buf;
  }
  return buf;
}

// Reads a list stored in a fixed array whose end is marked by the first zero or negative entry. 3,
// 5, 0, 7 gives 3, 5: what follows the end mark is dropped.
template <class A>
std::vector<int> UntilNotPositive(const A& a) {
  std::vector<int> out;
  for (const auto v : a) {
    if (v <= 0) break;
    out.push_back(v);
  }
  return out;
}

// The tables with every record carrying its own number: the writers below name a record by the
// number it carries, and a damaged file carries any number (a name-map lookup or a per-statement table
// would be read outside its range).
std::unique_ptr<RuleBase> Numbered(const RuleBase& in) {
  // Works on a copy, so the caller's tables keep the numbers they came with. Records are indexed
  // from 1, and the index becomes the number.
  auto rb = std::make_unique<RuleBase>(in);
  auto number = [](auto& t) {
    for (int k = 1; k <= t.Count; ++k) t[k].Num = static_cast<std::int16_t>(k);
  };
  number(rb->FeatureConds);
  number(rb->ValueConds);
  number(rb->ColumnConds);
  number(rb->LeadPairConds);
  number(rb->CompoundConds);
  number(rb->DynCompoundConds);
  number(rb->CountConds);
  number(rb->DynCountConds);
  number(rb->Statements);
  number(rb->StatementRefs);
  number(rb->DynamicsConds);
  number(rb->PresenceConds);
  number(rb->DynamicsRemarks);
  return rb;
}

// Writes one set of tables as YAML text. It keeps a reference to the CompiledRules it is given,
// which must outlive it, and c.rules must not be null.
class Decompiler {
 public:
  explicit Decompiler(const CompiledRules& c) : c_(c), own_(Numbered(*c.rules)), rb_(*own_) {}

  // The source; with the programs written as names (form 1) or raw entries (form 2), or not (0).
  std::string Build(int staticForm, int dynamicForm) {
    // Build may run several times on one object with different program forms, so the text, the
    // notes and everything Prepare fills start empty each time.
    out_.clear();
    notes_.clear();
    Prepare();
    out_ += "# Rule base source (decompiled)\n";
    Conditions();
    Statements();
    Texts();
    PrintOrder();
    Groups();
    Remarks();
    DynamicsTable();
    Program("program", rb_.StaticProgram, false, staticForm);
    Program("dynamics_program", rb_.DynamicProgram, true, dynamicForm);
    Diagnoses();
    return out_;
  }

  // The notes belong to the latest Build; an earlier build's notes are gone.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  // ---- Names and which records are written.
  template <class Rec, int Cap>
  void Collect(Kind k, const RuleTable<Rec, Cap>& t) {
    // Leaves out a record only if it has no name, was not marked as referenced and equals the gap
    // record, since the compiler fills gaps with that same record. Needs referenced_ to be
    // complete.
    for (int n = 1; n <= t.Count; ++n) {
      const bool named = c_.names.count({k, n}) > 0;
      if (!named && !referenced_.count({k, n}) && std::get<Rec>(GapRecord(k, n)) == t[n]) continue;
      written_.insert({k, n});
    }
  }

  // The steps depend on each other: the programs give dynStatement_, which CollectReferences needs
  // to choose the static or dynamic table; the references decide what Collect keeps; and the names
  // are given to the kept records.
  void Prepare() {
    written_.clear();
    referenced_.clear();
    taken_.clear();
    names_.clear();
    evaluated_.clear();
    dynStatement_.clear();
    for (const auto& [prog, dyn] : {std::pair{&rb_.StaticProgram, false}, std::pair{&rb_.DynamicProgram, true}}) {
      for (const ProgramStep& s : WalkProgram(*prog)) {
        // In a program step, type 7 is a statement and type 5 a compound; the remaining types are
        // taken as counts.
        const Kind k = s.type == 7 ? Kind::Statement : s.type == 5 ? (dyn ? Kind::DynCompound : Kind::Compound)
                                                                   : (dyn ? Kind::DynCount : Kind::Count);
        evaluated_.insert({k, s.num});
        // Remembered apart from evaluated_ because parts of type 5 and 6 in such a statement point
        // into the dynamic tables.
        if (k == Kind::Statement && dyn) dynStatement_.insert(s.num);
      }
    }
    CollectReferences();
    Collect(Kind::Feature, rb_.FeatureConds);
    Collect(Kind::Value, rb_.ValueConds);
    Collect(Kind::Column, rb_.ColumnConds);
    Collect(Kind::LeadPair, rb_.LeadPairConds);
    Collect(Kind::Compound, rb_.CompoundConds);
    Collect(Kind::DynCompound, rb_.DynCompoundConds);
    Collect(Kind::Count, rb_.CountConds);
    Collect(Kind::DynCount, rb_.DynCountConds);
    Collect(Kind::Statement, rb_.Statements);
    Collect(Kind::Text, rb_.StatementRefs);
    Collect(Kind::Change, rb_.DynamicsConds);
    Collect(Kind::Presence, rb_.PresenceConds);
    // One set of used names serves every kind, because a reference in the text is a bare name
    // without its kind.
    std::set<std::string> used;
    for (const auto& key : written_) {
      const auto m = c_.names.find(key);
      // An unnamed record is called by the word of its kind and its number. A name already in use
      // gets underscores until it is free: a second "abc" becomes "abc_".
      std::string n = m != c_.names.end() ? m->second.name : std::string(Info(key.first).word) + "_" + std::to_string(key.second);
      while (!used.insert(n).second) n += "_";
      names_[key] = n;
    }
  }

  // Only types 5 and 6 depend on dyn. Type 8 and numbers outside 1 to 10 also fall into the
  // default branch, so callers have to reject them themselves.
  static Kind KindOf(int type, bool dyn) {
    switch (type) {
      case 1: return Kind::Feature;
      case 2: return Kind::Value;
      case 3: return Kind::Column;
      case 4: return Kind::LeadPair;
      case 5: return dyn ? Kind::DynCompound : Kind::Compound;
      case 6: return dyn ? Kind::DynCount : Kind::Count;
      case 7: return Kind::Statement;
      case 9: return Kind::Change;
      default: return Kind::Presence;
    }
  }

  void Mark(int type, int num, bool dyn) {
    // The filter keeps KindOf from turning an empty or damaged type into a reference to a presence
    // condition.
    if (type >= 1 && type <= 10 && type != 8) referenced_.insert({KindOf(type, dyn), num});
  }

  // Every record some other record names, so that it is written even when it looks like a gap.
  void CollectReferences() {
    // The list of a compound ends at its first type that is not positive; entries after it do not
    // count as references.
    for (const auto& [t, dyn] : {std::pair{&rb_.CompoundConds, false}, std::pair{&rb_.DynCompoundConds, true}})
      for (int n = 1; n <= t->Count; ++n)
        for (int b = 1; b <= 5 && (*t)[n].SubTypes[b] > 0; ++b) Mark((*t)[n].SubTypes[b], (*t)[n].SubNums[b], dyn);
    // A count may have empty slots between used ones, so all 16 are visited and Mark skips the
    // empty ones.
    for (const auto& [t, dyn] : {std::pair{&rb_.CountConds, false}, std::pair{&rb_.DynCountConds, true}})
      for (int n = 1; n <= t->Count; ++n)
        for (int b = 1; b <= 16; ++b) Mark((*t)[n].Types[b], (*t)[n].Nums[b], dyn);
    for (int n = 1; n <= rb_.Statements.Count; ++n) {
      const StatementRec& s = rb_.Statements[n];
      const bool dyn = dynStatement_.count(n) > 0;
      // An empty part is skipped without ending the scan, because later parts can still be in use.
      // The exceptions of a part and the exclusions of the statement do end at the first empty
      // type.
      for (int i = 1; i <= 8; ++i) {
        if (s.PartTypes[i] <= 0) continue;
        Mark(s.PartTypes[i], s.PartNums[i], dyn);
        for (int j = 1; j <= 10 && s.PartExcTypes[i][j] > 0; ++j) Mark(s.PartExcTypes[i][j], s.PartExcNums[i][j], dyn);
      }
      for (int j = 1; j <= 15 && s.ExclTypes[j] > 0; ++j) Mark(s.ExclTypes[j], s.ExclNums[j], dyn);
      for (int a = 1; a <= 4; ++a)
        if (s.AttachedRefs[a] > 0) referenced_.insert({Kind::Text, s.AttachedRefs[a]});
    }
    for (int n = 1; n <= rb_.StatementRefs.Count; ++n)
      for (int side = 1; side <= 2; ++side)
        for (int i = 1; i <= 3; ++i)
          Mark(rb_.StatementRefs[n].RefTypes[side][i], rb_.StatementRefs[n].RefNums[side][i], rb_.StatementRefs[n].RefKind == 1);
  }

  // Gives the name to print for a type and number. A reference without a written record stays
  // recognisable by its numbers: type 5, number 12 gives missing_5_12.
  std::string RefName(int type, int num, bool dyn) {
    const Kind k = KindOf(type, dyn);
    const auto at = names_.find({k, num});
    // The type is checked as well as the lookup, since KindOf maps type 8 to presence: 8 with
    // number 3 must not print the name of presence condition 3.
    if (at != names_.end() && type >= 1 && type <= 10 && type != 8) return Plain(at->second);
    return "missing_" + std::to_string(type) + "_" + std::to_string(num);
  }
  std::string Name(Kind k, int n) {
    const auto at = names_.find({k, n});
    return at != names_.end() ? Plain(at->second) : std::string(Info(k).word) + "_" + std::to_string(n);
  }

  // ---- Output helpers.
  void Line(int indent, const std::string& text) { out_ += std::string(static_cast<std::size_t>(indent), ' ') + text + "\n"; }
  // Indent 4 lines the key up with the text after "- " of an item at indent 2, which makes it part
  // of that item's mapping.
  void Key(const std::string& key, const std::string& value) { Line(4, key + ": " + value); }

  // Numbers written only where the free pool would give another one.
  bool NeedsNum(Kind k, int n) {
    // Repeats the free-pool numbering: the next number is the lowest one neither reserved nor
    // taken in this kind. If none of them is reserved, records 1, 2 and 5 need no number for 1 and
    // 2, but 5 does, because 3 would be given. The call also takes n, so it must be made once per
    // record, in the order of the text.
    int next = 1;
    while (IsReserved(k, next) || taken_[k].count(next) > 0) ++next;
    taken_[k].insert(n);
    return n != next;
  }

  void Header(Kind k, int n, const char* type) {
    Line(2, "- name: " + Name(k, n));
    if (type != nullptr) Key("type", type);
    if (Info(k).dynamics && (k == Kind::DynCompound || k == Kind::DynCount)) Key("set", "dynamics");
    // Statements carry their number in every case, and the short circuit then skips NeedsNum, so
    // their numbers never enter taken_.
    if (k == Kind::Statement || NeedsNum(k, n)) Key("num", std::to_string(n));
    // A reserved number is printed with its role, from the name map if it has one, else with a
    // Russian placeholder saying that the role is not recorded.
    if (IsReserved(k, n)) {
      const auto m = c_.names.find({k, n});
      Key("fixed_role", Quote(m != c_.names.end() && !m->second.fixedRole.empty() ? m->second.fixedRole
                                                                                   : "номер, читаемый программой (роль не записана)"));
    }
  }

  template <class Rec>
  void Scope(const Rec& r) {
    // The note is the only trace of such a scope, because the fallback below clamps it: 12 is
    // written with the phrase for 10.
    if (r.Scope < 0 || r.Scope > 10) notes_.push_back("область " + std::to_string(r.Scope) + " записи " + std::to_string(r.Num) + " не выражается");
    const std::vector<int> shown = UntilNotPositive(r.ShownLeads), eval = UntilNotPositive(r.EvalLeads);
    // The phrase is parsed back at once to learn which count and lead lists it implies; the keys
    // below are then written only for fields where the record differs.
    std::string phrase = FormatLeadScope(r.Scope, r.NeedCount, shown, eval), error;
    auto derived = ParseLeadScope(phrase, error);
    // The record's lists may not suit its scope, so the phrase can fail to parse or parse as
    // another scope. A fixed phrase then carries the scope, and the keys below correct the count
    // and leads.
    if (!derived || derived->scope != r.Scope) {
      static const char* kFallback[] = {"ecg", "this lead", "first of I", "all", "I", "all but I", "at least 1 of all",
                                        "at least 1 of I", "at least 1 of all but I", "pair I, II", "at least 1 opposite"};
      // The table is indexed by scope. Each phrase must be accepted by ParseLeadScope, since
      // derived is dereferenced below without another test.
      phrase = kFallback[std::clamp<int>(r.Scope, 0, 10)];
      derived = ParseLeadScope(phrase, error);
    }
    if (phrase != "ecg") Key("scope", Quote(phrase));
    if (derived->need != r.NeedCount) Key("need", std::to_string(r.NeedCount));
    if (derived->shown != shown) Key("shown_leads", Quote(FormatLeadList(shown)));
    if (derived->eval != eval) Key("eval_leads", Quote(FormatLeadList(eval)));
  }

  // Writes a coded value by its word, or as a number when the table has no word for it. A value
  // equal to dflt is omitted; passing -1 makes codes from 0 up appear.
  void Word(const char* key, const WordTable& t, int v, int dflt) {
    if (v == dflt) return;
    const std::string_view w = t.Word(v);
    // The operator is quoted because a plain scalar starting with a sign such as > has its own
    // meaning in YAML.
    Key(key, w.empty() ? std::to_string(v) : (key == std::string("op") ? Quote(std::string(w)) : std::string(w)));
  }

  // The range test comes before the lookup, so a damaged column number is printed as a number and
  // not used as an index.
  static std::string Column(int c) { return c >= 1 && c <= 44 ? std::string(MeasColumn(c).name) : std::to_string(c); }
  static std::string Row(int lead) { return lead == 0 ? "ecg" : std::string(RuleLeadName(lead)); }

  // The default depends on the caller: 15 for dynamic compounds and 1 for the others. A dynamic
  // compound with 15 prints nothing, while one with 1 prints "current".
  void Ecg(int ecg, int dflt) {
    if (ecg != dflt) Key("ecg", ecg == 15 ? "earlier" : ecg == 1 ? "current" : std::to_string(ecg));
  }

  template <class Rec>
  void Used(Kind k, const Rec& r) {
    const bool program = k == Kind::Compound || k == Kind::DynCompound || k == Kind::Count || k == Kind::DynCount;
    // Compounds and counts run by a program are expected to have Used at 1, and other records at
    // 0. The key appears only when the stored value departs from that.
    const int derived = program && evaluated_.count({k, r.Num}) > 0 ? 1 : 0;
    if (r.Used != derived) Key("used", std::to_string(r.Used));
  }

  template <class Rec>
  void Comparison(const Rec& r) {
    // Some record types passed here may lack a Form field; the compile-time test lets them share
    // this method.
    if constexpr (requires { r.Form; }) Word("form", Forms(), r.Form, 1);
    Word("op", Operators(), r.Op, -1);
    Key("limit", Real(r.Limit));
    if (r.Margin != 0) Key("margin", Real(r.Margin));
  }

  // ---- Sections.
  void Conditions() {
    bool any = false;
    auto begin = [&] {
      if (!any) out_ += "conditions:\n";
      any = true;
    };
    // written_ is sorted by kind and then number, so within a kind the records reach NeedsNum in
    // rising order.
    for (const auto& [k, n] : written_) {
      if (k == Kind::Statement || k == Kind::Text) continue;
      begin();
      switch (k) {
        case Kind::Feature: Feature(rb_.FeatureConds[n]); break;
        case Kind::Value: Value(rb_.ValueConds[n]); break;
        case Kind::Column: Columns(Kind::Column, rb_.ColumnConds[n]); break;
        case Kind::Change: Columns(Kind::Change, rb_.DynamicsConds[n]); break;
        case Kind::LeadPair: LeadPair(rb_.LeadPairConds[n]); break;
        case Kind::Compound: Compound(Kind::Compound, rb_.CompoundConds[n]); break;
        case Kind::DynCompound: Compound(Kind::DynCompound, rb_.DynCompoundConds[n]); break;
        case Kind::Count: Count(Kind::Count, rb_.CountConds[n]); break;
        case Kind::DynCount: Count(Kind::DynCount, rb_.DynCountConds[n]); break;
        case Kind::Presence: Presence(rb_.PresenceConds[n]); break;
        default: break;
      }
    }
  }

  void Feature(const FeatureCondRec& r) {
    Header(Kind::Feature, r.Num, "feature");
    // The qualified call is needed because inside the class the plain name Feature means this
    // method.
    Key("feature", r.Feature >= 1 && r.Feature <= 49 ? std::string(veltrum::Feature(r.Feature).name) : std::to_string(r.Feature));
    std::string values;
    for (int v : UntilNotPositive(r.Values)) values += (values.empty() ? "" : ", ") + std::to_string(v);
    Key("values", "[" + values + "]");
    Word("relation", Relations(), r.Relation, 1);
    Scope(r);
    Ecg(r.Ecg, 1);
    Used(Kind::Feature, r);
  }

  void Value(const ValueCondRec& r) {
    Header(Kind::Value, r.Num, "value");
    Key("column", Column(r.Column));
    Comparison(r);
    Scope(r);
    Ecg(r.Ecg, 1);
    Used(Kind::Value, r);
  }

  void Columns(Kind k, const ColumnCondRec& r) {
    Header(k, r.Num, k == Kind::Change ? "change" : "column");
    Key("a", Column(r.ColumnA));
    // A change may do without a second column, so zero is left out there; a column condition
    // prints b even when it is zero.
    if (k == Kind::Column || r.ColumnB != 0) Key("b", Column(r.ColumnB));
    Comparison(r);
    Scope(r);
    Ecg(r.Ecg, 1);
    Used(k, r);
  }

  void LeadPair(const LeadPairCondRec& r) {
    Header(Kind::LeadPair, r.Num, "lead_pair");
    Key("a", Column(r.ColumnA));
    Key("lead_a", Row(r.LeadA));
    Key("b", Column(r.ColumnB));
    Key("lead_b", Row(r.LeadB));
    Comparison(r);
    Ecg(r.Ecg, 1);
    Used(Kind::LeadPair, r);
  }

  void Compound(Kind k, const CompoundCondRec& r) {
    const bool dyn = k == Kind::DynCompound;
    Header(k, r.Num, "compound");
    Word("combine", Combines(), r.Combine, 1);
    std::string of;
    for (int b = 1; b <= 5 && r.SubTypes[b] > 0; ++b)
      of += (of.empty() ? "" : ", ") + std::string(r.SubNot[b] > 0 ? "not " : "") + RefName(r.SubTypes[b], r.SubNums[b], dyn);
    Key("of", "[" + of + "]");
    Scope(r);
    if (!r.NameRu.Empty()) Key("name_ru", Quote(Utf(r.NameRu)));
    if (!r.NameEn.Empty()) Key("name_en", Quote(Utf(r.NameEn)));
    Ecg(r.Ecg, dyn ? 15 : 1);
    Used(k, r);
  }

  void Count(Kind k, const CountCondRec& r) {
    Header(k, r.Num, "count");
    Key("need", std::to_string(r.NeedCount));
    std::string of;
    // Empty slots are passed over and the list closes up: entries in slots 1 and 3 print as two
    // neighbours.
    for (int b = 1; b <= 16; ++b)
      if (r.Types[b] >= 1 && r.Types[b] <= 10) of += (of.empty() ? "" : ", ") + RefName(r.Types[b], r.Nums[b], k == Kind::DynCount);
    Key("of", "[" + of + "]");
    if (!r.Title.Empty()) Key("title", Quote(Utf(r.Title)));
    if (r.Zone != 0) Key("zone", std::to_string(r.Zone));
    Used(k, r);
  }

  void Presence(const PresenceCondRec& r) {
    Header(Kind::Presence, r.Num, "presence");
    std::string list;
    for (int s : UntilNotPositive(r.StatementNums)) list += (list.empty() ? "" : ", ") + RefName(7, s, false);
    Key("statements", "[" + list + "]");
    // Here 1 is the default and 0 means the earlier ECG, unlike the other conditions, where Ecg
    // writes 15 as "earlier".
    if (r.WhichEcg != 1) Key("ecg", r.WhichEcg == 0 ? "earlier" : std::to_string(r.WhichEcg));
    Word("presence", PresenceModes(), r.Presence, -1);
    std::string zones;
    const std::vector<int> z = UntilNotPositive(r.Zones);
    for (int v : z) zones += (zones.empty() ? "" : ", ") + (Zones().Word(v).empty() ? std::to_string(v) : std::string(Zones().Word(v)));
    if (!z.empty()) Key("zones", "[" + zones + "]");
    // A list of zones implies 1 and an empty list 0. Zones stored with UseZones at 0 therefore
    // need the extra key.
    if (r.UseZones != (z.empty() ? 0 : 1)) Key("use_zones", std::to_string(r.UseZones));
    Used(Kind::Presence, r);
  }

  // Prints three parallel arrays as one list. The pointers come from Data(), so counting starts at
  // 0 here, while the tables themselves are indexed from 1; max bounds a list that has no end
  // mark.
  std::string Softs(const int16_t* types, const int16_t* nums, const std::uint8_t* soft, int max, bool dyn) {
    std::string out;
    for (int j = 0; j < max && types[j] > 0; ++j)
      out += (out.empty() ? "" : ", ") + std::string(soft[j] != 0 ? "soft " : "") + RefName(types[j], nums[j], dyn);
    return "[" + out + "]";
  }

  void Statements() {
    bool any = false;
    for (const auto& [k, n] : written_) {
      if (k != Kind::Statement) continue;
      if (!any) out_ += "statements:\n";
      any = true;
      Statement(rb_.Statements[n]);
    }
  }

  void Statement(const StatementRec& r) {
    // A statement run by the dynamic program is dynamic. One that neither program runs is judged
    // by its mark, 2 meaning dynamic. The answer selects the tables its parts and exclusions are
    // named from.
    const bool dyn = dynStatement_.count(r.Num) > 0 || (evaluated_.count({Kind::Statement, r.Num}) == 0 && r.Mark == 2);
    Header(Kind::Statement, r.Num, nullptr);
    Key("ru", Quote(Utf(r.PhraseRu)));
    if (!r.PhraseEn.Empty()) Key("en", Quote(Utf(r.PhraseEn)));
    if (!r.ShortRu.Empty()) Key("short_ru", Quote(Utf(r.ShortRu)));
    if (!r.ShortEn.Empty()) Key("short_en", Quote(Utf(r.ShortEn)));
    if (!r.Qualifier.Empty()) Key("qualifier", Quote(Utf(r.Qualifier)));
    if (r.Urgency != 0) Key("urgency", std::to_string(r.Urgency));
    Word("mark", Marks(), r.Mark, 0);
    if (r.Explain != 0) Key("explain", r.Explain == 1 ? "true" : std::to_string(r.Explain));
    if (r.PartOfReport != 0) Key("section", std::to_string(r.PartOfReport));
    // The mark already implies the set, so the key is needed only on a conflict, such as mark 2 on
    // a statement that just the static program runs.
    if (dyn != (r.Mark == 2)) Key("set", dyn ? "dynamics" : "statics");
    // The position of a part matters, so the list runs to the last used one with "~" for gaps:
    // parts 1 and 3 give three items, the middle one empty.
    int lastPart = 0;
    for (int i = 1; i <= 8; ++i)
      if (r.PartTypes[i] > 0) lastPart = i;
    if (lastPart > 0) Line(4, "parts:");
    for (int i = 1; i <= lastPart; ++i) Part(r, i, dyn);
    if (r.ExclTypes[1] > 0) Key("exclusions", Softs(r.ExclTypes.Data(), r.ExclNums.Data(), r.ExclSoft.Data(), 15, dyn));
    // Attached texts keep their positions in the same way as the parts.
    int lastRef = 0;
    for (int a = 1; a <= 4; ++a)
      if (r.AttachedRefs[a] > 0) lastRef = a;
    if (lastRef > 0) {
      std::string list;
      for (int a = 1; a <= lastRef; ++a)
        list += (a > 1 ? ", " : "") + (r.AttachedRefs[a] > 0 ? Name(Kind::Text, r.AttachedRefs[a]) : std::string("~"));
      Key("attached", "[" + list + "]");
    }
    // Membership is stored three times: in the group's member list, in the statement and in the
    // StatementGroup table. The member list is taken as the source, and each of the other two gets
    // a key when it disagrees.
    const int group = DerivedGroup(r.Num);
    if (r.Group != group) Key("group_field", std::to_string(r.Group));
    if (rb_.StatementGroups.StatementGroup[r.Num] != group) Key("menu_group", std::to_string(rb_.StatementGroups.StatementGroup[r.Num]));
  }

  void Part(const StatementRec& r, int i, bool dyn) {
    if (r.PartTypes[i] <= 0) {
      Line(6, "- ~");
      return;
    }
    const std::string when = RefName(r.PartTypes[i], r.PartNums[i], dyn);
    // A zone or an exception needs the mapping form; without them the part fits on one line as a
    // name.
    const bool plain = r.PartZones[i] == 0 && r.PartExcTypes[i][1] <= 0 && r.PartWeak[i] <= 1;
    if (plain) {
      Line(6, "- " + std::string(r.PartWeak[i] != 0 ? "weak " : "") + when);
      return;
    }
    Line(6, "- when: " + when);
    if (r.PartWeak[i] != 0) Line(8, "weak: true");
    if (r.PartZones[i] != 0) {
      const std::string_view z = Zones().Word(r.PartZones[i]);
      Line(8, "zone: " + (z.empty() ? std::to_string(r.PartZones[i]) : std::string(z)));
    }
    if (r.PartExcTypes[i][1] > 0)
      Line(8, "except: " + Softs(r.PartExcTypes[i].Data(), r.PartExcNums[i].Data(), r.PartExcSoft[i].Data(), 10, dyn));
  }

  // Returns the lowest group that lists the statement, or 0 when none does; a member of groups 3
  // and 7 belongs to 3.
  int DerivedGroup(int s) {
    for (int g = 1; g <= GroupCapacity; ++g)
      for (int k = 1; k <= 8; ++k)
        if (rb_.StatementGroups.GroupMembers[g][k] == s && GroupWritten(g)) return g;
    return 0;
  }

  // A group is worth writing if it has a name or at least one member. Groups and DerivedGroup must
  // agree on this test.
  bool GroupWritten(int g) {
    const StatementGroupsRec& sg = rb_.StatementGroups;
    if (!sg.GroupNames[g].Empty()) return true;
    for (int k = 1; k <= 8; ++k)
      if (sg.GroupMembers[g][k] > 0) return true;
    return false;
  }

  void Texts() {
    bool any = false;
    for (const auto& [k, n] : written_) {
      if (k != Kind::Text) continue;
      if (!any) out_ += "texts:\n";
      any = true;
      const StatementRefRec& r = rb_.StatementRefs[n];
      Header(Kind::Text, n, nullptr);
      Word("place", Placements(), r.Placement, 1);
      if (r.RefKind != 0) Key("kind", r.RefKind == 1 ? "dynamics" : std::to_string(r.RefKind));
      for (int side = 1; side <= 2; ++side) {
        // References of a side are positional, so gaps before the last one are kept as "~". A side
        // without phrases or references is left out.
        int last = 0;
        for (int i = 1; i <= 3; ++i)
          if (r.RefTypes[side][i] != 0) last = i;
        if (r.SideRu[side].Empty() && r.SideEn[side].Empty() && last == 0) continue;
        Line(4, "side" + std::to_string(side) + ":");
        if (!r.SideRu[side].Empty()) Line(6, "ru: " + Quote(Utf(r.SideRu[side])));
        if (!r.SideEn[side].Empty()) Line(6, "en: " + Quote(Utf(r.SideEn[side])));
        if (last == 0) continue;
        std::string when;
        for (int i = 1; i <= last; ++i) {
          when += i > 1 ? ", " : "";
          if (r.RefTypes[side][i] == 0) when += "~";
          else when += std::string(r.RefNeed[side][i] == 1 ? "not " : "") + RefName(r.RefTypes[side][i], r.RefNums[side][i], r.RefKind == 1);
        }
        Line(6, "when: [" + when + "]");
      }
    }
  }

  void PrintOrder() {
    const std::vector<int> order = UntilNotPositive(rb_.StatementGroups.PrintOrder);
    if (order.empty()) return;
    std::string list;
    for (int s : order) list += (list.empty() ? "" : ", ") + RefName(7, s, false);
    out_ += "print_order: [" + list + "]\n";
  }

  void Groups() {
    const StatementGroupsRec& sg = rb_.StatementGroups;
    std::set<int> taken;
    bool any = false;
    for (int g = 1; g <= GroupCapacity; ++g) {
      if (!GroupWritten(g)) continue;
      if (!any) out_ += "groups:\n";
      any = true;
      Line(2, "- title: " + Quote(Utf(sg.GroupNames[g])));
      // Groups are numbered from a free pool of their own, with no reserved numbers: groups 1, 2
      // and 4 print a number for 4 alone.
      int next = 1;
      while (taken.count(next) > 0) ++next;
      if (g != next) Key("num", std::to_string(g));
      taken.insert(g);
      std::string members;
      for (int k = 1; k <= 8; ++k)
        if (sg.GroupMembers[g][k] > 0) members += (members.empty() ? "" : ", ") + RefName(7, sg.GroupMembers[g][k], false);
      Key("members", "[" + members + "]");
    }
  }

  void Remarks() {
    // A remark has no number in the text; its place in the list is its number. Empty ones in the
    // middle become "~" and those at the end are dropped. The comparison works because Numbered
    // has already set Num.
    int last = 0;
    for (int k = 1; k <= rb_.DynamicsRemarks.Count; ++k)
      if (!(rb_.DynamicsRemarks[k] == DynamicsRemarkRec{.Num = static_cast<std::int16_t>(k)})) last = k;
    if (last == 0) return;
    out_ += "remarks:\n";
    for (int k = 1; k <= last; ++k) {
      const DynamicsRemarkRec& r = rb_.DynamicsRemarks[k];
      if (r == DynamicsRemarkRec{.Num = static_cast<std::int16_t>(k)}) {
        Line(2, "- ~");
        continue;
      }
      Line(2, "- text: " + Quote(Utf(r.Text)));
      std::string list;
      for (int w = 2; w <= 5; ++w)
        if (r.Words[w] > 0) list += (list.empty() ? "" : ", ") + RefName(7, r.Words[w], false);
      if (!list.empty()) Key("statements", "[" + list + "]");
      // The reference is split over two words, type in 6 and number in 8; the decrease uses 7 and
      // 9 likewise. Both name dynamic conditions.
      if (r.Words[6] != 0 || r.Words[8] != 0) Key("increase", RefName(r.Words[6], r.Words[8], true));
      if (r.Words[7] != 0 || r.Words[9] != 0) Key("decrease", RefName(r.Words[7], r.Words[9], true));
      if (r.Words[1] != 0) Key("spare", std::to_string(r.Words[1]));
    }
  }

  void DynamicsTable() {
    const DynamicsTableRec& t = rb_.DynamicsTable;
    // Rows are positional too: an empty row before the last used one is kept as "~" so that later
    // rows do not move.
    int last = 0;
    for (int d = 1; d <= DynamicsTableSize; ++d)
      if (t.Statement[d] > 0) last = d;
    if (last == 0) return;
    out_ += "dynamics_table:\n";
    for (int d = 1; d <= last; ++d) {
      if (t.Statement[d] <= 0) {
        Line(2, "- ~");
        continue;
      }
      Line(2, "- statement: " + RefName(7, t.Statement[d], false));
      if (t.GateType[d] != 0 || t.GateNum[d] != 0) {
        const std::string_view mode = GateModes().Word(t.GateMode[d]);
        Key("gate", "{when: " + RefName(t.GateType[d], t.GateNum[d], true) +
                        (t.GateMode[d] == 0 ? "" : ", mode: " + (mode.empty() ? std::to_string(t.GateMode[d]) : std::string(mode))) + "}");
      }
      for (const auto& [key, first] : {std::pair{"appear", 1}, std::pair{"disappear", 3}}) {
        std::string subs;
        // Places 1 and 2 belong to appear, 3 and 4 to disappear. Their values sit at place + 1 and
        // place + 2, that is in 2, 3 and 5, 6, which leaves 1 and 4 to the spare key below.
        for (int place = first; place <= first + 1; ++place) {
          if (t.SubTypes[d][place] <= 0) continue;
          subs += (subs.empty() ? "" : ", ") + std::string("{when: ") + (t.SubNot[d][place] == 1 ? "not " : "") +
                  RefName(t.SubTypes[d][place], t.SubNums[d][place], true) +
                  ", value: " + std::to_string(t.Values[d][place + (first == 1 ? 1 : 2)]) + "}";
        }
        if (!subs.empty()) Key(key, "[" + subs + "]");
      }
      if (t.Values[d][1] != 0 || t.Values[d][4] != 0)
        Key("spare", "[" + std::to_string(t.Values[d][1]) + ", " + std::to_string(t.Values[d][4]) + "]");
    }
  }

  void Program(const char* key, const RuleProgramRec& p, bool dyn, int form) {
    if (form == 0) return;
    std::string list;
    if (form == 1) {
      for (const ProgramStep& s : WalkProgram(p)) list += (list.empty() ? "" : ", ") + RefName(s.type, s.num, dyn);
    } else {
      // Raw form prints the entries as numbers. Zeros inside the program are kept, since they hold
      // a position; only the zeros at the end are cut.
      int last = 0;
      for (int k = 1; k <= ProgramLength; ++k)
        if (p.Entries[k] != 0) last = k;
      for (int k = 1; k <= last; ++k) list += (k > 1 ? ", " : "") + std::to_string(p.Entries[k]);
    }
    out_ += std::string(key) + ": [" + list + "]\n";
  }

  void Diagnoses() {
    if (!c_.diagnoses) return;
    const Tdia& t = *c_.diagnoses;
    int last = 0;
    // A slot is at its default when its text is empty and its code equals its own position;
    // defaults after the last changed slot are not printed.
    for (int i = 1; i <= 22; ++i)
      if (!t.texdia[i].Empty() || t.ndia[i] != i) last = i;
    out_ += "diagnoses:\n";
    for (int i = 1; i <= last; ++i) {
      const std::string text = Quote(codepage::Oem866ToUtf8(t.texdia[i].Str()));
      Line(2, t.ndia[i] == i ? "- " + text : "- {text: " + text + ", code: " + std::to_string(t.ndia[i]) + "}");
    }
    // An empty list still shows that a diagnosis table was present, whereas without a table the
    // whole section is missing.
    if (last == 0) out_ += "  []\n";
  }

  const CompiledRules& c_;
  // own_ must stay declared before rb_: members are initialised in declaration order, and rb_
  // refers to the copy that own_ holds.
  std::unique_ptr<RuleBase> own_;
  const RuleBase& rb_;
  std::string out_;
  std::vector<std::string> notes_;
  // Keys are a kind with a number: the records that are printed, those marked by a reference, and
  // those run by either program.
  std::set<std::pair<Kind, int>> written_, referenced_, evaluated_;
  std::set<int> dynStatement_;
  std::map<std::pair<Kind, int>, std::string> names_;
  // Numbers already used up per kind during the current build, filled by NeedsNum.
  std::map<Kind, std::set<int>> taken_;
};

// The files of a compiled text that differ from the original ones.
std::vector<std::string> DifferingFiles(const CompiledRules& original, const std::string& yaml, std::vector<std::string>& errors) {
  CompileResult r = CompileRuleSource(yaml, "decompiled");
  std::vector<std::string> differ;
  if (r.diags.HasErrors()) {
    errors.push_back(r.diags.Format());
    // The star stands for all files at once. It equals neither program file name, so the caller
    // stops trying other forms and reports the errors.
    return {"*"};
  }
  const auto a = EncodeRuleFiles(original), b = EncodeRuleFiles(r.compiled);
  // Files are paired by position. The name map is left out of the comparison because names made up
  // for unnamed records would make it differ.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i].first != kNameMapFile && a[i] != b[i]) differ.push_back(a[i].first);
  // A different number of files is put down to the diagnosis file, which goes with an optional
  // table.
  if (a.size() != b.size()) differ.push_back(files::kDia.data());
  return differ;
}

bool Has(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// Returns the text of the last attempt with its notes. Trouble is reported through the notes, so
// the caller gets text even when it does not compile.
DecompileResult DecompileRules(const CompiledRules& c) {
  Decompiler d(c);
  DecompileResult r;
  std::vector<std::string> errors;
  int forms[2] = {0, 0};
  // The programs are written only when the compiler would not derive them, first as names, then raw.
  for (int attempt = 0; attempt < 3; ++attempt) {
    r.yaml = d.Build(forms[0], forms[1]);
    errors.clear();
    const std::vector<std::string> differ = DifferingFiles(c, r.yaml, errors);
    const bool s = Has(differ, rulefiles::kUs0), dyn = Has(differ, rulefiles::kUd0);
    // Done when each program either matches or is already in raw form, after which there is
    // nothing further to try for it. A static program that matches only in raw form goes through
    // 0, 1 and 2 while the dynamic one stays at 0.
    if ((!s || forms[0] == 2) && (!dyn || forms[1] == 2)) {
      r.notes = d.Notes();
      // The star is no file name; the compile errors behind it are added by the next loop.
      for (const std::string& f : differ)
        if (f != "*") r.notes.push_back("файл " + f + " после компиляции будет отличаться от исходного");
      for (const std::string& e : errors) r.notes.push_back("исходный текст не компилируется:\n" + e);
      return r;
    }
    // Only the program whose file differs moves to the next form, so the other one stays derived.
    if (s) ++forms[0];
    if (dyn) ++forms[1];
  }
  r.notes = d.Notes();
  for (const std::string& e : errors) r.notes.push_back("исходный текст не компилируется:\n" + e);
  return r;
}

}  // namespace veltrum::rules
