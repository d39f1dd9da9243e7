// The settings dialog and its list grid: refused and valid saves on a made archive, saves against
// another program's store and another workstation's lists, the colour buttons, the cardiograph ports, the
// grid's numbering, selection and write-through, and a save that fails at each of its files.
#include <QtTest>

#include <QColorDialog>

#include <deque>
#include <optional>
#include <tuple>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/setup_colors.h"
#include "archive/setup_keys.h"
#include "archive/store_conflicts.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "tests/support/folder_bytes.h"
#include "tests/archive/file_faults.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"
#include "platform/status.h"
#include "recording_message_boxes.h"
#include "store_while_shown_boxes.h"
#include "ui/windows/settings/grid_frame.h"
#include "ui/windows/settings/setup_form.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr int kSize = 20;

// An archive of 20 examinations with the main database object over it; ecg.ini starts missing.
struct ArchiveFixture {
  TempRoot root;
  TVeltrumECG_DB db;
  fs::path Dir() const { return root / "a"; }
  ArchiveFixture() {
    std::error_code ec;
    fs::remove(EcgIniPath(), ec);
    if (!MakeTestArchive(Dir(), kSize)) qFatal("no archive");
    SetLastNumber(Dir(), 7);
    db.SetDBPath(Dir().string());
    SetMainDB(&db);
    SetupColors() = DefaultColors();
  }
  ~ArchiveFixture() { SetMainDB(nullptr); }
};

// A colour dialog answering from a queue; it records the colour it was preset with.
class ScriptedColorPicker : public TColorPicker {
 public:
  std::deque<std::optional<TColor>> answers;
  std::vector<TColor> presets;
  std::optional<TColor> PickColor(QWidget&, TColor initial) override {
    presets.push_back(initial);
    if (answers.empty()) return std::nullopt;
    const std::optional<TColor> a = answers.front();
    answers.pop_front();
    return a;
  }
};

std::string Ini(std::string_view key) { return ReadProfileString(EcgIniPath(), "Options", key, "<none>"); }

std::string Oem(const char* utf8) { return codepage::Utf8ToOem866(utf8); }

// A record of the settings or of a list as its file holds it.
template <typename Rec>
std::vector<std::uint8_t> Encoded(const Rec& r) {
  std::vector<std::uint8_t> b(Rec::kSize);
  r.Encode(b.data());
  return b;
}

