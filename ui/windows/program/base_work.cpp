#include "ui/windows/program/base_work.h"

#include <exception>

#include "acquisition/cardiograph/orlix_import.h"
#include "archive/archive_reading.h"
#include "archive/exam_store.h"
#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "archive/setup_keys.h"
#include "archive/slot_records.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "ui/windows/program/command_line.h"
#include "ui/windows/acquisition/reg_orlix.h"
#include "ui/windows/archive/copy_ecg.h"

namespace veltrum::ui {
namespace {

namespace fs = std::filesystem;

void CloseIfShown(TWorkWindow* w) {
  if (w != nullptr && w->IsShown()) w->CloseWindow();
}

std::string Native(const fs::path& p) { return codepage::Utf8ToAnsi1251(p.string()); }

}  // namespace

TBaseWork::TBaseWork() : FVelt_DB(std::make_unique<TVeltrumECG_DB>()) {}

TBaseWork::~TBaseWork() {
  if (MainDB() == FVelt_DB.get()) SetMainDB(nullptr);
}

bool TBaseWork::FormCreate(const std::string& programDir, const std::vector<std::string>& args,
                           const FileCreationProgress& progress) {
  StartupGlobals& st = Startup();
  // 1, 2.
  const TCommandLine cl = ParseCommandLine(args, TeleParamsEnabled, TeleJobEnabled);
  st.SingleMode = cl.SingleMode;
  st.ArchiveMode = cl.ArchiveMode;
  st.LastMode = cl.LastMode;
  st.QORMode = cl.QORMode;
  st.TeleJobFolder = cl.TeleJobFolder;
  st.TeleJobMode = cl.TeleJobMode();
  FEnableTeleWork = cl.EnableTeleWork;
  if (cl.SingleMode) FSinglePath = cl.Path;
  // A settings profile that cannot be read (no regular file, too large) is told once; the program starts
  // with the defaults, as without a profile.
  if (const auto fault = ProfileFault(EcgIniPath())) Messages().Show(MessageKind::Warning, codepage::Utf8ToAnsi1251(*fault));
  // 3 (the strip's part is TFBase's).
  FCanClose = true;
  FUseOrlix03 = FUseOrlix06 = false;
  // 4 .. 9, 11, 12: the analysis state is reset, the archive checked and opened, the rule base loaded and
  // the missing record files created.
  st.ProgramDir = programDir;
  const TStartFolders folders = StartFolders(programDir, IsDebugBuild(), cl);
  if (!services::StartUpDatabase(*FVelt_DB, folders.DBDir, folders.USDir, st.ArchiveMode || st.SingleMode,
                                 progress))
    return false;
  // 10. The conclusion settings from the keys, as every analysis run takes them: key 0 asks for English,
  // key 11 leaves the norm line out.
  ApplyConclusionKeys();
  // 13. The number only: the examination is read when a window opens it, so that the start reads the
  // archive once, for the archive window's list.
  TPacientInfo& p = FVelt_DB->Pacient();
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(FVelt_DB->LastNum().Num());
  p.SetAutoLoadInfo(true);
  return true;
}

// The take-in of FormShow step 1. The copy reports its status: on any failure pos.dta stays as it was,
// so the number is not taken and no other examination is opened in its place. The ECG's folder is read
// as every reader reads a folder, before the data folder is locked: no wait for it comes while the data
// folder is held.
bool TBaseWork::TakeInSingleECG() {
  TVeltrumECG_DB& db = *FVelt_DB;
  std::string failure;
  {
    const TArchiveReading source(FSinglePath);
    failure = source.Held() ? StoreSingleECG() : codepage::Utf8ToAnsi1251(StoreFailureText(source.Status(), source.FailedFile()));
  }
  if (!failure.empty()) db.LastNum().Load();
  if (failure.empty()) return true;
  Messages().Show(MessageKind::Error, Ansi("ЭКГ из папки ") + Native(FSinglePath) + Ansi(" не принята в архив:\r") +
                                          failure + Ansi("\rПрограмма будет закрыта"));
  return false;
}

// One store: the number taken from pos.dta under the folder's lock, the copy, the last number. The
// failure's text, empty when stored.
std::string TBaseWork::StoreSingleECG() {
  TVeltrumECG_DB& db = *FVelt_DB;
  TExaminationStore store(db.DBPath());
  if (const int s = store.Status()) return codepage::Utf8ToAnsi1251(StoreFailureText(s, store.FailedFile()));
  const std::int32_t n = store.TakeNewNumber(db.LastNum());
  TCopyECGFields f{FSinglePath, db.DBPath(), false, n, 1, 1};
  if (std::string failure = CopyECG(f).Text; !failure.empty()) return failure;
  if (FileExistsInFolder(FSinglePath, TravonFile(1))) {
    const fs::path dest = ResolveInFolder(db.DBPath(), TravonFile(n));
    const fs::path source = ResolveInFolder(FSinglePath, TravonFile(1));
    const int s = store.ChangeFilesBy({&dest, 1}, [&] { return CopyFileKeepDate(source, dest); });
    if (s != 0) return codepage::Utf8ToAnsi1251(status::Text(s)) + " (" + Native(dest) + ")";
  }
  const int s = store.Commit(store.SaveLastNum(db.LastNum()));
  return s != 0 ? codepage::Utf8ToAnsi1251(StoreFailureText(s, store.FailedFile())) : std::string();
}

void TBaseWork::FormShow() {
  const StartupGlobals& st = Startup();
  // 1.
  if (st.SingleMode && !st.LastMode && !TakeInSingleECG()) return EndProgram();
  // 2. The examination is read again even when its number did not change: the take-in replaced it.
  if (st.SingleMode) {
    TPacientInfo& p = FVelt_DB->Pacient();
    if (p.PacientNum() == FVelt_DB->LastNum().Num())
      p.LoadInfo(true);
    else
      p.SetPacientNum(FVelt_DB->LastNum().Num());
    Glob().ProcessMode = 3;
  }
  // 3.
  if (FEnableTeleWork)
    SetVeltrumWorkMode(vwmRegTele);
  else if (st.TeleJobMode)
    SetVeltrumWorkMode(vwmRegTeleQOR);
  else if (st.SingleMode)
    SetVeltrumWorkMode(vwmSingleECGWork);
  else if (st.ArchiveMode)
    SetVeltrumWorkMode(vwmCatalog);
  else
    SetVeltrumWorkMode(vwmMainMenu);
}

void TBaseWork::SetVeltrumWorkMode(TVeltrumWorkMode m) {
  const StartupGlobals& st = Startup();
  // 1 .. 4.
  CloseIfShown(FWindows.ECGWork);
  CloseIfShown(FWindows.Katalog);
  if (EnableOrlixWork()) {
    CloseIfShown(FWindows.RegOrlix06);
    CloseIfShown(FWindows.RegOrlix);
  }
  CloseIfShown(FWindows.RegCM);
  if (FEnableTeleWork) CloseIfShown(FWindows.RegTele);
  CloseIfShown(FWindows.MainMenu);
  // 5. Stored first: a window that opens sees the new mode.
  FVeltrumWorkMode = m;
  // 6.
  switch (m) {
    case vwmMainMenu: return ShowMainMenu();
    case vwmRegCM:
    case vwmRegCMRepeatReg: return ShowRegCM();
    case vwmRegOrlix: return EnableOrlixWork() ? ShowRegOrlix(FWindows.RegOrlix) : void();
    case vwmRegOrlix06: return EnableOrlixWork() ? ShowRegOrlix(FWindows.RegOrlix06) : void();
    case vwmRegTele: return FEnableTeleWork ? ShowRegTele() : void();
    case vwmCatalog: return ShowCatalog();
    case vwmECGWork: return ShowECGWork();
    case vwmRegTeleQOR: return st.TeleJobMode ? RunTeleQORJobMode() : void();
    case vwmSingleECGWork: return st.SingleMode ? RunSingleECGWork() : void();
  }
}

void TBaseWork::ShowMainMenu() {
  if (FWindows.MainMenu == nullptr) return;
  FWindows.MainMenu->ShowArchiveNotRead(FWindows.Katalog != nullptr && !FWindows.Katalog->ListRead());
  FWindows.MainMenu->ShowAt(PlaceUnderStrip(FScreen));
  FWindows.MainMenu->FocusCatalogButton();
}

void TBaseWork::ShowRegCM() {
  Glob().ProcessMode = 1;
  if (FWindows.RegCM != nullptr) FWindows.RegCM->ShowAt(PlaceUnderStrip(FScreen));
}

void TBaseWork::ShowRegOrlix(TOrlixWindow* w) {
  if (!EnableOrlixWork()) SetVeltrumWorkMode(vwmMainMenu);
  if (w == nullptr) return;
  switch (w->OrlixStatus()) {
    case TOrlixStatus::NotConnected:
      Messages().Show(MessageKind::Warning, Ansi("Нет связи с кардиографом!"));
      return SetVeltrumWorkMode(vwmMainMenu);
    case TOrlixStatus::Empty:
      Messages().Show(MessageKind::Warning, Ansi("В кардиографе нет зарегистрированных ЭКГ!"));
      return SetVeltrumWorkMode(vwmMainMenu);
    case TOrlixStatus::ListUnreadable:
      Messages().Show(MessageKind::Warning, cardiograph::OrlixListUnreadableText());
      return SetVeltrumWorkMode(vwmMainMenu);
    case TOrlixStatus::Normal: return w->ShowAt(PlaceUnderStrip(FScreen));
  }
}

void TBaseWork::ShowRegTele() {
  if (!FEnableTeleWork) return SetVeltrumWorkMode(vwmMainMenu);
  if (FWindows.RegTele != nullptr) FWindows.RegTele->ShowAt(PlaceUnderStrip(FScreen));
}

void TBaseWork::ShowCatalog() {
  TCatalogWindow* k = FWindows.Katalog;
  if (k == nullptr) return;
  // The list as the archive holds it now, not as it was read before: other programs store meanwhile. A
  // list never read (the archive busy, told) leaves the main menu, which says so.
  k->SetDinMode(false);
  k->SetPacientNum(FVelt_DB->Pacient().PacientNum());
  k->ReadList();
  if (!k->ListRead()) return SetVeltrumWorkMode(vwmMainMenu);
  if (k->ActualListSize() == 0) {
    Messages().Show(MessageKind::Information, Ansi("В архиве нет ни одной ЭКГ!"));
    return SetVeltrumWorkMode(vwmMainMenu);
  }
  Glob().ProcessMode = Startup().QORMode ? 1 : 3;
  CloseIfShown(FWindows.MainMenu);
  k->ShowAt(PlaceOverWorkArea(FScreen));
}

void TBaseWork::ShowECGWork() {
  CloseIfShown(FWindows.MainMenu);
  CloseIfShown(FWindows.Katalog);
  if (FWindows.ECGWork != nullptr) FWindows.ECGWork->ShowAt(PlaceOverWorkArea(FScreen));
}

// The consultation program's one-ECG run: whatever fails while the work window runs, the doctor's
// conclusion is still handed back and the program ends.
void TBaseWork::RunSingleECGWork() {
  TPacientInfo& p = FVelt_DB->Pacient();
  try {
    p.SetPacientNum(FVelt_DB->LastNum().Num());
    if (FWindows.Katalog != nullptr) FWindows.Katalog->LoadOnePacientRec(p.PacientNum());
    if (FWindows.ECGWork != nullptr) FWindows.ECGWork->ShowModalAt(PlaceOverWorkArea(FScreen));
  } catch (...) {  // swallowed on purpose: the run must end with the conclusion saved
  }
  if (!p.DoctorDecision().empty()) {
    const fs::path file = fs::path(FSinglePath) / "d1.dta";
    if (const int s = WriteWholeFileAtomic(file, p.DoctorDecision()))
      Messages().Show(MessageKind::Error, Ansi("Заключение врача не записано в файл ") + Native(file) + ": " +
                                              codepage::Utf8ToAnsi1251(status::Text(s)));
  }
  EndProgram();
}

// A reader's error stops the job where it occurs: the error box, and the strip alone stays open.
void TBaseWork::RunTeleQORJobMode() {
  try {
    if (FTeleReaders == nullptr) throw TTeleJobError("нет программы чтения папки задания");
    RunTeleQORJob(Startup().TeleJobFolder, *FTeleReaders, *FVelt_DB, FWindows, FScreen);
  } catch (const std::exception& e) {
    Messages().Show(MessageKind::Error, codepage::Utf8ToAnsi1251(e.what()));
    return;
  }
  EndProgram();
}

void TBaseWork::EndProgram() {
  if (CloseMain) CloseMain();
}

void TBaseWork::CanNotClose() {
  FCanClose = false;
  if (OnCanCloseChanged) OnCanCloseChanged(false);
}

void TBaseWork::CanClose() {
  FCanClose = true;
  if (OnCanCloseChanged) OnCanCloseChanged(true);
}

TOrlixHost OrlixHostOf(TBaseWork& work, bool orlix06) {
  TOrlixHost h;
  h.EnableOrlixWork = [&work] { return work.EnableOrlixWork(); };
  h.SetUse = [&work, orlix06](bool v) { orlix06 ? work.SetUseOrlix06(v) : work.SetUseOrlix03(v); };
  h.CanNotClose = [&work] { work.CanNotClose(); };
  h.CanClose = [&work] { work.CanClose(); };
  h.ToMainMenu = [&work] { work.SetVeltrumWorkMode(vwmMainMenu); };
  h.Windows = [&work] { return work.Windows(); };
  return h;
}

}  // namespace veltrum::ui
