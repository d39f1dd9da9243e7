#include "ui/windows/print/document_opener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace veltrum::ui {

namespace {

constexpr int kQueryMs = 5000;

// False only when the desktop's MIME query is there and names no program for the type: xdg-open would
// then start nothing and say nothing.
bool HandlerMayExist(const QString& file) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return true;
  QProcess p;
  p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(file).name()});
  if (!p.waitForFinished(kQueryMs)) {
    p.kill();
    p.waitForFinished();
    return true;
  }
  return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

// xdg-open itself when it is there (the windowing layer may have no opener of its own); else whatever
// the desktop offers.
bool TDesktopDocumentOpener::Open(const QString& file) {
  if (!HandlerMayExist(file)) return false;
  const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!open.isEmpty()) return QProcess::startDetached(open, {file});
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace veltrum::ui
