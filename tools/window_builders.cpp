/*
 * Builds single windows of the program for a tool and describes what each one shows as JSON.
 * FindWindowBuilder looks a name up in the table of WindowBuilders, and the builder found there
 * takes a WindowContext with the archive, the message boxes and the tool's options. It returns a
 * BuiltWindow: a shared pointer that keeps the window and its helpers alive, and a function that
 * reads the state from the widgets when it is called. A refusal carries a message in place of the
 * state, in some cases with an exit code. Several builders also change program-wide state, such as
 * the rule base, Glob() or the lock waiter, so the order of their steps matters.
 */
#include "tools/window_builders.h"

#include <QAction>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTimer>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/setup_keys.h"
#include "archive/simulator_mark.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "tools/exam_report.h"
#include "ui/windows/work/work_analysis.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "acquisition/cardiograph/orlix_simulator.h"
#include "acquisition/tele/simulators/tele_sim.h"
#include "ui/windows/acquisition/doctor_wait.h"
#include "ui/windows/acquisition/reg_tele.h"
#include "ui/windows/archive/dgn_selector.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/archive/velt_lists.h"
#include "ui/windows/program/main_menu.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/edit_decision.h"
#include "ui/windows/settings/setup_form.h"
#include "ui/windows/acquisition/reg_cm.h"
#include "ui/windows/print/print_appointment_cards.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/progress_control.h"
#include "ui/windows/statistics/statistic_form.h"
#include "platform/folder_lock.h"
#include "tools/analyze_conclusion.h"
#include "tools/developer_runs.h"
#include "ui/windows/service/debug_window.h"
#include "ui/windows/service/dump_forms.h"
#include "ui/windows/service/module_check_window.h"
#include "ui/windows/acquisition/reg_orlix.h"
#include "ui/windows/service/compare_diagnostics_form.h"
#include "tools/tool_ecg_work.h"
#include "platform/status.h"
#include "tools/tool_lock.h"
#include "ui/windows/work/lead_dialogs.h"

namespace veltrum::tool {

namespace {

using nlohmann::ordered_json;

std::string Utf8(const QString& s) { return s.toStdString(); }

// The items of a pick list: texts, the disabled ones and the checked one.
ordered_json PickListState(const ui::TPickListForm& w) {
  // `disabled` holds positions counted from 0 in the order of `items`, not texts: three entries
  // with the middle one greyed give [1].
  ordered_json items = ordered_json::array();
  ordered_json disabled = ordered_json::array();
  for (std::size_t i = 0; i < w.Items().size(); ++i) {
    items.push_back(Utf8(w.Items()[i]->text()));
    if (!w.Items()[i]->isEnabled()) disabled.push_back(i);
  }
  return {{"caption", Utf8(w.windowTitle())},
          {"group", Utf8(w.GroupBox->title())},
          {"items", items},
          {"disabled", disabled},
          {"checked", w.CheckedPosition()}};
}

// Opens the list on the current examination's first diagnosis code. The number is set before the
// window is shown, and the state reports it again as item_num beside the position that is checked.
BuiltWindow DgnSelector(WindowContext& c) {
  auto w = std::make_shared<ui::TFDgnSelector>(c.db);
  w->SetItemNum(static_cast<std::uint8_t>(c.db.Pacient().DiagnosCode1()));
  w->ShowNonModal();
  // The state function takes a plain pointer because the shared pointer returned beside it owns
  // the window. It may be called only while that owner is held; the other builders follow the same
  // rule.
  ui::TFDgnSelector* p = w.get();
  return {w, [p] {
            ordered_json s = PickListState(*p);
            s["item_num"] = p->ItemNum();
            return s;
          }};
}

// Returns a builder instead of a window, with the style bound into it, so that the table can list
// the same code under three names. The style is set before the show, and each call of the returned
// builder makes a new window.
std::function<BuiltWindow(WindowContext&)> VeltLists(ui::TVeltListStyle style) {
  return [style](WindowContext& c) {
    auto w = std::make_shared<ui::TFVeltLists>(c.db);
    w->SetVeltListStyle(style);
    w->ShowNonModal();
    ui::TFVeltLists* p = w.get();
    return BuiltWindow{w, [p] {
                         ordered_json s = PickListState(*p);
                         s["item_num"] = p->ItemNum();
                         return s;
                       }};
  };
}

ordered_json FrameState(const ui::TFrPacientInfoEdit& f) {
  ordered_json rows = ordered_json::array();
  // Only rows that take part in the layout are listed. isVisibleTo asks whether a row would be
  // seen if its window were shown, so the answer does not depend on the window being on screen, as
  // isVisible would.
  for (const ui::TFrPacientInfoEdit::Row& r : f.Rows())
    if (r.panel->isVisibleTo(f.window())) rows.push_back(r.panel->y());
  return {{"frame_height", f.height()},
          {"row_tops", rows},
          {"number", Utf8(f.LblNum->text())},
          {"name", Utf8(f.EditFIO->text())},
          {"birth_year", Utf8(f.EditBirthYear->text())},
          {"gender", Utf8(f.EditGender->currentText())},
          {"constitution", Utf8(f.EditConstitution->currentText())},
          {"medicament", Utf8(f.EditMedic->text())},
          {"diagnosis1", Utf8(f.EditDiagn1->text())},
          {"diagnosis2", Utf8(f.EditDiagn2->text())}};
}

// PrepareShow runs before the window is shown. The state follows PIEdit at the time of the call,
// so it describes the frame as it is then and not as it was when built.
BuiltWindow PacientInfo(WindowContext& c) {
  auto w = std::make_shared<ui::TFPacientInfoEdit>(c.db, c.boxes);
  w->PrepareShow();
  w->ShowNonModal();
  ui::TFPacientInfoEdit* p = w.get();
  return {w, [p] { return FrameState(*p->PIEdit); }};
}

// The conclusion editor over the examination's doctor's conclusion and the archive's last computer conclusion.
BuiltWindow EditDecision(WindowContext& c) {
  // The conclusions are loaded into the archive object first, because the editor is built over
  // that object and is shown right afterwards.
  c.db.LoadDecision();
  auto w = std::make_shared<ui::TFEditDecision>(c.db, c.boxes);
  w->ShowNonModal();
  ui::TFEditDecision* p = w.get();
  // Both texts are read as plain text, without their formatting. style_button is the id of the
  // checked button, which Qt gives as -1 when none is checked.
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"decision", Utf8(p->rvDoctorDecision->toPlainText())},
                                {"protocol", Utf8(p->rvProtocol->toPlainText())},
                                {"save_enabled", p->BtnSave->isEnabled()},
                                {"style_button", p->StyleGroup->checkedId()}};
          }};
}

