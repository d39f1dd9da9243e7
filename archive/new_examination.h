#pragma once
// Stores a 12-lead ECG as a new examination of the archive, the way a recording is stored:
// next number, passport, no doctor's conclusion, the ECG, then the last number, all in one store.
#include <cstdint>
#include <string>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"

namespace veltrum {

/// The passport of a new examination (texts in code page 1251).
struct PassportInput {
  std::string name;          ///< FIO
  int birthYear = 0;         ///< four digits; 0 = not given
  TSex sex = sMale;
  TDateTime inputDate = 0;   ///< the examination date
  std::int16_t ecgTime = 0;  ///< minutes after midnight
};

/// The birth years the passport's two-digit field holds for an examination of that date: the hundred
/// years up to the examination's year (stored as two digits, read back through BirthYear).
void StorableBirthYears(TDateTime inputDate, int& first, int& last);

/// The examination whose number a new one took: the archive was full and the ring came round to it.
struct ReplacedExamination {
  std::int32_t number = 0;  ///< 0: the number held no examination
  std::string name;         ///< FIO, code page 1251
  TDateTime date = 0;       ///< its examination date
};

/// NewRecord, passport, the ECG with a 12-channel lead table of a recording, then SaveNewRecord (one
/// store, pos.dta advanced last). Result: 0 and the new number, or the first failed step's status
/// (nothing changed on disk, the number not taken).
/// `leads`, when given, replaces the recording's lead table (its nkat_w becomes the new number);
/// `replaced`, when given, receives the examination that held the number before; `failedFile`, when
/// given, the file a failed store concerns (empty when none is known), for StoreFailureText.
int StoreNewExamination(TVeltrumECG_DB& db, const tarr& ecg, const PassportInput& p, int& number,
                        const Otved* leads = nullptr, ReplacedExamination* replaced = nullptr,
                        std::string* failedFile = nullptr);

}  // namespace veltrum
