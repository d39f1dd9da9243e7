#pragma once
// What the archive window decides without a screen: the row moves of its keys, the column widths and
// font, the count label, the birth-year edit's rule, the number check of "Выбрать", the filter it keeps
// while the comparison choice replaces it, and the findings menu built from the rule base.
// Texts given back are UTF-8 unless said otherwise; menu captions are code page 1251 as the rule base holds them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalog_arr.h"
#include "archive/pacient_info.h"
#include "interpretation/conclusion/rule_base.h"

namespace veltrum::ui {

// ---- keys of the list ----

enum class TListKey { Up, Down, PageUp, PageDown };

/// The row (0-based) a key moves to in a list of `rows` rows showing `page` rows at once:
///   up      row - 1; above the first row wraps to the last
///   down    row + 1; below the last row wraps to the first
///   page up row - page; from less than a page below the top wraps to the last row
///   page dn row + page; wraps to the first row when that would be the last row or beyond
/// An empty list gives -1.
int MoveListRow(int row, TListKey key, int rows, int page);

// ---- layout ----

constexpr int kKatalogColumnCount = 8;
/// Width weights of the columns "№", "Ф.И.О.", "Дата", "Г.Р.", "Пол", "Комментарий", "Врач", "Участок".
inline constexpr int kKatalogColumnWeights[kKatalogColumnCount] = {50, 200, 70, 45, 38, 220, 130, 130};
/// trunc(weight * (screen width - filter panel width - 24) / 883).
int KatalogColumnWidth(int weight, int screenWidth, int filterPanelWidth);
/// 8 points on screens up to 1024 pixels wide, else 9.
int KatalogFontSize(int screenWidth);

/// "Список пациентов. Найдено записей - N", with " (точно совпало E) " when fewer rows matched exactly.
std::string FoundLabelText(std::int32_t actual, std::int32_t exact);

// ---- edits ----

/// What the birth-year edit makes of its text on Enter or leaving it.
struct TBirthYearInput {
  enum Kind { NoFilter, NotNumber, BadYear, Year } kind = NoFilter;
  std::int32_t year = -1;  ///< the catalogue's birth year for NoFilter (-1) and Year
};
/// Trimmed text: empty = no filter; not a number = "Должно быть число!"; a value below 100 is a two-digit
/// year (FourDigitYear with currentYear); outside 1880..2100 = "Задан некорректный год рождения".
TBirthYearInput ParseBirthYearEdit(std::string_view text, int currentYear);

/// The number of "Выбрать": true with n for a number 1..dbSize; a text that is no number fails too.
bool ParsePacientNum(std::string_view text, std::int32_t dbSize, std::int32_t& n);
/// "Номер пациента должен быть от 1 до " + dbSize.
std::string PacientNumRangeText(std::int32_t dbSize);
/// The refusal of the compared examination's own number n in the comparison choice.
std::string SelfComparisonText(std::int32_t n);

// ---- filters ----

/// The normal filter kept while the comparison choice replaces it.
struct TStoreFilter {
  std::uint32_t _FSelectedRec = 0;
  std::string _FIO;
  std::int32_t _BirthYear = 0;
  TGender _Gender = fgAny;
  std::string _Area;
  std::string _Doctor;
  TDateTime _FromThisDate = 0;
  TDateTime _UpToThatDate = 0;
  std::uint8_t _maxErrs = 1;
  friend bool operator==(const TStoreFilter&, const TStoreFilter&) = default;
};

/// The catalogue's filter (name, birth year, gender, area, doctor, both dates, budget) and the choice.
TStoreFilter StoreCatalogFilter(const TCatalogArr& cat, std::int32_t pacientNum);
/// Inactive, the stored values back, no excluded number and the normal name comparison, active again.
void RestoreCatalogFilter(TCatalogArr& cat, const TStoreFilter& f);
/// The comparison choice for patient p: inactive, the surname-and-initials comparison, p's name, birth
/// year, gender, examinations up to p's date, p's own number excluded, budget 1; active again. Area,
/// doctor, start date and findings stay.
void SetComparisonFilter(TCatalogArr& cat, const TPacientInfo& p);

// ---- findings menu ----

/// One entry of the findings menu.
struct TRes {
  std::uint8_t Part = 0;    ///< 1..6; 0 for the entry of all findings
  std::uint8_t Groupe = 0;  ///< statement group, 0 = none
  std::uint8_t Code = 0;    ///< statement, 0 = none
  TResults RC;              ///< the statements it filters for; empty = no filter
  std::int32_t Count = 0;   ///< not used by the window
};

/// A menu item; one with no sub-items runs ResultsMenuClick with its record.
struct TResultsMenuItem {
  std::string Name;
  std::string Caption;  ///< code page 1251
  int Res = -1;         ///< index of its record in TResultsMenu::Res; -1 = none
  std::vector<TResultsMenuItem> Items;
};

struct TResultsMenu {
  std::vector<TRes> Res;
  std::vector<TResultsMenuItem> Items;  ///< "все", then the six parts
};

/// The findings parts, UTF-8: the six of the menu, then "Улучшения" (the statistics report only).
extern const char* const FindingPartNames[7];

/// The findings menu over the statements that occur in the archive (registered).
TResultsMenu BuildResultsMenu(const RuleBase& rules, const TResults& registered);

/// The text of stResult after a click on item (with its parent, or null at the top): "Все" (1251) for an
/// empty set, the item's caption for one statement, else the parent's caption.
std::string ResultsLabel(const TResultsMenu& menu, const TResultsMenuItem& item, const TResultsMenuItem* parent);

/// What a click on a menu item sets: the statements the catalogue filters for and the text of stResult.
struct TResultsChoice {
  TResults filter;
  std::string label;  ///< code page 1251
};
/// The item's record and ResultsLabel; but a part or a group none of whose statements occurs in the archive
/// filters like its entries would: for its statements of the rule base, so that nothing is found, and the
/// label names it (its empty record would filter for everything, under "Все"). A part without any
/// statement in the rule base stands for nothing to filter for: everything, under "Все".
TResultsChoice ResultsChoice(const TResultsMenu& menu, const RuleBase& rules, const TResultsMenuItem& item,
                             const TResultsMenuItem* parent);

}  // namespace veltrum::ui