// The port is reported even when the box is cleared, so a stored number can be seen for a
// cardiograph that is switched off.
ordered_json PortState(const QCheckBox& box, const QSpinBox& spin) {
  return {{"checked", box.isChecked()}, {"port", spin.value()}};
}

// The settings dialog as shown, on tab --tab (0 the first).
BuiltWindow Setup(WindowContext& c) {
  // Without --tab the first tab is taken. The range is tested before the window is created, so a
  // refusal leaves nothing on the screen.
  const int tab = c.tab.value_or(0);
  if (tab < 0 || tab >= ui::kSetupTabCount)
    return {nullptr, {}, "Вкладки окна setup: от 0 до " + std::to_string(ui::kSetupTabCount - 1)};
  auto w = std::make_shared<ui::TFSetup>(c.db, c.boxes);
  w->ShowNonModal();
  w->PageControl->setCurrentIndex(tab);
  ui::TFSetup* p = w.get();
  return {w, [p] {
            ordered_json keys = ordered_json::array();
            // One boolean per key, in list order; any state other than Checked counts as false.
            for (int i = 0; i < ui::kSetupCheckKeys; ++i) keys.push_back(p->ClbKeys->item(i)->checkState() == Qt::Checked);
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"tab", p->PageControl->currentIndex()},
                                {"tab_caption", Utf8(p->PageControl->tabText(p->PageControl->currentIndex()))},
                                {"keys", keys},
                                {"orlix03", PortState(*p->CbOrlix03, *p->SpinOrlix03)},
                                {"orlix06", PortState(*p->CbOrlix06, *p->SpinOrlix06)},
                                {"pos_num", p->ePosNum->text().toInt()},
                                {"num_range", Utf8(p->LblNumRange->text())}};
          }};
}

// The archive window: its label, the chosen number, the selected row and every row's cells.
BuiltWindow Katalog(WindowContext& c) {
  auto w = std::make_shared<ui::TFKatalog>(c.db, Rules(), c.boxes);
  // FormShow is called by hand, ahead of ShowNonModal, and the state is read only after both have
  // run.
  w->FormShow();
  w->ShowNonModal();
  ui::TFKatalog* p = w.get();
  return {w, [p] {
            ordered_json rows = ordered_json::array();
            for (int r = 0; r < p->RowCount(); ++r) {
              ordered_json cells = ordered_json::array();
              // The cells come from the model by row and column, so the list covers rows that are
              // scrolled out of view as well.
              for (int col = 0; col < ui::kKatalogColumnCount; ++col) cells.push_back(Utf8(p->Model->CellText(r, col)));
              rows.push_back(cells);
            }
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"number", Utf8(p->ePacientNum->text())},
                                {"selected_row", p->SelectedRow()},
                                {"rows", rows}};
          }};
}

// The registration journal over the last examination's day: its header and list lines.
BuiltWindow Log(WindowContext& c) {
  auto katalog = std::make_shared<ui::TFKatalog>(c.db, Rules(), c.boxes);
  // The journal is built over a reference to the archive window. The deleter holds a share of that
  // window, so it is released only after the journal is deleted; without the capture it would be
  // destroyed when this function returns.
  auto w = std::shared_ptr<ui::TFLog>(new ui::TFLog(c.db, *katalog), [katalog](ui::TFLog* l) { delete l; });
  w->FormShow();
  w->ShowNonModal();
  ui::TFLog* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"header", Utf8(p->rvHeader->toPlainText())},
                                {"rows", p->Journal().Rows}};
          }};
}

// The main menu as laid out for the program folder --program-dir (where CommDll is looked for).
BuiltWindow MainMenu(WindowContext& c) {
  auto w = std::make_shared<ui::TFMainMenu>(c.db, c.boxes);
  // A copy for the callback, which stays in the window after this function has returned and so
  // should not depend on the context.
  const std::filesystem::path programDir = c.programDir;
  // Set before ShowAt, so that the check is already in place when the menu is laid out for
  // showing.
  w->LibraryPresent = [programDir] { return ui::CardioModuleLibraryPresent(programDir); };
  w->ShowAt({0, 0, 1024, 700});
  ui::TFMainMenu* p = w.get();
  return {w, [p] {
            ordered_json buttons = ordered_json::array();
            // The entry's value serves both as the enumerator and as the index into
            // Layout().Buttons, so the two must keep the same order, starting from 0.
            for (int i = 0; i < ui::kMenuEntryCount; ++i) {
              const auto e = static_cast<ui::TMenuEntry>(i);
              const ui::TMenuButtonPlace& b = p->Layout().Buttons[static_cast<std::size_t>(i)];
              buttons.push_back({{"name", std::string(ui::MenuButtonName(e))},
                                 {"top", b.Top},
                                 {"visible", b.Visible},
                                 {"enabled", b.Enabled}});
            }
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"buttons", buttons},
                                {"panel_height", p->Layout().PanelHeight}};
          }};
}

