// The print preview: what Prepare puts in the document for each kind and option, the option handlers and
// the show, the saved report's name and file (with its faults) and the note of its opening in the window
// the user is in, printing, the referral cards, and the tool's report kinds and cards on record 1 of the
// annotated set.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "archive/setup_keys.h"
#include "archive_folders.h"
#include "archive/veltrum_ecg_db.h"
#include "external_programs.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "recording_message_boxes.h"
#include "tests/archive/file_faults.h"
#include "tests/support/shared_records.h"
#include "ui/document/rtf_writer.h"
#include "ui/trace/ecg_view.h"
#include "ui/windows/print/appointment_cards.h"
#include "ui/windows/print/document_opener.h"
#include "ui/windows/print/print_appointment_cards.h"
#include "ui/windows/print/print_options.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/print/print_preview_view.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using veltrum::ui::testing::HasKeyboard;
using veltrum::ui::testing::RecordingMessageBoxes;
using veltrum::ui::testing::WhenModalShown;

namespace fs = std::filesystem;

namespace {

// A printer of 600 dpi that records its jobs and answers with a chosen status.
class RecordingPrinter : public PrintService {
 public:
  // The document comes by reference and may be composed anew later, so its item count and texts
  // are taken at the moment of printing.
  struct Job {
    PrintJob job;
    int items = 0;
    QStringList texts;
  };
  PrintStatus Print(const RichDocument& doc, const StyleSheet&, const PrintJob& job) override {
    jobs.push_back({job, doc.ItemCount(), doc.ItemTexts()});
    return answer;
  }
  PrinterMetrics Metrics(PageOrientation o) const override {
    // A page side in dots: 297 mm / 25.4 * 600 rounds to 7016 in portrait, 210 mm to 4961 in
    // landscape.
    return {600, 600, qRound((o == PageOrientation::Portrait ? 297 : 210) / 25.4 * 600), true};
  }
  std::vector<Job> jobs;
  PrintStatus answer = PrintStatus::Printed;
};

// Takes the place of the desktop: notes each file it is handed and answers as the test chose, so
// no program is started.
class RecordingOpener : public TDocumentOpener {
 public:
  bool Open(const QString& file) override {
    opened << file;
    return answer;
  }
  QStringList opened;
  bool answer = true;  ///< false: no program of the desktop took it
};

// The current examination of a new archive of 12: examination 12 of 14 December 2026, its name and
// channels per row as asked, one conclusion line; the program's folder beside the archive.
struct Bench {
  veltrum::ui::testing::TempRoot root;
  // Built from `root`, so it has to be declared after it. The folder is not created here; a save
  // has to make it.
  fs::path programDir = root / "program";
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  RecordingPrinter* printer = nullptr;
  RecordingOpener opener;
  // Declared last because the window is given the database, the boxes and the opener above and
  // must go before them.
  std::unique_ptr<TFPrintPreview> w;

  explicit Bench(int channelsPerRow = 12, const char* fio = "Петров") {
    if (!veltrum::ui::testing::MakeTestArchive(root / "archive", 12)) qFatal("no archive");
    db.SetDBPath((root / "archive").string());
    TPacientInfo& p = db.Pacient();
    p.SetAutoLoadInfo(false);
    p.SetPacientNum(12);
    p.SetInputDate(EncodeDate(2026, 12, 14));
    // The core keeps the name and the conclusion lines in code page 1251, while the test's
    // literals are UTF-8.
    p.SetFIO(codepage::Utf8ToAnsi1251(fio));
    // The settings are edited in a local copy, so they have to be set back to take effect.
    Otved o = p.OO();
    o.Strok1 = static_cast<std::int16_t>(channelsPerRow);
    p.SetOO(o);
    db.DMain = {{codepage::Utf8ToAnsi1251("Ритм синусовый"), 1}};
    w = std::make_unique<TFPrintPreview>(db, boxes, programDir.string());
    auto service = std::make_unique<RecordingPrinter>();
    // The window owns the printer from here on. This raw pointer is for reading the jobs and is
    // good only while the window keeps this service; a test that sets another one must not use it.
    printer = service.get();
    w->SetPrintService(std::move(service));
    w->SetDocumentOpener(&opener);
  }
  ~Bench() { w.reset(); }
  QString Text() const { return w->Document().ItemTexts().join(QLatin1Char('\n')); }
};

// Gives -1 when there is no picture, so a search that begins one item further on covers the whole
// document.
int LastPictureIndex(const RichDocument& doc) {
  int last = -1;
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (std::holds_alternative<Picture>(doc.Items()[static_cast<std::size_t>(i)])) last = i;
  return last;
}

// True when an item after the last ECG picture starts a new page.
bool BreakAfterPictures(const RichDocument& doc) {
  // Looks at paragraphs alone: an item of another type is passed over, whatever it does to the
  // page.
  for (int i = LastPictureIndex(doc) + 1; i < doc.ItemCount(); ++i)
    if (const auto* p = std::get_if<Paragraph>(&doc.Items()[static_cast<std::size_t>(i)]); p && p->pageBreakBefore)
      return true;
  return false;
}

// The document must have at least one item, as back() is taken unchecked. When the last item is
// not a paragraph the result is an empty string, which matches no signature line.
QString LastParagraph(const RichDocument& doc) {
  const auto* p = std::get_if<Paragraph>(&doc.Items().back());
  return p ? p->PlainText() : QString();
}

// Returns at most `n` bytes; a shorter file gives what it has, and one that cannot be opened gives
// an empty string, since gcount() is then 0.
std::string FileHead(const fs::path& f, std::size_t n) {
  std::ifstream in(f, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

// Lead numbers down the left column of a two-column page: 1 to 3, then 7 to 9.
const std::vector<int> kTwoColumnsLeft{1, 2, 3, 7, 8, 9};

}  // namespace

class PrintPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test and each data row, failed ones too. Setting key 9 outlives a Bench, so a
  // test that turned it on would otherwise change the speed in the next.
  void cleanup() { SetKeyByIndex(9, 0); }

  void prepare_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("speed25");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("album");
    // Eight rows for each report kind: two speeds, two channel counts, album on and off.
    for (int kind = 0; kind < kReportKindCount; ++kind)
      for (const bool speed25 : {true, false})
        for (const int channels : {12, 6})
          for (const bool album : {false, true})
            QTest::addRow("kind %d, %s mm/s, %d channels%s", kind, speed25 ? "25" : "50", channels, album ? ", album" : "")
                << kind << speed25 << channels << album;
  }
  // One pass over the rules that tie the kind, speed, channels per row and album to the pages, the
  // signature, the state of the panel and the orientation. The expected values are worked out from
  // the row rather than listed in it.
  void prepare() {
    QFETCH(int, kind);
    QFETCH(bool, speed25);
    QFETCH(int, channels);
    QFETCH(bool, album);
    Bench b(channels);
    b.w->cbAlbum->setChecked(album);
    // Bit n stands for lead n, bit 0 being unused. Of the kinds tested, kind 2 must follow the
    // mask; kinds 5 and 6 show leads 1, 2, 3 in spite of it.
    constexpr std::uint16_t kMask = (1 << 1) | (1 << 2) | (1 << 6);  // I, II, aVF
    b.w->Prepare(static_cast<std::uint8_t>(kind), speed25, false, kMask);
    const ComposedReport& r = b.w->Report();
    const bool twoColumns = speed25 || album;  // the album prints at 25 mm/s, in landscape
    std::vector<std::vector<int>> strips;
    if (kind == 0 || kind == 1) {
      QVERIFY(r.ecgPages.size() >= 2);
      const EcgPageInfo& first = r.ecgPages.front();
      // The width of the first page in samples: 1400 for the album's landscape page, 1000 for two
      // columns at 25 mm/s in portrait, 2000 for one column at 50 mm/s.
      QCOMPARE(first.samples, album ? 1400 : twoColumns ? 1000 : 2000);
      if (twoColumns) QCOMPARE(first.leads[0], kTwoColumnsLeft);
      else QVERIFY(first.leads[1].empty() && first.leads[0].front() == 1);
      // A strip is recognised as a later page with a single lead in the left column and none in
      // the right. The first page is left out, since it holds the main ECG.
      for (std::size_t i = 1; i < r.ecgPages.size(); ++i)
        if (r.ecgPages[i].leads[0].size() == 1 && r.ecgPages[i].leads[1].empty()) strips.push_back(r.ecgPages[i].leads[0]);
      // Twelve channels per row give one strip, of lead 2; six give two, of leads 2 and 5.
      const std::vector<std::vector<int>> want =
          channels == 12 ? std::vector<std::vector<int>>{{2}} : std::vector<std::vector<int>>{{2}, {5}};
      QCOMPARE(strips, want);
    } else if (kind == 2) {
      QCOMPARE(r.ecgPages.size(), std::size_t{1});
      QCOMPARE(r.ecgPages[0].leads[0], (std::vector<int>{1, 2, 6}));
      QVERIFY(r.ecgPages[0].leads[1].empty());
    } else if (kind == 3 || kind == 4) {
      QVERIFY(r.ecgPages.empty());
    } else {
      QCOMPARE(r.ecgPages.size(), std::size_t{1});
      QCOMPARE(r.ecgPages[0].leads[0], (std::vector<int>{1, 2, 3}));
    }
    const bool signature = (kind == 1 || kind == 3) && !album;
    // Compares two truth values, so a signature that appears where it should not fails just as a
    // missing one does. The text check after it also catches one that is not the last paragraph.
    QCOMPARE(LastParagraph(r.doc) == QString::fromUtf8(kSignatureLine), signature);
    QCOMPARE(b.Text().contains(QStringLiteral("Подпись врача")), signature);
    // The groups of the kind; the album holds the orientation, the speed, the gain and the conclusion
    // position, and the speed shown is the one printed.
    QCOMPARE(b.w->GrSpeed->isVisibleTo(b.w.get()), kind != 3 && kind != 4);
    // Also true for kinds 3 and 4, which have no ECG pages: their orientation and gain stay open
    // to choice, and just kinds 5 and 6 lock them.
    const bool ecgLayout = kind != 5 && kind != 6;
    QCOMPARE(b.w->GrPageOrientation->isEnabled(), ecgLayout && !album);
    QCOMPARE(b.w->GrSpeed->isEnabled(), ecgLayout && !album);
    QCOMPARE(b.w->GrScale->isEnabled(), ecgLayout && !album);
    QCOMPARE(b.w->GrDecisionPos->isEnabled(), kind == 1 && !album);
    // Item 0 is 25 mm/s. With the album on, the panel must show it even when the row asked for 50.
    QCOMPARE(b.w->GrSpeed->ItemIndex(), twoColumns ? 0 : 1);
    // Kinds 5 and 6 set the printer, which keeps the orientation.
    const PageOrientation want = kind == 5   ? PageOrientation::Portrait
                                 : kind == 6 ? PageOrientation::Landscape
                                 : album     ? PageOrientation::Landscape
                                             : PageOrientation::Portrait;
    QCOMPARE(r.orientation, want);
    QCOMPARE(b.w->Orientation(), want);
    QCOMPARE(b.w->GrPageOrientation->ItemIndex(), want == PageOrientation::Landscape ? 1 : 0);
    QCOMPARE(b.w->PageCount() >= 1, true);
  }

