// The patient-data frame and dialog: the round trip through a made archive's examination, the rows the
// setting keys show, the checks of the entries, the keyboard flow, the picks through a scripted picker,
// and the dialog's save (records, catalogue row, a failing save) and cancel.
#include <QtTest>

#include <QMessageBox>

#include <deque>
#include <functional>

#include "archive/setup_keys.h"
#include "archive/slot_records.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/folder_lock.h"
#include "archive_folders.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "recording_message_boxes.h"
#include "refresh_recording_catalog.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "ui/windows/archive/copy_ecg.h"
#include "ui/windows/archive/pacient_info_checks.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/archive/pacient_info_frame.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr int kExam = 3;

// An archive of 5 examinations, the main database object over it, areas "ЦЕНТР" at 5 and "СЕВЕР" at 8,
// doctors "ИВАНОВ" at 2, the own diagnosis 1 "ГИПЕРТОНИЯ" (code 23), the standard ones "STD i".
struct ArchiveFixture {
  TempRoot root;
  TVeltrumECG_DB db;
  fs::path Dir() const { return root / "a"; }
  ArchiveFixture() {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    db.SetDBPath(Dir().string());
    SetMainDB(&db);
    db.Areas().names[5] = TString13::From(codepage::Utf8ToOem866(" ЦЕНТР"));
    db.Areas().names[8] = TString13::From(codepage::Utf8ToOem866("СЕВЕР  "));
    db.Doctors().names[2] = TString13::From(codepage::Utf8ToOem866("ИВАНОВ"));
    for (int i = 1; i <= 22; ++i) {
      db.StdDiagns().texdia[i] = TString35::From(Numbered("STD ", i));
      db.StdDiagns().ndia[i] = static_cast<std::int16_t>(i);
      db.Diagns().ndia[i] = static_cast<std::int16_t>(i);
    }
    db.Diagns().texdia[1] = TString35::From(codepage::Utf8ToOem866(" ГИПЕРТОНИЯ "));
    db.Pacient().SetPacientNum(kExam);
  }
  ~ArchiveFixture() { SetMainDB(nullptr); }
  void SetKeys(bool on) {
    for (int k = 1; k <= 6; ++k) SetKeyByIndex(k, on ? 1 : 0);
  }
};

// A picker answering from a queue; it records what it was asked and whether the field was grey.
class ScriptedPickers : public TPacientPickers {
 public:
  struct Call {
    QString kind;
    int current;
    QString caption;
    bool grey;
  };
  std::deque<std::optional<int>> answers;
  std::vector<Call> calls;
  QLineEdit* field = nullptr;

  std::optional<int> Answer(const QString& kind, int current, const QString& caption = {}) {
    calls.push_back({kind, current, caption, field && field->palette().color(QPalette::Base) == QColor(Qt::lightGray)});
    if (answers.empty()) return std::nullopt;
    const std::optional<int> a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<int> PickArea(QWidget&, int current) override { return Answer("area", current); }
  std::optional<int> PickDoctor(QWidget&, int current) override { return Answer("doctor", current); }
  std::optional<int> PickMedicament(QWidget&, int current) override { return Answer("medik", current); }
  std::optional<int> PickDiagnosis(QWidget&, const QString& caption, int current) override {
    return Answer("dgn", current, caption);
  }
};

// The frame in a shown, active window, with its rows realigned.
struct ShownFrame {
  QWidget host;
  TFrPacientInfoEdit* frame;
  explicit ShownFrame(TVeltrumECG_DB& db) : frame(new TFrPacientInfoEdit(db, &host)) {
    frame->FieldsRealign();
    host.resize(frame->size());
    host.show();
  }
};

QString U(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// The passport of the examination the dialog opens on, as stored before another program comes in.
void StorePassport(TPacientInfo& p, int birthYear) {
  p.SetFIO(codepage::Utf8ToAnsi1251("КАЛИНИН Е.С."));
  p.SetBirthYear(static_cast<std::int16_t>(birthYear));
  p.SetInputDate(EncodeDate(2026, 4, 3));
  QCOMPARE(p.SaveInfo(true, true), 0);
}

// The dialog as "Изменить данные" shows it, with the catalogue whose row it refreshes.
struct OpenDialog {
  RefreshRecordingCatalog catalog;
  TFPacientInfoEdit dialog;
  OpenDialog(TVeltrumECG_DB& db, MessageBoxes& boxes) : dialog(db, boxes) {
    dialog.SetCatalog(&catalog);
    dialog.PrepareShow();
    dialog.ShowNonModal();
  }
};


}  // namespace

class PacientInfoEditTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ArchiveFixture> f_;

 private slots:
  void init() {
    f_ = std::make_unique<ArchiveFixture>();
    f_->SetKeys(true);
  }
  void cleanup() { f_.reset(); }

