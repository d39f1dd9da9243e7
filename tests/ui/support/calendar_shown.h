#pragma once
// What a date editor's calendar pop-up shows a user: the month and year above it, the day names over
// its columns (left to right) and whether the pop-up is on the screen. Read from the widgets Qt makes
// for the calendar (its month button, year button and day view).
#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace veltrum::ui::testing {

struct CalendarShown {
  bool visible = false;
  QString month, year;
  QStringList dayNames;
};

/// Opens the editor's calendar as a user does, by a click on its arrow at the right end.
inline void ClickCalendarArrow(QDateEdit& edit) {
  QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit.width() - 6, edit.height() / 2));
}

inline CalendarShown ReadCalendar(QDateEdit& edit) {
  CalendarShown shown;
  QCalendarWidget* calendar = edit.calendarWidget();
  if (calendar == nullptr) return shown;
  shown.visible = calendar->isVisible();
  if (const auto* b = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) shown.month = b->text();
  if (const auto* b = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"))) shown.year = b->text();
  if (const auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c) {
      const QString name = model->data(model->index(0, c)).toString();
      if (!name.isEmpty()) shown.dayNames << name;
    }
  }
  return shown;
}

}  // namespace veltrum::ui::testing