  void testAndLongRecordingPages() {
    Bench b;
    TPacientInfo& p = b.db.Pacient();
    p.SetLongLeadType(2);  // nine rows of a long recording
    // Rows and samples count from 1. Only 1250 samples are filled in each row, while the test
    // ECG's page below still spans 2000.
    for (int r = 1; r <= 3; ++r)
      for (int i = 1; i <= 1250; ++i) p.FTestECG()[r][i] = static_cast<std::int16_t>(r * 10);
    b.w->Prepare(kReportLongLead, true, false, kAllLeadsMask);
    QCOMPARE(b.w->Report().ecgPages.at(0).leads[0], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(b.w->Orientation(), PageOrientation::Landscape);
    // Portrait has to come back by itself here: the kind before it left the printer in landscape.
    b.w->Prepare(kReportTestEcg, true, false, kAllLeadsMask);
    QCOMPARE(b.w->Report().ecgPages.at(0).leads[0], (std::vector<int>{1, 2, 3}));
    QCOMPARE(b.w->Report().ecgPages.at(0).samples, 2000);
    QCOMPARE(b.w->Orientation(), PageOrientation::Portrait);
    // The printer keeps what kind 6 set for the next report.
    b.w->Prepare(kReportLongLead, true, false, kAllLeadsMask);
    // A new window gives this kind in portrait, so landscape here can only come from the report
    // before.
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    QCOMPARE(b.w->Report().orientation, PageOrientation::Landscape);
  }

  // The album needs the conclusion on a page of its own, so checking it overrides an earlier
  // choice not to print the conclusion, and unchecking it does not bring that choice back.
  void notPrintedThenAlbumPutsTheConclusionOnTheNextPage() {
    Bench b;
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    QVERIFY(b.Text().contains(QStringLiteral("Ритм синусовый")));
    QVERIFY(!BreakAfterPictures(b.w->Document()));
    // Item 2 is "не печатать"; item 1 puts the conclusion on the next page and item 0 right after
    // the ECG.
    b.w->GrDecisionPos->Button(2)->click();
    QVERIFY(b.w->DecisionNotPrinted);
    QVERIFY(!b.Text().contains(QStringLiteral("Ритм синусовый")));
    // click() acts as the user does and runs the handler, which composes the report again before
    // the checks below.
    b.w->cbAlbum->click();
    QVERIFY(b.w->DecisionOnNextPage && !b.w->DecisionNotPrinted);
    QCOMPARE(b.w->GrDecisionPos->ItemIndex(), 1);
    QVERIFY(!b.w->GrDecisionPos->isEnabled());
    QVERIFY(b.Text().contains(QStringLiteral("Ритм синусовый")));
    QVERIFY(BreakAfterPictures(b.w->Document()));
    QCOMPARE(b.w->Orientation(), PageOrientation::Landscape);
    // Unchecked: portrait again, the conclusion right after the ECG, both groups free.
    b.w->cbAlbum->click();
    QCOMPARE(b.w->Orientation(), PageOrientation::Portrait);
    QCOMPARE(b.w->Report().orientation, PageOrientation::Portrait);
    QCOMPARE(b.w->GrPageOrientation->ItemIndex(), 0);
    QVERIFY(b.w->GrPageOrientation->isEnabled() && b.w->GrDecisionPos->isEnabled());
    // Back to item 0, not to the item 2 chosen before the album.
    QCOMPARE(b.w->GrDecisionPos->ItemIndex(), 0);
    QVERIFY(!BreakAfterPictures(b.w->Document()));
    // The signature line, which the album leaves out, is back at the end.
    QVERIFY(LastParagraph(b.w->Document()) == QString::fromUtf8(kSignatureLine));
  }

  // "Для альбома" forces landscape, 25 mm/s, gain 0 and the conclusion on the next page: the panel shows
  // those values, disabled, whether the album was checked before the window was shown or after, with
  // setting key 9 (50 mm/s) on or off; unchecked, the options are free again.
  void albumPanelAgreesWithThePages_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("key9");
    QTest::addColumn<bool>("checkedBeforeShow");
    for (const int kind : {kReportEcg, kReportWithConclusion})
      for (const bool key9 : {false, true})
        for (const bool before : {false, true})
          QTest::addRow("kind %d, key 9 %s, checked %s showing", kind, key9 ? "on" : "off", before ? "before" : "after")
              << kind << key9 << before;
  }
  void albumPanelAgreesWithThePages() {
    QFETCH(int, kind);
    QFETCH(bool, key9);
    QFETCH(bool, checkedBeforeShow);
    // Set before the window is shown, because the showing reads the key; cleanup() turns it off
    // again.
    SetKeyByIndex(9, key9 ? 1 : 0);
    Bench b;
    // The speed asked for agrees with the key: with key 9 on, `speed25` is false.
    b.w->Prepare(static_cast<std::uint8_t>(kind), !key9, false, kAllLeadsMask);
    if (checkedBeforeShow) {
      // Gain item 2 is chosen first, so the 0 expected below proves that the album resets it. The
      // window is then hidden, prepared and shown again, and the album has to outlast that second
      // showing.
      b.w->show();  // a first showing, then the album, then the next showing
      QTest::mouseClick(b.w->GrScale->Button(2), Qt::LeftButton);
      QTest::mouseClick(b.w->cbAlbum, Qt::LeftButton);
      b.w->hide();
      b.w->Prepare(static_cast<std::uint8_t>(kind), !key9, false, kAllLeadsMask);
      b.w->show();
    } else {
      b.w->show();
      // 50 mm/s is chosen just before the album, so the panel has to change to 25 by itself.
      QTest::mouseClick(b.w->GrSpeed->Button(1), Qt::LeftButton);
      QTest::mouseClick(b.w->cbAlbum, Qt::LeftButton);
    }
    QVERIFY(b.w->cbAlbum->isChecked());
    const ComposedReport& r = b.w->Report();
    QCOMPARE(r.orientation, PageOrientation::Landscape);
    QCOMPARE(b.w->GrPageOrientation->ItemIndex(), 1);
    QCOMPARE(r.ecgPages.front().samples, 1400);  // two columns at 25 mm/s across a landscape page
    QCOMPARE(b.w->GrSpeed->ItemIndex(), 0);
    QCOMPARE(b.w->GrScale->ItemIndex(), 0);
    QCOMPARE(b.w->PrintScaleIndex, 0);
    // Kind 0 has no conclusion to move, so no page break follows its pictures, though the panel
    // shows item 1 for both kinds.
    QCOMPARE(BreakAfterPictures(r.doc), kind == kReportWithConclusion);
    QCOMPARE(b.w->GrDecisionPos->ItemIndex(), 1);
    for (const TRadioGroup* g : {b.w->GrPageOrientation, b.w->GrSpeed, b.w->GrScale, b.w->GrDecisionPos})
      QVERIFY2(!g->isEnabled(), qPrintable(g->title()));

    // The same click turns the album off; what it forced must be gone from both the pages and the
    // panel.
    QTest::mouseClick(b.w->cbAlbum, Qt::LeftButton);
    QCOMPARE(b.w->Report().orientation, PageOrientation::Portrait);
    QVERIFY(b.w->GrPageOrientation->isEnabled() && b.w->GrSpeed->isEnabled() && b.w->GrScale->isEnabled());
    QCOMPARE(b.w->GrDecisionPos->isEnabled(), kind == kReportWithConclusion);
    QCOMPARE(b.w->GrDecisionPos->ItemIndex(), 0);
    QVERIFY(!BreakAfterPictures(b.w->Report().doc));
    // The speed left after the album depends on the row, so it is read from the panel: what
    // matters is that the page agrees, 1000 samples for item 0 and 2000 for item 1.
    QCOMPARE(b.w->Report().ecgPages.front().samples, b.w->GrSpeed->ItemIndex() == 0 ? 1000 : 2000);
  }

