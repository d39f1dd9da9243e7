#pragma once
// The registration journal window "Журнал регистрации": the examinations between two dates as a fixed-width
// text table under its header, on screen and on paper. Its rows come from the archive window's catalogue,
// read from the folder at each showing.
#include <QDateEdit>
#include <QPushButton>
#include <QTextEdit>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/print_service.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/log_format.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

/// One text style, Courier New 12; paragraph style 0 without wrapping (the table), 1 wrapping (the free
/// texts at the top of the header: the caption, the organisation and the title, which may be longer than
/// the page is wide).
StyleSheet JournalStyleSheet();
/// The header lines and the list lines as documents of that sheet.
RichDocument JournalHeaderDocument(const TJournal& j);
RichDocument JournalListDocument(const TJournal& j);
/// Portrait, grey scale, the printable margins, `header` on every page, "Журнал регистрации", one copy, not
/// collated.
PrintJob JournalPrintJob(const RichDocument* header);
PrintStatus PrintJournal(PrintService& printer, const TJournal& j);
/// The header of the journal of this archive: the program's caption (1251, from the start-up globals), the
/// owner organisation, key 4.
TJournalHeader JournalHeaderOf(TVeltrumECG_DB& db);

class TFLog : public Form {
  Q_OBJECT

 public:
  /// FormCreate: both dates the archive's last examination's.
  TFLog(TVeltrumECG_DB& db, TFKatalog& katalog, MessageBoxes* boxes = nullptr, QWidget* parent = nullptr);

  /// FormShow: the archive window's list read from the folder, then Prepare.
  void FormShow();
  /// Builds header and list from the catalogue for the dates of the edits.
  void Prepare();
  /// F1: prints to `printer` (by default the system's printer); a failure is told.
  void aPrintExecute(PrintService* printer = nullptr);
  const TJournal& Journal() const { return journal_; }

  QDateEdit* eStartDate;
  QDateEdit* eEndDate;
  QPushButton* BtnPrint;
  QPushButton* BtnCancel;
  QTextEdit* rvHeader;
  QTextEdit* rvLog;

 protected:
  /// Every showing runs FormShow, so the journal holds the examinations registered since the last one,
  /// and opens at a size that shows every column.
  void showEvent(QShowEvent* e) override;

 private:
  /// Sizes the window to show every column of the table (and as many rows as the screen allows).
  void FitTable();

  TVeltrumECG_DB& db_;
  TFKatalog& katalog_;
  MessageBoxes* boxes_;
  TJournal journal_;
};

}  // namespace veltrum::ui
