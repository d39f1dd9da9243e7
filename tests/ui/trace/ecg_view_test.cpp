// TFrECGView as a widget: silence while inactive, the order of its events, the buttons and their
// limits, hover without redrawing the traces, the measuring lines, the lead popup, the beat labels,
// and the loading of examinations and live samples.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "archive/pacient_info.h"
#include "archive/setup_colors.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/date_time.h"
#include "platform/ini_profile.h"
#include "ui/trace/ecg_view.h"
#include "ui/trace/trace_painting.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

constexpr int kWidth = 1041;  // 40 pixels per cm in gmFull with bars of 20
constexpr int kHeight = 600;

// Twelve leads of 10 s (2501 samples: the highest index 2500 gives 10.0 s): slow waves of 0.5 mV.
std::array<std::vector<std::int16_t>, 12> LiveSamples() {
  std::array<std::vector<std::int16_t>, 12> p;
  for (int n = 0; n < 12; ++n) {
    p[static_cast<std::size_t>(n)].resize(2501);
    for (int k = 0; k <= 2500; ++k)
      p[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] =
          static_cast<std::int16_t>(std::lround(50 * std::sin(k * 2 * M_PI / 250.0 + n)));
  }
  return p;
}

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, const QPoint& p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
void Move(QWidget* w, const QPoint& p, bool pressed = false) {
  SendMouse(w, QEvent::MouseMove, p, pressed ? Qt::LeftButton : Qt::NoButton);
}
void Release(QWidget* w, const QPoint& p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
void Click(QWidget* w, const QPoint& p) {
  Press(w, p);
  Release(w, p);
}

// A shown view holding the live samples, active.
struct LiveView {
  TFrECGView view;
  explicit LiveView(std::int16_t mask = kAllLeadsMask, bool activate = true) {
    view.resize(kWidth, kHeight + TFrECGView::kScrollStripHeight);
    view.show();
    view.Init();
    view.GetNeedDataArray(LiveSamples(), mask);
    if (activate) view.SetActive(true);
  }
  QWidget* image() const { return view.ECG_Image(); }
  // The places of the on-image buttons as the view computes them.
  ControlPlaces places() {
    const QFontMetrics fm(view.ECG_Image()->font());
    return CalcControlPlaces(view.DotsPerCentimeter(), view.Scanning(), view.LeadCaptionsBarWidth() + 1, fm.height() + 1,
                             fm.horizontalAdvance(SpeedLabel(view.Scale(), QLocale())),
                             fm.horizontalAdvance(QStringLiteral("12.5 мм/сек")));
  }
};

// The rows of an image column x that hold colour c exactly.
std::vector<int> RowsOfColour(const QImage& img, int x, const QColor& c) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y)
    if (img.pixelColor(x, y) == c) rows.push_back(y);
  return rows;
}

// Pixels near colour c (each channel within 60) in the top rows, where the beat labels stand.
int LabelPixels(const QImage& img, const QColor& c) {
  int n = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 && std::abs(p.blue() - c.blue()) < 60)
        ++n;
    }
  return n;
}

// Beats every 200 samples in both rows of the analysis: RR 200 (75 per minute).
void FillBeats() {
  AnalysisArrays& a = Arrays();
  for (int row = 1; row <= 2; ++row) {
    a.Cikl[row] = 11;
    for (int i = 1; i <= 12; ++i) {
      a.X6[row][i] = static_cast<std::int16_t>(100 + 200 * i);
      a.RR[row][i] = 200;
    }
  }
}

}  // namespace

class EcgViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    SetupColors() = DefaultColors();
    QFile::remove(QString::fromStdString(EcgIniPath().string()));
  }

  void silentWhileInactive() {
    LiveView v(kAllLeadsMask, false);
    QSignalSpy scale(&v.view, &TFrECGView::OnScaleChanged);
    QSignalSpy scanning(&v.view, &TFrECGView::OnScanningChanged);
    QSignalSpy scroll(&v.view, &TFrECGView::OnScrollChange);
    v.view.SetScale(hs50);
    v.view.ECG_Scroll()->setValue(20);
    QCOMPARE(v.view.ScrollPosition(), 20);
    v.view.SetScanning(vs4);
    v.view.DecraseScale();
    QCOMPARE(v.view.Scale(), hs25);
    QCOMPARE(v.view.Scanning(), vs4);
    QCOMPARE(scale.count() + scanning.count() + scroll.count(), 0);
    QVERIFY(v.view.Snapshot().isNull());  // nothing drawn yet
    // Frequency and Seconds do not reallocate while inactive.
    v.view.SetSeconds(4.0);
    QCOMPARE(int(v.view.ECG_Data()[0].size()), 2500);
  }

  void eventsFireAfterTheValueAndTheRedraw() {
    LiveView v;
    const qint64 before = v.view.ECG_Image()->Bitmap().cacheKey();
    int fired = 0;
    connect(&v.view, &TFrECGView::OnScaleChanged, this, [&] {
      ++fired;
      QCOMPARE(v.view.Scale(), hs50);
      QCOMPARE(v.view.SamplesPerRow(), 1250);
      QVERIFY(v.view.ECG_Image()->Bitmap().cacheKey() != before);  // already redrawn
      QCOMPARE(v.view.ScrollMax(), 250);
    });
    v.view.IncraseScale();
    QCOMPARE(fired, 1);

    QSignalSpy scroll(&v.view, &TFrECGView::OnScrollChange);
    int firstInHandler = -1;
    connect(&v.view, &TFrECGView::OnScrollChange, this, [&](int) { firstInHandler = v.view.FirstSample(); });
    v.view.ECG_Scroll()->setValue(100);
    QCOMPARE(scroll.count(), 1);
    QCOMPARE(scroll.at(0).at(0).toInt(), 100);
    QCOMPARE(firstInHandler, 500);
    // The follower's calls echo nothing.
    v.view._SetScrollPos(40);
    QCOMPARE(scroll.count(), 1);
    QCOMPARE(v.view.ScrollPosition(), 40);
    QSignalSpy scale(&v.view, &TFrECGView::OnScaleChanged);
    v.view._SetScale(hs100);
    QCOMPARE(scale.count(), 0);
    QCOMPARE(v.view.Scale(), hs100);
  }

  void speedAndGainSteps() {
    LiveView v;
    QSignalSpy scale(&v.view, &TFrECGView::OnScaleChanged);
    // At hs25 in gmFull the step down is limited back to hs25, and the event still fires.
    v.view.DecraseScale();
    QCOMPARE(v.view.Scale(), hs25);
    QCOMPARE(scale.count(), 1);
    // In a half mode DecraseScale stops at hs12_5 without an event; the speed minus button goes on and
    // is limited back.
    v.view.SetECGGraphMode(gmHalfLeft);
    v.view.SetScale(hs12_5);
    scale.clear();
    v.view.DecraseScale();
    QCOMPARE(scale.count(), 0);
    const ControlPlaces c = v.places();
    Click(v.image(), c.decScale.center());
    QCOMPARE(v.view.Scale(), hs12_5);
    QCOMPARE(scale.count(), 1);
    v.view.SetScale(hs100);
    scale.clear();
    v.view.IncraseScale();
    QCOMPARE(scale.count(), 0);
    // Gain: with 1 lead shown the minus steps stop at vs2.
    v.view.SetVisibleLeadsSet(1 << 2);
    v.view.SetScanning(vs4);
    QCOMPARE(v.view.Scanning(), vs2);
    v.view.IncraseScanning();
    QCOMPARE(v.view.Scanning(), vs1);
  }

  void gainPlusStopsAtVs1WithTwelveLeads() {
    LiveView v;
    QSignalSpy gain(&v.view, &TFrECGView::OnScanningChanged);
    for (int i = 0; i < 3; ++i) Click(v.image(), v.places().incScanning.center());
    QCOMPARE(v.view.Scanning(), vs1);
    QCOMPARE(gain.count(), 3);
    Click(v.image(), v.places().decScanning.center());
    QCOMPARE(v.view.Scanning(), vs2);
  }

  void pressInsideAndReleaseOutsideChangesNothing() {
    LiveView v;
    QSignalSpy gain(&v.view, &TFrECGView::OnScanningChanged);
    const QRect plus = v.places().incScanning;
    Press(v.image(), plus.center());
    Move(v.image(), QPoint(500, 300), true);
    Release(v.image(), QPoint(500, 300));
    QCOMPARE(v.view.Scanning(), vs2);
    QCOMPARE(gain.count(), 0);
    // Pressed elsewhere and released on the button: no action either.
    Press(v.image(), QPoint(500, 300));
    Release(v.image(), plus.center());
    QCOMPARE(v.view.Scanning(), vs2);
  }

  void hoverRedrawsNoTrace() {
    LiveView v;
    const QImage& traces = v.view.ECG_Image()->Bitmap();
    const qint64 key = traces.cacheKey();
    const QImage plain = v.view.Snapshot();
    const QRect plus = v.places().incScanning;
    Move(v.image(), plus.center());
    const QImage hovered = v.view.Snapshot();
    QCOMPARE(v.view.ECG_Image()->Bitmap().cacheKey(), key);
    QVERIFY(hovered.copy(plus) != plain.copy(plus));  // the button is drawn highlighted
    Move(v.image(), QPoint(500, 300));
    QCOMPARE(v.view.Snapshot().copy(plus), plain.copy(plus));
    QCOMPARE(v.view.ECG_Image()->Bitmap().cacheKey(), key);
  }

  void linkedLinesStopTogetherAtAnEdge() {
    LiveView v;
    v.view.SetShowMeter(smAmplitude);
    v.view.SetLinkMeterLines(true);
    const QColor green = SetupColor(kECGMeterLineColor);
    auto lines = [&] { return RowsOfColour(v.view.Snapshot(), 800, green); };
    QCOMPARE(lines(), (std::vector<int>{201, 401}));  // the default thirds, middle rows
    Press(v.image(), QPoint(100, 201));
    Move(v.image(), QPoint(100, 150), true);
    QCOMPARE(lines(), (std::vector<int>{150, 350}));
    Move(v.image(), QPoint(100, -500), true);
    QCOMPARE(lines(), (std::vector<int>{0, 200}));
    Release(v.image(), QPoint(100, -500));
    // Unlinked, the other line stays.
    v.view.SetLinkMeterLines(false);
    Press(v.image(), QPoint(100, 200));
    Move(v.image(), QPoint(100, 250), true);
    Release(v.image(), QPoint(100, 250));
    QCOMPARE(lines(), (std::vector<int>{0, 250}));
    v.view.ResetMeter();
    QVERIFY(lines().empty());
    v.view.SetShowMeter(smAmplitude);
    QCOMPARE(lines(), (std::vector<int>{201, 401}));
  }

  void leadPopupChecksTheLowestShownLead() {
    LiveView v;
    v.view.blSelectLead->visible = true;  // the owner shows it before the activation
    v.view.SetActive(false);
    v.view.SetActive(true);
    auto checkedAfterOpening = [&] {
      Click(v.image(), QPoint(5, 300));
      QMenu* menu = v.view.pmSelectLead();
      int checked = 0;
      for (QAction* a : menu->actions())
        if (a->isChecked()) checked = a->data().toInt();
      return checked;
    };
    QCOMPARE(checkedAfterOpening(), 2);  // all shown: II
    v.view.pmSelectLead()->close();
    v.view.SetVisibleLeadsSet((1 << 1) | (1 << 9));
    QCOMPARE(checkedAfterOpening(), 9);
    // Choosing a lead shows it alone.
    for (QAction* a : v.view.pmSelectLead()->actions())
      if (a->text() == QStringLiteral("aVL")) a->trigger();
    QCOMPARE(v.view.VisibleLeadsCount(), 1);
    QCOMPARE(checkedAfterOpening(), 5);
    v.view.pmSelectLead()->close();
    v.view.SetVisibleLeadsSet(1 << 1);
    QCOMPARE(checkedAfterOpening(), 1);  // only I shown: I
    v.view.pmSelectLead()->close();
    const QStringList items = [&] {
      QStringList t;
      for (QAction* a : v.view.pmSelectLead()->actions()) t << a->text();
      return t;
    }();
    QCOMPARE(items, QStringList({"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "",
                                 QStringLiteral("Отмена")}));
  }

  void beatLabels() {
    FillBeats();
    SetupColors()[kCSS_RRLabelColorOnECG] = RGBColor(255, 0, 255);
    const QColor magenta(255, 0, 255);
    LiveView v;
    v.view.SetShowCSS_RR(sCSS);
    QVERIFY(LabelPixels(v.view.Snapshot(), magenta) > 50);
    // Two rows of six channels: leads of both rows shown, no labels; the second row alone, its labels.
    v.view.SetECGTwoColumns(true);
    v.view._Repaint();
    QCOMPARE(LabelPixels(v.view.Snapshot(), magenta), 0);
    v.view.SetVisibleLeadsSet((1 << 4) | (1 << 11));
    QVERIFY(LabelPixels(v.view.Snapshot(), magenta) > 50);
    v.view.SetShowCSS_RR(sNone);
    QCOMPARE(LabelPixels(v.view.Snapshot(), magenta), 0);

    // A long lead or a test shows none.
    TPacientInfo pi;
    for (int i = 1; i <= 22500; ++i) pi.FLongECG()[i] = static_cast<std::int16_t>(i % 100);
    for (std::uint8_t type : {std::uint8_t{2}, std::uint8_t{3}}) {
      pi.SetTestECGType(1);
      LiveView w;
      w.view.SetActive(false);
      w.view.GetNeedDataFromPacient(pi, type);
      w.view.SetShowCSS_RR(sRR);
      w.view.SetActive(true);
      QCOMPARE(w.view.VisibleLeadsCount(), 3);
      QCOMPARE(LabelPixels(w.view.Snapshot(), magenta), 0);
    }
  }

  void initReadsTheCaptionBarWidth() {
    LiveView v(kAllLeadsMask, false);
    QCOMPARE(v.view.LeadCaptionsBarWidth(), 20);
    const auto ini = EcgIniPath();
    struct Case {
      int stored, used;
    };
    for (const Case c : {Case{30, 30}, Case{10, 10}, Case{60, 60}, Case{9, 20}, Case{61, 20}}) {
      QCOMPARE(WriteProfileInt(ini, "Options", "LeadCaptionsBarWidth", c.stored), 0);
      v.view.Init();
      QCOMPARE(v.view.LeadCaptionsBarWidth(), c.used);
    }
    v.view.SetActive(true);
    QCOMPARE(v.view.DotsPerCentimeter(), (kWidth - 2 * 20 - 1) / 25.0);
  }

  // The plaque's date is dd.mm.yyyy whatever the locale (the C locale wrote "5 Mar 2024").
  void plaqueDateIgnoresTheLocale() {
    TPacientInfo pi;
    pi.SetInputDate(EncodeDate(2024, 3, 5));
    LiveView v(kAllLeadsMask, false);
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
      QLocale::setDefault(locale);
      v.view.GetNeedDataFromPacient(pi, 1);
      QCOMPARE(v.view.Comments(), QStringLiteral("№ 0 от 05.03.2024"));
    }
  }

  void loadsAnExamination() {
    TPacientInfo pi;
    pi.SetInputDate(EncodeDate(2024, 3, 5));
    tarr t{};
    for (int lead = 1; lead <= 12; ++lead)
      for (int k = 1; k <= 2700; ++k) t[lead][k] = static_cast<std::int16_t>(lead * 10 + k % 7);
    pi.SetT_WithOut_Filter(t);
    tarr filtered = t;
    filtered[3][1] = -77;
    pi.SetT_With_Filter(filtered);
    Otved oo = Otved::Default(0);
    LiveView v(kAllLeadsMask, false);

    // Main ECG: the seconds by the recording's type, the filtered copy unless Filtered is off.
    const struct {
      int ecgType;
      int samples;
    } types[] = {{0, 1000}, {1, 2500}, {2, 1300}, {3, 1250}, {7, 2500}};
    for (const auto& c : types) {
      oo.ecg_type = static_cast<std::int16_t>(c.ecgType);
      pi.SetOO(oo);
      v.view.GetNeedDataFromPacient(pi, 1);
      QCOMPARE(v.view.Comments(), QStringLiteral("№ 0 от 05.03.2024"));
      QCOMPARE(int(v.view.ECG_Data().size()), 12);
      QCOMPARE(int(v.view.ECG_Data()[0].size()), c.samples);
    }
    QCOMPARE(v.view.ECG_Data()[2][0], std::int16_t{-77});
    QCOMPARE(v.view.ECG_Data()[11][5], std::int16_t{120 + 6});
    v.view.SetFiltered(false);
    QCOMPARE(v.view.ECG_Data()[2][0], std::int16_t{31});

    // Long lead: each row takes the next samples of the continuous recording.
    for (int i = 1; i <= 22500; ++i) pi.FLongECG()[i] = static_cast<std::int16_t>(i / 2500);
    const struct {
      int type;
      const char* suffix;
      int rows, frequency;
    } longs[] = {{0, " длит.30 сек(3строки*10сек)", 3, 250},
                 {1, " длит.1 мин(3строки*20сек)", 3, 125},
                 {2, " длит.3 мин(9строк*20сек)", 9, 125}};
    for (const auto& c : longs) {
      pi.SetLongLeadType(static_cast<std::int16_t>(c.type));
      v.view.GetNeedDataFromPacient(pi, 2);
      QCOMPARE(v.view.Comments(), QStringLiteral("№ 0 от 05.03.2024") + QString::fromUtf8(c.suffix));
      QCOMPARE(int(v.view.ModeECG), 1);
      QCOMPARE(int(v.view.AddECGLead), 2);  // no lead recorded: II
      QCOMPARE(int(v.view.Frequency()), c.frequency);
      QCOMPARE(v.view.VisibleLeadsCount(), c.rows);
      QCOMPARE(v.view.ECG_Data()[1][0], std::int16_t{1});  // the second row starts at sample 2501
      QCOMPARE(v.view.ECG_Data()[static_cast<std::size_t>(c.rows - 1)][2499], std::int16_t(c.rows));
    }
    // The speed of a long lead follows its data, silently, and it does not scroll.
    QSignalSpy scale(&v.view, &TFrECGView::OnScaleChanged);
    v.view.SetActive(true);
    v.view.SetScale(hs100);
    QCOMPARE(v.view.Scale(), hs12_5);
    QCOMPARE(scale.count(), 0);
    v.view._SetScrollPos(50);
    QCOMPARE(v.view.ScrollPosition(), 0);
    v.view.SetActive(false);

    // Test recording: the test's name; a Nehb count with the tests 5 and 6 gives the type × 10.
    for (int i = 1; i <= 1250; ++i) pi.FTestECG()[2][i] = static_cast<std::int16_t>(i);
    pi.SetTestECGType(5);
    pi.SetTestNeb(3);
    v.view.GetNeedDataFromPacient(pi, 3);
    QCOMPARE(v.view.Comments(), QStringLiteral("№ 0 от 05.03.2024 Гипервентиляционная проба"));
    QCOMPARE(int(v.view.AddECGLead), 50);
    QCOMPARE(int(v.view.ModeECG), 2);
    QCOMPARE(v.view.ECG_Data()[1][1249], std::int16_t{1250});
    pi.SetTestECGType(2);
    v.view.GetNeedDataFromPacient(pi, 3);
    QCOMPARE(int(v.view.AddECGLead), 2);
    // Other types load nothing.
    v.view.GetNeedDataFromPacient(pi, 4);
    QCOMPARE(int(v.view.ModeECG), 2);
    QCOMPARE(v.view.VisibleLeadsCount(), 3);
  }

  void liveSamplesAreClipped() {
    std::array<std::vector<std::int16_t>, 12> p;
    p[0] = {999, 1000, -1500, 2000, 5, 0};  // the highest index 5: samples 0..4 are taken
    p[3] = {-999, -1000, 32000};             // shorter: its last sample is repeated
    LiveView v(kAllLeadsMask, false);
    v.view.SetActive(true);
    v.view.GetNeedDataArray(p, (1 << 1) | (1 << 4));
    QVERIFY(!v.view.Active());
    QCOMPARE(v.view.Comments(), QStringLiteral("Проверка связи"));
    QCOMPARE(v.view.Seconds(), 0.0);  // 5 / 250 = 0.02 s, to one decimal
    std::array<std::vector<std::int16_t>, 12> q;
    q[0].assign(1301, 0);
    q[0][0] = 999;
    q[0][1] = 1000;
    q[0][2] = -1500;
    q[0][1299] = 7;
    q[0][1300] = 99;  // beyond the highest index taken
    q[3] = {-999, -1000, 32000};
    v.view.GetNeedDataArray(q, (1 << 1) | (1 << 4));
    QCOMPARE(v.view.Seconds(), 5.2);
    QCOMPARE(v.view.VisibleLeadsCount(), 2);
    const auto& d = v.view.ECG_Data();
    QCOMPARE(d[0][0], std::int16_t{999});
    QCOMPARE(d[0][1], std::int16_t{1000});
    QCOMPARE(d[0][2], std::int16_t{-1000});
    QCOMPARE(d[0][1299], std::int16_t{7});
    QCOMPARE(d[1][1], std::int16_t{-1000});
    QCOMPARE(d[1][2], std::int16_t{1000});
    QCOMPARE(d[1][1299], std::int16_t{1000});
  }
};

QTEST_MAIN(EcgViewTest)
#include "ecg_view_test.moc"
