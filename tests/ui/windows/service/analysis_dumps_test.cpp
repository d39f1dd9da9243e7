// The developer dumps over a synthetic ECG stored in a fresh archive and analysed as the work window
// analyses it: the lead listing's lines and what it leaves of the analysis state, the parameter table and
// the filter table line by line, and the entries of the "ЭКГ" window.
#include <QtTest>

#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "archive/analysis_globals.h"
#include "archive/archive_maker.h"
#include "archive/new_examination.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/analysis/analysis_run.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/prepare/ecg_prepare.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "recording_message_boxes.h"
#include "simulation/synthesize.h"
#include "ui/windows/service/analysis_dumps.h"
#include "ui/windows/service/dump_forms.h"
#include "tests/support/fresh_temp_dir.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

// The dumps build their lines in the single-byte 1251 code page, so a line passes through here
// before it is compared with the UTF-8 literals of this test.
QString U(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// Keeps one output entry per dump line, blank ones included, so an index into the result is the
// same line number as in the dump.
QStringList Utf8Lines(const TDumpLines& lines) {
  QStringList out;
  for (const std::string& l : lines) out.push_back(U(l));
  return out;
}

// What the analysis state holds, for comparing before and after a dump.
struct StateSnapshot {
  // The member initialisers copy the global state at the moment the object is built, so a snapshot
  // must be declared before the dump that is to be checked. The large tables are held through
  // pointers, which keeps them off the stack of the test function.
  std::unique_ptr<AnalysisArrays> arrays = std::make_unique<AnalysisArrays>(Arrays());
  std::unique_ptr<tarr> ecg = std::make_unique<tarr>(Glob().AnalysisECG);
  std::unique_ptr<tarr> ecg2 = std::make_unique<tarr>(Glob().AnalysisECG2);
  LeadBuffer buf = Glob().LeadBuf, buf2 = Glob().LeadBuf2;
  Ishod ish = Glob().AnIsh;
  TMeasRec meas = Glob().CurMeas;
  int rows = Glob().RowCount, lpr = Glob().LeadsPerRow, spr = Glob().SamplesPerRow, end = Glob().RSearchEnd;
  bool failed = Glob().AnalysisFailed;
};

// The tables of the working arrays that the preparation and the stages write, compared one by one.
QStringList ArrayDifferences(const AnalysisArrays& a, const AnalysisArrays& b) {
  // Collects the names of the tables that differ. An empty list means that the compared tables are
  // equal, and a failing test can print the names joined.
  QStringList d;
// The field name serves both as the member to compare and, turned into text, as the name reported.
// A table added to the working arrays is not compared until it is listed below.
#define VELTRUM_CMP(field) \
  if (!(a.field == b.field)) d << QStringLiteral(#field)
  VELTRUM_CMP(LeadHdr); VELTRUM_CMP(Cikl); VELTRUM_CMP(RR); VELTRUM_CMP(RR_); VELTRUM_CMP(Eks); VELTRUM_CMP(Arit);
  VELTRUM_CMP(X6); VELTRUM_CMP(Xt); VELTRUM_CMP(Qn); VELTRUM_CMP(R); VELTRUM_CMP(ST); VELTRUM_CMP(uiz);
  VELTRUM_CMP(isk); VELTRUM_CMP(PeakCnt); VELTRUM_CMP(Trem); VELTRUM_CMP(Asin); VELTRUM_CMP(Porad);
  VELTRUM_CMP(RLeadOrder); VELTRUM_CMP(Sig); VELTRUM_CMP(AvgCplx); VELTRUM_CMP(RefPts); VELTRUM_CMP(C3);
  VELTRUM_CMP(P3); VELTRUM_CMP(RecogFail); VELTRUM_CMP(BeatPos); VELTRUM_CMP(PeakBeat); VELTRUM_CMP(RowPt6);
  VELTRUM_CMP(PAmpInT); VELTRUM_CMP(CycRejected);
#undef VELTRUM_CMP
  // The single values share one entry, so a difference here tells only that at least one of the
  // six has changed.
  if (a.R_R != b.R_R || a.Css != b.Css || a.micss != b.micss || a.macss != b.macss || a.RTop1 != b.RTop1 ||
      a.RWork != b.RWork)
    d << QStringLiteral("record values");
  return d;
}

}  // namespace

// The cases share one archive, one stored examination and the global analysis state that
// initTestCase fills once. Qt Test runs them in the order of declaration, so a case that alters
// the measurements or the cycle count has to put them back for the ones after it.
class AnalysisDumpsTest : public QObject {
  Q_OBJECT

  std::filesystem::path dir_;
  // The database is also registered as the program's main one, so it has to outlive every use of
  // the global state made by the cases.
  std::unique_ptr<TVeltrumECG_DB> db_;
  int num_ = 0;

  // Prepared and analysed as the work window does.
  void Analyse() {
    // The measurements and the failure flag are cleared first, so that what is read afterwards
    // comes from this run. The examination number has to be set before the preparation, and the
    // preparation has to come before the analysis that uses its result.
    Glob().CurMeas = TMeasRec{};
    Glob().AnExamNum = num_;
    Glob().AnalysisFailed = false;
    PrepareEcg(true, false);
    RunAnalysisIn(dir_);
    // The run's output file belongs to the global state and would otherwise stay open after the
    // analysis, into the cases and the removal of the folder.
    Glob().ZaklFile.Close();
  }

 private slots:
  // If a check fails here, Qt Test skips the cases, so they may rely on an analysed examination
  // being present.
  void initTestCase() {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_dumps_");
    std::string error;
    QCOMPARE(MakeArchive(dir_, 20, error), kMakeArchiveOk);
    db_ = std::make_unique<TVeltrumECG_DB>();
    db_->SetDBPath(dir_.string());
    // The signal is synthesised at 72 beats a minute, which makes the number of cycles predictable
    // enough for the lower bound checked at the end.
    synth::SynthOptions o;
    o.HeartRate = 72;
    const synth::SynthResult s = synth::Synthesize(o);
    QVERIFY(s.Error.empty());
    PassportInput p;
    p.name = Ansi("Иванов И.И.");
    p.birthYear = 1960;
    p.sex = sMale;
    p.inputDate = Today();
    // The examination gets its number here, in num_. The current patient, the analysis and the
    // expected captions all use that number, so storing comes before them.
    QCOMPARE(StoreNewExamination(*db_, s.Ecg, p, num_, &s.Leads), 0);
    db_->Pacient().SetPacientNum(num_);
    // The main database must be registered before Analyse, which is given the folder and the
    // number but no database.
    SetMainDB(db_.get());
    Analyse();
    QVERIFY(!Glob().AnalysisFailed);
    // Cikl[1] is the number of cycles. The later cases read cycles 1 to 3 by index and need at
    // least that many.
    QVERIFY(Arrays().Cikl[1] >= 10);
  }
  void cleanupTestCase() {
    // The global pointer is cleared before the object is destroyed, otherwise it would point to a
    // database that no longer exists.
    SetMainDB(nullptr);
    db_.reset();
    std::error_code ec;
    // With an error code given, a folder that cannot be removed does not throw out of the cleanup.
    std::filesystem::remove_all(dir_, ec);
  }

  // The rows fix how the place of the mark is computed: v divided by the scale, rounded with
  // halves to even, plus the shift and 50, then brought into 0 to 174 by steps of 174.
  void leadLine_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("dashes");  // -1: an empty line
    // A sample of -900 stands for no signal and gives an empty line, not a mark far to the left.
    QTest::newRow("blank sample") << 0 << 1 << -900 << -1;
    QTest::newRow("zero at 50") << 0 << 1 << 0 << 50;
    // 200 + 50 = 250 is past 174, and 250 - 174 = 76.
    QTest::newRow("200 wraps to 76") << 0 << 1 << 200 << 76;
    // -60 + 50 = -10 is below zero, and -10 + 174 = 164.
    QTest::newRow("-60 wraps to 164") << 0 << 1 << -60 << 164;
    // 5 / 2 = 2.5 goes to the even 2, then 2 + 10 + 50 = 62. In the next row 3.5 goes to the even
    // 4, giving 54.
    QTest::newRow("2.5 rounds to 2") << 10 << 2 << 5 << 62;
    QTest::newRow("3.5 rounds to 4") << 0 << 2 << 7 << 54;
    // This row and the two after it hold the limits: 174 is still printed as it is, 175 becomes 1,
    // and 0 is not wrapped but leaves the mark without dashes.
    QTest::newRow("174 stays") << 0 << 1 << 124 << 174;
    QTest::newRow("175 wraps to 1") << 0 << 1 << 125 << 1;
    QTest::newRow("-50 gives no dash") << 0 << 1 << -50 << 0;
    // One step is not enough here: 400 + 50 = 450, less 174 is 276, less 174 again is 102.
    QTest::newRow("past two wraps") << 0 << 1 << 400 << 102;
    // A negative scale turns the curve over: 20 / -1 + 50 = 30.
    QTest::newRow("negative scale") << 0 << -1 << 20 << 30;
  }
  void leadLine() {
    QFETCH(int, shift);
    QFETCH(int, scale);
    QFETCH(int, v);
    QFETCH(int, dashes);
    const std::string line = LeadSampleLine(7, v, shift, scale);
    if (dashes < 0) {
      QCOMPARE(line, std::string());
      return;
    }
    const std::string value = v == 0 ? "" : std::to_string(v);  // a zero is an empty cell
    // The line is the sample number, the value as it was before scaling and shifting, and the
    // dashes ended by the mark, with tabs between the three.
    QCOMPARE(line, "7\t" + value + "\t" + std::string(static_cast<std::size_t>(dashes), '-') + "#");
  }

  void scaleZeroIsRefused() {
    const StateSnapshot before;
    TDumpLines out;
    // The zero before 2700 is the scale, by which the samples would be divided. The refusal must
    // come before anything is written, so both the listing and AnalysisECG2 are checked to be
    // untouched.
    QVERIFY(!DumpLeadSamples(out, lsFiltered, 1, 1, 0, 0, 2700));
    QVERIFY(out.empty());
    QVERIFY(*before.ecg2 == Glob().AnalysisECG2);
  }

  // The listing of the recorded signal prepares the ECG twice; only the lead's row of AnalysisECG2 changes.
  void leadListingKeepsTheState_data() {
    QTest::addColumn<int>("source");
    QTest::newRow("recorded") << int(lsRecorded);
    QTest::newRow("filtered") << int(lsFiltered);
    QTest::newRow("cut out") << int(lsCutOut);
  }
  void leadListingKeepsTheState() {
    QFETCH(int, source);
    constexpr int kLead = 2;
    const StateSnapshot before;
    TDumpLines out;
    // Samples 1 to 2700 are asked for with shift 0 and scale 1, so the dump has one line per
    // sample, blank ones included.
    QVERIFY(DumpLeadSamples(out, source, kLead, 1, 0, 1, 2700));
    QCOMPARE(out.size(), std::size_t{2700});
    const QStringList diff = ArrayDifferences(*before.arrays, Arrays());
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QStringLiteral(", "))));
    QVERIFY(*before.ecg == Glob().AnalysisECG);
    QVERIFY(before.buf == Glob().LeadBuf);
    QVERIFY(before.buf2 == Glob().LeadBuf2);
    QVERIFY(before.ish == Glob().AnIsh);
    QVERIFY(before.meas == Glob().CurMeas);
    QCOMPARE(Glob().RowCount, before.rows);
    QCOMPARE(int(Glob().LeadsPerRow), before.lpr);
    QCOMPARE(Glob().SamplesPerRow, before.spr);
    QCOMPARE(Glob().RSearchEnd, before.end);
    QCOMPARE(Glob().AnalysisFailed, before.failed);
    // The listed lead is left out of the comparison because its row is overwritten with the listed
    // signal, which is checked separately below.
    for (int l = 1; l <= 12; ++l)
      if (l != kLead) QVERIFY2((*before.ecg2)[l] == Glob().AnalysisECG2[l], qPrintable(QString::number(l)));
    // The lead's row holds the listed signal: the recording (unfiltered), the filtered ECG or the cut-out one.
    const auto& row = Glob().AnalysisECG2[kLead];
    const auto& want = source == lsCutOut ? Arrays().Sig[kLead]
                       : source == lsFiltered ? Glob().AnalysisECG[kLead]
                                              : db_->Pacient().T_WithOut_Filter()[kLead];
    QVERIFY(row == want);
    if (source == lsRecorded) QVERIFY(!(row == Glob().AnalysisECG[kLead]));  // the filter changed something
    // Rows of the signal are numbered from 1 and the listing from 0, so sample 100 is out[99].
    QCOMPARE(out[99], LeadSampleLine(100, row[100], 0, 1));
    // The cut-out signal behind the record: block means and blank samples between them.
    if (source == lsCutOut) QVERIFY(std::count(out.begin() + 2500, out.end(), std::string()) > 0);
  }

  void parameterTableAllLeads() {
    TMeasRec& m = Glob().CurMeas;
    // m refers to the shared measurements, so they are copied before the known values are planted
    // in lead I.
    const TMeasRec saved = m;
    m.TC[1][pmQ] = 0;         // an empty cell
    m.TC[1][pmR] = 12.25;     // 1 decimal, halves to even
    m.TC[1][pmQRS] = 0.0925;  // 92.5 ms prints 92
    m.TC[1][pmQT] = 0.38;
    m.Tp0[ftTransitionZone] = 3;
    m.Tp0[ftDiagnosis1] = 2;
    // The diagnosis finding holds 2, which selects entry 2 of this table. The text is stored in
    // the OEM code page and is expected back readable, as "2(ИБС)", so the dump has to convert it.
    Tdia d{};
    d.texdia[2].Assign(AnsiToOemStr(Ansi("ИБС")));
    Glob().StdDiagnsCopy = d;
    TDumpLines out;
    DumpParameterTable(out, 0, 1, 0);
    const QStringList l = Utf8Lines(out);
    // Restored before the first check, because a failed QVERIFY or QCOMPARE returns from the
    // function at once and the planted values would stay for the later cases.
    m = saved;
    QVERIFY(l.size() > 40);
    QVERIFY(l[0].startsWith(QString::number(num_) + QStringLiteral("  Иванов И.И.   1960   М   ")));
    QVERIFY(l[0].endsWith(QString(60, QLatin1Char('-'))));
    QCOMPARE(l[1], QStringLiteral("Цикл=0"));
    QCOMPARE(l[2], QStringLiteral("TC[n,i]    TP[n,i]"));
    QCOMPARE(l[3], QStringLiteral("                                             А М П Л И Т У Д Ы"));
    QCOMPARE(l[4], QStringLiteral("\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t43\t44"));
    QCOMPARE(l[5], QStringLiteral("Отв.\tP+\tP-\tP\tQ\tR^\tR\"\tR\tS^\tS\"\tS\tST-T\tST\tT+\tT-\tА_фиб\tТрем"));
    // Rows 0..12: row 0 without a name, then the leads.
    QVERIFY(l[6].startsWith(QLatin1Char('\t')));
    const QStringList leadI = l[7].split(QLatin1Char('\t'));
    QCOMPARE(leadI[0], QStringLiteral("I"));
    QCOMPARE(leadI[4], QString());                // Q = 0
    QCOMPARE(leadI[7], QStringLiteral("12.2"));   // R
    QCOMPARE(l[18].split(QLatin1Char('\t'))[0], QStringLiteral("V6"));
    const int angles = static_cast<int>(l.indexOf(
        QStringLiteral("                      У Г Л Ы                        Д Л И Т Е Л Ь Н О С Т И")));
    QCOMPARE(angles, 19);
    QCOMPARE(l[20], QStringLiteral("\t17\t18\t19\t20\t21\t22\t23\t24\t25\t26\t27\t28\t29"));
    // The columns of this part start at 17, so cell k is column 16 + k. Durations are kept in
    // seconds and printed in whole milliseconds: 0.0925 gives 92.5, which goes to the even 92, and
    // 0.38 gives 380.
    const QStringList durI = l[23].split(QLatin1Char('\t'));
    QCOMPARE(durI[0], QStringLiteral("I"));
    QCOMPARE(durI[12], QStringLiteral("92"));    // QRS, column 28
    QCOMPARE(durI[13], QStringLiteral("380"));   // QT, column 29
    QVERIFY(l[35].startsWith(QStringLiteral("Эл.ось=")));
    QVERIFY(l[35].contains(QStringLiteral("   ЧСС=")));
    QCOMPARE(l[36], QStringLiteral("               П Р И З Н А К И "));
    QCOMPARE(l[38], QStringLiteral("Отв.\tP\tWPW\tR\tS\tT\tRS\tP\tКомпл\tМерц"));
    QCOMPARE(l[53], QStringLiteral("Отв.\tОс.P\tОс.T\tУгST\tВыST \tРепол\tСимT"));
    QVERIFY(l.contains(QStringLiteral("Tp0[j]")));
    // Exactly one line may match, so the finding is neither lost nor printed twice.
    QVERIFY(l.filter(QStringLiteral("4. Диагноз: 2(ИБС)")).size() == 1);
    QCOMPARE(l.filter(QRegularExpression(QStringLiteral("^15\\. Перех\\.Зона:V3      16\\. Констит\\.:"))).size(), 1);
    QVERIFY(l.back().contains(QStringLiteral("34. AV ")));
    QVERIFY(l.back().endsWith(QStringLiteral(":1")));
  }

  // The other two views: one lead across at most 30 cycles (rows -1 and 0..30), one cycle over the leads;
  // neither lists the findings.
  void parameterTableViews() {
    AnalysisArrays& a = Arrays();
    const auto cikl = a.Cikl;
    // Only the count is raised, and it is put back right after the dump, before any check can
    // leave the function. The dump must stop at cycle 30 by itself and not follow the 40.
    a.Cikl[1] = 40;  // more cycles than the tables of stage 3 hold
    TDumpLines byLead;
    // The first number chooses the view, 1 for one lead across the cycles and 0 for one cycle
    // across the leads. It is followed by the lead and the cycle, so this is lead 12, V6.
    DumpParameterTable(byLead, 1, 12, 0);
    a.Cikl = cikl;
    const QStringList l = Utf8Lines(byLead);
    QCOMPARE(l[1], QStringLiteral("Отв.=V6"));
    QCOMPARE(l[2], QStringLiteral("TC[n,i]      TP[n,i]      C3[n,ci,i]     P3[n,ci,i]"));
    QCOMPARE(l[5].split(QLatin1Char('\t'))[0], QStringLiteral("Цикл"));
    const int angles = static_cast<int>(l.indexOf(QRegularExpression(QStringLiteral("^ +У Г Л Ы.*"))));
    QCOMPARE(angles, 6 + 32);  // rows -1, 0..30
    QCOMPARE(l[6 + 31].split(QLatin1Char('\t'))[0], QStringLiteral("30"));
    QVERIFY(!l.contains(QStringLiteral("Tp0[j]")));

    TDumpLines oneCycle;
    DumpParameterTable(oneCycle, 0, 1, 3);
    const QStringList c = Utf8Lines(oneCycle);
    QCOMPARE(c[1], QStringLiteral("Цикл=3"));
    QCOMPARE(c[2], QStringLiteral("C3[n,ci,i]    P3[n,ci,i]"));
    QCOMPARE(c[6].split(QLatin1Char('\t'))[0], QStringLiteral("I"));
    // The name and 16 columns, 1 to 14 and then 43 and 44, make 17 cells. An empty last cell still
    // counts, as split keeps it.
    QCOMPARE(c[6].split(QLatin1Char('\t')).size(), 17);
    QCOMPARE(c[6].split(QLatin1Char('\t'))[16], QString());  // column 44: C3 has none
    QVERIFY(!c.contains(QStringLiteral("Tp0[j]")));
  }

  void filterTable() {
    const AnalysisArrays& a = Arrays();
    TDumpLines out;
    DumpFilterTable(out);
    const QStringList l = Utf8Lines(out);
    const int n = a.Cikl[1];
    // The expected text is built from the working arrays themselves, so the case checks the layout
    // and the choice of fields and does not depend on the values of the synthetic signal.
    QCOMPARE(l[0], QStringLiteral("R_R=%1  Css=%2   micss=%3   macss=%4").arg(a.R_R).arg(a.Css).arg(a.micss).arg(a.macss));
    QVERIFY(l[1].startsWith(QStringLiteral("Ar_w=")));
    QCOMPARE(l[2].split(QLatin1Char('\t')).size(), 13);
    QCOMPARE(l[2].split(QLatin1Char('\t'))[1].section(QLatin1Char('='), 0, 0), QStringLiteral("1"));
    QVERIFY(l[3].startsWith(QStringLiteral("Asin:\t1=")));
    QCOMPARE(l[4], QStringLiteral("Столб 1  Cikl=%1  RR_=%2").arg(n).arg(a.RR_[1]));
    // A zero interval is printed as an empty cell after its number and dash, which is why the
    // expected text drops it.
    QCOMPARE(l[5].split(QLatin1Char('\t'))[1], QStringLiteral("1-") + (a.RR[1][1] ? QString::number(a.RR[1][1]) : QString()));
    QCOMPARE(l[7], QStringLiteral("1. арит RR<RR ср.   5.2ц=2RR  6.RR>=2RR  7-2ц=1RR  8-арит RR>RRср.\t 1,5,7-помечается "
                                  "к/цикл после короткого RR   6,8-после длинного RR"));
    QCOMPARE(l[9], QStringLiteral("0-нет  1-Над.Э  2-предс эпизод  3-артеф.  4-жел.э  5-аберант  6-Ж.или А. эпизод  "
                                  "7,8,9-един. прех БПН,БЛН,WPW"));
    QVERIFY(l[10].startsWith(QStringLiteral("Porad:\t")));
    QCOMPARE(l[11], QStringLiteral(" Исключены (isk[n,ci]): "));
    QVERIFY(l[12].startsWith(QStringLiteral("1.I")));
    QVERIFY(l[15].startsWith(QStringLiteral("4.AVR")));
    QCOMPARE(l[24], QStringLiteral("ci=1  X6=%1  Xt=%2").arg(a.X6[1][1]).arg(a.Xt[1][1]));
    QCOMPARE(l[25], QStringLiteral("n\tizl\tdiz\tuiz\tQn\tQ0\tR3\tS1\tR\tS0\tR2\tS2\tST"));
    const QStringList first = l[26].split(QLatin1Char('\t'));
    QCOMPARE(first.size(), 13);
    // Cell 8 is the R column of the heading above, counted from n as 0.
    QCOMPARE(first[8], a.R[1][1] == 0 ? QString() : QString::number(a.R[1][1]));
    // Each cycle takes 14 lines, its own line, the column heading and 12 leads, after the 24 lines
    // before the first cycle. With 10 cycles that is 164 lines.
    QCOMPARE(l.size(), 24 + n * 14);
  }

  void printRange() {
    QStringList listing;
    for (int i = 1; i <= 2700; ++i) listing << QString::number(i);
    const TDumpExam exam{5, QStringLiteral("Иванов"), 1960, QStringLiteral("М")};
    const QStringList from2650 = LeadPrintLines(exam, QStringLiteral("II"), listing, 2650);
    // From 2650 to the end there are 2700 - 2650 + 1 = 51 samples, and one more line for the
    // heading.
    QCOMPARE(from2650.size(), 1 + 51);
    QCOMPARE(from2650[0], QStringLiteral("\t\t\t5  Иванов  1960  М    отв II"));
    QCOMPARE(from2650[1], QStringLiteral("2650"));
    QCOMPARE(from2650.back(), QStringLiteral("2700"));
    // With enough samples left a printout stops after 111 of them: from 1 it covers 1 to 111.
    QCOMPARE(LeadPrintLines(exam, QStringLiteral("II"), listing, 1).size(), 1 + 111);
  }

  void printEntries_data() {
    // The start must be a whole number from 1 to 2700. 0 and 2701 are the nearest values outside
    // and get the range message, while text that is no number is quoted in its own message.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << "0" << " диапазон ";
    QTest::newRow("2701") << "2701" << " диапазон ";
    QTest::newRow("x1") << "x1" << " не число x1";
  }
  void printEntries() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    testing::RecordingMessageBoxes boxes;
    Tform_vibor vibor;
    TForm9 print;
    TForm5 w(boxes);
    w.Bind(vibor, print);
    print.show();
    print.Edit1->setText(text);
    // The answer is given beforehand because the box is shown and answered inside the click.
    boxes.Answer(BoxResult::Ok);
    QVERIFY(!w.PrinClick());
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown()[0].text, message);
    QVERIFY(print.isVisible());  // the window stays open with the edit to correct
  }

  void viborEntries_data() {
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("message");
    QTest::newRow("scale not a number") << "a" << "0" << " не число a";
    // The spaces around the zero are ignored, so the entry counts as a number and fails on its
    // range. The shift has to be a whole number, so 1.5 is reported as not a number.
    QTest::newRow("scale 0") << " 0 " << "0" << " диапазон ";
    QTest::newRow("shift not a number") << "1" << "1.5" << " не число 1.5";
  }
  void viborEntries() {
    QFETCH(QString, scale);
    QFETCH(QString, shift);
    QFETCH(QString, message);
    testing::RecordingMessageBoxes boxes;
    Tform_vibor vibor;
    TForm9 print;
    TForm5 w(boxes);
    w.Bind(vibor, print);
    vibor.Edit_m->setText(scale);
    vibor.Edit_sdv->setText(shift);
    boxes.Answer(BoxResult::Ok);
    // A wrong entry makes the click return false after a single box, so the user is not shown a
    // second message for the same attempt.
    QVERIFY(!w.ViborClick());
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown()[0].text, message);
  }

  // A chosen listing: the caption names the examination and the lead, the memo holds one line per sample.
  void viborListsTheLead() {
    testing::RecordingMessageBoxes boxes;
    Tform_vibor vibor;
    TForm9 print;
    TForm5 w(boxes);
    w.Bind(vibor, print);
    w.SetExam(DumpExamOf(db_->Pacient()));
    // Entry 1 of the signal list is the filtered ECG and entry 3 of the lead list is lead 4, as
    // both lists count from 0. The shift is not set here, and the expected line uses its initial
    // 0.
    vibor.ComboBox1->setCurrentIndex(1);
    vibor.Comb_otv->setCurrentIndex(3);
    vibor.Edit_m->setText(QStringLiteral(" 2 "));
    QVERIFY(w.ViborClick());
    QCOMPARE(w.windowTitle(), QStringLiteral("ЭКГ   %1  Иванов И.И.  1960  М     отв R").arg(num_));
    const QStringList lines = w.mm5->Lines();
    QCOMPARE(lines.size(), 2700);
    QCOMPARE(lines[9], U(LeadSampleLine(10, Glob().AnalysisECG[4][10], 0, 2)));
  }

  void parameterWindowMenu() {
    testing::RecordingMessageBoxes boxes;
    TForm8 w(boxes);
    w.Fill(DumpExamOf(db_->Pacient()));
    QCOMPARE(w.windowTitle(), QStringLiteral("Таблица параметров   %1  Иванов И.И.  1960  М").arg(num_));
    QCOMPARE(w.mm8->Lines()[1], QStringLiteral("Цикл=0"));
    QCOMPARE(w.Items.size(), 7);
    // The selectors count from 0 and the leads from 1, so index 11 is lead 12, V6.
    w.Chooser->CbBy->setCurrentIndex(TForm7::ByLeads);
    w.Chooser->CbLead->setCurrentIndex(11);
    QVERIFY(w.RunChosen());
    QCOMPARE(w.mm8->Lines()[1], QStringLiteral("Отв.=V6"));
    // Next moves on from the view last run, here V6, and keeps its kind: leads go round from 12 to
    // 1, and in the view by cycles it goes from 2 to 3.
    w.Next();  // after the last lead the first
    QCOMPARE(w.mm8->Lines()[1], QStringLiteral("Отв.=I"));
    w.Chooser->CbBy->setCurrentIndex(TForm7::ByCycles);
    w.Chooser->EditCycle->setText(QStringLiteral("2"));
    QVERIFY(w.RunChosen());
    QCOMPARE(w.mm8->Lines()[1], QStringLiteral("Цикл=2"));
    w.Next();
    QCOMPARE(w.mm8->Lines()[1], QStringLiteral("Цикл=3"));
    w.Chooser->EditCycle->setText(QStringLiteral("x"));
    boxes.Answer(BoxResult::Ok);
    QVERIFY(!w.RunChosen());
    QCOMPARE(boxes.shown().back().text, QStringLiteral(" не число x"));
    QCOMPARE(w.Chooser->CbLead->itemText(0), QStringLiteral(" 1.  I"));
    QCOMPARE(w.Chooser->CbLead->itemText(11), QStringLiteral("12. V6"));
  }

  void analysisTableTitles() {
    QCOMPARE(AnalysisTableTitle(1), QStringLiteral(" Таблица фильтрации "));
    QCOMPARE(AnalysisTableTitle(6), QStringLiteral(" Таблица блокированных Р "));
    // Numbers outside the table list are answered with an empty title or a null dump. A caller has
    // to test the dump before using it.
    QCOMPARE(AnalysisTableTitle(7), QString());
    QVERIFY(AnalysisTableDump(0) == nullptr);
    TForm2 w;
    w.Fill(AnalysisTableTitle(5), AnalysisTableDump(5));
    QCOMPARE(w.windowTitle(), QStringLiteral(" Таблица зубцов Р "));
    QCOMPARE(w.mm2->Lines()[0], QStringLiteral("1.I"));
    // The same window is filled a second time, so a memo that only appended would still show the
    // previous table's first line.
    w.Fill(AnalysisTableTitle(6), AnalysisTableDump(6));
    QCOMPARE(w.mm2->Lines()[0], QStringLiteral(" ампл. Р_Т, Р_bl"));  // the memo was cleared first
  }
};

QTEST_MAIN(AnalysisDumpsTest)
#include "analysis_dumps_test.moc"
