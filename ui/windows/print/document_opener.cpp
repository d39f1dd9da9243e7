#include "ui/windows/print/document_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace veltrum::ui {

bool TDesktopDocumentOpener::Open(const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

}  // namespace veltrum::ui
