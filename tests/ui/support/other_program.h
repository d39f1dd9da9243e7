#pragma once
// Another program storing into the data folder a window works on, as a second workstation on a shared
// folder or a tool does: a child process that stores through the library and ends, its exit code the
// store's status. It runs while the window waits for the user, between the window's read of an
// examination and its store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/new_examination.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "tests/support/other_program.h"

namespace veltrum::ui::testing {

/// Runs `store` in a child process; its result (the child's exit code), -1 when the child did not end
/// normally. The child leaves through _exit: nothing of the test's Qt objects runs in it.
inline int InOtherProgram(const std::function<int()>& store) {
  return test_support::RunAsOtherProgram([&] { return store() & 0xff; });
}

/// A flat 12-lead ECG with `level` in every sample, to tell two examinations' ECGs apart.
inline tarr LevelECG(std::int16_t level) {
  tarr t{};
  for (int l = 1; l <= 12; ++l)
    for (int i = 1; i <= 2500; ++i) t[l][i] = level;
  return t;
}

/// The store of a new examination named `nameUtf8` with an ECG at `level` into the folder, as another
/// program makes it: the number after the one pos.dta holds (in a full ring a reused slot). 0 when stored.
inline int StoreNewInto(const std::filesystem::path& dir, const std::string& nameUtf8, std::int16_t level) {
  TVeltrumECG_DB db;
  db.SetDBPath(dir.string());
  PassportInput p;
  p.name = codepage::Utf8ToAnsi1251(nameUtf8);
  p.birthYear = 1970;
  p.inputDate = EncodeDate(2026, 5, 4);
  int number = 0;
  return StoreNewExamination(db, LevelECG(level), p, number);
}

/// Another program stores that examination; the store's status.
inline int StoreNewElsewhere(const std::filesystem::path& dir, const char* nameUtf8, std::int16_t level = 40) {
  return InOtherProgram([&] { return StoreNewInto(dir, nameUtf8, level); });
}

/// Another program renames examination n (its passport dialog). 0 when stored.
inline int RenameElsewhere(const std::filesystem::path& dir, std::int32_t n, const char* nameUtf8) {
  return InOtherProgram([&] {
    TVeltrumECG_DB db;
    db.SetDBPath(dir.string());
    TPacientInfo& p = db.Pacient();
    p.SetPacientNum(n);
    p.SetFIO(codepage::Utf8ToAnsi1251(nameUtf8));
    return p.SaveInfo(true, true);
  });
}

/// Another program writes its own doctor's conclusion `rtf` of examination n. 0 when stored.
inline int ConclusionElsewhere(const std::filesystem::path& dir, std::int32_t n, const std::string& rtf) {
  return InOtherProgram([&] {
    TVeltrumECG_DB db;
    db.SetDBPath(dir.string());
    TPacientInfo& p = db.Pacient();
    p.SetPacientNum(n);
    p.DoctorDecision().assign(rtf.begin(), rtf.end());
    return p.SaveDoctorDecision();
  });
}

}  // namespace veltrum::ui::testing
