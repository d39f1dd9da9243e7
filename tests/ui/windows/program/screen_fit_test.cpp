// Every window of the program fits a screen of 1024x768 (the smallest the clinics run), as the program
// shows it and in its largest state (every optional row of the patient data, the preview with the note
// that a saved report is being opened): without a window manager a window that reaches past the
// screen's edge cannot be moved, and what lies beyond it cannot be reached. The screen is the offscreen
// platform's, made 1024x768 here; windows have no frames, as on an X server without a window manager.
// Each window's size is printed.
#include <QtTest>

#include <QTemporaryDir>

#include <functional>

#include "app/veltrum_windows.h"
#include "archive/setup_keys.h"
#include "archive_folders.h"
#include "recording_message_boxes.h"
#include "ui/windows/print/document_opener.h"
#include "ui/windows/print/print_options.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// The setting keys that add rows to the patient data (pressure, medicine, address, policy, area, doctor).
constexpr int kFirstRowKey = 1, kLastRowKey = 6;

// A desktop that takes every file to open.
class TakingOpener : public TDocumentOpener {
 public:
  bool Open(const QString&) override { return true; }
};

enum class Place { Strip, UnderStrip, OverWorkArea, Dialog };

struct WindowRow {
  const char* name;  // the class name, as the program's creation order names it
  std::function<QWidget*(app::TVeltrumWindows&)> window;
  Place place;
  std::function<void(app::TVeltrumWindows&)> largest = {};  // brings the shown window to its largest state
};

template <class W>
std::function<QWidget*(app::TVeltrumWindows&)> Member(W* app::TVeltrumWindows::*member) {
  return [member](app::TVeltrumWindows& w) -> QWidget* { return w.*member; };
}

const std::vector<WindowRow>& Rows() {
  using W = app::TVeltrumWindows;
  static const std::vector<WindowRow> rows = {
      {"TFBase", [](W& w) -> QWidget* { return &w.FBase(); }, Place::Strip},
      {"TFMainMenu", Member(&W::FMainMenu), Place::UnderStrip},
      {"TFECGWork", Member(&W::FECGWork), Place::OverWorkArea},
      {"TFPacientInfoEdit", Member(&W::FPacientInfoEdit), Place::Dialog},
      {"TFVeltLists", Member(&W::FVeltLists), Place::Dialog},
      {"TFKatalog", Member(&W::FKatalog), Place::OverWorkArea},
      {"TFAbout", Member(&W::FAbout), Place::Dialog},
      {"TFOrlixECGList", Member(&W::FOrlixECGList), Place::Dialog},
      {"TFContinue", Member(&W::FContinue), Place::Dialog},
      {"TFCopyECG", Member(&W::FCopyECG), Place::Dialog},
      {"TFDgnSelector", Member(&W::FDgnSelector), Place::Dialog},
      {"TFDoctorWait", Member(&W::FDoctorWait), Place::Dialog},
      {"TFEditDecision", Member(&W::FEditDecision), Place::Dialog},
      {"TFLog", Member(&W::FLog), Place::Dialog},
      {"TOtvForm", Member(&W::OtvForm), Place::Dialog},
      {"TFPrintAppointmentCards", Member(&W::FPrintAppointmentCards), Place::Dialog},
      {"TFPrintPreview", Member(&W::FPrintPreview), Place::Dialog,
       [](W& w) {
         // "Отчет открывается…" after a saved report's "Да", over the preview's lower edge.
         w.FPrintPreview->activateWindow();
         TakingOpener opener;
         OpenForTheUser(opener, QStringLiteral("report.rtf"), OpeningReportText());
         if (OpeningNoteOf(w.FPrintPreview) == nullptr) qFatal("no opening note on the preview");
       }},
      {"TFProgressControl", Member(&W::FProgressControl), Place::Dialog},
      {"TFRealPov", Member(&W::FRealPov), Place::Dialog},
      {"TFRegOrlix", Member(&W::FRegOrlix), Place::UnderStrip},
      {"TFRegOrlix06", Member(&W::FRegOrlix06), Place::UnderStrip},
      {"TFRegCM", Member(&W::FRegCM), Place::UnderStrip},
      {"TFRegTele", Member(&W::FRegTele), Place::UnderStrip},
      {"TFSelectCardiograph", Member(&W::FSelectCardiograph), Place::Dialog},
      {"TFSelectLeadsForTest", Member(&W::FSelectLeadsForTest), Place::Dialog},
      {"TFSelectLongLead", Member(&W::FSelectLongLead), Place::Dialog},
      {"TFSetup", Member(&W::FSetup), Place::Dialog},
      {"TFStatistic", Member(&W::FStatistic), Place::Dialog},
      {"TForm3", Member(&W::FForm3), Place::Dialog},
      {"TFDebug", Member(&W::FDebug), Place::Dialog},
      {"TForm11", Member(&W::FForm11), Place::Dialog},
      {"TForm5", Member(&W::Form5), Place::Dialog},
      {"Tform_vibor", Member(&W::FormVibor), Place::Dialog},
      {"TForm2", Member(&W::Form2), Place::Dialog},
      {"TForm8", Member(&W::Form8), Place::Dialog},
      {"TForm9", Member(&W::Form9), Place::Dialog},
  };
  return rows;
}

