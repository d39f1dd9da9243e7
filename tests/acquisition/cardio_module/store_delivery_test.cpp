// The copy of a module delivery into the recording buffers: which buffer each mode fills, from which
// leads, the limits, the padding of a short delivery and the cut of a long one, and empty leads.
#include <gtest/gtest.h>

#include <memory>

#include "acquisition/cardio_module/store_delivery.h"
#include "archive/shortest_ecg.h"
#include "delivery_fixture.h"

namespace veltrum::cm {
namespace {

using test::LeadValue;
using test::TestDelivery;

// The buffers before a recording: every sample 7, so what a mode leaves alone shows.
std::unique_ptr<TRecordBuffers> Filled() {
  auto b = std::make_unique<TRecordBuffers>();
  FillAll(b->FT, std::int16_t{7});
  for (int t = 1; t <= 3; ++t) FillAll(b->TestECG[t], std::int16_t{7});
  FillAll(b->LongECG, std::int16_t{7});
  return b;
}

bool RowIsDelivered(const tarr& FT, int lead) {
  for (int k = 1; k <= ECGLen; ++k)
    if (FT[lead][k] != LeadValue(lead, k - 1)) return false;
  return true;
}

bool RowIsUntouched(const tarr& FT, int lead) {
  for (int k = 1; k <= ECGBufLen; ++k)
    if (FT[lead][k] != 7) return false;
  return true;
}

TEST(RecordLeadSet, ModesTable) {
  struct Case {
    int mode, mask, ls;
  } cases[] = {{0, 4, 8190},    {0, 0, 8190},   {1, 4, 910},   {2, 4, 7280},  {3, 6, 4},      {3, 0, 4},
               {3, 2048, 2048}, {4, 2048, 2048}, {5, 8, 8},    {5, 8190, 4},  {6, 128, 128}, {7, 6, 896},
               {8, 0, 896},     {9, 2, 896},    {10, 14, 14},  {11, 1, 1},    {12, 6, 6},    {255, 9, 9}};
  for (const Case& c : cases)
    EXPECT_EQ(RecordLeadSet(static_cast<std::uint8_t>(c.mode), static_cast<std::uint16_t>(c.mask)), c.ls)
        << "mode " << c.mode << " mask " << c.mask;
}

TEST(StoreDelivery, LimitsTable) {
  struct Case {
    int in, out;
  } cases[] = {{1500, 1000}, {1000, 1000}, {999, 999},     {0, 0},        {-999, -999},
               {-1000, -1000}, {-1001, -1000}, {-32768, -1000}, {32767, 1000}};
  for (const Case& c : cases) {
    TestDelivery d(2500);
    d.samples[1][100] = static_cast<std::int16_t>(c.in);
    auto b = Filled();
    ASSERT_TRUE(StoreDelivery(0, kAllLeads, 1, d.Leads(), *b));
    EXPECT_EQ(b->FT[2][101], c.out) << c.in;
  }
}

// Mode 0 stores all twelve leads whatever LS says.
TEST(StoreDelivery, ModeZeroStoresTwelveLeadsWhateverTheSet) {
  TestDelivery d(2500);
  auto b = Filled();
  ASSERT_TRUE(StoreDelivery(0, kLeadII, 1, d.Leads(), *b));
  for (int lead = 1; lead <= 12; ++lead) EXPECT_TRUE(RowIsDelivered(b->FT, lead)) << lead;
  EXPECT_EQ(b->FT[1][2501], 7) << "the room behind the record is not the recording's";
}

// Group 1 then group 2: each touches its six leads only, and together they give all twelve.
TEST(StoreDelivery, GroupsFillTheirLeadsAndTogetherAllTwelve) {
  TestDelivery d(2500);
  auto b = Filled();
  ASSERT_TRUE(StoreDelivery(1, kGroup1Leads, 1, d.Leads(), *b));
  for (int lead : {1, 2, 3, 7, 8, 9}) EXPECT_TRUE(RowIsDelivered(b->FT, lead)) << lead;
  for (int lead : {4, 5, 6, 10, 11, 12}) EXPECT_TRUE(RowIsUntouched(b->FT, lead)) << lead;
  ASSERT_TRUE(StoreDelivery(2, kGroup2Leads, 1, d.Leads(), *b));
  for (int lead = 1; lead <= 12; ++lead) EXPECT_TRUE(RowIsDelivered(b->FT, lead)) << lead;
}

TEST(StoreDelivery, ShortDeliveryIsPaddedWithTheLeadsOwnLastValueAndLongOneCut) {
  TestDelivery d(1400);
  d.SetCount(12, 1300);  // V6 shorter than lead I
  d.SetCount(5, 3000);  // aVL longer than the row
  d.samples[0][1399] = 1500;  // the last value of lead I, limited before it is repeated
  auto b = Filled();
  ASSERT_TRUE(StoreDelivery(0, kAllLeads, 1, d.Leads(), *b));
  EXPECT_EQ(b->FT[1][1400], 1000);
  EXPECT_EQ(b->FT[1][1401], 1000);
  EXPECT_EQ(b->FT[1][2500], 1000);
  EXPECT_EQ(b->FT[12][1300], LeadValue(12, 1299));
  EXPECT_EQ(b->FT[12][1301], LeadValue(12, 1299));
  EXPECT_EQ(b->FT[12][2500], LeadValue(12, 1299));
  EXPECT_TRUE(RowIsDelivered(b->FT, 5));
  EXPECT_EQ(b->FT[5][2501], 7);
}

// A lead the mode stores arriving empty (null or no samples) is no recording: nothing is stored.
TEST(StoreDelivery, EmptyStoredLeadIsNoRecording) {
  struct Case {
    int mode, ls, lead;
    bool nullLead;
  } cases[] = {{0, kAllLeads, 12, true}, {0, kAllLeads, 1, false}, {1, kGroup1Leads, 9, true},
               {2, kGroup2Leads, 12, false}, {3, 2048, 11, true}, {6, 896, 8, true}};
  for (const Case& c : cases) {
    TestDelivery d(2500);
    if (c.nullLead) d.SetNull(c.lead); else d.SetCount(c.lead, 0);
    auto b = Filled();
    EXPECT_FALSE(StoreDelivery(static_cast<std::uint8_t>(c.mode), static_cast<std::uint16_t>(c.ls), 1, d.Leads(), *b))
        << c.mode << "/" << c.lead;
    for (int lead = 1; lead <= 12; ++lead) EXPECT_TRUE(RowIsUntouched(b->FT, lead));
    EXPECT_EQ(b->LongECG[1], 7);
    EXPECT_EQ(b->TestECG[1][1][1], 7);
  }
  // A lead the mode does not store may be empty.
  TestDelivery d(2500);
  d.SetNull(12);
  auto b = Filled();
  EXPECT_TRUE(StoreDelivery(1, kGroup1Leads, 1, d.Leads(), *b));
  EXPECT_FALSE(StoreDelivery(0, kAllLeads, 1, nullptr, *b));
}

// A lead the mode stores delivered with fewer samples than the analysis needs for any finding (1, 2, the
// 19 that were once stored, the minimum - 1) is no recording worth a slot: nothing is stored, and the
// shortest lead's count is what the recording tells; from the minimum on it is stored.
TEST(StoreDelivery, StoredLeadTooShortToAnalyseIsNoRecording) {
  struct Case {
    int mode, ls, lead, count;
    bool stored;
  } cases[] = {{0, kAllLeads, 1, 1, false},
               {0, kAllLeads, 12, 2, false},
               {0, kAllLeads, 7, 19, false},
               {0, kAllLeads, 7, kMinStoredSamples - 1, false},
               {0, kAllLeads, 7, kMinStoredSamples, true},
               {1, kGroup1Leads, 9, kMinStoredSamples - 1, false},
               {2, kGroup2Leads, 12, 1, false},
               {6, 896, 8, kMinStoredSamples - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.lead) + ": " + std::to_string(c.count));
    TestDelivery d(2500);
    d.SetCount(c.lead, c.count);
    auto b = Filled();
    EXPECT_EQ(TooShortLead(static_cast<std::uint8_t>(c.mode), static_cast<std::uint16_t>(c.ls), d.Leads()),
              c.stored ? std::nullopt : std::optional<std::int32_t>(c.count));
    EXPECT_EQ(StoreDelivery(static_cast<std::uint8_t>(c.mode), static_cast<std::uint16_t>(c.ls), 1, d.Leads(), *b),
              c.stored);
    for (int lead = 1; lead <= 12; ++lead) EXPECT_EQ(RowIsUntouched(b->FT, lead), !c.stored || c.mode > 2) << lead;
    EXPECT_EQ(b->TestECG[1][1][1], 7);
  }
}

// Mode 3 with {I, II} records lead II (the set is not one lead); 30 s, then the 7500th repeated.
TEST(StoreDelivery, LongLeadThirtySeconds) {
  TestDelivery d(7500);
  auto b = Filled();
  const std::uint16_t ls = RecordLeadSet(3, 6);
  ASSERT_TRUE(StoreDelivery(3, ls, 1, d.Leads(), *b));
  EXPECT_EQ(b->LongECG[1], LeadValue(2, 0));
  EXPECT_EQ(b->LongECG[7500], LeadValue(2, 7499));
  EXPECT_EQ(b->LongECG[7501], LeadValue(2, 7499));
  EXPECT_EQ(b->LongECG[22500], LeadValue(2, 7499));
}

// Mode 4 with {V5}: every second sample of V5, 7501..22500 repeat the 7500th; mode 5 takes 22500 of them
// and pads past a short delivery.
TEST(StoreDelivery, LongLeadEverySecondSample) {
  TestDelivery d(15000);
  auto b = Filled();
  ASSERT_TRUE(StoreDelivery(4, RecordLeadSet(4, 2048), 1, d.Leads(), *b));
  EXPECT_EQ(b->LongECG[1], LeadValue(11, 0));
  EXPECT_EQ(b->LongECG[2], LeadValue(11, 2));
  EXPECT_EQ(b->LongECG[7500], LeadValue(11, 14998));
  EXPECT_EQ(b->LongECG[7501], LeadValue(11, 14998));
  EXPECT_EQ(b->LongECG[22500], LeadValue(11, 14998));
  TestDelivery shortD(30001);
  ASSERT_TRUE(StoreDelivery(5, 2048, 1, shortD.Leads(), *b));
  EXPECT_EQ(b->LongECG[15001], LeadValue(11, 30000));
  EXPECT_EQ(b->LongECG[15002], LeadValue(11, 30000));
  EXPECT_EQ(b->LongECG[22500], LeadValue(11, 30000));
}

// Test recordings: {V1} fills channel 1 and keeps 2 and 3; the right chest leads fill all three; a
// fourth lead of the set is not read; TestECGNum picks the buffer, and one outside 1..3 stores nothing.
TEST(StoreDelivery, TestRecordings) {
  TestDelivery d(1250);
  auto b = Filled();
  ASSERT_TRUE(StoreDelivery(6, 128, 2, d.Leads(), *b));
  EXPECT_EQ(b->TestECG[2][1][1250], LeadValue(7, 1249));
  EXPECT_EQ(b->TestECG[2][2][1], 7);
  EXPECT_EQ(b->TestECG[2][3][1250], 7);
  EXPECT_EQ(b->TestECG[1][1][1], 7);
  ASSERT_TRUE(StoreDelivery(7, RecordLeadSet(7, 0), 3, d.Leads(), *b));
  for (int ch = 1; ch <= 3; ++ch) EXPECT_EQ(b->TestECG[3][ch][5], LeadValue(6 + ch, 4));
  ASSERT_TRUE(StoreDelivery(10, 2 + 4 + 8 + 16, 1, d.Leads(), *b));
  EXPECT_EQ(b->TestECG[1][3][1], LeadValue(3, 0));
  EXPECT_FALSE(StoreDelivery(6, 128, 0, d.Leads(), *b));
  EXPECT_FALSE(StoreDelivery(6, 128, 4, d.Leads(), *b));
}

// Mode 12 and above store nothing.
TEST(StoreDelivery, ModeAboveElevenStoresNothing) {
  TestDelivery d(2500);
  auto b = Filled();
  EXPECT_TRUE(StoreDelivery(12, kAllLeads, 1, d.Leads(), *b));
  for (int lead = 1; lead <= 12; ++lead) EXPECT_TRUE(RowIsUntouched(b->FT, lead));
  EXPECT_EQ(b->LongECG[1], 7);
  EXPECT_EQ(b->TestECG[1][1][1], 7);
}

}  // namespace
}  // namespace veltrum::cm
