#include "archive/new_examination.h"

#include <memory>

#include "archive/last_num_check.h"
#include "platform/codepage.h"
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

// The examination stored under n, read from the files (an empty name: none).
ReplacedExamination StoredUnder(const std::string& folder, std::int32_t n) {
  auto old = std::make_unique<TPacientInfo>();
  old->SetAutoLoadInfo(false);
  old->SetGroupeLoad(true);
  old->SetDBPath(folder);
  old->SetPacientNum(n);
  old->LoadInfo(false);  // a passport that cannot be read holds no name
  if (codepage::Trim(old->FIO()).empty()) return {};
  return {n, old->FIO(), old->InputDate()};
}

// After a failed store the number is read again as the folder was opened, checked the same way.
void ReloadLastNum(TVeltrumECG_DB& db) {
  db.LastNum().Load();
  CheckLastNum(db.LastNum(), db.DBPath());
}

}  // namespace

void StorableBirthYears(TDateTime inputDate, int& first, int& last) {
  int m = 0, d = 0;
  DecodeDate(inputDate, last, m, d);
  first = last - 99;
}

int StoreNewExamination(TVeltrumECG_DB& db, const tarr& ecg, const PassportInput& p, int& number,
                        const Otved* leads, ReplacedExamination* replaced) {
  number = 0;
  if (replaced != nullptr) *replaced = {};
  db.NewRecord();
  TPacientInfo& pat = db.Pacient();
  if (pat.PacientNum() < 1) {
    ReloadLastNum(db);
    return status::kNoValidNumber;
  }
  const ReplacedExamination old = StoredUnder(db.DBPath(), pat.PacientNum());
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
  // A number that cannot be saved would let the next store take this slot again: its records go back.
  if (s == 0) s = db.SaveNewRecord(true, [&db] { return db.LastNum().Save(); });
  if (s != 0) {
    ReloadLastNum(db);
    return s;
  }
  number = pat.PacientNum();
  if (replaced != nullptr) *replaced = old;
  return 0;
}

}  // namespace veltrum
