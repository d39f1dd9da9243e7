#pragma once
// What the main window asks of the windows it switches between, without Qt: the windows implement these,
// and the tests put fakes in their place. It lies below every group of windows, so a window reaches
// another one (the archive window from the patient dialog) without looking up at the main window's room.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/glob.h"
#include "platform/date_time.h"
#include "ui/windows/work_mode.h"

namespace veltrum::ui {

/// A window of a work mode.
class TWorkWindow {
 public:
  virtual ~TWorkWindow() = default;
  virtual bool IsShown() const = 0;
  /// Closes (hides) the window; a modal run of it ends.
  virtual void CloseWindow() = 0;
  /// Places the window, shows it without a modal run and brings it to the front.
  virtual void ShowAt(const TPlacement& p) = 0;
  /// Places the window and runs it modally; its result when it has closed (1 = OK).
  virtual int ShowModalAt(const TPlacement& p) = 0;
};

class TMainMenuWindow : public TWorkWindow {
 public:
  /// The focus goes to the archive button.
  virtual void FocusCatalogButton() = 0;
  /// Whether the menu says that the archive has not been read (and how to read it again).
  virtual void ShowArchiveNotRead(bool notRead) = 0;
};

/// The cardio-module recording window. StartRecord is the system's one entry into the module library:
/// the recording window, the verification run and the extra recordings of the ECG work window call it and
/// read the buffers it fills once it has returned (mr 1: the recording was taken).
class TRegCMWindow : public TWorkWindow {
 public:
  /// One recording (Mode 0..255, LeadMask a lead set, Flag handed to the library unchanged).
  virtual void StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag) = 0;
  /// The result of the last monitor: 1 OK, 2 otherwise.
  virtual int mr() const = 0;
  /// Which test buffer (1..3) the next test recording fills.
  virtual void SetTestECGNum(std::uint8_t n) = 0;
  virtual const tarr& FT() const = 0;
  /// The library of the last recording is a simulated module.
  virtual bool Simulated() const = 0;
  virtual const TTestECG& TestECG(int n) const = 0;
  virtual const TLongECG& LongECG() const = 0;
};

/// What a cardiograph import finds on its device (ListUnreadable: a list beyond the device's bounds).
enum class TOrlixStatus { NotConnected, Empty, Normal, ListUnreadable };

class TOrlixWindow : public TWorkWindow {
 public:
  virtual TOrlixStatus OrlixStatus() = 0;
};

class TCatalogWindow : public TWorkWindow {
 public:
  /// Reads the list from the folder now, as every reader reads it (other programs store meanwhile);
  /// false when it could not be read now (told), the list staying as it was read before. Whoever decides
  /// on the list or shows it reads it first: the work-mode switch before ShowAt, the comparison choice
  /// before its modal run, the journal and the statistics rebuild before they walk it (ShowAt and
  /// ShowModalAt show the list as read). A window that keeps no list reads nothing.
  virtual bool ReadList() { return true; }
  /// True once the list has been read from the folder.
  virtual bool ListRead() const { return true; }
  /// Entries of the catalogue as filtered now.
  virtual int ActualListSize() const = 0;
  /// The comparison-choice mode of the window.
  virtual void SetDinMode(bool on) = 0;
  /// The examination selected in the window.
  virtual void SetPacientNum(std::int32_t n) = 0;
  /// Re-reads one examination's row after it was stored.
  virtual void LoadOnePacientRec(std::int32_t n) = 0;
  /// The examination number chosen in the window (after a modal run ended with OK).
  virtual std::int32_t PacientNum() const = 0;
  /// The rows of the list as filtered now: the selected row (-1 none), their count, the examination of a
  /// row (0-based), and selecting a row (a row outside the list is ignored).
  virtual int SelectedRow() const = 0;
  virtual int RowCount() const = 0;
  virtual std::int32_t RowNumber(int row) const = 0;
  virtual void SelectRow(int row) = 0;
};

class TECGWorkWindow : public TWorkWindow {
 public:
  /// Analyses the current examination (raises on a failure inside the analysis, and
  /// TAnalysisOutputError when its conclusion file could not be written; shows no box).
  virtual void Processing() = 0;
  /// Adds the current examination to the statistics of its year.
  virtual void AddStatInfo() = 0;
  /// The texts of the items of a doctor's conclusion stream loaded into the protocol view, one per item
  /// (code page 1251).
  virtual std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>& stream) = 0;
};

/// One examination as the yearly statistics keep it.
struct TStatExam {
  TDateTime ExamDate = 0;
  std::uint16_t BirthYear = 0;
  bool Gender = false;  ///< true for a male patient
  std::string Area;
  std::string Doctor;
  TResultCodes ResultCodes{};
};

/// The statistics window's public entry: every stored, left or imported examination is added here.
class TStatisticWindow {
 public:
  virtual ~TStatisticWindow() = default;
  /// Appends one examination to the statistics of its year.
  virtual void AddStatInfo(const TStatExam& exam) = 0;
};

/// The module check report of a cardio module under verification, shown from the ECG work window.
class TModuleCheckWindow {
 public:
  virtual ~TModuleCheckWindow() = default;
  /// Rebuilds the report from the verification measurements (`QORResults`) and shows the window;
  /// `simulated`: the verification was recorded from a simulated module, and the report says so.
  virtual void ShowReport(bool simulated) = 0;
  /// Closed together with the ECG work window.
  virtual void CloseReport() = 0;
};

/// The developer windows of the ECG work window's debug menu (shown only in a debug build), each run modally
/// over the analysis state of the current examination.
class TDeveloperDumps {
 public:
  virtual ~TDeveloperDumps() = default;
  /// The items with tags 1..6: "Отладочные данные" with the item's title as caption and its dump.
  virtual void ShowAnalysisTable(int tag) = 0;
  /// "Таблица параметров": the averaged view of the current examination.
  virtual void ShowParameterTable() = 0;
  /// "ЭКГ" and the tool "Точ": the lead listing window cleared, filled with the chooser's current choice.
  virtual void ShowLeadListing() = 0;
};

/// The doctor-wait countdown of the tele-ECG job.
class TDoctorWaitWindow {
 public:
  virtual ~TDoctorWaitWindow() = default;
  /// Runs the dialog modally: 1 when the doctor chose to edit, 2 when the countdown ran out.
  virtual int ShowModal() = 0;
};

/// The windows the work-mode switch opens and closes; null where a window is not there.
struct TWorkWindows {
  TMainMenuWindow* MainMenu = nullptr;
  TWorkWindow* RegCM = nullptr;
  TOrlixWindow* RegOrlix = nullptr;
  TOrlixWindow* RegOrlix06 = nullptr;
  TWorkWindow* RegTele = nullptr;
  TCatalogWindow* Katalog = nullptr;
  TECGWorkWindow* ECGWork = nullptr;
  TDoctorWaitWindow* DoctorWait = nullptr;
  TStatisticWindow* Statistic = nullptr;
};

}  // namespace veltrum::ui
