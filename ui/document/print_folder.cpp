/*
 * Reads the print folder from the environment and finds a free numbered name in it.
 */
#include "ui/document/print_folder.h"

#include <QDir>
#include <QFileInfo>

namespace veltrum::ui {

QString PrintFolder() { return qEnvironmentVariable(kPrintFolderVariable); }

QString NextPrintFile(const QString& folder) {
  const QDir dir(folder);
  // Nothing is reserved: the name stays free until a file is created.
  for (int n = 1;; ++n) {
    const QString name = dir.filePath(QStringLiteral("print-%1.pdf").arg(n, 3, 10, QLatin1Char('0')));
    if (!QFileInfo::exists(name)) return name;
  }
}

}  // namespace veltrum::ui
