/*
 * Checks a loaded rule base for damage and returns at most one fault per file. Run works in four
 * steps: the records' own numbers, the references between tables, the two rule programs, and last
 * whether a statement can be written. The steps report through Fault, which drops files that
 * already failed to load and files that already have a fault, so the order of the steps decides
 * which text a file gets. The static program pass also gathers the statement numbers it evaluates,
 * and the last step needs that set.
 */
#include "interpretation/conclusion/rule_base_check.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/codepage.h"

namespace veltrum {
namespace {

// A table as the check sees it: its file, its count and the number each record carries.
struct TableView {
  // A view into the caller's text, not a copy. The callers here pass the rulefiles constants,
  // which live as long as the program.
  std::string_view file;
  int count = 0;
  int capacity = 0;
};
template <class T>
TableView View(std::string_view file, const T& t) {
  return {file, t.Count, T::kCapacity};
}

class BaseCheck {
 public:
  BaseCheck(const RuleBase& rb, const RuleLoadReport& read) : rb_(rb) {
    // Tables of these files may be partly filled, so faults found in them would only repeat the
    // load failure.
    for (const auto& f : read.failed) unread_.insert(f.file);
  }

  std::vector<RuleBaseFault> Run() {
    // Runs first so that a file with wrong record numbers is reported for that, even if its
    // references are bad as well.
    CheckNumbers();
    CheckReferences();
    // Must run before CheckStatementsUsable, which would otherwise find evaluated_ empty and blame
    // the program.
    CheckProgram(rb_.StaticProgram, false);
    CheckProgram(rb_.DynamicProgram, true);
    CheckStatementsUsable();
    return faults_;
  }

 private:
  // The first fault of each file is kept; later ones add nothing the user can act on.
  void Fault(std::string_view file, const std::string& text) {
    // The set is keyed by std::string without a transparent comparator, so the view has to be
    // converted for the lookup.
    if (unread_.count(std::string(file)) > 0) return;
    for (const RuleBaseFault& f : faults_)
      if (f.file == file) return;
    faults_.push_back({std::string(file), text, file.starts_with("ud")});
  }

  // Step 1: every record carries its own number.
  template <class Rec, int Cap>
  void Numbers(std::string_view file, const RuleTable<Rec, Cap>& t) {
    // Records count from 1. An empty table passes here, and a gap shows only when something refers
    // into it.
    for (int k = 1; k <= t.Count; ++k)
      if (t[k].Num != k) {
        Fault(file, "запись " + std::to_string(k) + " несёт номер " + std::to_string(t[k].Num));
        return;
      }
  }

  void CheckNumbers() {
    Numbers(rulefiles::kUs1, rb_.FeatureConds);
    Numbers(rulefiles::kUs2, rb_.ValueConds);
    Numbers(rulefiles::kUs3, rb_.ColumnConds);
    Numbers(rulefiles::kUs4, rb_.LeadPairConds);
    Numbers(rulefiles::kUs5, rb_.CompoundConds);
    Numbers(rulefiles::kUs6, rb_.CountConds);
    Numbers(rulefiles::kUs7, rb_.Statements);
    Numbers(rulefiles::kUs8, rb_.StatementRefs);
    Numbers(rulefiles::kUd5, rb_.DynCompoundConds);
    Numbers(rulefiles::kUd6, rb_.DynCountConds);
    Numbers(rulefiles::kUd9, rb_.DynamicsConds);
    Numbers(rulefiles::kUd10, rb_.PresenceConds);
    Numbers(rulefiles::kUd91, rb_.DynamicsRemarks);
  }

  // The table a reference of type t reads (compounds and counts from the reader's set); file empty
  // for a type the engine does not read.
  TableView TableOf(int type, bool dyn) const {
    switch (type) {
      case 1: return View(rulefiles::kUs1, rb_.FeatureConds);
      case 2: return View(rulefiles::kUs2, rb_.ValueConds);
      case 3: return View(rulefiles::kUs3, rb_.ColumnConds);
      case 4: return View(rulefiles::kUs4, rb_.LeadPairConds);
      // Types 5 and 6 exist in both sets. The same number means a different record in each, so dyn
      // must follow the file that holds the reference.
      case 5: return dyn ? View(rulefiles::kUd5, rb_.DynCompoundConds) : View(rulefiles::kUs5, rb_.CompoundConds);
      case 6: return dyn ? View(rulefiles::kUd6, rb_.DynCountConds) : View(rulefiles::kUs6, rb_.CountConds);
      case 7: return View(rulefiles::kUs7, rb_.Statements);
      case 9: return View(rulefiles::kUd9, rb_.DynamicsConds);
      case 10: return View(rulefiles::kUd10, rb_.PresenceConds);
      // The empty file name makes Ref return without a fault, so a reference of type 8, for
      // example, is passed over.
      default: return {};
    }
  }