// Shows the window where the program puts it: the strip along the top, the work modes' windows on the
// screen's work area as their ShowAt places them (without the rest of their show steps, which read
// files and start the devices), a dialog where it places itself.
void ShowAsTheProgramDoes(app::TVeltrumWindows& windows, QWidget& w, Place place) {
  const TScreenArea screen = windows.FBase().Work().Screen();
  const auto at = [&](const TPlacement& p) { w.setGeometry(p.Left, p.Top, p.Width, p.Height); };
  if (place == Place::UnderStrip) at(PlaceUnderStrip(screen));
  if (place == Place::OverWorkArea) at(PlaceOverWorkArea(screen));
  w.show();
}

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;
  std::unique_ptr<RecordingMessageBoxes> boxes_;
  std::unique_ptr<app::TVeltrumWindows> windows_;

 private slots:
  void initTestCase() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(screen, QRect(0, 0, kScreenWidth, kScreenHeight));
    for (int key = kFirstRowKey; key <= kLastRowKey; ++key) QCOMPARE(SetKeyByIndex(key, 1), 0);
    root_ = std::make_unique<TempRoot>();
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 3));
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    windows_ = std::make_unique<app::TVeltrumWindows>((*root_ / "prog").string(), std::vector<std::string>{archive.string()},
                                                      *boxes_);
    QVERIFY(!windows_->FBase().Terminated());
  }
  void cleanupTestCase() {
    windows_.reset();
    for (int key = kFirstRowKey; key <= kLastRowKey; ++key) SetKeyByIndex(key, 0);
  }

  // A new window of the program has its row here.
  void everyWindowHasARow() {
    QStringList names;
    for (const WindowRow& r : Rows()) names << QLatin1String(r.name);
    QCOMPARE(names, windows_->CreationOrder());
  }

  void windowFitsTheScreen_data() {
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < Rows().size(); ++i) QTest::newRow(Rows()[i].name) << static_cast<int>(i);
  }
  void windowFitsTheScreen() {
    QFETCH(int, row);
    const WindowRow& r = Rows()[static_cast<std::size_t>(row)];
    QWidget* w = r.window(*windows_);
    QVERIFY(w != nullptr);
    ShowAsTheProgramDoes(*windows_, *w, r.place);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (r.largest) r.largest(*windows_);
    QApplication::processEvents();
    const QRect g = w->frameGeometry();
    qInfo("%s %dx%d at %d,%d", r.name, g.width(), g.height(), g.x(), g.y());
    w->grab().save(QStringLiteral("screen-fit-%1.png").arg(QLatin1String(r.name)));
    w->hide();
    QVERIFY2(QRect(0, 0, kScreenWidth, kScreenHeight).contains(g),
             qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y())));
  }
};

// The offscreen platform's screen is made 1024x768, without window frames, before Qt starts.
int main(int argc, char** argv) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  {
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(QStringLiteral("{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                           "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                .arg(kScreenWidth)
                .arg(kScreenHeight)
                .toUtf8());
  }
  qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + config).toUtf8());
  QApplication app(argc, argv);
  ScreenFitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "screen_fit_test.moc"
