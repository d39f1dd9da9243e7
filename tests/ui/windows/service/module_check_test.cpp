// The module check report: which cells of a lead are marked against the nominal bands, the heart-rate line,
// the numbers in the locale's form, and the window rebuilding the report at every showing and working in
// front of its owner's modal run. Then the debug log window, on a screen of 1280 x 1024.
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "platform/codepage.h"
#include "tests/support/batch_mode_guard.h"
#include "tests/support/fresh_temp_dir.h"
#include "ui/windows/service/debug_window.h"
#include "ui/windows/service/module_check_report.h"
#include "ui/windows/service/module_check_window.h"

using namespace veltrum;
using namespace veltrum::ui;
using veltrum::test_support::BatchModeGuard;

namespace {

const Table& ReportTable(const RichDocument& doc) {
  for (const Item& item : doc.Items())
    if (const auto* t = std::get_if<Table>(&item)) return *t;
  static const Table none;
  return none;
}

QString CellText(const Table& t, int row, int col) {
  const TableCell& c = t.Cell(row, col);
  return c.paragraphs.empty() ? QString() : c.paragraphs.front().PlainText();
}

int CellStyle(const Table& t, int row, int col) {
  const TableCell& c = t.Cell(row, col);
  return c.paragraphs.empty() || c.paragraphs.front().runs.empty() ? -1 : c.paragraphs.front().runs.front().style;
}

QORResultsRec InBand() {
  QORResultsRec q;
  q.HeartRate = 45;
  for (int l = 1; l <= 12; ++l) {
    const int g = ModuleCheckBandGroup(l);
    q.RAmp[l] = (NominalLow[g][3] + NominalHigh[g][3]) / 2;
    q.TAmp[l] = (NominalLow[g][6] + NominalHigh[g][6]) / 2;
  }
  q.RAmp[kLeadAVR] = -q.RAmp[kLeadAVR];
  return q;
}

}  // namespace

class ModuleCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void marksCells_data() {
    QTest::addColumn<int>("lead");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("t");
    QTest::addColumn<QList<int>>("styles");  // cells 1..6
    const QList<int> none{mcGridValue, mcGridText, mcGridValue, mcGridText, mcGridValue, mcGridText};
    // R above its band: R and its band lime; R+T 21.60 within 18..22.
    QTest::newRow("II R 17.6") << kLeadII << 17.6 << 4.0
                               << QList<int>{mcGridOut, mcGridOut, mcGridValue, mcGridText, mcGridValue, mcGridText};
    // Group 3: R+T 7.7 is within 7.3 + 0.5, 7.9 is not (the T beyond its own band either way).
    QTest::newRow("V3 R+T 7.7") << 9 << 5.8 << 1.9
                                << QList<int>{mcGridValue, mcGridText, mcGridOut, mcGridOut, mcGridValue, mcGridText};
    QTest::newRow("V3 R+T 7.9") << 9 << 5.8 << 2.1
                                << QList<int>{mcGridValue, mcGridText, mcGridOut, mcGridOut, mcGridErr, mcGridErr};
    // Group 1 has no allowance: R+T 22.1 is marked, 22.0 is not.
    QTest::newRow("I R+T 22.1") << kLeadI << 17.5 << 4.6
                                << QList<int>{mcGridValue, mcGridText, mcGridOut, mcGridOut, mcGridErr, mcGridErr};
    QTest::newRow("I R+T 22.0") << kLeadI << 17.5 << 4.5 << none;
    QTest::newRow("III never marked") << kLeadIII << 30.0 << 9.0 << none;
    // aVR: the S amplitude, tested by its magnitude.
    QTest::newRow("aVR -16") << kLeadAVR << -16.0 << -4.0 << none;
    QTest::newRow("aVR -18") << kLeadAVR << -18.0 << -4.0
                             << QList<int>{mcGridOut, mcGridOut, mcGridValue, mcGridText, mcGridValue, mcGridText};
    // Group 2 edges: 7.3 and 8.7 inside, 7.2 outside.
    QTest::newRow("aVL R 7.3") << kLeadAVL << 7.3 << 2.0 << none;
    QTest::newRow("aVF R 7.2") << kLeadAVF << 7.2 << 2.0
                               << QList<int>{mcGridOut, mcGridOut, mcGridValue, mcGridText, mcGridValue, mcGridText};
  }
  void marksCells() {
    QFETCH(int, lead);
    QFETCH(double, r);
    QFETCH(double, t);
    QFETCH(QList<int>, styles);
    QORResultsRec q = InBand();
    q.RAmp[lead] = r;
    q.TAmp[lead] = t;
    const RichDocument doc = BuildModuleCheckReport(q, false, QLocale::c());
    const Table& table = ReportTable(doc);
    QCOMPARE(table.rows, 13);
    QCOMPARE(table.cols, 7);
    for (int c = 1; c <= 6; ++c) {
      const int want = styles[c - 1];
      if (lead == kLeadIII && c % 2 == 0) QCOMPARE(CellText(table, lead, c), QString());  // no band
      else QVERIFY2(CellStyle(table, lead, c) == want, qPrintable(QStringLiteral("cell %1: %2, want %3")
                                                                       .arg(c).arg(CellStyle(table, lead, c)).arg(want)));
    }
    // No other lead is marked.
    for (int l = 1; l <= 12; ++l)
      if (l != lead) QVERIFY2(!ModuleCheckMarks(l, q.RAmp[l], q.TAmp[l]).Any(), qPrintable(ModuleCheckLeadName(l)));
  }

  void rowTexts() {
    QORResultsRec q = InBand();
    q.RAmp[kLeadII] = 17.6;
    q.TAmp[kLeadII] = 4.0;
    q.RAmp[kLeadAVR] = -16;
    const RichDocument doc = BuildModuleCheckReport(q, false, QLocale::c());
    const Table& t = ReportTable(doc);
    const QStringList header{"Отв.", "R", "порог R", "T", "порог T", "R+T", "порог R+T"};
    for (int c = 0; c < 7; ++c) {
      QCOMPARE(CellText(t, 0, c), header[c]);
      QCOMPARE(CellStyle(t, 0, c), int(mcGridText));
    }
    QCOMPARE(CellText(t, kLeadII, 0), QStringLiteral("II"));
    QCOMPARE(CellStyle(t, kLeadII, 0), int(mcGridLead));
    QCOMPARE(CellText(t, kLeadII, 1), QStringLiteral("17.60"));
    QCOMPARE(CellText(t, kLeadII, 2), QStringLiteral(" 14.5-17.5 "));
    QCOMPARE(CellText(t, kLeadII, 4), QStringLiteral(" 3.5-4.5 "));
    QCOMPARE(CellText(t, kLeadII, 5), QStringLiteral("21.60"));
    QCOMPARE(CellText(t, kLeadII, 6), QStringLiteral(" 18.0-22.0 "));
    QCOMPARE(CellText(t, kLeadAVR, 0), QStringLiteral("aVR"));
    QCOMPARE(CellText(t, kLeadAVR, 1), QStringLiteral("(S) -16.00"));
    QCOMPARE(CellText(t, kLeadAVR, 5), QStringLiteral("20.00"));
    QCOMPARE(CellText(t, 7, 6), QStringLiteral(" 6.0-7.3 "));
    QCOMPARE(t.Cell(kLeadII, 1).paragraphs.front().paraStyle, kMcParaRight);
    QCOMPARE(t.Cell(kLeadII, 2).paragraphs.front().paraStyle, kMcParaCentred);
    // The table's frame in the colour of style 0, on the view's colour.
    const StyleSheet sheet = ModuleCheckStyleSheet();
    QCOMPARE(t.borderWidth, 1.0);
    QCOMPARE(t.borderColor, sheet.Text(mcNormal).color);
    QCOMPARE(t.background, QColor(0, 64, 128));
    QCOMPARE(sheet.background, QColor(0, 64, 128));
    QCOMPARE(sheet.Text(mcGridOut).color, QColor(0, 255, 0));
    QVERIFY(sheet.Text(mcGridOut).bold);
    QCOMPARE(sheet.Text(mcGridOut).size, 8.0);
    QCOMPARE(sheet.Para(kMcParaCentred).name, QStringLiteral("Centerd for Grid"));
    QCOMPARE(sheet.Para(kMcParaRight).name, QStringLiteral("RigthForGrid"));
  }

  // The heart rate, and after it the simulator's mark when a simulated module was checked.
  void heartRateLine_data() {
    QTest::addColumn<double>("hr");
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::newRow("47 in band") << 47.0 << false << "47" << int(mcHrOk);
    QTest::newRow("47.4 prints 47, outside") << 47.4 << false << "47" << int(mcHrErr);
    QTest::newRow("42.6 prints 43, outside") << 42.6 << false << "43" << int(mcHrErr);
    QTest::newRow("43 in band") << 43.0 << false << "43" << int(mcHrOk);
    QTest::newRow("44.5 halves to even") << 44.5 << false << "44" << int(mcHrOk);
    QTest::newRow("simulated module in band") << 45.0 << true << "45" << int(mcHrOk);
  }
  void heartRateLine() {
    QFETCH(double, hr);
    QFETCH(bool, simulated);
    QFETCH(QString, text);
    QFETCH(int, style);
    QORResultsRec q = InBand();
    q.HeartRate = hr;
    const RichDocument doc = BuildModuleCheckReport(q, simulated, QLocale::c());
    const auto* p = std::get_if<Paragraph>(&doc.Items().front());
    QVERIFY(p);
    QCOMPARE(p->runs.size(), simulated ? std::size_t{4} : std::size_t{3});
    QCOMPARE(p->runs[0], (Run{QStringLiteral("ЧСС="), mcNormal}));
    QCOMPARE(p->runs[1], (Run{text, style}));
    QCOMPARE(p->runs[2], (Run{QStringLiteral(" уд/мин"), mcNormal}));
    if (simulated) QCOMPARE(p->runs[3], (Run{QStringLiteral("   Имитатор"), mcHrErr}));
  }

  void numbersInTheLocale() {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QCOMPARE(FormatFixed(17.6, 2, ru), QStringLiteral("17,60"));
    QCOMPARE(FormatFixed(17.6, 2, QLocale::c()), QStringLiteral("17.60"));
    QCOMPARE(FormatFixed(0.125, 2, QLocale::c()), QStringLiteral("0.12"));  // halves to even
    QCOMPARE(FormatFixed(-0.375, 2, QLocale::c()), QStringLiteral("-0.38"));
    QORResultsRec q = InBand();
    q.RAmp[kLeadII] = 17.6;
    const RichDocument doc = BuildModuleCheckReport(q, false, ru);
    QCOMPARE(CellText(ReportTable(doc), kLeadII, 1), QStringLiteral("17,60"));
    QCOMPARE(CellText(ReportTable(doc), kLeadII, 2), QStringLiteral(" 14,5-17,5 "));
  }

  // Each showing rebuilds the report from QORResults: one heart-rate line and one table, with the new values.
  void windowRebuildsAtEveryShowing() {
    TFRealPov w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Проверка КМ"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY((w.windowFlags() & Qt::Tool) == Qt::Tool);
    Startup().QORResults = InBand();
    w.ShowReport(true);
    QVERIFY(w.rvProtocol->toPlainText().contains(QStringLiteral("Имитатор")));
    Startup().QORResults.HeartRate = 50;
    w.ShowReport(false);
    QVERIFY(w.isVisible());
    QCOMPARE(w.Report().ItemCount(), 2);
    const QString text = w.rvProtocol->toPlainText();
    QCOMPARE(text.count(QStringLiteral("ЧСС=")), 1);
    QVERIFY(text.contains(QStringLiteral("ЧСС=50")));
    QVERIFY(!text.contains(QStringLiteral("Имитатор")));
    QCOMPARE(text.count(QStringLiteral("порог R+T")), 1);
    w.CloseReport();
    QVERIFY(!w.isVisible());
    Startup().QORResults = QORResultsRec{};
  }

  // Shown while its owner (the ECG work window) runs modally, the report belongs to it and is not blocked
  // by that run: Esc from the keyboard closes it. A report without an owner is blocked.
  void reportWorksDuringItsOwnersModalRun() {
    for (const bool owned : {true, false}) {
      Form owner;
      TFRealPov w;
      w.Owner = owned ? &owner : nullptr;
      bool shown = false;
      bool closedByKey = false;
      QTimer::singleShot(0, [&] {
        w.ShowReport(false);
        shown = w.isVisible();
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);  // through the window system, as a key comes
        closedByKey = !w.isVisible();
        w.CloseReport();
        owner.CloseWith(QDialog::Accepted);
      });
      owner.ShowModal();
      QVERIFY(shown);
      QCOMPARE(closedByKey, owned);
      if (owned) QCOMPARE(w.windowHandle()->transientParent(), owner.windowHandle());
    }
  }
};

