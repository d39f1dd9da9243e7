/*
 * Fills the shared radio list from the archive's areas or doctors, or from the medicament names,
 * and sizes it to fit. Choosing a style reads the names again and resets the choice to item 0, so
 * the style goes before SetItemNum. In all styles an item's position equals its number in the
 * source list.
 */
#include "ui/windows/archive/velt_lists.h"

#include "archive/glob.h"
#include "platform/codepage.h"

namespace veltrum::ui {

namespace {
std::string Ansi(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }
}  // namespace

TFVeltLists::TFVeltLists(TVeltrumECG_DB& db, QWidget* parent) : TPickListForm(parent), db_(db) {
  SetVeltListStyle(vlsArea);
}

std::vector<PickItem> TFVeltLists::NameItems(const NameList60& list) const {
  std::vector<PickItem> items{{Ansi("0. Ввести с клавиатуры"), 0}};
  // Blank names keep their place as disabled items; skipping them would shift the positions that
  // ItemNum returns.
  for (int i = 1; i <= 60; ++i) {
    // Converted before PickItemText, which joins and measures code page 1251 text.
    const std::string name(codepage::Trim(codepage::Oem866ToAnsi1251(list.names[i].Str())));
    items.push_back({PickItemText(i, name), i});
  }
  return items;
}

void TFVeltLists::SetVeltListStyle(TVeltListStyle s) {
  style_ = s;
  switch (s) {
    case vlsArea:
      setWindowTitle(QStringLiteral("Выбор участка"));
      GroupBox->setTitle(QStringLiteral("Список участков"));
      SetItems(NameItems(db_.Areas()), 2);
      break;
    case vlsDoctor:
      setWindowTitle(QStringLiteral("Выбор врача"));
      GroupBox->setTitle(QStringLiteral("Список врачей"));
      SetItems(NameItems(db_.Doctors()), 2);
      break;
    case vlsMedik: {
      setWindowTitle(QStringLiteral("Выбор медикаментов"));
      GroupBox->setTitle(QStringLiteral("Список медикаментов"));
      std::vector<PickItem> items{{Ansi("0. <нет>"), 0}};
      for (int i = 1; i <= 9; ++i) items.push_back({PickItemText(i, MedicamentNames()[i].Str()), i});
      SetItems(items, 1);
      break;
    }
  }
  CheckItem(0);
}

std::uint8_t TFVeltLists::ItemNum() const {
  const int i = CheckedPosition();
  return static_cast<std::uint8_t>(i < 0 ? 0 : i);
}

void TFVeltLists::SetItemNum(std::uint8_t v) {
  // A number past the end, such as 255, or one whose name is blank falls back to item 0, which is
  // enabled in each style.
  const int i = v < Items().size() && Items()[v]->isEnabled() ? v : 0;
  CheckItem(i);
}

QSize TFVeltLists::ShowSize() const {
  const int n = static_cast<int>(Items().size());
  const int c = Columns();
  // Areas and doctors: 61 items, 500 × 588. Medicaments: 10 items, 400 × 210.
  const int width = c == 1 ? 400 : c * 250;
  return {width, PickListHeight(c == 1 ? n : PickListRows(n, c))};
}

void TFVeltLists::showEvent(QShowEvent* e) {
  // The item count may have changed since the last showing; the resize also lays the items out
  // again.
  resize(ShowSize());
  TPickListForm::showEvent(e);
  const int i = CheckedPosition();
  // Focus goes to the checked item so that the arrow keys start from the current choice.
  if (i >= 0) Items()[static_cast<std::size_t>(i)]->setFocus();
}

}  // namespace veltrum::ui
