// The lead-set frame and the lead dialogs: the frame's mask after keys and boxes in both modes (with
// the one-lead notifications counted), its keys acting only in the window it sits in, and each dialog's
// endings, run modally as the work window runs them.
#include <QtTest>

#include <functional>

#include "recording_message_boxes.h"
#include "ui/windows/work/lead_dialogs.h"
#include "ui/windows/work/leads_mask.h"

using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr std::uint16_t kII = 4, kV1 = 128, kV6 = 4096, kStandard = 14;

// A dialog shown in a test, active so that its keys work.
bool ShowActive(QWidget& w) {
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w);
}

// Does `act` once the modal run of a dialog has begun (the dialog active, so that its keys work). A run
// still going after 5 seconds is ended by a guard and counts as stuck, so a failing test does not hang.
class ModalRun {
 public:
  ModalRun(QDialog& dialog, std::function<void()> act) : dialog_(dialog) {
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, &dialog, [this] {
      if (!dialog_.isVisible()) return;
      stuck_ = true;
      dialog_.done(QDialog::Rejected);
    });
    QObject::connect(&dialog, &QDialog::finished, &guard_, &QTimer::stop);
    guard_.start(5000);
    QTimer::singleShot(0, &dialog, [&dialog, act = std::move(act)] {
      if (!QTest::qWaitForWindowActive(&dialog)) qWarning("dialog not active");
      act();
    });
  }
  bool Stuck() const { return stuck_; }

 private:
  QDialog& dialog_;
  QTimer guard_;
  bool stuck_ = false;
};

std::uint16_t MaskOfBoxes(const TFrLeadsMask& f) {
  std::uint16_t m = 0;
  for (int i = 0; i < 12; ++i)
    if (f.Boxes[static_cast<std::size_t>(i)]->isChecked()) m = static_cast<std::uint16_t>(m | (1u << (i + 1)));
  return m;
}

}  // namespace

class LeadsMaskTest : public QObject {
  Q_OBJECT

 private slots:
  // (OneLead, start mask, what the user does) -> mask and notifications. "key X" presses the key in the
  // frame's window; "tick N" / "untick N" clicks the box of lead N from unticked / ticked.
  void frameChoices_data() {
    QTest::addColumn<bool>("oneLead");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("want");
    QTest::addColumn<int>("fired");
    QTest::newRow("custom, key c") << false << int(kStandard) << QStringList{"key c"} << (kStandard | kV6) << 0;
    QTest::newRow("custom, box 2 ticked") << false << 0 << QStringList{"tick 2"} << int(kII) << 0;
    QTest::newRow("custom, box 2 unticked") << false << int(kStandard) << QStringList{"untick 2"} << 10 << 0;
    QTest::newRow("custom, 2 twice") << false << int(kStandard) << QStringList{"key 2", "key 2"} << int(kStandard) << 0;
    QTest::newRow("custom, key a then 1") << false << 0 << QStringList{"key a", "key 1"} << (1024 | 2) << 0;
    QTest::newRow("one lead, key c") << true << int(kII) << QStringList{"key c"} << int(kV6) << 1;
    QTest::newRow("one lead, box 2 ticked") << true << int(kV6) << QStringList{"tick 2"} << int(kII) << 1;
    QTest::newRow("one lead, box 2 unticked") << true << int(kII) << QStringList{"untick 2"} << int(kII) << 1;
    QTest::newRow("one lead, 2 twice") << true << int(kII) << QStringList{"key 2", "key 2"} << int(kII) << 2;
  }
  void frameChoices() {
    QFETCH(bool, oneLead);
    QFETCH(int, start);
    QFETCH(QStringList, steps);
    QFETCH(int, want);
    QFETCH(int, fired);
    QWidget window;
    auto* f = new TFrLeadsMask(&window);
    int count = 0;
    f->OnOneLeadSelect = [&count] { ++count; };
    f->SetOneLead(oneLead);
    f->SetLeadMask(static_cast<std::uint16_t>(start));
    QCOMPARE(count, 0);  // a preset fires nothing
    QCOMPARE(MaskOfBoxes(*f), std::uint16_t(start));
    QVERIFY(ShowActive(window));
    for (const QString& step : steps) {
      const QStringList w = step.split(' ');
      if (w[0] == "key") {
        QTest::keyClick(&window, w[1].at(0).toLatin1());
      } else {
        QCheckBox* box = f->Boxes[static_cast<std::size_t>(w[1].toInt() - 1)];
        QCOMPARE(box->isChecked(), w[0] == "untick");
        box->click();
      }
    }
    QCOMPARE(f->LeadMask(), std::uint16_t(want));
    QCOMPARE(MaskOfBoxes(*f), std::uint16_t(want));
    QCOMPARE(count, fired);
  }

