#pragma once
// Programs the ui tests read their output with (poppler's pdfinfo, pdftotext, pdftoppm, pdfimages;
// LibreOffice), and the scratch folder of a test.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace veltrum::ui::testing {

struct ProgramRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

/// Runs a program (found on PATH) and waits for it, at most timeoutMs.
ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000);
/// True when the program is on PATH.
bool HaveProgram(const QString& program);

/// A scratch folder, kept for inspection when VELTRUM_KEEP_TEST_FILES is set (its path is printed).
class Scratch {
 public:
  Scratch();
  QString File(const QString& name) const { return dir_.filePath(name); }
  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

/// The text of pages first..last of a PDF (pdftotext, UTF-8, layout kept).
QString PdfText(const QString& pdf, int first, int last);
/// pdfinfo's "Key: value" lines of a PDF, with the sizes of pages 1..lastPage.
QString PdfInfo(const QString& pdf, int lastPage = 1);
/// Page `page` of a PDF rendered by pdftoppm at `dpi` into `stem`.png (in grey levels, `stem`.pgm, when
/// `grey`: a third of the time); a null image when it could not be.
QImage PdfPage(const QString& pdf, int page, int dpi, const QString& stem, bool grey = false);

}  // namespace veltrum::ui::testing
