#pragma once
// Opening a saved report in the desktop's program for RTF files (the word processor the clinic uses),
// behind one interface so the tests record the calls. When no program takes the file the caller tells
// the user where it was saved.
#include <QString>

namespace veltrum::ui {

class TDocumentOpener {
 public:
  virtual ~TDocumentOpener() = default;
  /// Asks the desktop to open the file; false when no program took it.
  virtual bool Open(const QString& file) = 0;
};

/// The desktop's handler of the file's type: none when the desktop's MIME query (xdg-mime) names no
/// program for it; else xdg-open, or without it the desktop's own opener (QDesktopServices), false when
/// there is none.
class TDesktopDocumentOpener : public TDocumentOpener {
 public:
  bool Open(const QString& file) override;
};

}  // namespace veltrum::ui
