/*
 * Runs outside programs as child processes and hands their output to the ui tests. The PDF helpers
 * all go through RunProgram: PdfText and PdfInfo decode what it captured from standard output,
 * while PdfPage reads the image file pdftoppm leaves on disk. They don't look at the exit code, so
 * a failed run shows up as missing text or a null image.
 */
#include "external_programs.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace veltrum::ui::testing {

ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs) {
  ProgramRun r;
  QProcess p;
  p.start(program, args);
  // A program that can't be started leaves the defaults: exit code -1 and no output.
  if (!p.waitForStarted(10000)) return r;
  // The child sees end of file on its standard input, so one that reads it doesn't hang until the
  // timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // After a crash exitCode() means nothing, so -1 stands for it.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

bool HaveProgram(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

Scratch::Scratch() {
  if (!qEnvironmentVariableIsEmpty("VELTRUM_KEEP_TEST_FILES")) {
    dir_.setAutoRemove(false);
    std::fprintf(stderr, "test files kept in %s\n", qPrintable(dir_.path()));
  }
}

QString PdfText(const QString& pdf, int first, int last) {
  const ProgramRun r = RunProgram(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last),
                                   QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                   QStringLiteral("-")});
  return QString::fromUtf8(r.out);
}

QString PdfInfo(const QString& pdf, int lastPage) {
  const ProgramRun r = RunProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                              QString::number(lastPage), pdf});
  return QString::fromUtf8(r.out);
}

QImage PdfPage(const QString& pdf, int page, int dpi, const QString& stem, bool grey) {
  // With -singlefile pdftoppm adds no page number to the name, so the file is exactly stem plus
  // its extension.
  RunProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-r"), QString::number(dpi),
                                          grey ? QStringLiteral("-gray") : QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, stem});
  return QImage(stem + (grey ? QStringLiteral(".pgm") : QStringLiteral(".png")));
}

}  // namespace veltrum::ui::testing
