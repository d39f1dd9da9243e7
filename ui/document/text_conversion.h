#pragma once
// Texts of the core (code page 1251 bytes, day numbers) as the windows and reports show them.
#include <QDate>
#include <QLocale>
#include <QString>

#include <string>

#include "platform/codepage.h"
#include "platform/date_time.h"

namespace veltrum::ui {

inline QString FromAnsi(const std::string& s) { return QString::fromStdString(codepage::Ansi1251ToUtf8(s)); }

/// The system's short date form of a day number (the locale's).
inline QString ShortDate(TDateTime d) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  return QLocale().toString(QDate(y, m, day), QLocale::ShortFormat);
}

}  // namespace veltrum::ui
