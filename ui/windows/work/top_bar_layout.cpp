/*
 * Arranges three row layouts in a bar, using more lines as the width shrinks. PlanTopBar does the
 * arithmetic without touching a widget; Plan feeds it the rows' current size hints. The height
 * queries and setGeometry all go through Plan, so the height reported for a width matches the
 * placement made at that width. A slot in rows_ becomes null once its row is taken, and indexes
 * count the remaining rows.
 */
#include "ui/windows/work/top_bar_layout.h"

#include <QWidget>

#include <algorithm>

namespace veltrum::ui {

// Tries the arrangements from fewest lines to most and returns the first that fits. With widths
// 300, 200 and 250 and gap 6, one line needs 762 pixels, the two button blocks 556, and patient
// with right 456; so a bar of 600 puts the patient below, 500 moves the right block down beside
// the patient, and 400 takes three lines.
TTopBarPlan PlanTopBar(const std::array<QSize, 3>& sizes, int width, int gap) {
  const QSize left = sizes[tbLeft], patient = sizes[tbPatient], right = sizes[tbRight];
  const auto w = [width](const QSize& s) { return std::min(s.width(), width); };
  const auto atRight = [&](int y, int h) { return QRect(width - w(right), y, w(right), h); };
  TTopBarPlan plan;
  auto& b = plan.blocks;
  if (left.width() + patient.width() + right.width() + 2 * gap <= width) {
    const int h = std::max({left.height(), patient.height(), right.height()});
    b[tbLeft] = QRect(0, 0, left.width(), h);
    // The patient block takes all the width left over: in a bar of 1024 with blocks 300 and 250
    // and gap 6 it starts at 306 and is 462 wide.
    b[tbPatient] = QRect(left.width() + gap, 0, width - left.width() - right.width() - 2 * gap, h);
    b[tbRight] = atRight(0, h);
    plan.height = h;
    return plan;
  }
  if (left.width() + right.width() + gap <= width) {
    const int h = std::max(left.height(), right.height());
    b[tbLeft] = QRect(0, 0, left.width(), h);
    b[tbRight] = atRight(0, h);
    b[tbPatient] = QRect(0, h + gap, patient.width(), patient.height());
    plan.height = h + gap + patient.height();
    return plan;
  }
  b[tbLeft] = QRect(0, 0, w(left), left.height());
  const int y = left.height() + gap;
  if (patient.width() + right.width() + gap <= width) {
    const int h = std::max(patient.height(), right.height());
    b[tbPatient] = QRect(0, y, patient.width(), h);
    b[tbRight] = atRight(y, h);
    plan.height = y + h;
    return plan;
  }
  b[tbPatient] = QRect(0, y, w(patient), patient.height());
  const int y2 = y + patient.height() + gap;
  b[tbRight] = atRight(y2, right.height());
  plan.height = y2 + right.height();
  return plan;
}

TTopBarLayout::TTopBarLayout(QWidget* bar, QLayout* left, QLayout* patient, QLayout* right) : QLayout(bar) {
  setContentsMargins(0, 0, 0, 0);
  rows_ = {left, patient, right};
  for (QLayout* row : {left, patient, right}) addChildLayout(row);
  setSpacing(std::max(0, left->spacing()));  // between the blocks and the lines as between two buttons
}

TTopBarLayout::~TTopBarLayout() {
  for (QLayoutItem*& row : rows_) {
    // The rows belong to this layout; deleting a child QObject also detaches it from its parent,
    // so the base destructor does not delete it again.
    delete row;
    row = nullptr;
  }
}

void TTopBarLayout::addItem(QLayoutItem* item) { delete item; }  // the bar holds its three rows only

int TTopBarLayout::count() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](QLayoutItem* r) { return r != nullptr; }));
}

QLayoutItem* TTopBarLayout::itemAt(int index) const {
  int seen = 0;
  for (QLayoutItem* r : rows_)
    if (r != nullptr && seen++ == index) return r;
  return nullptr;
}

QLayoutItem* TTopBarLayout::takeAt(int index) {
  int seen = 0;
  for (QLayoutItem*& r : rows_) {
    if (r == nullptr || seen++ != index) continue;
    QLayoutItem* taken = r;
    r = nullptr;
    // The caller owns the taken row from here on; left as a child, it would also be deleted with
    // this layout.
    if (QLayout* l = taken->layout()) l->setParent(nullptr);
    invalidate();
    return taken;
  }
  return nullptr;
}

int TTopBarLayout::Gap() const { return std::max(0, spacing()); }

TTopBarPlan TTopBarLayout::Plan(int width) const {
  std::array<QSize, 3> sizes{};
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] != nullptr && !rows_[i]->isEmpty()) sizes[i] = rows_[i]->sizeHint();
  return PlanTopBar(sizes, width, Gap());
}

QSize TTopBarLayout::sizeHint() const {
  int width = 0, height = 0;
  for (QLayoutItem* r : rows_) {
    if (r == nullptr || r->isEmpty()) continue;
    // The preferred width is that of one line, with a gap added only after an earlier block.
    width += r->sizeHint().width() + (width > 0 ? Gap() : 0);
    height = std::max(height, r->sizeHint().height());
  }
  return {width, height};
}

// As narrow as the widest block, on as many lines as that takes.
QSize TTopBarLayout::minimumSize() const {
  int width = 0;
  for (QLayoutItem* r : rows_)
    if (r != nullptr && !r->isEmpty()) width = std::max(width, r->sizeHint().width());
  return {width, Plan(width).height};
}

int TTopBarLayout::heightForWidth(int width) const { return Plan(width).height; }

void TTopBarLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const TTopBarPlan plan = Plan(rect.width());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] != nullptr) rows_[i]->setGeometry(plan.blocks[i].translated(rect.topLeft()));
}

}  // namespace veltrum::ui
