// The conclusion writer over small compiled rule bases: the conclusion files byte for byte (code page
// 1251, CR LF), the result codes, the urgency, the comment, the snapshot and the electrode warning,
// and the mended faults (a slow rate with nothing abnormal, a broken rule base, the pacemaker case
// without comparison, a print order naming no statement).
#include "interpretation/conclusion/conclusion_writer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"
#include "tests/interpretation/support/meas_builder.h"
#include "tests/interpretation/support/test_rules.h"
#include "tests/interpretation/support/zakl_capture.h"

namespace veltrum {
namespace {

using testing::MeasBuilder;
using testing::TestRules;
using testing::ZaklCapture;

// Each statement holds when its column of the whole ECG is above 0; the N statements share one
// column, so that eleven statements hold at once.
const char* kWriterSource = R"yaml(
conditions:
  - {name: PQ, type: value, column: pmPQ, op: ">", limit: 0}
  - {name: PDUR, type: value, column: pmPDur, op: ">", limit: 0}
  - {name: QT, type: value, column: pmQT, op: ">", limit: 0}
  - {name: QRS, type: value, column: pmQRS, op: ">", limit: 0}
  - {name: AXIS, type: value, column: pmAxis, op: ">", limit: 0}
  - {name: SOKOLOW, type: value, column: pmSokolow, op: ">", limit: 0}
  - {name: SYS, type: value, column: pmSysIndex, op: ">", limit: 0}
  - {name: PQMIN, type: value, column: pmPQMin, op: ">", limit: 0}
  - {name: PQMAX, type: value, column: pmPQMax, op: ">", limit: 0}
  - {name: HRMIN, type: value, column: pmHRMin, op: ">", limit: 0}
  - {name: HRMAX, type: value, column: pmHRMax, op: ">", limit: 0}
  - {name: C72, num: 72, fixed_role: "lowers an urgency of 5 to 4", type: feature, feature: ftMedication, values: [1]}
  - {name: C9, num: 9, fixed_role: "statement 19 gets urgency 4", type: feature, feature: ftBloodPressure, values: [1]}
statements:
  - {name: AVB, ru: "АВ-блокада I степени", en: "AV block, first degree", short_ru: "АВБ1", short_en: "AVB1", urgency: 1, parts: [PQ]}
  - {name: URG5, ru: "Острое повреждение", en: "Acute injury", short_ru: "Повр", short_en: "Inj", urgency: 5, parts: [PDUR]}
  - {name: WEAK0, ru: "Гипертрофия левого желудочка", en: "Left ventricular hypertrophy", short_ru: "ГЛЖ", short_en: "LVH", urgency: 0, parts: [weak QT]}
  - {name: WEAK3, ru: "Нарушение реполяризации", en: "Repolarisation disorder", short_ru: "НР", short_en: "RD", urgency: 3, parts: [weak QRS]}
  - {name: ELEC, num: 64, fixed_role: "electrodes may be swapped", ru: "Возможна ошибка наложения", en: "Lead misplacement", urgency: 0, parts: [AXIS]}
  - {name: RECOM, ru: "Рекомендуется контроль ЭКГ", en: "ECG follow-up advised", urgency: 6, parts: [SYS]}
  - {name: S3, num: 3, fixed_role: "urgency 4 while 13 is at 5", ru: "Ишемия", en: "Ischaemia", urgency: 5, parts: [{when: PQMIN, zone: lateral}]}
  - {name: S13, num: 13, fixed_role: "raises 3", ru: "Рубец", en: "Scar", urgency: 5, parts: [{when: PQMIN, zone: anterior}]}
  - {name: S19, num: 19, fixed_role: "urgency 4 under C1.9", ru: "Субэпикардиальная ишемия", en: "Subepicardial ischaemia", urgency: 5, parts: [{when: PQMAX, zone: lateral}]}
  - {name: S24, num: 24, fixed_role: "urgency 2 without C5.722", ru: "Блокада ножки", en: "Bundle branch block", urgency: 5, parts: [HRMIN]}
  - {name: S46, num: 46, fixed_role: "urgency 2 above 40 per minute", ru: "Синоатриальная блокада", en: "SA block", urgency: 5, parts: [HRMAX]}
  - {name: N1, ru: "Находка 1", en: "Finding 1", short_ru: "N1", urgency: 1, parts: [SOKOLOW]}
  - {name: N2, ru: "Находка 2", en: "Finding 2", short_ru: "N2", urgency: 1, parts: [SOKOLOW]}
  - {name: N3, ru: "Находка 3", en: "Finding 3", short_ru: "N3", urgency: 1, parts: [SOKOLOW]}
  - {name: N4, ru: "Находка 4", en: "Finding 4", short_ru: "N4", urgency: 1, parts: [SOKOLOW]}
  - {name: N5, ru: "Находка 5", en: "Finding 5", short_ru: "N5", urgency: 1, parts: [SOKOLOW]}
  - {name: N6, ru: "Находка 6", en: "Finding 6", short_ru: "N6", urgency: 1, parts: [SOKOLOW]}
  - {name: N7, ru: "Находка 7", en: "Finding 7", short_ru: "N7", urgency: 1, parts: [SOKOLOW]}
  - {name: N8, ru: "Находка 8", en: "Finding 8", short_ru: "N8", urgency: 1, parts: [SOKOLOW]}
  - {name: N9, ru: "Находка 9", en: "Finding 9", short_ru: "N9", urgency: 1, parts: [SOKOLOW]}
  - {name: N10, ru: "Находка 10", en: "Finding 10", short_ru: "N10", urgency: 1, parts: [SOKOLOW]}
  - {name: N11, ru: "Находка 11", en: "Finding 11", short_ru: "N11", urgency: 1, parts: [SOKOLOW]}
print_order: [AVB, URG5, WEAK0, WEAK3, ELEC, S3, S13, S19, S24, S46, N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, N11, RECOM]
)yaml";

// The bytes of a conclusion file: the lines (UTF-8 here) in code page 1251, each ended by CR LF.
std::string File(std::initializer_list<std::string_view> lines) {
  // The expected lines are written in UTF-8 and converted here, so a comparison with the captured
  // file checks code page and line ends too.
  std::string f;
  for (const std::string_view l : lines) f += Ansi(l) + "\r\n";
  return f;
}

// The first bytes of a file, as many as expected has.
std::string Head(const std::string& file, const std::string& expected) { return file.substr(0, expected.size()); }

// The comment field is kept in code page 866, unlike the conclusion file, and is converted for the
// comparison.
std::string Comment() { return codepage::Oem866ToUtf8(Glob().AnIsh.Q.Str()); }

class Writer : public ::testing::Test {
 protected:
  // The source is a constructor argument so that a derived fixture can run the same set-up over
  // its own rule base.
  explicit Writer(const char* source = kWriterSource) : rules_(source) {
    AnalysisGlobals& g = Glob();
    g.ShowNorma = true;
    g.RuleLoadError = 0;
    g.VerificationMode = false;
    g.CurZaklu = Zaklu{};
    g.AnIsh.Q.Assign("");
    // A rate of 70 keeps the bound of 35 out of play, so that a test sees the urgency of its own
    // statements alone.
    g.CurMeas = MeasBuilder().Set("pmHR", 70);
    // The correction of statement 46 reads this rate and not pmHR, so tests of that bound must set
    // Css.
    Arrays().Css = 70;
  }
  ~Writer() override {
    Glob().ShowNorma = false;
    Glob().RuleLoadError = 0;
  }
  // The columns of the named conditions set to 1 in the current ECG.
  void On(std::initializer_list<const char*> columns) {
    // Starts from the current measurements, so successive calls add up: columns switched on
    // earlier in a test stay on.
    MeasBuilder m(Glob().CurMeas);
    for (const char* c : columns) m.Set(c, 1);
    Glob().CurMeas = m;
  }
  // The conclusion file after the analysis run's "1" and one run of the writer.
  std::string Build() {
    // The capture has to exist before the first line is written and until the text is read. The
    // leading "1" stands for what the analysis run wrote before the writer, so it appears in all
    // expected files.
    ZaklCapture zakl;
    Glob().ZaklFile.WriteLine("1");
    BuildConclusion();
    EXPECT_FALSE(Glob().ZaklFile.IsOpen()) << "the writer closes the file";
    return zakl.Text();
  }
  // The ten result places as a vector from 0: Codes()[0] is zakl[1]. A 0 marks a free place.
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (int i = 1; i <= 10; ++i) c.push_back(Glob().CurZaklu.zakl[i]);
    return c;
  }
  int Num(const char* name) const { return rules_.Num(name); }
  TestRules rules_;
};

