/*
 * Turns rule source text into the numbered record tables, the static and dynamic evaluation
 * programs and the dynamics lists of a rule base, reporting problems as diagnostics tied to source
 * lines. CompileRuleSource parses the text and runs one Compiler over it, while ReadSourceFile
 * loads the text from disk beforehand. Inside Compiler, items are known by their index in the
 * source, and names become type and number pairs written into the records. The passes share side
 * tables: reads found while resolving references drive the cycle, nesting and program passes, and
 * the programs then decide what the later checks accept. Records are copied into the output tables
 * at the very end, and not at all if an error was reported.
 */
#include "tools/rules/rule_compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "interpretation/analysis/meas_columns.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/real48.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tools/rules/rule_program.h"

namespace veltrum::rules {
namespace {

bool IsCompound(Kind k) { return k == Kind::Compound || k == Kind::DynCompound; }
bool IsCount(Kind k) { return k == Kind::Count || k == Kind::DynCount; }
// Kinds whose result is computed by a program entry, so a reader depends on that entry having run
// earlier. The remaining conditions put no order on the program.
bool IsProgramKind(Kind k) { return IsCompound(k) || IsCount(k) || k == Kind::Statement; }
bool IsCondition(Kind k) { return k != Kind::Statement && k != Kind::Text; }

std::string KindText(Kind k) {
  switch (k) {
    case Kind::Statement: return "заключение";
    case Kind::Text: return "текст";
    default: return "условие типа " + std::string(Info(k).word);
  }
}

// Does nothing when the record holds another alternative, so callers need no kind test of their
// own. Kinds that share a record type, such as Compound and DynCompound, go through the same call.
template <class Rec, class F>
void WithRecord(SourceRecord& r, F f) {
  if (auto* p = std::get_if<Rec>(&r)) f(*p);
}

// The lead scope of a record of types 1, 2, 3, 5 and 9; -1 for the others.
int ScopeOf(const SourceRecord& r) {
  return std::visit(
      [](const auto& x) -> int {
        // Picks the field by name at compile time: a record type that gains a Scope field is
        // covered without a change here.
        if constexpr (requires { x.Scope; }) return x.Scope;
        else return -1;
      },
      r);
}

int EcgOf(const SourceRecord& r) {
  return std::visit(
      [](const auto& x) -> int {
        // The 0 for records without the field is no ECG number; CheckRead looks at the result just
        // for kinds that select an ECG.
        if constexpr (requires { x.Ecg; }) return x.Ecg;
        else return 0;
      },
      r);
}

// The range test comes first, so MeasColumn is not asked about a number outside 1..44.
bool PerLeadColumn(int c) { return c >= 1 && c <= 44 && MeasColumn(c).rows == MeasRows::Leads; }

// Works once on one source. It keeps references to the source, the diagnostics and the output, so
// they have to outlive it, and its side tables are indexed like src_.items, which must not grow or
// be reordered meanwhile.
class Compiler {
 public:
  Compiler(RuleSource& src, Diagnostics& d, CompiledRules& out, bool requireStatements)
      : src_(src), d_(d), out_(out), requireStatements_(requireStatements) {}

  // The order matters. Numbers must exist before references are resolved, because resolving copies
  // them into the records. The first stop keeps cyclic references away from Depth, which recurses
  // without a cycle guard. Scope and statement checks need evaluated_, which both BuildProgram
  // calls fill. The programs go straight into the output, so after an error the output may be
  // partly filled and callers must consult the diagnostics.
  void Run() {
    IndexNames();
    AssignNumbers();
    ResolveItemRefs();
    CheckCycles();
    ResolveGroups();
    ResolvePrintOrder();
    ResolveDynamicsLists();
    if (d_.HasErrors()) return;
    CheckNesting();
    if (d_.HasErrors()) return;
    BuildProgram(false);
    BuildProgram(true);
    CheckScopes();
    CheckStatements();
    if (requireStatements_) CheckHasStatements();
    if (d_.HasErrors()) return;
    Emit();
  }

 private:
  // One read by an item: the index of the item read, the source line of the reference for
  // messages, and whether the target is evaluated inside the reading compound instead of having
  // its stored truth read.
  struct Edge {
    int to = 0;
    int line = 0;
    bool inlineRead = false;
  };

  SourceItem& It(int i) { return src_.items[static_cast<std::size_t>(i)]; }
  int Count() const { return static_cast<int>(src_.items.size()); }
  // The record number of item i within its kind's table; 0 until AssignNumbers has given one, or
  // when the table was full.
  int Num(int i) const { return num_[static_cast<std::size_t>(i)]; }
  int Type(int i) { return Info(It(i).kind).type; }
  std::string Name(int i) { return "\"" + It(i).name + "\""; }
  // Tells which program an item belongs to. Statements share one table and carry the choice
  // themselves, texts derive it from RefKind, and for the other kinds the kind decides.
  bool Dyn(int i) {
    const Kind k = It(i).kind;
    if (k == Kind::Statement) return It(i).dynamicsSet;
    if (k == Kind::Text) return std::get<StatementRefRec>(It(i).rec).RefKind == 1;
    return Info(k).dynamics;
  }
  // Compounds that need the lead of an enclosing compound: "this lead" (1) and "opposite" (10). As
  // members they are evaluated on the spot, for the lead at hand.
  bool Inline(int i) { return IsCompound(It(i).kind) && (ScopeOf(It(i).rec) == 1 || ScopeOf(It(i).rec) == 10); }

  // ---- Names and numbers.
  void IndexNames() {
    // Sizes the side tables before the passes index into them by item.
    num_.assign(src_.items.size(), 0);
    edges_.assign(src_.items.size(), {});
    truthRead_.assign(src_.items.size(), false);
    evaluated_.assign(src_.items.size(), false);
    for (int i = 0; i < Count(); ++i) {
      const std::string& n = It(i).name;
      // An unnamed item cannot be referred to, but it still receives a number and is compiled.
      if (n.empty()) continue;
      if (n.find_first_of(" \t") != std::string::npos) {
        d_.Error(It(i).line, "имя " + Name(i) + " не должно содержать пробелов");
        continue;
      }
      // emplace keeps the first definition, so references to a duplicated name resolve to the
      // earlier item.
      const auto [at, fresh] = byName_.emplace(n, i);
      if (!fresh) d_.Error(It(i).line, "имя " + Name(i) + " уже определено в строке " + std::to_string(It(at->second).line));
    }
  }

