// The ECG work window's actions: the doctor's conclusion, the comparison choice, moving between the
// archive's examinations and the ways out of the window.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "archive/exam_store.h"
#include "archive/analysis_globals.h"
#include "archive/simulator_mark.h"
#include "archive/store_conflicts.h"
#include "platform/status.h"
#include "ui/document/qt_document.h"
#include "ui/document/rtf_writer.h"
#include "ui/report/compile_decision.h"
#include "ui/windows/work/ecg_work.h"

namespace veltrum::ui {

// ---- The doctor's conclusion.

void TFECGWork::BtnAssignDoctorDecisionClick() {
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены, что хотите изменить компьютерное заключение?"),
                  BoxButtons::YesNo) != BoxResult::Yes)
    return;
  tabHandlerAttached_ = false;
  RichDocument doc;
  WriteMainConclusion(doc, ReportSourcesOf(db_));
  ShowView(rvProtocol, doc);
  const std::string rtf = WriteRtf(FromQTextDocument(*rvProtocol->document(), RVStyle_), RVStyle_);
  db_.Pacient().DoctorDecision().assign(rtf.begin(), rtf.end());
  BtnDropDoctorDecision->setEnabled(true);
  BtnEditDoctorDecision->setEnabled(true);
  if (ShowEditDecision && ShowEditDecision() == kReadAgainResult) {
    tabHandlerAttached_ = true;
    return ShowExaminationAgain();
  }
  TabDecision->setTabEnabled(tabDoctor, true);
  TabDecision->setCurrentIndex(tabDoctor);
  tabHandlerAttached_ = true;
  TabDecisionChange();
}

void TFECGWork::BtnEditDoctorDecisionClick() {
  if (ShowEditDecision && ShowEditDecision() == kReadAgainResult) return ShowExaminationAgain();
  if (TabDecision->currentIndex() == tabDoctor) TabDecisionChange();
}

void TFECGWork::BtnDropDoctorDecisionClick() {
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены, что хотите удалить заключение врача?"),
                  BoxButtons::YesNo) != BoxResult::Yes)
    return;
  db_.Pacient().DoctorDecision().clear();
  if (TabDecision->currentIndex() == tabDoctor) TabDecision->setCurrentIndex(tabComputer);
  TabDecision->setTabEnabled(tabDoctor, false);
  BtnDropDoctorDecision->setEnabled(false);
  BtnEditDoctorDecision->setEnabled(false);
}

void TFECGWork::rvProtocolDblClick() {
  const int tab = TabDecision->currentIndex();
  if (!db_.Pacient().DoctorDecision().empty()) {
    if (tab == tabComputer || tab == tabDoctor) BtnEditDoctorDecisionClick();
  } else if (tab == tabComputer) {
    BtnAssignDoctorDecisionClick();
  }
}

void TFECGWork::rvProtocolClick() {
  if (Startup().QORMode && FRealPov) FRealPov->ShowReport(HasSimulatorMark(db_.Pacient()));
}

// The dialog has read the examination again when another program had stored into its slot.
void TFECGWork::LblDateDblClick() {
  if (PacientDialog == nullptr) return;
  const int r = PacientDialog->ShowModalForPacient();
  if (r == kReadAgainResult) ShowExaminationAgain();
  else if (r == QDialog::Accepted) LoadPacient(-1, false);
}

// ---- The comparison choice.

TPlacement TFECGWork::ArchivePlacement() const {
  if (WorkAreaPlacement) return WorkAreaPlacement();
  const QRect r = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  return {r.left(), r.top(), r.width(), r.height()};
}

// The comparison-choice list as the archive holds it now, read from the folder (other programs store
// meanwhile): its entries, or -1 when it was never read (the archive busy, told), which offers nothing.
int TFECGWork::ComparisonListed(TCatalogWindow& k) {
  k.SetDinMode(true);
  k.ReadList();
  return k.ListRead() ? k.ActualListSize() : -1;
}

void TFECGWork::SelectDinPacient() {
  TCatalogWindow* k = Katalog();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  db_.Pacient4Di().SetPacientNum(0);
  if (k == nullptr) {
    BtnSelectDin->setEnabled(false);
    QApplication::restoreOverrideCursor();
    return;
  }
  const int listed = ComparisonListed(*k);
  if (listed == 0) {
    BtnSelectDin->setEnabled(false);
  } else if (listed > 0) {
    QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    if (k->ShowModalAt(ArchivePlacement()) == QDialog::Accepted) db_.Pacient4Di().SetPacientNum(k->PacientNum());
  }
  QApplication::restoreOverrideCursor();
}

void TFECGWork::BtnSelectDinClick() {
  TCatalogWindow* k = Katalog();
  if (k != nullptr && ComparisonListed(*k) > 0) {
    if (k->ShowModalAt(ArchivePlacement()) == QDialog::Accepted) {
      db_.Pacient4Di().SetPacientNum(k->PacientNum());
      AnalyseInWindow(false);
      TabDecisionChange();
      SetECGWork(FECGWork);
    }
  }
  BtnDin->setEnabled(db_.Pacient4Di().PacientNum() >= 1);
  TabDecision->setTabEnabled(tabDynamics, BtnDin->isEnabled());
}

