#pragma once
// The checks of the passport entries that every host of the patient-data frame applies before it
// saves, in this order:
//   1. the name is empty            "Пожалуйста, введите ФИО пациента"
//   2. a four-digit year the passport cannot hold: its own text (NotStorableYearText);
//      CheckYear fails otherwise      "Необходимо ввести последние 2 цифры года рождения пациента!"
//   3. the gender is not "М" or "Ж"  "Пожалуйста, введите пол пациента"
// A failure is an information box, and the focus goes to the field.
#include <QString>

#include <optional>

#include "ui/windows/message_boxes.h"

class QWidget;

namespace veltrum::ui {

class TFrPacientInfoEdit;

struct TPacientEntryFault {
  QString text;
  QWidget* field = nullptr;
};

/// The first check that fails, none when the entries can be saved.
std::optional<TPacientEntryFault> FindPacientEntryFault(const TFrPacientInfoEdit& frame);
/// Applies the checks: on a failure shows its box, focuses its field and returns false.
bool CheckPacientEntries(TFrPacientInfoEdit& frame, MessageBoxes& boxes);

}  // namespace veltrum::ui
