#include "ui/windows/qt_russian.h"

#include <QDateEdit>
#include <QLibraryInfo>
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
  if (!translator->load(RussianLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    std::cerr << "Нет русского перевода Qt в " << folder.toStdString()
              << " (пакет qt6-translations-l10n): стандартные окна Qt на английском\n";
    return false;
  }
  return true;
}

QLocale RussianLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

// The calendar pop-up takes its editor's locale, whenever it is made.
void UseRussianCalendar(QDateEdit& edit) { edit.setLocale(RussianLocale()); }

}  // namespace veltrum::ui