  // Each click has to store its option and compose the report at once, without another call of
  // Prepare from the test. The options add up: by the end all six are in force together.
  void optionHandlersPrepareAgain() {
    Bench b;
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    b.w->GrSpeed->Button(1)->click();
    QVERIFY(!b.w->PrintSpeed25);
    QCOMPARE(b.w->Report().ecgPages.front().samples, 2000);
    b.w->GrPageOrientation->Button(1)->click();
    QCOMPARE(b.w->Report().orientation, PageOrientation::Landscape);
    b.w->GrScale->Button(2)->click();
    QCOMPARE(b.w->PrintScaleIndex, 2);
    b.w->rgCSS_RR->Button(2)->click();
    QCOMPARE(int{b.w->PrintHrRrMode}, 2);
    // Item 1 is "Выключен", so the print goes without the filter.
    b.w->rgFilter->Button(1)->click();
    QVERIFY(!b.w->PrintFiltered);
    b.w->GrDecisionPos->Button(1)->click();
    QVERIFY(b.w->DecisionOnNextPage && BreakAfterPictures(b.w->Document()));
    QCOMPARE(int{b.w->PrintKind}, 1);  // the stored arguments were used again
  }

  // At each showing the window takes its options anew from outside: the speed from setting key 9,
  // the RR mode and the filter from the work window's ECG view, and the choice of conclusion from
  // the tab in front. These win over the arguments Prepare was given.
  void showTakesTheKeyTheViewAndTheTabs() {
    Bench b;
    TFrECGView view;
    // Both differ from what the panel's first items stand for, so items left at 0 would be
    // noticed: sRR must become item 1 of the RR group, and the filter switched off item 1 of the
    // filter group.
    view.SetShowCSS_RR(sRR);
    view.SetFiltered(false);
    QTabBar tabs;  // as the work window's conclusion tabs
    tabs.addTab(QStringLiteral("computer"));
    tabs.addTab(QStringLiteral("doctor"));
    b.w->SetWorkView({&view, &tabs});
    // Returns 0 when the key was set, so a setting that failed is not mistaken for a wrong speed.
    QCOMPARE(SetKeyByIndex(9, 1), 0);
    b.w->Prepare(kReportWithConclusion, true, true, kAllLeadsMask);
    // Called directly, so the show's logic runs without putting the window on the screen.
    b.w->FormShow();
    QVERIFY(!b.w->PrintSpeed25);  // key 9: 50 mm/s though 25 was asked
    QCOMPARE(b.w->GrSpeed->ItemIndex(), 1);
    QCOMPARE(b.w->Report().ecgPages.front().samples, 2000);
    QCOMPARE(int{b.w->PrintHrRrMode}, 1);
    QCOMPARE(b.w->rgCSS_RR->ItemIndex(), 1);
    QVERIFY(!b.w->PrintFiltered);
    QCOMPARE(b.w->rgFilter->ItemIndex(), 1);
    // No doctor's conclusion: the computer's, the choice disabled at item 0.
    QVERIFY(!b.w->PrintDoctorDecision);
    QVERIFY(!b.w->GrSelectDecision->isEnabled());
    QCOMPARE(b.w->GrSelectDecision->ItemIndex(), 0);
    // With one, the tab shown decides.
    b.db.Pacient().DoctorDecision() = {'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'};
    // The conclusion stored above merely has to be there for the choice to be enabled; which of
    // the two is printed follows the tab, index 1 being the doctor's.
    tabs.setCurrentIndex(1);
    QCOMPARE(SetKeyByIndex(9, 0), 0);
    b.w->FormShow();
    QVERIFY(b.w->GrSelectDecision->isEnabled());
    QCOMPARE(b.w->GrSelectDecision->ItemIndex(), 1);
    QVERIFY(b.w->PrintDoctorDecision);
    QVERIFY(b.w->PrintSpeed25);
    QCOMPARE(b.w->Report().ecgPages.front().samples, 1000);
    // The doctor's conclusion is still stored, so this shows that the tab decides and not the mere
    // presence of the text.
    tabs.setCurrentIndex(0);
    b.w->FormShow();
    QVERIFY(!b.w->PrintDoctorDecision);
  }

