// The ECG work window's state tables: the tool buttons shown by the work flags, and the patient box's lines
// (no diagnosis, an infarction with its days, an own diagnosis, a blank list entry, the second code only).
#include <QtTest>

#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "ui/windows/work/ecg_work_texts.h"

using namespace veltrum;
using namespace veltrum::ui;

Q_DECLARE_METATYPE(WorkButtonVisibility)

class EcgWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void visibility_data() {
    QTest::addColumn<int>("processMode");
    QTest::addColumn<bool>("verification");
    QTest::addColumn<bool>("qor");
    QTest::addColumn<bool>("teleJob");
    QTest::addColumn<bool>("single");
    QTest::addColumn<WorkButtonVisibility>("want");
    // prevNext, six/custom leads, reregister, addit tests (next record, not save), consult, debug
    QTest::newRow("fresh recording") << 1 << false << false << false << false
                                     << WorkButtonVisibility{false, false, true, true, false, false};
    QTest::newRow("verification recording") << 1 << true << false << false << false
                                            << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("module check recording") << 1 << false << true << false << false
                                            << WorkButtonVisibility{false, true, true, false, false, false};
    QTest::newRow("archive") << 3 << false << false << false << false
                             << WorkButtonVisibility{true, true, false, false, false, false};
    QTest::newRow("archive, tele job") << 3 << false << false << true << false
                                       << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("archive, single ECG") << 3 << false << false << false << true
                                         << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("archive, module check") << 3 << false << true << false << false
                                           << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("telephone ECG") << 2 << false << false << false << false
                                   << WorkButtonVisibility{false, true, false, false, false, false};
  }
  void visibility() {
    QFETCH(int, processMode);
    QFETCH(bool, verification);
    QFETCH(bool, qor);
    QFETCH(bool, teleJob);
    QFETCH(bool, single);
    QFETCH(WorkButtonVisibility, want);
    const WorkWindowFlags flags{processMode, verification, qor, teleJob, single, false};
    QVERIFY(ButtonVisibility(flags) == want);
    WorkWindowFlags debug = flags;
    debug.debugBuild = true;
    QVERIFY(ButtonVisibility(debug).debug);
  }

  void pacientInfo_data() {
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("constitution");
    QTest::addColumn<QString>("constitutionText");
    QTest::addColumn<QString>("diagnosis");
    QTest::newRow("no diagnosis") << 0 << 0 << 0 << 0 << "Нормостеник" << " обследование";
    QTest::newRow("infarct with days") << 7 << 0 << 12 << 1 << "Гиперстеник" << "STD 7 (12 дней)";
    QTest::newRow("infarct without days") << 12 << 3 << 0 << 2 << "Астеник" << "STD 12, STD 3";
    QTest::newRow("own diagnosis") << 23 << 0 << 0 << 0 << "Нормостеник" << "ГИПЕРТОНИЯ";
    QTest::newRow("blank entry") << 24 << 0 << 0 << 0 << "Нормостеник" << "обследование";
    QTest::newRow("blank entry and a second") << 24 << 5 << 0 << 0 << "Нормостеник" << "   STD 5";
    QTest::newRow("second code only") << 0 << 12 << 4 << 0 << "Нормостеник" << " обследование, STD 12 (4 дней)";
  }
  void pacientInfo() {
    QFETCH(int, code1);
    QFETCH(int, code2);
    QFETCH(int, days);
    QFETCH(int, constitution);
    QFETCH(QString, constitutionText);
    QFETCH(QString, diagnosis);
    TVeltrumECG_DB db;
    for (int i = 1; i <= 22; ++i) db.StdDiagns().texdia[i] = TString35::From("STD " + std::to_string(i));
    db.Diagns().texdia[1] = TString35::From(codepage::Utf8ToOem866("ГИПЕРТОНИЯ"));
    db.Diagns().texdia[2] = TString35::From("   ");
    TPacientInfo& p = db.Pacient();
    p.SetDiagnosCode1(static_cast<std::int16_t>(code1));
    p.SetDiagnosCode2(static_cast<std::int16_t>(code2));
    p.SetDaysAfterInfarct(static_cast<std::int16_t>(days));
    p.SetConstitution(static_cast<std::int16_t>(constitution));
    p.SetInputDate(EncodeDate(2026, 1, 10));
    p.SetBirthYear(60);
    const auto lines = PacientInfoLines(p, db.StdDiagns(), db.Diagns());
    QCOMPARE(lines[0].first, QStringLiteral("Конституция: "));
    QCOMPARE(lines[0].second, constitutionText);
    QCOMPARE(lines[1].first, QStringLiteral("Диагноз    : "));
    QCOMPARE(lines[1].second, diagnosis);
    QCOMPARE(lines[2].first, QStringLiteral("Возраст    : "));
    QCOMPARE(lines[2].second, QString::number(p.InputYear() - p.BirthYear()));
    QCOMPARE(p.InputYear() - p.BirthYear(), 66);
  }
};

QTEST_MAIN(EcgWorkTest)
#include "ecg_work_test.moc"