// The archive window of the ECG work window's comparison choice: it lists examination M alone and chooses
// it (none without --compare).
class ChosenCatalog : public ui::TCatalogWindow {
 public:
  // With m = 12 the catalog has one row, row 0, holding number 12, and a modal run is accepted at
  // once. With m = 0 it has no rows, the selected row is -1 and a modal run is rejected, as if the
  // user had cancelled the choice.
  explicit ChosenCatalog(int m) : m_(m) {}
  // Reports itself as not shown, since there is no real window behind it. The setters below do
  // nothing, because the choice is fixed by the constructor.
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const ui::TPlacement&) override {}
  int ShowModalAt(const ui::TPlacement&) override { return m_ > 0 ? QDialog::Accepted : QDialog::Rejected; }
  int ActualListSize() const override { return m_ > 0 ? 1 : 0; }
  void SetDinMode(bool) override {}
  void SetPacientNum(std::int32_t) override {}
  void LoadOnePacientRec(std::int32_t) override {}
  std::int32_t PacientNum() const override { return m_; }
  int SelectedRow() const override { return m_ > 0 ? 0 : -1; }
  int RowCount() const override { return m_ > 0 ? 1 : 0; }
  // The row is ignored: the catalog has at most one, and its number is the chosen examination.
  std::int32_t RowNumber(int) const override { return m_; }
  void SelectRow(int) override {}

 private:
  int m_;
};

ordered_json TextOf(const QTextEdit& v) { return Utf8(v.toPlainText()); }

// The table is indexed by the enumerator's value, so the names must stay in the enumeration's
// order with hs6_25 as 0. The range test comes before the indexing, and a value outside it gives
// "?".
const char* ScaleName(TScale s) {
  static const char* const names[] = {"hs6_25", "hs12_5", "hs25", "hs50", "hs100"};
  return s >= hs6_25 && s <= hs100 ? names[s] : "?";
}

// Indexed like ScaleName: a new speed needs its name at the matching place and a new upper bound
// in the test.
const char* ScanningName(TScanning g) {
  static const char* const names[] = {"vs4", "vs2", "vs1", "vs05", "vs025"};
  return g >= vs4 && g <= vs025 ? names[g] : "?";
}

// The same scheme as ScaleName, with gmFull as the first entry and gmHalfRight as the last one
// allowed.
const char* GraphModeName(TECGGraphMode m) {
  static const char* const names[] = {"gmFull", "gmHalfLeft", "gmHalfRight"};
  return m >= gmFull && m <= gmHalfRight ? names[m] : "?";
}

// The three trace frames of the work window: shown, their place in pnlECG, leads, speed, gain and mode.
ordered_json FramesOf(const ui::TFECGWork& w) {
  ordered_json frames = ordered_json::object();
  // The object names become the JSON keys, so the three frames need different ones; with equal
  // names the later frame would replace the earlier.
  for (const ui::TFrECGView* f : {w.FrMainECG, w.FrDinECG, w.FrLongECG}) {
    const QRect r = f->geometry();
    frames[Utf8(f->objectName())] = {{"visible", f->isVisibleTo(&w)},
                                     {"rect", {r.x(), r.y(), r.width(), r.height()}},
                                     {"leads", f->VisibleLeadsSet()},
                                     {"scale", ScaleName(f->Scale())},
                                     {"scanning", ScanningName(f->Scanning())},
                                     {"mode", GraphModeName(f->ECGGraphMode())}};
  }
  return frames;
}

// The ECG work window over examination N analysed (against M with --compare) in work --process-mode.
BuiltWindow EcgWork(WindowContext& c) {
  // The -1 is only a filler for "not given". The test looks at c.tab itself, so an explicit -1 is
  // refused while a missing option leaves the window on the tab it chose.
  const int tab = c.tab.value_or(-1);
  if (c.tab && (tab < 0 || tab > 3)) return {nullptr, {}, "Вкладки окна ecg-work: от 0 до 3"};
  // Mode 3 is the default, and only 1 and 3 are let through to Glob().ProcessMode below.
  const int mode = c.processMode.value_or(3);
  if (mode != 1 && mode != 3) return {nullptr, {}, "Режим работы окна ecg-work: 1 или 3, задано: " + std::to_string(mode)};
  // Handled like the tab: without the option no layout is forced, and a given one must lie in
  // 0..7.
  const int layout = c.layout.value_or(-1);
  if (c.layout && (layout < 0 || layout > 7)) return {nullptr, {}, "Макет окна ecg-work: от 0 до 7, задано: " + std::to_string(layout)};
  // 0 means no comparison and makes the catalog below empty. With 20 examinations in the archive
  // and number 5 current, 1..4 and 6..20 are accepted.
  const int m = c.compare.value_or(0);
  if (c.compare && (m < 1 || m > c.db.DBSize() || m == c.db.Pacient().PacientNum()))
    return {nullptr, {}, "Исследование для сравнения: от 1 до " + std::to_string(c.db.DBSize()) +
                             ", не текущее, задано: " + std::to_string(m)};
  // The rule base and the conclusion keys as the program's start-up takes them.
  LoadRuleBase(c.db.USPath());
  ApplyConclusionKeys();
  // This is program-wide state. It is set before the window is created, so the window finds it
  // from the start, and it keeps this value after the builder returns.
  Glob().ProcessMode = static_cast<std::int16_t>(mode);
  struct Neighbours {
    ChosenCatalog katalog;
    ui::TWorkWindows windows;
  };
  auto n = std::make_shared<Neighbours>(Neighbours{ChosenCatalog(m), {}});
  // Set only now that the structure is at its final address in the shared pointer. Taken from the
  // temporary it was built from, the pointer would be left dangling.
  n->windows.Katalog = &n->katalog;
  // The deleter keeps the neighbours alive until the work window has been deleted, since the
  // window holds a plain pointer to them.
  auto w = std::shared_ptr<ui::TFECGWork>(new ui::TFECGWork(c.db, c.boxes), [n](ui::TFECGWork* p) { delete p; });
  // The analysis and the neighbouring windows are attached before the show, so that code run by
  // the show already has them.
  w->Analysis = ui::ProgramAnalysis(c.db);
  w->Windows = &n->windows;
  w->resize(1600, 1000);
  w->ShowNonModal();
  // Tab and layout are applied after the show and only when asked for, so that they override what
  // the show chose and otherwise leave it alone.
  if (c.tab) w->TabDecision->setCurrentIndex(tab);
  if (c.layout) w->SetECGWork(layout);
  ui::TFECGWork* p = w.get();
  return {w, [p] {
            ordered_json tabs = ordered_json::array();
            for (int i = 0; i < p->TabDecision->count(); ++i)
              tabs.push_back({{"text", Utf8(p->TabDecision->tabText(i))}, {"enabled", p->TabDecision->isTabEnabled(i)}});
            ordered_json visible = ordered_json::object();
            // The element type is spelled out because buttons and frames are of different classes,
            // and a bare braced list of them would have no common type to deduce.
            for (QWidget* b : std::initializer_list<QWidget*>{
                     p->BtnPrevECG, p->BtnNextECG, p->Btn6Leads, p->BtnCustomLeads, p->BtnReregisterEcg,
                     p->BtnAdditTests, p->BtnLong30sLead2, p->BtnNextRecord, p->BtnNotSave, p->BtnConsult, p->BtnDebug,
                     p->FrMainECG, p->FrDinECG, p->FrLongECG})
              visible[Utf8(b->objectName())] = b->isVisibleTo(p);
            // The comparison values are read from Glob() when the state is asked for, so they must
            // not be changed between building the window and reading its state.
            return ordered_json{{"compare_mode", Glob().CompareMode},
                                {"cmp_dgn_codes", {Glob().CmpDgnCode1, Glob().CmpDgnCode2}},
                                {"tabs", tabs},
                                {"tab", p->TabDecision->currentIndex()},
                                {"protocol", TextOf(*p->rvProtocol)},
                                {"patient_box", TextOf(*p->rvAddPacientInfo)},
                                {"summary", TextOf(*p->rvECGInfo)},
                                {"visible", visible},
                                {"layout", p->ECGWork()},
                                {"frames", FramesOf(*p)}};
          }};
}

