#pragma once
// The about box: the supplier's information, an RTF text of the program's own resources, in a borderless
// rich-text box above a "Закрыть" button (also Esc).
#include <QPushButton>
#include <QTextEdit>

#include "ui/windows/form.h"

namespace veltrum::ui {

class TFAbout : public Form {
  Q_OBJECT

 public:
  explicit TFAbout(QWidget* parent = nullptr);
  /// Shown modally, centred on the screen.
  int ShowCentredModal();

  QTextEdit* RichView;
  QPushButton* BtnClose;
};

}  // namespace veltrum::ui