  // Stored values shown and saved back unchanged, read again from the folder; a pressure not entered
  // (stored as 0) shows as an empty edit.
  void roundTrip_data() {
    QTest::addColumn<int>("ads");
    QTest::addColumn<int>("add");
    QTest::addColumn<int>("constitution");
    QTest::addColumn<int>("medicament");
    QTest::addColumn<int>("dgn1");
    QTest::addColumn<int>("dgn2");
    QTest::addColumn<QString>("constitutionText");
    QTest::addColumn<QString>("medicamentText");
    QTest::addColumn<QString>("dgn1Text");
    QTest::addColumn<QString>("dgn2Text");
    QTest::newRow("asthenic, code 10, own 1, 45") << 130 << 85 << 2 << 10 << 23 << 45 << "Астеник" << "" << "ГИПЕРТОНИЯ" << "Обследование";
    QTest::newRow("no pressure, no medicament, none, standard 22") << 0 << 0 << 1 << 0 << 0 << 22 << "Гиперстеник" << ""
                                                                  << "Обследование" << "STD 22";
    QTest::newRow("systolic only, medicament 3, code 44") << 120 << 0 << 0 << 3 << 5 << 44 << "Нормостеник" << "кордарон"
                                                          << "STD 5" << "";
  }
  void roundTrip() {
    QFETCH(int, ads);
    QFETCH(int, add);
    QFETCH(int, constitution);
    QFETCH(int, medicament);
    QFETCH(int, dgn1);
    QFETCH(int, dgn2);
    QFETCH(QString, constitutionText);
    QFETCH(QString, medicamentText);
    QFETCH(QString, dgn1Text);
    QFETCH(QString, dgn2Text);
    TPacientInfo& p = f_->db.Pacient();
    p.SetFIO(codepage::Utf8ToAnsi1251("ПЕТРОВ"));
    p.SetInputDate(EncodeDate(2024, 3, 15));
    p.SetBirthYear(0);
    p.SetSex(sFemale);
    p.SetArea(codepage::Utf8ToAnsi1251("ЦЕНТР"));
    p.SetADS(static_cast<std::int16_t>(ads));
    p.SetADD(static_cast<std::int16_t>(add));
    p.SetConstitution(static_cast<std::int16_t>(constitution));
    p.SetMedicamentCode(static_cast<std::int16_t>(medicament));
    p.SetDiagnosCode1(static_cast<std::int16_t>(dgn1));
    p.SetDiagnosCode2(static_cast<std::int16_t>(dgn2));
    QCOMPARE(p.SaveInfo(true, true), 0);

    TFrPacientInfoEdit frame(f_->db);
    frame.GetInfoFromPacient(p);
    QCOMPARE(frame.LblNum->text(), QStringLiteral("№ обследования 3"));
    QCOMPARE(frame.EditFIO->text(), QStringLiteral("ПЕТРОВ"));
    QCOMPARE(frame.EditBirthYear->text(), QStringLiteral("0"));
    QCOMPARE(frame.EditGender->currentText(), QStringLiteral("Ж"));
    QCOMPARE(frame.EditADS->text(), ads > 0 ? QString::number(ads) : QString());
    QCOMPARE(frame.EditADD->text(), add > 0 ? QString::number(add) : QString());
    QCOMPARE(frame.EditConstitution->currentText(), constitutionText);
    QCOMPARE(frame.EditMedic->text(), medicamentText);
    QCOMPARE(frame.EditDiagn1->text(), dgn1Text);
    QCOMPARE(frame.EditDiagn1->toolTip(), dgn1Text);
    QCOMPARE(frame.EditDiagn2->text(), dgn2Text);  // code 44: own slot 22 has no text
    QVERIFY(frame.CheckYear());

    const auto before = Snapshot(f_->Dir());
    frame.SaveInfoToPacient(p);
    QCOMPARE(p.SaveInfo(true, true), 0);
    QCOMPARE(Snapshot(f_->Dir()), before);  // the same entries write the same records
    TVeltrumECG_DB again;
    again.SetDBPath(f_->Dir().string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(int(again.Pacient().ADS()), ads);
    QCOMPARE(int(again.Pacient().ADD()), add);
    QCOMPARE(int(again.Pacient().Constitution()), constitution);
    QCOMPARE(int(again.Pacient().MedicamentCode()), medicament);
    QCOMPARE(int(again.Pacient().DiagnosCode1()), dgn1);
    QCOMPARE(int(again.Pacient().DiagnosCode2()), dgn2);
  }

  void checkYear_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("ok");
    QTest::newRow("blank") << "" << false;
    QTest::newRow("spaces") << "  " << false;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("99") << "99" << true;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("four digits") << "1975" << true;
    QTest::newRow("three digits") << "197" << false;
    QTest::newRow("a year the field cannot hold") << "1900" << false;
  }
  void checkYear() {
    QFETCH(QString, year);
    QFETCH(bool, ok);
    TFrPacientInfoEdit frame(f_->db);
    frame.EditBirthYear->setText(year);
    QCOMPARE(frame.CheckYear(), ok);
  }