// Visibility is asked relative to the group's window, so a group hidden by the window itself is
// told apart from one that is shown but disabled.
ordered_json GroupState(const ui::TRadioGroup& g) {
  return {{"caption", Utf8(g.title())}, {"item", g.ItemIndex()}, {"visible", g.isVisibleTo(g.window())},
          {"enabled", g.isEnabled()}};
}

// The print preview over the analysed examination: --kind (default 1) prepared with the report's options
// set first, then shown (its show completes the options as it does for the work window).
BuiltWindow PrintPreview(WindowContext& c) {
  const int kind = c.kind.value_or(ui::kReportWithConclusion);
  // The text spells out the upper bound as 6, so it has to be changed together with
  // kReportKindCount. Kind and options are both checked before the analysis, so a wrong argument
  // is refused without analysing anything.
  if (kind < 0 || kind >= ui::kReportKindCount) return {nullptr, {}, "Вид отчета - от 0 до 6, задано: " + std::to_string(kind)};
  ui::ReportOptions o;
  // A returned text is the refusal; an empty optional means that the options have been accepted.
  if (const auto refusal = CheckReportOptions(c.report, o)) return {nullptr, {}, *refusal};
  const int num = c.db.Pacient().PacientNum();
  // Here success is the empty string. The analysis comes before the window is created, because the
  // preview is prepared from its results.
  if (const std::string failure = AnalyseForReport(c.db, num, c.rules); !failure.empty()) return {nullptr, {}, failure};
  auto w = std::make_shared<ui::TFPrintPreview>(c.db, c.boxes, QCoreApplication::applicationDirPath().toStdString());
  w->setWindowState(Qt::WindowNoState);  // the tool's --size gives the size
  w->resize(1280, 900);
  w->SetOptions(o);
  // The range test above keeps kind small enough for the cast. The speed is the window's own
  // PrintSpeed25 and the leads come from the checked options.
  w->Prepare(static_cast<std::uint8_t>(kind), w->PrintSpeed25, false, o.leadMask);
  w->ShowNonModal();
  ui::TFPrintPreview* p = w.get();
  return {w, [p] {
            ordered_json groups = ordered_json::array();
            // The order of this list is the order of the groups in the JSON.
            for (const ui::TRadioGroup* g : {p->GrPageOrientation, p->GrSpeed, p->GrScale, p->rgCSS_RR, p->rgFilter,
                                             p->GrDecisionPos, p->GrSelectDecision})
              groups.push_back(GroupState(*g));
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"kind", p->PrintKind},
                                {"pages", p->PageCount()},
                                {"page_label", Utf8(p->LblPageNum->text())},
                                {"previous_enabled", p->BtnPrevPage->isEnabled()},
                                {"next_enabled", p->BtnNextPage->isEnabled()},
                                {"groups", groups},
                                {"album", p->cbAlbum->isChecked()}};
          }};
}

// The referral-card dialog, its count at the start value.
BuiltWindow AppointmentCards(WindowContext& c) {
  auto w = std::make_shared<ui::TFPrintAppointmentCards>(c.boxes);
  w->ShowNonModal();
  ui::TFPrintAppointmentCards* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"note", Utf8(p->LblNote->text())},
                                {"pages", p->EditPagesCount->value()}};
          }};
}

// The cardio-module recording window for a new examination: the number it took, its caption, the
// buttons and the mode edit.
BuiltWindow RegCM(WindowContext& c) {
  auto w = std::make_shared<ui::TFRegCM>(c.db, c.boxes, QCoreApplication::applicationDirPath().toStdString());
  // The window asks for its work mode through this callback, so it is set before FormShow and
  // answers recording by cardio module every time.
  w->WorkMode = [] { return ui::vwmRegCM; };
  w->resize(1024, 700);
  w->FormShow();
  w->ShowNonModal();
  ui::TFRegCM* p = w.get();
  // The context is captured by reference, unlike in most builders: it must outlive the state
  // function, which reads the current examination's number from it at each call.
  return {w, [p, &c] {
            return ordered_json{{"caption", Utf8(p->LblCaption->text())},
                                {"number", c.db.Pacient().PacientNum()},
                                {"frame_shown", p->PIEdit->isVisible()},
                                {"buttons", {Utf8(p->Btn12Leads->text()), Utf8(p->BtnGroups->text()),
                                             Utf8(p->BtnCancel->text())}},
                                {"mode_edit", Utf8(p->eSelectedRegMode->text())}};
          }};
}

