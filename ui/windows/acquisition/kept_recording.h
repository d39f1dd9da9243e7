#pragma once
// What a window took and could not store (a recording whose store another program refused or kept
// waiting, a consultant's answer), held in the window for another try: " 1. Сохранить снова" (key 1)
// stores it again, " 2. Удалить ..." (key 2) drops it after a question, and whatever else would lose it
// (a way out of the window, another recording over it) asks that question first. The recording window
// holds its ECG so, the ECG work window its extra recordings and the consultant's answer.
//
//   kind            the panel's line                                        drop button
//   ECG             "ЭКГ снята, но не сохранена в архиве."                    " 2. Удалить ЭКГ"
//   LongLead        "Запись длительного отведения снята, но не ..."           " 2. Удалить запись"
//   Test            "Запись пробы снята, но не сохранена в архиве."           " 2. Удалить запись"
//   ConsultAnswer   "Ответ консультанта получен, но не сохранен в архиве."    " 2. Удалить ответ"
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

enum class TKeptKind { ECG, LongLead, Test, ConsultAnswer };

struct TKeptTexts {
  QString Kept;      ///< the panel's line
  QString Drop;      ///< the drop button
  QString Question;  ///< asked before the thing is dropped
  QString NotSaved;  ///< the start of the box after a failed store ("Запись пробы не сохранена")
};

const TKeptTexts& KeptTexts(TKeptKind kind);

class TKeptRecordingPanel : public QWidget {
  Q_OBJECT

 public:
  TKeptRecordingPanel(MessageBoxes& boxes, QWidget* parent);

  /// Shows the panel for a thing of `kind`; " 1. Сохранить снова" runs `storeAgain` with the panel hidden
  /// (a store that fails again holds the thing again), and `dropped` follows the drop button's drop.
  void Hold(TKeptKind kind, std::function<void()> storeAgain, std::function<void()> dropped = {});
  /// True while a thing is held.
  bool Holds() const { return !isHidden(); }
  /// " 1. Сохранить снова"; nothing when nothing is held.
  void StoreAgain();
  /// " 2. ...": after "Да" the thing is dropped; false when the user keeps it or nothing was held.
  bool Drop();
  /// Before anything that would lose the thing held: true when nothing is held or the user dropped it.
  bool LetGo();
  /// Forgets the thing without a question (the window shown anew for another examination).
  void Clear();

  QLabel* LblKept;
  QPushButton* BtnStoreAgain;
  QPushButton* BtnDrop;

 private:
  bool AskDrop();

  MessageBoxes& boxes_;
  TKeptKind kind_ = TKeptKind::ECG;
  std::function<void()> storeAgain_, dropped_;
};

}  // namespace veltrum::ui
