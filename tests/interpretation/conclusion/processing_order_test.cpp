// The analysis order of an examination with recorded calls: the earlier ECG first with the codes carried
// back, the current one after it with the codes carried forward; an earlier ECG refused or its conclusion
// failing leaves the current ECG alone with codes 0; ProcessMode 4 compares nothing and reads no lists; a
// refused current ECG gets the comment "отказ"; a run failing on its file empties the lists; what PrevMeas
// keeps of the earlier ECG; the module check's two runs and its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/processing_order.h"
#include "archive/records.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tests/archive/temp_archive.h"

namespace veltrum {
namespace {

constexpr std::int32_t kCurrent = 3, kEarlier = 2;

// What each call saw when it was made.
struct Event {
  std::string call;
  int compareMode = 0;
  std::int32_t anExamNum = 0;
  int cmp1 = 0, cmp2 = 0;
  int dni = 0;
  bool verification = false;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
  *os << e.call << " mode " << e.compareMode << " exam " << e.anExamNum << " codes " << e.cmp1 << "," << e.cmp2
      << " dni " << e.dni << (e.verification ? " verification" : "");
}

// A measurement record whose every cell differs from every other cell and from those of another base.
TMeasRec Pattern(double base) {
  TMeasRec m;
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c) m.TC[r][c] = base + r * 100 + c;
  for (int f = 1; f <= 34; ++f) m.Tp0[f] = static_cast<std::int16_t>(base / 100 + f);
  return m;
}

class ProcessingOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDBPath(archive_.Dir());
    SetMainDB(&db_);
    for (TPacientInfo* p : {&db_.Pacient(), &db_.Pacient4Di()}) p->SetAutoLoadInfo(false);
    db_.Pacient().SetPacientNum(kCurrent);
    db_.Pacient4Di().SetPacientNum(kEarlier);
    AnalysisGlobals& g = Glob();
    g.ProcessMode = 3;
    g.VerificationMode = false;
    g.CmpDgnCode1 = 5;  // left by an earlier examination
    g.CmpDgnCode2 = 5;
    g.PrevMeas = Pattern(20000);
    Startup().TeleJobMode = false;
    db_.DMain = {{"old", 0}};
  }
  void TearDown() override {
    SetMainDB(nullptr);
    Glob().ProcessMode = 0;
    Glob().VerificationMode = false;
    Glob().CompareMode = 0;
  }

  // The current examination: diagnosis 12 with 30 days after the infarction, entered 3 January 2026; the
  // earlier one: diagnosis 3, entered 24 December 2025 (E = 11).
  ProcessingCalls Calls() {
    EcgAnalysisCalls a{[this](bool earlier) {
                         Ishod& i = Glob().AnIsh;
                         katal& k = Glob().AnKat;
                         i = Ishod{};
                         i.kd1 = earlier ? 3 : 12;
                         i.dni = earlier ? 0 : 30;
                         k.Godv = earlier ? 25 : 26;
                         k.Mesv = earlier ? 12 : 1;
                         k.DenV = earlier ? 24 : 3;
                         Note(earlier ? "prepare earlier" : "prepare current");
                       },
                       [this] {
                         Note("run");
                         const bool earlier = Glob().CompareMode == 1;
                         Glob().CurMeas = Pattern(earlier ? 10000 : Glob().VerificationMode ? 40000 : 30000);
                         Glob().AnalysisFailed = earlier ? refuseEarlier : refuseCurrent;
                         return AnalysisRunOutcome{4, earlier ? 0 : currentIo, {}};
                       },
                       [this] {
                         Note("conclude");
                         return Glob().CompareMode != 1 || !earlierConclusionFails;
                       }};
    return {a, [this] { Note("messages"); }, [this] {
              Note("load decision");
              db_.DMain = {{"new", 0}};
            }};
  }
  void Note(const std::string& call) {
    const AnalysisGlobals& g = Glob();
    events.push_back({call, g.CompareMode, g.AnExamNum, g.CmpDgnCode1, g.CmpDgnCode2, g.AnIsh.dni, g.VerificationMode});
  }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const Event& e : events) names.push_back(e.call);
    return names;
  }

  testing::TempArchive archive_{4};
  TVeltrumECG_DB db_;
  std::vector<Event> events;
  bool refuseEarlier = false, refuseCurrent = false, earlierConclusionFails = false;
  int currentIo = 0;
};

TEST_F(ProcessingOrder, EarlierEcgFirstWithTheCodesCarriedBothWays) {
  const ProcessingOutcome out = ProcessExamination(db_, Calls());
  EXPECT_FALSE(out.Failed());
  // Back: rule 1 (30 − 11 = 19 days, code 7); rule 3 takes slot 2 with 12. Forward: rule 7 gives e = 3.
  const std::vector<Event> expected = {{"messages", 0, 0, 0, 0, 0},
                                       {"prepare current", 0, kCurrent, 0, 0, 30},
                                       {"prepare earlier", 1, kEarlier, 0, 0, 0},
                                       {"run", 1, kEarlier, 7, 12, 19},
                                       {"conclude", 1, kEarlier, 7, 12, 19},
                                       {"prepare current", 2, kCurrent, 7, 12, 30},
                                       {"run", 2, kCurrent, 3, 0, 30},
                                       {"conclude", 2, kCurrent, 3, 0, 30},
                                       {"load decision", 2, kCurrent, 3, 0, 30}};
  // The first event is made before AnExamNum is set: compare only what the order decides there.
  ASSERT_EQ(events.size(), expected.size());
  EXPECT_EQ(events[0].call, "messages");
  EXPECT_EQ(std::vector<Event>(events.begin() + 1, events.end()), std::vector<Event>(expected.begin() + 1, expected.end()));
  EXPECT_EQ(Startup().CurExamNum, kCurrent);
  EXPECT_EQ(db_.DMain, DecisionList({{"new", 0}}));
  // PrevMeas: the earlier ECG's compared part, its noise columns 43, 44 and finding 34; 40..42 untouched.
  const TMeasRec& prev = Glob().PrevMeas;
  const TMeasRec earlier = Pattern(10000), before = Pattern(20000);
  for (int r : {0, 4, 12}) {
    for (int c : {1, 39, 43, 44}) EXPECT_EQ(prev.TC[r][c], earlier.TC[r][c]) << r << " " << c;
    for (int c : {40, 41, 42}) EXPECT_EQ(prev.TC[r][c], before.TC[r][c]) << r << " " << c;
  }
  EXPECT_EQ(prev.Tp0[34], earlier.Tp0[34]);
  EXPECT_EQ(prev.Tp0[33], earlier.Tp0[33]);
  EXPECT_EQ(prev.ExamNum, before.ExamNum);
}

