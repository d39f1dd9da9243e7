// The ECG work window's reports through the print preview, the consultation export and the developer menu.
#include <QFile>
#include <QProcess>

#include <filesystem>
#include <system_error>

#include "archive/analysis_globals.h"
#include "archive/exam_store.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/archive/copy_ecg.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/work/ecg_work.h"

namespace veltrum::ui {

namespace fs = std::filesystem;

namespace {

// A print counts as a repeat for five seconds (5000 ms). BtnProtokolClick starts the timer with
// this value after a job was sent, and ProtocolTimerTimer ends the wait.
constexpr int kProtocolGuardMs = 5000;

}  // namespace

// The two print actions must exist before this runs, as they are only added here. The other two
// entries call BtnProtokolClick with 3, which falls to its last branch and previews, and with 4,
// which saves.
void TFECGWork::BuildProtokolMenu() {
  ProtokolMenu = new QMenu(BtnProtokol);
  ProtokolMenu->setObjectName(QStringLiteral("ProtokolMenu"));
  ProtokolMenu->addAction(aPrint25);
  ProtokolMenu->addAction(aPrint50);
  QAction* preview = ProtokolMenu->addAction(QStringLiteral("Предварительный просмотр протокола"));
  QAction* save = ProtokolMenu->addAction(QStringLiteral("Сохранить на диск"));
  preview->setData(3);
  save->setData(4);
  connect(preview, &QAction::triggered, this, [this] { BtnProtokolClick(3); });
  connect(save, &QAction::triggered, this, [this] { BtnProtokolClick(4); });
  BtnProtokol->setMenu(ProtokolMenu);
}

void TFECGWork::BuildDebugMenu() {
  DebugMenu = new QMenu(BtnDebug);
  DebugMenu->setObjectName(QStringLiteral("DebugMenu"));
  connect(DebugMenu->addAction(QStringLiteral("Таблица параметров")), &QAction::triggered, this, [this] { N1Click(); });
  static const char* const kTables[6] = {"Таблица фильтрации",   "Углы изолинии",           "Отказы распознавания",
                                         "Результаты распознавания (Pa_)", "Таблица зубцов Р", "Таблица блокированных Р"};
  // The order of the captions is tied to the tags: tag 1 takes kTables[0], tag 6 takes kTables[5].
  // Moving a caption without its tag would open another table than the one named.
  for (int tag = 1; tag <= 6; ++tag) {
    QAction* a = DebugMenu->addAction(QString::fromUtf8(kTables[tag - 1]));
    a->setData(tag);
    // The tag is captured by value, because the loop variable is gone when the entry is chosen.
    connect(a, &QAction::triggered, this, [this, tag] { N2Click(tag); });
  }
  connect(DebugMenu->addAction(QStringLiteral("ЭКГ")), &QAction::triggered, this, [this] { N6Click(); });
  connect(DebugMenu->addAction(QStringLiteral("окно отлад. инф.")), &QAction::triggered, this, [this] { N8Click(); });
  BtnDebug->setMenu(DebugMenu);
  BtnDebug->setPopupMode(QToolButton::InstantPopup);
}

// ---- Printing.

void TFECGWork::BtnPrintECGClick() {
  if (PrintPreview == nullptr) return;
  PrintPreview->PrintFiltered = BtnFilter->isChecked();
  const TPacientInfo& p = db_.Pacient();
  // The layout on screen picks the report. Layouts 1 to 4 share one report and pass the mask of
  // the leads now shown, so a group of six prints as those six.
  switch (FECGWork) {
    case ewMaket: PrintPreview->Prepare(kReportEcg, true, false, kLeadIIMask); break;
    case ewAllLeads:
    case ewSixLeads:
    case ewOneLead:
    case ewCustomLeads: PrintPreview->Prepare(kReportLeads, true, false, FrMainECG->VisibleLeadsSet()); break;
    case ewTests:
      // Type 0 means the examination holds no test recording; the preview is then cleared but
      // still opened.
      if (p.TestECGType() > 0) PrintPreview->Prepare(kReportTestEcg, true, false, kLeadIIMask);
      else PrintPreview->Clear();
      break;
    case ewLongLead:
      if (p.LongLeadReg() > 0) PrintPreview->Prepare(kReportLongLead, true, false, kLeadIIMask);
      else PrintPreview->Clear();
      break;
    // Of the layouts, the comparison one (ewDin) ends here, as it has no report of its own.
    default:
      // Mended: the preview used to keep what it held before, perhaps another examination's report.
      PrintPreview->Clear();
  }
  PrintPreview->ShowModal();
}

void TFECGWork::BtnProtokolClick(int tag) {
  // Only the same tag is held back. After tag 1 has printed, tag 2 passes at once, and the lines
  // below then stop the wait and remember tag 2 instead.
  if (ProtocolTimer->isActive() && ProtocolTimerTag == tag) {
    boxes_.Show(BoxKind::Warning, QStringLiteral("Протокол уже отправлен на печать!"), BoxButtons::Ok);
    return;
  }
  ProtocolTimerTag = tag;
  ProtocolTimer->stop();
  if (PrintPreview == nullptr) return;
  PrintPreview->PrintFiltered = BtnFilter->isChecked();
  // Tags 1 and 2 print without showing the preview and differ only in the second argument of
  // Prepare: true for 1, false for 2.
  if (tag == 1 || tag == 2) {
    PrintPreview->Prepare(kReportWithConclusion, tag == 1, false, kLeadIIMask);
    // Only a job sent guards the key: after a failed print (told by the preview) the retry prints.
    if (PrintPreview->BtnPrintClick() == PrintStatus::Printed) ProtocolTimer->start(kProtocolGuardMs);
  } else if (tag == 4) {
    PrintPreview->Prepare(kReportWithConclusion, true, false, kLeadIIMask);
    PrintPreview->BtnSaveDecisionClick();
  } else {
    PrintPreview->Prepare(kReportWithConclusion, true, false, kLeadIIMask);
    PrintPreview->ShowModal();
  }
}

// Stopping at the first time-out makes isActive() false again, so the same protocol can be printed
// once more.
void TFECGWork::ProtocolTimerTimer() { ProtocolTimer->stop(); }

void TFECGWork::BtnPrintDecisionClick() {
  if (PrintPreview == nullptr) return;
  const int tab = TabDecision->currentIndex();
  // The table tab has its own report. The other tabs share the conclusion report, whose third
  // argument is true only for the doctor's tab.
  if (tab == tabTable) PrintPreview->Prepare(kReportTable, true, false, 0);
  else PrintPreview->Prepare(kReportConclusion, true, tab == tabDoctor, 0);
  PrintPreview->ShowModal();
}

// ---- The consultation export.

void TFECGWork::BtnConsultClick() {
  // An answer kept from the export before would be replaced by this one's.
  if (!PnlKept->LetGo()) return;
  // 1.
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Отправить ЭКГ для консультации?"), BoxButtons::YesNo) !=
      BoxResult::Yes)
    return;
  ExportConsultation();
}

