#include "ui/windows/qt_russian.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

namespace veltrum::ui {
namespace {

constexpr const char* kTranslatorName = "veltrum-qt-russian";

}  // namespace

bool InstallQtRussian(QCoreApplication& app) {
  if (app.findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr) return true;
  auto* translator = new QTranslator(&app);
  translator->setObjectName(QLatin1String(kTranslatorName));
  // Everything the program uses of Qt is in qtbase (widgets, printing).
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    std::cerr << "Нет русского перевода Qt в " << folder.toStdString()
              << " (пакет qt6-translations-l10n): стандартные окна Qt на английском\n";
    return false;
  }
  return true;
}

}  // namespace veltrum::ui
