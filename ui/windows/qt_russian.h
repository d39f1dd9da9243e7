#pragma once
// Qt's own Russian for the standard dialogs, buttons and context menus Qt draws itself (the colour and
// folder choosers, a text field's menu), from Qt's translations folder (the Debian package
// qt6-translations-l10n). The program's own texts are written in Russian and are not translated.
// Qt's translation holds no month or day names: those come from the locale a date editor is given.
#include <QCoreApplication>
#include <QLocale>

class QDateEdit;

namespace veltrum::ui {

/// Installs Qt's Russian translation into `app` once (it lives as long as `app`; a second call finds it).
/// False, with one line on stderr, when the translation is not installed: Qt's dialogs then stay English.
bool InstallQtRussian(QCoreApplication& app);

/// Russian as spoken in Russia: month and day names, the week from Monday.
QLocale RussianLocale();

/// Gives a date editor, and with it its calendar pop-up, the Russian month and day names and the week
/// from Monday. Only the editor changes: the program's default locale, and with it every number the
/// windows and reports format, stays as it is; the editor's own display format is kept.
void UseRussianCalendar(QDateEdit& edit);

}  // namespace veltrum::ui
