/*
 * Computes the menu column as plain numbers from the panel width and three availability flags. A
 * Column object carries the running top from one entry to the next and writes each place straight
 * into the result, so the order of the Place calls is the order on screen.
 */
#include "ui/windows/program/main_menu_layout.h"

namespace veltrum::ui {
namespace {

struct EntryText {
  std::string_view name;
  std::string_view caption;
  char key;
};

// Rows must stay in TMenuEntry order, because the accessors index this table by the enum value.
constexpr std::array<EntryText, kMenuEntryCount> kEntries = {{
    {"BtnRegistration", " 1. Работа с кардиомодулем", '1'},
    {"BtnOrlixWork", " A. Работа с кардиографом \"Орликс\"", 'A'},
    {"BtnCatalog", " 2. Работа с архивом", '2'},
    {"BtnLog", " 3. Журнал регистрации ЭКГ", '3'},
    {"BtnStatistic", " 4. Статистика обследований", '4'},
    {"BtnPrintAppointmentCard", " 5. Печать направлений", '5'},
    {"BtnSetup", " 6. Настройка системы", '6'},
    {"BtnVerification", " 7. Поверка", '7'},
    {"BtnCompareDiagnostic", " 8. Сравнить диагностику", 0},
    {"BtnExit", " 0. Выход", '0'},
}};

constexpr int kButtonHeight = 40;
constexpr int kButtonGap = 4;
constexpr int kMargin = 8;
constexpr int kExitGap = 20;

class Column {
 public:
  Column(TMenuLayout& out, int panelWidth) : out_(out), width_(panelWidth - 2 * kMargin) {}

  void Place(TMenuEntry e, bool visible) {
    TMenuButtonPlace& b = out_.Buttons[e];
    b.Visible = visible;
    b.Enabled = visible;
    // A hidden entry leaves top_ unchanged, so the next one closes the gap: tops run 8, 52, 96
    // over the visible buttons only.
    if (!visible) return;
    b.Left = kMargin;
    b.Top = top_;
    b.Width = width_;
    b.Height = kButtonHeight;
    top_ = b.Top + b.Height + kButtonGap;
  }
  void Skip(int pixels) { top_ += pixels; }
  int Top() const { return top_; }

 private:
  TMenuLayout& out_;
  int width_;
  int top_ = kMargin;
};

}  // namespace

std::string_view MenuButtonName(TMenuEntry e) { return kEntries[e].name; }
std::string_view MenuButtonCaption(TMenuEntry e) { return kEntries[e].caption; }
char MenuEntryKey(TMenuEntry e) { return kEntries[e].key; }

TMenuLayout LayOutMenu(const TMenuLayoutInput& in) {
  TMenuLayout out;
  Column column(out, in.PanelWidth);
  column.Place(meRegistration, true);
  column.Place(meOrlixWork, in.EnableOrlixWork);
  for (TMenuEntry e : {meCatalog, meLog, meStatistic, mePrintAppointmentCard, meSetup, meVerification})
    column.Place(e, true);
  column.Place(meCompareDiagnostic, in.DebugBuild);
  column.Skip(kExitGap);
  column.Place(meExit, true);
  // Without the library both entries stay in the column with their actions detached.
  if (!in.LibraryPresent) out.Buttons[meRegistration].Enabled = out.Buttons[meVerification].Enabled = false;
  // With seven buttons above it the exit sits at 8 + 7 * 44 + 20 = 336 and ends at 376. Top() is
  // then 380 and the panel 384 high, leaving the same 8 pixels below as above.
  out.PanelHeight = column.Top() + kButtonGap;
  return out;
}

}  // namespace veltrum::ui
