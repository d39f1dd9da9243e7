#pragma once
// The two windows of the compare-diagnostics batch (compare_diagnostics.h): TForm3, the dialog of the
// previous and the new result file and the range of examinations, whose start button runs the batch, and
// TForm11, the report with its print and exit buttons. A refused start leaves TForm3 open with the focus
// on the field at fault and shows no report.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/progress_control.h"
#include "ui/windows/service/compare_diagnostics.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// The report's lines as a document: one paragraph each, Courier New 10, without wrapping.
RichDocument CompareReportDocument(const std::vector<std::string>& lines);
StyleSheet CompareReportStyleSheet();

/// The report window.
class TForm11 : public Form {
  Q_OBJECT

 public:
  explicit TForm11(MessageBoxes& boxes, QWidget* parent = nullptr);

  /// A line (code page 1251) at the end of the memo.
  void AddLine(const std::string& line);
  void Clear();
  /// The memo's lines (code page 1251).
  const std::vector<std::string>& Lines() const { return lines_; }
  /// "Печать": the memo's lines to `printer` (by default the system's printer) with the title " "; a
  /// failure is told.
  PrintStatus Print(PrintService* printer = nullptr);

  QTextEdit* mmo;
  QPushButton* Button1;
  QPushButton* Button2;

 private:
  MessageBoxes& boxes_;
  std::vector<std::string> lines_;
};

/// The dialog that starts the batch.
class TForm3 : public Form {
  Q_OBJECT

 public:
  /// `ecgWork` analyses (its Processing), `progress` is the program's progress window.
  TForm3(TVeltrumECG_DB& db, const RuleBase& rules, TECGWorkWindow& ecgWork, TFProgressControl& progress,
         MessageBoxes& boxes, QWidget* parent = nullptr);
  /// The report window the batch writes into and shows after a run (made after this one).
  void SetReport(TForm11* report) { report_ = report; }

  /// The main menu's entry: the defaults "z", "z", "1" and the archive size, and the start button armed.
  void PrepareCompare();
  /// The start handler: the batch over the fields, then the report modally; after a refusal the dialog
  /// stays open with the focus on the field at fault.
  TCompareOutcome StartCompare();
  /// The fields as the edits hold them.
  TCompareFields Fields() const;
  QLineEdit* FieldEdit(TCompareField f) const;

  /// Runs the report window after a run (by default modally); tests replace it.
  std::function<void()> ShowReport;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QPushButton* Button1;

 private:
  TVeltrumECG_DB& db_;
  const RuleBase& rules_;
  TECGWorkWindow& ecgWork_;
  TFProgressControl& progress_;
  TForm11* report_ = nullptr;
  MessageBoxes& boxes_;
  bool armed_ = false;
};

/// The main menu's action aCompareDiagnostic: ProcessMode := 6, the defaults, the dialog modally.
void CompareDiagnostic(TForm3& dialog);

/// The progress window's part in the batch: shown centred with its bar from first to last, the count
/// label n and the pending events let through at every examination.
TCompareProgress ProgressOf(TFProgressControl& window);

}  // namespace veltrum::ui