bool SameColors(const TSetupColors& a, const TSetupColors& b) {
  for (int i = 1; i <= kSetupColorCount; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The save's box when another program changed the doctors' list the user changed too.
const QString kDoctorsChangedText = QStringLiteral(
    "Настройки не сохранены: пока был открыт этот диалог, другая программа изменила список «Врачи». Он показан "
    "снова в том виде, в каком записан сейчас; внесите изменения еще раз.");

// Another program adds the doctor СИДОРОВ to the folder's list, in a process of its own: its status.
int AnotherProgramAddsADoctor(const fs::path& dir) {
  return InOtherProgram([&] {
    TVeltrumECG_DB other;
    other.SetDBPath(dir.string());
    other.Doctors().names[2].Assign(Oem("СИДОРОВ"));
    return other.SaveDoctors();
  });
}

}  // namespace

class SetupFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ArchiveFixture> f_;

 private slots:
  void init() { f_ = std::make_unique<ArchiveFixture>(); }
  void cleanup() { f_.reset(); }

  void showsTheArchive() {
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QCOMPARE(dialog.LblNumRange->text(), QString("(1..20)"));
    QCOMPARE(dialog.ePosNum->text(), QString("7"));
    QCOMPARE(dialog.PageControl->count(), int(kSetupTabCount));
    QCOMPARE(dialog.ClbKeys->count(), 12);
    QCOMPARE(dialog.ClbKeys->item(11)->text(), QString("Не печатать \"норма\""));
    QCOMPARE(dialog.BtnSetDefaultsColor->text(), QString("Установить значения цвета \"по умочанию\""));
    QVERIFY(dialog.findChild<TColorButton*>("BtnCSS_RRLabelColorOnECG") == dialog.ColorButtons[12]);
    QCOMPARE(dialog.ColorButtons[12]->Tag(), 12);
    QCOMPARE(dialog.StrsArea.size(), 60);
    QCOMPARE(dialog.StrsDoctor.size(), 60);
    QCOMPARE(dialog.StrsDiagn.size(), 22);
    QCOMPARE(dialog.GridDiagn->ValuesGrid->model()->columnCount(), 2);
    QCOMPARE(dialog.GridArea->ValuesGrid->model()->columnCount(), 3);
  }

  // 0 and size + 1: the warning, the focus back, and nothing at all written, the colours included.
  void refusedSave_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("0") << "0";
    QTest::newRow("size + 1") << "21";
    QTest::newRow("not a number") << "x";
  }
  void refusedSave() {
    QFETCH(QString, number);
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "MSK_SCREENING", 0), 0);
    const auto before = Snapshot(f_->Dir());
    const std::string iniBefore = ReadText(EcgIniPath());
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    dialog.ClbKeys->item(10)->setCheckState(Qt::Checked);
    dialog.ClbKeys->item(0)->setCheckState(Qt::Checked);
    dialog.StrsArea[0] = "НОВЫЙ";
    dialog.BtnSetAlternativeColor->click();
    dialog.ePosNum->setText(number);
    boxes.Answer(BoxResult::Ok);
    dialog.BtnSave->click();
    QCOMPARE(boxes.texts(), QStringList{"Номер последний ЭКГ установлен неправильно! Пожалуйста, измените его"});
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Warning);
    QCOMPARE(dialog.focusWidget(), dialog.ePosNum);
    QVERIFY(Snapshot(f_->Dir()) == before);
    QCOMPARE(ReadText(EcgIniPath()), iniBefore);
    QVERIFY(SameColors(SetupColors(), DefaultColors()));
    QCOMPARE(f_->db.LastNum().Num(), 7);
  }

  void validSave() {
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    const QString area = "АБВГДЕЖЗИКЛМНОПРСТУ1";  // 20 characters
    dialog.GridArea->SetSelectedText(area);
    dialog.StrsDoctor[59] = "  ПЕТРОВ  ";
    for (int k = 1; k <= 22; ++k) dialog.StrsDiagn[k - 1] = QString("Диагноз %1").arg(k);
    for (int key : {0, 5, 9, 11}) dialog.ClbKeys->item(key)->setCheckState(Qt::Checked);
    dialog.ePosNum->setText("20");
    Glob().RusConclusion = true;
    Glob().ShowNorma = true;
    QVERIFY(dialog.SavePressed());
    QCOMPARE(boxes.shown().size(), std::size_t(0));
    QVERIFY(dialog.isVisible());

    TVeltrumECG_DB reread;
    reread.SetDBPath(f_->Dir().string());
    QCOMPARE(reread.Areas().names[1].Str(), Oem("АБВГДЕЖЗИКЛМН"));
    QCOMPARE(reread.Doctors().names[60].Str(), Oem("ПЕТРОВ"));
    QCOMPARE(reread.Areas().names[2].Str(), std::string());
    for (int k = 1; k <= 22; ++k) {
      QCOMPARE(reread.Diagns().texdia[k].Str(), Oem(QString("Диагноз %1").arg(k).toUtf8().constData()));
      QCOMPARE(int(reread.Diagns().ndia[k]), k);
    }
    // Keys 0..8 in nast.nsi, 9..11 in ecg.ini.
    const std::size_t flags[] = {Nas::kPr26, Nas::kPr7, Nas::kPr29, Nas::kPr9, Nas::kPr10,
                                 Nas::kPr13, Nas::kPr14, Nas::kPr36, Nas::kPr2};
    for (int key = 0; key <= 8; ++key)
      QCOMPARE(int(reread.Na().GetI16(flags[key])), key == 0 || key == 5 ? 1 : 0);
    QCOMPARE(Ini("MSK_PRINT_ECG_50_MM_SEK"), std::string("1"));
    QCOMPARE(Ini("MSK_SCREENING"), std::string("0"));
    QCOMPARE(Ini("MSK_NOT_SHOW_NORMA"), std::string("1"));
    QVERIFY(!Glob().RusConclusion);
    QVERIFY(!Glob().ShowNorma);
    QCOMPARE(LastNumber(f_->Dir()), 20);
    // The grid shows the text whole until the next showing.
    QCOMPARE(dialog.StrsArea[0], area);
    QCOMPARE(dialog.GridArea->ValuesGrid->model()->index(0, 0).data().toString(), " 1. " + area);
    dialog.FormShow();
    QCOMPARE(dialog.StrsArea[0], QString("АБВГДЕЖЗИКЛМН"));
    QCOMPARE(dialog.StrsDoctor[59], QString("ПЕТРОВ"));

    // Unchecking key 0 brings the Russian conclusion back at once.
    dialog.ClbKeys->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(dialog.SavePressed());
    QVERIFY(Glob().RusConclusion);
  }

  // Another program stores examinations 8 and 9 while the dialog shows the last number 7. A save of an
  // unrelated setting leaves pos.dta as that program left it, and the next new examination takes 10; a
  // last number typed over it is not set: told, nothing saved, the folder as that program left it byte
  // for byte, and the edit shows the number stored now.
  void saveAfterAnotherProgramStored_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("an unrelated setting changed") << "7";
    QTest::newRow("the last number typed") << "6";
  }
  void saveAfterAnotherProgramStored() {
    QFETCH(QString, number);
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QCOMPARE(dialog.ePosNum->text(), QString("7"));
    QCOMPARE(StoreNewElsewhere(f_->Dir(), "ВОСЬМОЙ"), 0);
    QCOMPARE(StoreNewElsewhere(f_->Dir(), "ДЕВЯТЫЙ"), 0);
    const auto stored = veltrum::test_support::FolderBytes(f_->Dir());
    dialog.ClbKeys->item(3)->setCheckState(Qt::Checked);
    dialog.ePosNum->setText(number);
    const bool typed = number != "7";
    if (typed) boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    std::set<std::string> changed =
        veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(f_->Dir()));
    if (!typed) {
      QVERIFY(changed.count("nast.nsi"));  // the setting saved, and no list the user left as it was
      changed.erase("nast.nsi");
    }
    QCOMPARE(changed, std::set<std::string>{});
    QCOMPARE(boxes.shown().size(), std::size_t(typed ? 1 : 0));
    if (typed) {
      QCOMPARE(boxes.texts()[0], QString::fromStdString(LastNumChangedText(9)));
      QCOMPARE(dialog.ePosNum->text(), QString("9"));
    }
    QCOMPARE(LastNumber(f_->Dir()), 9);
    f_->db.NewRecord();
    QCOMPARE(f_->db.Pacient().PacientNum(), 10);
  }

  // Two workstations save their settings into one folder: another one adds a doctor while this dialog is
  // open. A save of a new area (typed, Enter, then "Записать кофигурацию на диск") writes uca.nsi alone:
  // the other's doctor stays in wra.nsi, nast.nsi and dgn.nsi are not rewritten, and the dialog shows the
  // doctor. A doctor typed here too saves nothing: the box names "Врачи", the folder is as the other
  // program left it, byte for byte, the dialog shows its list on its tab and keeps the typed area, and the
  // next save writes the area.
  void twoProgramsSaveTheirLists_data() {
    QTest::addColumn<bool>("sameList");
    QTest::newRow("another list") << false;
    QTest::newRow("the same list") << true;
  }
  void twoProgramsSaveTheirLists() {
    QFETCH(bool, sameList);
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(AnotherProgramAddsADoctor(f_->Dir()), 0);
    const auto theirs = veltrum::test_support::FolderBytes(f_->Dir());
    const auto type = [&](QLineEdit* edit, const QString& text) {
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
    };
    dialog.PageControl->setCurrentIndex(stAreas);
    type(dialog.EditArea, QStringLiteral("UCHASTOK 9"));
    if (sameList) {
      dialog.PageControl->setCurrentIndex(stDoctors);
      type(dialog.EditDoctor, QStringLiteral("PETROV"));
      boxes.Answer(BoxResult::Ok);
      dialog.PageControl->setCurrentIndex(stAreas);
    }
    QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    const auto changed = veltrum::test_support::ChangedFiles(theirs, veltrum::test_support::FolderBytes(f_->Dir()));
    QCOMPARE(dialog.StrsDoctor[1], QStringLiteral("СИДОРОВ"));
    QCOMPARE(dialog.StrsArea[0], QStringLiteral("UCHASTOK 9"));
    TVeltrumECG_DB reread;
    reread.SetDBPath(f_->Dir().string());
    QCOMPARE(reread.Doctors().names[2].Str(), Oem("СИДОРОВ"));
    if (sameList) {
      QCOMPARE(changed, std::set<std::string>{});
      QCOMPARE(boxes.shown().size(), std::size_t{1});
      QCOMPARE(boxes.shown()[0].kind, BoxKind::Warning);
      QCOMPARE(boxes.texts()[0], kDoctorsChangedText);
      QCOMPARE(dialog.StrsDoctor[0], QString());
      QCOMPARE(dialog.PageControl->currentIndex(), int(stDoctors));
      QVERIFY(dialog.isVisible());
      QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
      QCOMPARE(boxes.shown().size(), std::size_t{1});
    } else {
      QVERIFY(boxes.shown().empty());
      QCOMPARE(changed, std::set<std::string>{"uca.nsi"});
    }
    reread.LoadLists();
    QCOMPARE(reread.Areas().names[1].Str(), Oem("UCHASTOK 9"));
    QCOMPARE(reread.Doctors().names[2].Str(), Oem("СИДОРОВ"));
    QCOMPARE(veltrum::test_support::ChangedFiles(theirs, veltrum::test_support::FolderBytes(f_->Dir())),
             std::set<std::string>{"uca.nsi"});
  }

  // Every box of a save is shown once the save has let the folder's lock go: another program's store (the
  // tool, waiting a second at most for the lock) goes through while the box is open. The conflict box
  // (another program changed the list the user changed) and the box of a file that cannot be written.
  void saveBoxesKeepNoStoreWaiting_data() {
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("text");
    QTest::newRow("list changed by another program") << true << kDoctorsChangedText;
    QTest::newRow("list file that cannot be written") << false << QStringLiteral("Не удалось записать файл ");
  }
  void saveBoxesKeepNoStoreWaiting() {
    QFETCH(bool, conflict);
    QFETCH(QString, text);
    if (!conflict) {
      const fs::path wra = ResolveInFolder(f_->Dir(), "wra.nsi");
      fs::remove(wra);
      fs::create_directory(wra);
    }
    StoreWhileShownBoxes boxes(VELTRUM_TOOL_PATH, f_->Dir());
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (conflict) {
      QCOMPARE(AnotherProgramAddsADoctor(f_->Dir()), 0);
    }
    dialog.PageControl->setCurrentIndex(stDoctors);
    dialog.EditDoctor->setFocus();
    QTest::keyClicks(dialog.EditDoctor, QStringLiteral("PETROV"));
    QTest::keyClick(dialog.EditDoctor, Qt::Key_Return);
    boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith(text), qPrintable(boxes.texts()[0]));
    QCOMPARE(boxes.stores, std::vector<int>{0});
    QCOMPARE(LastNumber(f_->Dir()), 8);  // the tool's examination after the 7 the archive held
  }

  // A colour button starts the dialog from the colour in use and changes the button only.
  void colorButtons() {
    RecordingMessageBoxes boxes;
    ScriptedColorPicker picker;
    TFSetup dialog(f_->db, boxes);
    dialog.SetColorPicker(&picker);
    dialog.show();
    picker.answers = {RGBColor(1, 2, 3), std::nullopt};
    dialog.ColorButtons[5]->click();
    dialog.ColorButtons[5]->click();  // preset again with the colour in use, not the button's
    QCOMPARE(picker.presets, (std::vector<TColor>{DefaultColors()[5], DefaultColors()[5]}));
    QCOMPARE(dialog.ColorButtons[5]->Color(), RGBColor(1, 2, 3));
    QVERIFY(SameColors(SetupColors(), DefaultColors()));

    // The default scheme and then "Закрыть": nothing changes.
    dialog.BtnSetDefaultsColor->click();
    QCOMPARE(dialog.ColorButtons[5]->Color(), DefaultColors()[5]);
    dialog.BtnClose->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(SameColors(SetupColors(), DefaultColors()));
    QCOMPARE(Ini("ECGGridColor"), std::string("<none>"));

    // The alternative scheme saved: in ecg.ini and in use; a new dialog object loads what ecg.ini holds.
    dialog.show();
    dialog.BtnSetAlternativeColor->click();
    QVERIFY(SameColors(SetupColors(), DefaultColors()));
    QVERIFY(dialog.SavePressed());
    QVERIFY(SameColors(SetupColors(), AlternativeColors()));
    for (int i = 1; i <= kSetupColorCount; ++i)
      QCOMPARE(ReadProfileInt(EcgIniPath(), "Options", ColorKeyNames()[i], -1), AlternativeColors()[i]);
    SetupColors() = DefaultColors();
    TFSetup second(f_->db, boxes);
    QVERIFY(SameColors(SetupColors(), AlternativeColors()));
  }

  // The real colour chooser by keys: Space on a colour button opens it; Esc keeps the colour, Enter takes
  // the one it shows; after each the button has the keyboard again.
  void colorChooserByKeys() {
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.ShowNonModal();
    dialog.PageControl->setCurrentIndex(1);
    TColorButton* button = dialog.ColorButtons[5];
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(HasKeyboard(&dialog, button));
    for (const auto& [key, expected] : {std::pair{Qt::Key_Escape, DefaultColors()[5]}, std::pair{Qt::Key_Return, RGBColor(10, 20, 30)}}) {
      bool chooserHadKeys = false;
      WhenModalShown([&, key = key](QWidget* m) {
        auto* chooser = qobject_cast<QColorDialog*>(m);
        QVERIFY(chooser != nullptr);
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooserHadKeys = HasKeyboard(chooser);
        PressKey(key);
        if (chooser->isVisible()) chooser->reject();
      }, &dialog);
      QVERIFY(PressKey(Qt::Key_Space));
      QVERIFY(chooserHadKeys);
      QVERIFY(HasKeyboard(&dialog, button));
      QCOMPARE(button->Color(), expected);
    }
  }

  // A stored Orlix-03 port 9 is "not used"; an Orlix-06 port 9 is port 9.
  void cardiographPorts() {
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "OrlixPortNum", 9), 0);
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "Orlix06PortNum", 9), 0);
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QVERIFY(!dialog.CbOrlix03->isChecked());
    QCOMPARE(dialog.SpinOrlix03->value(), 1);
    QVERIFY(!dialog.SpinOrlix03->isEnabled());
    QVERIFY(dialog.CbOrlix06->isChecked());
    QCOMPARE(dialog.SpinOrlix06->value(), 9);
    QVERIFY(dialog.SpinOrlix06->isEnabled());
    QCOMPARE(dialog.SpinOrlix06->maximum(), 9);
    QVERIFY(dialog.SavePressed());
    QCOMPARE(Ini("OrlixPortNum"), std::string("0"));
    QCOMPARE(Ini("Orlix06PortNum"), std::string("9"));

    dialog.CbOrlix03->setChecked(true);
    QVERIFY(dialog.SpinOrlix03->isEnabled());
    dialog.SpinOrlix03->setValue(4);
    dialog.CbOrlix06->setChecked(false);
    QVERIFY(!dialog.SpinOrlix06->isEnabled());
    QVERIFY(dialog.SavePressed());
    QCOMPARE(GetKeyByIndex(kKeyOrlix03Port), 4);
    QCOMPARE(GetKeyByIndex(kKeyOrlix06Port), 0);
  }

  // A cell with an entry fills the edit and focuses it; Enter stores the edit into the list and presses
  // no button (a save would warn about the number); a cell beyond the list is refused.
  void listEditing() {
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.PageControl->setCurrentIndex(stDiagns);
    dialog.StrsDiagn[21] = "ПОСЛЕДНИЙ";
    QVERIFY(dialog.GridDiagn->SelectCell(1, 1));  // entry 21
    QCOMPARE(dialog.GridDiagn->Index(), 21);
    QCOMPARE(dialog.EditDiagn->text(), QString("ПОСЛЕДНИЙ"));
    QCOMPARE(dialog.focusWidget(), dialog.EditDiagn);
    dialog.ePosNum->setText("0");
    dialog.EditDiagn->setText("ИЗМЕНЁН");
    QTest::keyClick(dialog.EditDiagn, Qt::Key_Return);
    QCOMPARE(dialog.StrsDiagn[21], QString("ИЗМЕНЁН"));
    QCOMPARE(boxes.shown().size(), std::size_t(0));
    dialog.EditDiagn->setText("ЕЩЁ");
    dialog.BtnStoreDiagn->click();
    QCOMPARE(dialog.StrsDiagn[21], QString("ЕЩЁ"));

    // Entry 22 lies beyond the list of 22: a click there keeps the selection and the edit's text.
    QTableView* view = dialog.GridDiagn->ValuesGrid;
    dialog.EditDiagn->setText("ПРАВКА");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 1)).center());
    QCOMPARE(dialog.GridDiagn->Index(), 21);
    QCOMPARE(dialog.EditDiagn->text(), QString("ПРАВКА"));
    QVERIFY(!dialog.GridDiagn->SelectCell(2, 1));
    // A click on a cell with an entry selects it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(3, 0)).center());
    QCOMPARE(dialog.GridDiagn->Index(), 3);
    QCOMPARE(dialog.EditDiagn->text(), dialog.StrsDiagn[3]);
  }

  // A save that fails at any of its files (a folder in its place, or a disk that fills after nast.nsi):
  // the box names the file and says nothing was saved, the dialog stays open, and the data folder,
  // ecg.ini and the settings in memory are as they were.
  void failedSave_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fullDisk");
    for (const char* f : {"pos.dta", "nast.nsi", "uca.nsi", "wra.nsi", "dgn.nsi", "ecg.ini"})
      QTest::newRow(f) << QString(f) << false;
    QTest::newRow("disk full at uca.nsi") << QString("uca.nsi") << true;
  }
  void failedSave() {
    QFETCH(QString, file);
    QFETCH(bool, fullDisk);
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "MSK_SCREENING", 0), 0);
    const fs::path target = file == "ecg.ini" ? EcgIniPath() : ResolveInFolder(f_->Dir(), file.toStdString());
    if (!fullDisk) {
      fs::remove(target);
      fs::create_directory(target);
    }
    const auto before = Snapshot(f_->Dir());
    const std::string iniBefore = ReadText(EcgIniPath());
    TVeltrumECG_DB& db = f_->db;
    const auto memory = [&db] {
      return std::make_tuple(Encoded(db.Na()), Encoded(db.Areas()), Encoded(db.Doctors()), Encoded(db.Diagns()),
                             db.LastNum().Num());
    };
    const auto memoryBefore = memory();
    Glob().RusConclusion = true;
    RecordingMessageBoxes boxes;
    TFSetup dialog(f_->db, boxes);
    dialog.show();
    for (int key : {0, 3, 9, 10}) dialog.ClbKeys->item(key)->setCheckState(Qt::Checked);
    dialog.StrsArea[0] = "НОВЫЙ";
    dialog.StrsDoctor[0] = "ВРАЧ";
    dialog.StrsDiagn[3] = "ДИАГНОЗ";
    dialog.BtnSetAlternativeColor->click();
    dialog.CbOrlix03->setChecked(true);
    dialog.ePosNum->setText("20");
    boxes.Answer(BoxResult::Ok);
    {
      std::optional<veltrum::testing::FileSizeLimit> disk;
      if (fullDisk) disk.emplace(600);  // room for nast.nsi, not for uca.nsi
      QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    }
    QCOMPARE(boxes.shown().size(), std::size_t(1));
    QCOMPARE(boxes.shown()[0].kind, BoxKind::Error);
    const QString text = boxes.texts()[0];
    QVERIFY2(text.startsWith("Не удалось записать файл ") && text.contains(file + ": ") &&
                 text.endsWith("Настройки не сохранены."),
             qPrintable(text));
    QVERIFY(dialog.isVisible());
    QVERIFY(Snapshot(f_->Dir()) == before);
    QCOMPARE(ReadText(EcgIniPath()), iniBefore);
    QVERIFY(memory() == memoryBefore);
    QVERIFY(SameColors(SetupColors(), DefaultColors()));
    QVERIFY(Glob().RusConclusion);
    if (!fullDisk) fs::remove(target);
  }
};