  // Unlike the speed and the filter, these two options have no source outside the window, so a
  // choice made at one showing must not carry over to the next, where a conclusion could be left
  // out unnoticed.
  void showResetsTheConclusionPositionAndTheGain() {
    Bench b;
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    b.w->GrDecisionPos->Button(2)->click();
    b.w->GrScale->Button(1)->click();
    b.w->FormShow();
    QVERIFY(!b.w->DecisionNotPrinted && !b.w->DecisionOnNextPage);
    QCOMPARE(b.w->GrDecisionPos->ItemIndex(), 0);
    QCOMPARE(b.w->PrintScaleIndex, 0);
    // The report itself was composed again, not just the panel reset: the conclusion left out
    // before is back.
    QVERIFY(b.Text().contains(QStringLiteral("Ритм синусовый")));
  }

  void pageNavigation() {
    Bench b;
    // Complexes of 4 mV at 50 mm/s: two ECG pages, then the strip and the report on a third.
    tarr t{};
    // A pulse of 20 samples with the value 400 in every 250, from sample 100: 100 to 119, then 350
    // to 369 and so on. Leads and samples count from 1.
    for (int l = 1; l <= 12; ++l)
      for (int i = 1; i <= 2700; ++i) t[l][i] = static_cast<std::int16_t>(i % 250 >= 100 && i % 250 < 120 ? 400 : 0);
    b.db.Pacient().SetT_With_Filter(t);
    b.w->Prepare(kReportWithConclusion, false, false, kAllLeadsMask);
    QCOMPARE(b.w->PageCount(), 3);
    QCOMPARE(b.w->LblPageNum->text(), QStringLiteral("Страница 1 из 3"));
    // On page 1 there is nothing before, so just the next button is enabled.
    QVERIFY(!b.w->BtnPrevPage->isEnabled() && b.w->BtnNextPage->isEnabled());
    b.w->BtnNextPage->click();
    QCOMPARE(b.w->LblPageNum->text(), QStringLiteral("Страница 2 из 3"));
    QVERIFY(b.w->BtnPrevPage->isEnabled() && b.w->BtnNextPage->isEnabled());
    b.w->BtnNextPage->click();
    b.w->BtnNextPage->click();  // already on the last page
    // The button is disabled on the last page, and Qt ignores click() on a disabled button, so the
    // number stays at 3.
    QCOMPARE(b.w->CurrentPage(), 3);
    QVERIFY(b.w->BtnPrevPage->isEnabled() && !b.w->BtnNextPage->isEnabled());
    b.w->BtnPrevPage->click();
    QCOMPARE(b.w->LblPageNum->text(), QStringLiteral("Страница 2 из 3"));
    // A new preparation starts at page 1.
    b.w->_Reprepare();
    QCOMPARE(b.w->CurrentPage(), 1);
  }

  void previewShowsTheWholePage() {
    // A view without width, as before the first layout, gives scale 0 instead of a negative or
    // meaningless one.
    QCOMPARE(FullPageScale(QSizeF(4960, 7016), QSize(0, 100)), 0.0);
    const double s = FullPageScale(QSizeF(4960, 7016), QSize(800, 600));
    // An A4 page in a view of 800 by 600 is limited by the height: it takes 600 less the margin
    // and border at both ends. At 4960 : 7016 its width is then below 425, well inside the 800.
    const QRect page = PageRect(QSizeF(4960, 7016), s);
    QVERIFY(page.bottom() + kPreviewMargin + kPreviewPageBorder <= 600);
    QCOMPARE(page.height(), 600 - 2 * (kPreviewMargin + kPreviewPageBorder));
    QVERIFY(page.width() < 800);
  }

  void savedNames_data() {
    QTest::addColumn<QString>("fio");
    QTest::addColumn<bool>("album");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // The album leaves the patient's name out of the file name as well as off the page.
    QTest::newRow("album") << "Петров" << true << 0 << "№12 14.12.2026 макет.rtf";
    QTest::newRow("name") << "Петров" << false << 1 << "№12 Петров 14.12.2026 макет+заключение.rtf";
    QTest::newRow("slash in the name") << "А/Б" << false << 2 << "№12 А_Б 14.12.2026 ЭКГ.rtf";
    // Nine characters, the tab among them, each become one underscore, so the ten letters stay
    // apart.
    QTest::newRow("every unsafe character") << "a\\b:c*d?e\"f<g>h|i\tj" << false << 3
                                            << "№12 a_b_c_d_e_f_g_h_i_j 14.12.2026 заключение.rtf";
    // Only the slash is replaced: the name can no longer lead to another folder, and the dots are
    // kept.
    QTest::newRow("dots stay") << "../x" << false << 4 << "№12 .._x 14.12.2026 таблица.rtf";
    QTest::newRow("test") << "" << true << 5 << "№12 14.12.2026 проба.rtf";
    QTest::newRow("long") << "" << true << 6 << "№12 14.12.2026 длительное.rtf";
  }
  void savedNames() {
    QFETCH(QString, fio);
    QFETCH(bool, album);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(SavedReportFileName(12, fio, album, EncodeDate(2026, 12, 14), kind), name);
  }

