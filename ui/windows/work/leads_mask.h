#pragma once
// The lead-set editor TFrLeadsMask: twelve check boxes in four columns over a 16-bit lead mask (bit n =
// lead n, 1 I .. 12 V6; bit 0 and bits 13..15 carry no lead), "Убрать все" and "Выбрать все" above them,
// and twelve key actions:
//
//   key  caption    key  caption    key  caption
//    1   "1. I"      5   "5. AVL"    9   "9. V3"
//    2   "2. II"     6   "6. AVF"    A   "a. V4"
//    3   "3. III"    7   "7. V1"     B   "b. V5"
//    4   "4. AVR"    8   "8. V2"     C   "c. V6"
//
// The keys live only inside the window the frame sits in. In one-lead mode a box or a key makes the mask
// that lead alone and fires OnOneLeadSelect; otherwise a key toggles its lead and a box sets or clears
// it. The boxes are refreshed from the mask with their change handler blocked, so a preset mask fires
// nothing.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace veltrum::ui {

/// The lowest of the leads 1..12 in a mask; 0 when the mask holds none of them.
int LowestLead(std::uint16_t mask);
/// How many of the leads 1..12 a mask holds.
int LeadCount(std::uint16_t mask);

class TFrLeadsMask : public QWidget {
  Q_OBJECT

 public:
  explicit TFrLeadsMask(QWidget* parent = nullptr);

  bool OneLead() const { return FOneLead; }
  /// The panel buttons work only without it; switching it on keeps the mask's lowest lead of 1..12 (a
  /// mask without any of them stays as it is).
  void SetOneLead(bool on);
  std::uint16_t LeadMask() const { return FLeadMask; }
  /// Stores the mask and refreshes the boxes; fires nothing.
  void SetLeadMask(std::uint16_t mask);
  bool EnableEdit() const { return FEnableEdit; }
  /// The boxes and the twelve keys work only with it.
  void SetEnableEdit(bool on);

  /// Fired after every choice made in one-lead mode.
  std::function<void()> OnOneLeadSelect;

  // Handlers, public for the dialogs and the tests.
  /// The key action of a lead (1..12).
  void IActExecute(int lead);
  /// Box `index` (lead − 1) changed to `checked`.
  void grLeadsMaskChange(int index, bool checked);
  void BtnSelectAllClick() { SetLeadMask(8190); }
  void BtnDeselectAllClick() { SetLeadMask(0); }
  /// Box i := bit i + 1 of the mask, with the boxes' change handler blocked.
  void UpdateCheckGroup();

  QPushButton* BtnDeselectAll;
  QPushButton* BtnSelectAll;
  QGroupBox* grLeadsMask;
  std::array<QCheckBox*, 12> Boxes{};  ///< item index = lead − 1
  std::array<QAction*, 12> IAct{};     ///< tag (data) = lead number

 private:
  void Chosen(int lead, bool set);

  bool FOneLead = false;
  std::uint16_t FLeadMask = 0;
  bool FEnableEdit = true;
};

}  // namespace veltrum::ui
