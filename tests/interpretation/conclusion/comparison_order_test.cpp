// The earlier ECG of a comparison: the order of its preparation, run and conclusion, the CompareMode each
// of them sees, what is carried into PrevMeas and PrevLevelSnapshot, and the cases that compare nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/comparison_order.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "tests/archive/temp_archive.h"

namespace veltrum {
namespace {

// A record whose every cell differs from every other cell and from those of another base.
TMeasRec Pattern(double base) {
  TMeasRec m;
  m.ExamNum = static_cast<std::int32_t>(base);
  // Rows lie 100 apart and columns stop at 44, so two cells of TC cannot share a value: row 2,
  // column 5 with base 10000 gives 10205.
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c) m.TC[r][c] = base + r * 100 + c;
  // These cells are 16 bits wide, which limits the base: 20000 + 12 * 20 + 15 = 20255 still fits
  // below 32767. The step of 20 between leads leaves room for the 15 codes.
  for (int l = 1; l <= 12; ++l)
    for (int k = 1; k <= 15; ++k) m.TP[l][k] = static_cast<std::int16_t>(base + l * 20 + k);
  for (int f = 1; f <= 34; ++f) m.Tp0[f] = static_cast<std::int16_t>(base + f);
  return m;
}

// Fills the object byte by byte, so a comparison over kSize bytes covers levels and zones alike.
// The values wrap at 256: with seed 99 they run 99, 106, 113, and byte 23 is 260 - 256 = 4.
LevelSnapshot SnapshotPattern(std::uint8_t seed) {
  LevelSnapshot s;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&s);
  for (std::size_t i = 0; i < LevelSnapshot::kSize; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return s;
}

TEST(CopyComparedMeasurements, CopiesExactlyTheComparedPart) {
  const TMeasRec from = Pattern(10000), before = Pattern(20000);
  TMeasRec to = before;
  CopyComparedMeasurements(from, to);
  EXPECT_EQ(to.ExamNum, before.ExamNum);
  // Columns 40, 41 and 42 keep the target's values, as ExamNum does; columns 39 and 43 check the
  // two edges of that gap.
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c)
      EXPECT_EQ(to.TC[r][c], c <= 39 || c >= 43 ? from.TC[r][c] : before.TC[r][c]) << "row " << r << " column " << c;
  for (int l = 1; l <= 12; ++l)
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(to.TP[l][k], from.TP[l][k]) << "lead " << l << " code " << k;
  for (int f = 1; f <= 34; ++f) EXPECT_EQ(to.Tp0[f], from.Tp0[f]) << "finding " << f;
}

// What each call saw when it was made.
struct Event {
  std::string call;
  int compareMode;
  std::int32_t anExamNum;
  bool prevMeasCopied;  ///< PrevMeas already holds the earlier ECG's measurements
  // Compares all four members, so a single wrong mode or examination number fails the whole
  // expected sequence.
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
  *os << e.call << " mode " << e.compareMode << " exam " << e.anExamNum << (e.prevMeasCopied ? " copied" : "");
}

// The two months differ so that a test can tell which preparation filled AnKat.Mesv last.
constexpr std::int32_t kCurrent = 3, kEarlier = 2;
constexpr std::uint8_t kCurrentMonth = 5, kEarlierMonth = 11;

class ComparisonOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDBPath(archive_.Dir());
    SetMainDB(&db_);
    db_.Pacient4Di().SetAutoLoadInfo(false);
    db_.Pacient4Di().SetPacientNum(kEarlier);
    AnalysisGlobals& g = Glob();
    g.ProcessMode = 3;
    g.VerificationMode = false;
    Startup().TeleJobMode = false;
    Startup().CurExamNum = kCurrent;
    g.AnExamNum = kCurrent;
    g.AnKat.Mesv = kCurrentMonth;  // the current ECG was prepared
    g.CurMeas = TMeasRec{};
    // The earlier state starts with patterns that the calls below do not produce, so a copied
    // target and an untouched one can be told apart.
    g.PrevMeas = Pattern(20000);
    ConclusionWriter().CurLevelSnapshot = LevelSnapshot{};
    ConclusionWriter().PrevLevelSnapshot = SnapshotPattern(99);
  }
  // Runs before db_ is destroyed, so the main database pointer does not outlive its object. The
  // modes are put back because Glob() and Startup() live on after the fixture.
  void TearDown() override {
    SetMainDB(nullptr);
    Glob().ProcessMode = 0;
    Glob().VerificationMode = false;
    Glob().CompareMode = 0;
    Startup().TeleJobMode = false;
  }

  EcgAnalysisCalls Calls(bool refuse) {
    return {[this](bool earlier) {
              Note(earlier ? "prepare earlier" : "prepare current");
              Glob().AnKat.Mesv = earlier ? kEarlierMonth : kCurrentMonth;
            },
            [this, refuse] {
              // The note comes before the writes, so the event shows the state the driver had set
              // up, not what this call leaves behind.
              Note("run");
              Glob().CurMeas = Pattern(10000);
              Glob().AnalysisFailed = refuse;
              return AnalysisRunOutcome{refuse ? 2 : 4, 0, {}};
            },
            [this] {
              Note("conclude");
              ConclusionWriter().CurLevelSnapshot = SnapshotPattern(1);
            }};
  }
  void Note(const std::string& call) {
    const AnalysisGlobals& g = Glob();
    // One cell is enough to detect the copy: TC[0][1] is 20001 from SetUp and 10001 once the
    // earlier ECG's measurements are in.
    events_.push_back({call, g.CompareMode, g.AnExamNum, g.PrevMeas.TC[0][1] == Pattern(10000).TC[0][1]});
  }

  // Members are destroyed in reverse order, so db_ goes before the archive directory it was
  // pointed at.
  testing::TempArchive archive_{4};
  TVeltrumECG_DB db_;
  std::vector<Event> events_;
};