TEST_F(Writer, NormLineInBothLanguagesAndSwitchedOff) {
  struct Row {
    bool russian, showNorma;
    std::string file, comment;
  };
  // The norm is a section of its own: tag 2, the text, then 1. With the norm switched off, the
  // leading line remains and the comment stays empty.
  const Row rows[] = {{true, true, File({"1", "2", " Норма ", "1"}), "   Норма"},
                      {false, true, File({"1", "2", " Norm ", "1"}), "    Norm"},
                      {true, false, File({"1"}), ""}};
  for (const Row& r : rows) {
    Glob().RusConclusion = r.russian;
    Glob().ShowNorma = r.showNorma;
    // A stale urgency from the previous ECG; the writer has to clear it even when it finds
    // nothing.
    Glob().CurZaklu.cito = 3;
    EXPECT_EQ(Build(), r.file) << r.russian << r.showNorma;
    EXPECT_EQ(Comment(), r.comment);
    EXPECT_EQ(Glob().CurZaklu.cito, 0);
    EXPECT_EQ(Codes(), std::vector<int>(10, 0));
    EXPECT_FALSE(Glob().AbnormalFound);
  }
}

// The writer evaluates the conditions of the current ECG over their own leads; conditions of the
// earlier ECG (the dynamics) and those evaluated inside a compound in one lead are left alone.
TEST_F(Writer, ConditionsEvaluatedOverTheirLeads) {
  // A reference into the rule base, so the changes below take effect at the next Build().
  ValueCondRec& pq = Rules().ValueConds[Num("PQ")];
  pq.Scope = 3;
  pq.EvalLeads.Fill(0);
  pq.EvalLeads[1] = 7;
  pq.EvalLeads[2] = 8;
  // Leads 7 and 8 are V1 and V2. Building on CurMeas keeps the heart rate, without which the rate
  // rule could come into play.
  Glob().CurMeas = MeasBuilder(Glob().CurMeas).Set("pmPQ", "V1, V2", 1);
  Build();
  EXPECT_EQ(Truth().Truth.Cond2[Num("PQ")], 1);
  EXPECT_EQ(Truth().FoundLeads2[Num("PQ")][1], 7);
  EXPECT_EQ(Truth().FoundLeads2[Num("PQ")][2], 8);
  EXPECT_EQ(Codes()[0], Num("AVB"));
  struct Row {
    const char* name;
    int ecg, scope;
  };
  // The measurements still satisfy the condition in all three rows; the norm line therefore shows
  // that it was not evaluated.
  for (const Row r : {Row{"earlier ECG", 15, 3}, Row{"no ECG", 0, 3}, Row{"one lead", 1, 1}}) {
    pq.Ecg = static_cast<std::int16_t>(r.ecg);
    pq.Scope = static_cast<std::int16_t>(r.scope);
    EXPECT_EQ(Build(), File({"1", "2", " Норма ", "1"})) << r.name;
    // The leads 7 and 8 found in the first run are gone, so a result does not carry over from one
    // run to the next.
    EXPECT_EQ(Truth().FoundLeads2[Num("PQ")][1], 0) << r.name;
  }
}

