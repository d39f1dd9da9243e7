// temp12.bin of the telephone-ECG receiver: what is taken of each lead, and which files are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "acquisition/tele/simulators/tele_sim.h"
#include "acquisition/tele/temp12.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::acquisition {
namespace {

// Files of n values per lead (+ extra values), value k of lead L = L × 1000 + k.
struct Temp12Case {
  const char* name;
  int perLead;
  int extra;
  bool ok;
  int taken;       // per lead
  int lastValue;   // of lead 1 at sample 2500: the last value number taken
};

class Temp12Table : public testing::TestWithParam<Temp12Case> {};

TEST_P(Temp12Table, TakesTheRunBetweenLeadInAndLeadOut) {
  const Temp12Case& c = GetParam();
  auto ft = std::make_unique<tarr>();
  (*ft)[3][2600] = 99;  // an earlier ECG is never left behind
  const TTemp12Read r = ReadTemp12(sim::Temp12Numbered(c.perLead, c.extra), *ft);
  ASSERT_EQ(r.ok, c.ok);
  EXPECT_EQ((*ft)[3][2600], 0);
  if (!c.ok) {
    EXPECT_EQ((*ft)[1][1], 0);
    return;
  }
  for (int L = 1; L <= 12; ++L) {
    EXPECT_EQ(r.taken[static_cast<std::size_t>(L - 1)], c.taken) << "lead " << L;
    EXPECT_EQ((*ft)[L][1], L * 1000 + 25) << "lead " << L;  // values 1..24 are the lead-in
    EXPECT_EQ((*ft)[L][c.taken], L * 1000 + 24 + c.taken);
    EXPECT_EQ((*ft)[L][2500], L * 1000 + c.lastValue) << "lead " << L;
    EXPECT_EQ((*ft)[L][2501], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Temp12Table,
    testing::Values(Temp12Case{"all_taken", 2549, 0, true, 2500, 2524},
                    Temp12Case{"short_run_repeated", 1049, 0, true, 1000, 1024},
                    Temp12Case{"not_a_multiple_of_12", 1000, 6, false, 0, 0},
                    Temp12Case{"empty", 0, 0, false, 0, 0},
                    Temp12Case{"forty_per_lead", 40, 0, false, 0, 0},
                    Temp12Case{"fifty_per_lead_one_taken", 50, 0, true, 1, 25},
                    Temp12Case{"long_cut_at_2500", 3000, 0, true, 2500, 2524}),
    [](const auto& p) { return std::string(p.param.name); });

// Lead II starts right after the n values of lead I: the 25 dropped values of lead I are not its start.
TEST(Temp12, LeadTwoStartsAfterTheWholeOfLeadOne) {
  auto ft = std::make_unique<tarr>();
  ASSERT_TRUE(ReadTemp12(sim::Temp12Numbered(2549), *ft).ok);
  EXPECT_EQ((*ft)[2][1], 2025);
  EXPECT_EQ((*ft)[1][2500], 1000 + 2524);
}

// Samples 1001..2500 repeat value 1000 of the taken run.
TEST(Temp12, ShortRunRepeatsItsLastTakenValue) {
  auto ft = std::make_unique<tarr>();
  ASSERT_TRUE(ReadTemp12(sim::Temp12Numbered(1049), *ft).ok);
  EXPECT_EQ((*ft)[5][1000], 5000 + 1024);
  for (int i : {1001, 1800, 2500}) EXPECT_EQ((*ft)[5][i], 5000 + 1024) << i;
}

TEST(Temp12, TrailingOddByteIsNoValue) {
  sim::Bytes b = sim::Temp12Numbered(2549);
  b.push_back(0x7F);
  auto ft = std::make_unique<tarr>();
  EXPECT_TRUE(ReadTemp12(b, *ft).ok);
}

// The simulated receiver's file holds the record itself, and negative values come back signed.
TEST(Temp12, SimulatedReceiverGivesTheRecordBack) {
  auto ecg = std::make_unique<tarr>(sim::SimulatedEcg(3));
  (*ecg)[4][17] = -1234;
  auto ft = std::make_unique<tarr>();
  ASSERT_TRUE(ReadTemp12(sim::Temp12Bytes(*ecg), *ft).ok);
  for (int L = 1; L <= 12; ++L)
    for (int i = 1; i <= ECGLen; ++i) ASSERT_EQ((*ft)[L][i], (*ecg)[L][i]) << L << " " << i;
  for (auto f : {sim::TTeleFault::Truncated, sim::TTeleFault::Short, sim::TTeleFault::Empty})
    EXPECT_FALSE(ReadTemp12(sim::Temp12Bytes(*ecg, f), *ft).ok);
  EXPECT_TRUE(ReadTemp12(sim::Temp12Bytes(*ecg, sim::TTeleFault::Long), *ft).ok);
}

TEST(Temp12, FileMissingOrTooLargeIsRefused) {
  const auto dir = ::veltrum::test_support::FreshTempDir("temp12_test_");
  auto ft = std::make_unique<tarr>();
  EXPECT_FALSE(ReadTemp12File(dir / kTemp12FileName, *ft).ok);
  {
    const sim::Bytes b = sim::Temp12Numbered(2549);
    std::ofstream(dir / kTemp12FileName, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  EXPECT_TRUE(ReadTemp12File(dir / kTemp12FileName, *ft).ok);
  std::filesystem::resize_file(dir / kTemp12FileName, kTemp12MaxBytes + 24);
  EXPECT_FALSE(ReadTemp12File(dir / kTemp12FileName, *ft).ok);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veltrum::acquisition