  void AssignNumbers() {
    // Numbers are handed out per kind, since each kind has a table of its own; a value condition 5
    // and a count 5 do not clash.
    for (Kind k : kAllKinds) {
      std::set<int> taken;
      const int cap = Info(k).capacity;
      // Explicit numbers are collected first so that automatic ones can fill the holes around
      // them. With a (no num), b (num 1) and c (no num), and none of these numbers reserved, b
      // keeps 1, a gets 2 and c gets 3.
      for (int i = 0; i < Count(); ++i) {
        SourceItem& it = It(i);
        if (it.kind != k) continue;
        if (!it.fixedRole.empty() && !it.num)
          d_.Error(it.line, Name(i) + ": fixed_role задан без номера (num)");
        if (!it.num) continue;
        const int n = *it.num;
        // The tests form one chain, so a number draws at most one message here. One beyond the
        // capacity never enters taken and blocks no automatic number.
        if (n > cap) d_.Error(it.numLine, Name(i) + ": номер " + std::to_string(n) + " больше ёмкости таблицы (" + std::to_string(cap) + ")");
        else if (k == Kind::Statement && n == kDummyStatement)
          d_.Error(it.numLine, Name(i) + ": запись 115 всегда остаётся пустой (последняя запись не выводится в рекомендациях)");
        else if (!taken.insert(n).second) d_.Error(it.numLine, Name(i) + ": номер " + std::to_string(n) + " уже занят");
        else if (IsReserved(k, n) && it.fixedRole.empty())
          d_.Error(it.numLine, Name(i) + ": номер " + std::to_string(n) +
                                   " читается программой по номеру; укажите его роль в fixed_role");
        else if (!IsReserved(k, n) && !it.fixedRole.empty())
          d_.Warning(it.numLine, Name(i) + ": у номера " + std::to_string(n) + " нет закреплённой роли, fixed_role не нужен");
        // Stored even when the number was refused, so the following passes can go on and report
        // further mistakes; the errors keep it from being emitted.
        num_[static_cast<std::size_t>(i)] = n;
      }
      // next never has to move back, because taken only grows and everything below next is taken
      // or reserved. Reserved numbers are skipped: an item gets one only by asking for it with num
      // and fixed_role.
      int next = 1;
      for (int i = 0; i < Count(); ++i) {
        if (It(i).kind != k || It(i).num) continue;
        while (next <= cap && (taken.count(next) > 0 || IsReserved(k, next))) ++next;
        // next stays above the capacity from here on, so each remaining item without a number is
        // reported too, and keeps number 0.
        if (next > cap) {
          d_.Error(It(i).line, "таблица \"" + std::string(Info(k).word) + "\" заполнена: нет свободного номера для " + Name(i));
          continue;
        }
        taken.insert(next);
        num_[static_cast<std::size_t>(i)] = next;
      }
    }
  }

  // ---- References.
  int Lookup(const SourceRef& r, const std::function<bool(Kind)>& allowed, const std::string& need) {
    // Failures are reported here and come back as -1, so callers just skip the reference. need is
    // the wording of what was expected, used in the message.
    const auto at = byName_.find(r.name);
    if (at == byName_.end()) {
      d_.Error(r.line, "неизвестное имя \"" + r.name + "\"");
      return -1;
    }
    if (!allowed(It(at->second).kind)) {
      d_.Error(r.line, "\"" + r.name + "\" — " + KindText(It(at->second).kind) + ", а здесь нужно " + need);
      return -1;
    }
    return at->second;
  }

  // A read of target's truth (or, inline, of its evaluation) by a reader of the statics or dynamics.
  void CheckRead(bool readerDyn, int t, int line, bool inlineRead, const std::string& reader) {
    const Kind k = It(t).kind;
    const int scope = ScopeOf(It(t).rec), ecg = EcgOf(It(t).rec);
    const std::string who = reader + " читает " + Name(t) + ": ";
    // Compounds and counts can be read just within their own set. Statements are looser: the
    // dynamics may read a static statement, but the statics may not read a dynamic one.
    if ((IsCompound(k) || IsCount(k)) && Info(k).dynamics != readerDyn) {
      d_.Error(line, who + (readerDyn ? "условие статики не вычисляется в динамике"
                                      : "условие динамики (set: dynamics) не вычисляется в статике"));
    } else if (k == Kind::Statement && It(t).dynamicsSet && !readerDyn) {
      d_.Error(line, who + "заключение динамики не вычисляется в статике");
    } else if ((k == Kind::Change || k == Kind::Presence) && !readerDyn) {
      d_.Error(line, who + "это условие вычисляется только в динамике");
    } else if (inlineRead) {
      // The set checks above hold for inline members as well. Those below concern a condition
      // evaluated on its own, without a lead handed down by an enclosing compound, so inline reads
      // leave here.
      return;
    } else if (IsCompound(k) && scope == 10) {
      d_.Error(line, who + "условие по противоположным отведениям вычисляется только как член составного условия");
    } else if ((k == Kind::Feature || k == Kind::Value || k == Kind::Column || k == Kind::Change) && scope == 1) {
      d_.Error(line, who + "условие \"this lead\" вычисляется только внутри составного условия");
    } else if ((k == Kind::Feature || k == Kind::Value || k == Kind::Column) && (ecg < 1 || ecg > (readerDyn ? 15 : 14))) {
      // Static readers accept ecg 1..14, dynamic readers 1..15. A static read of ecg 15 therefore
      // gets the "earlier" message, while ecg 0 gets the general one.
      d_.Error(line, who + (ecg == 15 ? "условие предыдущей ЭКГ (ecg: earlier) вычисляется только в динамике"
                                      : "условие с ecg " + std::to_string(ecg) + " не вычисляется"));
    } else if (k == Kind::Change && ecg < 1) {
      d_.Error(line, who + "условие изменения с ecg 0 не вычисляется");
    }
    // A "this lead" compound normally needs no program entry, since its enclosing compound
    // evaluates it. Once its truth is read elsewhere it needs one, and Candidate looks at this
    // mark.
    if (IsCompound(k) && scope == 1) truthRead_[static_cast<std::size_t>(t)] = true;
  }

  void ResolveItemRefs() {
    for (int i = 0; i < Count(); ++i) {
      SourceItem& it = It(i);
      const std::string reader = KindText(it.kind) + " " + Name(i);
      for (const PendingRef& p : it.refs) {
        const int t = ResolveSlot(i, p);
        if (t < 0) continue;
        // Only a compound's member slot can read inline. The same "this lead" compound named in a
        // count or as a statement part is a read of its stored truth, which has to come from a
        // program entry.
        const bool inlineRead = p.slot == RefSlot::Member && (Inline(t) || (IsCondition(It(t).kind) && !IsCompound(It(t).kind) &&
                                                                           ScopeOf(It(t).rec) == 1));
        // An attached text is linked, not read as a condition, so the set and scope rules do not
        // apply to it.
        if (p.slot != RefSlot::Attached) CheckRead(Dyn(i), t, p.ref.line, inlineRead, reader);
        // Edges order the programs and reveal cycles, so links that impose no order are left out.
        // A text attached to a statement may thus test that same statement without forming a
        // cycle. What texts read is checked separately in CheckStatements.
        if (p.slot != RefSlot::Attached && p.slot != RefSlot::TextCondition && p.slot != RefSlot::PresenceStatement)
          edges_[static_cast<std::size_t>(i)].push_back({t, p.ref.line, inlineRead});
      }
    }
  }