  // Step 2: a reference names a record its table holds. A number the table could hold blames the table
  // (its file was cut short), any other number the reader.
  void Ref(std::string_view reader, int type, int num, bool dyn) {
    // With 60 records in a table of capacity 90, a reference to 75 is blamed on the table, while 0
    // or 120 is blamed on the reader.
    const TableView t = TableOf(type, dyn);
    if (t.file.empty() || (num >= 1 && num <= t.count)) return;
    if (num < 1 || num > t.capacity) {
      Fault(reader, "ссылка на запись " + std::to_string(num) + " типа " + std::to_string(type));
      return;
    }
    Fault(t.file, "в файле " + std::to_string(t.count) + " записей, а " + std::string(reader) + " читает запись " +
                      std::to_string(num));
  }

  void CompoundRefs(std::string_view file, const RuleTable<CompoundCondRec, 900>& t, bool dyn) {
    // The sub-condition list ends at the first type <= 0, so entries after a gap are not checked.
    // The bound on b comes first to keep the index within the array.
    for (int n = 1; n <= t.Count; ++n)
      for (int b = 1; b <= 5 && t[n].SubTypes[b] > 0; ++b) Ref(file, t[n].SubTypes[b], t[n].SubNums[b], dyn);
  }

  void CountRefs(std::string_view file, const RuleTable<CountCondRec, 90>& t, bool dyn) {
    // Unlike the compound list, this one may have gaps, so all sixteen places are looked at.
    for (int n = 1; n <= t.Count; ++n)
      for (int b = 1; b <= 16; ++b)
        if (t[n].Types[b] > 0) Ref(file, t[n].Types[b], t[n].Nums[b], dyn);
  }

  void StatementRefs() {
    const std::string_view us7 = rulefiles::kUs7;
    for (int n = 1; n <= rb_.Statements.Count; ++n) {
      const StatementRec& s = rb_.Statements[n];
      for (int i = 1; i <= 8; ++i) {
        // An empty part is skipped together with its exceptions, but later parts are still
        // checked. The exception lists end at their first type <= 0.
        if (s.PartTypes[i] <= 0) continue;
        Ref(us7, s.PartTypes[i], s.PartNums[i], false);
        for (int j = 1; j <= 10 && s.PartExcTypes[i][j] > 0; ++j) Ref(us7, s.PartExcTypes[i][j], s.PartExcNums[i][j], false);
      }
      for (int j = 1; j <= 15 && s.ExclTypes[j] > 0; ++j) Ref(us7, s.ExclTypes[j], s.ExclNums[j], false);
      // These bytes index us8.dta directly and carry no condition type, so Ref cannot resolve
      // them. They are unsigned and 0 passes, which leaves only the upper bound to test.
      for (int a = 1; a <= 4; ++a)
        if (s.AttachedRefs[a] > rb_.StatementRefs.Count)
          Fault(rulefiles::kUs8, "в файле " + std::to_string(rb_.StatementRefs.Count) + " записей, а us7.dta читает запись " +
                                     std::to_string(s.AttachedRefs[a]));
    }
    for (int n = 1; n <= rb_.StatementRefs.Count; ++n)
      for (int side = 1; side <= 2; ++side)
        for (int i = 1; i <= 3; ++i)
          if (rb_.StatementRefs[n].RefTypes[side][i] > 0)
            Ref(rulefiles::kUs8, rb_.StatementRefs[n].RefTypes[side][i], rb_.StatementRefs[n].RefNums[side][i], false);
  }

  void CheckReferences() {
    CompoundRefs(rulefiles::kUs5, rb_.CompoundConds, false);
    CompoundRefs(rulefiles::kUd5, rb_.DynCompoundConds, true);
    CountRefs(rulefiles::kUs6, rb_.CountConds, false);
    CountRefs(rulefiles::kUd6, rb_.DynCountConds, true);
    StatementRefs();
    // Print order entries are statement numbers, hence the fixed type 7. The index is tested
    // before the read because a full list has no end mark.
    for (int k = 1; k <= StatementCapacity && rb_.StatementGroups.PrintOrder[k] > 0; ++k)
      Ref(rulefiles::kUsp, 7, rb_.StatementGroups.PrintOrder[k], false);
    DynamicsTableRefs();
  }

