#pragma once
// The windows `veltrum-tool window` can show, one entry each: a name, and a builder that makes the
// window over the opened archive, runs its show steps without a modal run and tells its state as JSON.
// Adding a window to the tool is one more entry in WindowBuilders().
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "tools/commands.h"
#include "tools/report_run.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::tool {

/// What a builder gets: the archive opened as the program opens it, with examination N current, and the
/// boxes that answer every message with its default button.
struct WindowContext {
  TVeltrumECG_DB& db;
  ui::MessageBoxes& boxes;
  std::optional<int> tab;  ///< --tab: the page a window with tabs shows
  std::optional<int> compare;      ///< --compare: the earlier examination the archive window chooses
  std::optional<int> processMode;  ///< --process-mode: the work the window is shown in
  std::string programDir;  ///< --program-dir: the program's folder (default the tool's)
  std::optional<int> kind;  ///< --kind: the report the print preview prepares
  ReportOptionArgs report;  ///< the report's option flags of the print preview
  std::string rules;        ///< --rules: the rule-base folder (empty: US beside the tool)
  std::optional<int> layout;  ///< --layout: the ECG work window's layout 0..7
};

/// A window built and shown, with what the tool prints of its state.
struct BuiltWindow {
  std::shared_ptr<QWidget> window;
  std::function<nlohmann::ordered_json()> state;
  std::string refusal;  ///< why the window is not shown (the options do not fit it, ...); empty when it is
  int refusalCode = kExitRefused;  ///< the tool's exit code with a refusal (kExitLockNotHeld: the folder's lock)
};

struct WindowBuilder {
  std::string name;
  std::function<BuiltWindow(WindowContext&)> build;
};

/// Every window the tool knows, in the order --help lists them.
const std::vector<WindowBuilder>& WindowBuilders();
/// The builder of a name; null for none.
const WindowBuilder* FindWindowBuilder(const std::string& name);

}  // namespace veltrum::tool
