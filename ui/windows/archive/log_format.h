#pragma once
// The registration journal as text: its fixed-width heading and row formats and the building of its
// header and list from the archive catalogue for a date range. Lines are code page 1251 (one byte a
// character, so the widths count characters). The printed and shown journal only lays these lines out.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalog_arr.h"

namespace veltrum::ui {

/// The rule under the headings and under the list: 70 em dashes (1251 character 151).
std::string JournalRule();
/// "%6s %-15s %-20s %8s %4s %3s %-24s" with the policy column, else without it.
std::string JournalHeading(bool withPolicy);

struct TJournalRow {
  std::uint32_t Num = 0;
  std::string Policy;   ///< 1251
  std::string FIO;      ///< 1251
  TDateTime Date = 0;
  std::uint32_t BirthYear = 0;
  bool Male = false;
  std::string Comment;  ///< 1251
  bool YearGiven = true;  ///< false: the birth-year column is left blank (a verification's passport)
};
/// "%6u %-15s %-20s %8s %4u %-3s %-24s" (or without the policy); the date "dd.mm.yy", sex " М" or " Ж".
std::string JournalRowLine(const TJournalRow& r, bool withPolicy);

struct TJournalHeader {
  std::string ShortCaption;  ///< the program's name and version, 1251
  std::string Organisation;  ///< the owner organisation's name, 1251
  bool WithPolicy = false;   ///< setting key 4
};

struct TJournal {
  std::vector<std::string> Header;  ///< caption, organisation, title, headings, rule
  std::vector<std::string> List;    ///< one line per examination, then the rule
  int Rows = 0;
};

/// Builds the journal of the examinations from `from` to `to` (inclusive) in the catalogue's list order.
/// The catalogue is filtered to the dates only (area, doctor and findings kept as they are), then its
/// name, year, gender, date and budget filters are cleared, and finally the filter in force before is
/// put back, whatever happens in between.
TJournal PrepareJournal(TCatalogArr& cat, TDateTime from, TDateTime to, const TJournalHeader& h);

}  // namespace veltrum::ui
