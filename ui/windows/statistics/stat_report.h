#pragma once
// The statistics report as a rich-text document of its own sheet, and its printing. The counts come
// from stat_count.h; the names of areas and doctors from the year's header, the findings' names from
// the rule base.
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "interpretation/conclusion/rule_base.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"
#include "ui/windows/statistics/stat_count.h"

namespace veltrum::ui {

/// The report's width of text in pixels.
constexpr int kStatReportTextWidth = 910;

/// Text styles 0 "Normal text" (Courier New 11), 1 bold, 5 the caption (Arial 6), 7 "TblResCaption"
/// (Courier New 8), the others as 0; paragraph styles 0 no wrapping, 1 centred, 2 indented, 4 right-aligned.
StyleSheet StatReportStyleSheet();

/// A name list of the header: the names of slots 1.. in alphabetical order with their slot numbers,
/// "<все>" first with the number of the first empty slot.
using TStatNameList = std::vector<std::pair<std::string, int>>;
TStatNameList StatNameList(const std::vector<std::string>& slotNames);

struct TStatReportInput {
  std::string LongCaption;  ///< 1251
  std::string YearText;
  TStatFilter Filter;
  TStatCount Count;
  TStatNameList Areas, Doctors;
  bool AreaTable = true, DoctorTable = true;  ///< the ticks of the two check boxes
  const RuleBase* Rules = nullptr;            ///< statement and group names; null: none
};

/// The report: caption line, the year and its span, the age group, the totals by gender, the area and
/// doctor tables (more than one slot counted and the box ticked) and the findings table.
RichDocument StatReportDocument(const TStatReportInput& in);

/// The area (or doctor) table: entries alphabetically with a count, filled column group by column group.
Table StatNamesTable(const QString& heading, const QString& nameHeading, const TStatNameList& names,
                     const std::array<int, 256>& counts);
/// The findings table of the entries with a count.
Table StatFindingsTable(const TStatCount& c, const RuleBase* rules);

/// Portrait, grey scale, the printable margins, one copy, "Велтрум-12. Статистика".
PrintJob StatPrintJob();
/// "Напечатать статистический отчет? (" + pages + ")".
QString StatPrintQuestion(int pages);

}  // namespace veltrum::ui
