// The pick lists: the items of each list (disabled empty slots, item 0, captions), both ItemNum setters,
// a style change, the client sizes on showing, the button panel's corner and the keys that close them.
#include <QtTest>

#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "ui/windows/archive/dgn_selector.h"
#include "ui/windows/archive/pacient_pickers.h"
#include "ui/windows/archive/velt_lists.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

TString13 Oem13(const char* utf8) { return TString13::From(codepage::Utf8ToOem866(utf8)); }

// An archive whose lists are filled: every area and doctor slot named except area 7, the standard
// diagnoses "STD i" and the own ones "OWN i" except own slot 2, each list entry i carrying code i.
struct ListsFixture {
  TempRoot root;
  TVeltrumECG_DB db;
  ListsFixture() {
    if (!MakeTestArchive(root / "a", 3)) qFatal("no archive");
    db.SetDBPath((root / "a").string());
    for (int i = 1; i <= 60; ++i) {
      db.Areas().names[i] = Oem13(i == 5 ? " ЦЕНТР " : i == 7 ? "   " : Numbered("Участок ", i).c_str());
      db.Doctors().names[i] = Oem13(Numbered("Врач ", i).c_str());
    }
    for (int i = 1; i <= 22; ++i) {
      db.StdDiagns().texdia[i] = TString35::From(Numbered("std ", i));
      db.StdDiagns().ndia[i] = static_cast<std::int16_t>(i);
      // Own diagnosis 1 as the list files keep it, padded with blanks; 2 empty.
      db.Diagns().texdia[i] = TString35::From(i == 2 ? std::string() : i == 1 ? std::string("   own 1   ") : Numbered("own ", i));
      db.Diagns().ndia[i] = static_cast<std::int16_t>(i);
    }
  }
};

QStringList Texts(const TPickListForm& w) {
  QStringList t;
  for (const QRadioButton* b : w.Items()) t << b->text();
  return t;
}

}  // namespace

class PickListsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ListsFixture> f_;

 private slots:
  void init() { f_ = std::make_unique<ListsFixture>(); }
  void cleanup() { f_.reset(); }

  void areaItems() {
    TFVeltLists w(f_->db);
    QCOMPARE(w.VeltListStyle(), vlsArea);
    const QStringList t = Texts(w);
    QCOMPARE(t.size(), 61);
    QCOMPARE(t[0], QStringLiteral("0. Ввести с клавиатуры"));
    QCOMPARE(t[5], QStringLiteral("5. ЦЕНТР"));  // the name trimmed, converted from 866
    QCOMPARE(t[7], QStringLiteral("7."));
    QCOMPARE(t[60], QStringLiteral("60. Участок 60"));
    for (int i = 0; i <= 60; ++i) QCOMPARE(w.Items()[i]->isEnabled(), i != 7);
  }

  void areaItemNum_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("read");
    QTest::newRow("named slot") << 5 << 5;
    QTest::newRow("empty slot 7") << 7 << 0;
    QTest::newRow("last") << 60 << 60;
    QTest::newRow("past the items") << 75 << 0;
    QTest::newRow("item 0") << 0 << 0;
  }
  void areaItemNum() {
    QFETCH(int, set);
    QFETCH(int, read);
    TFVeltLists w(f_->db);
    w.SetItemNum(3);
    w.SetItemNum(static_cast<std::uint8_t>(set));
    QCOMPARE(int(w.ItemNum()), read);
    QVERIFY(w.Items()[read]->isChecked());
  }

  void diagnosisItemNum_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("read");
    QTest::newRow("none") << 0 << 0 << QStringLiteral("0. ОБСЛЕДОВАНИЕ") << 0;
    QTest::newRow("no item has 50") << 50 << 0 << QStringLiteral("0. ОБСЛЕДОВАНИЕ") << 0;
    QTest::newRow("standard 5") << 5 << 5 << QStringLiteral("5. STD 5") << 5;
    QTest::newRow("first own, its blanks trimmed") << 23 << 23 << QStringLiteral("23. OWN 1") << 23;
    // As written: the empty own slot keeps its code, so its disabled item is checked.
    QTest::newRow("empty own slot") << 24 << 24 << QStringLiteral("24.") << 24;
  }
  void diagnosisItemNum() {
    QFETCH(int, code);
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(int, read);
    TFDgnSelector w(f_->db);
    QCOMPARE(w.windowTitle(), QStringLiteral("Выбор диагноза"));
    w.SetItemNum(7);
    w.SetItemNum(static_cast<std::uint8_t>(code));
    QCOMPARE(int(w.Items().size()), 45);
    QCOMPARE(w.CheckedPosition(), item);
    QCOMPARE(w.Items()[item]->text(), text);
    QCOMPARE(int(w.ItemNum()), read);
  }

  // Each style deletes the items of the one before.
  void styleChange() {
    struct Case {
      TVeltListStyle style;
      int items;
      QString caption, group, first;
    };
    const Case cases[] = {
        {vlsArea, 61, "Выбор участка", "Список участков", "0. Ввести с клавиатуры"},
        {vlsMedik, 10, "Выбор медикаментов", "Список медикаментов", "0. <нет>"},
        {vlsDoctor, 61, "Выбор врача", "Список врачей", "0. Ввести с клавиатуры"},
    };
    TFVeltLists w(f_->db);
    for (const Case& c : cases) {
      w.SetItemNum(4);
      w.SetVeltListStyle(c.style);
      QCOMPARE(int(w.Items().size()), c.items);
      QCOMPARE(int(w.findChildren<QRadioButton*>().size()), c.items);
      QCOMPARE(w.windowTitle(), c.caption);
      QCOMPARE(w.GroupBox->title(), c.group);
      QCOMPARE(w.Items()[0]->text(), c.first);
      QCOMPARE(int(w.ItemNum()), 0);
    }
    QCOMPARE(Texts(w)[1], QStringLiteral("1. Врач 1"));
    w.SetVeltListStyle(vlsMedik);
    QCOMPARE(Texts(w)[9], QStringLiteral("9. диуретики"));
    w.SetItemNum(9);
    QCOMPARE(int(w.ItemNum()), 9);
  }

  // Client sizes on showing, and the button panel in the top right corner after every resize.
  void sizesAndButtonPanel() {
    TFDgnSelector dgn(f_->db);
    TFVeltLists area(f_->db), doctor(f_->db), medik(f_->db);
    doctor.SetVeltListStyle(vlsDoctor);
    medik.SetVeltListStyle(vlsMedik);
    const std::pair<TPickListForm*, QSize> cases[] = {
        {&dgn, {650, 444}}, {&area, {500, 588}}, {&doctor, {500, 588}}, {&medik, {400, 210}}};
    for (const auto& [w, size] : cases) {
      w->ShowNonModal();
      QCOMPARE(w->size(), size);
      for (const QSize& s : {size, QSize(720, 480)}) {
        w->resize(s);
        QCOMPARE(w->PnlButtons->geometry().right(), s.width() - 1 - 4);
        QCOMPARE(w->PnlButtons->y(), 0);
        QCOMPARE(w->children().last(), w->PnlButtons);  // in front of the list
      }
      w->close();
    }
  }

  void closingKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("cancelButton");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << 1;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false << 2;
    QTest::newRow("Отмена") << 0 << true << 2;
  }
  void closingKeys() {
    QFETCH(int, key);
    QFETCH(bool, cancelButton);
    QFETCH(int, result);
    TFVeltLists w(f_->db);
    w.SetItemNum(3);
    QTimer::singleShot(0, &w, [&] {
      if (cancelButton)
        w.BtnCancel->click();
      else
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key(key));
    });
    QCOMPARE(w.ShowModal(), result);
    QCOMPARE(int(w.ItemNum()), 3);
  }

  // The lists open right of the frame at its top, moved up to stay on the screen.
  void placeBesideTheFrame_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");
    const QSize list(500, 588);
    QTest::newRow("fits") << QRect(20, 60, 440, 426) << list << QPoint(460, 60);
    QTest::newRow("moved up") << QRect(20, 300, 440, 426) << list << QPoint(460, 768 - 588);
    QTest::newRow("taller than the screen") << QRect(20, 300, 440, 426) << QSize(400, 900) << QPoint(460, 0);
  }
  void placeBesideTheFrame() {
    QFETCH(QRect, frame);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    QCOMPARE(PickListPlace(frame, size, QRect(0, 0, 1024, 768)), place);
  }

  // The program's picker runs the lists modally with the current item and gives the item on OK.
  void listPickers() {
    TFVeltLists lists(f_->db);
    TFDgnSelector dgn(f_->db);
    TListPickers pickers(lists, dgn);
    QWidget frame;
    frame.resize(440, 300);
    const auto answer = [](TPickListForm& w, Qt::Key key, int check = -1) {
      QTimer::singleShot(0, &w, [&w, key, check] {
        if (check >= 0) w.Items()[check]->setChecked(true);
        QTest::keyClick(&w, key);
      });
    };
    answer(lists, Qt::Key_Return);
    QCOMPARE(pickers.PickArea(frame, 5), std::optional<int>(5));
    QCOMPARE(lists.windowTitle(), QStringLiteral("Выбор участка"));
    answer(lists, Qt::Key_Return, 12);
    QCOMPARE(pickers.PickDoctor(frame, 5), std::optional<int>(12));
    QCOMPARE(lists.windowTitle(), QStringLiteral("Выбор врача"));
    answer(lists, Qt::Key_Escape, 4);
    QCOMPARE(pickers.PickMedicament(frame, 2), std::nullopt);
    answer(dgn, Qt::Key_Return);
    QCOMPARE(pickers.PickDiagnosis(frame, QStringLiteral("Выбор второго диагноза"), 23), std::optional<int>(23));
    QCOMPARE(dgn.windowTitle(), QStringLiteral("Выбор второго диагноза"));
  }
};

QTEST_MAIN(PickListsTest)
#include "pick_lists_test.moc"
