#pragma once
// The passport of a cardio module's verification run: the name "ПОВЕРКА", or "ПОВЕРКА КМ №" and the
// module's number, and no birth year (the two-digit field holds 0). There the 0 means "not given", not
// 2000: the windows and the printed pages show no birth year and no age for it, and the statistics leave it
// out. Texts are code page 1251.
#include <string>

namespace veltrum {

/// The name of the verification's examination; `moduleNumber` empty: "ПОВЕРКА".
std::string VerificationFIO(const std::string& moduleNumber);

/// A verification's passport: its name and a birth year whose last two digits are 0. Such an examination
/// is a module's test signal, not a patient: it counts in no statistics.
bool IsVerificationPassport(const std::string& fio, int birthYear);

/// False for a verification's passport; true for every other, where a year ending in 00 is a year like
/// any other.
bool BirthYearGiven(const std::string& fio, int birthYear);

}  // namespace veltrum
