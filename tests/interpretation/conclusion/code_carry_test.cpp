// The diagnosis codes carried between the earlier and the current ECG of a comparison: one table with the
// documented edge cases (days after an infarction against E, the 46-day bound of rule 6, E 59/60 for
// code 6, codes 1..5 only within a year), both slots taken in both directions, an unknown E, and E across a
// year and a century end.
#include <gtest/gtest.h>

#include <optional>

#include "interpretation/conclusion/code_carry.h"

namespace veltrum {

void PrintTo(const CodeCarry& c, std::ostream* os) {
  *os << "back " << c.cmpDgnCode1 << "," << c.cmpDgnCode2 << " dni " << (c.earlierDni ? *c.earlierDni : -1)
      << " forward " << c.e << "," << c.d << " dni " << (c.currentDni ? *c.currentDni : -1);
}

namespace {

struct CarryCase {
  const char* name;
  CodeCarryInput in;
  CodeCarry want;
};

class CarryCodesTable : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarryCodesTable, Rules) { EXPECT_EQ(CarryCodes(GetParam().in), GetParam().want); }

// in: a, b, c, p.kd1, p.kd2, p.dni, E; want: CmpDgnCode1, CmpDgnCode2, earlier dni, e, d, current dni.
const CarryCase kCases[] = {
    // Earlier ECG 10 days before, current infarction 12 with 30 days: 30 − 11 = 19 > 14. Code 12 lies in
    // 10..20, so rule 3 puts it into slot 2 as well.
    {"InfarctOlderThanFourteenDaysAtTheEarlierEcg", {12, 0, 30, 0, 0, 0, 11}, {7, 12, 19, 0, 0, std::nullopt}},
    {"InfarctFreshAtTheEarlierEcg", {12, 0, 20, 0, 0, 0, 11}, {12, 12, 9, 0, 0, std::nullopt}},
    {"OldInfarctCode7", {0, 7, 30, 0, 0, 0, 11}, {7, 0, 19, 0, 0, std::nullopt}},
    {"InfarctAfterTheEarlierEcg", {0, 7, 10, 0, 0, 0, 11}, {}},
    // No infarct carried back; 12 still goes back by rule 3, as it lies in 10..20.
    {"EarlierEcgHasItsOwnInfarct", {12, 0, 30, 7, 0, 40, 11}, {12, 0, std::nullopt, 0, 0, std::nullopt}},
    // Earlier 7 with 40 days, current 5 days later: X = 46 is not below 46; with 39 days X = 45.
    {"ForwardInfarctAtFortySixDays", {0, 0, 0, 7, 0, 40, 6}, {}},
    {"ForwardInfarctAtFortyFiveDays", {0, 0, 0, 7, 0, 39, 6}, {0, 0, std::nullopt, 7, 0, 45}},
    {"ForwardFreshInfarct", {0, 0, 0, 0, 12, 3, 6}, {0, 0, std::nullopt, 12, 12, 9}},
    {"Code6FiftyEightDaysBefore", {6, 0, 0, 0, 0, 0, 59}, {6, 0, std::nullopt, 0, 0, std::nullopt}},
    {"Code6FiftyNineDaysBefore", {6, 0, 0, 0, 0, 0, 60}, {}},
    {"Code6WhenTheEarlierEcgHasIt", {0, 6, 0, 6, 0, 0, 10}, {0, 0, std::nullopt, 6, 0, std::nullopt}},
    {"CodesOneToFiveOnlyWithinAYear", {3, 15, 0, 0, 0, 0, 401}, {15, 0, std::nullopt, 0, 0, std::nullopt}},
    {"CodesOneToFiveWithinAYear", {3, 15, 0, 0, 0, 0, 364}, {15, 3, std::nullopt, 0, 0, std::nullopt}},
    // Rule 1 takes slot 1, rule 2 slot 2, and rule 3 (12 lies in 10..20) overwrites slot 2.
    {"BothSlotsTakenBack", {12, 6, 30, 0, 0, 0, 11}, {7, 12, 19, 0, 0, std::nullopt}},
    // Rule 6 takes e, rule 7 (12 in 10..20) d, rule 8 overwrites d.
    {"BothSlotsTakenForward", {0, 0, 0, 12, 15, 5, 3}, {0, 0, std::nullopt, 12, 15, 8}},
    {"ForwardCodesOutsideTheCarriedRanges", {0, 0, 0, 7, 21, 0, 3}, {}},
    // Without E only the rules that do not count days apply.
    {"UnknownDays", {12, 15, 30, 3, 7, 5, std::nullopt}, {12, 15, std::nullopt, 3, 0, std::nullopt}},
};
INSTANTIATE_TEST_SUITE_P(CodeCarry, CarryCodesTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CarryCase>& p) { return std::string(p.param.name); });

TEST(DaysApartPlusOne, CountsWholeDaysBothWaysAcrossYearEnds) {
  EXPECT_EQ(DaysApartPlusOne(26, 1, 3, 25, 12, 28, 2026), 7);
  EXPECT_EQ(DaysApartPlusOne(25, 12, 28, 26, 1, 3, 2026), 7);
  EXPECT_EQ(DaysApartPlusOne(26, 3, 1, 26, 3, 1, 2026), 1);
  // 00 is 2000 and 99 is 1999 against 2026.
  EXPECT_EQ(DaysApartPlusOne(0, 1, 1, 99, 12, 31, 2026), 2);
  // 24 is a leap year: 28 February to 1 March is two days.
  EXPECT_EQ(DaysApartPlusOne(24, 3, 1, 24, 2, 28, 2026), 3);
  EXPECT_EQ(DaysApartPlusOne(26, 0, 1, 25, 12, 28, 2026), std::nullopt);  // a blank record's month 0
  EXPECT_EQ(DaysApartPlusOne(26, 1, 3, 25, 2, 30, 2026), std::nullopt);
}

}  // namespace
}  // namespace veltrum
