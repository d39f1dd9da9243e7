#pragma once
// Opening a saved report in the desktop's program for RTF files (the word processor the clinic uses),
// behind one interface so the tests record the calls. Nothing is told when no program opens it.
#include <QString>

namespace veltrum::ui {

class TDocumentOpener {
 public:
  virtual ~TDocumentOpener() = default;
  /// Asks the desktop to open the file; false when no program took it.
  virtual bool Open(const QString& file) = 0;
};

/// QDesktopServices::openUrl on the file.
class TDesktopDocumentOpener : public TDocumentOpener {
 public:
  bool Open(const QString& file) override;
};

}  // namespace veltrum::ui
