#pragma once
// The column of the main menu: which buttons show, where, and which of them work. Pure, so the layout and
// its key rules are tested without a window.
#include <array>
#include <string_view>

namespace veltrum::ui {

/// The ten entries of the menu in the order they are laid out.
enum TMenuEntry {
  meRegistration,
  meOrlixWork,
  meCatalog,
  meLog,
  meStatistic,
  mePrintAppointmentCard,
  meSetup,
  meVerification,
  meCompareDiagnostic,
  meExit,
  kMenuEntryCount
};

/// The button's name, e.g. "BtnRegistration".
std::string_view MenuButtonName(TMenuEntry e);
/// The caption as the button shows it (UTF-8).
std::string_view MenuButtonCaption(TMenuEntry e);
/// The key of the entry's action (the plain digit or letter); 0 for none.
char MenuEntryKey(TMenuEntry e);

struct TMenuLayoutInput {
  int PanelWidth = 0;
  bool LibraryPresent = false;   ///< the cardio module's communication library is there
  bool EnableOrlixWork = false;  ///< a cardiograph import is available
  bool DebugBuild = false;
};

struct TMenuButtonPlace {
  int Left = 0, Top = 0, Width = 0, Height = 0;  ///< set only for a visible button
  bool Visible = false;
  bool Enabled = false;  ///< the button and its action (its key)
};

struct TMenuLayout {
  std::array<TMenuButtonPlace, kMenuEntryCount> Buttons{};
  int PanelHeight = 0;
};

/// The buttons laid out from a running top of 8, 40 pixels high with 4 between, the exit 20 further down.
/// A hidden button's action is disabled too; without the library the recording and the verification stay
/// in the column, disabled.
TMenuLayout LayOutMenu(const TMenuLayoutInput& in);

}  // namespace veltrum::ui