// An earlier ECG refused or its conclusion failing: the current ECG is analysed alone, with no codes.
TEST_F(ProcessingOrder, DroppedComparisonCarriesNoCodes) {
  for (bool conclusionFails : {false, true}) {
    events.clear();
    refuseEarlier = !conclusionFails;
    earlierConclusionFails = conclusionFails;
    ProcessExamination(db_, Calls());
    ASSERT_GE(events.size(), 3u);
    const Event& run = events[events.size() - 3];
    EXPECT_EQ(run, (Event{"run", 0, kCurrent, 0, 0, 30})) << conclusionFails;
    EXPECT_EQ(events[events.size() - 2].call, "conclude");
    EXPECT_EQ(Glob().CompareMode, 0);
  }
}

TEST_F(ProcessingOrder, ProcessModeFourComparesNothingAndReadsNoLists) {
  Glob().ProcessMode = 4;
  ProcessExamination(db_, Calls());
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"messages", "prepare current", "prepare current", "run", "conclude"}));
  EXPECT_EQ(events[3], (Event{"run", 0, kCurrent, 0, 0, 30}));
  EXPECT_EQ(db_.DMain, DecisionList({{"old", 0}}));
}

TEST_F(ProcessingOrder, RefusedCurrentEcgGetsTheRefusalComment) {
  refuseCurrent = true;
  ProcessExamination(db_, Calls());
  const std::vector<std::string> names = CallNames();
  EXPECT_EQ(names.back(), "load decision");
  EXPECT_EQ(std::count(names.begin(), names.end(), "conclude"), 1);  // the earlier ECG's only
  EXPECT_EQ(Glob().AnIsh.Q.Str(), codepage::Utf8ToOem866("отказ"));
}

// A conclusion file that could not be written: no conclusion, and the lists are emptied rather than read.
TEST_F(ProcessingOrder, RunFailingOnItsFileEmptiesTheLists) {
  currentIo = 101;
  db_.DDin = {{"old", 1}};
  const ProcessingOutcome out = ProcessExamination(db_, Calls());
  EXPECT_TRUE(out.Failed());
  EXPECT_EQ(FailureOf(out).status, 101);
  EXPECT_EQ(CallNames().back(), "run");
  EXPECT_TRUE(db_.DMain.empty());
  EXPECT_TRUE(db_.DDin.empty());
}

// What the work window and the tool report of a failed run: the run's own file first, else the conclusion
// file (a writer that failed with no status pending on it counts as a write error).
TEST(ProcessingFailureOf, TheRunsFileFirstThenTheConclusionFile) {
  struct Row {
    int runStatus;
    std::string_view runFile;
    bool conclusionFailed;
    int status;
    std::string file;
  };
  const Row rows[] = {{0, {}, false, 0, ""},
                      {101, files::kDom, false, 101, "t_dom.txt"},
                      {101, files::kDom, true, 101, "t_dom.txt"},
                      {0, {}, true, status::kWriteError, "t_zakl.txt"}};
  for (const Row& r : rows) {
    ProcessingOutcome out;
    out.current = AnalysisRunOutcome{4, r.runStatus, r.runFile};
    out.conclusionFailed = r.conclusionFailed;
    const ProcessingFailure f = FailureOf(out);
    EXPECT_EQ(f.status, r.status) << r.runStatus << " " << r.conclusionFailed;
    EXPECT_EQ(f.file, r.file) << r.runStatus << " " << r.conclusionFailed;
  }
}

TEST_F(ProcessingOrder, ModuleCheckRunsTwiceAndKeepsTheFirstRunsValues) {
  ProcessForModuleCheck(db_, Calls());
  std::vector<bool> runs;
  for (const Event& e : events)
    if (e.call == "run") runs.push_back(e.verification);
  EXPECT_EQ(runs, (std::vector<bool>{false, false, true}));  // earlier and current, then verification alone
  EXPECT_TRUE(Glob().VerificationMode);
  const QORResultsRec& q = Startup().QORResults;
  const TMeasRec m = Pattern(30000);
  EXPECT_EQ(q.HeartRate, m.TC[0][pmHR]);
  EXPECT_EQ(q.QrsDuration, m.TC[0][pmQRS]);
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(q.RAmp[n], n == 4 ? m.TC[4][pmS] : m.TC[n][pmR1]) << n;
    EXPECT_EQ(q.TAmp[n], n == 4 ? m.TC[4][pmTPlus] : -m.TC[n][pmTMinus]) << n;
  }
}

}  // namespace
}  // namespace veltrum
