/*
 * Decides which diagnosis codes pass between the two analyses of a comparison. Both directions
 * read the same input and fill separate fields of one result, so neither depends on the other.
 * Within a direction the rule order matters, because earlier rules take the first slot.
 */
#include "interpretation/conclusion/code_carry.h"

#include <cstdlib>

#include "platform/date_time.h"

namespace veltrum {
namespace {

bool Infarct(int code) { return code == 7 || code == 12; }
bool Carried(int code) { return (code >= 1 && code <= 6) || (code >= 10 && code <= 20); }
// Day 14 still gives 12, day 15 gives 7.
int InfarctCode(int days) { return days > 14 ? 7 : 12; }

// Once the first slot is taken, every further code goes into the second and replaces what it held.
void IntoFreeSlot(CodeCarry& r, int code) { (r.cmpDgnCode1 == 0 ? r.cmpDgnCode1 : r.cmpDgnCode2) = code; }
void IntoForwardSlot(CodeCarry& r, int code) { (r.e == 0 ? r.e : r.d) = code; }

// Rules 1..5: what the earlier ECG's analysis is told of the current examination.
void CarryBack(const CodeCarryInput& in, CodeCarry& r) {
  const bool earlierInfarct = Infarct(in.pKd1) || Infarct(in.pKd2);
  // E is tested before it is read, and c >= E keeps the difference from going negative: c = 20, E
  // = 5 gives 15 days, code 7.
  if (in.E && in.c >= *in.E && (Infarct(in.a) || Infarct(in.b)) && !earlierInfarct) {
    r.cmpDgnCode1 = InfarctCode(in.c - *in.E);
    r.earlierDni = in.c - *in.E;
  }
  if (in.E && *in.E < 60 && (in.a == 6 || in.b == 6) && !earlierInfarct && in.pKd1 != 6 && in.pKd2 != 6)
    IntoFreeSlot(r, 6);
  if (in.a >= 10 && in.a <= 20) IntoFreeSlot(r, in.a);
  if (in.b >= 10 && in.b <= 20) IntoFreeSlot(r, in.b);
  if (in.E && *in.E < 365)
    for (int code : {in.a, in.b})
      if (code >= 1 && code <= 5) IntoFreeSlot(r, code);
}

// Rules 6..8: what the current ECG's analysis is told of the earlier examination.
void CarryForward(const CodeCarryInput& in, CodeCarry& r) {
  if (in.E && in.pDni > 0 && in.pDni + *in.E < 46 && (Infarct(in.pKd1) || Infarct(in.pKd2)) && !Infarct(in.a) &&
      !Infarct(in.b)) {
    // With pDni = 10 and E = 30, X is 40 and e becomes 7.
    const int x = in.pDni + *in.E;
    r.e = InfarctCode(x);
    r.currentDni = x;
  }
  // Runs after rule 6, so an infarction code already in e sends these codes to d.
  if (Carried(in.pKd1)) IntoForwardSlot(r, in.pKd1);
  if (Carried(in.pKd2)) IntoForwardSlot(r, in.pKd2);
}

}  // namespace

CodeCarry CarryCodes(const CodeCarryInput& in) {
  CodeCarry r;
  CarryBack(in, r);
  CarryForward(in, r);
  return r;
}

std::optional<int> DaysApartPlusOne(int yy1, int month1, int day1, int yy2, int month2, int day2, int currentYear) {
  const int y1 = FourDigitYear(yy1, currentYear), y2 = FourDigitYear(yy2, currentYear);
  if (!IsValidDate(y1, month1, day1) || !IsValidDate(y2, month2, day2)) return std::nullopt;
  const double apart = EncodeDate(y1, month1, day1) - EncodeDate(y2, month2, day2);
  // The same day gives 1, and swapping the dates changes nothing.
  return static_cast<int>(apart < 0 ? -apart : apart) + 1;
}

}  // namespace veltrum
