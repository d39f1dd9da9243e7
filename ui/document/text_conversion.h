#pragma once
// Texts of the core (code page 1251 bytes, day numbers) as the windows and reports show them.
#include <QString>

#include <string>

#include "platform/codepage.h"
#include "platform/date_time.h"

namespace veltrum::ui {

inline QString FromAnsi(const std::string& s) { return QString::fromStdString(codepage::Ansi1251ToUtf8(s)); }

/// The system's short date form of a day number, "dd.mm.yyyy" whatever the locale: the one formatter
/// (FormatShortDate) the core uses too, so the trace, the pages and the reports show one form.
inline QString ShortDate(TDateTime d) { return QString::fromStdString(FormatShortDate(d)); }

}  // namespace veltrum::ui
