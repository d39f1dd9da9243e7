#pragma once
// The statistics window "Статистика": the report over one year's statistics file for a span of days,
// a gender and an age group, its printing, and the rebuilds of the statistics from the archive. It is
// also the entry every stored, left or imported examination is added through (TStatisticWindow).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "archive/stat_file.h"
#include "archive/stat_rebuild.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/progress_control.h"
#include "ui/windows/statistics/stat_count.h"
#include "ui/windows/statistics/stat_report.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// The four rebuild buttons.
enum class TStatRebuildKind { All, Year };

class TFStatistic : public Form, public TStatisticWindow {
  Q_OBJECT

 public:
  /// FormCreate. `katalog` gives the findings list and the catalogue the rebuilds walk (read from the
  /// folder before each rebuild); `progress` is the program's progress window.
  TFStatistic(TVeltrumECG_DB& db, TFKatalog& katalog, const RuleBase& rules, TFProgressControl& progress,
              MessageBoxes& boxes, QWidget* parent = nullptr);

  // TStatisticWindow
  void AddStatInfo(const TStatExam& exam) override;
  /// The analysis the rebuilds with a new interpretation run (the ECG work window's Processing).
  void SetECGWork(TECGWorkWindow* w) { ecgWork_ = w; }
  /// The clock of the rebuild's remaining time (the system clock by default; tests inject one).
  std::function<TDateTime()> Clock;

  void FormShow();
  void FillYears();
  void cbStatYearsChange();
  void LoadYearCaption(const QString& year);
  void LoadYearStatistic(const QString& year);
  /// aCalcStatExecute.
  void MakeReport();
  /// aPrintExecute: to `printer`, by default the system's printer.
  void aPrintExecute(PrintService* printer = nullptr);
  /// A rebuild button: both questions, then the rebuild with the controls disabled.
  void RebuildClicked(TStatRebuildKind kind, bool onlyFromArchive);

  /// The report last shown and the records of the chosen year (kept in their file, counted by records).
  const RichDocument& Report() const { return report_; }
  bool FlagStatLoaded() const { return FlagStatLoaded_; }
  std::int64_t LoadedRecordCount() const { return LoadedRecordCount_; }
  const TStatNameList& Areas() const { return lAreas; }
  const TStatNameList& Doctors() const { return lDoctors; }

  QComboBox* cbStatYears;
  QSpinBox* eStartMonth;
  QSpinBox* eStartDay;
  QSpinBox* eEndMonth;
  QSpinBox* eEndDay;
  QRadioButton* rbAnyGender;
  QRadioButton* rbMaleOnly;
  QRadioButton* rbFemaleOnly;
  QCheckBox* cbDoctorStat;
  QCheckBox* cbAreaStat;
  QSpinBox* eMinAge;
  QSpinBox* eMaxAge;
  QAction* aCalcStat;
  QAction* aPrint;
  QPushButton* BtnCalcStat;
  QPushButton* BtnCatalog;
  QPushButton* BtnCancel;
  QPushButton* BtnReset;
  QPushButton* BtnResetByYear;
  QPushButton* BtnReload;
  QPushButton* BtnReloadByYear;
  QTextEdit* Memo;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildLayout();
  void ConnectBoxes();
  TStatDateBoxes DateBoxes() const;
  void SetDateBoxes(const TStatDateBoxes& b);
  void DateBoxChanged(void (*rule)(TStatDateBoxes&));
  void eMinAgeChange();
  void eMaxAgeChange();
  void SetRebuildControlsEnabled(bool on);
  bool AskRebuild(TStatRebuildKind kind);
  void RunRebuild(TStatRebuildKind kind);
  TStatRebuildCalls RebuildCalls();
  QString YearText() const { return cbStatYears->currentText(); }

  TVeltrumECG_DB& db_;
  TFKatalog& katalog_;
  const RuleBase& rules_;
  TFProgressControl& progress_;
  MessageBoxes& boxes_;
  TECGWorkWindow* ecgWork_ = nullptr;

  bool FOnlygetfromArch = false;
  int oldMaxAge = 0;
  TStatNameList lAreas, lDoctors;
  bool FlagStatLoaded_ = false;
  TStatCaption LoadedCaption;
  std::filesystem::path LoadedFile_;
  std::int64_t LoadedRecordCount_ = 0;
  RichDocument report_;
};

/// The pages the report takes on an A4 portrait page in its print job's margins at the PDF resolution.
int StatReportPageCount(const RichDocument& doc);

}  // namespace veltrum::ui