  // Switching one-lead mode on keeps the lowest lead; a mask without leads 1..12 stays as it is.
  void oneLeadKeepsTheLowestLead_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("want");
    QTest::newRow("II and V1") << (kII | kV1) << int(kII);
    QTest::newRow("all") << 8190 << 2;
    QTest::newRow("V6") << int(kV6) << int(kV6);
    QTest::newRow("no lead bits") << (1 | 0x8000) << (1 | 0x8000);
    QTest::newRow("empty") << 0 << 0;
  }
  void oneLeadKeepsTheLowestLead() {
    QFETCH(int, start);
    QFETCH(int, want);
    TFrLeadsMask f;
    f.SetLeadMask(static_cast<std::uint16_t>(start));
    f.SetOneLead(true);
    QCOMPARE(f.LeadMask(), std::uint16_t(want));
    QCOMPARE(MaskOfBoxes(f), std::uint16_t(want & 8190));
    QVERIFY(!f.BtnSelectAll->isEnabled());
    QVERIFY(!f.BtnDeselectAll->isEnabled());
  }

  void panelButtonsAndEditing() {
    QWidget window;
    auto* f = new TFrLeadsMask(&window);
    QVERIFY(f->BtnSelectAll->isEnabled());
    f->BtnSelectAll->click();
    QCOMPARE(f->LeadMask(), std::uint16_t(8190));
    QCOMPARE(MaskOfBoxes(*f), std::uint16_t(8190));
    f->BtnDeselectAll->click();
    QCOMPARE(f->LeadMask(), std::uint16_t(0));
    f->SetEnableEdit(false);
    QVERIFY(ShowActive(window));
    QTest::keyClick(&window, '3');
    QCOMPARE(f->LeadMask(), std::uint16_t(0));
    QVERIFY(!f->grLeadsMask->isEnabled());
    f->SetEnableEdit(true);
    QTest::keyClick(&window, '3');
    QCOMPARE(f->LeadMask(), std::uint16_t(8));
    // The captions of the boxes and the keys.
    QCOMPARE(f->Boxes[3]->text(), QString("aVR"));
    QCOMPARE(f->IAct[9]->text(), QString("a. V4"));
    QCOMPARE(f->IAct[3]->text(), QString("4. AVR"));
  }

  // The keys belong to the frame's window: pressed in another window they change nothing.
  void keysActOnlyInTheirWindow() {
    QWidget dialog, other;
    auto* f = new TFrLeadsMask(&dialog);
    dialog.show();
    QVERIFY(ShowActive(other));
    QTest::keyClick(&other, '5');
    QCOMPARE(f->LeadMask(), std::uint16_t(0));
    QVERIFY(ShowActive(dialog));
    QTest::keyClick(&dialog, '5');
    QCOMPARE(f->LeadMask(), std::uint16_t(32));
  }

  // One-lead choice: "c" accepts at once with V6 alone; "Выбрать" hidden as layout 3 asks.
  void otvFormOneLeadAcceptsAtOnce() {
    RecordingMessageBoxes boxes;
    TOtvForm dlg(boxes);
    QCOMPARE(dlg.windowTitle(), QString("Выбор отведений"));
    const ModalRun run(dlg, [&dlg] { QTest::keyClick(&dlg, 'c'); });
    QVERIFY(dlg.Execute({true, kII, false, QPoint(160, 40)}));
    QVERIFY(!run.Stuck());
    QCOMPARE(dlg.ChosenMask(), kV6);
    QVERIFY(dlg.BtnOk->isHidden());
    QCOMPARE(dlg.pos(), QPoint(160, 40));
    QVERIFY(boxes.texts().isEmpty());
  }

  // Custom choice: a key changes the mask without ending the dialog; Enter accepts, Esc cancels.
  void otvFormCustomChoice() {
    RecordingMessageBoxes boxes;
    TOtvForm dlg(boxes);
    bool openAfterKey = false;
    {
      const ModalRun run(dlg, [&] {
        QTest::keyClick(&dlg, '7');
        openAfterKey = dlg.isVisible();
        QTest::keyClick(&dlg, Qt::Key_Return);
      });
      QVERIFY(dlg.Execute({false, kStandard, true, QPoint(180, 40)}));
      QVERIFY(!run.Stuck());
    }
    QVERIFY(openAfterKey);
    QCOMPARE(dlg.ChosenMask(), std::uint16_t(kStandard | kV1));
    QVERIFY(!dlg.BtnOk->isHidden());
    const ModalRun run(dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    QVERIFY(!dlg.Execute({false, kStandard, true, QPoint(180, 40)}));
    QVERIFY(!run.Stuck());
  }

  // No lead and "Выбрать": the question; Cancel keeps the dialog open, OK ends it cancelled.
  void otvFormEmptyChoiceAsks() {
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::Cancel);
    boxes.Answer(BoxResult::Ok);
    TOtvForm dlg(boxes);
    bool openAfterCancel = false;
    const ModalRun run(dlg, [&] {
      dlg.BtnOk->click();
      openAfterCancel = dlg.isVisible();
      dlg.BtnOk->click();
    });
    QVERIFY(!dlg.Execute({false, 0, true, QPoint(180, 40)}));
    QVERIFY(!run.Stuck());
    QVERIFY(openAfterCancel);
    const QString q = "Вы не выбрали ни одного отведения! Продолжить?";
    QCOMPARE(boxes.texts(), QStringList({q, q}));
    QCOMPARE(boxes.shown()[0].buttons, BoxButtons::OkCancel);
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Confirmation);
  }

  // The test-lead dialog's results; it opens with I, II, III whatever its frame held before.
  void testLeadsResults_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("want");
    QTest::newRow("F1 standard") << int(Qt::Key_F1) << 1;
    QTest::newRow("F2 Nehb") << int(Qt::Key_F2) << 6;
    QTest::newRow("F3 three leads") << int(Qt::Key_F3) << 5;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << 2;
  }
  void testLeadsResults() {
    QFETCH(int, key);
    QFETCH(int, want);
    RecordingMessageBoxes boxes;
    TFSelectLeadsForTest dlg(boxes);
    QCOMPARE(dlg.windowTitle(), QString("Выберете отведения"));
    dlg.FrLM->SetLeadMask(8190);
    dlg.FrLM->SetEnableEdit(false);
    const ModalRun run(dlg, [&dlg, key] { QTest::keyClick(&dlg, static_cast<Qt::Key>(key)); });
    QCOMPARE(dlg.ShowModal(), want);
    QVERIFY(!run.Stuck());
    QCOMPARE(dlg.FrLM->LeadMask(), kStandard);
    QVERIFY(dlg.FrLM->EnableEdit());
    QVERIFY(boxes.texts().isEmpty());
  }

  // Four leads and F3: the information, the dialog stays; three leads and F3 then end it with 5.
  void testLeadsNeedThreeLeads() {
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::Ok);
    TFSelectLeadsForTest dlg(boxes);
    bool openAfterFour = false;
    const ModalRun run(dlg, [&] {
      QTest::keyClick(&dlg, '7');  // I, II, III, V1
      QTest::keyClick(&dlg, Qt::Key_F3);
      openAfterFour = dlg.isVisible();
      QTest::keyClick(&dlg, '1');  // II, III, V1
      QTest::keyClick(&dlg, Qt::Key_F3);
    });
    QCOMPARE(dlg.ShowModal(), int(TFSelectLeadsForTest::rMaskedLeads));
    QVERIFY(!run.Stuck());
    QVERIFY(openAfterFour);
    QCOMPARE(boxes.texts(), QStringList{"Вы должны выбрать 3 отведения!"});
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Information);
    QCOMPARE(dlg.FrLM->LeadMask(), std::uint16_t(4 | 8 | kV1));
  }

  // The real dialogs behind the extra recordings' questions.
  void dialogsOverTheRealOnes() {
    RecordingMessageBoxes boxes;
    TFSelectLongLead longLead;
    TFSelectLeadsForTest testLeads(boxes);
    TFContinue next;
    QCOMPARE(longLead.windowTitle(), QString("Выбор длит. отведения"));
    QCOMPARE(next.windowTitle(), QString("Выберете...."));
    QVERIFY(next.windowFlags() & Qt::WindowStaysOnTopHint);
    const TExtraRecordingDialogs d = DialogsOver(longLead, testLeads, next);

    // Lead II preselected whatever was chosen before; "c. V6" chosen; cancelled.
    longLead.SetItemIndex(7);
    {
      const ModalRun run(longLead, [&longLead] { longLead.BtnOk->click(); });
      QCOMPARE(d.SelectLongLead().value_or(-1), 2);
      QVERIFY(!run.Stuck());
    }
    {
      const ModalRun run(longLead, [&longLead] {
        longLead.Items[11]->click();
        longLead.BtnOk->click();
      });
      QCOMPARE(d.SelectLongLead().value_or(-1), 12);
      QVERIFY(!run.Stuck());
    }
    QCOMPARE(longLead.Items[11]->text(), QString("c. V6"));
    {
      const ModalRun run(longLead, [&longLead] { longLead.BtnCancel->click(); });
      QVERIFY(!d.SelectLongLead());
      QVERIFY(!run.Stuck());
    }

    // The test leads with the Nehb choice disabled: F2 does nothing, F3 gives its result and mask.
    {
      const ModalRun run(testLeads, [&testLeads] {
        QTest::keyClick(&testLeads, Qt::Key_F2);
        QTest::keyClick(&testLeads, Qt::Key_F3);
      });
      const TTestLeadsAnswer a = d.SelectLeadsForTest(false);
      QVERIFY(!run.Stuck());
      QCOMPARE(a.Result, int(TFSelectLeadsForTest::rMaskedLeads));
      QCOMPARE(a.Mask, kStandard);
      QVERIFY(!testLeads.Buttons[1]->isEnabled());
    }
    {
      const ModalRun run(testLeads, [&testLeads] { QTest::keyClick(&testLeads, Qt::Key_F2); });
      QCOMPARE(d.SelectLeadsForTest(true).Result, int(TFSelectLeadsForTest::rNeb));
      QVERIFY(!run.Stuck());
    }

    // "Распечатать" prints and leaves the dialog open; "Продолжить" goes on; Esc does not.
    int prints = 0;
    next.OnPrint = [&prints] { ++prints; };
    bool openAfterPrint = false;
    {
      const ModalRun run(next, [&] {
        next.BtnPrint->click();
        openAfterPrint = next.isVisible();
        next.BtnContinue->click();
      });
      QVERIFY(d.Continue());
      QVERIFY(!run.Stuck());
    }
    QCOMPARE(prints, 1);
    QVERIFY(openAfterPrint);
    const ModalRun run(next, [&next] { QTest::keyClick(&next, Qt::Key_Escape); });
    QVERIFY(!d.Continue());
    QVERIFY(!run.Stuck());
  }
};

QTEST_MAIN(LeadsMaskTest)
#include "leads_mask_test.moc"