TEST_F(Writer, FindingsWithTheirUrgencyAndComment) {
  On({"pmPQ", "pmPDur"});
  // Each finding is framed by 1 and 0. The ECG takes the higher of the urgencies 1 and 5, and 5
  // brings the Cito section as well as the urgent closing sentence.
  EXPECT_EQ(Build(), File({"1", "1", "-АВ-блокада I степени", "0", "1", "-Острое повреждение", "0", "2", " Cito", "3",
                           "3", "9", "10", "3", "-Срочно показать врачу "}));
  EXPECT_EQ(Codes(), (std::vector<int>{Num("AVB"), Num("URG5"), 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Comment(), "АВБ1,Повр");
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
  EXPECT_TRUE(Glob().AbnormalFound);

  // The same two findings stay on; the language and the medication feature are what changes.
  Glob().RusConclusion = false;
  On({"ftMedication"});
  EXPECT_EQ(Build(), File({"1", "1", "-AV block, first degree", "0", "1", "-Acute injury", "0", "3", "3", "9", "10", "3",
                           "-Show to the doctor "}))
      << "C1.72 lowers the urgency to 4: no Cito";
  EXPECT_EQ(Comment(), "AVB1,Inj");
  EXPECT_EQ(Glob().CurZaklu.cito, 4);
}

// A rate of 35 or less makes the ECG urgent with nothing else abnormal; the conclusion does not say
// " Норма " as well.
TEST_F(Writer, HeartRateOf35IsUrgentAndNotNormal) {
  // The bound includes 35.0, while 35.1 at the end of the test gives the norm line again.
  Glob().CurMeas.TC[0][pmHR] = 35.0;
  EXPECT_EQ(Build(), File({"1", "2", " Cito", "3", "3", "9", "10", "3", "-Срочно показать врачу "}));
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
  EXPECT_EQ(Comment(), "");
  // The feature lowers this urgency from 5 to 4 too: the Cito section goes and the milder closing
  // sentence takes its place.
  On({"ftMedication"});
  EXPECT_EQ(Build(), File({"1", "3", "3", "9", "10", "3", "-Показать врачу  "}));
  EXPECT_EQ(Glob().CurZaklu.cito, 4);
  // The feature is still on, but without an urgent rate there is nothing for it to lower.
  Glob().CurMeas.TC[0][pmHR] = 35.1;
  EXPECT_EQ(Build(), File({"1", "2", " Норма ", "1"}));
}

// Urgency 6 marks a recommendation and is not a degree of urgency: it leaves cito at 0 and
// AbnormalFound false. The text goes behind tag 9, but the statement still takes a result code.
TEST_F(Writer, RecommendationOnlyInItsSection) {
  On({"pmSysIndex"});
  EXPECT_EQ(Build(), File({"1", "3", "3", "9", "1", "Рекомендуется контроль ЭКГ", "0"}));
  EXPECT_EQ(Codes()[0], Num("RECOM"));
  EXPECT_EQ(Glob().CurZaklu.cito, 0);
  EXPECT_EQ(Comment(), "") << "a recommendation adds nothing to the comment";
  EXPECT_FALSE(Glob().AbnormalFound);
}

TEST_F(Writer, WeakStatementsUnderExclude) {
  const std::string heading = std::string(25, ' ') + "Исключить ";
  // A weak part lists the statement under the heading instead of among the findings. With urgency
  // 0 it is printed and nothing else: no code, no comment, no abnormal flag.
  On({"pmQT"});
  EXPECT_EQ(Build(), File({"1", "3", heading, "1", "-Гипертрофия левого желудочка", "0"}));
  EXPECT_EQ(Codes(), std::vector<int>(10, 0)) << "urgency 0: no result code";
  EXPECT_EQ(Comment(), "");
  EXPECT_FALSE(Glob().AbnormalFound);
  EXPECT_EQ(Glob().CurZaklu.cito, 0);

  // QT is still on, so both statements share one heading. The urgency of 3 is what adds the code,
  // the comment and the closing tags.
  On({"pmQRS"});
  EXPECT_EQ(Build(), File({"1", "3", heading, "1", "-Гипертрофия левого желудочка", "0", "1",
                           "-Нарушение реполяризации", "0", "3", "3", "9"}));
  EXPECT_EQ(Codes()[0], Num("WEAK3"));
  EXPECT_EQ(Comment(), "НР");
  EXPECT_TRUE(Glob().AbnormalFound);
  EXPECT_EQ(Glob().CurZaklu.cito, 3) << "a weak statement raises the urgency";

  Glob().RusConclusion = false;
  const std::string english = File({"1", "3", std::string(25, ' ') + "Exclude ", "1"});
  // Compares the beginning of the file, enough to check the English heading.
  EXPECT_EQ(Head(Build(), english), english);
}

// One column makes N1 to N11 hold together, one more than there are result places.
TEST_F(Writer, TenResultCodesInWrittenOrderAndTheCommentCut) {
  On({"pmSokolow"});
  Build();
  std::vector<int> ten;
  for (const char* n : {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10"}) ten.push_back(Num(n));
  EXPECT_EQ(Codes(), ten) << "the eleventh gets none";
  // Each short name with its comma takes three characters, so the eight that remain fill 24; the
  // rest is dropped without a mark.
  EXPECT_EQ(Comment(), "N1,N2,N3,N4,N5,N6,N7,N8,");
  // The counter goes on past the ten places, so it must not be used unchecked as an index into
  // zakl.
  EXPECT_EQ(ConclusionWriter().ResultCodeCount, 11);

  // Across the findings, the exclusion list and the recommendations.
  On({"pmQRS", "pmSysIndex"});
  // WEAK3 and RECOM now hold too, but they are written after the findings and find the ten places
  // taken.
  Build();
  EXPECT_EQ(Codes()[0], Num("N1"));
  EXPECT_EQ(Codes()[9], Num("N10"));
  Rules().StatementGroups.PrintOrder[12] = 0;  // the print order ends after N1: WEAK3 and RECOM follow
  // With the places free the order becomes visible: finding, exclusion list, recommendation. WEAK3
  // stands before N1 in the print order and still comes second; RECOM lies behind the cut and is
  // found all the same, as the recommendations are not taken from the print order.
  Build();
  EXPECT_EQ(Codes(), (std::vector<int>{Num("N1"), Num("WEAK3"), Num("RECOM"), 0, 0, 0, 0, 0, 0, 0}));
}

// Urgencies are corrected on the way to cito, while the rule record stays as compiled. All
// statements in the table have urgency 5 in their record, so a lower result shows the correction.
TEST_F(Writer, UrgencyCorrections) {
  struct Row {
    const char* name;
    std::vector<const char*> on;
    int css, cito;
  };
  // The bound for statement 46 is strict: a rate of 41 lowers its urgency to 2, a rate of 40
  // leaves it at 5.
  const Row rows[] = {
      {"46 above 40 per minute", {"pmHRMax"}, 41, 2},
      {"46 at 40", {"pmHRMax"}, 40, 5},
      {"24 without C5.722", {"pmHRMin"}, 70, 2},
      {"19 under C1.9", {"pmPQMax", "ftBloodPressure"}, 70, 4},
      {"19 alone", {"pmPQMax"}, 70, 5},
  };
  for (const Row& r : rows) {
    // Starts afresh in each row, so the statements of the row before no longer hold.
    Glob().CurMeas = MeasBuilder().Set("pmHR", 70);
    for (const char* c : r.on) Glob().CurMeas = MeasBuilder(Glob().CurMeas).Set(c, 1);
    Arrays().Css = static_cast<std::int16_t>(r.css);
    Build();
    EXPECT_EQ(Glob().CurZaklu.cito, r.cito) << r.name;
    EXPECT_EQ(Rules().Statements[Num("S46")].Urgency, 5) << "the record keeps its urgency";
  }
  // Statement 3 with 13 at level 5: only 3's own urgency is lowered, 13 keeps the ECG urgent.
  Glob().CurMeas = MeasBuilder().Set("pmHR", 70).Set("pmPQMin", 1);
  // PQMIN makes 3 and 13 hold together. Statement 3 counts as 4, statement 13 as 5, and the higher
  // one wins.
  Build();
  EXPECT_EQ(Truth().Truth.Levels[13], 5);
  EXPECT_EQ(Glob().CurZaklu.cito, 5);
  // With 13 reduced to 1 the lowered 4 of statement 3 becomes the highest. The condition on 13
  // looks at its level, which the urgency does not change.
  Rules().Statements[13].Urgency = 1;
  Build();
  EXPECT_EQ(Glob().CurZaklu.cito, 4);
}

// Code 21 in either diagnosis feature suppresses the statements, even though two of them would
// hold. In a comparison it is enough that one of the two ECGs has it.
TEST_F(Writer, PacemakerGivesNoStaticPhrases) {
  struct Row {
    const char* name;
    int compareMode;
    bool currentEcg;
  };
  // The second row puts the code into PrevMeas alone and the others into CurMeas alone, using a
  // different diagnosis feature for each.
  for (const Row r : {Row{"current ECG", 0, true}, Row{"earlier ECG in a comparison", 2, false},
                      Row{"current ECG in a comparison", 2, true}}) {
    On({"pmPQ", "pmPDur"});
    Glob().CompareMode = static_cast<std::int16_t>(r.compareMode);
    // Clears both features in both ECGs, so a code set by the row before does not decide this one.
    for (TMeasRec* m : {&Glob().CurMeas, &Glob().PrevMeas}) m->Tp0[ftDiagnosis1] = m->Tp0[ftDiagnosis2] = 0;
    (r.currentEcg ? Glob().CurMeas.Tp0[ftDiagnosis2] : Glob().PrevMeas.Tp0[ftDiagnosis1]) = 21;
    Glob().CurZaklu.cito = 3;
    // Stale results as well: unlike a verification recording, a paced ECG has its codes and
    // urgency cleared.
    Glob().CurZaklu.zakl[1] = 9;
    // With a comparison the dynamics compares the heart rates only and, without a remark, ends with
    // its section tag.
    EXPECT_EQ(Build(), r.compareMode == 2 ? File({"1", "7"}) : File({"1"})) << r.name;
    EXPECT_EQ(Glob().CurZaklu.cito, 0) << r.name << ": not the urgency of the ECG before";
    EXPECT_EQ(Codes(), std::vector<int>(10, 0)) << r.name;
    EXPECT_EQ(Truth().Truth.Levels[Num("AVB")], 0) << r.name;
  }
  // Writer's own constructor and destructor do not touch CompareMode, so a test that changes it
  // has to set it back to 0.
  Glob().CompareMode = 0;
  Glob().CurMeas.Tp0[ftDiagnosis2] = 0;
  Glob().PrevMeas.Tp0[ftDiagnosis1] = 21;
  EXPECT_NE(Build(), File({"1"})) << "the earlier ECG counts only in a comparison";
}

TEST_F(Writer, EarlierEcgIsOnlyEvaluatedIntoTheSnapshot) {
  On({"pmPQ", "pmPDur", "pmAxis", "pmQT"});
  // Mode 1 evaluates the earlier ECG: the truth goes into the snapshot, while file, urgency and
  // electrode warning are left alone.
  Glob().CompareMode = 1;
  Glob().CurZaklu.cito = 3;
  EXPECT_EQ(Build(), File({"1"}));
  EXPECT_EQ(Glob().CurZaklu.cito, 3);
  EXPECT_FALSE(Glob().ElectrodeSwapWarning) << "never for the earlier ECG";
  // A reference, not a copy: the checks further down see what later runs write into it.
  const LevelSnapshot& snap = ConclusionWriter().CurLevelSnapshot;
  // A plain part that holds gives level 4, a weak part level 2, and a part with a zone, as for
  // statement 19 below, level 5.
  EXPECT_EQ(snap.Levels[Num("AVB")], 4);
  EXPECT_EQ(snap.Levels[Num("WEAK0")], 2);
  EXPECT_EQ(snap.Levels[64], 4);

  Glob().CompareMode = 2;
  // New measurements without pmPQ, so the level of AVB has to drop to 0 if the snapshot is really
  // rewritten.
  Glob().CurMeas = MeasBuilder().Set("pmHR", 70).Set("pmPQMax", 1).Set("pmAxis", 1);
  Build();
  EXPECT_TRUE(Glob().ElectrodeSwapWarning) << "the current ECG in a comparison";
  EXPECT_EQ(snap.Levels[Num("AVB")], 0) << "overwritten by the current ECG";
  EXPECT_EQ(snap.Levels[19], 5);
  // Statement 19 has a single part, in the lateral zone: it sets cell 5 of its row and leaves cell
  // 8 at 0.
  EXPECT_EQ(snap.Zones[19][5], 1);
  EXPECT_EQ(snap.Zones[19][8], 0);
  Glob().CompareMode = 0;
  // Neither the axis column nor PQMAX is on now: the warning is cleared by this run, while level 5
  // of statement 19 stays from the run before.
  Glob().CurMeas = MeasBuilder().Set("pmHR", 70);
  Build();
  EXPECT_FALSE(Glob().ElectrodeSwapWarning);
  EXPECT_EQ(snap.Levels[19], 5) << "without a comparison the snapshot stays";
}

TEST_F(Writer, ElectrodeWarningAsAFinding) {
  On({"pmAxis"});
  EXPECT_EQ(Build(), File({"1", "1", "-Возможна ошибка наложения", "0", "2", " Норма ", "1"}))
      << "an urgency-0 statement leaves the norm line";
  EXPECT_TRUE(Glob().ElectrodeSwapWarning);
  // A plain finding of urgency 0 does get a result code, unlike a weak statement of urgency 0.
  EXPECT_EQ(Codes()[0], 64);
}

// The writer closes the file but leaves urgency, codes and comment as they were; they are preset
// here to values that an evaluation with pmPQ on would change.
TEST_F(Writer, VerificationRecordingGetsNothing) {
  On({"pmPQ"});
  Glob().VerificationMode = true;
  Glob().CurZaklu.cito = 2;
  Glob().CurZaklu.zakl[1] = 7;
  Glob().AnIsh.Q.Assign("abc");
  EXPECT_EQ(Build(), File({"1"}));
  Glob().VerificationMode = false;
  EXPECT_EQ(Glob().CurZaklu.cito, 2);
  EXPECT_EQ(Glob().CurZaklu.zakl[1], 7);
  EXPECT_EQ(Comment(), "abc");
}

// A broken rule base writes nothing that could be read as a conclusion and marks the ECG as one the
// system could not interpret.
TEST_F(Writer, BrokenRuleBaseWritesNeitherFindingsNorNorm) {
  Glob().RuleLoadError = 1;
  // The second pass switches on columns that would give urgency 5 with an intact rule base; the
  // result has to be the same 4 as with nothing abnormal.
  for (const bool abnormal : {false, true}) {
    if (abnormal) On({"pmPQ", "pmPDur", "pmQT"});
    EXPECT_EQ(Build(), File({"1"})) << abnormal;
    EXPECT_EQ(Glob().CurZaklu.cito, 4) << abnormal;
    EXPECT_EQ(Codes(), std::vector<int>(10, 0));
    EXPECT_EQ(Comment(), "");
  }
}

TEST_F(Writer, PrintOrderEntryNamingNoStatementIsPassedOver) {
  On({"pmPQ"});
  CheckedArray<std::int16_t, 1, StatementCapacity>& order = Rules().StatementGroups.PrintOrder;
  // The list ends at the first 0, so the entries below must be filled without a gap.
  order.Fill(0);
  // 116 is just past the 115 statement records and 30000 far past them. Both are skipped, whereas
  // a 0 would end the list and AVB would be missing.
  order[1] = 116;
  order[2] = 30000;
  order[3] = static_cast<std::int16_t>(Num("AVB"));
  EXPECT_EQ(Build(), File({"1", "1", "-АВ-блокада I степени", "0", "3", "3", "9"}));
  EXPECT_EQ(Codes()[0], Num("AVB"));
}

// Kept as written: the recommendations are looked up below the number of statement records, so the
// last record is never listed; the compiler keeps that record an empty dummy.
TEST_F(Writer, RecommendationInTheLastRecordIsNotListed) {
  On({"pmSysIndex"});
  EXPECT_EQ(Rules().Statements.Count, 115);
  EXPECT_EQ(Rules().Statements[115].Urgency, 0) << "the compiler's dummy";
  // Makes RECOM the last record. Since the search stops below Count, it is no longer reached,
  // although the statement still holds.
  Rules().Statements.Count = Num("RECOM");
  EXPECT_EQ(Build(), File({"1", "3", "3", "9"})) << "the tags come, the recommendation does not";
  EXPECT_EQ(Codes()[0], 0);
}

}  // namespace
}  // namespace veltrum

namespace veltrum {
namespace {

// Statements 27, 19, 26, 14 and 3 in their roles for the consistency rules; condition 644 of type 5
// says the reciprocal changes are described otherwise.
const char* kRolesSource = R"yaml(
conditions:
  - {name: INFARCT, type: value, column: pmPQ, op: ">", limit: 0}
  - {name: INJURY, type: value, column: pmQRS, op: ">", limit: 0}
  - {name: NEVER, type: value, column: pmQT, op: ">", limit: 0}
  - {name: OTHER, type: value, column: pmSysIndex, op: ">", limit: 0}
  - {name: C644, num: 644, fixed_role: "reciprocal changes described otherwise", type: compound, of: [OTHER]}
statements:
  - {name: S27, num: 27, fixed_role: "infarct", ru: "Инфаркт миокарда", en: "Myocardial infarction", urgency: 5, parts: [INFARCT]}
  - {name: S19, num: 19, fixed_role: "ischaemia", ru: "Ишемия субэпикарда", urgency: 2, parts: [{when: INFARCT, zone: lateral}]}
  - {name: S26, num: 26, fixed_role: "inferior sign", ru: "Признак", urgency: 0, parts: [INFARCT]}
  - {name: S14, num: 14, fixed_role: "injury", ru: "Повреждение", urgency: 5, parts: [INJURY]}
  - {name: S3, num: 3, fixed_role: "ischaemia", ru: "Ишемия", en: "Ischaemia", urgency: 5, parts: [NEVER]}
print_order: [S27, S3, S14]
)yaml";

class WriterRoles : public Writer {
 protected:
  // The set-up stays that of Writer, including the heart rate of 70; the rule base alone is
  // exchanged.
  WriterRoles() : Writer(kRolesSource) {}
};


TEST_F(WriterRoles, ReciprocalChangesAfterStatement27) {
  // One column makes 27, 19 and 26 hold together. 19 and 26 are not in the print order, so they
  // show in the file through the added line about reciprocal changes.
  On({"pmPQ"});
  EXPECT_EQ(Build(), File({"1", "1", "-Инфаркт миокарда", "0", "1", "-Реципрокные изменения ", "2", " Cito", "3", "3",
                           "9", "10", "3", "-Срочно показать врачу "}));
  EXPECT_FALSE(ConclusionWriter().Flags.E) << "cleared once written";
  Glob().RusConclusion = false;
  const std::string reciprocal = File({"1", "1", "-Myocardial infarction", "0", "1", "-Reciprocal changes"});
  // The beginning is compared, up to the added line; the closing sections are covered by the
  // Russian run above.
  EXPECT_EQ(Head(Build(), reciprocal), reciprocal);
  // Switches on OTHER, the single member of C644; pmPQ stays on, so the finding remains and the
  // added line alone disappears.
  On({"pmSysIndex"});
  const std::string without = File({"1", "1", "-Myocardial infarction", "0", "2", " Cito"});
  EXPECT_EQ(Head(Build(), without), without) << "not while C5.644 holds";
}

// Statement 3 has a part that does not hold here, so it can appear only by taking over from 14.
// Statement 14 is in the print order and yet missing from the file, so the finding is moved and
// not duplicated.
TEST_F(WriterRoles, InjuryPassedToStatement3AsksToRuleOutFocalChanges) {
  On({"pmQRS"});
  EXPECT_EQ(Build(), File({"1", "1", "-Ишемия", "0", "2", " Cito", "3", "3", "9", "10", "3",
                           "-Срочно показать врачу для исключения очаговости"}));
  // The state goes with the longer closing sentence, which asks to rule out a focus instead of the
  // usual urgent wording.
  EXPECT_EQ(ConclusionWriter().FocusState, 1);
  // The second run over the same measurements must reach the same outcome, so the shift from 14 to
  // 3 is worked out anew and does not depend on what the first run left.
  Glob().RusConclusion = false;
  EXPECT_EQ(Build(), File({"1", "1", "-Ischaemia", "0", "2", " Cito", "3", "3", "9", "10", "3",
                           "-Immediately show to the doctor to see if there is a focus of disease "}));
}

}  // namespace
}  // namespace veltrum
