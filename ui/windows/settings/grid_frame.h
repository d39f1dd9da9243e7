#pragma once
// TFrGrid: a list of texts shown as a numbered grid of 20 rows, numbered down each column
// (entry = row + column * 20). A cell with an entry reads " 1. text"; a cell beyond the list is empty
// and cannot be selected. The list is the caller's: the frame neither copies nor owns it, and an edit of
// the selected text writes through to it.
#include <QAbstractTableModel>
#include <QFrame>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace veltrum::ui {

constexpr int kGridRows = 20;

/// The entry of a cell: row + column * 20.
constexpr int GridEntry(int row, int column) { return row + column * kGridRows; }
/// What a cell with entry `entry` (0-based) shows: " " + (entry + 1) + ". " + text.
QString GridCellText(int entry, const QString& text);
/// Column width after a resize: client width div columns - columns.
constexpr int GridColumnWidth(int clientWidth, int columns) { return clientWidth / columns - columns; }
/// The rectangle the sunken frame is drawn on: the cell reduced by one pixel at the right and bottom.
QRect GridFrameRect(const QRect& cell);

/// The cells of the grid over the caller's list.
class TGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetValues(QStringList* values);
  void SetColumns(int columns);
  /// True when the cell holds an entry of the list.
  bool HasEntry(const QModelIndex& index) const;
  void Repaint();

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kGridRows; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QStringList* values_ = nullptr;
  int columns_ = 3;
};

/// Paints a cell: cream for the selected or focused cell with an entry, else button face; a sunken frame
/// round each cell with an entry; the text on one line, centred vertically, cut with an ellipsis.
class TGridCellPainter : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFrGrid : public QFrame {
  Q_OBJECT

 public:
  explicit TFrGrid(QWidget* parent = nullptr);

  /// The caller's list (not copied, not owned): the first entry is selected, SelectedText is its text.
  void SetValues(QStringList* values);
  QStringList* Values() const { return FValues; }
  const QString& SelectedText() const { return FSelectedText; }
  /// Stores the text and, when the selected entry lies within the list, replaces that entry of the
  /// caller's list and repaints the grid.
  void SetSelectedText(const QString& text);
  /// The selected entry (0-based).
  int Index() const { return FIndex; }
  int MaxNum() const { return FMaxNum; }
  /// 3 columns; the diagnoses tab sets 2.
  void SetColumns(int columns);
  /// Selects the cell; refused (false) for a cell that holds no entry.
  bool SelectCell(int row, int column);

  /// Called after a cell with an entry was selected.
  std::function<void()> OnSelect;

  QTableView* ValuesGrid = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ValuesGridSelectCell(const QModelIndex& current);
  void FrameResize();

  int FIndex = 0;
  QStringList* FValues = nullptr;
  int FMaxNum = 0;
  QString FSelectedText;
  TGridModel* model_ = nullptr;
};

}  // namespace veltrum::ui
