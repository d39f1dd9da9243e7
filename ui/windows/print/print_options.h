#pragma once
// What the print preview decides without a screen: which option groups a report kind shows and enables,
// the page label, and the name a saved report gets.
//
//   kind  saved-file suffix       speed group    orientation, speed, scale   conclusion position
//    0    " макет"                shown          enabled                     disabled
//    1    " макет+заключение"     shown          enabled                     enabled
//    2    " ЭКГ"                  shown          enabled                     disabled
//    3    " заключение"           hidden         enabled                     disabled
//    4    " таблица"              hidden         enabled                     disabled
//    5    " проба"                shown          disabled                    disabled
//    6    " длительное"           shown          disabled                    disabled
#include <QString>

#include "platform/date_time.h"

namespace veltrum::ui {

/// The suffix of a kind's saved file (UTF-8); empty outside 0..6.
const char* ReportFileSuffix(int kind);

struct OptionGroupsState {
  bool speedVisible = true;
  bool orientationEnabled = true;
  bool speedEnabled = true;
  bool scaleEnabled = true;
  bool decisionPosEnabled = false;
  bool operator==(const OptionGroupsState&) const = default;
};
OptionGroupsState OptionGroupsOfKind(int kind);

/// "Страница " + page + " из " + pages.
QString PageLabel(int page, int pages);

/// A part of a file name taken from patient data, kept inside its folder: the characters a file name
/// cannot hold on either system (/ \ : * ? " < > |) and control characters become "_".
QString SafeFileNamePart(const QString& text);

/// The name of a saved report: "№" + number + " " + [name + " "] + the short date + the kind's suffix +
/// ".rtf"; the album leaves the name out.
QString SavedReportFileName(int number, const QString& fio, bool album, TDateTime inputDate, int kind);

/// The first text of the save's messages: the folder that could not be made.
QString CannotCreateFolderText(const QString& folder);
/// The question after a save, and the failure told instead of it.
QString SavedAskOpenText(const QString& file);
QString NotSavedText(const QString& file, int status);
/// Told after "Да" when no program of the desktop opens the file.
QString NoOpenerText(const QString& file);
/// Shown after "Да" while the desktop's program opens the file.
QString OpeningReportText();

}  // namespace veltrum::ui