  void saveWritesTheRtfAndAsks_data() {
    QTest::addColumn<bool>("album");
    QTest::addColumn<QString>("fio");
    QTest::addColumn<bool>("open");
    QTest::newRow("album, not opened") << true << "А/Б" << false;
    QTest::newRow("portrait, opened") << false << "А/Б" << true;
  }
  void saveWritesTheRtfAndAsks() {
    QFETCH(bool, album);
    QFETCH(QString, fio);
    QFETCH(bool, open);
    // The temporary byte array lives until the constructor returns, and the constructor converts
    // the name, so no pointer into it is kept.
    Bench b(12, fio.toUtf8().constData());
    b.w->cbAlbum->setChecked(album);
    b.w->Prepare(kReportEcg, true, false, kAllLeadsMask);
    // Queued before the save, because the fake box answers from its queue the moment it is shown.
    b.boxes.Answer(open ? BoxResult::Yes : BoxResult::No);
    const auto saved = b.w->BtnSaveDecisionClick();
    QVERIFY(saved.has_value());
    // The save has to create both the program's folder and "Decision" in it, as Bench makes
    // neither.
    const fs::path want = b.programDir / "Decision" /
                          (album ? "№12 14.12.2026 макет.rtf" : "№12 А_Б 14.12.2026 макет.rtf");
    QCOMPARE(QString::fromStdString(saved->string()), QString::fromStdString(want.string()));
    QVERIFY(fs::is_regular_file(want));
    // The page set-up stands near the start of an RTF file, so the first 4096 bytes are enough to
    // find the orientation.
    const std::string head = FileHead(want, 4096);
    QVERIFY(head.starts_with("{\\rtf1"));
    QVERIFY(head.find(RtfPageSetupWords(album ? PageOrientation::Landscape : PageOrientation::Portrait)) !=
            std::string::npos);
    QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("Файл <") + QString::fromStdString(want.string()) +
                                          QStringLiteral("> записан. Открыть его в Word'е?")});
    QCOMPARE(b.boxes.shown().at(0).buttons, BoxButtons::YesNo);
    // "Да" hands over the very path that was written; after "Нет" the opener must not be called at
    // all.
    QCOMPARE(b.opener.opened, open ? QStringList{QString::fromStdString(want.string())} : QStringList{});
  }

  // While the word processor starts, the window the user is in says so, as the screen shows it: the
  // preview when the save was its "Сохранить", the work window when it saved through the preview it never
  // shows ("Сохранить на диск"). The note is in front of that window's widgets, inside it, painted; the
  // other window shows none, and none shows when no program took the file. Hidden, the window's note is
  // gone, and it does not come back at the next showing.
  void theNoteShowsInTheWindowTheUserIsIn_data() {
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<bool>("programTakesIt");
    QTest::newRow("the preview's Сохранить") << true << true;
    QTest::newRow("the work window's Сохранить на диск") << false << true;
    QTest::newRow("the work window's, no program for the file") << false << false;
  }
  void theNoteShowsInTheWindowTheUserIsIn() {
    QFETCH(bool, fromPreview);
    QFETCH(bool, programTakesIt);
    Bench b;
    b.opener.answer = programTakesIt;
    Form work;  // the work window: the preview's owner, the user's field focused
    work.resize(900, 600);
    auto* field = new QLineEdit(&work);
    work.ShowNonModal();
    field->setFocus();
    QVERIFY(HasKeyboard(&work, field));
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    b.boxes.Answer(BoxResult::Yes);
    // Without a program a second box follows the question, and it needs an answer of its own.
    if (!programTakesIt) b.boxes.Answer(BoxResult::Ok);  // "Не найдена программа..."
    // Gathered while the windows are up and checked after they close, since a failing QVERIFY
    // inside a lambda would leave just the lambda.
    struct Seen {
      bool inFront = false, inside = false, painted = false, none = false, userHasKeys = false;
      QString text;
    };
    // Looks at the window that should have the note and at the one that should not. When the note
    // is missing or hidden the remaining fields stay false, so the checks on them fail.
    const auto look = [](QWidget* user, QWidget* other) {
      Seen s;
      s.none = OpeningNoteOf(other) == nullptr;
      s.userHasKeys = HasKeyboard(user);
      const QLabel* note = OpeningNoteOf(user);
      if (note == nullptr || !note->isVisible()) return s;
      const QRect g = note->geometry();
      s.text = note->text();
      // childAt() gives the topmost child at a point, so getting the note itself means that
      // nothing covers it.
      s.inFront = user->childAt(g.center()) == note;
      s.inside = user->rect().contains(g);
      // grab() paints the window with its children into an image. Three pixels in from the corner
      // lies past the frame and before the text, so the note's background colour is expected
      // there.
      s.painted = user->grab().toImage().pixelColor(g.topLeft() + QPoint(3, 3)) == QColor(0xff, 0xff, 0xe1);
      return s;
    };
    Seen seen;
    if (fromPreview) {
      bool previewActive = false;
      // Armed before ShowModal, which blocks; the handler does the whole of the user's part and
      // ends with Esc, which lets the modal run return.
      WhenModalShown([&](QWidget*) {
        // The user clicks in the preview once it is the window in front (a slow machine shows it first).
        previewActive = QTest::qWaitForWindowActive(b.w.get());
        QTest::mouseClick(b.w->BtnSaveDecision, Qt::LeftButton);
        // Looked at straight after the click: the fake box and opener answer at once, so the save
        // is over by then and the preview is still open.
        seen = look(b.w.get(), &work);
        QTest::keyClick(b.w.get(), Qt::Key_Escape);
      });
      b.w->ShowModal();
      QVERIFY(previewActive);
      QVERIFY(OpeningNoteOf(b.w.get()) == nullptr);  // gone with the preview
    } else {
      // The preview has not been shown here, so the note has to go to the work window, which has
      // the keyboard.
      QVERIFY(b.w->BtnSaveDecisionClick());
      seen = look(&work, b.w.get());
    }
    // The opener is asked once, also in the row where it refuses the file.
    QCOMPARE(b.opener.opened.size(), 1);
    QVERIFY(seen.none);
    QVERIFY(seen.userHasKeys);
    // A refusal must leave no note behind, as no program is starting; the last box is then the
    // notice that none was found.
    if (!programTakesIt) {
      QVERIFY(OpeningNoteOf(&work) == nullptr);
      QCOMPARE(b.boxes.shown().back().kind, BoxKind::Information);
      return;
    }
    QCOMPARE(seen.text, QStringLiteral("Отчет открывается в текстовом редакторе. Это занимает несколько секунд, подождите..."));
    QVERIFY(seen.inFront);
    QVERIFY(seen.inside);
    QVERIFY(seen.painted);
    // Hiding must remove the note for good, so it is looked for both while the window is hidden
    // and after it is shown again.
    work.hide();
    QVERIFY(OpeningNoteOf(&work) == nullptr);
    work.ShowNonModal();
    QVERIFY(OpeningNoteOf(&work) == nullptr);
    QCOMPARE(b.boxes.pending(), 0);
  }

  // "Да" with no program for the file: the user is told where the file was saved.
  void savedFileNoProgramOpens() {
    // The save itself counts as done although nothing opened the file: the path is still returned
    // and the file is there, and the notice is of the Information kind, not an error.
    Bench b;
    b.opener.answer = false;
    b.w->Prepare(kReportEcg, true, false, kAllLeadsMask);
    b.boxes.Answer(BoxResult::Yes);
    b.boxes.Answer(BoxResult::Ok);
    const auto saved = b.w->BtnSaveDecisionClick();
    QVERIFY(saved && fs::is_regular_file(*saved));
    const QString file = QString::fromStdString(saved->string());
    QCOMPARE(b.opener.opened, QStringList{file});
    QCOMPARE(b.boxes.texts().size(), 2);
    QCOMPARE(b.boxes.texts()[1],
             QStringLiteral("Не найдена программа, открывающая файлы этого типа. Файл записан: <") + file + QStringLiteral(">"));
    QCOMPARE(b.boxes.shown()[1].kind, BoxKind::Information);
  }

  // The desktop's opener: without a launcher, or when the desktop names no program for RTF files, it
  // reports that nothing opened the file; with a program for the type it hands the file to xdg-open.
  void desktopOpenerAndItsHandler() {
    veltrum::ui::testing::Scratch s;
    const QString file = s.File(QStringLiteral("№1 отчёт.rtf"));
    { std::ofstream(file.toStdString()) << "{\\rtf1 x}"; }
    // PATH and the desktop's name, as they were, whatever the test's end.
    struct Environment {
      QByteArray path = qgetenv("PATH"), desktop = qgetenv("XDG_CURRENT_DESKTOP");
      // Restoring in a destructor covers the early return of a failing QVERIFY, which would
      // otherwise leave PATH pointing at a scratch folder for the tests that follow.
      ~Environment() {
        qputenv("PATH", path);
        if (!desktop.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", desktop);
      }
    } environment;
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString bin = s.File(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // PATH holds nothing but this empty folder, so no desktop tool of the machine can be found.
    // The scripts written later can therefore use just the shell's built-ins, such as printf, echo
    // and [.
    qputenv("PATH", bin.toUtf8());
    TDesktopDocumentOpener opener;
    QVERIFY(!opener.Open(file));  // neither a MIME query nor a launcher

    const QString log = s.File(QStringLiteral("opened.txt"));
    const auto script = [&](const char* name, const QString& body) {
      const std::string f = (bin + QLatin1Char('/') + QLatin1String(name)).toStdString();
      std::ofstream(f) << "#!/bin/sh\n" << body.toStdString() << "\n";
      fs::permissions(f, fs::perms::owner_all);
    };
    script("xdg-open", QStringLiteral("printf '%s' \"$1\" > '") + log + QStringLiteral("'"));
    script("xdg-mime", QStringLiteral("exit 0"));  // no program for the type
    // The launcher exists now, but the query names no program, and that alone must be enough for a
    // refusal.
    QVERIFY(!opener.Open(file));
    // A launcher started in spite of the refusal would need a moment to write its log, so its
    // absence is checked after a wait.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(log));

    // Answers only when asked for the default program of application/rtf with exactly these
    // arguments; any other query gets no name, and Open would then fail.
    script("xdg-mime", QStringLiteral("[ \"$1 $2 $3\" = 'query default application/rtf' ] && echo writer.desktop"));
    QVERIFY(opener.Open(file));
    // Open may return before the launcher has written, so the log is waited for.
    QTRY_VERIFY(QFile::exists(log));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The path holds a blank, a number sign and Cyrillic letters, and must arrive as one argument,
    // unchanged.
    QCOMPARE(QString::fromUtf8(f.readAll()), file);
  }

  void saveRefusesAFolderItCannotMake() {
    Bench b;
    { std::ofstream(b.programDir) << "not a folder"; }
    b.w->Prepare(kReportEcg, true, false, kAllLeadsMask);
    b.boxes.Answer(BoxResult::Ok);
    // A plain file stands where the program's folder should be, so "Decision" cannot be made under
    // it. The save has to give up with an error that names the folder, before any question about
    // opening.
    QVERIFY(!b.w->BtnSaveDecisionClick());
    const QString folder = QString::fromStdString((b.programDir / "Decision").string());
    QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("Не могу создать каталог <") + folder +
                                          QStringLiteral(">! Заключение не записано!")});
    QCOMPARE(b.boxes.shown().at(0).kind, BoxKind::Error);
    QVERIFY(b.opener.opened.isEmpty());
    fs::remove(b.programDir);
  }

  void aFailedWriteIsToldAndAsksNothing() {
    Bench b;
    b.w->Prepare(kReportEcg, true, false, kAllLeadsMask);
    // The folder is made in advance, so the failure comes from writing the file and not from
    // creating the folder.
    fs::create_directories(b.programDir / "Decision");
    b.boxes.Answer(BoxResult::Ok);
    std::optional<fs::path> saved;
    {
      // The limit holds in this block alone; outside it the process can write files of normal size
      // again.
      const veltrum::testing::FileSizeLimit full(2000);  // the ECG picture alone is larger
      saved = b.w->BtnSaveDecisionClick();
    }
    QVERIFY(!saved);
    // One box, the error: the question about opening the file must not follow a failed write.
    QCOMPARE(b.boxes.shown().size(), std::size_t{1});
    QCOMPARE(b.boxes.shown()[0].kind, BoxKind::Error);
    QVERIFY(b.boxes.texts().at(0).startsWith(QStringLiteral("Файл <")));
    QVERIFY(b.boxes.texts().at(0).contains(QStringLiteral("> не записан!\n")));
    QVERIFY(b.opener.opened.isEmpty());
    // What was written before the limit must not stay behind under the report's name, where it
    // would pass for a whole report.
    QVERIFY(!fs::exists(b.programDir / "Decision" / "№12 Петров 14.12.2026 макет.rtf"));
  }

  void printsOneCopyAndCloses() {
    Bench b;
    b.w->Prepare(kReportWithConclusion, true, false, kAllLeadsMask);
    // Shown first, so that the close after a successful print can be seen.
    b.w->ShowNonModal();
    QCOMPARE(b.w->BtnPrintClick(), PrintStatus::Printed);
    QVERIFY(!b.w->isVisible());
    QCOMPARE(b.printer->jobs.size(), std::size_t{1});
    const PrintJob& job = b.printer->jobs[0].job;
    QCOMPARE(job.title, QStringLiteral("Велтрум-12. ЭКГ"));
    QCOMPARE(job.copies, 1);
    QVERIFY(!job.collate);
    QVERIFY(job.header == nullptr);
    QVERIFY(job.margins == kReportMargins);
    // The printer is given the document of the preview itself, not one composed separately.
    QCOMPARE(b.printer->jobs[0].items, b.w->Document().ItemCount());
    QVERIFY(b.boxes.texts().isEmpty());
    // A failure is told.
    b.printer->answer = PrintStatus::NoPrinter;
    b.boxes.Answer(BoxResult::Ok);
    // The status goes back to the caller as well as into the box, so both are checked.
    QCOMPARE(b.w->BtnPrintClick(), PrintStatus::NoPrinter);
    QCOMPARE(b.boxes.texts(), QStringList{PrintStatusText(PrintStatus::NoPrinter)});
  }

  void windowLooksAsDescribed() {
    Bench b;
    QCOMPARE(b.w->windowTitle(), QStringLiteral("Предварительный просмотр"));
    QVERIFY(b.w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(b.w->windowState() & Qt::WindowMaximized);
    QVERIFY(b.w->minimumWidth() >= 520);
    // Puts the group's title before its button captions, so one comparison covers the wording, the
    // order and the number of items.
    const auto items = [](const TRadioGroup* g) {
      QStringList out{g->title()};
      for (int i = 0; i < g->Count(); ++i) out << g->Button(i)->text();
      return out;
    };
    QCOMPARE(items(b.w->GrPageOrientation), (QStringList{"Ориентация страницы", "Портретная", "Альбомная"}));
    QCOMPARE(items(b.w->GrSpeed), (QStringList{"Скорость (развертка)", "25 мм/сек", "50 мм/сек"}));
    QCOMPARE(items(b.w->GrScale), (QStringList{"Масштаб", "1mV = 1 см", "1mV = 0.5 см", "1mV = 2 см"}));
    QCOMPARE(items(b.w->rgCSS_RR), (QStringList{"ЧСС/RR", "не печатать", "длит.RR", "ЧСС"}));
    QCOMPARE(items(b.w->rgFilter), (QStringList{"Фильтр ЭКГ", "Включен", "Выключен"}));
    QCOMPARE(items(b.w->GrDecisionPos),
             (QStringList{"Заключение", "Сразу после графиков", "На следующей странице", "не печатать"}));
    QCOMPARE(items(b.w->GrSelectDecision), (QStringList{"Печатать", "Компьютерное заключение", "Врачебное заключение"}));
    QCOMPARE((QStringList{b.w->BtnSaveDecision->text(), b.w->BtnClose->text(), b.w->BtnPrint->text(),
                          b.w->GrNavigation->title(), b.w->cbAlbum->text(), b.w->LblAlbumNote->text()}),
             (QStringList{"Сохранить", "Закрыть", "Печать", "Навигация по страницам", "Для альбома",
                          "Не выводить фамилию и подпись врача"}));
    // Top to bottom in the panel.
    const std::vector<QWidget*> order{b.w->BtnSaveDecision, b.w->BtnClose,  b.w->BtnPrint,
                                      b.w->GrNavigation,    b.w->GrPageOrientation, b.w->GrSpeed,
                                      b.w->GrScale,         b.w->rgCSS_RR,  b.w->rgFilter,
                                      b.w->GrDecisionPos,   b.w->GrSelectDecision, b.w->GrAlbum};
    // The window opens maximised; a fixed size makes the layout below independent of the screen.
    b.w->setWindowState(Qt::WindowNoState);
    b.w->resize(1000, 900);
    b.w->ShowNonModal();
    // y() is relative to the parent, so this compares positions within the panel and needs the
    // layout made by the showing above.
    for (std::size_t i = 1; i < order.size(); ++i) QVERIFY(order[i - 1]->y() < order[i]->y());
    // The pages lie to the left of the panel that holds the buttons.
    QVERIFY(b.w->RVPrintPreview->x() < b.w->BtnPrint->parentWidget()->x());
    // The whole page in view after the show's preparation.
    const QSize view = b.w->RVPrintPreview->viewport()->size();
    QVERIFY(b.w->RVPrintPreview->widget()->height() <= view.height());
    QVERIFY(b.w->RVPrintPreview->widget()->width() <= view.width());
    QCOMPARE(b.w->RVPrintPreview->verticalScrollBar()->singleStep(), 20);
    // Closing by this button must not print, which the empty job list confirms.
    b.w->BtnClose->click();
    QVERIFY(!b.w->isVisible());
    QVERIFY(b.printer->jobs.empty());
  }

  // Every showing covers the screen's work area and has the keyboard: the first one and a later one, after
  // the window was left at a normal size (as it is without a window manager).
  void opensMaximisedWithTheKeyboardAtEveryShowing() {
    Bench b;
    b.w->Prepare(kReportConclusion, true, false, 0);
    for (int showing = 1; showing <= 2; ++showing) {
      QRect seen;
      bool maximised = false;
      bool keyboard = false;
      // Runs inside the modal loop that ShowModal starts below. It stores its findings instead of
      // checking them, so the close button is clicked in any case and ShowModal returns.
      QTimer::singleShot(0, [&] {
        seen = b.w->geometry();
        maximised = b.w->windowState().testFlag(Qt::WindowMaximized);
        // The keyboard may arrive a little after the window shows, so up to two seconds are
        // allowed.
        keyboard = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == b.w->windowHandle(); }, 2000);
        b.w->BtnClose->click();
      });
      b.w->ShowModal();
      QCOMPARE(seen, QGuiApplication::primaryScreen()->availableGeometry());
      QVERIFY(maximised);
      QVERIFY(keyboard);
      // Leaves the closed window at a normal size, so the second showing has to maximise it again
      // rather than find it so.
      b.w->resize(520, 799);
    }
  }

  void appointmentCards() {
    RichDocument doc;
    AppendAppointmentCards(doc, QStringLiteral("ГКБ №1"));
    const QStringList texts = doc.ItemTexts();
    // Four cards of 14 paragraphs and three cutting lines between them make 59.
    QCOMPARE(texts.size(), 4 * 14 + 3);
    QCOMPARE(texts.count(QString(69, QLatin1Char('-'))), 3);
    QCOMPARE(texts.count(QStringLiteral("ГКБ №1            НАПРАВЛЕНИЕ  N _____")), 4);
    // The first 14 are the card, the fifteenth its cutting line.
    const QStringList card = texts.mid(0, 15);
    QCOMPARE(card, (QStringList{"ГКБ №1            НАПРАВЛЕНИЕ  N _____",
                                " >первичное",
                                " >повторное             Ф.И.О. ______________________________________",
                                "",
                                "Отделение N___                        Клинический диагноз:",
                                "",
                                "Палата N___             _____________________________________________",
                                "",
                                "Ход.,леж.,каталк.,лифт  _____________________________________________",
                                "",
                                "Леч.врач_____________   _____________________________________________",
                                "",
                                "Дата ________________   Год р.___  Пол___  Констит. ______ А/Д ______",
                                "",
                                QString(69, QLatin1Char('-'))}));
    QVERIFY(texts.last().isEmpty());  // the fourth card ends with its empty paragraph, no cutting line
    for (const Item& item : doc.Items()) {
      // std::get throws for any other item type, so this also requires that the cards consist of
      // paragraphs alone.
      const Paragraph& p = std::get<Paragraph>(item);
      QCOMPARE(p.paraStyle, 0);
      QCOMPARE(p.runs.at(0).style, 4);
    }
  }

  void cardDialog() {
    Bench b;
    TFPrintAppointmentCards dialog(b.boxes, b.w.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Печать направлений"));
    QCOMPARE(dialog.LblNote->text(), QStringLiteral("Сколько страниц печатать (1..50) ? (на каждой странице 4 направления)"));
    QCOMPARE(dialog.EditPagesCount->value(), 1);
    // The arrows stay within 1..50; typed numbers reach the check.
    dialog.EditPagesCount->setValue(50);
    dialog.EditPagesCount->stepBy(1);
    QCOMPARE(dialog.EditPagesCount->value(), 50);
    // The values just outside 1..50. setValue() accepts them, so the field's own range is wider
    // than the one its arrows keep to, and the check made at printing has to refuse them.
    for (const int bad : {0, 51}) {
      dialog.ShowNonModal();
      dialog.EditPagesCount->setValue(bad);
      b.boxes.Answer(BoxResult::Ok);
      QVERIFY(!dialog.BtnPrintClick());
      QCOMPARE(b.boxes.shown().back().text, QStringLiteral("Ошибка при вводе количества страниц!"));
      QCOMPARE(b.boxes.shown().back().kind, BoxKind::Warning);
      // The dialog stays open after the warning so that the number can be corrected, and nothing
      // has gone to the printer.
      QVERIFY(dialog.isVisible());
      QVERIFY(b.printer->jobs.empty());
    }
    // Enter prints, Esc cancels.
    dialog.EditPagesCount->setValue(7);
    // The key goes to the number field, where the user types, and must still reach the dialog's
    // print action.
    QTest::keyClick(dialog.EditPagesCount, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(b.printer->jobs.size(), std::size_t{1});
    const PrintJob& job = b.printer->jobs[0].job;
    QCOMPARE(job.title, QStringLiteral("Велтрум-12. Направления"));
    // Seven pages are seven copies of one page with four cards; the document itself still has just
    // three cutting lines.
    QCOMPARE(job.copies, 7);
    QVERIFY(!job.collate);
    QCOMPARE(job.orientation, PageOrientation::Portrait);
    QCOMPARE(b.printer->jobs[0].texts.count(QString(69, QLatin1Char('-'))), 3);
    dialog.ShowNonModal();
    QTest::keyClick(dialog.EditPagesCount, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    // Still the one job from before: Esc printed nothing.
    QCOMPARE(b.printer->jobs.size(), std::size_t{1});
    // The cards replaced the document, in portrait.
    QCOMPARE(b.w->Orientation(), PageOrientation::Portrait);
    QCOMPARE(b.w->PageCount(), 1);
  }

  void fiftyCardPagesAsPdf() {
    using veltrum::ui::testing::PdfInfo;
    using veltrum::ui::testing::Scratch;
    Scratch scratch;
    Bench b;
    const QString pdf = scratch.File(QStringLiteral("cards.pdf"));
    // Replaces the recording printer, so `b.printer` must not be used from here on.
    b.w->SetPrintService(QtPrintService::ToPdf(pdf));
    QCOMPARE(b.w->PrintAppointmentCard(50), PrintStatus::Printed);
    const QString info = PdfInfo(pdf);
    // The 50 copies have to come out as 50 real pages. The line end in the pattern keeps a longer
    // number, such as 500, from matching.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+50\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("595 x 842 pts (A4)")), qPrintable(info));
  }

  // An ECG of the simulated module says so on every printed page: each kind through the window, and the
  // tool's default report (the ECG pages with the conclusion, then the table on a page of its own).
  void printsOfASimulatedExaminationCarryTheMark() {
    using veltrum::ui::testing::PdfInfo;
    using veltrum::ui::testing::PdfText;
    using veltrum::ui::testing::RunProgram;
    using veltrum::ui::testing::Scratch;
    Scratch scratch;
    const auto tool = [](const QStringList& args) { return RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), args, 300000); };
    const QString archive = scratch.File(QStringLiteral("archive"));
    const QString script = scratch.File(QStringLiteral("module.json"));
    // An empty JSON object; the stream is a temporary, so the file is written and closed before
    // the tool reads it.
    std::ofstream(script.toStdString()) << "{}";
    QCOMPARE(tool({"make-archive", archive, "--size", "3"}).exitCode, 0);
    const auto recorded = tool({"record", archive, "--fio", "ИВАНОВ И.И.", "--birth-year", "58", "--sex", "M",
                                "--sim", script});
    QVERIFY2(recorded.exitCode == 0, recorded.err.constData());
    const auto pagesOf = [](const QString& pdf) {
      // Without a match captured(1) is empty and the count is 0, which the check for at least one
      // page then catches.
      const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
      return pages.match(PdfInfo(pdf)).captured(1).toInt();
    };
    // Reads the text page by page, as a search of the whole file would pass with the mark on the
    // first page alone. The message names the page that lacks it.
    const auto everyPageMarked = [&](const QString& pdf, const QString& what) {
      const int pages = pagesOf(pdf);
      QVERIFY2(pages >= 1, qPrintable(what));
      for (int page = 1; page <= pages; ++page)
        QVERIFY2(PdfText(pdf, page, page).contains(QStringLiteral("Имитатор")),
                 qPrintable(QStringLiteral("%1, page %2 of %3").arg(what).arg(page).arg(pages)));
    };
    QStringList args{"report", archive, "1", "--pdf", scratch.File(QStringLiteral("k.pdf"))};
    // The option is repeated, and the tool answers with one report for each kind, in the order
    // asked.
    for (int k = 0; k < kReportKindCount; ++k) args << "--kind" << QString::number(k);
    const auto kinds = tool(args);
    QVERIFY2(kinds.exitCode == 0, kinds.err.constData());
    const QJsonArray reports = QJsonDocument::fromJson(kinds.out).object().value("reports").toArray();
    QCOMPARE(reports.size(), kReportKindCount);
    for (int k = 0; k < kReportKindCount; ++k)
      everyPageMarked(reports[k].toObject().value("pdf").toString(), QStringLiteral("kind %1").arg(k));
    const QString report = scratch.File(QStringLiteral("report.pdf"));
    const auto whole = tool({"report", archive, "1", "--pdf", report});
    QVERIFY2(whole.exitCode == 0, whole.err.constData());
    // The ECG with its conclusion must fit one page, so that the table comes on the second.
    QCOMPARE(pagesOf(report), 2);
    everyPageMarked(report, QStringLiteral("the default report"));
  }

  // veltrum-tool on record 1 of the annotated set: every kind through the window to an A4 PDF, saved
  // under the rule's name; the card pages.
  void toolReportKindsAndCards() {
    using veltrum::ui::testing::PdfInfo;
    using veltrum::ui::testing::RunProgram;
    using veltrum::ui::testing::Scratch;
    // The annotated records are not part of every working copy, so without this one the test is
    // skipped and not failed.
    if (const std::string missing = veltrum::test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) QSKIP(missing.c_str());
    Scratch scratch;
    const auto tool = [](const QStringList& args) { return RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), args, 300000); };
    const QString archive = scratch.File(QStringLiteral("archive"));
    const QString hea = QString::fromStdString(veltrum::test_support::SharedFile("ludb/1.hea").string());
    QCOMPARE(tool({"make-archive", archive, "--size", "3"}).exitCode, 0);
    QCOMPARE(tool({"import-wfdb", archive, hea, "--name", "LUDB/1"}).exitCode, 0);
    QStringList args{"report", archive, "1", "--pdf", scratch.File(QStringLiteral("r.pdf")), "--save", scratch.Path()};
    for (int k = 0; k < kReportKindCount; ++k) args << "--kind" << QString::number(k);
    const auto run = tool(args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonArray reports = QJsonDocument::fromJson(run.out).object().value("reports").toArray();
    QCOMPARE(reports.size(), kReportKindCount);
    // The slash of "LUDB/1" has become an underscore. The date is matched by its form alone, as
    // its value belongs to the imported record.
    const QRegularExpression date(QStringLiteral("^№1 LUDB_1 \\d\\d\\.\\d\\d\\.\\d{4}$"));
    for (int k = 0; k < kReportKindCount; ++k) {
      const QJsonObject r = reports[k].toObject();
      QCOMPARE(r.value("kind").toInt(), k);
      const QString info = PdfInfo(r.value("pdf").toString());
      // Kind 6 alone is landscape, though each kind before it ran through the same tool call.
      QVERIFY2(info.contains(k == 6 ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)")),
               qPrintable(info));
      QCOMPARE(r.value("orientation").toString(), k == 6 ? QStringLiteral("landscape") : QStringLiteral("portrait"));
      const QFileInfo saved(r.value("saved").toString());
      QCOMPARE(saved.absolutePath(), QDir(scratch.Path()).filePath(QStringLiteral("Decision")));
      // The suffix is checked first and then cut off, so the pattern above has to match the whole
      // of what is left: number, name and date.
      const QString suffix = QString::fromUtf8(ReportFileSuffix(k)) + QStringLiteral(".rtf");
      QVERIFY2(saved.fileName().endsWith(suffix), qPrintable(saved.fileName()));
      QVERIFY2(date.match(saved.fileName().chopped(suffix.size())).hasMatch(), qPrintable(saved.fileName()));
      QVERIFY(FileHead(saved.absoluteFilePath().toStdString(), 6) == "{\\rtf1");
    }
    const QString cards = scratch.File(QStringLiteral("cards.pdf"));
    const auto fifty = tool({"cards", archive, "--pages", "50", "--pdf", cards});
    QVERIFY2(fifty.exitCode == 0, fifty.err.constData());
    QVERIFY(PdfInfo(cards).contains(QRegularExpression(QStringLiteral("Pages:\\s+50\\n"))));
    // One above and one below the range 1..50: the tool must exit with 2, give the same message as
    // the dialog and leave no PDF.
    for (const char* bad : {"51", "0"}) {
      const auto refused = tool({"cards", archive, "--pages", bad, "--pdf", scratch.File(QStringLiteral("no.pdf"))});
      QCOMPARE(refused.exitCode, 2);
      QVERIFY(QString::fromUtf8(refused.err).contains(QStringLiteral("Ошибка при вводе количества страниц!")));
      QVERIFY(!QFileInfo::exists(scratch.File(QStringLiteral("no.pdf"))));
    }
  }
};

QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
