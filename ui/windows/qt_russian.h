#pragma once
// Qt's own Russian for the standard dialogs, buttons and context menus Qt draws itself (the colour and
// folder choosers, a text field's menu), from Qt's translations folder (the Debian package
// qt6-translations-l10n). The program's own texts are written in Russian and are not translated.
#include <QCoreApplication>

namespace veltrum::ui {

/// Installs Qt's Russian translation into `app` once (it lives as long as `app`; a second call finds it).
/// False, with one line on stderr, when the translation is not installed: Qt's dialogs then stay English.
bool InstallQtRussian(QCoreApplication& app);

}  // namespace veltrum::ui
