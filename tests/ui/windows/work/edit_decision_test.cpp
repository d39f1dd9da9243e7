// The doctor's conclusion editor on a made archive: Save follows the modified flag, the reset and the
// close query over modified × Yes/No/Cancel × close/Esc, the style buttons (the word at the caret, a
// selection over two styles, the caret's style putting its button down), the four styles through d<N>.dta
// and back, a save that fails, one refused over another program's store, which keeps the text, and the
// keys typed at the opening.
#include <QtTest>

#include <QMessageBox>

#include "archive/slot_records.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "recording_message_boxes.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "user_keys.h"
#include "platform/folder_lock.h"
#include "ui/document/qt_document.h"
#include "ui/document/rtf_writer.h"
#include "ui/windows/work/edit_decision.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr int kExam = 3;
const QString kCloseTitle = QStringLiteral("Текст заключения был изменен");

DecisionLine Line(const char* utf8, int style) { return {codepage::Utf8ToAnsi1251(utf8), style}; }

// An archive of 5 examinations with examination 3 current, without a doctor's conclusion, and a computer
// conclusion of two lines.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  fs::path Dir() const { return root / "a"; }
  fs::path DecisionFile() const { return Dir() / Numbered("d", kExam, ".dta"); }
  Fixture() {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    db.SetDBPath(Dir().string());
    db.Pacient().SetPacientNum(kExam);
    db.DMain = {Line("Синусовый ритм.", 0), Line("Отклонение ЭОС влево.", 2)};
  }
  /// Examination 3 stored with a name and the doctor's conclusion "old", before the editor opens.
  void StoreOldConclusion() {
    TPacientInfo& p = db.Pacient();
    p.SetFIO(codepage::Utf8ToAnsi1251("КАЛИНИН Е.С."));
    const std::string old = "{\\rtf1 old}";
    p.DoctorDecision().assign(old.begin(), old.end());
    QCOMPARE(p.SaveInfo(true, true), 0);
  }
};

// The text style of the character at `pos` (after it, as the caret sees it at pos + 1).
int StyleAt(QTextEdit* edit, int pos) {
  QTextCursor c(edit->document());
  c.setPosition(pos + 1);
  return c.charFormat().property(kPropTextStyle).toInt();
}

void PutCaret(QTextEdit* edit, int pos) {
  QTextCursor c = edit->textCursor();
  c.setPosition(pos);
  edit->setTextCursor(c);
}

QString PlainText(QTextEdit* edit) { return edit->document()->toPlainText(); }


}  // namespace

class EditDecisionTest : public QObject {
  Q_OBJECT

 private slots:
  // Without a doctor's conclusion the editor starts empty and "Сохранить" waits for the first change; the
  // save writes the stream as our RTF to d<N>.dta and disables the button again.
  void saveDisabledUntilChange() {
    Fixture f;
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    QCOMPARE(w.windowTitle(), QStringLiteral("Редактор врачебного заключения"));
    QVERIFY(PlainText(w.rvDoctorDecision).isEmpty());
    QCOMPARE(PlainText(w.rvProtocol), QStringLiteral("Синусовый ритм.\nОтклонение ЭОС влево."));
    QVERIFY(w.rvProtocol->isReadOnly());
    QVERIFY(!w.BtnSave->isEnabled());
    QVERIFY(!w.Modified());
    QTest::keyClicks(w.rvDoctorDecision, QStringLiteral("Norma"));
    QVERIFY(w.BtnSave->isEnabled());
    QVERIFY(!fs::exists(f.DecisionFile()));
    QVERIFY(w.BtnSaveClick());
    QVERIFY(!w.BtnSave->isEnabled());
    QVERIFY(!w.Modified());
    const std::string file = ReadText(f.DecisionFile());
    QVERIFY(file.starts_with("{\\rtf"));
    const std::vector<std::uint8_t>& stream = f.db.Pacient().DoctorDecision();
    QCOMPARE(file, std::string(stream.begin(), stream.end()));
    QVERIFY(w.CloseWith(QDialog::Accepted));
    QVERIFY(boxes.shown().empty());
  }