TEST_F(ComparisonOrder, EarlierEcgIsEvaluatedFirstAndKeptForTheCurrentOne) {
  const AnalysisRunOutcome run = AnalyseEarlierEcg(Calls(false));
  EXPECT_EQ(run.StagesDone, 4);
  // The last flag turns true between run and conclude: the measurements have to be copied before
  // the earlier ECG is concluded.
  const std::vector<Event> expected = {{"prepare earlier", 1, kEarlier, false},
                                       {"run", 1, kEarlier, false},
                                       {"conclude", 1, kEarlier, true}};
  EXPECT_EQ(events_, expected);
  const AnalysisGlobals& g = Glob();
  EXPECT_EQ(g.CompareMode, 2);
  EXPECT_EQ(g.CurMeas.ExamNum, kCurrent);  // the current examination's number, as the driver sets it
  // The expectation starts from the old PrevMeas, so its ExamNum and columns 40 to 42 must survive
  // the comparison.
  TMeasRec expectedPrev = Pattern(20000);
  CopyComparedMeasurements(Pattern(10000), expectedPrev);
  EXPECT_EQ(g.PrevMeas, expectedPrev);
  const LevelSnapshot kept = SnapshotPattern(1);
  EXPECT_EQ(std::memcmp(&ConclusionWriter().PrevLevelSnapshot, &kept, LevelSnapshot::kSize), 0);
  // The earlier preparation left month 11 in AnKat.Mesv; a 5 here would mean the month was taken
  // before that preparation.
  EXPECT_EQ(Startup().CurInputMonth, kEarlierMonth);
}

struct NoComparisonCase {
  const char* name;
  std::int16_t processMode;
  bool verification;
  bool teleJob;
  std::int32_t earlier;
  bool refuse;
  std::vector<std::string> calls;
  std::uint8_t inputMonth;  ///< the month kept for the current ECG's analysis; 0: left alone
};

// ComparisonOrder already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class NoComparison : public ComparisonOrder, public ::testing::WithParamInterface<NoComparisonCase> {};

TEST_P(NoComparison, LeavesCompareModeZeroAndTheEarlierStateAlone) {
  const NoComparisonCase& c = GetParam();
  Glob().ProcessMode = c.processMode;
  Glob().VerificationMode = c.verification;
  Startup().TeleJobMode = c.teleJob;
  db_.Pacient4Di().SetPacientNum(c.earlier);
  // Zeroed so that a month left alone shows as 0 and not as the value of the test before.
  Startup().CurInputMonth = 0;
  Glob().CompareMode = 2;  // left by an earlier comparison
  AnalyseEarlierEcg(Calls(c.refuse));
  std::vector<std::string> calls;
  for (const Event& e : events_) calls.push_back(e.call);
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(Glob().CompareMode, 0);
  EXPECT_EQ(Glob().PrevMeas, Pattern(20000));
  EXPECT_EQ(ConclusionWriter().PrevLevelSnapshot, SnapshotPattern(99));
  EXPECT_EQ(Startup().CurInputMonth, c.inputMonth);
}

// In process mode 3 the month is kept even when nothing is compared: 5 from the current ECG, or 11
// once the earlier one was prepared. Mode 4 and a verification run leave it at 0. A refused run
// ends the sequence before the conclusion.
const NoComparisonCase kNoComparisonCases[] = {
    {"NoEarlierExamination", 3, false, false, 0, false, {}, kCurrentMonth},
    {"TeleJobWork", 3, false, true, kEarlier, false, {}, kCurrentMonth},
    {"ProcessModeFour", 4, false, false, kEarlier, false, {}, 0},
    {"VerificationRun", 3, true, false, kEarlier, false, {}, 0},
    {"EarlierEcgRefused", 3, false, false, kEarlier, true, {"prepare earlier", "run"}, kEarlierMonth},
};
INSTANTIATE_TEST_SUITE_P(Order, NoComparison, ::testing::ValuesIn(kNoComparisonCases),
                         [](const ::testing::TestParamInfo<NoComparisonCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace veltrum