  // The dynamics writer's table (ud92.dta) and remarks (ud91.dta).
  void DynamicsTableRefs() {
    const DynamicsTableRec& t = rb_.DynamicsTable;
    const std::string_view ud92 = rulefiles::kUd92;
    for (int d = 1; d <= DynamicsTableSize; ++d) {
      // Without a statement the whole row counts as empty, and its gate and sub-conditions are not
      // checked.
      if (t.Statement[d] <= 0) continue;
      Ref(ud92, 7, t.Statement[d], true);
      if (t.GateType[d] > 0) Ref(ud92, t.GateType[d], t.GateNum[d], true);
      for (int j = 1; j <= 4; ++j)
        if (t.SubTypes[d][j] > 0) Ref(ud92, t.SubTypes[d][j], t.SubNums[d][j], true);
    }
    for (int r = 1; r <= rb_.DynamicsRemarks.Count; ++r) {
      const DynamicsRemarkRec& m = rb_.DynamicsRemarks[r];
      for (int w = 2; w <= 5; ++w)
        if (m.Words[w] > 0) Ref(rulefiles::kUd91, 7, m.Words[w], true);
      // The type in word 6 pairs with the number in word 8, and word 7 with word 9, hence w + 2.
      for (int w = 6; w <= 7; ++w)
        if (m.Words[w] > 0) Ref(rulefiles::kUd91, m.Words[w], m.Words[w + 2], true);
    }
  }

  // Step 3: the program switches to condition types only, names records its tables hold, and, when it
  // has entries, evaluates one of them (entries under types other than 5, 6 and 7 are passed over).
  void CheckProgram(const RuleProgramRec& p, bool dyn) {
    const std::string_view file = dyn ? rulefiles::kUd0 : rulefiles::kUs0;
    // The entries 12, -7, 3, 0 check compound 12, switch to type 7, check statement 3 and stop.
    // That gives evaluated = 2 and, for the statics, adds 3 to evaluated_.
    int type = 5, evaluated = 0;
    for (int k = 1; k <= ProgramLength && p.Entries[k] != 0; ++k) {
      const int e = p.Entries[k];
      if (e < 0 && -e > 10) {
        Fault(file, "элемент " + std::to_string(k) + " программы переключает на тип " + std::to_string(-e));
        return;
      }
      if (e < 0) {
        type = -e;
        continue;
      }
      if (type < 5 || type > 7) continue;
      ++evaluated;
      // Only the static program counts towards usable statements. A number beyond the table may
      // get in, but the last step looks up only 1..Count.
      if (!dyn && type == 7) evaluated_.insert(e);
      Ref(file, type, e, dyn);
    }
    // An empty program, with 0 as its first entry, is accepted. One such as -2, 4, 0 has entries
    // but evaluates nothing and is a fault.
    if (p.Entries[1] != 0 && evaluated == 0) Fault(file, "программа не вычисляет ни одной записи");
  }

  // Step 4: at least one statement can be written: it has a phrase, the program evaluates it and the
  // print order lists it.
  void CheckStatementsUsable() {
    // Collected up front so that each statement needs only a lookup. The loop stops where the
    // print order ends, so later entries do not count as printed.
    std::set<int> printed;
    for (int k = 1; k <= StatementCapacity && rb_.StatementGroups.PrintOrder[k] > 0; ++k)
      printed.insert(rb_.StatementGroups.PrintOrder[k]);
    bool phrase = false, usable = false;
    for (int n = 1; n <= rb_.Statements.Count; ++n) {
      // A phrase of blanks counts as none, so a table of unused records is treated like an empty
      // one.
      if (codepage::Trim(rb_.Statements[n].PhraseRu.Str()).empty()) continue;
      phrase = true;
      usable = usable || (evaluated_.count(n) > 0 && printed.count(n) > 0);
    }
    if (!phrase) Fault(rulefiles::kUs7, "в файле нет ни одного заключения");
    else if (!usable) Fault(evaluated_.empty() ? rulefiles::kUs0 : rulefiles::kUsp,
                            evaluated_.empty() ? "программа не вычисляет ни одного заключения"
                                               : "ни одно вычисляемое заключение не выводится");
  }

  // Held by reference, so the rule base must outlive the checker.
  const RuleBase& rb_;
  std::set<std::string> unread_;
  std::set<int> evaluated_;
  std::vector<RuleBaseFault> faults_;
};

}  // namespace

std::vector<RuleBaseFault> CheckRuleBase(const RuleBase& rb, const RuleLoadReport& read) {
  // The checker gathers state while it runs, so each call builds a new one.
  return BaseCheck(rb, read).Run();
}

}  // namespace veltrum