// The statistics window over the archive's statistics files: the latest year's report.
BuiltWindow Statistic(WindowContext& c) {
  // The statistics window takes both helpers by reference. They are kept in one structure so that
  // a single shared pointer can hold them for as long as the window exists.
  struct Parts {
    std::unique_ptr<ui::TFKatalog> katalog;
    std::unique_ptr<ui::TFProgressControl> progress;
  };
  // The report names the findings from the rule base and heads its page with the program's caption.
  LoadRuleBase();
  auto parts = std::make_shared<Parts>();
  parts->katalog = std::make_unique<ui::TFKatalog>(c.db, Rules(), c.boxes);
  parts->progress = std::make_unique<ui::TFProgressControl>();
  // The deleter captures the helpers, so they are released only after the window that refers to
  // them has been deleted.
  auto w = std::shared_ptr<ui::TFStatistic>(
      new ui::TFStatistic(c.db, *parts->katalog, Rules(), *parts->progress, c.boxes),
      [parts](ui::TFStatistic* s) { delete s; });
  w->ShowNonModal();
  ui::TFStatistic* p = w.get();
  return {w, [p] {
            ordered_json years = ordered_json::array();
            // The years are listed in the combo box's own order; the chosen one is reported
            // separately as its current text.
            for (int i = 0; i < p->cbStatYears->count(); ++i) years.push_back(Utf8(p->cbStatYears->itemText(i)));
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"years", years},
                                {"year", Utf8(p->cbStatYears->currentText())},
                                {"records", p->LoadedRecordCount()},
                                {"report", Utf8(p->Memo->toPlainText())}};
          }};
}

// "Таблица параметров" of the current examination analysed as `analyze` does: the averaged view.
BuiltWindow ParamTable(WindowContext& c) {
  const int num = c.db.Pacient().PacientNum();
  // An examination that is not stored is refused before the folder's lock is requested, so this
  // case never has to wait for another holder.
  if (!StoredExamination(c.db.Pacient())) return {nullptr, {}, NotStoredText(num)};
  {
    // The block limits the lock to the analysis. It is released before the window is built, so the
    // archive folder is not kept locked for as long as the window is open.
    const FolderLock lock(c.db.DBPath());
    // A lock that was not obtained gets an exit code of its own, so the caller can tell it from
    // the other refusals.
    if (!lock.Held()) return {nullptr, {}, LockRefusal(lock), kExitLockNotHeld};
    AnalyseForDumps(c.db, num, PrepareConclusion(ConclusionArgs{}));
  }
  auto w = std::make_shared<ui::TForm8>(c.boxes);
  // The table is filled after the analysis, from the current examination in memory, because it is
  // the analysis that prepares the values shown.
  w->Fill(ui::DumpExamOf(c.db.Pacient()));
  w->resize(1200, 800);
  w->ShowNonModal();
  ui::TForm8* p = w.get();
  return {w, [p] {
            ordered_json items = ordered_json::array();
            for (const QAction* a : p->Items) items.push_back(Utf8(a->text()));
            // `lines` is the number of lines in the table, not their text, whereas `menu` lists
            // the captions of the items.
            return ordered_json{{"caption", Utf8(p->windowTitle())}, {"menu", items}, {"lines", p->mm8->Lines().size()}};
          }};
}

// "Проверка КМ" after the current examination's analysis as the work window runs it with "-QOR".
BuiltWindow ModuleCheck(WindowContext& c) {
  const int num = c.db.Pacient().PacientNum();
  if (!StoredExamination(c.db.Pacient())) return {nullptr, {}, NotStoredText(num)};
  {
    // As in ParamTable, the lock covers the analysis alone and ends with this block.
    const FolderLock lock(c.db.DBPath());
    if (!lock.Held()) return {nullptr, {}, LockRefusal(lock), kExitLockNotHeld};
    AnalyseForModuleCheck(c.db, c.db.DBPath());
  }
  auto w = std::make_shared<ui::TFRealPov>();
  w->ShowReport(HasSimulatorMark(c.db.Pacient()));
  // The state comes from the program-wide results and not from the window, so nothing is captured.
  // Another analysis that changes QORResults before the call would show up in it.
  return {w, [] { return ModuleCheckJson(Startup().QORResults); }};
}

