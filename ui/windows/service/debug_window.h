#pragma once
// "Debug" (`TFDebug`): the debug log's window, a small stay-on-top window with one read-only text pane on
// the bottom right of the screen. The program makes it once, hidden, over the program's log (FDebug()); the
// ECG work window shows it from its menu. Which lines reach the pane is the log's rule (archive/debug_log.h):
// only in the debug build and never during a batch run.
#include <QTextEdit>

#include <string>

#include "archive/debug_log.h"
#include "ui/windows/form.h"

namespace veltrum::ui {

class TFDebug : public Form, private DebugLinePane {
  Q_OBJECT

 public:
  /// Placed on the bottom right of the primary screen and attached to `log` as its pane (an active log
  /// empties it).
  explicit TFDebug(TDebugLog& log = FDebug(), QWidget* parent = nullptr);
  ~TFDebug() override;

  bool Active() const { return log_.Active(); }
  /// One new line of the pane (code page 1251), under the log's conditions; never raises.
  void AddLine(const std::string& s) { log_.AddLine(s); }
  void ClearOnlyView() { log_.ClearOnlyView(); }
  void ClearAll() { log_.ClearAll(); }

  QTextEdit* mmo;

 private:
  void Append(const std::string& line) override;
  void Clear() override;

  TDebugLog& log_;
  bool empty_ = true;  ///< no line yet: the first one goes into the pane's first paragraph
};

}  // namespace veltrum::ui
