// The ECG work window's layouts: where the three trace frames go on the panel, each layout offscreen with
// its frames, data, graph modes, speeds, gains and lead sets, the six-lead toggle, the layout page's speed
// and gain in ecg.ini, the view tools, the print guard of the protocol keys with a recording preview and
// with a failing printer, a preview opened cleared where a layout has nothing to print, and the
// consultation export with a stand-in program, also with another program storing into the examination
// before the export and while the consultation program runs.
#include <QtTest>

#include <chrono>
#include <fstream>
#include <thread>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"
#include "recording_message_boxes.h"
#include "stand_in_program.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/other_program.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/work/ecg_layouts.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/lead_dialogs.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ChangedFiles;
using veltrum::test_support::FolderBytes;

namespace {

constexpr int kExam = 3;

// A printer that counts its jobs, and answers with a chosen status.
class RecordingPrinter : public PrintService {
 public:
  PrintStatus Print(const RichDocument&, const StyleSheet&, const PrintJob& job) override {
    titles << job.title;
    return answer;
  }
  PrinterMetrics Metrics(PageOrientation o) const override {
    return {600, 600, qRound((o == PageOrientation::Portrait ? 297 : 210) / 25.4 * 600), true};
  }
  QStringList titles;
  PrintStatus answer = PrintStatus::Printed;
};

// The developer windows: which one each menu item asks for.
class FakeDumps : public TDeveloperDumps {
 public:
  void ShowAnalysisTable(int tag) override { calls << QStringLiteral("table %1").arg(tag); }
  void ShowParameterTable() override { calls << QStringLiteral("params"); }
  void ShowLeadListing() override { calls << QStringLiteral("listing"); }
  QStringList calls;
};

// The lead dialog: the presets it was given, and its answer.
class FakeLeadDialog : public TLeadChoiceDialog {
 public:
  bool Execute(const TOtvPreset& preset) override {
    presets.push_back(preset);
    return accept;
  }
  std::uint16_t ChosenMask() const override { return chosen; }
  std::vector<TOtvPreset> presets;
  bool accept = true;
  std::uint16_t chosen = 0;
};

// Ends the next modal run of a window once it is shown.
void CloseWhenShown(QDialog* w) {
  auto* t = new QTimer(w);
  QObject::connect(t, &QTimer::timeout, w, [w, t] {
    if (!w->isVisible()) return;
    t->stop();
    t->deleteLater();
    w->reject();
  });
  t->start(10);
}

// An archive of 5 examinations, number 3 current with channels per row as asked, a long lead and a test
// recording stored when asked, ecg.ini in a folder of its own; the work window shown at 1001 + its
// other parts, with a preview on a counting printer.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  TWorkWindows windows;
  RecordingPrinter* printer = nullptr;
  std::unique_ptr<TFPrintPreview> preview;
  std::unique_ptr<TFECGWork> w;

