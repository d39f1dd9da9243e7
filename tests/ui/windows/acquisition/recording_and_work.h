#pragma once
// The recording window and the ECG work window over one archive, switched as the program switches them:
// a stored recording goes to ECG work, "Не сохранять" and "Снять следующую ЭКГ" back to a new recording,
// "Повт.рег." to the recording window recording the examination again. The recording window is the work
// window's recorder of its extra recordings; the module is the simulated one. The analysis is a fake one
// that writes nothing into the folder.
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/new_examination.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "recording_message_boxes.h"
#include "refresh_recording_catalog.h"
#include "ui/windows/acquisition/reg_cm.h"
#include "ui/windows/work/ecg_work.h"

namespace veltrum::ui::testing {

/// True when this process holds the lock of `folder`, shared or exclusive, read from /proc/locks (taking
/// the lock to see would find another program's lock too).
inline bool HeldByThisProcess(const fs::path& folder) {
  struct stat st {};
  if (::stat((folder / "veltrum.lck").c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino), self = std::to_string(::getpid());
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, holder, device;  // device: "major:minor:inode"
    fields >> number >> kind >> advisory >> mode >> holder >> device;
    if (kind == "FLOCK" && holder == self && device.ends_with(inode)) return true;
  }
  return false;
}

/// The test's boxes, each counted when it is shown while this process holds the folder's lock: another
/// program's store would wait (and be refused) for as long as the user reads it.
class LockCheckingBoxes : public RecordingMessageBoxes {
 public:
  explicit LockCheckingBoxes(fs::path folder) : folder_(std::move(folder)) {}
  using RecordingMessageBoxes::Show;
  BoxResult Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) override {
    if (HeldByThisProcess(folder_)) underLock << text;
    return RecordingMessageBoxes::Show(kind, title, text, buttons);
  }
  QStringList underLock;

 private:
  fs::path folder_;
};

class CountingStatistic : public TStatisticWindow {
 public:
  void AddStatInfo(const TStatExam&) override { ++added; }
  int added = 0;
};

struct RecordingAndWork {
  TempRoot root;
  TVeltrumECG_DB db;
  LockCheckingBoxes boxes{root / "DTA"};
  RefreshRecordingCatalog catalog;
  CountingStatistic statistic;
  TWorkWindows windows;
  std::unique_ptr<TFRegCM> reg;
  std::unique_ptr<TFECGWork> work;
  TVeltrumWorkMode regMode = vwmRegCM;  ///< the mode the recording window is shown in
  fs::path Dir() const { return root / "DTA"; }
  fs::path ProgramDir() const { return root / "prog"; }

  // An archive of 5; with `fullRing` every slot holds an examination and the ring's next number is 3.
  explicit RecordingAndWork(bool fullRing) {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    fs::create_directories(ProgramDir() / "CommDll");
    fs::copy_file(CM_SIM_LIBRARY, ProgramDir() / "CommDll" / "TL6_500_XP.so");
    const fs::path script = root / "script.json";
    std::ofstream(script) << R"({"rate": 75})";
    qputenv("VELTRUM_CM_SIM", QByteArray::fromStdString(script.string()));
    db.SetDBPath(Dir().string());
    if (fullRing) {
      for (int n = 1; n <= 5; ++n) {
        PassportInput in;
        in.name = Numbered("RING ", n);
        in.inputDate = EncodeDate(2026, 4, n);
        int number = 0;
        if (StoreNewExamination(db, LevelECG(static_cast<std::int16_t>(n)), in, number) != 0) qFatal("not stored");
        const std::string decision = Numbered("{\\rtf1 ring ", n, "}");
        db.Pacient().DoctorDecision().assign(decision.begin(), decision.end());
        db.Pacient().FZaklu().zakl[1] = static_cast<std::uint8_t>(60 + n);
        if (db.Pacient().SaveInfo(true, true) != 0) qFatal("not stored");
      }
      SetLastNumber(Dir(), 2);
    }
    SetMainDB(&db);
    Startup() = StartupGlobals{};
    Startup().DBDir = Dir().string();
    Glob().VerificationMode = false;
    Glob().ElectrodeSwapWarning = false;
    windows.Statistic = &statistic;
    windows.Katalog = &catalog;
    reg = std::make_unique<TFRegCM>(db, boxes, ProgramDir().string());
    work = std::make_unique<TFECGWork>(db, boxes);
    work->Windows = &windows;
    work->FRegCM = reg.get();
    work->ProgramDir = ProgramDir().string();
    work->Analysis.Process = [] {
      Glob().CurZaklu = Zaklu{};
      Glob().AnIsh.Q.Assign("RUN");
      return 0;
    };
    work->EnableTeleWork = [] { return false; };
    reg->WorkMode = [this] { return regMode; };
    reg->SetCatalog(&catalog);
    reg->OnWorkMode = [this](TVeltrumWorkMode m) {
      QCOMPARE(m, vwmECGWork);
      reg->CloseWindow();
      work->ShowNonModal();
    };
    work->OnWorkMode = [this](TVeltrumWorkMode m) {
      QVERIFY(m == vwmRegCM || m == vwmRegCMRepeatReg);
      regMode = m;
      work->CloseWindow();
      reg->ShowAt({0, 0, 1024, 700});
    };
    reg->ShowAt({0, 0, 1024, 700});
  }
  ~RecordingAndWork() {
    work.reset();
    reg.reset();
    SetMainDB(nullptr);
    qunsetenv("VELTRUM_CM_SIM");
  }
  QString NumberShown() const { return reg->PIEdit->LblNum->text(); }
  // The entries typed, "1" and Enter in the mode edit: twelve leads from the simulated module, stored.
  void Record(const QString& name) {
    reg->PIEdit->EditFIO->setText(name);
    reg->PIEdit->EditBirthYear->setText("60");
    reg->PIEdit->EditGender->setEditText(QStringLiteral("М"));
    reg->eSelectedRegMode->setFocus();
    QTest::keyClick(reg->eSelectedRegMode, Qt::Key_1);
    boxes.Answer(BoxResult::Ok);  // "Наложите электроды!"
    QTest::keyClick(reg->eSelectedRegMode, Qt::Key_Return);
    QVERIFY(work->isVisible());
  }
  // F9 and "Да"; `told`: a box follows, answered OK.
  void NotSave(bool told = false) {
    QApplication::setActiveWindow(work.get());
    QVERIFY(QTest::qWaitForWindowActive(work.get()));
    boxes.Answer(BoxResult::Yes);
    if (told) boxes.Answer(BoxResult::Ok);
    QTest::keyClick(work.get(), Qt::Key_F9);
    QVERIFY(reg->isVisible());
  }
};

}  // namespace veltrum::ui::testing