  // Resolves one reference of item i and writes it into its record; the target or -1.
  int ResolveSlot(int i, const PendingRef& p) {
    SourceRecord& rec = It(i).rec;
    // Despite its name it admits statements as well: a statement's truth can be read like a
    // condition's. Texts alone are refused.
    const auto anyCondition = [](Kind k) { return k != Kind::Text; };
    int t = -1;
    // A record identifies what it reads by type and number, never by name. p.i and p.j are the
    // places that the source reader chose for the reference inside the record.
    switch (p.slot) {
      case RefSlot::Member:
        if ((t = Lookup(p.ref, anyCondition, "условие или заключение")) >= 0)
          WithRecord<CompoundCondRec>(rec, [&](CompoundCondRec& r) {
            r.SubTypes[p.i] = static_cast<std::int16_t>(Type(t));
            r.SubNums[p.i] = static_cast<std::int16_t>(Num(t));
            // What the flag on a reference means depends on the slot: negation for a compound
            // member, a soft exception or exclusion in a statement.
            r.SubNot[p.i] = p.ref.flag ? 1 : 0;
          });
        break;
      case RefSlot::CountEntry:
        if ((t = Lookup(p.ref, anyCondition, "условие или заключение")) >= 0)
          WithRecord<CountCondRec>(rec, [&](CountCondRec& r) {
            r.Types[p.i] = static_cast<std::int16_t>(Type(t));
            r.Nums[p.i] = static_cast<std::int16_t>(Num(t));
          });
        break;
      case RefSlot::Part:
        if ((t = Lookup(p.ref, IsCondition, "условие (часть заключения не может быть заключением: она никогда не выполнится)")) >= 0)
          WithRecord<StatementRec>(rec, [&](StatementRec& r) {
            r.PartTypes[p.i] = static_cast<std::int16_t>(Type(t));
            r.PartNums[p.i] = static_cast<std::int16_t>(Num(t));
          });
        break;
      case RefSlot::PartException:
        if ((t = Lookup(p.ref, anyCondition, "условие или заключение")) >= 0)
          WithRecord<StatementRec>(rec, [&](StatementRec& r) {
            r.PartExcTypes[p.i][p.j] = static_cast<std::int16_t>(Type(t));
            r.PartExcNums[p.i][p.j] = static_cast<std::int16_t>(Num(t));
            r.PartExcSoft[p.i][p.j] = p.ref.flag ? 1 : 0;
          });
        break;
      case RefSlot::Exclusion:
        if ((t = Lookup(p.ref, anyCondition, "условие или заключение")) >= 0)
          WithRecord<StatementRec>(rec, [&](StatementRec& r) {
            r.ExclTypes[p.i] = static_cast<std::int16_t>(Type(t));
            r.ExclNums[p.i] = static_cast<std::int16_t>(Num(t));
            r.ExclSoft[p.i] = p.ref.flag ? 1 : 0;
          });
        break;
      case RefSlot::Attached:
        // Only the number is kept, in one byte, because the type is implied. The text table's
        // capacity therefore has to stay within 255.
        if ((t = Lookup(p.ref, [](Kind k) { return k == Kind::Text; }, "текст (texts)")) >= 0)
          WithRecord<StatementRec>(rec, [&](StatementRec& r) { r.AttachedRefs[p.i] = static_cast<std::uint8_t>(Num(t)); });
        break;
      case RefSlot::TextCondition:
        if ((t = Lookup(p.ref, anyCondition, "условие или заключение")) >= 0)
          WithRecord<StatementRefRec>(rec, [&](StatementRefRec& r) {
            r.RefTypes[p.i][p.j] = static_cast<std::int16_t>(Type(t));
            r.RefNums[p.i][p.j] = static_cast<std::int16_t>(Num(t));
          });
        break;
      case RefSlot::PresenceStatement:
        // The record stores statement numbers without a type, so no other kind can be admitted
        // here.
        if ((t = Lookup(p.ref, [](Kind k) { return k == Kind::Statement; }, "заключение")) >= 0) {
          if (It(t).dynamicsSet) d_.Error(p.ref.line, "\"" + p.ref.name + "\": заключение динамики не может проверяться на наличие");
          WithRecord<PresenceCondRec>(rec, [&](PresenceCondRec& r) { r.StatementNums[p.i] = static_cast<std::int16_t>(Num(t)); });
        }
        break;
    }
    return t;
  }

  // ---- Cycles among compounds, counts and statements.
  void CheckCycles() {
    // Depth-first search with three colours: 0 not visited, 1 on the current path, 2 finished.
    // Meeting an item of colour 1 closes a cycle; finished items are not entered again.
    std::vector<int> color(src_.items.size(), 0);
    std::vector<int> path;
    std::function<void(int)> visit = [&](int i) {
      color[static_cast<std::size_t>(i)] = 1;
      path.push_back(i);
      for (const Edge& e : edges_[static_cast<std::size_t>(i)]) {
        // Other kinds cannot lead back into a compound, count or statement through the recorded
        // edges, so the search stops at them.
        if (!IsProgramKind(It(e.to).kind)) continue;
        if (color[static_cast<std::size_t>(e.to)] == 1) {
          std::string text = "цикл ссылок: ";
          // The path from the first occurrence of the target to the current item is the cycle
          // itself. If a reads b and b reads a, the text ends in "a → b → a"; an item that reads
          // itself gives "x → x".
          for (auto at = std::find(path.begin(), path.end(), e.to); at != path.end(); ++at) text += It(*at).name + " → ";
          d_.Error(e.line, text + It(e.to).name);
        } else if (color[static_cast<std::size_t>(e.to)] == 0) {
          visit(e.to);
        }
      }
      path.pop_back();
      color[static_cast<std::size_t>(i)] = 2;
    };
    for (int i = 0; i < Count(); ++i)
      if (IsProgramKind(It(i).kind) && color[static_cast<std::size_t>(i)] == 0) visit(i);
  }

  // A base without statements loads, but then every ECG gets the norm line.
  void CheckHasStatements() {
    for (int i = 0; i < Count(); ++i)
      if (It(i).kind == Kind::Statement) return;
    d_.Error(1, "в исходном тексте нет ни одного заключения (statements): каждая ЭКГ получила бы строку нормы");
  }

  // ---- Nesting of compounds. The engine evaluates a compound member on a stack of kCompoundStackDepth
  // entries: every compound member takes one, and a member evaluated inside its compound ("this lead",
  // "opposite") keeps it while its own members are evaluated. Deeper nesting writes
  // "***** зацикливание STEKa" into the conclusion instead of evaluating, so it is refused like a cycle.
  static constexpr int kCompoundDepth = kCompoundStackDepth;

