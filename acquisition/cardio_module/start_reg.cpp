#include "acquisition/cardio_module/start_reg.h"

#include <ctime>
#include <exception>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "archive/shortest_ecg.h"
#include "archive/simulator_mark.h"
#include "archive/store_conflicts.h"
#include "archive/exam_store.h"
#include "platform/status.h"

namespace veltrum::cm {

namespace {

std::int16_t MinutesOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return static_cast<std::int16_t>(t.tm_hour * 60 + t.tm_min);
}

void Record(TCardioRecorder& rec, MessageSink& messages, int group, std::uint8_t mode) {
  messages.Show(MessageKind::Information, ElectrodesMessage(group));
  rec.StartRecord(mode, kLeadII, 0, messages);
}

// 6.
void RecordGroups(TCardioRecorder& rec, MessageSink& messages, std::uint8_t SelectedRegMode) {
  if (SelectedRegMode == 2) {
    Record(rec, messages, 1, 1);
    if (rec.mr == 1) Record(rec, messages, 2, 2);
  } else {
    Record(rec, messages, 0, 0);
  }
}

// 4., 8. to 12.: 0 or the status of the failed step.
int StoreRecording(TCardioRecorder& rec, TVeltrumECG_DB& db, std::uint8_t SelectedRegMode, const TRegCMSteps& s) {
  TPacientInfo& p = db.Pacient();
  if (!s.RepeatReg && s.SaveInfoToPacient) s.SaveInfoToPacient(p);
  p.SetECGTime(MinutesOfDay());
  p.SetT_WithOut_Filter(rec.Buffers.FT);
  Otved o{};
  o.Strok1 = SelectedRegMode == 2 ? 6 : 12;
  o.nkat_w = p.PacientNum();
  o.ecg_type = 1;
  p.SetOO(o);
  if (rec.Simulated()) MarkSimulated(p);
  if (Glob().VerificationMode) return status::kOk;
  // 4. and 12., here rather than before the monitor: a cancelled recording changes nothing. A new
  // examination drops the number's old doctor's conclusion in its store.
  const int saved = s.RepeatReg ? p.SaveECG() : db.SaveNewRecord(false);
  if (saved != status::kOk) return saved;
  // SaveECG reads the stored passport back: the mark goes with the examination's next save.
  if (rec.Simulated()) MarkSimulated(p);
  if (s.LoadOnePacientRec) s.LoadOnePacientRec(p.PacientNum());
  return status::kOk;
}

// The file a failed store of the recording concerns: the examination's own save, or the new record's.
const std::string& FailedFileOf(TVeltrumECG_DB& db, const TRegCMSteps& s) {
  return s.RepeatReg ? db.Pacient().SaveFailedFile() : db.StoreFailedFile();
}

// The error box, then the main menu.
TRegResult Fail(MessageSink& messages, const TRegCMSteps& s, const std::string& text) {
  messages.Show(MessageKind::Error, text);
  if (s.ToMainMenu) s.ToMainMenu();
  return TRegResult::Failed;
}

}  // namespace

std::string ElectrodesMessage(int Group) {
  std::string m = Ansi("Наложите электроды!");
  if (Group == 1) m += Ansi(" (Группа 1: I, II, III, V1, V2, V3) ");
  if (Group == 2) m += Ansi(" (Группа 2: aVR, aVL, aVF, V4, V5, V6) ");
  return m;
}

std::string ExaminationChangedText(std::int32_t number) {
  return Ansi("ЭКГ не сохранена: исследование ") + std::to_string(number) +
         Ansi(" изменено другой программой, пока снималась ЭКГ. Снятая ЭКГ осталась в окне: «Сохранить снова» "
              "запишет ее вместо записанного другой программой.");
}

std::string RegistrationErrorText() {
  return Ansi("Произошла ошибка при регистрации ЭКГ! Рекомендуется перезапустить компъютер.");
}

TRegResult StartRegRecord(TCardioRecorder& rec, TVeltrumECG_DB& db, MessageSink& messages,
                          std::uint8_t SelectedRegMode, const TRegCMSteps& s) {
  try {
    // 5.
    Glob().ProcessMode = 1;
    rec.mr = 2;
    RecordGroups(rec, messages, SelectedRegMode);
    // 7.
    if (rec.mr != 1) {
      if (rec.NoData())
        messages.Show(MessageKind::Warning, (rec.TooShort() ? ShortECGText(*rec.TooShort()) + " "
                                                            : Ansi("Кардиомодуль не передал ЭКГ. ")) +
                                                Ansi("Повторите регистрацию."));
      return TRegResult::NotRecorded;
    }
  } catch (const std::exception&) {
    return Fail(messages, s, RegistrationErrorText());
  }
  return StoreRegRecord(rec, db, messages, SelectedRegMode, s);
}

TRegResult StoreRegRecord(TCardioRecorder& rec, TVeltrumECG_DB& db, MessageSink& messages,
                          std::uint8_t SelectedRegMode, const TRegCMSteps& s) {
  try {
    Glob().ProcessMode = 1;
    if (const int st = StoreRecording(rec, db, SelectedRegMode, s); st != status::kOk) {
      TPacientInfo& p = db.Pacient();
      // Recorded again over a slot another program has since given to another examination: the ECG never
      // goes into that one. Told, and the examination shown as it is stored now.
      if (s.RepeatReg && p.SlotReplaced() && ReadAgainAfterSlotChanged(messages, p, st)) {
        if (s.LoadOnePacientRec) s.LoadOnePacientRec(p.PacientNum());
        if (s.ToECGWork) s.ToECGWork();
        return TRegResult::Failed;
      }
      // Recorded again over the examination another program changed meanwhile: read again, so that the
      // next try stores the ECG over that program's change knowingly.
      if (s.RepeatReg && st == status::kSlotChanged) {
        messages.Show(MessageKind::Warning, ExaminationChangedText(p.PacientNum()));
        p.LoadInfo(true);
        if (s.LoadOnePacientRec) s.LoadOnePacientRec(p.PacientNum());
        return TRegResult::NotStored;
      }
      // The number taken for the new examination is not used up, and another try starts from a new
      // examination again (the failed store read the slot's examination back into the object).
      if (!s.RepeatReg) db.NewRecord();
      // An archive another program kept busy (its wait cancelled) is no fault of the recording or the
      // computer: told as it is.
      const std::string failure = Ansi(StoreFailureText(st, FailedFileOf(db, s)));
      messages.Show(MessageKind::Error, st == status::kFolderBusy ? Ansi("ЭКГ не сохранена: ") + failure
                                                                   : RegistrationErrorText() + "\r\n" + failure);
      return TRegResult::NotStored;
    }
    // 13.
    if (s.ToECGWork) s.ToECGWork();
    return TRegResult::Stored;
  } catch (const std::exception&) {
    return Fail(messages, s, RegistrationErrorText());
  }
}

}  // namespace veltrum::cm
