#include "archive/new_examination.h"

#include "platform/status.h"

namespace veltrum {
namespace {

void SetPassport(TPacientInfo& pat, const PassportInput& p) {
  pat.SetFIO(p.name);
  if (p.birthYear > 0) pat.SetBirthYear(static_cast<std::int16_t>(p.birthYear % 100));
  pat.SetSex(p.sex);
  pat.SetInputDate(p.inputDate);
  pat.SetECGTime(p.ecgTime);
}

// The lead table a cardio-module recording writes: 12 channels at once, channel leads 0, kind 1.
Otved RecordingLeadTable(std::int32_t n) {
  Otved o{};
  o.Strok1 = 12;
  o.nkat_w = n;
  o.ecg_type = 1;
  return o;
}

}  // namespace

int StoreNewExamination(TVeltrumECG_DB& db, const tarr& ecg, const PassportInput& p, int& number,
                        const Otved* leads) {
  number = 0;
  db.NewRecord();
  TPacientInfo& pat = db.Pacient();
  if (pat.PacientNum() < 1) {
    db.LastNum().Load();
    return status::kNoValidNumber;
  }
  SetPassport(pat, p);
  pat.FZaklu() = Zaklu{};
  int s = pat.DeleteDoctorDecision();
  Otved table = RecordingLeadTable(pat.PacientNum());
  if (leads != nullptr) {
    table = *leads;
    table.nkat_w = pat.PacientNum();
  }
  pat.SetOO(table);
  pat.SetT_WithOut_Filter(ecg);
  if (s == 0) s = db.SaveNewRecord(true);
  if (s == 0) s = db.LastNum().Save();
  if (s != 0) {
    db.LastNum().Load();
    return s;
  }
  number = pat.PacientNum();
  return 0;
}

}  // namespace veltrum