  // Opened modally, the editor has the keyboard in the doctor's text with the caret at its end: the keys
  // typed land there and Enter breaks the line (it never presses "Сброс", whose question would take the
  // next space as "Да"). So at every opening, also after one that ended on "Закрыть".
  void firstKeysLandInTheText() {
    Fixture f;
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    const auto open = [&](const QList<Qt::Key>& keys) {
      bool textHadKeys = false;
      QString typed;
      WhenModalShown([&](QWidget*) {
        textHadKeys = HasKeyboard(&w, w.rvDoctorDecision);
        for (const Qt::Key k : keys) PressKey(k);
        typed = PlainText(w.rvDoctorDecision);
        QTest::mouseClick(w.BtnSave, Qt::LeftButton);
        QTest::mouseClick(w.BtnClose, Qt::LeftButton);
      });
      w.ShowModal();
      return std::pair{textHadKeys, typed};
    };
    QCOMPARE(open({Qt::Key_N, Qt::Key_Return, Qt::Key_O}), std::pair(true, QStringLiteral("n\no")));
    QVERIFY(ReadText(f.DecisionFile()).starts_with("{\\rtf"));
    QCOMPARE(open({Qt::Key_K, Qt::Key_Space, Qt::Key_Return, Qt::Key_T}), std::pair(true, QStringLiteral("n\nok \nt")));
    QVERIFY(boxes.shown().empty());
    TVeltrumECG_DB again;
    again.SetDBPath(f.Dir().string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(again.Pacient().LoadDoctorDecision(), 0);
    TFEditDecision reread(again, boxes);
    reread.ShowNonModal();
    QCOMPARE(PlainText(reread.rvDoctorDecision), QStringLiteral("n\nok \nt"));
  }

  // Reset puts the computer conclusion back with its styles and marks the text changed, so the close asks.
  void resetThenCloseAsks() {
    Fixture f;
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    boxes.Answer(BoxResult::No);
    w.RzBitBtnAlign2->click();
    QVERIFY(PlainText(w.rvDoctorDecision).isEmpty());
    QVERIFY(!w.BtnSave->isEnabled());
    boxes.Answer(BoxResult::Yes);
    w.RzBitBtnAlign2->click();
    QCOMPARE(boxes.shown().size(), std::size_t{2});
    QCOMPARE(boxes.shown()[1].text, QStringLiteral("Очистить все внесенные изменения и вернуться\n"
                                                   "к исходному тексту компьютерного заключения?"));
    QCOMPARE(boxes.shown()[1].buttons, BoxButtons::YesNo);
    QCOMPARE(PlainText(w.rvDoctorDecision), PlainText(w.rvProtocol));
    QCOMPARE(StyleAt(w.rvDoctorDecision, 0), 0);
    QCOMPARE(StyleAt(w.rvDoctorDecision, PlainText(w.rvDoctorDecision).indexOf(u'О')), 2);
    QVERIFY(w.Modified());
    QVERIFY(w.BtnSave->isEnabled());
    boxes.Answer(BoxResult::No);
    QVERIFY(w.CloseWith(QDialog::Accepted));
    QCOMPARE(boxes.shown().size(), std::size_t{3});
    QCOMPARE(boxes.shown()[2].title, kCloseTitle);
    QVERIFY(f.db.Pacient().DoctorDecision().empty());
    QVERIFY(!fs::exists(f.DecisionFile()));
  }

  // The close query, by the close button and by Esc: unchanged text closes without a question; changed
  // text asks, Yes saves and closes, No closes and leaves the stream and the file, Cancel stays open.
  void closeQuery_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("escape");
    for (bool escape : {false, true}) {
      const char* way = escape ? "esc" : "close";
      QTest::addRow("%s unchanged", way) << false << -1 << escape;
      QTest::addRow("%s yes", way) << true << int(BoxResult::Yes) << escape;
      QTest::addRow("%s no", way) << true << int(BoxResult::No) << escape;
      QTest::addRow("%s cancel", way) << true << int(BoxResult::Cancel) << escape;
    }
  }
  void closeQuery() {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, escape);
    Fixture f;
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (modified) QTest::keyClicks(w.rvDoctorDecision, QStringLiteral("Tekst"));
    if (answer >= 0) boxes.Answer(BoxResult(answer));
    if (escape) QTest::keyClick(w.rvDoctorDecision, Qt::Key_Escape);
    else w.BtnClose->click();
    QCOMPARE(boxes.shown().size(), std::size_t(modified ? 1 : 0));
    if (modified) {
      QCOMPARE(boxes.shown()[0].title, kCloseTitle);
      QCOMPARE(boxes.shown()[0].text, QStringLiteral("Сохранить текст врачебного заключения?"));
      QCOMPARE(boxes.shown()[0].buttons, BoxButtons::YesNoCancel);
    }
    const bool cancelled = answer == int(BoxResult::Cancel);
    QCOMPARE(w.isVisible(), cancelled);
    const bool saved = answer == int(BoxResult::Yes);
    QCOMPARE(fs::exists(f.DecisionFile()), saved);
    QCOMPARE(f.db.Pacient().DoctorDecision().empty(), !saved);
    QCOMPARE(w.Modified(), modified && !saved);
  }

  // A style button styles the word at the caret when nothing is selected and leaves no selection; a
  // selection over two styles takes the one style; the caret's style puts its button down.
  void styleButtons() {
    Fixture f;
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    QTest::keyClicks(w.rvDoctorDecision, QStringLiteral("odin dva tri"));
    PutCaret(w.rvDoctorDecision, 6);  // inside "dva"
    QVERIFY(w.BtnTextStyle[0]->isChecked());
    w.BtnTextStyle[2]->click();
    QVERIFY(!w.rvDoctorDecision->textCursor().hasSelection());
    const QList<int> styles = {0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0};
    for (int i = 0; i < styles.size(); ++i) QCOMPARE(StyleAt(w.rvDoctorDecision, i), styles[i]);
    QVERIFY(w.BtnTextStyle[2]->isChecked());

    QTextCursor sel = w.rvDoctorDecision->textCursor();  // "in dv": style 0 then style 2
    sel.setPosition(2);
    sel.setPosition(7, QTextCursor::KeepAnchor);
    w.rvDoctorDecision->setTextCursor(sel);
    w.BtnTextStyle[3]->click();
    for (int i = 2; i < 7; ++i) QCOMPARE(StyleAt(w.rvDoctorDecision, i), 3);
    QCOMPARE(StyleAt(w.rvDoctorDecision, 1), 0);
    QCOMPARE(StyleAt(w.rvDoctorDecision, 7), 2);

    PutCaret(w.rvDoctorDecision, 11);  // inside "tri", style 0
    QVERIFY(w.BtnTextStyle[0]->isChecked());
    PutCaret(w.rvDoctorDecision, 3);  // after "odi", style 3
    QVERIFY(w.BtnTextStyle[3]->isChecked());
    w.BtnTextStyle[3]->click();  // pressing the button down applies style 3 again: the word "odin"
    for (int i = 0; i < 4; ++i) QCOMPARE(StyleAt(w.rvDoctorDecision, i), 3);
    QCOMPARE(StyleButtonFor(7), 0);
    QCOMPARE(StyleButtonFor(1), 1);
  }

  // The four styles go through the stream and d<N>.dta and come back in a new editor as they were.
  void fourStylesRoundTrip() {
    Fixture f;
    RecordingMessageBoxes boxes;
    {
      TFEditDecision w(f.db, boxes);
      w.ShowNonModal();
      QTest::keyClicks(w.rvDoctorDecision, QStringLiteral("null odin dva tri"));
      for (int tag : {1, 2, 3}) {
        PutCaret(w.rvDoctorDecision, 5 * tag + 1);
        w.BtnTextStyle[tag]->click();
      }
      QVERIFY(w.BtnSaveClick());
    }
    TVeltrumECG_DB again;
    again.SetDBPath(f.Dir().string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(again.Pacient().LoadDoctorDecision(), 0);
    TFEditDecision w(again, boxes);
    w.ShowNonModal();
    QCOMPARE(PlainText(w.rvDoctorDecision), QStringLiteral("null odin dva tri"));
    for (int tag : {0, 1, 2, 3}) {
      QCOMPARE(StyleAt(w.rvDoctorDecision, 5 * tag), tag);
      PutCaret(w.rvDoctorDecision, 5 * tag + 1);
      QVERIFY(w.BtnTextStyle[tag]->isChecked());
    }
    QVERIFY(!w.BtnSave->isEnabled());
    QVERIFY(boxes.shown().empty());
  }

  // A save that fails is told, naming the file that failed (once the bare status), and the folder stays
  // as it was; the text stays marked as changed, the stream keeps the conclusion the file
  // still holds, and a close answered Yes keeps the window open. The fault put right meanwhile is a change
  // of the examination's conclusion after the editor read it: the save is refused as another program's,
  // told, and the text stays; the next "Сохранить" writes it.
  void failingSave() {
    Fixture f;
    // d3.dta cannot be replaced by a file; the examination is read with it.
    fs::create_directory(f.DecisionFile());
    f.db.Pacient().LoadInfo(true);
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    QTest::keyClicks(w.rvDoctorDecision, QStringLiteral("Tekst"));
    boxes.Answer(BoxResult::Ok);
    const auto before = test_support::FolderBytes(f.Dir());
    QVERIFY(!w.BtnSaveClick());
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Error);
    QVERIFY2(boxes.shown()[0].text.contains(QStringLiteral("d3.dta")), qPrintable(boxes.shown()[0].text));
    QVERIFY(test_support::FolderBytes(f.Dir()) == before);
    QVERIFY(w.Modified());
    QVERIFY(w.BtnSave->isEnabled());
    QVERIFY(f.db.Pacient().DoctorDecision().empty());
    boxes.Answer(BoxResult::Yes);
    boxes.Answer(BoxResult::Ok);
    QVERIFY(!w.CloseWith(QDialog::Accepted));
    QVERIFY(w.isVisible());
    QCOMPARE(boxes.shown().size(), std::size_t{3});
    QCOMPARE(boxes.pending(), 0);
    fs::remove(f.DecisionFile());
    boxes.Answer(BoxResult::Yes);
    boxes.Answer(BoxResult::Ok);
    QVERIFY(!w.CloseWith(QDialog::Accepted));
    QCOMPARE(boxes.shown().back().text,
             QString::fromStdString(SlotChangedKeptText(kExam, {TSlotPart::DoctorDecision}, false)));
    QVERIFY(w.isVisible());
    QVERIFY(!fs::exists(f.DecisionFile()));
    QCOMPARE(PlainText(w.rvDoctorDecision), QStringLiteral("Tekst"));
    QVERIFY(w.BtnSaveClick());
    QVERIFY(ReadText(f.DecisionFile()).starts_with("{\\rtf"));
    QVERIFY(w.CloseWith(QDialog::Accepted));
    QCOMPARE(w.result(), kReadAgainResult);
  }

  // Another program stores while the editor is open on examination 3 (a second workstation, a tool): a new
  // examination in its slot (the full ring comes round to it, without a doctor's conclusion), another
  // conclusion for it, or new result codes only (a compare-diagnostics batch over the number).
  // "Сохранить" (a click) or Esc with the close query answered Yes: over the new examination or the other
  // conclusion nothing is written, the folder holds what that program stored, byte for byte; the box says
  // the conclusion was not kept and the text stays in the editor, marked as changed. A second "Сохранить"
  // replaces the other conclusion knowingly and is refused again over another examination; the editor
  // closes (Esc, the question answered No when the text was not stored) with the examination read again.
  // The batch's codes do not stand in the conclusion's way: it is stored at once, and the codes stay.
  void saveAfterAnotherProgramStored_data() {
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("closeQuery");
    QTest::newRow("a new examination, Сохранить") << "new" << false;
    QTest::newRow("another conclusion, Esc and Yes") << "conclusion" << true;
    QTest::newRow("new codes only, Сохранить") << "codes" << false;
  }
  void saveAfterAnotherProgramStored() {
    QFETCH(QString, other);
    QFETCH(bool, closeQuery);
    Fixture f;
    TPacientInfo& p = f.db.Pacient();
    f.StoreOldConclusion();
    RecordingMessageBoxes boxes;
    TFEditDecision w(f.db, boxes);
    w.ShowNonModal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.rvDoctorDecision, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.rvDoctorDecision, QStringLiteral(" Tekst"));
    const QString typed = PlainText(w.rvDoctorDecision);
    QVERIFY(typed.endsWith(QStringLiteral(" Tekst")));
    const std::string theirs = "{\\rtf1 theirs}";
    if (other == "new") {
      SetLastNumber(f.Dir(), kExam - 1);
      QCOMPARE(StoreNewElsewhere(f.Dir(), "НОВЫЙ Н.Н."), 0);
    } else {
      QCOMPARE(InOtherProgram([&] {
                 TVeltrumECG_DB db;
                 db.SetDBPath(f.Dir().string());
                 TPacientInfo& q = db.Pacient();
                 q.SetPacientNum(kExam);
                 if (other == "codes") {
                   q.FZaklu().zakl[1] = 42;
                   return q.SaveInfo(true, true);
                 }
                 q.DoctorDecision().assign(theirs.begin(), theirs.end());
                 return q.SaveDoctorDecision();
               }),
               0);
    }
    const auto stored = veltrum::test_support::FolderBytes(f.Dir());
    const auto save = [&] {
      if (closeQuery) boxes.Answer(BoxResult::Yes);
      if (other != "codes") boxes.Answer(BoxResult::Ok);
      if (closeQuery) QTest::keyClick(w.rvDoctorDecision, Qt::Key_Escape);
      else QTest::mouseClick(w.BtnSave, Qt::LeftButton);
    };
    save();
    const std::string decisionFile = Numbered("d", kExam, ".dta");
    if (other == "codes") {
      QVERIFY(boxes.shown().empty());
      QCOMPARE(veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(f.Dir())),
               (std::set<std::string>{decisionFile, veltrum::test_support::kCommitRecord}));
      QVERIFY(!w.Modified());
      TVeltrumECG_DB reread;
      reread.SetDBPath(f.Dir().string());
      reread.Pacient().SetPacientNum(kExam);
      QCOMPARE(int(reread.Pacient().FZaklu().zakl[1]), 42);
      const std::vector<std::uint8_t>& d = reread.Pacient().DoctorDecision();
      QVERIFY(std::string(d.begin(), d.end()).find("Tekst") != std::string::npos);
      QVERIFY(w.CloseWith(QDialog::Accepted));
      QCOMPARE(w.result(), int(QDialog::Accepted));
      return;
    }
    const bool replaced = other == "new";
    const QString told = QString::fromStdString(SlotChangedKeptText(kExam, {TSlotPart::DoctorDecision}, replaced));
    QCOMPARE(veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(f.Dir())),
             std::set<std::string>{});
    QVERIFY(!boxes.shown().empty());
    QCOMPARE(boxes.shown().back().kind, BoxKind::Warning);
    QCOMPARE(boxes.shown().back().text, told);
    QCOMPARE(boxes.pending(), 0);
    QVERIFY(w.isVisible());
    QCOMPARE(PlainText(w.rvDoctorDecision), typed);
    QVERIFY(w.Modified());
    QVERIFY(w.BtnSave->isEnabled());
    // The second "Сохранить".
    if (replaced) boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(w.BtnSave, Qt::LeftButton);
    const std::set<std::string> changed =
        veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(f.Dir()));
    if (replaced) {
      QCOMPARE(changed, std::set<std::string>{});
      QCOMPARE(boxes.shown().back().text, told);
      QCOMPARE(boxes.pending(), 0);
      boxes.Answer(BoxResult::No);
    } else {
      QCOMPARE(changed, (std::set<std::string>{decisionFile, veltrum::test_support::kCommitRecord}));
      QVERIFY(ReadText(f.Dir() / decisionFile).find("Tekst") != std::string::npos);
    }
    QTest::keyClick(w.rvDoctorDecision, Qt::Key_Escape);
    QCOMPARE(boxes.pending(), 0);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), kReadAgainResult);
    const std::vector<std::uint8_t>& stream = p.DoctorDecision();
    if (replaced) QVERIFY(stream.empty());
    else QVERIFY(std::string(stream.begin(), stream.end()).find("Tekst") != std::string::npos);
  }

  // Another program writes its doctor's conclusion for examination 3, or removes it, while the doctor
  // types: "Сохранить" (Space on it) is refused with the real box, answered by Enter. Under the box the
  // editor already shows what that program stored, under the typed text, read with the folder's lock let
  // go again; the typed text stays. The second "Сохранить" replaces it knowingly: the folder as the other
  // program left it but for d3.dta, which holds the typed text, byte for byte the editor's stream.
  void secondSaveShowsTheOtherProgramsConclusion_data() {
    QTest::addColumn<bool>("removed");
    QTest::newRow("another conclusion") << false;
    QTest::newRow("the conclusion removed") << true;
  }
  void secondSaveShowsTheOtherProgramsConclusion() {
    QFETCH(bool, removed);
    Fixture f;
    TPacientInfo& p = f.db.Pacient();
    f.StoreOldConclusion();
    QtMessageBoxes real;
    TFEditDecision w(f.db, real);
    w.ShowNonModal();
    w.rvDoctorDecision->setFocus();
    QVERIFY(HasKeyboard(&w, w.rvDoctorDecision));
    QVERIFY(PressKey(Qt::Key_End, Qt::ControlModifier));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Tekst"));
    const QString typed = PlainText(w.rvDoctorDecision);
    QCOMPARE(typed, QStringLiteral("old Tekst"));
    const QString theirsText = QStringLiteral("Ритм синусовый, записано другой программой.");
    QTextDocument theirsDoc;
    theirsDoc.setPlainText(theirsText);
    const std::string theirs = WriteRtf(FromQTextDocument(theirsDoc, w.RVStyle()), w.RVStyle());
    const fs::path dir = f.Dir();
    QCOMPARE(InOtherProgram([&] {
               TVeltrumECG_DB db;
               db.SetDBPath(dir.string());
               TPacientInfo& q = db.Pacient();
               q.SetPacientNum(kExam);
               if (removed) return q.DeleteDoctorDecision();
               q.DoctorDecision().assign(theirs.begin(), theirs.end());
               return q.SaveDoctorDecision();
             }),
             0);
    const auto stored = test_support::FolderBytes(dir);
    w.BtnSave->setFocus();
    QVERIFY(HasKeyboard(&w, w.BtnSave));
    QString told, storedUnder, typedUnder;
    bool storedShown = false, boxHadKeys = false, lockFree = false;
    WhenModalShown([&](QWidget* box) {
      told = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
      storedShown = w.GroupStored->isVisible();
      storedUnder = PlainText(w.rvStoredDecision);
      typedUnder = PlainText(w.rvDoctorDecision);
      lockFree = test_support::FolderLockFree(dir);
      w.grab().save(removed ? QStringLiteral("edit-decision-after-refusal-removed.png") : QStringLiteral("edit-decision-after-refusal.png"));
      boxHadKeys = AnswerByKey(box, Qt::Key_Return);
    }, &w);
    QVERIFY(PressKey(Qt::Key_Space));
    QVERIFY(boxHadKeys);
    QVERIFY(lockFree);
    QCOMPARE(told, QString::fromStdString(SlotChangedKeptText(kExam, {TSlotPart::DoctorDecision}, false)));
    QVERIFY(storedShown);
    QCOMPARE(storedUnder, removed ? QString() : theirsText);
    QCOMPARE(typedUnder, typed);
    QCOMPARE(test_support::ChangedFiles(stored, test_support::FolderBytes(dir)), std::set<std::string>{});
    QCOMPARE(PlainText(w.rvDoctorDecision), typed);
    QVERIFY(w.Modified());
    if (removed) QCOMPARE(w.rvStoredDecision->placeholderText(), QStringLiteral("Другая программа удалила заключение врача."));

    QVERIFY(HasKeyboard(&w, w.BtnSave));
    QVERIFY(PressKey(Qt::Key_Space));
    QVERIFY(!w.Modified());
    QVERIFY(!w.GroupStored->isVisible());
    const std::string decisionFile = Numbered("d", kExam, ".dta");
    auto expected = stored;
    expected[decisionFile] = std::string(p.DoctorDecision().begin(), p.DoctorDecision().end());
    expected.erase(test_support::kCommitRecord);  // the second save completed
    QCOMPARE(test_support::ChangedFiles(expected, test_support::FolderBytes(dir, {test_support::kCommitRecord})),
             std::set<std::string>{});
    QVERIFY(expected[decisionFile].find("Tekst") != std::string::npos);
    QVERIFY(w.CloseWith(QDialog::Accepted));
    QCOMPARE(w.result(), kReadAgainResult);
  }

  // The style buttons' pictures: a fuchsia frame on the sheet's background, wider than high.
  void stylePictures() {
    const StyleSheet sheet = WorkStyleSheet();
    for (int i = 0; i < 4; ++i) {
      const QImage pic = StyleButtonPicture(sheet, i).toImage();
      QVERIFY(pic.width() > pic.height());
      QCOMPARE(pic.pixelColor(0, 0), QColor(Qt::magenta));
      QCOMPARE(pic.pixelColor(pic.width() - 1, pic.height() - 1), QColor(Qt::magenta));
      QCOMPARE(pic.pixelColor(1, 1), sheet.background);
    }
  }
};

QTEST_MAIN(EditDecisionTest)
#include "edit_decision_test.moc"
