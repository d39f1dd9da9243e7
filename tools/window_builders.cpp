#include "tools/window_builders.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "acquisition/tele/simulators/tele_sim.h"
#include "ui/windows/acquisition/doctor_wait.h"
#include "ui/windows/acquisition/reg_tele.h"
#include "ui/windows/archive/dgn_selector.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/archive/velt_lists.h"
#include "ui/windows/work/edit_decision.h"
#include "ui/windows/settings/setup_form.h"

namespace veltrum::tool {

namespace {

using nlohmann::ordered_json;

std::string Utf8(const QString& s) { return s.toStdString(); }

// The items of a pick list: texts, the disabled ones and the checked one.
ordered_json PickListState(const ui::TPickListForm& w) {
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

BuiltWindow DgnSelector(WindowContext& c) {
  auto w = std::make_shared<ui::TFDgnSelector>(c.db);
  w->SetItemNum(static_cast<std::uint8_t>(c.db.Pacient().DiagnosCode1()));
  w->ShowNonModal();
  ui::TFDgnSelector* p = w.get();
  return {w, [p] {
            ordered_json s = PickListState(*p);
            s["item_num"] = p->ItemNum();
            return s;
          }};
}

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

BuiltWindow PacientInfo(WindowContext& c) {
  auto w = std::make_shared<ui::TFPacientInfoEdit>(c.db, c.boxes);
  w->PrepareShow();
  w->ShowNonModal();
  ui::TFPacientInfoEdit* p = w.get();
  return {w, [p] { return FrameState(*p->PIEdit); }};
}

// The conclusion editor over the examination's doctor's conclusion and the archive's last computer conclusion.
BuiltWindow EditDecision(WindowContext& c) {
  c.db.LoadDecision();
  auto w = std::make_shared<ui::TFEditDecision>(c.db, c.boxes);
  w->ShowNonModal();
  ui::TFEditDecision* p = w.get();
  return {w, [p] {
            return ordered_json{{"caption", Utf8(p->windowTitle())},
                                {"decision", Utf8(p->rvDoctorDecision->toPlainText())},
                                {"protocol", Utf8(p->rvProtocol->toPlainText())},
                                {"save_enabled", p->BtnSave->isEnabled()},
                                {"style_button", p->StyleGroup->checkedId()}};
          }};
}

ordered_json PortState(const QCheckBox& box, const QSpinBox& spin) {
  return {{"checked", box.isChecked()}, {"port", spin.value()}};
}

// The settings dialog as shown, on tab --tab (0 the first).
BuiltWindow Setup(WindowContext& c) {
  const int tab = c.tab.value_or(0);
  if (tab < 0 || tab >= ui::kSetupTabCount)
    return {nullptr, {}, "Вкладки окна setup: от 0 до " + std::to_string(ui::kSetupTabCount - 1)};
  auto w = std::make_shared<ui::TFSetup>(c.db, c.boxes);
  w->ShowNonModal();
  w->PageControl->setCurrentIndex(tab);
  ui::TFSetup* p = w.get();
  return {w, [p] {
            ordered_json keys = ordered_json::array();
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
  w->FormShow();
  w->ShowNonModal();
  ui::TFKatalog* p = w.get();
  return {w, [p] {
            ordered_json rows = ordered_json::array();
            for (int r = 0; r < p->RowCount(); ++r) {
              ordered_json cells = ordered_json::array();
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

// The telephone-ECG window as its show leaves it: temp12.bin of the current folder, or, without one, the
// simulated receiver's file written to a temporary folder. Nothing is stored.
BuiltWindow RegTele(WindowContext& c) {
  auto w = std::make_shared<ui::TFRegTele>(c.db, c.boxes);
  std::shared_ptr<const std::filesystem::path> simulated;
  if (!std::filesystem::exists(acquisition::kTemp12FileName)) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("veltrum_tele_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const acquisition::sim::Bytes b = acquisition::sim::Temp12Bytes(acquisition::sim::SimulatedEcg());
    std::ofstream(dir / acquisition::kTemp12FileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    w->Temp12File = dir / acquisition::kTemp12FileName;
    simulated = std::shared_ptr<const std::filesystem::path>(new std::filesystem::path(dir), [](const std::filesystem::path* d) {
      std::error_code ec;
      std::filesystem::remove_all(*d, ec);
      delete d;
    });
  }
  bool ended = false;
  w->OnEndProgram = [&ended] { ended = true; };
  w->ShowAt({0, 92, 1280, 908});
  w->OnEndProgram = nullptr;
  ui::TFRegTele* p = w.get();
  const std::int32_t number = c.db.Pacient().PacientNum();
  if (ended) return {w, {}, "temp12.bin не прочитан: ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\""};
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

}  // namespace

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
      {"reg-tele", RegTele},
      {"doctor-wait", DoctorWait},
  };
  return builders;
}

const WindowBuilder* FindWindowBuilder(const std::string& name) {
  for (const WindowBuilder& b : WindowBuilders())
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace veltrum::tool
