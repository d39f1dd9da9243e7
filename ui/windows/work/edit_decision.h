#pragma once
// The doctor's conclusion editor "Редактор врачебного заключения": the doctor's text above (editable, in
// the four conclusion styles 0..3 of the work window's sheet), the computer conclusion below (read-only).
// The text lives in the current examination's doctor's-conclusion stream as our RTF; "Сохранить" writes it
// to d<N>.dta at once. A failed save is told and keeps the text marked as changed (the stream keeps what it
// held before). One refused because another program stored into the examination's slot keeps the text in
// the editor too, with a box that says so; when that program changed this examination's conclusion, the
// conclusion it stored is shown under the typed text (GroupStored) before a second "Сохранить" replaces
// it. The editor then closes with kReadAgainResult, the examination read again.
#include <QButtonGroup>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <array>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/style_sheet.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"

namespace veltrum::ui {

/// The picture of style button i: "Абв" in text style i of `sheet` on the sheet's background, in a fuchsia
/// frame; width = the text's width + 7, height = its height − 2, the text at (4, −1).
QPixmap StyleButtonPicture(const StyleSheet& sheet, int textStyle);

/// The style button put down for a text style: 1..3 their own, anything else button 0.
int StyleButtonFor(int textStyle);

class TFEditDecision : public Form {
  Q_OBJECT

 public:
  TFEditDecision(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);

  /// The sheet of both views (the work window's RVStyle); WorkStyleSheet() until set. Redraws the buttons.
  void SetRVStyle(const StyleSheet& sheet);
  const StyleSheet& RVStyle() const { return sheet_; }

  /// Loads both views from the current examination (done on every show); the doctor's text has the
  /// keyboard, the caret at its end.
  void FormShow();
  /// Writes the editor's text to the stream and d<N>.dta; false (told to the user) when the save failed.
  bool BtnSaveClick();
  /// Asks, then puts the computer conclusion back into the editor.
  void RzBitBtnAlign2Click();
  /// Applies text style `tag` to the selection, or to the word at the caret when nothing is selected.
  void ApplyTextStyle(int tag);
  /// The editor's modified flag.
  bool Modified() const;

  QGroupBox* GroupDoctor;
  QGroupBox* GroupProtocol;
  QPushButton* RzBitBtnAlign2;
  std::array<QToolButton*, 4> BtnTextStyle{};
  QButtonGroup* StyleGroup;
  QPushButton* BtnSave;
  QPushButton* BtnClose;
  QTextEdit* rvDoctorDecision;
  QTextEdit* rvProtocol;
  /// The doctor's conclusion as another program stored it, shown after a save refused over it.
  QGroupBox* GroupStored;
  QTextEdit* rvStoredDecision;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool CloseQuery() override;

 private:
  void FormCreate();
  void rvDoctorDecisionChange();
  void rvDoctorDecisionCaretMove();
  void ApplyBackground(QTextEdit* view);
  /// Shows a doctor's-conclusion stream (our RTF) in `view`.
  void ShowStream(const std::vector<std::uint8_t>& stream, QTextEdit* view);

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  StyleSheet sheet_;
  bool readAgain_ = false;  ///< a save was refused: the examination is read again when the editor closes
};

}  // namespace veltrum::ui
