/*
 * Creates the workstation's windows, owns them and links them to one another. The constructor
 * starts the main window, stops there when its start-up fails, and otherwise makes the rest so
 * that a window taking another by reference comes after it. Binding runs last, when the pointers
 * are set, and hands out raw pointers and callbacks; requests to change the work mode or end the
 * program go to the main window. The destructor cuts some of these links first, then frees the
 * windows from last to first.
 */
#include "app/veltrum_windows.h"

#include "archive/services.h"
#include "interpretation/conclusion/rule_base.h"
#include "ui/windows/work/work_analysis.h"

namespace veltrum::app {

// The returned pointer is borrowed: windows_ owns the window. It stays valid while the vector
// grows, because only the unique_ptr moves, not the window it holds.
template <class W, class... A>
W* TVeltrumWindows::Make(const QString& className, A&&... args) {
  auto w = std::make_unique<W>(std::forward<A>(args)...);
  W* p = w.get();
  windows_.push_back(std::move(w));
  order_ << className;
  return p;
}

// Dereferenced arguments fix part of the order: FKatalog must exist before FLog and FStatistic,
// FProgressControl before FStatistic and FForm3, and FECGWork before FForm3. Moving one of these
// users up would dereference a null pointer.
TVeltrumWindows::TVeltrumWindows(const std::string& programDir, const std::vector<std::string>& args,
                                 ui::MessageBoxes& boxes)
    : programDir_(programDir), base_(std::make_unique<ui::TFBase>(programDir, args, boxes)) {
  order_ << "TFBase";
  // The object is still fully constructed here, so its destructor will run, with the window
  // pointers null and only "TFBase" in the order list.
  if (base_->Terminated()) return;
  TVeltrumECG_DB& db = base_->Velt_DB();
  FMainMenu = Make<ui::TFMainMenu>("TFMainMenu", db, boxes);
  FECGWork = Make<ui::TFECGWork>("TFECGWork", db, boxes);
  FPacientInfoEdit = Make<ui::TFPacientInfoEdit>("TFPacientInfoEdit", db, boxes);
  FVeltLists = Make<ui::TFVeltLists>("TFVeltLists", db);
  FKatalog = Make<ui::TFKatalog>("TFKatalog", db, Rules(), boxes);
  FAbout = Make<ui::TFAbout>("TFAbout");
  FOrlixECGList = Make<ui::TFOrlixECGList>("TFOrlixECGList");
  FContinue = Make<ui::TFContinue>("TFContinue");
  FCopyECG = Make<ui::TFCopyECG>("TFCopyECG", programDir, boxes);
  FDgnSelector = Make<ui::TFDgnSelector>("TFDgnSelector", db);
  FDoctorWait = Make<ui::TFDoctorWait>("TFDoctorWait");
  FEditDecision = Make<ui::TFEditDecision>("TFEditDecision", db, boxes);
  FLog = Make<ui::TFLog>("TFLog", db, *FKatalog, &boxes);
  OtvForm = Make<ui::TOtvForm>("TOtvForm", boxes);
  FPrintAppointmentCards = Make<ui::TFPrintAppointmentCards>("TFPrintAppointmentCards", boxes);
  FPrintPreview = Make<ui::TFPrintPreview>("TFPrintPreview", db, boxes, programDir);
  FProgressControl = Make<ui::TFProgressControl>("TFProgressControl");
  FRealPov = Make<ui::TFRealPov>("TFRealPov");
  // The cardiograph imports: the servers are made now for the ports set (keys 12 and 13).
  FRegOrlix = Make<ui::TFRegOrlix>("TFRegOrlix", db, boxes, ui::OrlixHostOf(base_->Work(), false));
  // The empty factory and function only hold the places before the last argument. FOrlixECGList
  // goes in as a plain pointer, so making it later would pass null without an error.
  FRegOrlix06 = Make<ui::TFRegOrlix06>("TFRegOrlix06", db, boxes, ui::OrlixHostOf(base_->Work(), true),
                                       ui::TFRegOrlix06::ControlFactory{}, std::function<int()>{}, FOrlixECGList);
  FRegCM = Make<ui::TFRegCM>("TFRegCM", db, boxes, programDir);
  FRegTele = Make<ui::TFRegTele>("TFRegTele", db, boxes);
  FSelectCardiograph = Make<ui::TFSelectCardiograph>("TFSelectCardiograph");
  FSelectLeadsForTest = Make<ui::TFSelectLeadsForTest>("TFSelectLeadsForTest", boxes);
  FSelectLongLead = Make<ui::TFSelectLongLead>("TFSelectLongLead");
  FSetup = Make<ui::TFSetup>("TFSetup", db, boxes);
  FStatistic = Make<ui::TFStatistic>("TFStatistic", db, *FKatalog, Rules(), *FProgressControl, boxes);
  FForm3 = Make<ui::TForm3>("TForm3", db, Rules(), *FECGWork, *FProgressControl, boxes);
  FDebug = Make<ui::TFDebug>("TFDebug");
  FForm11 = Make<ui::TForm11>("TForm11", boxes);
  Form5 = Make<ui::TForm5>("TForm5", boxes);
  FormVibor = Make<ui::Tform_vibor>("Tform_vibor");
  Form2 = Make<ui::TForm2>("TForm2");
  Form8 = Make<ui::TForm8>("TForm8", boxes);
  Form9 = Make<ui::TForm9>("TForm9");
  // Must precede Bind, which gives the work window the raw pointer from dumps_.
  dumps_ = std::make_unique<ui::TDeveloperDumpWindows>(db, *Form2, *Form8, *Form5, *FormVibor, *Form9);
  Bind();
}

// Windows are freed in the reverse order of their creation, the main window (with the database) last.
TVeltrumWindows::~TVeltrumWindows() {
  // This function captures the work window and is reachable from outside this object, so it is
  // cleared before that window is freed.
  services::Workstation().Processing = nullptr;
  // FPacientInfoEdit was made before the two windows the pickers refer to, so it is freed after
  // them and must not keep the pickers. The null checks here cover a start-up that stopped at the
  // main window.
  if (FPacientInfoEdit) FPacientInfoEdit->SetPickers(nullptr);
  if (FRegCM) FRegCM->SetPickers(nullptr);
  if (FRegTele) FRegTele->SetPickers(nullptr);
  while (!windows_.empty()) windows_.pop_back();
}

// The callbacks below capture base by reference; that refers to the window behind base_, not to
// the local name, so they stay valid after this method returns.
void TVeltrumWindows::Bind() {
  ui::TFBase& base = *base_;
  base.Work().SetWindows(
      {FMainMenu, FRegCM, FRegOrlix, FRegOrlix06, FRegTele, FKatalog, FECGWork, FDoctorWait, FStatistic});
  FStatistic->SetECGWork(FECGWork);
  base.SetAbout(FAbout);
  base.SetFocusWindows(FMainMenu, FKatalog);
  // One set of pickers serves FPacientInfoEdit, FRegTele and FRegCM, and has to be made before the
  // first SetPickers below.
  pickers_ = std::make_unique<ui::TListPickers>(*FVeltLists, *FDgnSelector);
  FPacientInfoEdit->SetPickers(pickers_.get());
  FPacientInfoEdit->SetCatalog(FKatalog);
  BindMainMenu();
  FPrintAppointmentCards->SetPreview(FPrintPreview);
  FPrintPreview->SetWorkView({FECGWork->FrMainECG, FECGWork->TabDecision});
  FForm3->SetReport(FForm11);
  FRegTele->SetPickers(pickers_.get());
  FRegTele->SetCatalog(FKatalog);
  FRegTele->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FRegTele->OnEndProgram = [&base] { base.close(); };
  // The readers are a member and this class cannot be copied, so their address holds for the life
  // of this object.
  base.Work().SetTeleJobReaders(&teleReaders_);
  FKatalog->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FKatalog->OnEndProgram = [&base] { base.close(); };
  FKatalog->ShowCopyECG = [this] { FCopyECG->ShowModal(); };
  FKatalog->PacientDialog = FPacientInfoEdit;
  BindECGWork();
  // Asks for the mode at each call, so the recording window sees later changes too.
  FRegCM->WorkMode = [&base] { return base.Work().VeltrumWorkMode(); };
  FRegCM->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  FRegCM->SetCatalog(FKatalog);
  FRegCM->SetPickers(pickers_.get());
}

void TVeltrumWindows::BindMainMenu() {
  ui::TFBase& base = *base_;
  ui::TFMainMenu& menu = *FMainMenu;
  menu.OnModeChosen = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  menu.OnExit = [&base] { base.close(); };
  menu.ShowLog = [this] { FLog->ShowModal(); };
  menu.ShowSetup = [this] { FSetup->ShowModal(); };
  menu.ShowStatistic = [this] { FStatistic->ShowModal(); };
  menu.ShowAppointmentCards = [this] { FPrintAppointmentCards->ShowModal(); };
  menu.ShowCompareDiagnostic = [this] { ui::CompareDiagnostic(*FForm3); };
  menu.LibraryPresent = [this] { return ui::CardioModuleLibraryPresent(programDir_); };
  menu.UseOrlix03 = [&base] { return base.Work().UseOrlix03(); };
  menu.UseOrlix06 = [&base] { return base.Work().UseOrlix06(); };
  menu.SelectCardiograph = FSelectCardiograph;
  menu.ECGWork = FECGWork;
  menu.Catalog = FKatalog;
  // The menu gets only a raw pointer; recorder_ keeps the adapter alive.
  recorder_ = std::make_unique<ui::TRegCMRecorder>(*FRegCM);
  menu.Recorder = recorder_.get();
  menu.WorkArea = [&base] { return ui::PlaceOverWorkArea(base.Work().Screen()); };
}

// The ECG work window is the program's analysis driver for every window that analyses without showing it.
void TVeltrumWindows::BindECGWork() {
  ui::TFBase& base = *base_;
  ui::TFECGWork* w = FECGWork;
  w->Analysis = ui::ProgramAnalysis(base.Velt_DB());
  w->Windows = &base.Work().Windows();
  w->PacientDialog = FPacientInfoEdit;
  w->FRealPov = FRealPov;
  // The two windows point at each other, so both links are set together.
  FRealPov->Owner = w;
  w->ShowEditDecision = [this] {
    // The style is passed at each opening, before the modal call, so the dialog starts with the
    // work window's current one.
    FEditDecision->SetRVStyle(FECGWork->RVStyle());
    return FEditDecision->ShowModal();
  };
  w->OnWorkMode = [&base](ui::TVeltrumWorkMode m) { base.SetVeltrumWorkMode(m); };
  w->OnEndProgram = [&base] { base.close(); };
  w->EnableTeleWork = [&base] { return base.Work().EnableTeleWork(); };
  w->WorkAreaPlacement = [&base] { return ui::PlaceOverWorkArea(base.Work().Screen()); };
  w->PrintPreview = FPrintPreview;
  w->DeveloperDumps = dumps_.get();
  w->ProgramDir = programDir_;
  w->ShowDebugLog = [this] { FDebug->ShowNonModalOver(FECGWork); };
  w->FRegCM = FRegCM;
  w->OtvForm = OtvForm;
  w->ExtraDialogs = ui::DialogsOver(*FSelectLongLead, *FSelectLeadsForTest, *FContinue);
  // "Распечатать" between test recordings prints as the work window's "Напечатать ЭКГ" does.
  FContinue->OnPrint = [w] { w->BtnPrintECG->click(); };
  services::Workstation().Processing = [w] { w->Processing(); };
}

}  // namespace veltrum::app
