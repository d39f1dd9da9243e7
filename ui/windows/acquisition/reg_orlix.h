#pragma once
// The cardiograph import windows: TFRegOrlix (Orlix-03) and TFRegOrlix06 (Orlix-06, with its list dialog
// and the erase). Both read the cardiograph's ECGs into entries (acquisition/cardiograph/orlix_import.h),
// show each in the trace view while the staff enter its patient data in the embedded frame, and store the
// ticked entries as new examinations, each analysed at once.
//
// Layout: the count label and the buttons along the top; on the left the entry list with the frame under
// it and the save panel; on the right the trace view in its left-half layout.
// While a load runs the cursor is busy and the program cannot be closed; guards restore both on every
// exit, also when the device raises.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "acquisition/cardiograph/orlix_devices.h"
#include "acquisition/cardiograph/orlix_import.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/trace/ecg_view.h"
#include "ui/windows/acquisition/orlix_ecg_list.h"
#include "ui/windows/archive/pacient_info_frame.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// What the import windows ask of the main window and the others.
struct TOrlixHost {
  std::function<bool()> EnableOrlixWork;
  std::function<void(bool)> SetUse;  ///< FBase.UseOrlix03 / UseOrlix06
  std::function<void()> CanNotClose;
  std::function<void()> CanClose;
  std::function<void()> ToMainMenu;
  std::function<TWorkWindows()> Windows;  ///< ECGWork (the analysis), Katalog, Statistic
};

/// The statistics record of a stored examination.
TStatExam StatExamOf(const TPacientInfo& p);

class TFRegOrlixBase : public Form, public TOrlixWindow {
  Q_OBJECT

 public:
  /// `port` empty: the setting key's port, read at each use.
  TFRegOrlixBase(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, int portKey, std::function<int()> port);

  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;

  /// The serial port (setting key 12 or 13).
  std::function<int()> Port;

  /// Shows the selected entry (list click, "Сохранить", the end of a load).
  void ShowEntry();
  void StorePacientEdit(int index);
  /// "Сохранить" and the frame's OnOk: the next entry (after the last the first).
  void BtnOkClick();
  /// "Записать выбранные ЭКГ в базу"; after a failed store the window stays with the ECGs not stored.
  void BtnSaveClick();
  /// "Отмена": the main menu; after a failed store only when the user agrees to leave the ECGs not stored.
  void BtnCancelClick();

  QLabel* LblECGCount;
  QPushButton* BtnSaveESelectedECGs;
  QPushButton* BtnCancel;
  QWidget* PnlList;
  QListWidget* ECGList;
  TFrPacientInfoEdit* PIEdit;
  QWidget* PnlSave;
  QPushButton* BtnOK;
  TFrECGView* FrECG;
  QWidget* PnlButtons;

  bool FLoadOnlyECG = false;
  int oldNP = -1;
  int MinIndex = 0;
  int MaxIndex = 0;
  cardiograph::TOrlixEntries Pacients;

 protected:
  /// Showing the window: panels hidden, list emptied, the count of stored ECGs.
  virtual void FormShow();
  /// Load steps 3 to 5 around a model's load: the guards, the entries shown as they are read, the count
  /// label; none when the device raised (told here).
  template <class Load>
  std::optional<cardiograph::TOrlixLoadResult> RunLoad(Load&& load);
  /// What follows a load: the warning and the main menu, the directory error, or step 6.
  void EndLoad(const std::optional<cardiograph::TOrlixLoadResult>& r);
  void ShowLoadedEntries();
  /// The port, with the model's use flag set from it.
  int PortInUse();
  void Warn(const char* utf8);
  void Fail(const QString& text);

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  TOrlixHost host_;

 private:
  void AddListEntry(int i);
  void SelectEntry(int i);
  bool CheckPacients();
  void MarkStoredEntries();
  int portKey_;
  bool saveFailed_ = false;  ///< the last store failed: ECGs not stored are in the window
};

class TFRegOrlix : public TFRegOrlixBase {
  Q_OBJECT

 public:
  using CommFactory = std::function<std::unique_ptr<cardiograph::IOrlixComm>()>;
  /// With a port set the server is made at once (`factory`, default CreateOrlixComm: a simulated
  /// cardiograph only when one is asked for, else none).
  TFRegOrlix(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, CommFactory factory = {},
             std::function<int()> port = {});

  TOrlixStatus OrlixStatus() override;
  /// "Загрузить с кардиографа".
  void BtnLoadECGsClick();

  cardiograph::IOrlixComm* Comm() const { return comm.get(); }
  QPushButton* BtnLoadECGs;

 protected:
  void FormShow() override;

 private:
  std::unique_ptr<cardiograph::IOrlixComm> comm;
};

class TFRegOrlix06 : public TFRegOrlixBase {
  Q_OBJECT

 public:
  using ControlFactory = std::function<std::unique_ptr<cardiograph::IOrlix06Control>()>;
  /// `list`: the program's list dialog; null: one of the window's own.
  TFRegOrlix06(TVeltrumECG_DB& db, MessageBoxes& boxes, TOrlixHost host, ControlFactory factory = {},
               std::function<int()> port = {}, TFOrlixECGList* list = nullptr);

  TOrlixStatus OrlixStatus() override;
  TFOrlixECGList* List() { return list_; }
  /// The first activation after showing starts DelayTimer.
  void FormActivate();
  /// DelayTimer's tick: the list dialog, then the load or the main menu.
  void DelayTimerTimer();
  /// "Очистить память кардиографа".
  void BtnClearECGClick();
  /// The list dialog's modal run (tests answer it themselves).
  std::function<int()> RunList;

  cardiograph::IOrlix06Control* Comm() const { return comm.get(); }
  QPushButton* BtnClearECG;
  QTimer DelayTimer;
  bool first_active = false;

 protected:
  void FormShow() override;
  bool event(QEvent* e) override;

 private:
  void Load();
  bool running_ = false;  ///< the list dialog or the load runs
  std::unique_ptr<cardiograph::IOrlix06Control> comm;
  std::unique_ptr<TFOrlixECGList> ownList_;
  TFOrlixECGList* list_;
};

}  // namespace veltrum::ui