// The debug log window as a debug build makes it: over a log of its own that is active whatever this
// build is, with a few lines about the current examination written through the window's AddLine (the
// tool analyses nothing here, so no trace line comes from the analysis).
BuiltWindow Debug(WindowContext& c) {
  // The window refers to this log, so the deleter below keeps a share of it until the window has
  // been deleted.
  auto log = std::make_shared<TDebugLog>(true);
  std::shared_ptr<ui::TFDebug> w(new ui::TFDebug(*log), [log](ui::TFDebug* f) { delete f; });
  const TPacientInfo& p = c.db.Pacient();
  // The Russian literals are converted to code page 1251 before they are joined with p.FIO(),
  // which is added as it stands, so that the line does not mix encodings.
  const auto ansi = [](const std::string& utf8) { return codepage::Utf8ToAnsi1251(utf8); };
  w->AddLine(ansi("Обследование № ") + std::to_string(p.PacientNum()) + ": " + p.FIO());
  w->AddLine("");
  w->AddLine(ansi("каналов в строке: ") + std::to_string(p.OO().Strok1));
  w->ShowNonModal();
  ui::TFDebug* d = w.get();
  return {w, [d] {
            ordered_json lines = ordered_json::array();
            // Walks the document block by block, so each paragraph gives one entry and an empty
            // one appears as an empty string.
            for (QTextBlock b = d->mmo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(Utf8(b.text()));
            const QRect g = d->geometry();
            return ordered_json{{"caption", Utf8(d->windowTitle())},
                                {"active", d->Active()},
                                {"stays_on_top", d->windowFlags().testFlag(Qt::WindowStaysOnTopHint)},
                                {"geometry", {g.x(), g.y(), g.width(), g.height()}},
                                {"lines", lines}};
          }};
}

// The cardiograph imports on the simulated cardiographs (port 1, VELTRUM_ORLIX_SIM or three ECGs): the
// window after its status query and a load, every entry ticked; the state lists the entries.
ordered_json OrlixState(const ui::TFRegOrlixBase& w) {
  // Shared by both import windows through their common base. `selected` is the list's current row,
  // which Qt gives as -1 when there is none.
  ordered_json entries = ordered_json::array();
  for (int i = 0; i < w.ECGList->count(); ++i)
    entries.push_back({{"text", Utf8(w.ECGList->item(i)->text())}, {"checked", w.ECGList->item(i)->checkState() == Qt::Checked}});
  return {{"caption", Utf8(w.windowTitle())},
          {"label", Utf8(w.LblECGCount->text())},
          {"entries", entries},
          {"selected", w.ECGList->currentRow()},
          {"trace_visible", w.FrECG->isVisibleTo(&w)},
          {"frame_visible", w.PIEdit->isVisibleTo(&w)}};
}

// The windows' own factories make a cardiograph only when one is asked for; these windows show the simulated ones.
std::unique_ptr<cardiograph::IOrlixComm> Orlix03Simulator() { return cardiograph::MakeOrlix03Simulator(); }
std::unique_ptr<cardiograph::IOrlix06Control> Orlix06Simulator() { return cardiograph::MakeOrlix06Simulator(); }

// Supplies only the permission to work with the cardiograph; the other members of the host keep
// their defaults.
ui::TOrlixHost ToolOrlixHost() {
  ui::TOrlixHost h;
  h.EnableOrlixWork = [] { return true; };
  return h;
}

BuiltWindow RegOrlix(WindowContext& c) {
  // The last argument answers the window's question for the port with 1, so no settings are
  // consulted for it here.
  auto w = std::make_shared<ui::TFRegOrlix>(c.db, c.boxes, ToolOrlixHost(), Orlix03Simulator, [] { return 1; });
  // The cardiograph is tested before its first use: a null one means the simulator could not be
  // made, and the status query below needs it.
  if (w->Comm() == nullptr) return {nullptr, {}, "Нет кардиографа Орликс-03: сценарий не читается"};
  w->OrlixStatus();
  w->setGeometry(0, 0, 1280, 960);
  w->ShowAt({0, 0, 1280, 960});
  // The button's handler is called directly, in place of a user's click, once the status is known
  // and the window is shown.
  w->BtnLoadECGsClick();
  ui::TFRegOrlix* p = w.get();
  return {w, [p] { return OrlixState(*p); }};
}

BuiltWindow RegOrlix06(WindowContext& c) {
  auto w = std::make_shared<ui::TFRegOrlix06>(c.db, c.boxes, ToolOrlixHost(), Orlix06Simulator, [] { return 1; });
  if (w->Comm() == nullptr) return {nullptr, {}, "Нет кардиографа Орликс-06: сценарий не читается"};
  w->OrlixStatus();
  // Replaces the run of the list dialog, which would wait for a user, by an immediate acceptance.
  // It is set before ShowAt so that it is in place whenever the window comes to ask.
  w->RunList = [] { return int(QDialog::Accepted); };
  w->ShowAt({0, 0, 1280, 960});
  // The delayed step is run here at once instead of waiting for the timer, so that the window is
  // complete when this function returns. Stopping the timer first keeps the same step from being
  // started a second time by it.
  w->DelayTimer.stop();
  w->DelayTimerTimer();
  ui::TFRegOrlix06* p = w.get();
  return {w, [p] { return OrlixState(*p); }};
}

// The Orlix-06's list of stored ECGs after the status query, every item ticked.
BuiltWindow OrlixECGList(WindowContext& c) {
  // The dialog belongs to the import window, so that window is created for it and given its
  // status, but is not shown itself.
  auto owner = std::make_shared<ui::TFRegOrlix06>(c.db, c.boxes, ToolOrlixHost(), Orlix06Simulator, [] { return 1; });
  if (owner->Comm() == nullptr) return {nullptr, {}, "Нет кардиографа Орликс-06: сценарий не читается"};
  owner->OrlixStatus();
  ui::TFOrlixECGList* list = owner->List();
  // This pointer shares the ownership of the import window but points to the dialog. Releasing the
  // last copy deletes the owner, and the dialog with it, and never the dialog alone.
  std::shared_ptr<QWidget> w(owner, list);  // the dialog lives with its owner
  list->ShowNonModal();
  return {w, [list] {
            ordered_json items = ordered_json::array();
            for (int i = 0; i < list->clOrlix06ECG->count(); ++i)
              items.push_back({{"text", Utf8(list->clOrlix06ECG->item(i)->text())},
                               {"checked", list->clOrlix06ECG->item(i)->checkState() == Qt::Checked}});
            return ordered_json{{"caption", Utf8(list->windowTitle())}, {"items", items}};
          }};
}

// The compare-diagnostics dialog as the main menu opens it: the defaults and the archive size.
BuiltWindow CompareDiagnostics(WindowContext& c) {
  // Groups the work window and the progress window that the dialog takes by reference. The
  // constructor is there because ecgWork needs the archive object when it is made.
  struct Parts {
    explicit Parts(TVeltrumECG_DB& db) : ecgWork(db) {}
    TToolECGWork ecgWork;
    ui::TFProgressControl progress;
  };
  auto parts = std::make_shared<Parts>(c.db);
  // Holding the parts in the deleter makes them outlive the dialog, which is deleted first.
  auto w = std::shared_ptr<ui::TForm3>(new ui::TForm3(c.db, Rules(), parts->ecgWork, parts->progress, c.boxes),
                                       [parts](ui::TForm3* f) { delete f; });
  // The fields are prepared before the show, and the state reads them back as the texts a user
  // would see.
  w->PrepareCompare();
  w->ShowNonModal();
  ui::TForm3* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"labels", {Utf8(p->Label1->text()), Utf8(p->Label2->text()), Utf8(p->Label3->text()),
                                            Utf8(p->Label4->text())}},
                                {"fields", {Utf8(p->Edit1->text()), Utf8(p->Edit2->text()), Utf8(p->Edit3->text()),
                                            Utf8(p->Edit4->text())}},
                                {"button", Utf8(p->Button1->text())}};
          }};
}