  fs::path Dir() const { return root / "a"; }
  explicit Fixture(int channelsPerRow = 12, bool recordings = false) {
    qputenv("XDG_CONFIG_HOME", (root / "config").string().c_str());
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    Startup() = StartupGlobals{};
    Startup().DBDir = Dir().string();
    AnalysisGlobals& g = Glob();
    g.ProcessMode = 3;
    g.VerificationMode = false;
    g.ElectrodeSwapWarning = false;
    db.SetDBPath(Dir().string());
    TPacientInfo& p = db.Pacient();
    p.SetPacientNum(kExam);
    Otved o = p.OO();
    o.Strok1 = static_cast<std::int16_t>(channelsPerRow);
    p.SetOO(o);
    if (recordings) StoreRecordings();
    SetMainDB(&db);
    preview = std::make_unique<TFPrintPreview>(db, boxes, (root / "program").string());
    auto service = std::make_unique<RecordingPrinter>();
    printer = service.get();
    preview->SetPrintService(std::move(service));
    w = std::make_unique<TFECGWork>(db, boxes);
    w->Windows = &windows;
    w->Analysis.Process = [] { return 0; };
    w->Analysis.ProcessForModuleCheck = [] { return 0; };
    w->EnableTeleWork = [] { return false; };
    w->PrintPreview = preview.get();
    preview->SetWorkView({w->FrMainECG, w->TabDecision});
    w->ProgramDir = (root / "program").string();
    w->resize(1300, 900);
    w->ShowNonModal();
    QCoreApplication::processEvents();
  }
  ~Fixture() {
    w.reset();
    preview.reset();
    SetMainDB(nullptr);
  }
  // A 30-second long lead V6 and a breathing test with a spike in each, as a recording leaves them.
  void StoreRecordings() {
    TPacientInfo& p = db.Pacient();
    p.SetLongLeadType(0);
    p.SetLongLeadReg(12);
    for (int i = 1; i <= 7500; ++i) p.FLongECG()[i] = static_cast<std::int16_t>(i % 50);
    p.FLongECG()[100] = 400;
    if (p.SaveLongECG() != 0) qFatal("long lead not stored");
    p.SetTestECGType(1);
    for (int l = 1; l <= 3; ++l)
      for (int i = 1; i <= 1250; ++i) p.FTestECG()[l][i] = static_cast<std::int16_t>(l * 10 + i % 7);
    p.FTestECG()[1][200] = 500;
    if (p.SaveTestECG() != 0 || p.SaveInfo(true, false) != 0) qFatal("test not stored");
  }
  TFrECGView& Main() const { return *w->FrMainECG; }
  TFrECGView& Din() const { return *w->FrDinECG; }
  TFrECGView& Long() const { return *w->FrLongECG; }
  bool Shown(const TFrECGView& f) const { return f.isVisibleTo(w.get()); }
  QAbstractButton* Down() const { return w->LayoutButtons->checkedButton(); }
};

// What one frame shows.
struct FrameState {
  bool visible;
  TECGGraphMode mode;
  TScale scale;
  TScanning scanning;
  std::uint16_t leads;
};

void Check(const Fixture& f, const TFrECGView& v, const FrameState& s, const char* name) {
  const QByteArray what = QByteArray(name);
  QVERIFY2(f.Shown(v) == s.visible, what.constData());
  QVERIFY2(v.Active() == s.visible, what.constData());
  if (!s.visible) return;
  QVERIFY2(v.ECGGraphMode() == s.mode, what.constData());
  QVERIFY2(v.Scale() == s.scale, what.constData());
  QVERIFY2(v.Scanning() == s.scanning, what.constData());
  QVERIFY2(v.VisibleLeadsSet() == s.leads, what.constData());
}

// What another program stores into examination 3 of the folder: a new name, a new examination in its slot
// (the ring comes round to it), or a doctor's conclusion of its own. 0 when stored.
int StoreElsewhere(const fs::path& dir, const QString& what) {
  if (what == "renamed") return RenameElsewhere(dir, kExam, "ПЕРЕИМЕНОВАН П.П.");
  if (what == "conclusion") return ConclusionElsewhere(dir, kExam, "{\\rtf1 another workstation\\par}");
  SetLastNumber(dir, kExam - 1);
  return StoreNewElsewhere(dir, "НОВЫЙ Н.Н.");
}

}  // namespace

Q_DECLARE_METATYPE(TECGFrameRects)

class EcgLayoutsTest : public QObject {
  Q_OBJECT