// ---- Moving between examinations.

// The comparison belongs to the examination left: it is cleared before the next one is loaded and
// analysed. The archive window takes the number of the row shown, so that its selection, kept and put
// back by its comparison-choice mode, is the examination on screen at the next press.
void TFECGWork::MoveToRow(bool next) {
  TCatalogWindow* k = Katalog();
  if (k == nullptr || !PnlKept->LetGo()) return;
  k->SetDinMode(false);
  db_.Pacient4Di().SetPacientNum(0);
  const int rows = k->RowCount();
  if (rows > 0) {
    const int sel = k->SelectedRow();
    int row = 0;
    if (next) row = sel < 0 || sel >= rows - 1 ? 0 : sel + 1;
    else row = sel <= 0 ? rows - 1 : sel - 1;
    const std::int32_t n = k->RowNumber(row);
    k->SetPacientNum(n);
    if (!LoadPacient(n, false)) return;  // not read: the window has gone back to the archive
  }
  k->SetDinMode(true);
  BtnSelectDin->setEnabled(k->ActualListSize() > 0);
  SetECGWork(0);
}

void TFECGWork::BtnPrevECGClick() { MoveToRow(false); }
void TFECGWork::BtnNextECGClick() { MoveToRow(true); }

// ---- Ways out.

void TFECGWork::AddStatInfo() {
  if (Windows != nullptr && Windows->Statistic != nullptr) Windows->Statistic->AddStatInfo(StatExamOf(db_.Pacient()));
}

// Status 1 (no valid examination number) writes nothing and is no failure.
bool TFECGWork::ReportSave(int s) {
  if (s == status::kOk || s == status::kNoValidNumber) return true;
  if (ReadAgainIfSlotChanged(s)) return false;
  boxes_.Show(BoxKind::Error,
              QStringLiteral("ЭКГ не сохранена: %1")
                  .arg(QString::fromStdString(StoreFailureText(s, db_.Pacient().SaveFailedFile()))),
              BoxButtons::Ok);
  return false;
}

bool TFECGWork::ReadAgainIfSlotChanged(int s) { return ReadAgainIfSlotChanged(s, db_.Pacient().UnsavedParts()); }

bool TFECGWork::ReadAgainIfSlotChanged(int s, const std::vector<TSlotPart>& unsaved) {
  MessageBoxSink sink(boxes_);
  if (!ReadAgainAfterSlotChanged(sink, db_.Pacient(), s, unsaved)) return false;
  ShowExaminationAgain();
  return true;
}

// The examination object holds what the archive holds now: analysed and shown as at a load, the
// comparison kept.
void TFECGWork::ShowExaminationAgain() {
  if (HoldsAnotherProgramsExamination()) SetForeign(true);
  if (TCatalogWindow* k = Katalog()) k->LoadOnePacientRec(db_.Pacient().PacientNum());
  LoadPacient(-1, false);
}

bool TFECGWork::HoldsAnotherProgramsExamination() const {
  const std::int16_t mode = Glob().ProcessMode;
  return (mode == 1 || mode == 2) && db_.Pacient().HoldsReplacement();
}

void TFECGWork::SetForeign(bool on) {
  foreign_ = on;
  if (!on) return;
  for (QPushButton* b : {BtnReregisterEcg, BtnAdditTests, BtnLong30sLead2}) b->setEnabled(false);
  aReregisterECG->setEnabled(false);
}

// The examination is stored first (all or nothing). A new examination's store has saved the last number
// already; it moves on here only where it has not, and never back (another workstation may have stored
// since): a failure there is told, and the stored examination stays.
bool TFECGWork::StoreExamination(bool lastNum) {
  TPacientInfo& p = db_.Pacient();
  if (!ReportSave(p.SaveInfo(false, false))) return false;
  // Written: what cannot be read back (a damaged ECG record, an unreadable conclusion) is told, and the
  // window may be left as after a good store.
  if (const int r = p.LoadInfo(true); r != 0) {
    const int s = p.MainECGStatus() != 0 ? p.MainECGStatus() : (p.DoctorDecisionStatus() != 0 ? p.DoctorDecisionStatus() : r);
    const std::string file = p.MainECGStatus() != 0          ? std::string(files::kEkg2)
                             : p.DoctorDecisionStatus() != 0 ? QStringLiteral("d%1.dta").arg(p.PacientNum()).toStdString()
                                                              : std::string(files::kDan);
    boxes_.Show(BoxKind::Warning,
                QStringLiteral("ЭКГ сохранена, но не прочитана заново: %1")
                    .arg(QString::fromStdString(status::TextAboutFile(s, file))),
                BoxButtons::Ok);
  }
  if (lastNum) {
    if (const int s = db_.AdvanceLastNumTo(p.PacientNum()); s != 0)
      boxes_.Show(BoxKind::Error,
                  QStringLiteral("ЭКГ сохранена, но номер последнего исследования не сохранен: %1")
                      .arg(QString::fromStdString(StoreFailureText(s, db_.StoreFailedFile()))),
                  BoxButtons::Ok);
  }
  if (TCatalogWindow* k = Katalog()) k->LoadOnePacientRec(p.PacientNum());
  return true;
}

