#include "ui/windows/print/document_opener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <locale.h>
#include <iostream>

namespace veltrum::ui {

namespace {

constexpr int kQueryMs = 5000;
constexpr const char* kRussianLocale = "ru_RU.UTF-8";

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

QProcessEnvironment RussianProgramEnvironment(QProcessEnvironment own) {
  if (const QString all = own.value(QStringLiteral("LC_ALL")); !all.isEmpty()) {
    // LC_ALL stood for every category: LANG carries it on, the categories named beside it played no part.
    for (const QString& name : own.keys())
      if (name.startsWith(QLatin1String("LC_"))) own.remove(name);
    own.insert(QStringLiteral("LANG"), all);
  }
  own.remove(QStringLiteral("LC_ALL"));
  own.insert(QStringLiteral("LC_MESSAGES"), QLatin1String(kRussianLocale));
  own.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
  return own;
}

bool RussianLocaleInstalled() {
  const locale_t russian = newlocale(LC_ALL_MASK, kRussianLocale, static_cast<locale_t>(0));
  if (russian == static_cast<locale_t>(0)) return false;
  freelocale(russian);
  return true;
}

// xdg-open itself when it is there (the windowing layer may have no opener of its own); else whatever
// the desktop offers.
bool TDesktopDocumentOpener::Open(const QString& file) {
  if (!HandlerMayExist(file)) return false;
  const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!open.isEmpty()) {
    QProcess launcher;
    launcher.setProgram(open);
    launcher.setArguments({file});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (RussianLocaleInstalled())
      environment = RussianProgramEnvironment(environment);
    else
      std::cerr << "Нет русской локали " << kRussianLocale << " (scripts/install-deps.sh): текстовый редактор на английском\n";
    launcher.setProcessEnvironment(environment);
    return launcher.startDetached();
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace veltrum::ui
