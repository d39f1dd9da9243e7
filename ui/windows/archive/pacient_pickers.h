#pragma once
// How the patient-data frame fills a field from a reference list: the picker shows the list modally
// with the current item and gives the item chosen on OK, or nothing after Cancel. The program's picker
// runs the pick lists (TFVeltLists, TFDgnSelector); tests script the interface.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace veltrum::ui {

class TFVeltLists;
class TFDgnSelector;

class TPacientPickers {
 public:
  virtual ~TPacientPickers() = default;
  /// An area or a doctor: the position 0..60 chosen, from the current position.
  virtual std::optional<int> PickArea(QWidget& frame, int current) = 0;
  virtual std::optional<int> PickDoctor(QWidget& frame, int current) = 0;
  /// A medicament code 0..9 from the current code.
  virtual std::optional<int> PickMedicament(QWidget& frame, int current) = 0;
  /// A diagnosis code from the current code, in a selector captioned `caption`.
  virtual std::optional<int> PickDiagnosis(QWidget& frame, const QString& caption, int current) = 0;
};

/// The pick lists, placed just right of the frame at its top and moved up when they would leave the
/// screen.
class TListPickers : public TPacientPickers {
 public:
  TListPickers(TFVeltLists& lists, TFDgnSelector& dgnSelector) : lists_(lists), dgn_(dgnSelector) {}
  std::optional<int> PickArea(QWidget& frame, int current) override;
  std::optional<int> PickDoctor(QWidget& frame, int current) override;
  std::optional<int> PickMedicament(QWidget& frame, int current) override;
  std::optional<int> PickDiagnosis(QWidget& frame, const QString& caption, int current) override;

 private:
  std::optional<int> PickFromList(QWidget& frame, int style, int current);

  TFVeltLists& lists_;
  TFDgnSelector& dgn_;
};

/// Where a pick list of `size` goes beside the frame: right of it at its top, moved up so that its
/// bottom stays on the screen's work area (never above the top of it).
QPoint PickListPlace(const QRect& frameOnScreen, const QSize& size, const QRect& screen);

}  // namespace veltrum::ui
