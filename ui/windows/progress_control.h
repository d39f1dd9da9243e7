#pragma once
// The stay-on-top progress window of long runs over the archive (start-up file creation, the compare
// batch, the statistics rebuild): a count label at the top and a smooth bar under it.
#include <QLabel>
#include <QProgressBar>
#include <QString>

#include <memory>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/form.h"

namespace veltrum::ui {

class TFProgressControl : public Form {
  Q_OBJECT

 public:
  explicit TFProgressControl(QWidget* parent = nullptr);

  QLabel* LblCount;
  QProgressBar* ProgressBar;

  /// Shown centred on the screen.
  void ShowCentred();

 protected:
  /// Whenever it paints it comes to the front, so other windows never hide it.
  void paintEvent(QPaintEvent* e) override;
};

/// The count label of the start-up file creation: k × 100 div dbSize, then "%".
QString PercentText(int k, int dbSize);

/// The start-up's feedback while it writes a file record by record: a progress window for each file
/// (held in `window` while it is shown), its bar running from 1 to DBSize, the label in per cent, the
/// hourglass cursor, and the pending events let through at every record so that the window paints.
FileCreationProgress ProgressWindowFeedback(std::unique_ptr<TFProgressControl>& window);

}  // namespace veltrum::ui