  // The entries compound i takes below itself, with the chain that takes them (memoised; no cycles).
  int Depth(int i, std::map<int, std::pair<int, int>>& memo) {
    // Results are kept per compound, so one shared by many parents is measured once. The recursion
    // ends only because Run has already refused cycles.
    if (const auto at = memo.find(i); at != memo.end()) return at->second.first;
    int depth = 0, next = -1;
    for (const Edge& e : edges_[static_cast<std::size_t>(i)]) {
      if (!IsCompound(It(e.to).kind)) continue;
      // A member costs one entry, plus its own depth if it is evaluated inline. With a → b → c,
      // both inline, c has 0, b has 1 and a has 2. If b is not inline, a has just 1, because b's
      // members are dealt with by its own program entry.
      const int d = 1 + (Inline(e.to) ? Depth(e.to, memo) : 0);
      // The strict comparison keeps the first of equally deep members, so the reported chain is
      // stable for a given source.
      if (d > depth) std::tie(depth, next) = std::pair{d, e.to};
    }
    memo[i] = {depth, next};
    return depth;
  }

  void CheckNesting() {
    std::map<int, std::pair<int, int>> memo;
    // Fills memo for all compounds, so the lookups that follow the chain below find an existing
    // entry.
    for (int i = 0; i < Count(); ++i)
      if (IsCompound(It(i).kind)) Depth(i, memo);
    std::set<int> inner;  // a too deep chain is reported once, at its outermost compound
    // The member through which a too deep compound reaches its depth is marked, so a compound that
    // is merely a link in a longer chain gets no message of its own.
    for (const auto& [c, dn] : memo)
      if (dn.first > kCompoundDepth && dn.second >= 0) inner.insert(dn.second);
    for (const auto& [i, dn] : memo) {
      if (dn.first <= kCompoundDepth || inner.count(i) > 0) continue;
      std::string chain = It(i).name;
      for (int c = dn.second; c >= 0; c = memo[c].second) chain += " → " + It(c).name;
      d_.Error(It(i).line, "составные условия вложены на " + std::to_string(dn.first) + " уровней, движок вычисляет не более " +
                               std::to_string(kCompoundDepth) + ": " + chain);
    }
  }

  // ---- Groups, print order, dynamics table and remarks.
  int LookupStatement(const SourceRef& r) { return Lookup(r, [](Kind k) { return k == Kind::Statement; }, "заключение"); }

  // Numbers the groups, encodes their titles and records membership. Explicit numbers are gathered
  // before free ones are given, as for the items, so a group without a number cannot take one
  // claimed further down.
  void ResolveGroups() {
    std::set<int> taken;
    for (const SourceGroup& g : src_.groups)
      if (g.num && !taken.insert(*g.num).second) d_.Error(g.line, "номер группы " + std::to_string(*g.num) + " уже занят");
    int next = 1;
    for (SourceGroup& g : src_.groups) {
      if (!g.num) {
        while (taken.count(next) > 0) ++next;
        // The chosen number is written back into the source group, because the rest of the pass
        // reads it from there.
        g.num = next;
        taken.insert(next);
      }
      if (*g.num > GroupCapacity) {
        d_.Error(g.line, "больше 45 групп");
        // Leaving here keeps a number beyond the capacity from being used as an index into the
        // group arrays.
        continue;
      }
      std::string error;
      if (auto bytes = EncodeRuleText(g.title, 40, false, error)) groups_.GroupNames[*g.num] = FixedString<40>::From(*bytes);
      else d_.Error(g.line, "группа " + std::to_string(*g.num) + ": " + error);
      int k = 0;
      for (const SourceRef& m : g.members) {
        const int s = LookupStatement(m);
        // Places count from 1 and advance for a name that failed to resolve too, so a member's
        // place follows its position in the source.
        ++k;
        if (s < 0) continue;
        groups_.GroupMembers[*g.num][k] = static_cast<std::int16_t>(Num(s));
        // A statement may be listed in several groups, and each list keeps it, but its own group
        // stays the first one that named it. FillTable uses that one as the default.
        if (statementGroup_.count(s) > 0)
          d_.Warning(m.line, "заключение \"" + m.name + "\" уже входит в группу " + std::to_string(statementGroup_[s]));
        else statementGroup_[s] = *g.num;
      }
    }
  }

  // Fills the print order from place 1 in source order. printed_ collects the same statements by
  // item, so that CheckStatements can tell which ones are never printed.
  void ResolvePrintOrder() {
    std::set<int> seen;
    int k = 0;
    for (const SourceRef& r : src_.printOrder) {
      const int s = LookupStatement(r);
      ++k;
      if (s < 0) continue;
      if (!seen.insert(s).second) d_.Error(r.line, "заключение \"" + r.name + "\" уже есть в порядке вывода");
      groups_.PrintOrder[k] = static_cast<std::int16_t>(Num(s));
      printed_.insert(s);
    }
  }

  // A condition reference of the dynamics writer (table, remarks): type and number.
  std::pair<int, int> DynamicsRef(const SourceRef& r, const std::string& reader, bool noLeadPair) {
    // Gives {0, 0} when the name does not resolve. The programs do not exist yet at this point, so
    // the read is only noted in dynamicsReads_, and CheckStatements later tests whether the
    // dynamics program evaluates the target.
    const int t = Lookup(r, [](Kind k) { return k != Kind::Text; }, "условие или заключение");
    if (t < 0) return {0, 0};
    // Remarks pass true here, while gates and sub-conditions of the dynamics table pass false and
    // may name a lead pair.
    if (noLeadPair && It(t).kind == Kind::LeadPair)
      d_.Error(r.line, reader + ": условие типа lead_pair здесь всегда читается как ложное");
    CheckRead(true, t, r.line, false, reader);
    dynamicsReads_.push_back({t, r.line});
    return {Type(t), Num(t)};
  }