// Mended: a failed copy or a program that cannot start is told and nothing is read back.
bool TFECGWork::ExportConsultation() {
  // The conclusion is saved before the copy because CopyECG works from the archive folder, not
  // from the examination in memory. Each failure returns false and ends the steps; true is also
  // returned when the program left no answer.
  TPacientInfo& p = db_.Pacient();
  const auto fail = [this](const QString& text) {
    boxes_.Show(BoxKind::Error, text, BoxButtons::Ok);
    return false;
  };
  // A conclusion not saved is told; refused because another program changed the examination, the
  // examination is shown again as the archive holds it.
  const auto notSaved = [this, &fail, &p](int s) {
    // When the examination was read again, that call has dealt with the status, so no error box
    // follows; the export still ends.
    if (ReadAgainIfSlotChanged(s)) return false;
    return fail(QStringLiteral("Заключение врача не сохранено: %1")
                    .arg(QString::fromStdString(StoreFailureText(s, p.SaveFailedFile()))));
  };
  // 2.
  if (const int s = p.SaveDoctorDecision(); s != 0) return notSaved(s);
  // 3. Only the folder's own "*.dta" files go; sub-folders stay.
  const fs::path dbDir = db_.DBPath();
  const fs::path T = dbDir / "tele";
  std::error_code ec;
  if (fs::is_directory(T, ec)) {
    // An earlier d1.dta is among the files removed here, which matters because step 7 takes a file
    // of that name as the answer.
    for (const fs::directory_entry& e : fs::directory_iterator(T, ec)) {
      std::string ext = e.path().extension().string();
      // The cast to unsigned char is needed: std::tolower is undefined for negative values, which
      // a non-ASCII character in a plain char can give. Lower case lets "A.DTA" match too.
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".dta" && e.is_regular_file(ec)) fs::remove(e.path(), ec);
    }
  } else {
    fs::create_directories(T, ec);
  }
  if (ec) return fail(QStringLiteral("Не удалось подготовить папку %1").arg(QString::fromStdString(T.string())));
  // 4.
  TCopyECGFields fields;
  fields.InFolder = dbDir.string();
  fields.OutFolder = T.string();
  fields.AddECGToEnd = false;
  fields.AddECGFromNum = 1;
  // Start and end are the same number, so the range covers just the examination on screen.
  fields.StartNum = p.PacientNum();
  fields.EndNum = p.PacientNum();
  if (const TCopyECGResult r = CopyECG(fields); !r.Ok())
    return fail(QStringLiteral("ЭКГ не скопирована для консультации: ") + FromAnsi(r.Text));
  // 5.
  if (FileExistsInFolder(dbDir, "Travon.dta")) {
    if (const int s = CopyFileKeepDate(ResolveInFolder(dbDir, "Travon.dta"), T / "Travon1.dta"); s != 0)
      return fail(QStringLiteral("Файл Travon.dta не скопирован: %1").arg(QString::fromStdString(status::Text(s))));
  }
  // 6. Started without a shell, the folder as its one argument; waited for without a time-out.
  const QString program = QString::fromStdString((fs::path(ProgramDir) / "Travon.exe").string());
  QProcess travon;
  travon.setProgram(program);
  travon.setArguments({QString::fromStdString(T.string())});
  travon.start();
  if (!travon.waitForStarted(-1)) return fail(QStringLiteral("Не удалось запустить программу %1").arg(program));
  // The calling thread blocks here until the program closes. Whether there is an answer is judged
  // by the file below, not by the exit code.
  travon.waitForFinished(-1);
  // 7.
  const fs::path answer = T / "d1.dta";
  if (!fs::exists(answer, ec)) return true;
  QFile file(QString::fromStdString(answer.string()));
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Не удалось прочитать файл %1").arg(file.fileName()));
  const QByteArray bytes = file.readAll();
  return StoreConsultAnswer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Not stored, the answer is kept and the doctor's tab shows what the archive holds.
