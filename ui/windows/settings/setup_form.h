#pragma once
// TFSetup: the settings dialog, made once at start-up and shown modally from the main menu. Its creation
// loads the display colours from ecg.ini. Each showing reloads everything: the last examination number,
// the colours, the lists of areas, doctors and own diagnoses and the setting keys as the data folder holds
// them now, and the cardiograph ports; nothing is written until "Записать кофигурацию на диск", and
// "Закрыть" drops what was not saved.
//
// Another workstation may save its settings into the same folder meanwhile: the save writes each of its
// files (nast.nsi with the keys 0..8, uca.nsi, wra.nsi, dgn.nsi) only when the user changed what it
// holds, and only while the file is as the dialog read it. A file another program changed is shown again
// as it is now; when the user had changed it too, nothing is saved, the user is told which one, and the
// dialog turns to its tab.
//
// Tabs: 0 "Основные" (the keys and the last number), 1 "Цвета", 2 "Участки", 3 "Врачи",
// 4 "Дополнительные диагнозы", 5 "Кардиографы".
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/setup_colors.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/checked_array.h"
#include "platform/ini_profile.h"
#include "ui/windows/form.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/settings/grid_frame.h"

namespace veltrum::ui {

/// The colour dialog behind the colour buttons; tests answer it from a script.
class TColorPicker {
 public:
  virtual ~TColorPicker() = default;
  /// The colour dialog preset with `initial`; the chosen colour, none on Cancel.
  virtual std::optional<TColor> PickColor(QWidget& parent, TColor initial) = 0;
};

/// The real colour dialog, fully open, any colour.
class TQtColorPicker : public TColorPicker {
 public:
  std::optional<TColor> PickColor(QWidget& parent, TColor initial) override;
};

/// A button showing its colour beside its caption.
class TColorButton : public QPushButton {
  Q_OBJECT

 public:
  TColorButton(const QString& caption, int tag, QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Tag() const { return tag_; }

 private:
  TColor color_ = 0;
  int tag_ = 0;
};

/// The tab pages, in their order.
enum TSetupTab { stKeys, stColors, stAreas, stDoctors, stDiagns, stCardiographs, kSetupTabCount };

/// The number of check-list items (keys 0..11).
constexpr int kSetupCheckKeys = 12;
/// The keys 0..8, kept in nast.nsi.
constexpr int kSetupNasKeys = 9;

/// The data folder's files the dialog writes, in the order of the save.
enum TSetupFile { sfSettings, sfAreas, sfDoctors, sfDiagns, kSetupFileCount };

/// A settings file's record as read: the read's status and the bytes (none after a failed read).
struct TSetupFileRead {
  int status = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const TSetupFileRead&, const TSetupFileRead&) = default;
};

class TFSetup : public Form {
  Q_OBJECT

 public:
  TFSetup(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);
  ~TFSetup() override;

  /// The colour dialog of the colour buttons (null: the real one). Not owned.
  void SetColorPicker(TColorPicker* picker) { picker_ = picker; }

  /// The show steps: the last number and its range, the colour buttons, the three lists, the first tab
  /// and the keys, the cardiograph ports. Run by every showing.
  void FormShow();
  /// "Записать кофигурацию на диск": true when everything was written. Every file is checked before the
  /// first write; a save that fails changes no file and nothing in memory, and its box names the file.
  bool SavePressed();

  // The working lists (Unicode copies of the database object's lists).
  QStringList StrsArea, StrsDoctor, StrsDiagn;

  QTabWidget* PageControl = nullptr;
  QGroupBox* GbKeys = nullptr;
  QListWidget* ClbKeys = nullptr;  ///< "Признаки-ключи", items 0..11
  QLabel* LblNumRange = nullptr;
  QLineEdit* ePosNum = nullptr;
  CheckedArray<TColorButton*, 1, kSetupColorCount> ColorButtons{};
  QPushButton* BtnSetDefaultsColor = nullptr;
  QPushButton* BtnSetAlternativeColor = nullptr;
  TFrGrid* GridArea = nullptr;
  TFrGrid* GridDoctor = nullptr;
  TFrGrid* GridDiagn = nullptr;
  QLineEdit* EditArea = nullptr;
  QLineEdit* EditDoctor = nullptr;
  QLineEdit* EditDiagn = nullptr;
  QPushButton* BtnStoreArea = nullptr;
  QPushButton* BtnStoreDoctor = nullptr;
  QPushButton* BtnStoreDiagn = nullptr;
  QCheckBox* CbOrlix03 = nullptr;
  QSpinBox* SpinOrlix03 = nullptr;
  QCheckBox* CbOrlix06 = nullptr;
  QSpinBox* SpinOrlix06 = nullptr;
  QPushButton* BtnSave = nullptr;
  QPushButton* BtnClose = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* MakeKeysTab();
  QWidget* MakeColorsTab();
  QWidget* MakeListTab(TFrGrid*& grid, QLineEdit*& edit, QPushButton*& store, int columns);
  QWidget* MakeCardiographsTab();
  void ColorButtonClick(TColorButton& button);
  void SetButtonColors(const TSetupColors& colors);
  void ShowPort(int key, QCheckBox& box, QSpinBox& spin);
  void StoreEdit(TFrGrid& grid, QLineEdit& edit);
  /// A step's failure, kept to be told once the lock is let go; true when the status is 0.
  bool SaveStep(int status, const std::string& file, TToldAfterLock& told);
  bool SaveUnderLock(int num, TToldAfterLock& told);
  void SaveListsToDatabase();
  TSetupFileRead ReadSetupFile(TSetupFile f) const;
  /// The file's record as read into the database object (kept as it was when unreadable), and the dialog
  /// shows it.
  void TakeSetupFile(TSetupFile f, const TSetupFileRead& read);
  void ShowSetupFile(TSetupFile f);
  /// The files whose content the user changed in the dialog since it showed them.
  std::array<bool, kSetupFileCount> ChangedByUser() const;
  /// Under the folder's lock: each file another program changed since it was read is shown again as it
  /// is now. False (told, nothing written) when the user had changed one of them too.
  bool TakeOtherPrograms(const std::array<bool, kSetupFileCount>& changed, TToldAfterLock& told);
  int WriteSetupFile(TSetupFile f);
  /// What the save writes to ecg.ini: keys 9..11, the colours of the buttons, the cardiograph ports.
  std::vector<ProfileValue> IniValues() const;

  /// Step 2 of the save: pos.dta written only when the user changed the number shown, and only while
  /// pos.dta still holds that number (else status::kLastNumChanged and the edit shows what it holds).
  int LastNumberStep(int num);
  /// Before the save: pos.dta read again; false when it no longer holds the number shown and the user
  /// typed another one (told; the edit shows what it holds).
  bool TakeLastNumOnDisk(int& num);

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  std::int32_t FShownLastNum = 0;  ///< the last number as pos.dta held it when shown
  std::array<TSetupFileRead, kSetupFileCount> FRead;  ///< each file as the dialog read or wrote it
  std::array<bool, kSetupNasKeys> FShownKeys{};       ///< the keys 0..8 as shown from nast.nsi
  std::array<QStringList, kSetupFileCount> FShownLists;  ///< the lists as shown (sfAreas..sfDiagns)
  TColorPicker* picker_ = nullptr;
  std::unique_ptr<TQtColorPicker> qtPicker_;
};

}  // namespace veltrum::ui