  void ResolveDynamicsLists() {
    // Source lists count from 0 and the records from 1, so remark k goes into record k + 1.
    for (std::size_t k = 0; k < src_.remarks.size() && k < 4; ++k) {
      const SourceRemark& sr = src_.remarks[k];
      DynamicsRemarkRec& r = remarks_[static_cast<int>(k) + 1];
      r.Num = static_cast<std::int16_t>(k + 1);
      if (sr.empty) continue;
      const std::string reader = "замечание динамики " + std::to_string(k + 1);
      std::string error;
      if (auto bytes = EncodeRuleText(sr.text, 159, false, error)) r.Text = FixedString<159>::From(*bytes);
      else d_.Error(sr.line, reader + ": " + error);
      // Layout of Words: the spare value in 1, statement numbers from 2 on, the condition types
      // for increase and decrease in 6 and 7, and their numbers in 8 and 9.
      r.Words[1] = static_cast<std::int16_t>(sr.spare);
      for (std::size_t j = 0; j < sr.statements.size(); ++j)
        if (const int s = LookupStatement(sr.statements[j]); s >= 0) r.Words[static_cast<int>(j) + 2] = static_cast<std::int16_t>(Num(s));
      if (sr.increase) std::tie(r.Words[6], r.Words[8]) = Narrow(DynamicsRef(*sr.increase, reader, true));
      if (sr.decrease) std::tie(r.Words[7], r.Words[9]) = Narrow(DynamicsRef(*sr.decrease, reader, true));
    }
    for (std::size_t k = 0; k < src_.dynamicsTable.size() && k < DynamicsTableSize; ++k) {
      const SourceDynEntry& e = src_.dynamicsTable[k];
      const int d = static_cast<int>(k) + 1;
      // An empty row still takes up its place, so the rows after it keep their numbers.
      if (e.empty) continue;
      const std::string reader = "строка таблицы динамики " + std::to_string(d);
      if (const int s = LookupStatement(e.statement); s >= 0) table_.Statement[d] = static_cast<std::int16_t>(Num(s));
      table_.GateMode[d] = static_cast<std::int16_t>(e.gateMode);
      if (e.gate) std::tie(table_.GateType[d], table_.GateNum[d]) = Narrow(DynamicsRef(*e.gate, reader, false));
      table_.Values[d][1] = static_cast<std::int16_t>(e.spare1);
      table_.Values[d][4] = static_cast<std::int16_t>(e.spare4);
      // Both lists share the row's arrays: appear starts at place 1, disappear at place 3. Values
      // are shifted by one or two places to leave 1 and 4 to the spares: appear places 1 and 2 use
      // values 2 and 3, disappear places 3 and 4 use values 5 and 6.
      auto put = [&](const std::vector<SourceDynSub>& subs, int first) {
        for (std::size_t j = 0; j < subs.size(); ++j) {
          const int place = first + static_cast<int>(j);
          std::tie(table_.SubTypes[d][place], table_.SubNums[d][place]) = Narrow(DynamicsRef(subs[j].ref, reader, false));
          table_.SubNot[d][place] = subs[j].ref.flag ? 1 : 0;
          table_.Values[d][place + (first == 1 ? 1 : 2)] = static_cast<std::int16_t>(subs[j].value);
        }
      };
      put(e.appear, 1);
      put(e.disappear, 3);
    }
  }

  // Converts explicitly, so the pair can be assigned through std::tie to two 16-bit fields.
  static std::pair<std::int16_t, std::int16_t> Narrow(std::pair<int, int> p) {
    return {static_cast<std::int16_t>(p.first), static_cast<std::int16_t>(p.second)};
  }

  // ---- Programs.
  bool Candidate(int i, bool dyn) {
    // Decides whether an item deserves an entry in the given set's program. Counts and statements
    // of the set qualify outright; for compounds the scope decides.
    const SourceItem& it = It(i);
    if (!IsProgramKind(it.kind) || Dyn(i) != dyn) return false;
    if (!IsCompound(it.kind)) return true;
    const int scope = ScopeOf(it.rec);
    // An "opposite" compound has no meaning without the lead of its enclosing compound, so it
    // never stands alone.
    if (scope == 10) return false;
    // A "this lead" compound is entered only if something reads its stored truth, or if it has a
    // fixed role and is thus read by number.
    return scope != 1 || truthRead_[static_cast<std::size_t>(i)] || !it.fixedRole.empty();
  }

  // The program records item i reads, through the compounds it evaluates inline.
  void CollectDeps(int i, std::set<int>& deps, std::set<int>& seen) {
    // An inline compound is no dependency itself, since it is evaluated together with i, but what
    // it reads must be ready by then. If i has an inline member b and b reads count c, the result
    // for i contains c and not b. seen keeps a shared inline compound from being walked twice.
    for (const Edge& e : edges_[static_cast<std::size_t>(i)]) {
      if (e.inlineRead) {
        if (IsCompound(It(e.to).kind) && seen.insert(e.to).second) CollectDeps(e.to, deps, seen);
      } else if (IsProgramKind(It(e.to).kind)) {
        deps.insert(e.to);
      }
    }
  }

  void BuildProgram(bool dyn) {
    const SourceProgram& sp = dyn ? src_.dynamicProgram : src_.staticProgram;
    const std::string what = dyn ? "программа динамики" : "программа статики";
    std::vector<int> items;  // candidates in source order
    // Dependencies are item indexes, whereas DeriveProgramOrder works with positions in the node
    // list; this maps one to the other.
    std::map<int, int> nodeOf;
    for (int i = 0; i < Count(); ++i)
      if (Candidate(i, dyn)) {
        nodeOf[i] = static_cast<int>(items.size());
        items.push_back(i);
      }
    RuleProgramRec program;
    std::vector<std::pair<int, int>> order;  // evaluated (item, line)
    if (!sp.given) {
      std::vector<ProgramNode> nodes;
      for (int i : items) {
        ProgramNode n{Type(i), Num(i), {}};
        std::set<int> deps, seen;
        CollectDeps(i, deps, seen);
        // A dynamic item may read a static statement, which is no candidate here. It has no node
        // and puts no constraint on this program's order.
        for (int dep : deps)
          if (nodeOf.count(dep) > 0) n.deps.push_back(nodeOf[dep]);
        nodes.push_back(n);
      }
      std::vector<std::pair<int, int>> typed;
      // Each position is turned into two forms: type and number for encoding, and the item index
      // for the checks that follow. The line is 0 because a derived entry does not appear in the
      // source.
      for (int n : DeriveProgramOrder(nodes)) {
        typed.emplace_back(nodes[static_cast<std::size_t>(n)].type, nodes[static_cast<std::size_t>(n)].num);
        order.emplace_back(items[static_cast<std::size_t>(n)], 0);
      }
      // EncodeProgram yields nothing when the entries do not fit. The program then stays empty and
      // the error stops Run before Emit.
      if (auto p = EncodeProgram(typed)) program = *p;
      else d_.Error(1, what + ": больше " + std::to_string(ProgramLength) + " элементов");
    } else {
      // A program written in the source is taken in its own order, so unlike a derived one it must
      // be checked for reads that come too early.
      program = GivenProgram(sp, dyn, what, order);
      CheckProgramOrder(order, what);
    }
    // Both programs mark the same table. They do not disturb each other, because an item belongs
    // to one set only.
    for (const auto& [i, line] : order) evaluated_[static_cast<std::size_t>(i)] = true;
    // Only a given program can leave out a candidate. A statement left out is worth a warning in
    // itself; a skipped compound or count matters just where something reads it, and that is
    // checked at the reader.
    for (int i : items)
      if (sp.given && !evaluated_[static_cast<std::size_t>(i)] && It(i).kind == Kind::Statement)
        d_.Warning(It(i).line, Name(i) + ": " + what + " его не вычисляет, оно никогда не выполнится");
    (dyn ? out_.rules->DynamicProgram : out_.rules->StaticProgram) = program;
  }

