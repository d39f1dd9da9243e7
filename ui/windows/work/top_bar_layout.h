#pragma once
// The ECG work window's top tool bar on any screen from 1024 pixels wide: three blocks in their order,
// the layout and view buttons, the patient's labels (the whole name, never cut) and the buttons that end
// the work. What does not fit one line goes to the next:
//
//   all fit one line:          [left] [patient ...........] [right]
//   the two button blocks do:  [left] ..................... [right]
//                              [patient]
//   they do not:               [left]
//                              [patient] .................. [right]
//   nor those two:             [left]
//                              [patient]
//                              ............................ [right]
//
// The right-hand block keeps to the right edge; a block wider than the bar gets the bar's width.
#include <QLayout>
#include <QRect>
#include <QSize>

#include <array>

namespace veltrum::ui {

enum TTopBarBlock { tbLeft = 0, tbPatient = 1, tbRight = 2 };

/// Where the blocks go in a bar: a rectangle each (bar coordinates) and the bar's height.
struct TTopBarPlan {
  std::array<QRect, 3> blocks;
  int height = 0;
};

/// The plan for blocks of the given sizes in a bar `width` pixels wide, `gap` pixels between blocks and
/// between lines.
TTopBarPlan PlanTopBar(const std::array<QSize, 3>& sizes, int width, int gap);

/// A layout of exactly three row layouts placed by PlanTopBar; its height follows its width.
class TTopBarLayout : public QLayout {
 public:
  /// The three rows (left, patient, right) become the layout's children.
  TTopBarLayout(QWidget* bar, QLayout* left, QLayout* patient, QLayout* right);
  ~TTopBarLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  TTopBarPlan Plan(int width) const;
  int Gap() const;

  std::array<QLayoutItem*, 3> rows_{};
};

}  // namespace veltrum::ui
