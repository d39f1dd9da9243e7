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

/// The main menu until it is built: one button per work mode and " 0. Выход".
class TFMainMenuPlaceholder : public TPlaceholderWindow<TMainMenuWindow> {
 public:
  TFMainMenuPlaceholder();
  void FocusCatalogButton() override;

  std::array<QPushButton*, kWorkModeCount> ModeButtons{};
  QPushButton* BtnExit = nullptr;
  std::function<void(TVeltrumWorkMode)> OnModeChosen;
  std::function<void()> OnExit;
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

  TCatalogArr Cat;
  std::int32_t _PacientNum = 0;
};

/// The ECG work window until it is built: the analysis is the installed one (services::Processing),
/// the protocol texts are the items of the stream read as our RTF; statistics are not kept yet.
class TFECGWorkPlaceholder : public TPlaceholderWindow<TECGWorkWindow> {
 public:
  TFECGWorkPlaceholder();
  void Processing() override;
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>& stream) override;
};

/// A cardiograph import until it is built: no device is connected.
class TFOrlixPlaceholder : public TPlaceholderWindow<TOrlixWindow> {
 public:
  explicit TFOrlixPlaceholder(const QString& windowName);
  TOrlixStatus OrlixStatus() override { return TOrlixStatus::NotConnected; }
};

}  // namespace veltrum::ui