  RuleProgramRec GivenProgram(const SourceProgram& sp, bool dyn, const std::string& what, std::vector<std::pair<int, int>>& order) {
    RuleProgramRec program;
    if (sp.raw) {
      // A raw program is copied entry by entry, so its encoding is preserved exactly. Walking it
      // afterwards serves to check the entries and to learn which items it evaluates.
      for (std::size_t k = 0; k < sp.entries.size() && k < ProgramLength; ++k)
        program.Entries[static_cast<int>(k) + 1] = static_cast<std::int16_t>(sp.entries[k]);
      for (const ProgramStep& s : WalkProgram(program)) {
        // Steps count entries from 1, while the list of source lines starts at 0.
        const int line = sp.entryLines[static_cast<std::size_t>(s.entry - 1)];
        const int i = FindByNumber(s.type, s.num, dyn);
        if (i < 0) d_.Error(line, what + ": нет записи " + std::to_string(s.num) + " типа " + std::to_string(s.type));
        else if (ProgramEntryOk(i, dyn, line, what)) order.emplace_back(i, line);
      }
      return program;
    }
    std::vector<std::pair<int, int>> typed;
    for (const SourceRef& r : sp.names) {
      const int i = Lookup(r, IsProgramKind, "составное условие, условие-счёт или заключение");
      // Rejected names are left out and the loop goes on, so one run reports all bad entries.
      if (i < 0 || !ProgramEntryOk(i, dyn, r.line, what)) continue;
      typed.emplace_back(Type(i), Num(i));
      order.emplace_back(i, r.line);
    }
    if (auto p = EncodeProgram(typed)) program = *p;
    else d_.Error(sp.line, what + ": больше " + std::to_string(ProgramLength) + " элементов");
    return program;
  }

  bool ProgramEntryOk(int i, bool dyn, int line, const std::string& what) {
    if (Dyn(i) != dyn) {
      d_.Error(line, what + ": " + Name(i) + " относится к " + (dyn ? "статике" : "динамике"));
      return false;
    }
    if (IsCompound(It(i).kind) && ScopeOf(It(i).rec) == 10) {
      d_.Error(line, what + ": условие по противоположным отведениям вычисляется только как член составного условия");
      return false;
    }
    return true;
  }

  // The record of a program entry: statements from the one table, compounds and counts from the
  // table of the program's set.
  int FindByNumber(int type, int num, bool dyn) {
    for (int i = 0; i < Count(); ++i) {
      const Kind k = It(i).kind;
      if (Type(i) != type || Num(i) != num || !IsProgramKind(k)) continue;
      // A statement is returned whichever set it belongs to; ProgramEntryOk then reports one that
      // sits in the wrong program.
      if (k == Kind::Statement || Info(k).dynamics == dyn) return i;
    }
    return -1;
  }

  // Every record a program entry reads must have been evaluated by an earlier entry.
  void CheckProgramOrder(const std::vector<std::pair<int, int>>& order, const std::string& what) {
    // Replays the given order and keeps the items already evaluated. Reads that pass through
    // inline compounds count too, and the message names the item finally read, not the compound in
    // between. Reads across sets are passed over, since the other program evaluates those items.
    std::set<int> done;
    for (const auto& [i, line] : order) {
      std::set<int> deps, seen;
      CollectDeps(i, deps, seen);
      for (int dep : deps)
        if (done.count(dep) == 0 && Dyn(dep) == Dyn(i))
          d_.Error(line, what + ": " + Name(i) + " читает " + Name(dep) + " до того, как программа его вычисляет");
      done.insert(i);
    }
  }

  // ---- Scopes and columns.
  void CheckScopes() {
    for (int i = 0; i < Count(); ++i) {
      SourceItem& it = It(i);
      const int scope = ScopeOf(it.rec);
      if ((scope == 9 || scope == 10) && !IsCompound(it.kind))
        d_.Error(it.line, Name(i) + ": области \"pair\" и \"opposite\" допустимы только у составных условий");
      // This relies on evaluated_, so the scope checks have to come after both programs are built.
      if (IsCompound(it.kind) && scope == 9 && !evaluated_[static_cast<std::size_t>(i)])
        d_.Error(it.line, Name(i) + ": правило пары отведений применяется только программой");
      if (scope == 0) CheckWholeEcgRead(i, it.line, Name(i));
      WithRecord<LeadPairCondRec>(it.rec, [&](LeadPairCondRec& r) {
        // Lead 0 stands for the row of the whole ECG, where a column that exists only per lead has
        // no value. Lead pairs carry their own leads, so they are tested here and not in
        // CheckWholeEcgRead.
        if (r.LeadA == 0 && PerLeadColumn(r.ColumnA)) d_.Error(it.line, Name(i) + ": " + PerLeadText(r.ColumnA));
        if (r.LeadB == 0 && PerLeadColumn(r.ColumnB)) d_.Error(it.line, Name(i) + ": " + PerLeadText(r.ColumnB));
      });
      // The checks go by the fields a record has, not by its kind, so a new record type with Form,
      // Op or Limit is covered at once. One that has Limit must also have Margin, or this will not
      // compile.
      std::visit([&](auto& r) {
        if constexpr (requires { r.Form; }) {
          if (r.Form == 2 && r.Limit == 0) d_.Error(it.line, Name(i) + ": форма ratio с limit 0 делит на 0");
          if (r.Form < 1 || r.Form > 4) d_.Error(it.line, Name(i) + ": форма вне 1..4");
        }
        if constexpr (requires { r.Op; }) {
          if (r.Op < 1 || r.Op > 5) d_.Error(it.line, Name(i) + ": оператор сравнения вне 1..5");
        }
        if constexpr (requires { r.Limit; }) {
          // Both numbers are encoded on trial, so a value outside the range of the 6-byte format
          // is reported with its item and line.
          if (!EncodeReal48(r.Limit) || !EncodeReal48(r.Margin))
            d_.Error(it.line, Name(i) + ": limit или margin вне диапазона 6-байтового числа");
        }
      }, it.rec);
      // A compound evaluated on the whole ECG evaluates its "this lead" members on row 0 as well.
      if (IsCompound(it.kind) && (scope == 0 || (scope == 1 && evaluated_[static_cast<std::size_t>(i)]))) {
        // A fresh set for each outer compound, so a member shared by two of them is reported under
        // both.
        std::set<int> seen;
        CheckWholeEcgMembers(i, seen);
      }
    }
  }

  static std::string PerLeadText(int column) {
    return "столбец " + std::string(MeasColumn(column).name) + " есть только в отведениях, а условие читает строку всей ЭКГ";
  }

