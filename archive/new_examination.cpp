#include "archive/new_examination.h"

#include <memory>

#include "archive/exam_store.h"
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

}  // namespace

void StorableBirthYears(TDateTime inputDate, int& first, int& last) {
  int m = 0, d = 0;
  DecodeDate(inputDate, last, m, d);
  first = last - 99;
}

int StoreNewExamination(TVeltrumECG_DB& db, const tarr& ecg, const PassportInput& p, int& number,
                        const Otved* leads, ReplacedExamination* replaced, std::string* failedFile) {
  number = 0;
  if (replaced != nullptr) *replaced = {};
  if (failedFile != nullptr) failedFile->clear();
  // The store is opened here so that the examination the new one replaces is read under the same lock
  // as the number is taken.
  TExaminationStore store(db.DBPath());
  if (const int s = store.Status()) {
    if (failedFile != nullptr) *failedFile = store.FailedFile();
    return s;
  }
  TPosObj next;  // the number the store will take, as it takes it
  next.SetPath(db.DBPath());
  if (next.Loaded() == lsNotLoaded) next.SetNum(db.LastNum().Num());
  next.SetMaxNum(db.DBSize());
  next.IncLastNum();
  const ReplacedExamination old = StoredUnder(db.DBPath(), next.Num());
  db.NewRecord();
  TPacientInfo& pat = db.Pacient();
  SetPassport(pat, p);
  pat.FZaklu() = Zaklu{};
  Otved table = RecordingLeadTable(pat.PacientNum());
  if (leads != nullptr) table = *leads;
  pat.SetOO(table);
  pat.SetT_WithOut_Filter(ecg);
  // A failure puts the examination back now, then it shows what the archive holds.
  if (const int s = store.Commit(db.SaveNewRecord(true)); s != 0) {
    if (failedFile != nullptr) *failedFile = store.FailedFile();
    pat.LoadInfo(true);
    return s;
  }
  number = pat.PacientNum();
  if (replaced != nullptr && old.number == number) *replaced = old;
  return 0;
}

}  // namespace veltrum
