/*
 * Turns plain state into what the work window shows, holding nothing between calls: flags become
 * button visibility, a patient record and two diagnosis lists become label and value pairs, and an
 * ini file becomes a text block. List texts arrive in code page 866 and ini values in 1251, so
 * each is converted to Unicode before it is joined with the labels.
 */
#include "ui/windows/work/ecg_work_texts.h"

#include "archive/glob.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"

#include <QStringList>

namespace veltrum::ui {

WorkButtonVisibility ButtonVisibility(const WorkWindowFlags& f) {
  WorkButtonVisibility v;
  v.prevNext = f.processMode == 3 && !f.teleJob && !f.single && !f.qor;
  v.sixAndCustomLeads = f.processMode != 1 || f.verification || f.qor;
  v.reregister = f.processMode == 1 && !f.verification;
  // Builds on reregister, so verification switches it off too; consult is not assigned and keeps
  // its default false.
  v.additTests = v.reregister && !f.qor;
  v.debug = f.debugBuild;
  return v;
}

namespace {

const char* const kConstitutions[] = {"Нормостеник", "Гиперстеник", "Астеник"};

QString ListName(const Tdia& list, int i) {
  if (!tdiag::InRange(i)) return {};
  return QString::fromStdString(codepage::Oem866ToUtf8(list.texdia[i].Str()));
}

// The name of one code with the days suffix of an infarction.
QString DiagnosisText(int code, int days, const Tdia& stdDiagns, const Tdia& ownDiagns) {
  if (code <= 0) return QStringLiteral(" обследование");
  // Own-list codes start after the 22 standard ones: code 25 reads own entry 3. An index that
  // InRange refuses gives an empty name.
  QString t = code <= 22 ? ListName(stdDiagns, code) : ListName(ownDiagns, code - 22);
  if ((code == 7 || code == 12) && days > 0) t += QStringLiteral(" (%1 дней)").arg(days);
  return t;
}

}  // namespace

std::array<PacientInfoLine, 3> PacientInfoLines(const TPacientInfo& p, const Tdia& stdDiagns, const Tdia& ownDiagns) {
  const int c1 = p.DiagnosCode1(), c2 = p.DiagnosCode2(), days = p.DaysAfterInfarct();
  QString diagnosis = QStringLiteral(" обследование");
  if (c1 > 0 || c2 > 0) {
    diagnosis = DiagnosisText(c1, days, stdDiagns, ownDiagns);
    if (c2 > 0) {
      const QString second = DiagnosisText(c2, days, stdDiagns, ownDiagns);
      // An unnamed code adds no stray comma. With codes 0 and 7 and 3 days the text is "
      // обследование", then ", ", then the name with " (3 дней)".
      if (!diagnosis.trimmed().isEmpty() && !second.trimmed().isEmpty()) diagnosis += QStringLiteral(", ");
      diagnosis += second;
    }
  }
  if (diagnosis.trimmed().isEmpty()) diagnosis = QStringLiteral("обследование");
  const int kons = p.Constitution();
  // A constitution outside 0..2 falls back to the first name, keeping the array index valid. The
  // age is a plain difference of years, 2020 − 1960 = 60, without regard to the month.
  return {{{QStringLiteral("Конституция: "), QString::fromUtf8(kConstitutions[kons >= 0 && kons <= 2 ? kons : 0])},
           {QStringLiteral("Диагноз    : "), diagnosis},
           {QStringLiteral("Возраст    : "), BirthYearGiven(p.FIO(), p.BirthYear())
                                                     ? QString::number(p.InputYear() - p.BirthYear())
                                                     : QString()}}};
}

QString TeleSenderText(const std::filesystem::path& file) {
  QStringList lines;
  const std::pair<const char*, const char*> keys[] = {
      {"FIO", "Ф.И.О. врача: "}, {"TelNum", "Телефон: "}, {"ClinicName", "Мед. учреждение: "}};
  for (const auto& [key, label] : keys) {
    const std::string value = ReadProfileString(file, "Settings", key, "");
    if (!value.empty()) lines << QString::fromUtf8(label) + QString::fromStdString(codepage::Ansi1251ToUtf8(value));
  }
  QString text = lines.join(QStringLiteral("\n"));
  if (!text.isEmpty()) text = QStringLiteral("Принята ЭКГ от:\n") + text;
  return text;
}

}  // namespace veltrum::ui
