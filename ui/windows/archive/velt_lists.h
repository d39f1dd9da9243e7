#pragma once
// The pick list of areas, referring doctors or medicaments: item 0 and the entries of the list in one
// (medicaments) or two columns; ItemNum is the position of the chosen item.
#include <cstdint>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/archive/pick_list.h"

namespace veltrum::ui {

enum TVeltListStyle { vlsArea, vlsDoctor, vlsMedik };

class TFVeltLists : public TPickListForm {
  Q_OBJECT

 public:
  /// The style is vlsArea from the start.
  explicit TFVeltLists(TVeltrumECG_DB& db, QWidget* parent = nullptr);

  TVeltListStyle VeltListStyle() const { return style_; }
  /// Deletes the old items, makes the items of style s and sets the captions.
  void SetVeltListStyle(TVeltListStyle s);
  /// The position of the checked item.
  std::uint8_t ItemNum() const;
  /// Checks item v when it exists and can be chosen, else item 0.
  void SetItemNum(std::uint8_t v);

  /// The client size on showing: one column 400 wide, c columns c × 250; rows × 18 + 30 high.
  QSize ShowSize() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<PickItem> NameItems(const NameList60& list) const;

  TVeltrumECG_DB& db_;
  TVeltListStyle style_ = vlsArea;
};

}  // namespace veltrum::ui
