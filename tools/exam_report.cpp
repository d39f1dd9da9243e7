/*
 * Words the messages about one examination: why it could not be read, that its slot is empty, or
 * that a new one took its place. The load and replacement reports go straight to standard error,
 * while the empty-slot text is returned for the caller to print.
 */
#include "tools/exam_report.h"

#include <iostream>
#include <string>

#include "archive/records.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/status.h"

namespace veltrum::tool {

void ReportLoadFailure(const TPacientInfo& p, int status) {
  const std::string n = std::to_string(p.PacientNum());
  const auto text = [](int s) { return status::Text(s, status::Operation::File); };
  // The first part with a nonzero status of its own is named; only when both are 0 is the passport
  // blamed, with the caller's status.
  if (p.MainECGStatus() != 0) {
    std::cerr << "ЭКГ исследования " << n << " не прочитана из " << files::kEkg2 << ": " << text(p.MainECGStatus())
              << "\n";
  } else if (p.DoctorDecisionStatus() != 0) {
    std::cerr << "Заключение врача исследования " << n << " не прочитано из d" << n << ".dta: "
              << text(p.DoctorDecisionStatus()) << "\n";
  } else {
    std::cerr << "Паспорт исследования " << n << " не прочитан из " << files::kDan << ": " << text(status) << "\n";
  }
}

std::string NotStoredText(int number) { return "Исследование " + std::to_string(number) + " не записано в архив"; }

void ReportReplaced(const ReplacedExamination& old) {
  if (old.number < 1) return;
  std::cerr << "Архив заполнен: исследование " << old.number << " (" << codepage::Ansi1251ToUtf8(old.name) << ", "
            << FormatShortDate(old.date) << ") заменено новым\n";
}

}  // namespace veltrum::tool