bool TFECGWork::StoreConsultAnswer(const std::vector<std::uint8_t>& answer) {
  TPacientInfo& p = db_.Pacient();
  // The old conclusion is copied before it is overwritten, so that a failed save can put it back.
  const std::vector<std::uint8_t> before = p.DoctorDecision();
  p.DoctorDecision() = answer;
  p.DoctorDecisionReplaced();
  if (const int s = p.SaveDoctorDecision(); s != 0) {
    // Put back before KeepNotSaved runs, so a later save of the examination does not write the
    // refused answer.
    p.DoctorDecision() = before;
    // The retry holds its own copy of the answer, since the caller's vector is a temporary that no
    // longer exists when the retry runs.
    KeepNotSaved(TKeptKind::ConsultAnswer, TSlotPart::DoctorDecision, s, p.SaveFailedFile(),
                 [this, answer] { StoreConsultAnswer(answer); });
    return false;
  }
  // An empty answer is stored like any other and leaves no conclusion: both buttons and the
  // doctor's tab are disabled.
  const bool has = !p.DoctorDecision().empty();
  BtnDropDoctorDecision->setEnabled(has);
  BtnEditDoctorDecision->setEnabled(has);
  if (!has) {
    // The doctor's tab is left before it is disabled, so the window does not stay on a disabled
    // page.
    if (TabDecision->currentIndex() == tabDoctor) TabDecision->setCurrentIndex(tabComputer);
    TabDecision->setTabEnabled(tabDoctor, false);
  } else {
    TabDecision->setTabEnabled(tabDoctor, true);
    // Setting the index a tab widget already has emits no change signal, so the handler is called
    // directly to show the new text.
    if (TabDecision->currentIndex() == tabDoctor) TabDecisionChange();
    else TabDecision->setCurrentIndex(tabDoctor);
  }
  return true;
}

// ---- The developer menu.

void TFECGWork::N1Click() {
  if (DeveloperDumps) DeveloperDumps->ShowParameterTable();
}

void TFECGWork::N2Click(int tag) {
  // The tag is 1 to 6 as given by BuildDebugMenu; without DeveloperDumps the entry does nothing.
  if (DeveloperDumps) DeveloperDumps->ShowAnalysisTable(tag);
}

void TFECGWork::N6Click() {
  if (DeveloperDumps) DeveloperDumps->ShowLeadListing();
}

// The button goes through the menu entry's handler, so both open the same listing.
void TFECGWork::BtnDOTECGClick() { N6Click(); }

void TFECGWork::N8Click() {
  // ShowDebugLog may be unset, and calling it unchecked would then fail.
  if (ShowDebugLog) ShowDebugLog();
}

}  // namespace veltrum::ui