  // A condition read on row 0 (the whole ECG) must not read a per-lead column or shape code.
  void CheckWholeEcgRead(int i, int line, const std::string& who) {
    // Record types not named here pass without a check.
    std::visit([&](const auto& r) {
      using R = std::decay_t<decltype(r)>;
      if constexpr (std::is_same_v<R, FeatureCondRec>) {
        if (r.Feature >= 1 && r.Feature <= 15)
          d_.Error(line, who + ": код формы " + std::string(Feature(r.Feature).name) +
                             " есть только в отведениях, а условие читает всю ЭКГ (там читается отведение I)");
      } else if constexpr (std::is_same_v<R, ValueCondRec>) {
        if (PerLeadColumn(r.Column)) d_.Error(line, who + ": " + PerLeadText(r.Column));
      } else if constexpr (std::is_same_v<R, ColumnCondRec>) {
        if (PerLeadColumn(r.ColumnA)) d_.Error(line, who + ": " + PerLeadText(r.ColumnA));
        else if (PerLeadColumn(r.ColumnB)) d_.Error(line, who + ": " + PerLeadText(r.ColumnB));
      }
    }, It(i).rec);
  }

  void CheckWholeEcgMembers(int c, std::set<int>& seen) {
    if (!seen.insert(c).second) return;
    for (const Edge& e : edges_[static_cast<std::size_t>(c)]) {
      // Members that are not inline are evaluated with their own scope, so row 0 is not handed
      // down to them.
      if (!e.inlineRead) continue;
      const std::string who = Name(e.to) + " (this lead) в составном " + Name(c) + ", которое вычисляется по всей ЭКГ";
      // Simple members are tested against row 0 directly. A "this lead" compound passes row 0 on
      // to its own inline members, so the walk descends into it.
      if (!IsCompound(It(e.to).kind)) CheckWholeEcgRead(e.to, e.line, who);
      else if (ScopeOf(It(e.to).rec) == 10) d_.Error(e.line, Name(e.to) + ": у всей ЭКГ нет противоположных отведений, условие никогда не выполнится");
      else CheckWholeEcgMembers(e.to, seen);
    }
  }

  // ---- Statements.
  void CheckStatements() {
    for (int i = 0; i < Count(); ++i) {
      SourceItem& it = It(i);
      if (it.kind != Kind::Statement) continue;
      const StatementRec& r = std::get<StatementRec>(it.rec);
      if (r.Mark == 2 && !it.dynamicsSet) d_.Error(it.line, Name(i) + ": заключение динамики (mark: dynamics) должно вычисляться программой динамики");
      // GapRecord marks an unused statement with exactly this phrase, so a real statement must not
      // look the same.
      if (r.PhraseRu.Str() == " ") d_.Error(it.line, Name(i) + ": фраза из одного пробела помечает пустую запись");
      if (codepage::Trim(r.ShortRu.Str()).empty()) d_.Warning(it.line, Name(i) + ": пустое краткое имя short_ru");
      if (!r.PhraseEn.Empty() && codepage::Trim(r.ShortEn.Str()).empty()) d_.Warning(it.line, Name(i) + ": пустое краткое имя short_en");
      if (printed_.count(i) == 0) {
        if (r.Urgency == 6) d_.Error(it.line, Name(i) + ": рекомендация (urgency 6) вне порядка вывода не уберёт строку нормы");
        else d_.Warning(it.line, Name(i) + ": заключения нет в порядке вывода, оно никогда не печатается");
      }
    }
    // Only now is it known what the programs evaluate. Dyn(t) exempts static statements, which the
    // dynamics may read without evaluating them.
    for (const auto& [t, line] : dynamicsReads_)
      if (IsProgramKind(It(t).kind) && Dyn(t) && !evaluated_[static_cast<std::size_t>(t)])
        d_.Error(line, Name(t) + " не вычисляется программой динамики");
    // What texts read is missing from edges_, so the programs did not take it into account, and it
    // has to be compared with evaluated_ here.
    for (int i = 0; i < Count(); ++i) {
      if (It(i).kind != Kind::Text) continue;
      for (const Edge& e : TextReads(i))
        if (IsProgramKind(It(e.to).kind) && Dyn(e.to) == Dyn(i) && !evaluated_[static_cast<std::size_t>(e.to)])
          d_.Error(e.line, Name(i) + " читает " + Name(e.to) + ", которое программа не вычисляет");
    }
  }

  std::vector<Edge> TextReads(int i) {
    std::vector<Edge> out;
    // Looks the names up again instead of using stored targets. A missing name needs no message,
    // because ResolveItemRefs has already reported it and Run would have stopped.
    for (const PendingRef& p : It(i).refs)
      if (const auto at = byName_.find(p.ref.name); at != byName_.end()) out.push_back({at->second, p.ref.line, false});
    return out;
  }

  // ---- Output.
  template <class Rec, int Cap>
  void FillTable(Kind k, RuleTable<Rec, Cap>& t) {
    // The statement table always has its full length; the others end at the highest number in use.
    int count = k == Kind::Statement ? StatementCapacity : 0;
    for (int i = 0; i < Count(); ++i)
      if (It(i).kind == k) count = std::max(count, Num(i));
    t.Count = count;
    // Every place is filled with a gap record first, and the source items then overwrite theirs. A
    // kind with numbers 1 and 4 gets a count of 4, with gap records left at 2 and 3.
    for (int n = 1; n <= count; ++n) t[n] = std::get<Rec>(GapRecord(k, n));
    for (int i = 0; i < Count(); ++i) {
      if (It(i).kind != k) continue;
      // A copy, so that the number and the derived fields do not alter the source record.
      Rec r = std::get<Rec>(It(i).rec);
      r.Num = static_cast<std::int16_t>(Num(i));
      if constexpr (requires { r.Used; }) {
        // An explicit value in the source wins. Otherwise only compounds and counts that a program
        // evaluates are marked as used.
        if (!It(i).usedGiven) r.Used = (IsCompound(k) || IsCount(k)) && evaluated_[static_cast<std::size_t>(i)] ? 1 : 0;
      }
      if constexpr (std::is_same_v<Rec, StatementRec>) {
        const auto g = statementGroup_.find(i);
        const int group = g == statementGroup_.end() ? 0 : g->second;
        // The record's group and the menu's group both default to the group that lists the
        // statement, but the source can override each on its own. A statement in no group gets 0.
        r.Group = static_cast<std::int16_t>(It(i).groupField.value_or(group));
        groups_.StatementGroup[Num(i)] = static_cast<std::int16_t>(It(i).menuGroup.value_or(group));
      }
      t[Num(i)] = r;
      // Keyed by kind as well as number, since numbers repeat from table to table.
      out_.names[{k, Num(i)}] = {It(i).name, It(i).fixedRole};
    }
  }

