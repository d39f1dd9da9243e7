// The developer lines of the P-wave procedures: texts, field widths and decimals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpretation/analysis/p_wave_trace.h"

namespace veltrum::pwave {
namespace {

// Each case pairs the output of one line builder with its complete text, so a single changed
// space, field width or decimal count fails the comparison.
TEST(PWaveTraceLines, TextsWidthsAndDecimals) {
  const struct {
    std::string line, want;
  } cases[] = {
      {UsableCyclesLine(2, {{1, 8.0}, {3, 12.25}}), "2 циклов в работу  En:1= 8.0  3=12.2  "},
      {CyclePQLine(4, 0.16, 0.1), "ci=4  Dpq= 0.160  Dp= 0.100"},
      {PreliminaryRangesLine(0.12, 0.164, 0.08, 0.1),
       "Предварит PQ=  0.120 -  0.164     Предварит P=  0.080 -  0.100"},
      {TPIntervalsLine(40, 12.5), "Интервал T_P для узких и широких Р = 40.000 - 12.500"},
      {RefPQLine(0.16, 1, 7, 1.0), "DPQ0= 0.160  по istl=1  ci=7 wespq=  1.00"},
      {LeadReferenceLine(12, 2, 10.612, 9, 1.1, 0.0, 0.0996),
       "12  ci0=2  dre0=10.612  har=9  Ap1= 1.1  Ap2= 0.0  P= 0.100"},
      {NoReferenceLine(), "мало характерных Р"},
      {AveragedLine(1.15, 0.25, 0.1), "усреднено  Ap1= 1.1  Ap2= 0.2  P= 0.100"},
      {CyclePQWeightLine(5, 1, 0.164, 16.579248), "ci=5 по 1  Pq= 0.164 wes= 16.58"},
      {PQRangeLine(0.12, 0.164), "PQ=  0.120 -  0.164"},
      {ChosenCyclesLine({1, 2, 4, 0}), "выбраны циклы  1 2 4 0"},
      {PDurCandidateLine(2, 5, 0.6, 0, 0.6, 3, 0.12), "n=2  har=5  Ap1= 0.60  Ap2= 0.00 Tc[n,3] 0.60 dre= 3.00  P=0.120"},
      {BestPLeadLine(0, 0.108), "по 0 ci=0  P= 0.11"},
      {PPIntervalsLine(160, 155), "P_Pср.=160  P_P_min=155"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.want);
}

// Blanking is decided per value, not per lead: lead 2 has no first value but still shows 0.30 in
// the last line.
TEST(PWaveTraceLines, TemplateShowsBlanksForLeadsWithoutValues) {
  const std::vector<std::string> lines = TemplateLines(1, 2, {1, 2, 3}, {1.0, 0, 0.55}, {0, 0.3, 0});
  // Fatal on a mismatch, because the indexing below would run past a shorter vector.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  ci10=1  ci20=2");
  EXPECT_EQ(lines[1], "\t1\t2\t3");
  // A zero becomes five spaces, one fewer than the six characters of a printed number; the tabs
  // keep the columns apart.
  EXPECT_EQ(lines[2], "\t  1.00\t     \t  0.55");
  EXPECT_EQ(lines[3], "\t     \t  0.30\t     ");
}

}  // namespace
}  // namespace veltrum::pwave
