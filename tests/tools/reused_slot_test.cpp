// A new examination in a reused slot keeps nothing of the examination the slot held. Each way a tool
// makes a new examination (record through the simulated cardio module, import-wfdb, synth, import-orlix)
// stores into a fresh archive and into a full ring whose every slot holds an earlier examination with
// something in every record (a marker byte throughout: passport, extended passport, catalogue entry,
// result codes, lead table, ECG, long and test recordings) and a doctor's conclusion d<N>.dta. The slots
// the command stored are compared record by record: the same in both archives, but for the mark of a new
// examination, which follows the earlier examination's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/pos_obj.h"
#include "archive/records.h"
#include "archive/slot_records.h"
#include "platform/file_names.h"
#include "platform/record_file.h"
#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum;
using namespace veltrum::tooltest;

constexpr int kSize = 5;
constexpr std::uint8_t kMarker = 0x5a;

void SetLastNumber(const fs::path& dir, int n) {
  TPosObj pos;
  pos.SetPath(dir.string());
  pos.SetNum(n);
  ASSERT_EQ(pos.Save(), 0);
}

int LastNumber(const fs::path& dir) {
  TPosObj pos;
  pos.SetPath(dir.string());
  return pos.Num();
}

// Every record of every slot of the archive holds the marker, and every slot a doctor's conclusion.
void FillRing(const fs::path& dir) {
  for (int n = 1; n <= kSize; ++n) {
    for (int i = 0; i < kSlotParts; ++i) {
      const auto part = static_cast<TSlotPart>(i);
      if (part == TSlotPart::DoctorDecision) continue;
      const std::vector<std::uint8_t> rec(SlotPartRecordSize(part), kMarker);
      ASSERT_EQ(WriteRecord(ResolveInFolder(dir, SlotPartFile(part, n)), n - 1, rec), 0);
    }
    std::ofstream(dir / SlotPartFile(TSlotPart::DoctorDecision, n), std::ios::binary) << "{\\rtf1 earlier}";
  }
}

// The slot as stored, the minute of the store in the passport (a recording's time) left out, and the
// mark of a new examination in the extended passport taken out into `mark`.
TSlotRecords Stored(const fs::path& dir, int n, std::uint32_t& mark) {
  TSlotRecords r = ReadSlotRecords(dir, n);
  std::vector<std::uint8_t>& passport = r[TSlotPart::Passport].bytes;
  if (passport.size() == Ishod::kSize) {
    Ishod ish = Ishod::Decode(passport.data());
    ish.rast_el = 0;
    ish.Encode(passport.data());
  }
  std::vector<std::uint8_t>& ex = r[TSlotPart::PassportEx].bytes;
  mark = 0;
  if (ex.size() == ishod_d::kSize) {
    ishod_d rec = ishod_d::Decode(ex.data());
    mark = ExaminationMark(rec);
    rec.D_w1 = rec.D_w2 = 0;
    rec.Encode(ex.data());
  }
  return r;
}

struct Maker {
  const char* name;
  std::vector<std::string> args;  // after the folder
};

class ReusedSlot : public ToolArchiveTest, public ::testing::WithParamInterface<Maker> {};

TEST_P(ReusedSlot, HoldsWhatAFreshSlotHolds) {
  const std::vector<std::string>& given = GetParam().args;
  if (std::find(given.begin(), given.end(), "LUDB") != given.end())
    if (const std::string missing = test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path script = root_ / "module.json";
  std::ofstream(script) << R"({"rate": 75})";
  std::vector<int> stored;
  for (const char* which : {"fresh", "ring"}) {
    const fs::path dir = root_ / which;
    ASSERT_EQ(Run({"make-archive", dir.string(), "--size", std::to_string(kSize)}).exitCode, 0);
    if (std::string(which) == "ring") FillRing(dir);
    SetLastNumber(dir, 1);
    std::vector<std::string> args = {GetParam().args[0], dir.string()};
    for (std::size_t i = 1; i < GetParam().args.size(); ++i) {
      std::string a = GetParam().args[i];
      if (a == "LUDB") a = test_support::SharedFile("ludb/1.hea").string();
      if (a == "SCRIPT") a = script.string();
      args.push_back(a);
    }
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << which << ": " << r.err;
    stored.push_back(LastNumber(dir));
  }
  ASSERT_EQ(stored[0], stored[1]);
  ASSERT_GE(stored[0], 2);
  for (int n = 2; n <= stored[0]; ++n) {
    std::uint32_t freshMark = 0, reusedMark = 0;
    const TSlotRecords fresh = Stored(root_ / "fresh", n, freshMark), reused = Stored(root_ / "ring", n, reusedMark);
    EXPECT_EQ(freshMark, 1u) << "slot " << n;
    EXPECT_EQ(reusedMark, std::uint32_t{kMarker} * 0x01010101u + 1) << "slot " << n << ": the mark after the earlier examination's";
    for (int i = 0; i < kSlotParts; ++i) {
      const auto part = static_cast<TSlotPart>(i);
      EXPECT_EQ(fresh[part], reused[part]) << "slot " << n << ", " << SlotPartFile(part, n);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryToolThatMakesAnExamination, ReusedSlot,
    ::testing::Values(Maker{"record", {"record", "--fio", "НОВЫЙ Н.Н.", "--birth-year", "60", "--sex", "M", "--sim", "SCRIPT"}},
                      Maker{"import_wfdb", {"import-wfdb", "LUDB", "--name", "НОВЫЙ", "--birth-year", "1960"}},
                      Maker{"synth", {"synth", "--name", "НОВЫЙ", "--birth-year", "1960", "--seed", "3"}},
                      Maker{"import_orlix", {"import-orlix", "--model", "03", "--fio", "НОВЫЙ", "--birth-year", "60",
                                             "--sex", "M"}}),
    [](const ::testing::TestParamInfo<Maker>& p) { return std::string(p.param.name); });

}  // namespace