 private slots:
  // A 1001 × 700 panel; the long frame at full width: (1001 − 2·20 − 1) / 25 = 38.4 px/cm, 77 + 15 high.
  void arrange_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<TECGFrameRects>("rects");
    QTest::newRow("layout page") << 0 << TECGFrameRects{{0, 0, 499, 606}, {501, 0, 499, 606}, {0, 608, 1001, 92}};
    QTest::newRow("twelve leads") << 1 << TECGFrameRects{{0, 0, 1001, 700}, {}, {}};
    QTest::newRow("custom") << 4 << TECGFrameRects{{0, 0, 1001, 700}, {}, {}};
    QTest::newRow("comparison") << 6 << TECGFrameRects{{0, 0, 499, 700}, {501, 0, 499, 700}, {}};
  }
  void arrange() {
    QFETCH(int, mode);
    QFETCH(TECGFrameRects, rects);
    TFrECGView view;
    QCOMPARE(ArrangeECGFrames(mode, 1001, 700, view.CalcCentimetrWidth(1001, gmFull)), rects);
  }

  void sixLeadGroups() {
    QCOMPARE(SixLeadsMask(true, kLimbLeadsMask), kChestLeadsMask);
    QCOMPARE(SixLeadsMask(true, kChestLeadsMask), kLimbLeadsMask);
    QCOMPARE(SixLeadsMask(true, kAllLeadsMask), kLimbLeadsMask);
    QCOMPARE(SixLeadsMask(false, kLeftColumnMask), kRightColumnMask);
    QCOMPARE(SixLeadsMask(false, kAllLeadsMask), kLeftColumnMask);
  }

  // Each layout with its frames; the panel's frames are placed as the pure function says.
  void layouts() {
    Fixture f(6, true);
    const FrameState off{false, gmFull, hs25, vs2, 0};
    struct Row {
      int mode;
      FrameState main, din, lng;
    };
    const Row rows[] = {
        {0, {true, gmHalfLeft, hs25, vs1, kLeftColumnMask}, {true, gmHalfRight, hs25, vs1, kRightColumnMask},
         {true, gmFull, hs25, vs1, kLeadIIMask}},
        {1, {true, gmFull, hs25, vs2, kAllLeadsMask}, off, off},
        {2, {true, gmFull, hs25, vs1, kLeftColumnMask}, off, off},
        {5, {true, gmHalfLeft, hs25, vs2, kAllLeadsMask}, {true, gmHalfRight, hs25, vs2, kTestLeadsMask}, off},
        {6, {true, gmHalfLeft, hs25, vs2, kAllLeadsMask}, {true, gmHalfRight, hs25, vs2, kAllLeadsMask}, off},
        {7, {true, gmHalfLeft, hs25, vs2, kAllLeadsMask}, {true, gmHalfRight, hs12_5, vs1, 14}, off},
    };
    f.db.Pacient4Di().SetPacientNum(2);  // the comparison examination
    f.w->BtnDin->setEnabled(true);
    for (const Row& r : rows) {
      f.w->LayoutButtons->button(r.mode)->click();
      const QByteArray tag = QByteArray::number(r.mode);
      QVERIFY2(f.w->ECGWork() == r.mode, tag.constData());
      QCOMPARE(f.Down(), f.w->LayoutButtons->button(r.mode));
      Check(f, f.Main(), r.main, "main " + tag);
      Check(f, f.Din(), r.din, "din " + tag);
      Check(f, f.Long(), r.lng, "long " + tag);
      const TECGFrameRects rects = ArrangeECGFrames(r.mode, f.w->pnlECG->width(), f.w->pnlECG->height(),
                                                    f.Long().CalcCentimetrWidth(f.w->pnlECG->width(), gmFull));
      QCOMPARE(f.Main().geometry(), rects.main);
      if (r.din.visible) QCOMPARE(f.Din().geometry(), rects.din);
      if (r.lng.visible) QCOMPARE(f.Long().geometry(), rects.longLead);
      // Two columns by the examination's six channels per row, except the recordings.
      QVERIFY(f.Main().ECGTwoColumns());
      if (r.mode == 5 || r.mode == 7) QVERIFY(!f.Din().ECGTwoColumns());
      if (r.mode == 5 || r.mode == 6 || r.mode == 7) QCOMPARE(f.Din().ShowCSS_RR(), sNone);
    }
    QCOMPARE(f.Din().ModeECG, std::uint8_t{1});
    QCOMPARE(f.w->LongLeadRegCopy, std::int16_t{12});
  }

  // Mended: smoothing for the view leaves the examination's recordings raw, so a later save writes them.
  void viewingKeepsRecordingsRaw() {
    Fixture f(12, true);
    TPacientInfo& p = f.db.Pacient();
    Glob().SamplesPerRow = 2500;  // as the analysis of a 10-second ECG leaves it
    p.LoadTestECG();
    const std::int16_t spike = p.FTestECG()[1][200];
    f.w->SetECGWork(ewTests);
    QCOMPARE(p.FTestECG()[1][200], spike);
    QVERIFY(f.Din().ECG_Data().at(0).at(199) != spike);  // the view's copy is smoothed
    p.LoadLongECG();
    const std::int16_t longSpike = p.FLongECG()[100];
    f.w->SetECGWork(ewLongLead);
    QCOMPARE(p.FLongECG()[100], longSpike);
    QVERIFY(f.Din().ECG_Data().at(0).at(99) != longSpike);
  }

  // Layout 7 without a long lead and layouts 3 and 4 without a choice leave the layout and its button.
  void refusedLayouts() {
    Fixture f(12, false);
    f.w->LayoutButtons->button(ewAllLeads)->click();
    for (int mode : {ewLongLead, ewOneLead, ewCustomLeads}) {
      f.w->LayoutButtons->button(mode)->click();
      QCOMPARE(f.w->ECGWork(), int(ewAllLeads));
      QCOMPARE(f.Down(), f.w->LayoutButtons->button(ewAllLeads));
      QCOMPARE(f.Main().VisibleLeadsSet(), kAllLeadsMask);
      QCOMPARE(f.Main().Scanning(), vs2);
    }
  }

  // Layouts 3 and 4 ask for their leads: one lead preset from a one-lead view, else lead I; the custom
  // choice preset with the leads shown. A button already down asks again.
  void leadDialogLayouts() {
    Fixture f;
    FakeLeadDialog dialog;
    f.w->OtvForm = &dialog;
    dialog.chosen = 1u << 12;  // V6
    f.w->LayoutButtons->button(ewOneLead)->click();
    QCOMPARE(f.w->ECGWork(), int(ewOneLead));
    QCOMPARE(f.Main().VisibleLeadsSet(), std::uint16_t(1u << 12));
    QCOMPARE(f.Main().Scale(), hs50);
    QCOMPARE(f.Main().Scanning(), vs05);
    f.w->LayoutButtons->button(ewOneLead)->click();
    dialog.chosen = 14;
    f.w->LayoutButtons->button(ewCustomLeads)->click();
    QCOMPARE(f.Main().VisibleLeadsSet(), std::uint16_t(14));
    QCOMPARE(f.Main().Scanning(), vs1);
    dialog.accept = false;
    f.w->LayoutButtons->button(ewOneLead)->click();
    QCOMPARE(f.w->ECGWork(), int(ewCustomLeads));
    QCOMPARE(f.Down(), f.w->LayoutButtons->button(ewCustomLeads));
    QCOMPARE(f.Main().VisibleLeadsSet(), std::uint16_t(14));
    QCOMPARE(dialog.presets.size(), std::size_t(4));
    const std::uint16_t presets[] = {kLeadIMask, 1u << 12, 1u << 12, kLeadIMask};
    const bool one[] = {true, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
      QCOMPARE(dialog.presets[i].LeadMask, presets[i]);
      QCOMPARE(dialog.presets[i].OneLead, one[i]);
      QCOMPARE(dialog.presets[i].ShowSelect, !one[i]);
      QCOMPARE(dialog.presets[i].TopLeft.x() - f.w->mapToGlobal(QPoint(0, 0)).x(), one[i] ? 160 : 180);
    }
  }

  // The six-lead button pressed again toggles the group and keeps the speed and gain. The window opens on
  // the layout page, whose main frame shows I, II, III, V1, V2, V3.
  void sixLeadToggle_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("12 channels") << 12 << int(kLimbLeadsMask) << int(kChestLeadsMask);
    QTest::newRow("6 channels") << 6 << int(kRightColumnMask) << int(kLeftColumnMask);
  }
  void sixLeadToggle() {
    QFETCH(int, channels);
    QFETCH(int, first);
    QFETCH(int, second);
    Fixture f(channels);
    QAbstractButton* six = f.w->LayoutButtons->button(ewSixLeads);
    six->click();
    QCOMPARE(int(f.Main().VisibleLeadsSet()), first);
    QCOMPARE(f.Main().Scale(), hs25);
    QCOMPARE(f.Main().Scanning(), vs1);
    f.Main().SetScale(hs50);
    f.Main().SetScanning(vs2);
    six->click();
    QCOMPARE(int(f.Main().VisibleLeadsSet()), second);
    six->click();
    QCOMPARE(int(f.Main().VisibleLeadsSet()), first);
    QCOMPARE(f.Main().Scale(), hs50);
    QCOMPARE(f.Main().Scanning(), vs2);
    QVERIFY(six->isChecked());
  }

  // ecg.ini: a value outside 0..4 reads as 25 mm/s; the layout page writes a change, layout 1 does not.
  void layoutPageSettings() {
    Fixture f;
    const fs::path ini = EcgIniPath();
    WriteProfileInt(ini, "ECGViewSettings", "MainECGScale", 9);
    WriteProfileInt(ini, "ECGViewSettings", "MainECGScanning", 3);
    f.w->SetECGWork(ewMaket);
    QCOMPARE(f.Main().Scale(), hs25);
    QCOMPARE(f.Main().Scanning(), vs05);
    QCOMPARE(f.Din().Scanning(), vs05);
    f.Main().SetScale(hs50);
    QCOMPARE(ReadProfileInt(ini, "ECGViewSettings", "MainECGScale", -1), int(hs50));
    QCOMPARE(f.Din().Scale(), hs50);  // the comparison frame follows
    QCOMPARE(f.Long().Scale(), hs25);
    f.Din().SetScanning(vs2);
    QCOMPARE(f.Main().Scanning(), vs2);  // and leads back, without writing the gain
    QCOMPARE(ReadProfileInt(ini, "ECGViewSettings", "MainECGScanning", -1), 3);
    f.w->SetECGWork(ewAllLeads);
    f.Main().SetScale(hs100);
    QCOMPARE(ReadProfileInt(ini, "ECGViewSettings", "MainECGScale", -1), int(hs50));
  }

  void viewTools() {
    Fixture f;
    f.w->SetECGWork(ewMaket);
    const TScale scale = f.Main().Scale();
    const TScanning scanning = f.Main().Scanning();
    f.w->BtnIncreaseSizeECG->click();
    QCOMPARE(f.Main().Scale(), TScale(scale + 1));
    QCOMPARE(f.Main().Scanning(), TScanning(scanning + 1));
    for (TFrECGView* v : {&f.Din(), &f.Long()}) {
      QCOMPARE(v->Scale(), f.Main().Scale());
      QCOMPARE(v->Scanning(), f.Main().Scanning());
    }
    f.w->BtnDecreaseSizeECG->click();
    QCOMPARE(f.Main().Scale(), scale);
    QCOMPARE(f.Long().Scanning(), scanning);
    // Measuring lines: on, the other kind, off; linking only while a kind is on.
    f.w->BtnMeterAmplitude->click();
    QCOMPARE(f.Long().ShowMeter(), smAmplitude);
    QVERIFY(f.w->BtnLinkLines->isEnabled());
    f.w->BtnLinkLines->click();
    QVERIFY(f.Din().LinkMeterLines());
    f.w->BtnMeterLength->click();
    QCOMPARE(f.Main().ShowMeter(), smLength);
    QVERIFY(!f.w->BtnMeterAmplitude->isChecked());
    QVERIFY(f.w->BtnMeterLength->isChecked());
    f.w->BtnMeterLength->click();
    QCOMPARE(f.Din().ShowMeter(), smNone);
    QVERIFY(!f.w->BtnLinkLines->isEnabled());
    // The filter flips in all frames; HR/RR labels cycle and are kept in ecg.ini.
    f.w->BtnFilter->click();
    QVERIFY(!f.Main().Filtered() && !f.Din().Filtered() && !f.Long().Filtered());
    QVERIFY(!f.w->BtnFilter->isChecked());
    for (TShowCSS_RR next : {sRR, sCSS, sNone}) {
      f.w->BtnShowCSS_RR->click();
      QCOMPARE(f.Long().ShowCSS_RR(), next);
      QCOMPARE(ReadProfileInt(EcgIniPath(), "Options", "ShowCSS_RR", -1), int(next));
    }
  }

  // F1 F1 within 5 s: one print and the warning; F1 F3: two; F1, the timer fired, F1: two. A print that
  // failed sent no job: the retry prints (each failure told by the preview), no warning.
  void printGuard_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("printerFails");
    QTest::addColumn<int>("prints");
    QTest::addColumn<int>("warnings");
    QTest::newRow("F1 F1") << QList<int>{1, 1} << false << 1 << 1;
    QTest::newRow("F1 F3") << QList<int>{1, 2} << false << 2 << 0;
    QTest::newRow("F1 timer F1") << QList<int>{1, 0, 1} << false << 2 << 0;
    QTest::newRow("F3 F1 F3") << QList<int>{2, 1, 2} << false << 3 << 0;
    QTest::newRow("F1 F1, no printer") << QList<int>{1, 1} << true << 2 << 0;
    QTest::newRow("F3 F3, no printer") << QList<int>{2, 2} << true << 2 << 0;
  }
  void printGuard() {
    QFETCH(QList<int>, keys);
    QFETCH(bool, printerFails);
    QFETCH(int, prints);
    QFETCH(int, warnings);
    Fixture f;
    if (printerFails) f.printer->answer = PrintStatus::NoPrinter;
    const int failures = printerFails ? prints : 0;
    for (int i = 0; i < warnings + failures; ++i) f.boxes.Answer(BoxResult::Ok);
    for (int k : keys) {
      if (k == 1) QTest::keyClick(f.w.get(), Qt::Key_F1);
      else if (k == 2) QTest::keyClick(f.w.get(), Qt::Key_F3);
      else f.w->ProtocolTimerTimer();
    }
    QCOMPARE(f.printer->titles.size(), prints);
    QCOMPARE(f.printer->titles.value(0), QStringLiteral("Велтрум-12. ЭКГ"));
    QCOMPARE(int(f.boxes.texts().count(QStringLiteral("Протокол уже отправлен на печать!"))), warnings);
    QCOMPARE(int(f.boxes.texts().count(PrintStatusText(PrintStatus::NoPrinter))), failures);
    QCOMPARE(f.boxes.pending(), 0);
    QVERIFY(f.w->ProtocolTimer->isSingleShot());
    QCOMPARE(f.w->ProtocolTimer->interval(), 5000);
    QCOMPARE(f.preview->PrintKind, std::uint8_t{1});
  }

  // The layout's ECG in the preview; a layout with nothing to print opens it cleared (mended).
  void printECG_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("recordings");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mask");
    QTest::newRow("layout page") << 0 << false << 0 << int(kLeadIIMask);
    QTest::newRow("twelve leads") << 1 << false << 2 << int(kAllLeadsMask);
    QTest::newRow("six leads") << 2 << false << 2 << int(kLimbLeadsMask);
    QTest::newRow("test") << 5 << true << 5 << int(kLeadIIMask);
    QTest::newRow("long lead") << 7 << true << 6 << int(kLeadIIMask);
    QTest::newRow("comparison") << 6 << false << -1 << 0;
    QTest::newRow("no test") << 5 << false << -1 << 0;
  }
  void printECG() {
    QFETCH(int, mode);
    QFETCH(bool, recordings);
    QFETCH(int, kind);
    QFETCH(int, mask);
    Fixture f(12, recordings);
    if (!recordings) f.db.Pacient().SetAdditLeadsType(0);
    f.w->SetECGWork(mode);
    QCOMPARE(f.w->ECGWork(), mode);
    f.preview->Prepare(kReportWithConclusion, true, false, kLeadIIMask);  // what an earlier print left
    CloseWhenShown(f.preview.get());
    f.w->BtnPrintECGClick();
    if (kind < 0) {
      QVERIFY(f.preview->Cleared());
      QCOMPARE(f.preview->Document().ItemCount(), 0);
    } else {
      QVERIFY(!f.preview->Cleared());
      QCOMPARE(int(f.preview->PrintKind), kind);
      QCOMPARE(int(f.preview->PrintLeadMask), mask);
      QVERIFY(f.preview->Document().ItemCount() > 0);
    }
    QVERIFY(f.printer->titles.isEmpty());
  }

  // The conclusion tab's report: the table on the table tab, the doctor's conclusion on its tab.
  void printDecision_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("doctor");
    QTest::newRow("computer") << int(tabComputer) << 3 << false;
    QTest::newRow("doctor") << int(tabDoctor) << 3 << true;
    QTest::newRow("table") << int(tabTable) << 4 << false;
  }
  void printDecision() {
    QFETCH(int, tab);
    QFETCH(int, kind);
    QFETCH(bool, doctor);
    Fixture f;
    const std::string rtf = "{\\rtf1 Zakl\\par}";
    f.db.Pacient().DoctorDecision().assign(rtf.begin(), rtf.end());
    f.w->TabDecision->setTabEnabled(tabDoctor, true);
    f.w->TabDecision->setCurrentIndex(tab);
    CloseWhenShown(f.preview.get());
    f.w->BtnPrintDecision->click();
    QCOMPARE(int(f.preview->PrintKind), kind);
    if (kind == 3) QCOMPARE(f.preview->PrintDoctorDecision, doctor);  // the table has no conclusion to choose
    QCOMPARE(int(f.preview->PrintLeadMask), 0);
  }

  void developerMenu() {
    Fixture f;
    FakeDumps dumps;
    int logs = 0;
    f.w->DeveloperDumps = &dumps;
    f.w->ShowDebugLog = [&logs] { ++logs; };
    QStringList items;
    for (QAction* a : f.w->DebugMenu->actions()) {
      items << a->text();
      a->trigger();
    }
    QCOMPARE(items, QStringList({QStringLiteral("Таблица параметров"), QStringLiteral("Таблица фильтрации"),
                                 QStringLiteral("Углы изолинии"), QStringLiteral("Отказы распознавания"),
                                 QStringLiteral("Результаты распознавания (Pa_)"), QStringLiteral("Таблица зубцов Р"),
                                 QStringLiteral("Таблица блокированных Р"), QStringLiteral("ЭКГ"),
                                 QStringLiteral("окно отлад. инф.")}));
    f.w->BtnDOTECG->click();
    QCOMPARE(dumps.calls, QStringList({QStringLiteral("params"), QStringLiteral("table 1"), QStringLiteral("table 2"),
                                       QStringLiteral("table 3"), QStringLiteral("table 4"), QStringLiteral("table 5"),
                                       QStringLiteral("table 6"), QStringLiteral("listing"), QStringLiteral("listing")}));
    QCOMPARE(logs, 1);
  }

  // The export folder keeps its sub-folders and loses its old "*.dta"; the program gets the folder and its
  // answer becomes the doctor's conclusion.
  void consultation() {
    Fixture f;
    const fs::path tele = f.Dir() / "tele";
    fs::create_directories(tele / "keep");
    WriteText(tele / "old.dta", "x");
    WriteText(tele / "note.txt", "x");
    WriteText(f.Dir() / "Travon.dta", "[Settings]\r\nFIO=A\r\n");
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251 {\\fonttbl{\\f0 Arial;}}\\f0 Zakl\\par}";
    WriteScript(f.root / "program" / "Travon.exe",
                "ls \"$1\" > \"$1/../listing.txt\"\necho \"$#\" >> \"$1/../listing.txt\"\nprintf '%s' '" + rtf +
                    "' > \"$1/d1.dta\"\n");
    f.boxes.Answer(BoxResult::Yes);
    f.w->BtnConsultClick();
    const std::string listing = ReadText(f.Dir() / "listing.txt");
    QVERIFY2(listing.find("dan.dta") != std::string::npos, listing.c_str());
    QVERIFY(listing.find("Travon1.dta") != std::string::npos);
    QVERIFY(listing.find("old.dta") == std::string::npos);
    QVERIFY(listing.find("note.txt") != std::string::npos);
    QVERIFY(listing.find("keep") != std::string::npos);
    QVERIFY(listing.find("\n1\n") != std::string::npos);  // one argument
    const std::vector<std::uint8_t>& d = f.db.Pacient().DoctorDecision();
    QCOMPARE(std::string(d.begin(), d.end()), rtf);
    QVERIFY(f.w->TabDecision->isTabEnabled(tabDoctor));
    QCOMPARE(f.w->TabDecision->currentIndex(), int(tabDoctor));
    QVERIFY(f.w->rvProtocol->toPlainText().contains(QStringLiteral("Zakl")));
  }

  // Another program stores into the examination (a second workstation, a tool) before the export or
  // while the consultation program runs: where the export would write over what that program stored (a
  // new examination in the slot, a conclusion of its own) nothing is written, byte for byte apart from the
  // export folder, and the refusal is told with the examination shown as stored now (the answer refused
  // over that program's conclusion stays in the window); a new name is no such change, and the answer is
  // stored with the name kept.
  void consultationAgainstAnotherProgram_data() {
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("told");  // empty: the answer stored
    const QString changed = "Исследование 3 изменено другой программой после того, как оно было открыто здесь.";
    const QString shown = " Показано исследование в том виде, в каком оно записано сейчас.";
    const QString answer = " Не сохранены изменения: заключение врача.";
    QTest::newRow("before, renamed") << false << "renamed" << "";
    QTest::newRow("before, a new examination in its slot") << false << "new" << changed + shown;
    QTest::newRow("while running, renamed") << true << "renamed" << "";
    QTest::newRow("while running, a new examination in its slot") << true << "new" << changed + answer + shown;
    QTest::newRow("while running, a conclusion of its own") << true << "conclusion" << changed + answer + shown;
  }
  void consultationAgainstAnotherProgram() {
    QFETCH(bool, whileRunning);
    QFETCH(QString, other);
    QFETCH(QString, told);
    Fixture f;
    const fs::path tele = f.Dir() / "tele";
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251 {\\fonttbl{\\f0 Arial;}}\\f0 Zakl\\par}";
    // The stand-in program says it has started and answers once the other program has stored.
    WriteScript(f.root / "program" / "Travon.exe",
                "touch \"$1/started\"\ni=0\nwhile [ ! -e \"$1/stored\" ] && [ $i -lt 400 ]; do sleep 0.05; "
                "i=$((i+1)); done\nprintf '%s' '" +
                    rtf + "' > \"$1/d1.dta\"\n");
    std::map<std::string, std::string> stored;
    pid_t running = -1;
    if (whileRunning) {
      running = test_support::Spawn([&] {
        if (!AppearsWithin20s(tele / "started")) return 99;
        const int s = StoreElsewhere(f.Dir(), other);
        // The folder as that program left it, for the comparison after the export.
        fs::copy(f.Dir(), f.root / "after other", fs::copy_options::recursive);
        WriteText(tele / "stored", "");
        return s;
      });
    } else {
      QCOMPARE(StoreElsewhere(f.Dir(), other), 0);
      fs::create_directories(tele);
      WriteText(tele / "stored", "");
      stored = FolderBytes(f.Dir(), {"tele"});
    }
    const std::size_t shownBefore = f.boxes.shown().size();
    f.boxes.Answer(BoxResult::Yes);
    if (!told.isEmpty()) f.boxes.Answer(BoxResult::Ok);
    f.w->BtnConsult->click();  // the button is hidden in every mode: no key reaches it
    if (whileRunning) {
      QCOMPARE(test_support::ExitCode(running), 0);
      stored = FolderBytes(f.root / "after other", {"tele"});
    }
    // The export folder aside (the export's own), the folder as the other program left it.
    if (!told.isEmpty()) QCOMPARE(ChangedFiles(stored, FolderBytes(f.Dir(), {"tele"})), std::set<std::string>{});
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(fs::exists(tele / "started"), whileRunning || told.isEmpty());
    TPacientInfo now;
    now.SetDBPath(f.Dir().string());
    now.SetPacientNum(kExam);
    const QString name = QString::fromStdString(codepage::Ansi1251ToUtf8(now.FIO()));
    if (told.isEmpty()) {
      QCOMPARE(f.boxes.shown().size(), shownBefore + 1);
      QCOMPARE(name, QStringLiteral("ПЕРЕИМЕНОВАН П.П."));
      QCOMPARE(std::string(now.DoctorDecision().begin(), now.DoctorDecision().end()), rtf);
      QVERIFY(f.w->TabDecision->isTabEnabled(tabDoctor));
      return;
    }
    QCOMPARE(f.boxes.shown().size(), shownBefore + 2);
    QCOMPARE(f.boxes.shown().back().kind, BoxKind::Warning);
    QCOMPARE(f.boxes.shown().back().text, told);
    QCOMPARE(f.w->LblFIO->text(), " " + name + " ");
    // The answer stays for another try, but never goes into another examination.
    QCOMPARE(f.w->PnlKept->Holds(), whileRunning && other == "conclusion");
  }

  // Without the program: the error, nothing read back.
  void consultationWithoutProgram() {
    Fixture f;
    fs::create_directories(f.Dir() / "tele");
    WriteText(f.Dir() / "tele" / "d1.dta", "{\\rtf1 old\\par}");
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Ok);
    f.w->BtnConsultClick();
    QVERIFY(f.db.Pacient().DoctorDecision().empty());
    QVERIFY(f.boxes.texts().last().startsWith(QStringLiteral("Не удалось запустить программу")));
    QVERIFY(!f.w->TabDecision->isTabEnabled(tabDoctor));
  }
};

QTEST_MAIN(EcgLayoutsTest)
#include "ecg_layouts_test.moc"
