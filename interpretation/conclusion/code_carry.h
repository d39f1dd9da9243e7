#pragma once
// The diagnosis codes carried between the two analyses of a comparison, by the days between the two
// examinations. Codes are numbers of the standard diagnosis list: 7 an infarction older than 14 days, 12 one
// up to 14 days old, 6 and 1..5, 10..20 carried as the rules say. The earlier ECG's analysis gets
// CmpDgnCode1/CmpDgnCode2 (rules 1..5), the current one e, d and the days after the infarction (6..8).
//
//   rule  condition                                                    effect
//   1     c >= E, a or b is 7/12, neither p.kd1 nor p.kd2 is 7/12       CmpDgnCode1 := 7 if c - E > 14 else 12;
//                                                                      the earlier ECG's dni := c - E
//   2     E < 60, a or b is 6, neither p code is 6, 7 or 12            free slot := 6
//   3     10 <= a <= 20                                                free slot := a
//   4     10 <= b <= 20                                                free slot := b
//   5     E < 365: a, then b, when in 1..5                             free slot := that code
//   6     p.dni > 0, p.dni + E < 46, a p code is 7/12, a and b not     X := p.dni + E; e := 7 if X > 14 else 12;
//                                                                      the current ECG's dni := X
//   7     p.kd1 in 1..6 or 10..20                                      e := p.kd1 when e = 0, else d := p.kd1
//   8     p.kd2 in 1..6 or 10..20                                      the same with p.kd2
//
// a, b, c: the current examination's codes and days after an infarction; p: the earlier examination's.
// The free slot is CmpDgnCode1 while it is 0, else CmpDgnCode2. E is the whole days between the two input
// dates plus 1; without a valid date on either side E is unknown and rules 1, 2, 5 and 6 do not apply.
#include <optional>

namespace veltrum {

struct CodeCarryInput {
  int a = 0, b = 0, c = 0;           ///< the current examination's kd1, kd2, dni
  int pKd1 = 0, pKd2 = 0, pDni = 0;  ///< the earlier examination's
  std::optional<int> E;              ///< days between the input dates + 1
};

struct CodeCarry {
  int cmpDgnCode1 = 0, cmpDgnCode2 = 0;  ///< for the earlier ECG's analysis
  std::optional<int> earlierDni;         ///< rule 1: the earlier ECG's days after the infarction
  int e = 0, d = 0;                      ///< for the current ECG's analysis
  std::optional<int> currentDni;         ///< rule 6: the current ECG's days after the infarction (c′)
  bool operator==(const CodeCarry&) const = default;
};

/// Rules 1..8 in their order.
CodeCarry CarryCodes(const CodeCarryInput& in);

/// E of two input dates with two-digit years (the archive's one year rule against `currentYear`): the whole
/// days between them, by absolute difference, + 1; none when either date is not a valid date.
std::optional<int> DaysApartPlusOne(int yy1, int month1, int day1, int yy2, int month2, int day2, int currentYear);

}  // namespace veltrum
