/*
 * Builds a verification examination's name and recognises it again from the same two converted
 * constants, so both directions agree.
 */
#include "archive/verification_passport.h"

#include "platform/codepage.h"

namespace veltrum {
namespace {

// Converted once, on the first call; the static keeps the returned reference valid.
const std::string& Plain() {
  static const std::string s = codepage::Utf8ToAnsi1251("ПОВЕРКА");
  return s;
}

const std::string& OfModule() {
  static const std::string s = codepage::Utf8ToAnsi1251("ПОВЕРКА КМ №");
  return s;
}

}  // namespace

std::string VerificationFIO(const std::string& moduleNumber) {
  return moduleNumber.empty() ? Plain() : OfModule() + moduleNumber;
}

// Years 0 and 2000 both pass the year test; "ПОВЕРКА КМ №17" then matches by prefix, "ПОВЕРКА 2"
// does not.
bool IsVerificationPassport(const std::string& fio, int birthYear) {
  if (birthYear % 100 != 0) return false;
  const std::string name(codepage::Trim(fio));
  return name == Plain() || name.rfind(OfModule(), 0) == 0;
}

bool BirthYearGiven(const std::string& fio, int birthYear) { return !IsVerificationPassport(fio, birthYear); }

}  // namespace veltrum