// The telephone-ECG window as its show leaves it: temp12.bin of the current folder, or, without one, the
// simulated receiver's file written to a temporary folder. Nothing is stored.
BuiltWindow RegTele(WindowContext& c) {
  auto w = std::make_shared<ui::TFRegTele>(c.db, c.boxes);
  std::shared_ptr<const std::filesystem::path> simulated;
  // A file in the current folder takes precedence: Temp12File is then left as the window set it,
  // and `simulated` stays null, which the state reports as false.
  if (!std::filesystem::exists(acquisition::kTemp12FileName)) {
    // The process number in the folder's name keeps two runs of the tool apart, so that neither
    // writes over nor removes the other's file: process 4211 uses veltrum_tele_4211.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("veltrum_tele_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const acquisition::sim::Bytes b = acquisition::sim::Temp12Bytes(acquisition::sim::SimulatedEcg());
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before ShowAt reads it.
    std::ofstream(dir / acquisition::kTemp12FileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    w->Temp12File = dir / acquisition::kTemp12FileName;
    // The deleter removes the temporary folder when the last holder of the pointer goes. It uses
    // the error_code form so that a failed removal does not throw out of a deleter.
    simulated = std::shared_ptr<const std::filesystem::path>(new std::filesystem::path(dir), [](const std::filesystem::path* d) {
      std::error_code ec;
      std::filesystem::remove_all(*d, ec);
      delete d;
    });
  }
  bool ended = false;
  // The window reports a failed read through this callback, which here only notes it instead of
  // ending the program.
  w->OnEndProgram = [&ended] { ended = true; };
  w->ShowAt({0, 92, 1280, 908});
  // The callback refers to a local variable, so it has to be taken off before this function
  // returns; a later call would write to a variable that no longer exists.
  w->OnEndProgram = nullptr;
  ui::TFRegTele* p = w.get();
  // Copied now, so the state tells the number the window had after its show even if another
  // examination becomes current later.
  const std::int32_t number = c.db.Pacient().PacientNum();
  if (ended) return {w, {}, "temp12.bin не прочитан: ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\""};
  // Capturing `simulated` also keeps the temporary folder in place for as long as the state
  // function exists.
  return {w, [p, simulated, number] {
            return ordered_json{{"caption", Utf8(p->LblCaption->text())},
                                {"simulated_receiver", simulated != nullptr},
                                {"number", number},
                                {"panel", {p->Panel->x(), p->Panel->y(), p->Panel->width(), p->Panel->height()}},
                                {"date_read_only", p->PIEdit->EditDate->isReadOnly()}};
          }};
}

// The doctor-wait countdown after its first tick (the modal run is not entered).
BuiltWindow DoctorWait(WindowContext&) {
  // The window needs nothing from the archive, so the context is left unnamed. Start comes before
  // the show, and the meter's range is reported with its value so that the countdown can be judged
  // against it.
  auto w = std::make_shared<ui::TFDoctorWait>();
  w->Start();
  w->ShowNonModal();
  ui::TFDoctorWait* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"meter", p->Meter->value()},
                                {"meter_range", {p->Meter->minimum(), p->Meter->maximum()}},
                                {"button", Utf8(p->BtnEdit->text())}};
          }};
}

// The lead dialogs as their callers open them: the lead dialog as the custom layout presets it (I, II,
// III, V1, V2, V3), the test-lead dialog, the long-lead dialog with lead II, the continue dialog.
ordered_json LeadsFrameState(const ui::TFrLeadsMask& f) {
  return {{"mask", f.LeadMask()}, {"one_lead", f.OneLead()}, {"enable_edit", f.EnableEdit()}};
}

BuiltWindow OtvForm(WindowContext& c) {
  auto w = std::make_shared<ui::TOtvForm>(c.boxes);
  // 910 is 2 + 4 + 8 + 128 + 256 + 512, six bits for the six leads named above. The preset is made
  // before the show.
  w->Preset({false, 910, true, QPoint(180, 40)});
  w->ShowNonModal();
  ui::TOtvForm* p = w.get();
  return {w, [p] {
            ordered_json s = LeadsFrameState(*p->FrLM);
            s["caption"] = Utf8(p->windowTitle());
            // isHidden is true only for a widget that was itself hidden, so the answer does not
            // depend on the dialog being on screen.
            s["select_shown"] = !p->BtnOk->isHidden();
            return s;
          }};
}

// Nothing is preset here, so the state shows the lead mask the dialog starts with.
BuiltWindow SelectLeadsForTest(WindowContext& c) {
  auto w = std::make_shared<ui::TFSelectLeadsForTest>(c.boxes);
  w->ShowNonModal();
  ui::TFSelectLeadsForTest* p = w.get();
  return {w, [p] {
            ordered_json s = LeadsFrameState(*p->FrLM);
            s["caption"] = Utf8(p->windowTitle());
            s["neb_enabled"] = p->aNeb->isEnabled();
            return s;
          }};
}

