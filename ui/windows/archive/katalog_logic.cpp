/*
 * Turns key presses, typed text and the rule base into plain values for the archive window,
 * without touching a widget. The findings menu is built in two passes over each part: records are
 * appended to one flat array, then menu items are nested over them, pointing at records by index.
 * That array's order is therefore part of the contract: a part record comes first and a group's
 * members directly follow their group. A later click goes back from item to record to get the
 * filter set and the label. The filter functions instead write to the catalogue they are given,
 * switching it off first and on again after the last value.
 */
#include "ui/windows/archive/katalog_logic.h"

#include <charconv>
#include <cmath>

#include "platform/codepage.h"
#include "platform/date_time.h"

namespace veltrum::ui {

// With 10 rows and a page of 4, PageDown goes from row 4 to 8 but from row 5 to 0, since 9 would
// be the last row; PageUp goes from row 4 to 0 but from row 3 to 9. A row of -1 (none selected)
// also works: Up gives the last row, Down the first.
int MoveListRow(int row, TListKey key, int rows, int page) {
  if (rows <= 0) return -1;
  switch (key) {
    case TListKey::Up: return row - 1 < 0 ? rows - 1 : row - 1;
    case TListKey::Down: return row + 1 >= rows ? 0 : row + 1;
    case TListKey::PageUp: return row < page ? rows - 1 : row - page;
    case TListKey::PageDown: return row + page >= rows - 1 ? 0 : row + page;
  }
  return row;
}

int KatalogColumnWidth(int weight, int screenWidth, int filterPanelWidth) {
  // 883 is the sum of kKatalogColumnWeights, so a changed weight needs a changed divisor.
  // Truncating each width keeps the columns' sum within the space: weight 200 on a 1280 screen
  // with a 250 panel gives 200 * 1006 / 883 = 227.
  return static_cast<int>(std::trunc(static_cast<double>(weight) * (screenWidth - filterPanelWidth - 24) / 883.0));
}

int KatalogFontSize(int screenWidth) { return screenWidth <= 1024 ? 8 : 9; }

std::string FoundLabelText(std::int32_t actual, std::int32_t exact) {
  std::string s = "Список пациентов. Найдено записей - " + std::to_string(actual);
  if (exact < actual) s += " (точно совпало " + std::to_string(exact) + ") ";
  return s;
}

namespace {

bool ParseInt(std::string_view s, std::int64_t& v) {
  if (s.empty()) return false;
  const char* first = s.data();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over here.
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
  // The number must use up the whole text: "12a" stops early and fails, as does a value too large
  // for 64 bits.
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

TBirthYearInput ParseBirthYearEdit(std::string_view text, int currentYear) {
  const std::string_view t = codepage::Trim(text);
  if (t.empty()) return {TBirthYearInput::NoFilter, -1};
  std::int64_t v = 0;
  if (!ParseInt(t, v)) return {TBirthYearInput::NotNumber, -1};
  // Only 0..99 is expanded to a full year. A negative number, or one like 150, goes on unchanged
  // and ends as BadYear below.
  if (v >= 0 && v < 100) v = FourDigitYear(static_cast<int>(v), currentYear);
  if (v < 1880 || v > 2100) return {TBirthYearInput::BadYear, -1};
  return {TBirthYearInput::Year, static_cast<std::int32_t>(v)};
}

bool ParsePacientNum(std::string_view text, std::int32_t dbSize, std::int32_t& n) {
  std::int64_t v = 0;
  // The range is tested on the 64-bit value, so the narrowing below can't wrap. n is left
  // untouched on failure.
  if (!ParseInt(codepage::Trim(text), v) || v < 1 || v > dbSize) return false;
  n = static_cast<std::int32_t>(v);
  return true;
}

std::string PacientNumRangeText(std::int32_t dbSize) {
  return "Номер пациента должен быть от 1 до " + std::to_string(dbSize);
}

std::string SelfComparisonText(std::int32_t n) {
  return "ЭКГ № " + std::to_string(n) + " нельзя сравнить с самой собой: выберите для сравнения более раннее ЭКГ " +
         "пациента из списка";
}

// The findings filter, the excluded number and the comparison mode are not part of what is kept.
TStoreFilter StoreCatalogFilter(const TCatalogArr& cat, std::int32_t pacientNum) {
  TStoreFilter f;
  f._FSelectedRec = static_cast<std::uint32_t>(pacientNum);
  f._FIO = cat.FIO();
  f._BirthYear = cat.BirthYear();
  f._Gender = cat.Gender();
  f._Area = cat.Area();
  f._Doctor = cat.Doctor();
  f._FromThisDate = cat.FromThisDate();
  f._UpToThatDate = cat.UpToThatDate();
  f._maxErrs = cat.MaxErrors();
  return f;
}

// The counterpart of SetComparisonFilter: the excluded number and comparison mode set there are
// reset to fixed values, not to stored ones. f._FSelectedRec is not applied here, so the choice is
// left to the caller.
void RestoreCatalogFilter(TCatalogArr& cat, const TStoreFilter& f) {
  cat.SetActive(false);
  cat.SetFIO(f._FIO);
  cat.SetBirthYear(f._BirthYear);
  cat.SetGender(f._Gender);
  cat.SetArea(f._Area);
  cat.SetDoctor(f._Doctor);
  cat.SetDates(f._FromThisDate, f._UpToThatDate);
  cat.SetMaxErrors(f._maxErrs);
  cat.SetExcludePacienNum(-1);
  cat.SetDinMode(false);
  cat.SetActive(true);
}

void SetComparisonFilter(TCatalogArr& cat, const TPacientInfo& p) {
  cat.SetActive(false);
  cat.SetDinMode(true);
  cat.SetFIO(p.FIO());
  cat.SetBirthYear(p.BirthYear());
  // There is no "any" here: each sex value other than sMale filters for fgFemale.
  cat.SetGender(p.Sex() == sMale ? fgMale : fgFemale);
  cat.SetUpToThatDate(p.InputDate());
  cat.SetExcludePacienNum(p.PacientNum());
  cat.SetMaxErrors(1);
  cat.SetActive(true);
}

const char* const FindingPartNames[7] = {"Нарушения ритма",         "Нарушения проводимости", "Инфаркты, рубцы",
                                         "Нарушения реполяризации", "Гипертрофии",            "Прочее", "Улучшения"};

namespace {

std::string Ansi(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }

TResults One(int code) {
  TResults r;
  r.set(static_cast<std::size_t>(code));
  return r;
}

std::string StatementCaption(const StatementRec& s, bool withShort) {
  std::string c = s.PhraseRu.Str();
  const std::string sh = s.ShortRu.Str();
  if (withShort && !sh.empty()) c += " (" + sh + ")";
  return c;
}

/// Calls visit(f, g) for the statements of part p in print order (not the excluded ones); g is f's group,
/// 0 when f is in none.
template <class Visit>
void ForEachPartStatement(const RuleBase& rules, int p, Visit visit) {
  const auto& sg = rules.StatementGroups;
  for (int pos = 1; pos <= StatementCapacity; ++pos) {
    const int f = sg.PrintOrder[pos];
    // An empty position is skipped and doesn't end the walk, so PrintOrder may have gaps. Has is
    // asked before the statement is indexed.
    if (f <= 0 || !rules.Statements.Has(f)) continue;
    const StatementRec& st = rules.Statements[f];
    if (st.PartOfReport != p || st.Mark == 2) continue;
    // A group number outside 1..GroupCapacity counts as no group, which keeps the callers'
    // indexing by g within bounds.
    const int g = sg.StatementGroup[f];
    visit(f, g >= 1 && g <= GroupCapacity ? g : 0);
  }
}

/// The statements of the rule base the menu takes for part p (group g only, when not 0), registered or not.
TResults PartStatements(const RuleBase& rules, int p, int g) {
  // With g = 0 the result is the part's ungrouped statements plus the members of each group met in
  // it. A group is met once per statement of its own, which only sets the same bits again.
  TResults all;
  const auto& sg = rules.StatementGroups;
  ForEachPartStatement(rules, p, [&](int f, int fg) {
    if (g == 0 && fg == 0) all.set(static_cast<std::size_t>(f & 255));
    if (fg != 0 && (g == 0 || fg == g))
      for (int k = 1; k <= 8; ++k)
        if (const int c = sg.GroupMembers[fg][k]; c > 0) all.set(static_cast<std::size_t>(c & 255));
  });
  return all;
}

/// Step 2 for part p: its records in creation order; returns the index of the part record.
int AddPartRecords(TResultsMenu& m, const RuleBase& rules, const TResults& registered, int p) {
  // Kept as an index because the push_back calls below may move the records; a reference to the
  // part record would dangle.
  const int partIndex = static_cast<int>(m.Res.size());
  m.Res.push_back({static_cast<std::uint8_t>(p), 0, 0, {}, 0});
  std::vector<bool> groupSeen(GroupCapacity + 1, false);
  const auto& sg = rules.StatementGroups;
  ForEachPartStatement(rules, p, [&](int f, int g) {
    if (g == 0) {
      // An ungrouped statement that doesn't occur in the archive gets no record, whereas a group
      // gets one even when none of its members occurs.
      if (!registered.test(static_cast<std::size_t>(f & 255))) return;
      m.Res.push_back({static_cast<std::uint8_t>(p), 0, static_cast<std::uint8_t>(f), One(f & 255), 0});
      m.Res[partIndex].RC.set(static_cast<std::size_t>(f & 255));
      return;
    }
    // The first statement of a group in print order fixes the group's place in the menu. Its
    // members are then added at once, in GroupMembers order, so later statements of that group
    // have nothing left to add.
    if (groupSeen[g]) return;
    groupSeen[g] = true;
    const int groupIndex = static_cast<int>(m.Res.size());
    m.Res.push_back({static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), 0, {}, 0});
    for (int k = 1; k <= 8; ++k) {
      const int c = sg.GroupMembers[g][k];
      if (c <= 0 || !registered.test(static_cast<std::size_t>(c & 255))) continue;
      // Each registered member goes into the part's set and the group's set, so both "<все>" items
      // need no summing later.
      m.Res[partIndex].RC.set(static_cast<std::size_t>(c & 255));
      m.Res[groupIndex].RC.set(static_cast<std::size_t>(c & 255));
      m.Res.push_back({static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(c),
                       One(c & 255), 0});
    }
  });
  return partIndex;
}

/// Step 4 on one item: at most two sub-items are dropped and the item itself is clicked.
void Prune(TResultsMenuItem& item) {
  // Two sub-items are "<все>" and a single entry, which would filter alike. With three or more
  // there is a real choice and the submenu stays.
  if (item.Items.size() <= 2) item.Items.clear();
}

/// Step 3 for the part whose records begin at partIndex.
TResultsMenuItem PartItem(const TResultsMenu& m, const RuleBase& rules, int p, int partIndex) {
  const auto& sg = rules.StatementGroups;
  TResultsMenuItem part{"miPart" + std::to_string(p), Ansi(FindingPartNames[p - 1]), partIndex, {}};
  // Shares the part's record index; ResultsChoice recognises a "<все>" item by this equality with
  // its parent.
  part.Items.push_back({"miGroupsAll" + std::to_string(p), Ansi("<все>"), partIndex, {}});
  const int n = static_cast<int>(m.Res.size());
  for (int j = partIndex + 1; j < n && m.Res[j].Part == p; ++j) {
    const TRes& r = m.Res[j];
    if (r.Groupe == 0) {
      part.Items.push_back(
          {"miGroups" + std::to_string(j), StatementCaption(rules.Statements[r.Code], false), j, {}});
      continue;
    }
    if (r.Code != 0) continue;  // a member: placed under its group below
    TResultsMenuItem group{"miGroups" + std::to_string(j), sg.GroupNames[r.Groupe].Str(), j, {}};
    group.Items.push_back({"miResAll" + std::to_string(j), Ansi("<все>"), j, {}});
    // Relies on AddPartRecords placing members right behind their group: the run ends at the next
    // record with another part or group, or with code 0.
    for (int k = j + 1; k < n && m.Res[k].Part == p && m.Res[k].Groupe == r.Groupe && m.Res[k].Code != 0; ++k) {
      const TRes& mr = m.Res[k];
      // Members come from the group's list and haven't passed the walk's Has test, so it is made
      // here; an unknown one gets an empty caption.
      const std::string caption =
          rules.Statements.Has(mr.Code) ? StatementCaption(rules.Statements[mr.Code], true) : std::string();
      group.Items.push_back({"miRes" + std::to_string(k), caption, k, {}});
    }
    Prune(group);
    part.Items.push_back(std::move(group));
  }
  Prune(part);
  return part;
}

}  // namespace

TResultsMenu BuildResultsMenu(const RuleBase& rules, const TResults& registered) {
  TResultsMenu m;
  // Record 0 stays empty, with part 0, and belongs to "все": its empty set means no filter.
  m.Res.push_back({});
  m.Items.push_back({"miPartAll", Ansi("все"), 0, {}});
  for (int p = 1; p <= 6; ++p) {
    // Each part's records must be turned into items before the next part's are added or after, but
    // always from its own partIndex, where PartItem starts reading.
    const int partIndex = AddPartRecords(m, rules, registered, p);
    m.Items.push_back(PartItem(m, rules, p, partIndex));
  }
  return m;
}

std::string ResultsLabel(const TResultsMenu& menu, const TResultsMenuItem& item, const TResultsMenuItem* parent) {
  // For "<все>" under a group with three registered statements the count is 3, so the label is the
  // group's caption; a single statement under it shows its own.
  const std::size_t n = item.Res >= 0 ? menu.Res[static_cast<std::size_t>(item.Res)].RC.count() : 0;
  if (n == 0) return Ansi("Все");
  if (n == 1 || parent == nullptr) return item.Caption;
  return parent->Caption;
}

TResultsChoice ResultsChoice(const TResultsMenu& menu, const RuleBase& rules, const TResultsMenuItem& item,
                             const TResultsMenuItem* parent) {
  if (item.Res < 0) return {{}, Ansi("Все")};
  const TRes& r = menu.Res[static_cast<std::size_t>(item.Res)];
  // Part 0 passes here with its empty set because "все" really means no filter. What remains is a
  // part or group with an empty set.
  if (r.RC.any() || r.Part == 0 || r.Code != 0) return {r.RC, ResultsLabel(menu, item, parent)};
  // r.Groupe is 0 for a part record, which makes PartStatements take the whole part.
  const TResults entries = PartStatements(rules, r.Part, r.Groupe);
  if (entries.none()) return {{}, Ansi("Все")};
  // "<все>" of a part or group stands for it.
  return {entries, parent != nullptr && parent->Res == item.Res ? parent->Caption : item.Caption};
}

}  // namespace veltrum::ui
