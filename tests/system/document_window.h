#pragma once
// The word processor's window of a saved report on the test's X server: found by the file's name in its
// title (xwininfo lists the windows, xprop reads their names), and the programs that opened the file (the
// launcher, the word processor) ended by their process ids once seen.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>
#include <sys/types.h>

#include <vector>

namespace veltrum::system_test {

// xprop writes a title in the locale's characters: UTF-8 whatever the test's locale.
inline QString RunX(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

/// True when a window of the word processor is on the screen with `file`'s name in its title.
inline bool WriterWindowShows(const QString& file) {
  const QString name = QFileInfo(file).fileName();
  static const QRegularExpression id(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"libreoffice\" "));
  for (const QString& line : RunX(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split('\n'))
    if (const QRegularExpressionMatch m = id.match(line); m.hasMatch() &&
        RunX(QStringLiteral("xprop"), {QStringLiteral("-id"), m.captured(1), QStringLiteral("WM_NAME")}).contains(name))
      return true;
  return false;
}

/// The processes whose command line names `file`. A process that ends while it is read (other test
/// programs come and go beside) is passed over: its command line reads as an error, not a throw.
inline std::vector<pid_t> ProgramsOpening(const QString& file) {
  std::vector<pid_t> found;
  const QByteArray wanted = file.toUtf8();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted)) found.push_back(pid);
  }
  return found;
}

/// Ends the processes that opened `file`: asked to end, then killed after `ms`.
inline void EndProgramsOpening(const QString& file, int ms = 10000) {
  for (const pid_t pid : ProgramsOpening(file)) ::kill(pid, SIGTERM);
  if (!QTest::qWaitFor([&] { return ProgramsOpening(file).empty(); }, ms))
    for (const pid_t pid : ProgramsOpening(file)) ::kill(pid, SIGKILL);
}

}  // namespace veltrum::system_test
