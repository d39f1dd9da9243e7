/*
 * Displays a caller's text list as numbered cells and writes edits back into it. SetValues hands
 * the same list pointer to the frame and to the model, so the list must outlive its use here, and
 * a list whose length changed has to be set again. A selection travels from the view's
 * currentChanged to ValuesGridSelectCell, which records entry and text and then calls OnSelect.
 * SetSelectedText goes the other way, into the list and on to a repaint.
 */
#include "ui/windows/settings/grid_frame.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veltrum::ui {

namespace {
const QColor kCream(255, 251, 240);
}

QString GridCellText(int entry, const QString& text) { return " " + QString::number(entry + 1) + ". " + text; }

// Leaves a one-pixel gap between the frames of neighbouring cells: a 100 x 22 cell gets a 99 x 21
// frame.
QRect GridFrameRect(const QRect& cell) { return cell.adjusted(0, 0, -1, -1); }

void TGridModel::SetValues(QStringList* values) {
  beginResetModel();
  values_ = values;
  endResetModel();
}

// The reset drops the view's current cell, so the column count is best set before SetValues, which
// selects the first entry again.
void TGridModel::SetColumns(int columns) {
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

bool TGridModel::HasEntry(const QModelIndex& index) const {
  // With 22 entries, column 1 has texts in rows 0 and 1 only (entries 20 and 21); row 2 would be
  // entry 22 and counts as empty.
  return values_ && index.isValid() && GridEntry(index.row(), index.column()) < values_->size();
}

void TGridModel::Repaint() { emit dataChanged(index(0, 0), index(kGridRows - 1, columns_ - 1)); }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !HasEntry(index)) return {};
  const int entry = GridEntry(index.row(), index.column());
  return GridCellText(entry, values_->at(entry));
}

// Only cells with an entry can be selected.
Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  return HasEntry(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TGridCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast holds only while the view shows a TGridModel directly; a proxy model in between would
  // break it.
  const auto* model = static_cast<const TGridModel*>(index.model());
  const bool entry = model->HasEntry(index);
  const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
  const QPalette& pal = option.palette;
  const QRect cell = option.rect;
  painter->save();
  painter->fillRect(cell, entry && marked ? kCream : pal.color(QPalette::Button));
  if (entry) {
    const QRect r = GridFrameRect(cell);
    painter->setPen(pal.color(QPalette::Dark));  // button shadow: left and top
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(pal.color(QPalette::Light));  // button highlight: right and bottom
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    const QRect textRect = r.adjusted(2, 1, -2, -1);
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->setPen(pal.color(QPalette::ButtonText));  // the menu-text colour
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  painter->restore();
}

TFrGrid::TFrGrid(QWidget* parent) : QFrame(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ValuesGrid = new QTableView(this);
  model_ = new TGridModel(ValuesGrid);
  ValuesGrid->setModel(model_);
  ValuesGrid->setItemDelegate(new TGridCellPainter(ValuesGrid));
  ValuesGrid->horizontalHeader()->hide();
  ValuesGrid->verticalHeader()->hide();
  // Twenty rows of 22 pixels need 440 in height; in a lower viewport the vertical scroll bar
  // appears and takes width from the columns.
  ValuesGrid->verticalHeader()->setDefaultSectionSize(22);
  ValuesGrid->setShowGrid(false);
  ValuesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ValuesGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  ValuesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ValuesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ValuesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette pal = ValuesGrid->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  ValuesGrid->setPalette(pal);
  layout->addWidget(ValuesGrid);
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would listen to the old one.
  connect(ValuesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ValuesGridSelectCell(current); });
  // The scroll bar can change the viewport's width without the frame being resized, so the
  // viewport is watched as well.
  ValuesGrid->viewport()->installEventFilter(this);
}

void TFrGrid::SetValues(QStringList* values) {
  FValues = values;
  FIndex = 0;
  FMaxNum = values ? static_cast<int>(values->size()) : 0;
  FSelectedText = FMaxNum > 0 ? values->first() : QString();
  model_->SetValues(values);
  // The fields already describe the first entry, and the blocked signal keeps OnSelect from
  // running: the caller updates its own edit, and a handler that moves the focus is not triggered
  // by loading a list.
  const QSignalBlocker block(ValuesGrid->selectionModel());
  if (FMaxNum > 0) ValuesGrid->setCurrentIndex(model_->index(0, 0));
}

void TFrGrid::SetSelectedText(const QString& text) {
  FSelectedText = text;
  // The list's present size is tested, not FMaxNum, because the caller may have shortened the list
  // since SetValues.
  if (FValues && FIndex >= 0 && FIndex < FValues->size()) {
    (*FValues)[FIndex] = text;
    model_->Repaint();
  }
}

void TFrGrid::SetColumns(int columns) {
  model_->SetColumns(columns);
  FrameResize();
}

// A position outside the grid yields an invalid index and is refused like an empty cell. OnSelect
// comes through currentChanged, so choosing the cell that is already current does not call it.
bool TFrGrid::SelectCell(int row, int column) {
  const QModelIndex index = model_->index(row, column);
  if (!model_->HasEntry(index)) return false;
  ValuesGrid->setCurrentIndex(index);
  return true;
}

void TFrGrid::ValuesGridSelectCell(const QModelIndex& current) {
  // When the current cell becomes invalid or empty, the last selected entry and its text stay in
  // force.
  if (!model_->HasEntry(current)) return;
  FIndex = GridEntry(current.row(), current.column());
  FSelectedText = FValues->at(FIndex);
  if (OnSelect) OnSelect();
}

void TFrGrid::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  FrameResize();
}

bool TFrGrid::eventFilter(QObject* watched, QEvent* e) {
  // The event is only observed: the base class result lets the viewport handle its resize as
  // usual.
  if (watched == ValuesGrid->viewport() && e->type() == QEvent::Resize) FrameResize();
  return QFrame::eventFilter(watched, e);
}

// The columns share the grid's client width.
void TFrGrid::FrameResize() {
  const int columns = model_->columnCount();
  // A viewport 600 wide with 3 columns gives 600 / 3 - 3 = 197 each, leaving 9 pixels free at the
  // right. The column count must not be 0, as it is the divisor.
  const int width = GridColumnWidth(ValuesGrid->viewport()->width(), columns);
  for (int c = 0; c < columns; ++c) ValuesGrid->setColumnWidth(c, width);
}

}  // namespace veltrum::ui