  // Copies everything gathered into the rule base; it must run only on a source without errors,
  // because FillTable indexes by the assigned numbers.
  void Emit() {
    RuleBase& rb = *out_.rules;
    FillTable(Kind::Feature, rb.FeatureConds);
    FillTable(Kind::Value, rb.ValueConds);
    FillTable(Kind::Column, rb.ColumnConds);
    FillTable(Kind::LeadPair, rb.LeadPairConds);
    FillTable(Kind::Compound, rb.CompoundConds);
    FillTable(Kind::DynCompound, rb.DynCompoundConds);
    FillTable(Kind::Count, rb.CountConds);
    FillTable(Kind::DynCount, rb.DynCountConds);
    FillTable(Kind::Statement, rb.Statements);
    FillTable(Kind::Text, rb.StatementRefs);
    FillTable(Kind::Change, rb.DynamicsConds);
    FillTable(Kind::Presence, rb.PresenceConds);
    // Remarks that the source does not give need their number too, since the table is written with
    // all four records.
    for (int k = 1; k <= 4; ++k) remarks_[k].Num = static_cast<std::int16_t>(k);
    rb.DynamicsRemarks.Records = remarks_;
    rb.DynamicsRemarks.Count = 4;
    rb.DynamicsTable = table_;
    // Must come after the statements' FillTable, which fills the menu groups in groups_.
    rb.StatementGroups = groups_;
    if (src_.diagnosesGiven) EmitDiagnoses();
  }

  void EmitDiagnoses() {
    Tdia t;
    // Each place starts with its own number as the code, so places the source leaves out keep a
    // defined code, as do entries without an explicit one.
    for (int i = 1; i <= 22; ++i) t.ndia[i] = static_cast<std::int16_t>(i);
    for (std::size_t k = 0; k < src_.diagnoses.size() && k < 22; ++k) {
      const SourceDiagnosis& sd = src_.diagnoses[k];
      const int i = static_cast<int>(k) + 1;
      std::string error;
      if (auto bytes = EncodeRuleText(sd.text, 35, true, error)) t.texdia[i] = TString35::From(*bytes);
      else d_.Error(sd.line, "диагноз " + std::to_string(i) + ": " + error);
      t.ndia[i] = static_cast<std::int16_t>(sd.code.value_or(i));
    }
    out_.diagnoses = t;
  }

  // Not a read-only input: resolving writes types and numbers into its records, and ResolveGroups
  // completes the group numbers.
  RuleSource& src_;
  Diagnostics& d_;
  CompiledRules& out_;
  bool requireStatements_ = true;
  std::map<std::string, int> byName_;
  std::vector<int> num_;
  std::vector<std::vector<Edge>> edges_;
  // Set for "this lead" compounds that something reads outside an enclosing compound.
  std::vector<bool> truthRead_;
  // Set for items that have an entry in either program.
  std::vector<bool> evaluated_;
  // Item index to the number of the first group that lists it.
  std::map<int, int> statementGroup_;
  std::set<int> printed_;
  // Item index and source line of each condition named in the remarks and the dynamics table.
  std::vector<std::pair<int, int>> dynamicsReads_;
  StatementGroupsRec groups_{};
  DynamicsTableRec table_{};
  CheckedArray<DynamicsRemarkRec, 1, 4> remarks_{};
};

}  // namespace

// Supplies the filler for an unused number. FillTable fetches it with std::get, so the alternative
// returned for a kind has to be the record type of that kind's table, and its contents should
// never make the condition hold.
SourceRecord GapRecord(Kind kind, int num) {
  const auto n = static_cast<std::int16_t>(num);
  switch (kind) {
    case Kind::Feature: return FeatureCondRec{.Num = n};  // Ecg 0: never evaluated
    case Kind::Value: return ValueCondRec{.Num = n};
    case Kind::Column:
    case Kind::Change: return ColumnCondRec{.Num = n};
    case Kind::LeadPair: {  // A - A > 0
      LeadPairCondRec r{.Num = n};
      r.ColumnA = r.ColumnB = 1;
      r.Form = 1;
      r.Op = 3;
      return r;
    }
    case Kind::Compound:
    case Kind::DynCompound: return CompoundCondRec{.Num = n, .Combine = 2};  // an empty OR
    case Kind::Count:
    case Kind::DynCount: return CountCondRec{.Num = n};
    case Kind::Statement: {
      StatementRec r{.Num = n};
      r.PhraseRu = FixedString<80>::From(" ");
      return r;
    }
    case Kind::Text: return StatementRefRec{.Num = n};
    case Kind::Presence: return PresenceCondRec{.Num = n, .Presence = 1};  // nothing listed: never present
  }
  return FeatureCondRec{};
}

std::optional<std::string> ReadSourceFile(const std::string& path, Diagnostics& d) {
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the test for a regular
  // file then turns such a path down.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    d.Error(1, "не удалось открыть исходный текст: " + status::Text(status::FromErrno(errno), status::Operation::File));
    return std::nullopt;
  }
  struct stat st {};
  std::optional<std::string> text;
  // Asks the open descriptor and not the path, so the file examined is the very one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    d.Error(1, "исходный текст должен быть обычным файлом (это папка, устройство или канал)");
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxSourceBytes) {
    d.Error(1, "исходный текст больше " + std::to_string(kMaxSourceBytes >> 20) + " МБ (" + std::to_string(st.st_size) + " байт)");
  } else {
    // One byte more than the limit: if the file grows after fstat, filling that byte reveals it
    // without reading on.
    std::string buf(kMaxSourceBytes + 1, '\0');
    std::size_t done = 0;
    // read may deliver less than was asked for, so it is repeated until the end of the file or a
    // full buffer. An interrupted call is retried, and any other error ends the loop.
    for (ssize_t n; done < buf.size() && (n = ::read(fd, buf.data() + done, buf.size() - done)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done > kMaxSourceBytes) d.Error(1, "исходный текст больше " + std::to_string(kMaxSourceBytes >> 20) + " МБ");
    else if (done < static_cast<std::size_t>(st.st_size)) d.Error(1, "исходный текст не прочитан: ошибка чтения файла");
    else text = buf.substr(0, done);
  }
  ::close(fd);
  return text;
}

CompileResult CompileRuleSource(const std::string& yamlText, const std::string& fileName, bool requireStatements) {
  // The reader and the compiler report into the same diagnostics. Run starts even after reading
  // errors, so that it can add its own findings, and stops at its first error test. The tables are
  // complete only if the returned diagnostics hold no error.
  CompileResult r{CompiledRules{}, Diagnostics(fileName)};
  RuleSource src = ReadRuleSource(yamlText, r.diags);
  Compiler(src, r.diags, r.compiled, requireStatements).Run();
  return r;
}

}  // namespace veltrum::rules
