#pragma once
// Every window of the workstation, created once at start in a fixed order and owned here until the
// program ends; the main window TFBase is first, so its start-up runs before any other window exists.
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/tele/tele_qor_work.h"
#include "ui/windows/acquisition/doctor_wait.h"
#include "ui/windows/acquisition/reg_tele.h"
#include "ui/windows/program/about_form.h"
#include "ui/windows/program/base.h"
#include "ui/windows/program/main_menu.h"
#include "ui/windows/program/select_cardiograph.h"
#include "ui/windows/archive/copy_ecg_form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/progress_control.h"
#include "ui/windows/archive/dgn_selector.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/archive/pacient_pickers.h"
#include "ui/windows/archive/velt_lists.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/edit_decision.h"
#include "ui/windows/work/lead_dialogs.h"
#include "ui/windows/settings/setup_form.h"
#include "ui/windows/print/print_appointment_cards.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/acquisition/reg_cm.h"
#include "ui/windows/statistics/statistic_form.h"
#include "ui/windows/service/dump_forms.h"
#include "ui/windows/service/debug_window.h"
#include "ui/windows/service/module_check_window.h"
#include "ui/windows/acquisition/reg_orlix.h"
#include "ui/windows/service/compare_diagnostics_form.h"

namespace veltrum::app {

class TVeltrumWindows {
 public:
  /// Creates the windows in their order and binds them to the main window's work modes. When the
  /// main window's start-up fails no other window is made.
  TVeltrumWindows(const std::string& programDir, const std::vector<std::string>& args, ui::MessageBoxes& boxes);
  ~TVeltrumWindows();
  TVeltrumWindows(const TVeltrumWindows&) = delete;
  TVeltrumWindows& operator=(const TVeltrumWindows&) = delete;

  ui::TFBase& FBase() { return *base_; }
  ui::TFMainMenu* FMainMenu = nullptr;
  ui::TFECGWork* FECGWork = nullptr;
  ui::TFPacientInfoEdit* FPacientInfoEdit = nullptr;
  ui::TFVeltLists* FVeltLists = nullptr;
  ui::TFKatalog* FKatalog = nullptr;
  ui::TFLog* FLog = nullptr;
  ui::TFAbout* FAbout = nullptr;
  ui::TFCopyECG* FCopyECG = nullptr;
  ui::TFDgnSelector* FDgnSelector = nullptr;
  ui::TFDoctorWait* FDoctorWait = nullptr;
  ui::TFEditDecision* FEditDecision = nullptr;
  ui::TFContinue* FContinue = nullptr;
  ui::TOtvForm* OtvForm = nullptr;
  ui::TFSelectLeadsForTest* FSelectLeadsForTest = nullptr;
  ui::TFSelectLongLead* FSelectLongLead = nullptr;
  ui::TFProgressControl* FProgressControl = nullptr;
  ui::TFOrlixECGList* FOrlixECGList = nullptr;
  ui::TFRegOrlix* FRegOrlix = nullptr;
  ui::TFRegOrlix06* FRegOrlix06 = nullptr;
  ui::TFRegCM* FRegCM = nullptr;
  ui::TFRegTele* FRegTele = nullptr;
  ui::TFSetup* FSetup = nullptr;
  ui::TFSelectCardiograph* FSelectCardiograph = nullptr;
  ui::TFPrintAppointmentCards* FPrintAppointmentCards = nullptr;
  ui::TFPrintPreview* FPrintPreview = nullptr;
  ui::TFStatistic* FStatistic = nullptr;
  ui::TFRealPov* FRealPov = nullptr;
  ui::TForm5* Form5 = nullptr;
  ui::Tform_vibor* FormVibor = nullptr;
  ui::TForm2* Form2 = nullptr;
  ui::TForm8* Form8 = nullptr;
  ui::TForm9* Form9 = nullptr;
  /// The developer windows behind the work window's debug menu.
  ui::TDeveloperDumps* DeveloperDumps() { return dumps_.get(); }
  ui::TFDebug* FDebug = nullptr;  ///< the debug log window, over the program's log
  ui::TForm3* FForm3 = nullptr;    ///< the compare-diagnostics dialog (main menu: ui::CompareDiagnostic)
  ui::TForm11* FForm11 = nullptr;  ///< its report

  /// The class names of the windows in the order they were created.
  const QStringList& CreationOrder() const { return order_; }

 private:
  template <class W, class... A>
  W* Make(const QString& className, A&&... args);
  void Bind();
  void BindMainMenu();
  void BindECGWork();

  std::string programDir_;
  std::unique_ptr<ui::TFBase> base_;
  std::vector<std::unique_ptr<QWidget>> windows_;
  std::unique_ptr<ui::TListPickers> pickers_;  ///< the pick lists behind the patient-data frames
  std::unique_ptr<ui::TRegCMRecorder> recorder_;  ///< the recording window as the verification's recorder
  std::unique_ptr<ui::TDeveloperDumpWindows> dumps_;
  acquisition::TTeleQORReaders teleReaders_;    ///< the readers of a tele-ECG job folder
  QStringList order_;
};

}  // namespace veltrum::app
