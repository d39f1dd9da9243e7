/*
 * Runs a pick list beside the patient frame as one blocking call: the dialog gets the current
 * item, is moved into place, shown modally and then read. The dialogs are borrowed and used again,
 * so each pick sets its state anew. Any result but 1 gives nullopt, which keeps a cancelled pick
 * apart from a chosen item 0.
 */
#include "ui/windows/archive/pacient_pickers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/windows/archive/dgn_selector.h"
#include "ui/windows/archive/velt_lists.h"

namespace veltrum::ui {

namespace {

QRect ScreenOf(const QWidget& w) {
  const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The size is passed in because TFVeltLists takes its size only in its showEvent, after this move.
void PlaceBeside(QWidget& dialog, QWidget& frame, const QSize& size) {
  const QRect onScreen(frame.mapToGlobal(QPoint(0, 0)), frame.size());
  dialog.move(PickListPlace(onScreen, size, ScreenOf(frame)));
}

}  // namespace

QPoint PickListPlace(const QRect& frameOnScreen, const QSize& size, const QRect& screen) {
  int top = frameOnScreen.top();
  // bottom() is the last row inside, hence the + 1: on rows 0..767 a list 588 high at top 400
  // moves to 768 - 588 = 180.
  if (top + size.height() > screen.bottom() + 1) top = screen.bottom() + 1 - size.height();
  if (top < screen.top()) top = screen.top();
  return {frameOnScreen.right() + 1, top};
}

std::optional<int> TListPickers::PickFromList(QWidget& frame, int style, int current) {
  // The style must come first: it rebuilds the items and checks item 0, which would undo an
  // earlier SetItemNum, and ShowSize counts those items.
  lists_.SetVeltListStyle(static_cast<TVeltListStyle>(style));
  lists_.SetItemNum(static_cast<std::uint8_t>(current));
  PlaceBeside(lists_, frame, lists_.ShowSize());
  if (lists_.ShowModal() != 1) return std::nullopt;
  return lists_.ItemNum();
}

std::optional<int> TListPickers::PickArea(QWidget& frame, int current) { return PickFromList(frame, vlsArea, current); }

std::optional<int> TListPickers::PickDoctor(QWidget& frame, int current) {
  return PickFromList(frame, vlsDoctor, current);
}

std::optional<int> TListPickers::PickMedicament(QWidget& frame, int current) {
  return PickFromList(frame, vlsMedik, current);
}

std::optional<int> TListPickers::PickDiagnosis(QWidget& frame, const QString& caption, int current) {
  dgn_.setWindowTitle(caption);
  dgn_.SetItemNum(static_cast<std::uint8_t>(current));
  PlaceBeside(dgn_, frame, TFDgnSelector::ShowSize());
  if (dgn_.ShowModal() != 1) return std::nullopt;
  return dgn_.ItemNum();
}

}  // namespace veltrum::ui
