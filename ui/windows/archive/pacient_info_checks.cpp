/*
 * Decides whether the entries of the patient-data frame may be saved and reports the first
 * obstacle. The search only reads the frame and returns a text with the field to blame; the second
 * function shows that text and moves the focus, so the search can also be used without a box.
 */
#include "ui/windows/archive/pacient_info_checks.h"

#include "ui/windows/archive/pacient_info_frame.h"

namespace veltrum::ui {

std::optional<TPacientEntryFault> FindPacientEntryFault(const TFrPacientInfoEdit& frame) {
  // A name of blanks only counts as empty: it would be stored as no name.
  if (frame.EditFIO->text().trimmed().isEmpty())
    return TPacientEntryFault{QStringLiteral("Пожалуйста, введите ФИО пациента"), frame.EditFIO};
  // Tested before CheckYear, which is false for this kind too and would give the less exact text.
  if (const TBirthYearEntry year = frame.BirthYearEntry(); year.kind == TBirthYearEntry::NotStorable)
    return TPacientEntryFault{NotStorableYearText(year), frame.EditBirthYear};
  if (!frame.CheckYear())
    return TPacientEntryFault{QStringLiteral("Необходимо ввести последние 2 цифры года рождения пациента!"),
                              frame.EditBirthYear};
  // A typed "ж" passes as item 1; a text matching neither item gives -1 and fails.
  if (const int g = frame.GenderItem(); g != 0 && g != 1)
    return TPacientEntryFault{QStringLiteral("Пожалуйста, введите пол пациента"), frame.EditGender};
  return std::nullopt;
}

bool CheckPacientEntries(TFrPacientInfoEdit& frame, MessageBoxes& boxes) {
  const std::optional<TPacientEntryFault> fault = FindPacientEntryFault(frame);
  if (!fault) return true;
  // The box comes first, so that the field has the focus once it is closed.
  boxes.Show(BoxKind::Information, fault->text);
  fault->field->setFocus(Qt::OtherFocusReason);
  return false;
}

}  // namespace veltrum::ui
