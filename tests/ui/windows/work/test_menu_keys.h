#pragma once
// The drop-down "Пробы" of the ECG work window used by its keys.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace veltrum::ui::testing {

/// The item `caption` of the drop-down of `button` chosen by its keys: Down to it, then Enter (Esc when
/// it is not there).
inline void ChooseTestByKeys(QPushButton* button, const QString& caption) {
  QTimer::singleShot(0, button, [caption] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (int i = 0; i < 20 && (menu->activeAction() == nullptr || menu->activeAction()->text() != caption); ++i)
      QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, menu->activeAction() != nullptr && menu->activeAction()->text() == caption ? Qt::Key_Return
                                                                                                     : Qt::Key_Escape);
  });
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace veltrum::ui::testing
