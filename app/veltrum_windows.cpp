#include "app/veltrum_windows.h"

#include "interpretation/conclusion/rule_base.h"

namespace veltrum::app {

template <class W, class... A>
W* TVeltrumWindows::Make(const QString& className, A&&... args) {
  auto w = std::make_unique<W>(std::forward<A>(args)...);
  W* p = w.get();
  windows_.push_back(std::move(w));
  order_ << className;
  return p;
}

ui::TFPlaceholder* TVeltrumWindows::Placeholder(const QString& className, bool workModeWindow) {
  return Make<ui::TFPlaceholder>(className, className, workModeWindow);
}

TVeltrumWindows::TVeltrumWindows(const std::string& programDir, const std::vector<std::string>& args,
                                 ui::MessageBoxes& boxes)
    : base_(std::make_unique<ui::TFBase>(programDir, args, boxes)) {
  order_ << "TFBase";
  if (base_->Terminated()) return;
  TVeltrumECG_DB& db = base_->Velt_DB();
  using ui::TPlaceholderWindow;
  using ui::TWorkWindow;
  FMainMenu = Make<ui::TFMainMenuPlaceholder>("TFMainMenu");
  FECGWork = Make<ui::TFECGWorkPlaceholder>("TFECGWork");
  FPacientInfoEdit = Make<ui::TFPacientInfoEdit>("TFPacientInfoEdit", db, boxes);
  FVeltLists = Make<ui::TFVeltLists>("TFVeltLists", db);
  FKatalog = Make<ui::TFKatalog>("TFKatalog", db, Rules(), boxes);
  FAbout = Make<ui::TFAbout>("TFAbout");
  Placeholder("TFOrlixECGList", false);
  Placeholder("TFContinue", false);
  FCopyECG = Make<ui::TFCopyECG>("TFCopyECG", programDir, boxes);
  FDgnSelector = Make<ui::TFDgnSelector>("TFDgnSelector", db);
  FDoctorWait = Make<ui::TFDoctorWait>("TFDoctorWait");
  FEditDecision = Make<ui::TFEditDecision>("TFEditDecision", db, boxes);
  FLog = Make<ui::TFLog>("TFLog", db, *FKatalog, &boxes);
  for (const char* name : {"TOtvForm", "TFPrintAppointmentCards", "TFPrintPreview"}) Placeholder(name, false);
  FProgressControl = Make<ui::TFProgressControl>("TFProgressControl");
  Placeholder("TFRealPov", false);
  FRegOrlix = Make<ui::TFOrlixPlaceholder>("TFRegOrlix", QStringLiteral("TFRegOrlix"));
  FRegOrlix06 = Make<ui::TFOrlixPlaceholder>("TFRegOrlix06", QStringLiteral("TFRegOrlix06"));
  FRegCM = Make<TPlaceholderWindow<TWorkWindow>>("TFRegCM", QStringLiteral("TFRegCM"), true);
  FRegTele = Make<ui::TFRegTele>("TFRegTele", db, boxes);
  for (const char* name : {"TFSelectCardiograph", "TFSelectLeadsForTest", "TFSelectLongLead"})
    Placeholder(name, false);
  FSetup = Make<ui::TFSetup>("TFSetup", db, boxes);
  for (const char* name : {"TFStatistic", "TForm3", "TFDebug", "TForm11", "TForm5", "Tform_vibor", "TForm2", "TForm8",
                           "TForm9"})
    Placeholder(name, false);
  Bind();
}

// Windows are freed in the reverse order of their creation, the main window (with the database) last.
TVeltrumWindows::~TVeltrumWindows() {
  if (FPacientInfoEdit) FPacientInfoEdit->SetPickers(nullptr);
  if (FRegTele) FRegTele->SetPickers(nullptr);
  while (!windows_.empty()) windows_.pop_back();
}

void TVeltrumWindows::Bind() {
  ui::TFBase& base = *base_;
  base.Work().SetWindows({FMainMenu, FRegCM, FRegOrlix, FRegOrlix06, FRegTele, FKatalog, FECGWork, FDoctorWait});
  base.SetAbout(FAbout);
  base.SetFocusWindows(FMainMenu, FKatalog);
  pickers_ = std::make_unique<ui::TListPickers>(*FVeltLists, *FDgnSelector);
  FPacientInfoEdit->SetPickers(pickers_.get());
  FPacientInfoEdit->SetCatalog(FKatalog);
  FRegTele->SetPickers(pickers_.get());
  FRegTele->SetCatalog(FKatalog);
  FRegTele->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FRegTele->OnEndProgram = [&base] { base.close(); };
  base.Work().SetTeleJobReaders(&teleReaders_);
  FMainMenu->OnModeChosen = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FMainMenu->OnExit = [&base] { base.close(); };
  FKatalog->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FKatalog->OnEndProgram = [&base] { base.close(); };
  FKatalog->ShowCopyECG = [this] { FCopyECG->ShowModal(); };
  FKatalog->PacientDialog = FPacientInfoEdit;
  for (const std::unique_ptr<QWidget>& w : windows_) {
    if (auto* p = dynamic_cast<ui::TFPlaceholder*>(w.get()))
      p->OnClosePressed = [&base] { base.SetVeltrumWorkMode(ui::vwmMainMenu); };
  }
}

}  // namespace veltrum::app