BuiltWindow SelectLongLead(WindowContext&) {
  auto w = std::make_shared<ui::TFSelectLongLead>();
  // The index counts from 0, so 1 is the second entry, lead II.
  w->SetItemIndex(1);
  w->ShowNonModal();
  ui::TFSelectLongLead* p = w.get();
  return {w, [p] { return ordered_json{{"caption", Utf8(p->windowTitle())}, {"item", p->ItemIndex()}}; }};
}

BuiltWindow Continue(WindowContext&) {
  auto w = std::make_shared<ui::TFContinue>();
  w->ShowNonModal();
  ui::TFContinue* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"buttons", {Utf8(p->BtnPrint->text()), Utf8(p->BtnContinue->text()),
                                             Utf8(p->BtnCancel->text())}}};
          }};
}

// "Архив занят": the workstation's wait for the folder's lock while another holder keeps it (here a
// descriptor of the tool's own, which flock treats as another program's), through the workstation's
// waiter. Once the window has shown, its "Отмена" is clicked: the wait ends without the lock, and the
// state tells what the window showed and the status the wait ended with.
BuiltWindow LockWait(WindowContext& c) {
  // The path has to name the same file that FolderLock locks, otherwise the two would not meet and
  // no wait would arise.
  const std::filesystem::path file = std::filesystem::path(c.db.DBPath()) / kFolderLockName;
  // The file is created when it is absent, and O_NOFOLLOW makes the open fail if the name is a
  // symbolic link. The descriptor has its own open file description, to which flock ties the lock,
  // so FolderLock conflicts with it even within one process.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return {nullptr, {}, "Файл блокировки " + file.string() + " не открыт"};
  ::flock(fd, LOCK_EX | LOCK_NB);  // when another program holds it already, the wait is the same
  // The waiter owns the window, so it is kept until the state is no longer needed. `seen` stores
  // what the window showed while waiting, because the state is read only after the wait has ended.
  struct Parts {
    ui::TLockWaitWindow waiter;
    ordered_json seen = ordered_json::object();
    int status = 0;
  };
  auto parts = std::make_shared<Parts>();
  // The waiter is program-wide; the previous one is remembered so that it can be put back below.
  LockWaiter* previous = SetLockWaiter(&parts->waiter);
  QTimer poll;
  poll.setInterval(20);
  // Creating the FolderLock below does not return until the wait is over, so the click has to come
  // from a timer handler that runs while the waiter processes events.
  QObject::connect(&poll, &QTimer::timeout, [&poll, p = parts.get()] {
    ui::TFLockWait* w = p->waiter.Window();
    // Until the window has been made and shown, the handler does nothing and tries again 20 ms
    // later.
    if (w == nullptr || !w->isVisible()) return;
    poll.stop();
    // The texts are taken before the click, since the click ends the wait and the window with them
    // may change or close.
    p->seen = {{"caption", Utf8(w->windowTitle())},
               {"folder", Utf8(w->LblFolder->text())},
               {"waited", Utf8(w->LblWaited->text())},
               {"application_modal", w->windowModality() == Qt::ApplicationModal},
               {"button", Utf8(w->BtnCancel->text())}};
    w->BtnCancel->click();
  });
  poll.start();
  {
    // The wait takes place inside this constructor. Only the status is kept, because the lock
    // object ends with the block.
    const FolderLock lock(c.db.DBPath());
    parts->status = lock.Status();
  }
  // Put back before `parts` can be released, so that the program is not left with a pointer to a
  // destroyed waiter. Closing the descriptor then gives up the tool's own hold on the folder.
  SetLockWaiter(previous);
  ::close(fd);
  // No window means that no wait took place, so there is nothing to describe.
  if (parts->waiter.Window() == nullptr) return {nullptr, {}, "Окно ожидания не показано"};
  // The pointer owns all the parts but points to the window, which keeps both the waiter and the
  // plain pointer in the state function valid.
  return {std::shared_ptr<QWidget>(parts, parts->waiter.Window()), [p = parts.get()] {
            // Works on a copy, so repeated calls start from the same stored texts.
            ordered_json s = p->seen;
            s["status"] = p->status;
            s["status_text"] = status::Text(p->status);
            return s;
          }};
}

}  // namespace

// The table is built once, at the first call, and lives until the program ends, so references and
// pointers into it stay valid. The names are the keys FindWindowBuilder compares, and each must be
// unique to be reachable.
const std::vector<WindowBuilder>& WindowBuilders() {
  static const std::vector<WindowBuilder> builders = {
      {"dgn-selector", DgnSelector},
      {"velt-lists-area", VeltLists(ui::vlsArea)},
      {"velt-lists-doctor", VeltLists(ui::vlsDoctor)},
      {"velt-lists-medik", VeltLists(ui::vlsMedik)},
      {"pacient-info", PacientInfo},
      {"edit-decision", EditDecision},
      {"setup", Setup},
      {"katalog", Katalog},
      {"log", Log},
      {"main-menu", MainMenu},
      {"ecg-work", EcgWork},
      {"print-preview", PrintPreview},
      {"appointment-cards", AppointmentCards},
      {"reg-cm", RegCM},
      {"statistic", Statistic},
      {"param-table", ParamTable},
      {"module-check", ModuleCheck},
      {"debug", Debug},
      {"reg-orlix", RegOrlix},
      {"reg-orlix06", RegOrlix06},
      {"orlix-ecg-list", OrlixECGList},
      {"compare-diagnostics", CompareDiagnostics},
      {"reg-tele", RegTele},
      {"doctor-wait", DoctorWait},
      {"otv-form", OtvForm},
      {"select-leads-for-test", SelectLeadsForTest},
      {"select-long-lead", SelectLongLead},
      {"continue", Continue},
      {"lock-wait", LockWait},
  };
  return builders;
}

// The comparison is exact, including case, and the first match wins. The result points into the
// static table, so the caller must not delete it; an unknown name gives nullptr.
const WindowBuilder* FindWindowBuilder(const std::string& name) {
  for (const WindowBuilder& b : WindowBuilders())
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace veltrum::tool
