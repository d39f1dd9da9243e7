#pragma once
// Windows of later work, here as placeholders: each shows its name and "Окно пока не построено.".
// Its "Закрыть" button ends a modal run of it, or else switches the workstation to the main menu
// (OnClosePressed). The work-mode windows implement their interfaces for the switch; what needs a window
// not built yet answers as a window without a device or data would.
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <array>
#include <functional>

#include "archive/catalog_arr.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/form.h"
#include "ui/windows/program/work_windows.h"

namespace veltrum::ui {

class TFPlaceholder : public Form {
  Q_OBJECT

 public:
  /// A work-mode window is borderless (it is placed by the switch); a dialog keeps its border.
  TFPlaceholder(const QString& windowName, bool workModeWindow, bool closeButton = true);

  const QString& WindowName() const { return name_; }
  /// Not in a modal run: what "Закрыть" does (the owner switches to the main menu).
  std::function<void()> OnClosePressed;

  QPushButton* BtnClose = nullptr;

 protected:
  void Place(const TPlacement& p);
  void ClosePressed();
  QVBoxLayout* Body() const { return body_; }

 private:
  QString name_;
  QVBoxLayout* body_;
};

/// A placeholder that is also the window interface I of the switch.
template <class I>
class TPlaceholderWindow : public TFPlaceholder, public I {
 public:
  using TFPlaceholder::TFPlaceholder;
  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override {
    Place(p);
    ShowNonModal();
  }
  int ShowModalAt(const TPlacement& p) override {
    Place(p);
    return ShowModal();
  }
};

/// The archive window until it is built: its catalogue is the real one of the archive, so the switch
/// sees an empty archive as empty.
class TFKatalogPlaceholder : public TPlaceholderWindow<TCatalogWindow> {
 public:
  explicit TFKatalogPlaceholder(TVeltrumECG_DB& db);
  int ActualListSize() const override { return Cat.ActualListSize(); }
  void SetDinMode(bool on) override { Cat.SetDinMode(on); }
  void SetPacientNum(std::int32_t n) override { _PacientNum = n; }
  void LoadOnePacientRec(std::int32_t n) override { Cat.LoadOnePacientRec(n); }
  std::int32_t PacientNum() const override { return _PacientNum; }
  int SelectedRow() const override { return -1; }
  int RowCount() const override { return Cat.ActualListSize(); }
  std::int32_t RowNumber(int row) const override { return Cat.GetRecIndex(row) + 1; }
  void SelectRow(int) override {}

  TCatalogArr Cat;
  std::int32_t _PacientNum = 0;
};

/// A cardiograph import until it is built: no device is connected.
class TFOrlixPlaceholder : public TPlaceholderWindow<TOrlixWindow> {
 public:
  explicit TFOrlixPlaceholder(const QString& windowName);
  TOrlixStatus OrlixStatus() override { return TOrlixStatus::NotConnected; }
};

}  // namespace veltrum::ui
