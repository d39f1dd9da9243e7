/*
 * Derives the panel's option states and the user's texts from plain arguments, with no window and
 * no stored state. The preview takes the group states when it prepares a report or applies the
 * album, and the file name and messages when it saves one.
 */
#include "ui/windows/print/print_options.h"

#include <array>

#include "platform/status.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

const char* ReportFileSuffix(int kind) {
  static constexpr std::array<const char*, 7> kSuffixes = {" макет", " макет+заключение", " ЭКГ", " заключение",
                                                           " таблица", " проба", " длительное"};
  // The negative test comes before the cast to an unsigned index, where -1 would turn into a huge
  // number. A kind outside the table adds nothing to the name.
  return kind >= 0 && kind < static_cast<int>(kSuffixes.size()) ? kSuffixes[static_cast<std::size_t>(kind)] : "";
}

OptionGroupsState OptionGroupsOfKind(int kind) {
  OptionGroupsState s;
  s.speedVisible = kind != 3 && kind != 4;
  const bool ecgLayout = kind != 5 && kind != 6;  // the test and long-lead pages have their own layout
  s.orientationEnabled = s.speedEnabled = s.scaleEnabled = ecgLayout;
  s.decisionPosEnabled = kind == 1;
  return s;
}

QString PageLabel(int page, int pages) {
  return QStringLiteral("Страница ") + QString::number(page) + QStringLiteral(" из ") + QString::number(pages);
}

// Replaces one character by one, so the length stays: "Иванов/Петр" becomes "Иванов_Петр" and
// cannot name a subfolder.
QString SafeFileNamePart(const QString& text) {
  static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || kForbidden.contains(c)) c = QLatin1Char('_');
  return out;
}

// Number 12, name "Иванов" and kind 2 give "№12 Иванов ", the short date, then " ЭКГ.rtf"; for the
// album "№12 " is followed by the date at once. The suffix brings its own leading space, so none
// is added after the date.
QString SavedReportFileName(int number, const QString& fio, bool album, TDateTime inputDate, int kind) {
  QString name = QStringLiteral("№") + QString::number(number) + QLatin1Char(' ');
  if (!album) name += SafeFileNamePart(fio) + QLatin1Char(' ');
  return name + ShortDate(inputDate) + QString::fromUtf8(ReportFileSuffix(kind)) + QStringLiteral(".rtf");
}

QString CannotCreateFolderText(const QString& folder) {
  return QStringLiteral("Не могу создать каталог <") + folder + QStringLiteral(">! Заключение не записано!");
}

QString SavedAskOpenText(const QString& file) {
  return QStringLiteral("Файл <") + file + QStringLiteral("> записан. Открыть его в Word'е?");
}

QString NoOpenerText(const QString& file) {
  return QStringLiteral("Не найдена программа, открывающая файлы этого типа. Файл записан: <") + file +
         QStringLiteral(">");
}

QString OpeningReportText() {
  return QStringLiteral("Отчет открывается в текстовом редакторе. Это занимает несколько секунд, подождите...");
}

// The status is explained as that of a file operation, on a second line below the path.
QString NotSavedText(const QString& file, int status) {
  return QStringLiteral("Файл <") + file + QStringLiteral("> не записан!\n") +
         QString::fromStdString(status::Text(status, status::Operation::File));
}

}  // namespace veltrum::ui