// The grid alone over a list of the caller's.
class GridFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void numbering_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("entry");
    QTest::newRow("first") << 0 << 0 << 0;
    QTest::newRow("row 3, column 1") << 3 << 1 << 23;
    QTest::newRow("last of column 0") << 19 << 0 << 19;
    QTest::newRow("column 2") << 0 << 2 << 40;
  }
  void numbering() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, entry);
    QStringList list;
    for (int i = 0; i < 60; ++i) list << QString("Т%1").arg(i);
    TFrGrid grid;
    grid.SetValues(&list);
    QCOMPARE(GridEntry(row, column), entry);
    QCOMPARE(grid.ValuesGrid->model()->index(row, column).data().toString(),
             " " + QString::number(entry + 1) + ". " + list[entry]);
    QVERIFY(grid.SelectCell(row, column));
    QCOMPARE(grid.Index(), entry);
    QCOMPARE(grid.SelectedText(), list[entry]);
  }

  void valuesAndWriteThrough() {
    QStringList list{"А", "Б", "В"};
    TFrGrid grid;
    int selects = 0;
    grid.OnSelect = [&] { ++selects; };
    grid.SetValues(&list);
    QCOMPARE(grid.Index(), 0);
    QCOMPARE(grid.MaxNum(), 3);
    QCOMPARE(grid.SelectedText(), QString("А"));
    QCOMPARE(selects, 0);
    QVERIFY(grid.SelectCell(2, 0));
    QCOMPARE(selects, 1);
    grid.SetSelectedText("Г");
    QCOMPARE(list, (QStringList{"А", "Б", "Г"}));
    QCOMPARE(grid.ValuesGrid->model()->index(2, 0).data().toString(), QString(" 3. Г"));
    QVERIFY(!grid.SelectCell(3, 0));
    QVERIFY(!grid.SelectCell(0, 1));
    QCOMPARE(grid.Index(), 2);
    QVERIFY(!grid.ValuesGrid->model()->index(3, 0).data().isValid());
    QStringList empty;
    grid.SetValues(&empty);
    QCOMPARE(grid.SelectedText(), QString());
    grid.SetSelectedText("Д");
    QVERIFY(empty.isEmpty());
  }

  void widthsAfterResize() {
    QStringList list{"А"};
    TFrGrid grid;
    grid.SetValues(&list);
    grid.resize(400, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int w : {400, 301}) {
      grid.resize(w, 600);
      QApplication::processEvents();
      const int client = grid.ValuesGrid->viewport()->width();
      QVERIFY(client > w - 10);
      for (int c = 0; c < 3; ++c) QCOMPARE(grid.ValuesGrid->columnWidth(c), client / 3 - 3);
    }
    grid.SetColumns(2);
    QCOMPARE(grid.ValuesGrid->columnWidth(0), grid.ValuesGrid->viewport()->width() / 2 - 2);
    QCOMPARE(GridColumnWidth(301, 3), 97);
    QCOMPARE(GridFrameRect(QRect(10, 20, 100, 22)), QRect(10, 20, 99, 21));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int status = 0;
  {
    SetupFormTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    GridFrameTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  return status;
}
#include "setup_form_test.moc"
