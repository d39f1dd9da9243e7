#pragma once
// "Проверка КМ" (`TFRealPov`): the module check report in a small stay-on-top tool window, centred on the
// screen. The ECG work window shows it on a click of its report pane when the program runs with "-QOR" and
// closes it together with itself; each showing rebuilds the report from `Startup().QORResults`.
#include <QTextEdit>

#include "ui/document/rich_document.h"
#include "ui/windows/form.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

class TFRealPov : public Form, public TModuleCheckWindow {
  Q_OBJECT

 public:
  explicit TFRealPov(QWidget* parent = nullptr);

  void ShowReport(bool simulated) override;
  void CloseReport() override;

  /// Rebuilds the view from `Startup().QORResults` in the current locale (what ShowReport does first).
  void Rebuild(bool simulated);
  /// The report last shown.
  const RichDocument& Report() const { return report_; }

  QTextEdit* rvProtocol = nullptr;
  /// The window the report is shown in front of and belongs to (the ECG work window); null: none.
  QWidget* Owner = nullptr;

 private:
  RichDocument report_;
};

}  // namespace veltrum::ui
