#pragma once
// The archive window: the examinations of the archive as a list over the one catalogue, the filter panel
// whose edits go straight into the catalogue, the findings menu, and the choice of an examination for
// ECG work or, in the comparison mode, of an earlier ECG of the same patient.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <functional>
#include <vector>

#include "archive/catalog_arr.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/archive/katalog_logic.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// The rows of the list, supplied on demand from the catalogue's filtered list.
class TKatalogModel : public QAbstractTableModel {
 public:
  explicit TKatalogModel(TCatalogArr& cat) : cat_(cat) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  /// The row count follows the catalogue.
  void Refresh();
  /// The text of a cell (UTF-8).
  QString CellText(int row, int column) const;

 private:
  TCatalogArr& cat_;
};

class TFKatalog : public Form, public TCatalogWindow {
  Q_OBJECT

 public:
  /// `rules`: the rule base the findings menu is built from (the program's Rules()).
  TFKatalog(TVeltrumECG_DB& db, const RuleBase& rules, MessageBoxes& boxes, QWidget* parent = nullptr);

  // TWorkWindow / TCatalogWindow
  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;
  int ActualListSize() const override { return Cat.ActualListSize(); }
  void SetDinMode(bool on) override;
  void SetPacientNum(std::int32_t n) override;
  void LoadOnePacientRec(std::int32_t n) override { Cat.LoadOnePacientRec(n); }
  /// The chosen examination number.
  std::int32_t PacientNum() const override { return FPacientNum; }
  /// The selected row (-1 none), the row count, a row's examination number, selecting a row.
  int SelectedRow() const override;
  int RowCount() const override { return Cat.ActualListSize(); }
  std::int32_t RowNumber(int row) const override { return Cat.GetRecIndex(row) + 1; }
  void SelectRow(int row) override;

  bool DinMode() const { return FDinMode; }
  void FillList();
  void ReloadDB();
  void StoreFilter();
  void RestoreFilter();
  void ChangeMaxErrors();
  /// "Выбрать": the number of the edit.
  void Choose();
  /// F8.
  void ClearFilter();
  /// The keys of the list and the window (arrows, pages, Esc, F5, F8, F9, F12).
  void KeyPressed(int key);
  /// The findings menu item by name (ResultsMenuClick); false when there is none.
  bool ClickResultsItem(const std::string& name);
  void MakeLast();
  void EditData();
  /// The list read again from the archive with the findings menu built from it, and the archive's last
  /// number from pos.dta (see TCatalogWindow).
  bool ReadList() override;
  bool ListRead() const override { return Cat.DBLoaded(); }
  /// Showing the list as read: colours, the focus in the number edit.
  void FormShow();

  TCatalogArr Cat;
  std::vector<TRes> Res;
  TResultsMenu ResultsMenu;

  /// The work-mode switch (vwmECGWork after a choice, vwmMainMenu on Esc) and the end of the program.
  std::function<void(TVeltrumWorkMode)> OnWorkMode;
  std::function<void()> OnEndProgram;
  /// F5: the group copy shown modally; the patient dialog of "Изменить данные".
  std::function<void()> ShowCopyECG;
  TPacientInfoDialog* PacientDialog = nullptr;

  QLabel* LblNum;
  QLineEdit* ePacientNum;
  QPushButton* BtnChoose;
  QPushButton* BtnCancel;
  QLabel* LblCount;
  QTableView* List;
  TKatalogModel* Model;
  QWidget* PnlFilter;
  QPushButton* BtnClear;
  QLineEdit* eFIO;
  QLabel* LblBirthYear;
  QLineEdit* eBirthYear;
  QComboBox* eGender;
  QComboBox* eDoctor;
  QComboBox* eArea;
  QLineEdit* eStartDate;
  QLineEdit* eEndDate;
  QPushButton* BtnResults;
  QMenu* pmResult;
  QPushButton* BtnResetResults;
  QLabel* stResult;
  QSpinBox* eMaxErrs;
  QPushButton* BtnCopy;
  QPushButton* BtnEdit;
  QPushButton* BtnMakeLast;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void BuildLayout();
  void BuildResultsMenu();
  void ApplyColors();
  void RowChosenInList(int row);
  void DatesEdited();
  void BirthYearDone();
  void MaxErrsEdited(int v);
  void ResultsItemClicked(const TResultsMenuItem& item, const TResultsMenuItem* parent);
  void SetCaptions();
  bool ReadChosen(TPacientInfo& p, std::int32_t n);
  bool ReadCatalogue();
  void FillNameLists();
  /// pos.dta holds `onDisk`, not the number shown: told, and the list read again.
  void LastNumChanged(std::int32_t onDisk);

  TVeltrumECG_DB& db_;
  const RuleBase& rules_;
  MessageBoxes& boxes_;
  std::int32_t FPacientNum = 0;
  bool FDinMode = false;
  TStoreFilter StoredFilter;
};

}  // namespace veltrum::ui
