#pragma once
// The lead dialogs of the ECG work window, each made once and preset by its caller before it is shown:
//
//   dialog                 caption                   ends with
//   TOtvForm               "Выбор отведений"         OK (QDialog::Accepted) or cancelled (Rejected)
//   TFSelectLeadsForTest   "Выберете отведения"      1 F1 standard leads, 6 F2 Nehb, 5 F3 three leads by
//                                                    mask, 2 "Отмена" / Esc / the window's close
//   TFSelectLongLead       "Выбор длит. отведения"   OK "Продолжить" or cancelled "Отмена"
//   TFContinue             "Выберете...."            OK "Продолжить" or cancelled "Отмена"; "Распечатать"
//                                                    prints and leaves it open
//
// TOtvForm and TFSelectLeadsForTest hold the lead-set frame (FrLM); their keys and the frame's act only
// while the dialog is the active window.
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work/ecg_work_recordings.h"
#include "ui/windows/work/leads_mask.h"

namespace veltrum::ui {

/// What the work window sets in the lead dialog before its layouts 3 and 4 open it.
struct TOtvPreset {
  bool OneLead = false;         ///< one lead: a tick or a key accepts at once
  std::uint16_t LeadMask = 0;   ///< the leads ticked at the start
  bool ShowSelect = true;       ///< "Выбрать" shown (Enter accepts either way)
  QPoint TopLeft;               ///< where the dialog opens, in screen coordinates
};

/// The lead dialog as the work window asks it; TOtvForm is the real one, tests put a fake in its place.
class TLeadChoiceDialog {
 public:
  virtual ~TLeadChoiceDialog() = default;
  /// Presets the dialog (editing enabled) and runs it modally; true when it ended with OK.
  virtual bool Execute(const TOtvPreset& preset) = 0;
  /// The mask the dialog holds (the chosen leads after an OK).
  virtual std::uint16_t ChosenMask() const = 0;
};

class TOtvForm : public Form, public TLeadChoiceDialog {
  Q_OBJECT

 public:
  explicit TOtvForm(MessageBoxes& boxes, QWidget* parent = nullptr);

  bool Execute(const TOtvPreset& preset) override;
  std::uint16_t ChosenMask() const override { return FrLM->LeadMask(); }
  /// The preset alone, without the modal run.
  void Preset(const TOtvPreset& preset);

  /// "Выбрать" (Enter): OK with leads chosen; with none the question, whose OK cancels the dialog.
  void aOkExecute();
  /// "Отмена" (Esc).
  void aCancelExecute() { CloseWith(QDialog::Rejected); }

  TFrLeadsMask* FrLM;
  QPushButton* BtnCancel;
  QPushButton* BtnOk;
  QAction* aOk;
  QAction* aCancel;

 protected:
  void reject() override { aCancelExecute(); }

 private:
  MessageBoxes& boxes_;
};

class TFSelectLeadsForTest : public Form {
  Q_OBJECT

 public:
  enum Result { rStdLeads = 1, rCancel = 2, rMaskedLeads = 5, rNeb = 6 };

  explicit TFSelectLeadsForTest(MessageBoxes& boxes, QWidget* parent = nullptr);

  /// F3: result 5 with exactly three of the leads 1..12 ticked; otherwise the information, still open.
  void aMaskedLeadsExecute();

  QLabel* LblLeads;
  TFrLeadsMask* FrLM;
  QAction* aStdLeads;
  QAction* aNeb;  ///< the caller may disable it before showing the dialog
  QAction* aMaskedLeads;
  QAction* aCancel;
  std::array<QToolButton*, 4> Buttons{};

 protected:
  /// FormShow: the frame holds I, II, III and can be edited.
  void showEvent(QShowEvent* e) override;
  void reject() override { done(rCancel); }

 private:
  MessageBoxes& boxes_;
};

class TFSelectLongLead : public Form {
  Q_OBJECT

 public:
  explicit TFSelectLongLead(QWidget* parent = nullptr);

  /// The checked item, lead − 1 (-1 none).
  int ItemIndex() const { return rgLongLead->checkedId(); }
  void SetItemIndex(int index);

  QButtonGroup* rgLongLead;
  std::array<QRadioButton*, 12> Items{};
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
};

class TFContinue : public Form {
  Q_OBJECT

 public:
  explicit TFContinue(QWidget* parent = nullptr);

  /// "Распечатать": the ECG of the work window's current layout (its BtnPrintECGClick).
  std::function<void()> OnPrint;

  QPushButton* BtnPrint;
  QPushButton* BtnContinue;
  QPushButton* BtnCancel;
};

/// The extra recordings' questions answered by the real dialogs: the long lead with lead II preselected,
/// the test leads with the Nehb choice enabled or not, the continue dialog.
TExtraRecordingDialogs DialogsOver(TFSelectLongLead& longLead, TFSelectLeadsForTest& testLeads, TFContinue& next);

}  // namespace veltrum::ui