  // The first failing check gives its text and field.
  void checks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("no name, no year") << "" << "" << "М" << "Пожалуйста, введите ФИО пациента" << "name";
    QTest::newRow("no year") << "ИВАНОВ" << "" << "М" << "Необходимо ввести последние 2 цифры года рождения пациента!" << "year";
    QTest::newRow("Latin M") << "ИВАНОВ" << "45" << "M" << "Пожалуйста, введите пол пациента" << "gender";
    QTest::newRow("lower-case ж") << "ИВАНОВ" << "45" << "ж" << "" << "";
    QTest::newRow("all given") << "ИВАНОВ" << "0" << "Ж" << "" << "";
    QTest::newRow("three digits") << "ИВАНОВ" << "197" << "М" << "Необходимо ввести последние 2 цифры года рождения пациента!"
                                  << "year";
  }
  void checks() {
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(QString, gender);
    QFETCH(QString, text);
    QFETCH(QString, field);
    ShownFrame shown(f_->db);
    TFrPacientInfoEdit& frame = *shown.frame;
    frame.EditFIO->setText(name);
    frame.EditBirthYear->setText(year);
    frame.EditGender->setEditText(gender);
    RecordingMessageBoxes boxes;
    if (!text.isEmpty()) boxes.Answer(BoxResult::Ok);
    frame.EditDate->setFocus();
    QCOMPARE(CheckPacientEntries(frame, boxes), text.isEmpty());
    QCOMPARE(boxes.texts(), text.isEmpty() ? QStringList() : QStringList{text});
    const std::map<QString, QWidget*> fields = {
        {"name", frame.EditFIO}, {"year", frame.EditBirthYear}, {"gender", frame.EditGender}, {"", frame.EditDate}};
    QCOMPARE(shown.host.focusWidget(), fields.at(field));
  }

  // A year typed into the frame of an examination of 15 March 2026 and stored by "Запомнить": two digits
  // as they are, four digits of 1927..2026 by their last two; a four-digit year the two digits would
  // bring back as another one is refused, never cut to its first two digits.
  void birthYearTypedAndStored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");  // -1: refused with `message`
    QTest::addColumn<QString>("message");
    QTest::newRow("1975") << "1975" << "1975" << 1975 << "";
    QTest::newRow("75") << "75" << "75" << 1975 << "";
    QTest::newRow("2019") << "2019" << "2019" << 2019 << "";
    QTest::newRow("2026, the examination's year") << "2026" << "2026" << 2026 << "";
    QTest::newRow("five digits keep four") << "19754" << "1975" << 1975 << "";
    QTest::newRow("1920 would come back as 2020")
        << "1920" << "1920" << -1
        << "Год рождения 1920 не может быть записан: в архиве хранятся 2 последние цифры года, допустимы годы с 1927 по "
           "2026. Для пациента, родившегося раньше 1927 года, введите 1927 (возраст будет принят равным 99 годам).";
    QTest::newRow("2030 would come back as 1930")
        << "2030" << "2030" << -1
        << "Год рождения 2030 не может быть записан: в архиве хранятся 2 последние цифры года, допустимы годы с 1927 по "
           "2026. Введите год рождения из этого промежутка.";
  }
  void birthYearTypedAndStored() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    QFETCH(QString, message);
    RecordingMessageBoxes boxes;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.PrepareShow();
    dialog.ShowNonModal();
    dialog.PIEdit->EditDate->setDate(QDate(2026, 3, 15));
    dialog.PIEdit->EditFIO->setText(QStringLiteral("СИДОРОВ"));
    dialog.PIEdit->EditBirthYear->clear();
    QTest::keyClicks(dialog.PIEdit->EditBirthYear, typed);
    QCOMPARE(dialog.PIEdit->EditBirthYear->text(), shown);
    const auto before = Snapshot(f_->Dir());
    if (stored < 0) boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    if (stored < 0) {
      QCOMPARE(boxes.texts(), QStringList{message});
      QCOMPARE(dialog.focusWidget(), dialog.PIEdit->EditBirthYear);
      QCOMPARE(Snapshot(f_->Dir()), before);
      return;
    }
    QVERIFY(boxes.texts().isEmpty());
    TVeltrumECG_DB again;
    again.SetDBPath(f_->Dir().string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(int(again.Pacient().BirthYear2Digit()), stored % 100);
    QCOMPARE(int(again.Pacient().BirthYear()), stored);
  }

  void fieldsRealign_data() {
    QTest::addColumn<bool>("keysOn");
    QTest::addColumn<int>("rows");
    QTest::newRow("keys 1 to 6 off") << false << 9;
    QTest::newRow("keys 1 to 6 on") << true << 16;
  }
  void fieldsRealign() {
    QFETCH(bool, keysOn);
    QFETCH(int, rows);
    f_->SetKeys(keysOn);
    TFrPacientInfoEdit frame(f_->db);
    QWidget* const always[] = {frame.LblOwner, frame.LblNum, frame.EditDate, frame.EditFIO, frame.EditBirthYear,
                               frame.EditGender, frame.EditConstitution, frame.EditDiagn1, frame.EditDiagn2};
    const int height = frame.FieldsRealign();
    QCOMPARE(frame.height(), height);
    int shown = 0, top = 0;
    for (const TFrPacientInfoEdit::Row& r : frame.Rows()) {
      if (!r.panel->isVisibleTo(&frame)) continue;
      QCOMPARE(r.panel->y(), top);  // stacked without gaps, in the table's order
      top += r.panel->height();
      ++shown;
    }
    QCOMPARE(shown, rows);
    QCOMPARE(height, top);
    for (QWidget* w : always) QVERIFY(w->isVisibleTo(&frame));
    for (QWidget* w : std::initializer_list<QWidget*>{frame.EditAddress, frame.EditPolicyNum, frame.EditArea,
                                                      frame.EditDoctor, frame.EditADS, frame.EditADD, frame.EditMedic})
      QCOMPARE(w->isVisibleTo(&frame), keysOn);
    QCOMPARE(frame.BtnGender0->text(), QStringLiteral("М"));
    QCOMPARE(frame.BtnGender1->text(), QStringLiteral("Ж"));
  }

  void enterInPressures_data() {
    QTest::addColumn<QString>("ads");
    QTest::addColumn<QString>("add");
    QTest::addColumn<bool>("inSystolic");
    QTest::addColumn<QString>("to");
    QTest::newRow("120/80") << "120" << "80" << false << "constitution";
    QTest::newRow("80/90") << "80" << "90" << false << "diastolic";
    QTest::newRow("120/0") << "120" << "0" << false << "diastolic";
    QTest::newRow("0/0") << "0" << "0" << false << "constitution";
    QTest::newRow("blank/0") << "" << "0" << false << "constitution";
    QTest::newRow("systolic 0") << "0" << "" << true << "constitution";
    QTest::newRow("systolic 120") << "120" << "" << true << "diastolic";
  }
  void enterInPressures() {
    QFETCH(QString, ads);
    QFETCH(QString, add);
    QFETCH(bool, inSystolic);
    QFETCH(QString, to);
    ShownFrame shown(f_->db);
    TFrPacientInfoEdit& frame = *shown.frame;
    QVERIFY(QTest::qWaitForWindowActive(&shown.host));
    frame.EditADS->setText(ads);
    frame.EditADD->setText(add);
    QLineEdit* from = inSystolic ? frame.EditADS : frame.EditADD;
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Return);
    QCOMPARE(shown.host.focusWidget(), to == "constitution" ? static_cast<QWidget*>(frame.EditConstitution)
                                                           : static_cast<QWidget*>(frame.EditADD));
  }

  // Esc: in the name it fires OnCancel once; elsewhere it goes back to the name. Enter: name, year, gender,
  // then on by tab order.
  void escapeAndEnterChain() {
    ShownFrame shown(f_->db);
    TFrPacientInfoEdit& frame = *shown.frame;
    QVERIFY(QTest::qWaitForWindowActive(&shown.host));
    int cancels = 0;
    frame.OnCancel = [&] { ++cancels; };
    frame.EditFIO->setFocus();
    QTest::keyClick(frame.EditFIO, Qt::Key_Escape);
    QCOMPARE(cancels, 1);
    QTest::keyClick(frame.EditFIO, Qt::Key_Return);
    QCOMPARE(shown.host.focusWidget(), frame.EditBirthYear);
    QTest::keyClick(frame.EditBirthYear, Qt::Key_Return);
    QCOMPARE(shown.host.focusWidget(), frame.EditGender);
    QTest::keyClick(shown.host.focusWidget(), Qt::Key_Return);
    QCOMPARE(shown.host.focusWidget(), frame.EditAddress);
    QTest::keyClick(frame.EditAddress, Qt::Key_Escape);
    QCOMPARE(shown.host.focusWidget(), frame.EditFIO);
    QCOMPARE(cancels, 1);
    frame.BtnConstitution2->click();
    QCOMPARE(frame.EditConstitution->currentIndex(), 2);
    frame.BtnGender1->click();
    QCOMPARE(frame.EditGender->currentText(), QStringLiteral("Ж"));
  }

  // The current item of the area and doctor lists and what OK and Cancel leave in the edits.
  void pickAreaAndDoctor_data() {
    QTest::addColumn<bool>("area");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("answer");  // -1: Cancel
    QTest::addColumn<QString>("after");
    QTest::newRow("area ЦЕНТР, OK 8") << true << "ЦЕНТР" << 5 << 8 << "СЕВЕР";
    QTest::newRow("area typed with blanks") << true << " центр " << 5 << 5 << "ЦЕНТР";
    QTest::newRow("area unknown, OK 0 empties") << true << "ЮГ" << 0 << 0 << "";
    QTest::newRow("area empty, Cancel") << true << "" << 0 << -1 << "";
    QTest::newRow("area Cancel keeps") << true << "ЦЕНТР" << 5 << -1 << "ЦЕНТР";
    QTest::newRow("doctor OK 0 keeps") << false << "ИВАНОВ" << 2 << 0 << "ИВАНОВ";
    QTest::newRow("doctor OK 2") << false << "" << 0 << 2 << "ИВАНОВ";
  }
  void pickAreaAndDoctor() {
    QFETCH(bool, area);
    QFETCH(QString, text);
    QFETCH(int, current);
    QFETCH(int, answer);
    QFETCH(QString, after);
    TFrPacientInfoEdit frame(f_->db);
    ScriptedPickers pickers;
    frame.SetPickers(&pickers);
    QLineEdit* edit = area ? frame.EditArea : frame.EditDoctor;
    pickers.field = edit;
    edit->setText(text);
    pickers.answers.push_back(answer < 0 ? std::nullopt : std::optional<int>(answer));
    area ? frame.PickArea() : frame.PickDoctor();
    QCOMPARE(int(pickers.calls.size()), 1);
    QCOMPARE(pickers.calls[0].kind, QString(area ? "area" : "doctor"));
    QCOMPARE(pickers.calls[0].current, current);
    QVERIFY(pickers.calls[0].grey);
    QCOMPARE(edit->palette().color(QPalette::Base), frame.EditFIO->palette().color(QPalette::Base));
    QCOMPARE(edit->text(), after);
  }

  void pickMedicament() {
    TFrPacientInfoEdit frame(f_->db);
    ScriptedPickers pickers;
    frame.SetPickers(&pickers);
    pickers.answers = {3, std::nullopt, 0};
    frame.PickMedicament();
    QCOMPARE(frame.EditMedic->text(), QStringLiteral("кордарон"));
    QCOMPARE(int(frame.MedCode), 3);
    frame.PickMedicament();  // Cancel keeps it
    QCOMPARE(int(frame.MedCode), 3);
    frame.PickMedicament();
    QCOMPARE(frame.EditMedic->text(), QString());
    QCOMPARE(int(frame.MedCode), 0);
    QCOMPARE(pickers.calls[1].current, 3);
  }

  // The diagnosis chain and when OnOk fires.
  void pickDiagnoses_data() {
    QTest::addColumn<QList<int>>("answers");  // -1: Cancel
    QTest::addColumn<int>("selectors");
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::newRow("3 then 23") << QList<int>{3, 23} << 2 << 3 << 23;
    QTest::newRow("3 then Cancel") << QList<int>{3, -1} << 2 << 3 << 7;
    QTest::newRow("code 0") << QList<int>{0} << 1 << 0 << 7;
    QTest::newRow("Cancel") << QList<int>{-1} << 1 << 4 << 7;
  }
  void pickDiagnoses() {
    QFETCH(QList<int>, answers);
    QFETCH(int, selectors);
    QFETCH(int, code1);
    QFETCH(int, code2);
    TFrPacientInfoEdit frame(f_->db);
    ScriptedPickers pickers;
    frame.SetPickers(&pickers);
    for (int a : answers) pickers.answers.push_back(a < 0 ? std::nullopt : std::optional<int>(a));
    frame.SetDgnCode1(4);
    frame.SetDgnCode2(7);
    int oks = 0;
    frame.OnOk = [&] { ++oks; };
    frame.PickDiagnosis1();
    QCOMPARE(oks, 1);
    QCOMPARE(int(pickers.calls.size()), selectors);
    QCOMPARE(pickers.calls[0].caption, QStringLiteral("Выбор первого диагноза"));
    QCOMPARE(pickers.calls[0].current, 4);
    if (selectors == 2) {
      QCOMPARE(pickers.calls[1].caption, QStringLiteral("Выбор второго диагноза"));
      QCOMPARE(pickers.calls[1].current, 7);
    }
    QCOMPARE(int(frame.DgnCode1()), code1);
    QCOMPARE(int(frame.DgnCode2()), code2);
  }

  // "Запомнить": the records and the catalogue row; the show steps before it.
  void dialogSaves() {
    RecordingMessageBoxes boxes;
    RefreshRecordingCatalog catalog;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.SetCatalog(&catalog);
    dialog.PrepareShow();
    dialog.ShowNonModal();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Паспортные данные пациента"));
    QCOMPARE(dialog.height(), dialog.PIEdit->height() + dialog.PnlButtons->height() + 6);
    QCOMPARE(dialog.pos(), QPoint(20, 60));
    dialog.PIEdit->EditFIO->setText(QStringLiteral("сидоров"));
    dialog.PIEdit->EditBirthYear->setText(QStringLiteral("61"));
    dialog.PIEdit->OnOk();
    QCOMPARE(dialog.focusWidget(), dialog.BtnSave);
    dialog.BtnSave->click();
    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(catalog.loaded, std::vector<std::int32_t>{kExam});
    QVERIFY(boxes.texts().isEmpty());
    TVeltrumECG_DB again;
    again.SetDBPath(f_->Dir().string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(U(again.Pacient().FIO()), QStringLiteral("СИДОРОВ"));
    QCOMPARE(int(again.Pacient().BirthYear2Digit()), 61);
  }

  // Esc by keys, in the dialog as "Изменить данные" opens it (its modal run, the name focused): in the
  // name it is "Отмена" at once; in another field it goes back to the name first; on "Запомнить", where
  // the entries end, it is "Отмена" too. Nothing is written: the folder byte for byte as before.
  void dialogEscapeIsItsCancel_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("escapes");
    QTest::newRow("the name, as opened") << "name" << 1;
    QTest::newRow("the birth year") << "year" << 2;
    QTest::newRow("Запомнить") << "save" << 1;
  }
  void dialogEscapeIsItsCancel() {
    QFETCH(QString, from);
    QFETCH(int, escapes);
    const auto before = Snapshot(f_->Dir());
    RecordingMessageBoxes boxes;
    RefreshRecordingCatalog catalog;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.SetCatalog(&catalog);
    TFrPacientInfoEdit& frame = *dialog.PIEdit;
    bool opened = false, nameAfterFirst = false;
    QTimer::singleShot(0, &dialog, [&] {
      opened = HasKeyboard(&dialog, frame.EditFIO);
      if (from == "year") frame.EditBirthYear->setFocus(Qt::TabFocusReason);
      if (from == "save") frame.OnOk();
      for (int i = 1; i <= escapes; ++i) {
        PressKey(Qt::Key_Escape);
        if (i == 1 && escapes > 1) nameAfterFirst = dialog.isVisible() && QApplication::focusWidget() == frame.EditFIO;
      }
      if (dialog.isVisible()) dialog.CloseWith(7);  // the keys did not close it
    });
    QCOMPARE(dialog.ShowModalForPacient(), 2);
    QVERIFY(opened);
    QCOMPARE(nameAfterFirst, escapes > 1);
    QCOMPARE(Snapshot(f_->Dir()), before);
    QVERIFY(catalog.loaded.empty());
    QVERIFY(boxes.texts().isEmpty());
  }

  void dialogCancelAndRefusals() {
    const auto before = Snapshot(f_->Dir());
    RecordingMessageBoxes boxes;
    RefreshRecordingCatalog catalog;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.SetCatalog(&catalog);
    dialog.PrepareShow();
    dialog.ShowNonModal();
    // An empty name with a blank year: only the name's message; nothing saved.
    dialog.PIEdit->EditFIO->clear();
    dialog.PIEdit->EditBirthYear->clear();
    boxes.Answer(BoxResult::Ok);
    dialog.BtnSave->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Пожалуйста, введите ФИО пациента")});
    QCOMPARE(dialog.focusWidget(), dialog.PIEdit->EditFIO);
    QVERIFY(dialog.isVisible());
    dialog.PIEdit->EditFIO->setText(QStringLiteral("ПЕТРОВ"));
    dialog.BtnCancel->click();
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(Snapshot(f_->Dir()), before);
    QVERIFY(catalog.loaded.empty());
  }

  // A save that fails shows its status and leaves the dialog open, the catalogue row as it was.
  void dialogFailingSave() {
    RecordingMessageBoxes boxes;
    RefreshRecordingCatalog catalog;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.SetCatalog(&catalog);
    dialog.PrepareShow();
    dialog.ShowNonModal();
    dialog.PIEdit->EditFIO->setText(QStringLiteral("ПЕТРОВ"));
    dialog.PIEdit->EditBirthYear->setText(QStringLiteral("50"));
    fs::remove(ResolveInFolder(f_->Dir(), files::kDan));
    fs::create_directory(f_->Dir() / files::kDan);
    boxes.Answer(BoxResult::Ok);
    QVERIFY(!dialog.SavePressed());
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Error);
    QVERIFY(!boxes.shown()[0].text.isEmpty());
    QVERIFY(dialog.isVisible());
    QVERIFY(catalog.loaded.empty());
    QCOMPARE(dialog.PIEdit->EditFIO->text(), QStringLiteral("ПЕТРОВ"));
  }

  // Another program stores while the dialog is open on examination 3 (a second workstation, a tool): a
  // new name for it, a new examination in its slot (the full ring comes round to it), the same
  // examination stored again as a new one (its record imported again, a group copy of it put back into
  // its slot: every record as it was but the mark of a new examination), or new result codes only (a
  // compare-diagnostics batch). "Запомнить" (Enter on it, where the entries lead) stores nothing over
  // another examination or over the new name: the folder holds what that program stored, byte for byte;
  // the box says the patient's data were not kept and that the entries stay, and they do. Over the new
  // name a second "Запомнить" stores them knowingly and the dialog closes as saved; into another
  // examination they never go: refused again, and "Отмена" closes the dialog with the examination read
  // again and its catalogue row refreshed, for its window to show it. The batch's codes do not stand in
  // the way: the entries are stored at once, and the codes stay.
  void dialogSaveAfterAnotherProgramStored_data() {
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("nameAfter");  ///< in the slot after the other program, when another examination
    QTest::newRow("renamed") << "rename" << "";
    QTest::newRow("a new examination in its slot") << "new" << "НОВЫЙ Н.Н.";
    QTest::newRow("the same examination stored again") << "again" << "КАЛИНИН Е.С.";
    QTest::newRow("a group copy of it put back") << "copy back" << "КАЛИНИН Е.С.";
    QTest::newRow("new codes only") << "codes" << "";
  }
  void dialogSaveAfterAnotherProgramStored() {
    QFETCH(QString, other);
    QFETCH(QString, nameAfter);
    TPacientInfo& p = f_->db.Pacient();
    StorePassport(p, 0);
    RecordingMessageBoxes boxes;
    OpenDialog opened(f_->db, boxes);
    TFPacientInfoEdit& dialog = opened.dialog;
    RefreshRecordingCatalog& catalog = opened.catalog;
    QCOMPARE(dialog.PIEdit->EditFIO->text(), QStringLiteral("КАЛИНИН Е.С."));
    dialog.PIEdit->EditFIO->selectAll();
    QTest::keyClicks(dialog.PIEdit->EditFIO, "kalinina");
    dialog.PIEdit->EditBirthYear->setText(QStringLiteral("61"));
    const QString typed = dialog.PIEdit->EditFIO->text();
    const bool replaced = !nameAfter.isEmpty();
    const fs::path dir = f_->Dir();
    if (other == "new" || other == "again") SetLastNumber(dir, kExam - 1);
    if (other == "new") {
      QCOMPARE(StoreNewElsewhere(dir, "НОВЫЙ Н.Н."), 0);
    } else if (other == "again") {
      QCOMPARE(InOtherProgram([&] {
                 TVeltrumECG_DB db;
                 db.SetDBPath(dir.string());
                 db.Pacient().SetPacientNum(kExam);
                 return db.SaveNewRecord(true);
               }),
               0);
    } else if (other == "copy back") {
      QCOMPARE(InOtherProgram([&] {
                 TCopyECGFields out{dir.string(), (f_->root / "b").string(), true, 1, kExam, kExam};
                 TCopyECGFields back{(f_->root / "b").string(), dir.string(), false, kExam, 1, 1};
                 return CopyECG(out).Ok() && CopyECG(back).Ok() ? 0 : 1;
               }),
               0);
    } else if (other == "codes") {
      QCOMPARE(InOtherProgram([&] {
                 TVeltrumECG_DB db;
                 db.SetDBPath(dir.string());
                 db.Pacient().SetPacientNum(kExam);
                 db.Pacient().FZaklu().zakl[1] = 42;
                 return db.Pacient().SaveInfo(true, true);
               }),
               0);
    } else {
      QCOMPARE(RenameElsewhere(dir, kExam, "КАЛИНИН ЕВГЕНИЙ"), 0);
    }
    const auto stored = veltrum::test_support::FolderBytes(dir);
    const auto changed = [&] { return veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(dir)); };
    const QString told = QString::fromStdString(SlotChangedKeptText(kExam, {TSlotPart::Passport}, replaced));
    dialog.PIEdit->OnOk();
    if (other != "codes") boxes.Answer(BoxResult::Ok);
    QTest::keyClick(dialog.BtnSave, Qt::Key_Return);
    if (other == "codes") {
      QVERIFY(boxes.shown().empty());
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), 1);
      QCOMPARE(changed(), (std::set<std::string>{"dan.dta", veltrum::test_support::kCommitRecord}));
      TVeltrumECG_DB again;
      again.SetDBPath(dir.string());
      again.Pacient().SetPacientNum(kExam);
      QCOMPARE(U(again.Pacient().FIO()), typed);
      QCOMPARE(int(again.Pacient().BirthYear2Digit()), 61);
      QCOMPARE(int(again.Pacient().FZaklu().zakl[1]), 42);
      QCOMPARE(int(p.FZaklu().zakl[1]), 42);
      return;
    }
    QCOMPARE(changed(), std::set<std::string>{});
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Warning);
    QCOMPARE(boxes.shown()[0].text, told);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.PIEdit->EditFIO->text(), typed);
    QCOMPARE(dialog.PIEdit->EditBirthYear->text(), QStringLiteral("61"));
    // The second "Запомнить".
    if (replaced) boxes.Answer(BoxResult::Ok);
    dialog.BtnSave->setFocus();
    QTest::keyClick(dialog.BtnSave, Qt::Key_Return);
    if (!replaced) {
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), 1);
      QCOMPARE(boxes.shown().size(), std::size_t{1});
      QCOMPARE(U(p.FIO()), typed);
      QCOMPARE(changed().count("dan.dta"), std::size_t{1});
      return;
    }
    QCOMPARE(changed(), std::set<std::string>{});
    QCOMPARE(boxes.shown().size(), std::size_t{2});
    QCOMPARE(boxes.shown()[1].text, told);
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), kReadAgainResult);
    QCOMPARE(catalog.loaded, std::vector<std::int32_t>{kExam});
    QCOMPARE(U(p.FIO()), nameAfter);
    QCOMPARE(boxes.pending(), 0);
  }

  // The user types a new name while another program corrects the birth year, 4 to 5: "Запомнить" is
  // refused, with the real box, answered by Enter. Shown under the box and after it: the name as typed,
  // the year as stored now, every other field as stored; the folder's lock free while the box waits.
  // The second "Запомнить" (Enter) stores the name over the corrected record: the folder as the other
  // program left it, but for the name in dan.dta, byte for byte.
  void dialogSecondSaveKeepsTheOtherProgramsCorrection() {
    TPacientInfo& p = f_->db.Pacient();
    p.SetSex(sMale);  // as the dialog shows it: only the name is the user's change
    p.SetAddress(codepage::Utf8ToAnsi1251("ЛЕСНАЯ 5"));
    StorePassport(p, 4);
    QtMessageBoxes real;
    OpenDialog opened(f_->db, real);
    TFPacientInfoEdit& dialog = opened.dialog;
    TFrPacientInfoEdit& frame = *dialog.PIEdit;
    QVERIFY(HasKeyboard(&dialog, frame.EditFIO));
    QCOMPARE(frame.EditBirthYear->text(), QStringLiteral("4"));
    QVERIFY(PressKey(Qt::Key_A, Qt::ControlModifier));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kalinina elena s."));
    const QString typed = QStringLiteral("KALININA ELENA S.");  // longer than the old name: every byte of it typed over
    QCOMPARE(frame.EditFIO->text(), typed);
    const fs::path dir = f_->Dir();
    QCOMPARE(InOtherProgram([&] {
               TVeltrumECG_DB db;
               db.SetDBPath(dir.string());
               db.Pacient().SetPacientNum(kExam);
               db.Pacient().SetBirthYear(5);
               db.Pacient().SetAddress(codepage::Utf8ToAnsi1251("ЛЕСНАЯ 7"));
               return db.Pacient().SaveInfo(true, true);
             }),
             0);
    const auto stored = veltrum::test_support::FolderBytes(dir);
    frame.OnOk();
    QVERIFY(HasKeyboard(&dialog, dialog.BtnSave));
    QString told, nameUnder, yearUnder, addressUnder;
    bool boxHadKeys = false, lockFree = false;
    WhenModalShown([&](QWidget* box) {
      told = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
      nameUnder = frame.EditFIO->text();
      yearUnder = frame.EditBirthYear->text();
      addressUnder = frame.EditAddress->text();
      lockFree = test_support::FolderLockFree(dir);
      box->grab().save(QStringLiteral("pacient-info-refusal-box.png"));
      boxHadKeys = AnswerByKey(box, Qt::Key_Return);
    }, &dialog);
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(boxHadKeys);
    QVERIFY(lockFree);
    QCOMPARE(told, QString::fromStdString(SlotChangedKeptText(kExam, {TSlotPart::Passport}, false)));
    QCOMPARE(nameUnder, typed);
    QCOMPARE(yearUnder, QStringLiteral("5"));
    QCOMPARE(addressUnder, QStringLiteral("ЛЕСНАЯ 7"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(dir)), std::set<std::string>{});
    QCOMPARE(frame.EditFIO->text(), typed);
    QCOMPARE(frame.EditBirthYear->text(), QStringLiteral("5"));
    QCOMPARE(frame.EditAddress->text(), QStringLiteral("ЛЕСНАЯ 7"));
    dialog.grab().save(QStringLiteral("pacient-info-after-refusal.png"));

    QVERIFY(HasKeyboard(&dialog, dialog.BtnSave));
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    auto expected = stored;
    Ishod rec = Ishod::Decode(reinterpret_cast<const std::uint8_t*>(stored.at("dan.dta").data()) + (kExam - 1) * Ishod::kSize);
    rec.FIO.Assign(codepage::Utf8ToOem866(typed.toStdString()));
    std::string bytes(Ishod::kSize, '\0');
    rec.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
    expected.at("dan.dta").replace((kExam - 1) * Ishod::kSize, Ishod::kSize, bytes);
    expected.erase(veltrum::test_support::kCommitRecord);  // the second save completed
    QCOMPARE(veltrum::test_support::ChangedFiles(expected, veltrum::test_support::FolderBytes(dir, {veltrum::test_support::kCommitRecord})),
             std::set<std::string>{});
    TVeltrumECG_DB again;
    again.SetDBPath(dir.string());
    again.Pacient().SetPacientNum(kExam);
    QCOMPARE(int(again.Pacient().BirthYear()), 2005);
    QCOMPARE(U(again.Pacient().Address()), QStringLiteral("ЛЕСНАЯ 7"));
  }

  // After a refusal a field keeps what the user typed; every other one shows what is stored now,
  // whichever field another program changed.
  void keepTypedOverWhatIsStoredNow() {
    struct Case {
      const char* name;
      std::function<void(TFrPacientInfoEdit&)> type;    ///< the user, in the frame
      std::function<void(TPacientInfo&)> other;         ///< the other program's stored examination
      std::function<bool(const TFrPacientInfoEdit&)> shown;
    };
    const Case kCases[] = {
        {"the name typed, the year stored", [](TFrPacientInfoEdit& f) { f.EditFIO->setText(QStringLiteral("НОВОЕ")); },
         [](TPacientInfo& q) { q.SetBirthYear(5); },
         [](const TFrPacientInfoEdit& f) { return f.EditFIO->text() == QStringLiteral("НОВОЕ") && f.EditBirthYear->text() == "5"; }},
        {"both changed the name: the typed one", [](TFrPacientInfoEdit& f) { f.EditFIO->setText(QStringLiteral("МОЁ")); },
         [](TPacientInfo& q) { q.SetFIO(codepage::Utf8ToAnsi1251("ИХ")); },
         [](const TFrPacientInfoEdit& f) { return f.EditFIO->text() == QStringLiteral("МОЁ"); }},
        {"a diagnosis picked, the medicament and gender stored",
         [](TFrPacientInfoEdit& f) { f.SetDgnCode1(23); },
         [](TPacientInfo& q) {
           q.SetMedicamentCode(3);
           q.SetSex(sFemale);
           q.SetDiagnosCode2(5);
         },
         [](const TFrPacientInfoEdit& f) {
           return f.DgnCode1() == 23 && f.MedCode == 3 && f.EditMedic->text() == QStringLiteral("кордарон") &&
                  f.EditGender->currentText() == QStringLiteral("Ж") && f.DgnCode2() == 5;
         }},
        {"the date typed, the pressure and constitution stored",
         [](TFrPacientInfoEdit& f) { f.EditDate->setDate(QDate(2025, 1, 2)); },
         [](TPacientInfo& q) {
           q.SetADS(140);
           q.SetConstitution(2);
           q.SetInputDate(EncodeDate(2024, 7, 8));
         },
         [](const TFrPacientInfoEdit& f) {
           return f.EditDate->date() == QDate(2025, 1, 2) && f.EditADS->text() == "140" && f.EditConstitution->currentIndex() == 2;
         }},
    };
    for (const Case& c : kCases) {
      TPacientInfo& p = f_->db.Pacient();
      p.SetFIO(codepage::Utf8ToAnsi1251("СТАРОЕ"));
      p.SetBirthYear(4);
      p.SetInputDate(EncodeDate(2026, 4, 3));
      p.SetSex(sMale);
      QCOMPARE(p.SaveInfo(true, true), 0);
      ShownFrame shown(f_->db);
      TFrPacientInfoEdit& frame = *shown.frame;
      frame.GetInfoFromPacient(p);
      const TFrPacientInfoEdit::TEntries filled = frame.Entries();
      c.type(frame);
      c.other(p);  // as read again after the other program's store
      const TFrPacientInfoEdit::TEntries now = frame.KeepTypedOver(filled, p);
      QVERIFY2(c.shown(frame), c.name);
      TFrPacientInfoEdit fresh(f_->db);
      fresh.GetInfoFromPacient(p);
      QCOMPARE(now, fresh.Entries());
    }
  }
  // "Запомнить" failing at each file of the passport: the message names the file and no file has
  // changed (an earlier file already written is put back); the dialog stays open with the entries.
  void dialogSaveFailingAtEachFile_data() {
    QTest::addColumn<QString>("file");
    for (const std::string_view f : {files::kDan})
      QTest::newRow(std::string(f).c_str()) << QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size()));
  }
  void dialogSaveFailingAtEachFile() {
    QFETCH(QString, file);
    RecordingMessageBoxes boxes;
    TFPacientInfoEdit dialog(f_->db, boxes);
    dialog.PrepareShow();
    dialog.ShowNonModal();
    dialog.PIEdit->EditFIO->setText(QStringLiteral("ПЕТРОВ"));
    dialog.PIEdit->EditBirthYear->setText(QStringLiteral("50"));
    auto before = Snapshot(f_->Dir());
    before.erase(kFolderLockName);
    const fs::path target = ResolveInFolder(f_->Dir(), file.toStdString());
    const std::string kept = before[target.filename().string()];
    before.erase(target.filename().string());
    fs::remove(target);
    fs::create_directory(target);  // a file that can be neither read nor written, even by root
    boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    QCOMPARE(boxes.shown().size(), std::size_t{1});
    QVERIFY2(boxes.shown()[0].text.contains(file), qPrintable(boxes.shown()[0].text));
    QVERIFY(boxes.shown()[0].text.startsWith(QStringLiteral("Данные пациента не сохранены")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.PIEdit->EditFIO->text(), QStringLiteral("ПЕТРОВ"));
    auto after = Snapshot(f_->Dir());
    after.erase(kFolderLockName);
    QCOMPARE(after, before);
  }
};

QTEST_MAIN(PacientInfoEditTest)
#include "pacient_info_edit_test.moc"