void TFECGWork::BtnExitClick() {
  if (!PnlKept->LetGo()) return;
  const StartupGlobals& st = Startup();
  const AnalysisGlobals& g = Glob();
  const bool endProgram = EnableTeleWork && EnableTeleWork();
  if (g.ProcessMode == 1 || g.ProcessMode == 2) {
    if (foreign_) {
      // The recording's slot holds another program's examination: nothing of this window goes into it.
    } else if (!g.VerificationMode) {
      if (!StoreExamination(true)) return;
      AddStatInfo();
    } else if (st.QORMode) {
      if (!StoreExamination(true)) return;
      if (OnWorkMode) OnWorkMode(vwmMainMenu);
    }
    if (endProgram) {
      if (OnEndProgram) OnEndProgram();
    } else if (!st.TeleJobMode && !st.SingleMode) {
      if (OnWorkMode) OnWorkMode(vwmMainMenu);
    } else {
      CloseWith(QDialog::Accepted);
    }
    return;
  }
  if (!g.VerificationMode && !StoreExamination(false)) return;
  if (endProgram) {
    if (OnEndProgram) OnEndProgram();
  } else if ((!st.TeleJobMode && !st.SingleMode) || st.ArchiveMode) {
    if (OnWorkMode) OnWorkMode(vwmCatalog);
  } else {
    CloseWith(QDialog::Accepted);
  }
}

void TFECGWork::BtnNextRecordClick() {
  if (!PnlKept->LetGo()) return;
  if (!foreign_) {
    if (!StoreExamination(true)) return;
    AddStatInfo();
  }
  if (OnWorkMode) OnWorkMode(vwmRegCM);
}

// The recording was stored already (its store took the number): the archive and pos.dta are put back as
// they were before it, so that the next recording takes its number again. When another program stored
// after it, putting back would lose or hand out again what that program stored: the ECG stays under its
// number with its analysis, and the user is told. A slot that holds another program's examination has
// nothing of this window's to put back.
void TFECGWork::BtnNotSaveClick() {
  if (!PnlKept->LetGo()) return;
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены что не надо сохранить ЭКГ?"), BoxButtons::YesNo) !=
      BoxResult::Yes)
    return;
  if (foreign_) {
    if (OnWorkMode) OnWorkMode(vwmRegCM);
    return;
  }
  AddStatInfo();
  TPacientInfo& p = db_.Pacient();
  const std::int32_t n = p.PacientNum();
  const int s = db_.UndoNewRecord(p);
  if (s == status::kLastNumChanged || s == status::kSlotChanged)
    KeepRecordingWithAnalysis(n);
  else if (s != status::kOk)
    boxes_.Show(BoxKind::Error,
                QStringLiteral("ЭКГ не удалена из архива: %1")
                    .arg(QString::fromStdString(StoreFailureText(s, db_.StoreFailedFile()))),
                BoxButtons::Ok);
  if (TCatalogWindow* k = Katalog()) k->LoadOnePacientRec(n);
  if (OnWorkMode) OnWorkMode(vwmRegCM);
}

void TFECGWork::KeepRecordingWithAnalysis(std::int32_t n) {
  TPacientInfo& p = db_.Pacient();
  const std::string comment = p.Comment();
  const Zaklu codes = p.FZaklu();
  int s = p.SaveInfo(false, false);
  if (s == status::kSlotChanged && !p.SlotReplaced()) {
    // Another program changed the recording meanwhile: its change is read, and the analysis goes with it.
    p.LoadInfo(true);
    p.SetAnalysisResult(comment, codes);
    s = p.SaveInfo(false, false);
  }
  if (s == status::kSlotChanged && p.SlotReplaced()) {
    boxes_.Show(BoxKind::Warning,
                QStringLiteral("ЭКГ уже нет в архиве: под номером %1 другая программа записала другое исследование.")
                    .arg(n),
                BoxButtons::Ok);
    return;
  }
  QString text = QStringLiteral("ЭКГ не удалена: после нее в архив записала другая программа. ЭКГ остается в архиве "
                                "под номером %1.")
                     .arg(n);
  if (s != status::kOk)
    text += QStringLiteral(" Ее анализ не сохранен: %1")
                .arg(QString::fromStdString(StoreFailureText(s, p.SaveFailedFile())));
  boxes_.Show(s == status::kOk ? BoxKind::Warning : BoxKind::Error, text, BoxButtons::Ok);
}

void TFECGWork::BtnReregisterEcgClick() {
  if (foreign_ || !PnlKept->LetGo()) return;
  if (OnWorkMode) OnWorkMode(vwmRegCMRepeatReg);
}

}  // namespace veltrum::ui
