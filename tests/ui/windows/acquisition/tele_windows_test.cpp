// The telephone-ECG window (the receiver's file read, the frame prepared, the store of a new examination
// with its lead table, the checks, a failing store, the ends of the program) and the doctor-wait countdown.
#include <QtTest>

#include <fstream>
#include <memory>

#include "acquisition/tele/simulators/tele_sim.h"
#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "recording_message_boxes.h"
#include "refresh_recording_catalog.h"
#include "ui/windows/acquisition/doctor_wait.h"
#include "ui/windows/acquisition/reg_tele.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
namespace sim = veltrum::acquisition::sim;

namespace {

const TPlacement kUnder{0, 92, 1280, 908};
const QString kReadError = QStringLiteral("Ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\"");

void WriteBytes(const fs::path& f, const sim::Bytes& b) {
  std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// An archive of 5 examinations, the receiver's file beside it, and the window over both; the fake main
// window counts the program's ends and the modes switched to.
struct TeleFixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  RefreshRecordingCatalog catalog;
  std::unique_ptr<tarr> ecg = std::make_unique<tarr>(sim::SimulatedEcg(5));
  std::unique_ptr<TFRegTele> w;
  int ended = 0;
  std::vector<TVeltrumWorkMode> modes;
  fs::path Dir() const { return root / "DTA"; }
  fs::path Temp12() const { return root / "temp12.bin"; }
  TeleFixture() {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    db.SetDBPath(Dir().string());
    SetMainDB(&db);
    WriteBytes(Temp12(), sim::Temp12Bytes(*ecg));
    w = std::make_unique<TFRegTele>(db, boxes);
    w->Temp12File = Temp12();
    w->SetCatalog(&catalog);
    w->OnEndProgram = [this] { ++ended; };
    w->OnWorkMode = [this](TVeltrumWorkMode m) { modes.push_back(m); };
  }
  ~TeleFixture() {
    w.reset();
    SetMainDB(nullptr);
  }
  void Enter(const QString& name, const QString& year) {
    w->PIEdit->EditFIO->setText(name);
    w->PIEdit->EditBirthYear->setText(year);
  }
};

QString U(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

}  // namespace

class TeleWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QApplication::closeAllWindows(); }

  // Shown under the strip: caption, the panel centred at top 50, the next number, the date read-only.
  void regTeleShows() {
    TeleFixture f;
    const std::int32_t next = f.db.LastNum().Num() % 5 + 1;
    f.w->ShowAt(kUnder);
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.w->geometry(), QRect(0, 92, 1280, 908));
    QCOMPARE(f.w->LblCaption->text(), QStringLiteral("Работа в режиме \"ЭКГ по телефону\""));
    QCOMPARE(f.w->Panel->y(), 50);
    QCOMPARE(f.w->Panel->x(), (1280 - f.w->Panel->width()) / 2);
    QCOMPARE(f.w->Panel->height(), f.w->PIEdit->height() + f.w->PnlButtons->height() + 18);
    QVERIFY(f.w->PIEdit->EditDate->isReadOnly());
    QCOMPARE(f.db.Pacient().PacientNum(), next);
    QCOMPARE(f.w->focusWidget(), f.w->PIEdit->EditFIO);
    QCOMPARE(f.w->FT[2][1], (*f.ecg)[2][1]);
    QVERIFY(f.boxes.texts().isEmpty());
    QCOMPARE(f.ended, 0);
  }

  // "Запомнить": the examination stored as a telephone ECG, its row refreshed, then ECG work.
  void regTeleStores() {
    TeleFixture f;
    f.w->ShowAt(kUnder);
    const std::int32_t n = f.db.Pacient().PacientNum();
    f.Enter(QStringLiteral("Сидоров П.П."), QStringLiteral("61"));
    f.w->BtnOk->click();
    QVERIFY2(f.boxes.texts().isEmpty(), qPrintable(f.boxes.texts().join("; ")));
    QCOMPARE(f.modes, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(f.catalog.loaded, std::vector<std::int32_t>{n});
    QCOMPARE(int(Glob().ProcessMode), 2);
    QCOMPARE(f.ended, 0);
    TVeltrumECG_DB again;
    again.SetDBPath(f.Dir().string());
    QCOMPARE(again.LastNum().Num(), n);
    again.Pacient().SetPacientNum(n);
    QCOMPARE(U(again.Pacient().FIO()), QStringLiteral("СИДОРОВ П.П."));
    QCOMPARE(int(again.Pacient().BirthYear2Digit()), 61);
    const Otved& oo = again.Pacient().OO();
    QCOMPARE(int(oo.Strok1), 12);
    QCOMPARE(int(oo.ecg_type), 3);
    QCOMPARE(oo.nkat_w, n);
    for (int c = 1; c <= 12; ++c) QCOMPARE(int(oo.Ot1[c]), 0);
    // Every sample of every lead: the receiver's file read whole, and stored as the archive holds a main
    // ECG (ten leads as they are, III = II - I and aVL = -aVR - aVF derived from them).
    const tarr& sent = *f.ecg;
    const tarr& stored = again.Pacient().T_WithOut_Filter();
    for (int L = 1; L <= 12; ++L)
      for (int i = 1; i <= ECGLen; ++i) {
        const int held = L == 3 ? sent[2][i] - sent[1][i] : L == 5 ? -sent[4][i] - sent[6][i] : sent[L][i];
        if (f.w->FT[L][i] != sent[L][i] || stored[L][i] != held)
          QFAIL(qPrintable(QStringLiteral("lead %1, sample %2: sent %3, received %4, stored %5, to be held %6")
                               .arg(L).arg(i).arg(sent[L][i]).arg(f.w->FT[L][i]).arg(stored[L][i]).arg(held)));
      }
  }

  // A failed check writes nothing and leaves the window; so does a store that fails, told in Russian.
  void regTeleRefusals() {
    TeleFixture f;
    const std::int32_t lastOnDisk = f.db.LastNum().Num();
    f.w->ShowAt(kUnder);
    const auto before = Snapshot(f.Dir());
    f.Enter(QString(), QStringLiteral("61"));
    f.boxes.Answer(BoxResult::Ok);
    QVERIFY(!f.w->SavePressed());
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Пожалуйста, введите ФИО пациента")});
    QCOMPARE(Snapshot(f.Dir()), before);

    f.Enter(QStringLiteral("ПЕТРОВ"), QStringLiteral("50"));
    fs::remove(ResolveInFolder(f.Dir(), files::kDan));
    fs::create_directory(f.Dir() / files::kDan);
    f.boxes.Answer(BoxResult::Ok);
    QVERIFY(!f.w->SavePressed());
    QCOMPARE(f.boxes.shown().size(), std::size_t{2});
    QCOMPARE(f.boxes.shown()[1].kind, BoxKind::Error);
    QVERIFY2(f.boxes.shown()[1].text.startsWith(QStringLiteral("ЭКГ не сохранена в архиве: ")), qPrintable(f.boxes.shown()[1].text));
    QVERIFY(f.w->isVisible());
    QVERIFY(f.modes.empty());
    QVERIFY(f.catalog.loaded.empty());
    TVeltrumECG_DB again;
    again.SetDBPath(f.Dir().string());
    QCOMPARE(again.LastNum().Num(), lastOnDisk);
  }

  // A missing or malformed file: the error box, then the program ends; the window is not shown.
  void regTeleUnreadableFile_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("missing") << -1;
    QTest::newRow("not a multiple of 12") << int(sim::TTeleFault::Truncated);
    QTest::newRow("empty") << int(sim::TTeleFault::Empty);
  }
  void regTeleUnreadableFile() {
    QFETCH(int, fault);
    TeleFixture f;
    const std::int32_t last = f.db.LastNum().Num();
    if (fault < 0) fs::remove(f.Temp12());
    else WriteBytes(f.Temp12(), sim::Temp12Bytes(*f.ecg, static_cast<sim::TTeleFault>(fault)));
    f.boxes.Answer(BoxResult::Ok);
    f.w->ShowAt(kUnder);
    QCOMPARE(f.boxes.texts(), QStringList{kReadError});
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Error);
    QCOMPARE(f.ended, 1);
    QVERIFY(!f.w->isVisible());
    QCOMPARE(f.db.LastNum().Num(), last);  // no number taken
  }

  // Esc in the frame's name edit does nothing (the run goes on with the typed data); "Отмена" and Esc of
  // the window end the program.
  void regTeleCancelAndEsc() {
    TeleFixture f;
    f.w->ShowAt(kUnder);
    f.w->PIEdit->EditFIO->setText(QStringLiteral("СИДОРОВ"));
    QTest::keyClick(f.w->PIEdit->EditFIO, Qt::Key_Escape);
    QCOMPARE(f.ended, 0);
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.w->PIEdit->EditFIO->text(), QStringLiteral("СИДОРОВ"));
    f.w->BtnCancel->click();
    QCOMPARE(f.ended, 1);
    QTest::keyClick(f.w.get(), Qt::Key_Escape);
    QCOMPARE(f.ended, 2);
    QVERIFY(f.modes.empty());
  }

  // 19 ticks leave one second; the 20th closes with 2. The first tick comes at once with the show.
  void doctorWaitRunsOut() {
    TFDoctorWait d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Ожидание врача"));
    QCOMPARE(d.Meter->minimum(), 0);
    QCOMPARE(d.Meter->maximum(), 20);
    QStringList seen;
    bool timerRunning = false;
    QTimer::singleShot(0, &d, [&] {
      seen << d.BtnEdit->text();
      timerRunning = d.Timer->isActive() && d.Timer->interval() == 1000;
      for (int i = 2; i <= 19; ++i) d.Tick();
      seen << d.BtnEdit->text();
      d.Tick();
    });
    QCOMPARE(d.ShowModal(), 2);
    QCOMPARE(seen, (QStringList{QStringLiteral("Нажмите для редактирования заключения (осталось 19 сек)"),
                                QStringLiteral("Нажмите для редактирования заключения (осталось 1 сек)")}));
    QVERIFY(timerRunning);
    QVERIFY(!d.Timer->isActive());
    QCOMPARE(d.Meter->value(), 20);
    QCOMPARE(d.BtnEdit->text(), QStringLiteral("Нажмите для редактирования заключения (осталось 0 сек)"));
  }

  // A press after five ticks closes with 1; a second showing starts again from 0.
  void doctorWaitPressed() {
    TFDoctorWait d;
    for (int run = 0; run < 2; ++run) {
      QTimer::singleShot(0, &d, [&] {
        for (int i = 2; i <= 5; ++i) d.Tick();
        d.BtnEdit->click();
      });
      QCOMPARE(d.ShowModal(), 1);
      QCOMPARE(d.Meter->value(), 5);
      QVERIFY(!d.Timer->isActive());
    }
  }

  // The timer itself: with a short interval the countdown ends by itself.
  void doctorWaitTimerEnds() {
    TFDoctorWait d;
    d.Timer->setInterval(5);
    QCOMPARE(d.ShowModal(), 2);
    QCOMPARE(d.Meter->value(), 20);
  }
};

QTEST_MAIN(TeleWindowsTest)
#include "tele_windows_test.moc"
