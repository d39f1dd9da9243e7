#include "ui/windows/program/verification_run.h"

#include "archive/analysis_globals.h"
#include "archive/exam_store.h"
#include "archive/simulator_mark.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/status.h"

namespace veltrum::ui {
namespace {

constexpr int kModuleNumberLength = 255;

// The lead table of a verification recording: twelve channels, lead numbers 0, ECG type 1.
Otved VerificationLeads(std::int32_t number) {
  Otved o;
  o.Strok1 = 12;
  o.nkat_w = number;
  o.ecg_type = 1;
  return o;
}

}  // namespace

// Step 2: the module number, asked until one is given; false when the user cancelled.
bool TVerificationRun::AskModuleNumber(std::string& number) {
  for (;;) {
    const auto answer = boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите номер кардиомодуля"),
                                       QString());
    if (!answer) return false;
    const QString trimmed = answer->trimmed().left(kModuleNumberLength);
    if (!trimmed.isEmpty()) {
      number = codepage::Utf8ToAnsi1251(trimmed.toStdString());
      return true;
    }
    if (boxes.Show(BoxKind::Information,
                   QStringLiteral("Необходимо задать номер регистратора! Cancel - отмена поверки"),
                   BoxButtons::OkCancel) != BoxResult::Ok)
      return false;
  }
}

// Step 6: the current examination takes the recording. The test signal of a simulated module carries the
// simulator's mark, as every recording of it does: the work window, the archive and the module check
// tell a simulated module's passed check from a real module's.
void TVerificationRun::FillExamination(const std::string& moduleNumber) {
  TPacientInfo& p = db.Pacient();
  p.SetInputDate(Today());
  p.SetFIO(VerificationFIO(moduleNumber));
  p.SetBirthYear(0);
  p.SetComment(std::string());
  if (recorder->Simulated()) MarkSimulated(p);
  p.SetT_WithOut_Filter(recorder->FT());
  p.SetOO(VerificationLeads(p.PacientNum()));
}

// The examination current before the run comes back; after a number taken and not used, the last number
// is read again so that the next recording takes it.
void TVerificationRun::Restore(std::int32_t previous, bool reloadLastNum) {
  if (reloadLastNum) db.LastNum().Load();
  TPacientInfo& p = db.Pacient();
  if (previous == 0) {
    p.ClearAll();
    p.DoctorDecision().clear();
    return;
  }
  p.SetPacientNum(previous);
}

void TVerificationRun::Execute() {
  const auto showAgain = [this] {
    Glob().VerificationMode = false;
    if (showMenu) showMenu(true);
  };
  if (showMenu) showMenu(false);
  const bool qor = Startup().QORMode;
  std::string moduleNumber;
  if (qor && !AskModuleNumber(moduleNumber)) return showAgain();
  Glob().ProcessMode = 1;
  Glob().VerificationMode = true;
  TPacientInfo& p = db.Pacient();
  const std::int32_t previous = p.PacientNum();
  if (qor) {
    db.NewRecord();
  } else {
    // The ECG goes into the examination object emptied to number 0, where no save can write it.
    p.ClearAll();
  }
  // A reused number's old doctor's conclusion must not pass to the verification ECG.
  p.DoctorDecision().clear();
  if (recorder == nullptr || !recorder->StartRecord(0, 4, 0)) {
    Restore(previous, qor);
    return showAgain();
  }
  FillExamination(moduleNumber);
  if (qor) {
    if (const int s = db.SaveNewRecord(false)) {
      boxes.Show(BoxKind::Error,
                 QString::fromStdString("ЭКГ поверки не сохранена в архиве: " + StoreFailureText(s, db.StoreFailedFile())));
      Restore(previous, true);
      return showAgain();
    }
    if (catalog != nullptr) catalog->LoadOnePacientRec(p.PacientNum());
  }
  if (work != nullptr) work->ShowModalAt(workArea);
  if (!qor) Restore(previous, false);
  showAgain();
}

}  // namespace veltrum::ui
