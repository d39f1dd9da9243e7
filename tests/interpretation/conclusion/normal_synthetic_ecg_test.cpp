// The generator's normal ECG analysed whole (preparation, stages 1 to 4) and concluded with the default
// rule base, at resting rates from 50 to 120/min and three seeds, clean and with white noise of 1 unit
// (10 µV), of a man and of a woman (the analysis takes the normal QT by the sex, and with it where it
// looks for the T end and the next P): the ECG's P duration, PQ and QRS within 10 ms of the drawn ones
// and its QT within 25 ms (the tolerances measurement programs are held to on annotated sets), and a
// conclusion of the rhythm, the axis and, at a normal rate, the norm line only (the files of the
// end-to-end conclusion cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/analysis_run.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/codepage.h"
#include "tests/interpretation/conclusion/default_base.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

constexpr double kMsPerSample = 4;

// The drawn intervals in ms: medians over the conducted beats of row 1 (P end minus onset, QRS onset minus
// P onset, QRS end minus onset, T end minus QRS onset).
struct Intervals {
  double p = 0, pq = 0, qrs = 0, qt = 0;
};

double Median(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : kMsPerSample * v[v.size() / 2];
}

Intervals Drawn(const synth::SynthTruth& t) {
  std::vector<int> p, pq, qrs, qt;
  for (const synth::TruthBeat& b : t.Beats) {
    if (b.Kind != synth::BeatKind::kNormal || b.Row != 1 || !b.P.Present || !b.T.Present) continue;
    p.push_back(b.P.Off - b.P.On);
    pq.push_back(b.Qrs.On - b.P.On);
    qrs.push_back(b.Qrs.Off - b.Qrs.On);
    qt.push_back(b.T.Off - b.Qrs.On);
  }
  return {Median(p), Median(pq), Median(qrs), Median(qt)};
}

struct RateCase {
  double rate;
  int rhythm;              ///< the sinus rhythm statement of the rate: 5 bradycardia, 2 normal rate, 4 tachycardia
  const char* rhythmLine;  ///< its line in the conclusion file
};

constexpr RateCase kRates[] = {{50, 5, "-Синусовая брадикардия"},
                               {60, 2, "-Ритм синусовый"},
                               {75, 2, "-Ритм синусовый"},
                               {90, 4, "-Синусовая тахикардия"},
                               {120, 4, "-Синусовая тахикардия"}};
constexpr int kNormalAxis = 61;

const char* const kMan866 = "\x8C";    // "М" in code page 866, as the passport stores it
const char* const kWoman866 = "\x86";  // "Ж"

// The whole conclusion file: the rhythm and the axis; the norm line at a normal rate, else urgency 1.
std::string ExpectedFile(const RateCase& c) {
  std::vector<std::string> lines = {"1", "1", c.rhythmLine, "0", "1", "-Нормальное положение электрической оси сердца", "0"};
  if (c.rhythm == 2) lines.insert(lines.end(), {"2", " Норма ", "1"});
  else lines.insert(lines.end(), {"3", "3", "9"});
  std::string f;
  for (const std::string& l : lines) f += codepage::Utf8ToAnsi1251(l) + "\r\n";
  return f;
}

class NormalSyntheticEcg : public test::StageRunTest {
 protected:
  static void SetUpTestSuite() { base_ = new testing::DefaultBase(); }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override {
    test::StageRunTest::SetUp();
    ASSERT_EQ(base_->Report().ruleLoadError, 0) << "the default rule base did not load";
    Glob().ShowNorma = true;
    Glob().VerificationMode = false;
  }
  void TearDown() override {
    Glob().ShowNorma = false;
    test::StageRunTest::TearDown();
  }

  // The whole analysis of the record and the conclusion writer after it; the statements stated, weak or firm.
  std::set<int> AnalyseAndConclude(const synth::SynthResult& s, const char* sex866) {
    testing::ResetRuleRunState();
    Glob().CurZaklu = Zaklu{};
    Prepare(s.Ecg, s.Truth.Channels);
    Glob().AnIsh.Q.Assign("");
    Glob().AnIsh.POL.Assign(sex866);
    Glob().AnAge = 50;
    const AnalysisRunOutcome run = RunAnalysisIn(dir_);
    EXPECT_EQ(run.IoStatus, 0);
    EXPECT_EQ(run.StagesDone, 4) << ZaklBytes();
    BuildConclusion();
    Glob().ZaklFile.Close();
    std::set<int> stated;
    for (int n = 1; n <= 115; ++n)
      if (Truth().Truth.Levels[n] >= 2) stated.insert(n);
    return stated;
  }

  static testing::DefaultBase* base_;
};

testing::DefaultBase* NormalSyntheticEcg::base_ = nullptr;

TEST_F(NormalSyntheticEcg, MeasuresAsDrawnAndConcludesTheNorm) {
  for (const RateCase& c : kRates)
    for (std::uint64_t seed = 1; seed <= 3; ++seed)
      for (double noise : {0.0, 1.0})
        for (const char* sex : {kMan866, kWoman866}) {
          synth::SynthOptions o;
          o.HeartRate = c.rate;
          o.Seed = seed;
          o.Noise = noise;
          const synth::SynthResult s = test::SynthOrDie(o);
          SCOPED_TRACE(::testing::Message() << c.rate << "/min, seed " << seed << ", noise " << noise << ", "
                                            << (sex == kMan866 ? "man" : "woman"));
          const std::set<int> stated = AnalyseAndConclude(s, sex);
          const Intervals d = Drawn(s.Truth);
          const TMeasRec& m = Glob().CurMeas;
          EXPECT_NEAR(1000 * m.TC[0][pmPDur], d.p, 10);
          EXPECT_NEAR(1000 * m.TC[0][pmPQ], d.pq, 10);
          EXPECT_NEAR(1000 * m.TC[0][pmQRS], d.qrs, 10);
          EXPECT_NEAR(1000 * m.TC[0][pmQT], d.qt, 25);
          EXPECT_EQ(stated, (std::set<int>{c.rhythm, kNormalAxis}));
          EXPECT_EQ(ZaklBytes(), ExpectedFile(c)) << codepage::Ansi1251ToUtf8(ZaklBytes());
        }
}

}  // namespace
}  // namespace veltrum