// The lines of the pane, one per paragraph.
QStringList PaneLines(const TFDebug& w) {
  QStringList lines;
  for (QTextBlock b = w.mmo->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  if (lines == QStringList{QString()}) return {};  // an empty pane has one empty paragraph
  return lines;
}

class DebugWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Caption, stay on top, the pane's colours, font and scroll bars, and the place on a 1280 x 1024 screen:
  // the right half of the bottom third.
  void windowAsBuilt() {
    TDebugLog log(true);
    TFDebug w(log);
    QCOMPARE(w.windowTitle(), QStringLiteral("Debug"));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(w.mmo->isReadOnly());
    QCOMPARE(w.mmo->frameShape(), QFrame::NoFrame);
    QCOMPARE(w.mmo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.mmo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.mmo->palette().color(QPalette::Base), QColor(0, 64, 128));
    QCOMPARE(w.mmo->palette().color(QPalette::Text), QColor(0, 255, 255));
    QCOMPARE(w.mmo->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w.mmo->font().pixelSize(), 11);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    QCOMPARE(w.geometry(), QRect(640, 683, 640, 341));
    w.ShowNonModal();
    QCOMPARE(w.geometry(), QRect(640, 683, 640, 341));
  }

  // Lines reach the pane only with the debug flag and outside a batch run; an empty text is an empty line,
  // the first one too.
  void linesOnlyWithTheDebugFlagOutsideBatchRuns_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("taken");
    QTest::newRow("debug flag") << true << false << true;
    QTest::newRow("debug flag, batch run") << true << true << false;
    QTest::newRow("no debug flag") << false << false << false;
  }
  void linesOnlyWithTheDebugFlagOutsideBatchRuns() {
    QFETCH(bool, active);
    QFETCH(bool, batch);
    QFETCH(bool, taken);
    TDebugLog log(active);
    TFDebug w(log);
    QCOMPARE(w.Active(), active);
    const BatchModeGuard guard(batch);
    w.AddLine("");
    w.AddLine(codepage::Utf8ToAnsi1251("Кардиоцикл 1"));
    w.AddLine("");
    log.AddLine("istl=1 ci= 2");  // what the analysis writes through the program's log
    const QStringList all{QString(), QStringLiteral("Кардиоцикл 1"), QString(), QStringLiteral("istl=1 ci= 2")};
    QCOMPARE(PaneLines(w), taken ? all : QStringList{});
  }

  void clearEmptiesThePane() {
    TDebugLog log(true);
    TFDebug w(log);
    w.AddLine("a");
    w.AddLine("b");
    w.ClearOnlyView();
    QCOMPARE(PaneLines(w), QStringList{});
    w.AddLine("c");  // the first line again, without an empty one before it
    QCOMPARE(PaneLines(w), QStringList{QStringLiteral("c")});
    w.ClearAll();
    QCOMPARE(PaneLines(w), QStringList{});
  }

  // A window going away takes only itself off the log: a window made after it keeps the lines, and with
  // none left the lines are dropped.
  void aWindowGoneTakesOnlyItselfOffTheLog() {
    TDebugLog log(true);
    auto first = std::make_unique<TFDebug>(log);
    auto second = std::make_unique<TFDebug>(log);
    first.reset();
    log.AddLine("kept");
    QCOMPARE(PaneLines(*second), QStringList{QStringLiteral("kept")});
    second.reset();
    log.AddLine("dropped");
  }
};

// The offscreen screen is made 1280 x 1024 for the debug window's place.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = veltrum::test_support::FreshTempDir("module_check_test");
  const fs::path config = dir / "screen.json";
  std::ofstream(config) << R"({"screens": [{"name": "S", "x": 0, "y": 0, "width": 1280, "height": 1024}]})";
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
  int failed = 0;
  {
    QApplication app(argc, argv);
    ModuleCheckTest report;
    DebugWindowTest debug;
    failed |= QTest::qExec(&report, argc, argv);
    failed |= QTest::qExec(&debug, argc, argv);
  }
  fs::remove_all(dir);
  return failed;
}
#include "module_check_test.moc"
