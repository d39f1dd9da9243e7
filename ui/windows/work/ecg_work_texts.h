#pragma once
// What the ECG work window shows that follows from the state alone, for the window and its tests: the
// tool buttons shown by the work flags, and the three lines of the patient box.
//
//   control                       shown when
//   BtnPrevECG, BtnNextECG        ProcessMode 3, not tele-job, not single-ECG, not module-check work
//   Btn6Leads, BtnCustomLeads     ProcessMode ≠ 1, or verification, or module check
//   BtnReregisterEcg              ProcessMode 1, not verification (enabled likewise, with F2)
//   BtnAdditTests, BtnLong30sLead2, BtnNextRecord (F12), BtnNotSave (F9)
//                                 ProcessMode 1, not verification, not module check
//   BtnConsult                    never
//   BtnDebug                      the debug build
#include <QString>

#include <array>
#include <filesystem>
#include <utility>

#include "archive/pacient_info.h"
#include "archive/records.h"

namespace veltrum::ui {

struct WorkWindowFlags {
  int processMode = 0;
  bool verification = false;
  bool qor = false;
  bool teleJob = false;
  bool single = false;
  bool debugBuild = false;
};

struct WorkButtonVisibility {
  bool prevNext = false;
  bool sixAndCustomLeads = false;
  bool reregister = false;
  bool additTests = false;  ///< also BtnLong30sLead2, BtnNextRecord and BtnNotSave
  bool consult = false;
  bool debug = false;
  bool operator==(const WorkButtonVisibility&) const = default;
};

WorkButtonVisibility ButtonVisibility(const WorkWindowFlags& f);

/// One line of the patient box: the label (text style 0) and the value (text style 1).
using PacientInfoLine = std::pair<QString, QString>;

/// "Конституция: ", "Диагноз    : ", "Возраст    : " with their values. The diagnosis: " обследование" when
/// neither code is above 0; else the first code's name (" обследование" for a code of 0 or below), with
/// " (N дней)" for 7 or 12 when the days after the infarction are above 0, then the second code's name the
/// same way when it is above 0, after ", " when both are not blank; a blank text reads "обследование".
/// Codes 1..22 name the standard list, 23..44 the own list (code − 22); list texts are OEM.
std::array<PacientInfoLine, 3> PacientInfoLines(const TPacientInfo& p, const Tdia& stdDiagns, const Tdia& ownDiagns);

/// The box of a consultation sender's file (Travon<N>.dta, an ini file in code page 1251, section
/// Settings): "Ф.И.О. врача: " FIO, "Телефон: " TelNum, "Мед. учреждение: " ClinicName, the lines present
/// joined by line breaks, after "Принята ЭКГ от:" and a line break; empty when no value is there.
QString TeleSenderText(const std::filesystem::path& file);

}  // namespace veltrum::ui
