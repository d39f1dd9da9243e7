#pragma once
// Opening a saved report in the desktop's program for RTF files (the word processor the clinic uses),
// behind one interface so the tests record the calls. When no program takes the file the caller tells
// the user where it was saved.
#include <QProcessEnvironment>
#include <QString>

namespace veltrum::ui {

class TDocumentOpener {
 public:
  virtual ~TDocumentOpener() = default;
  /// Asks the desktop to open the file; false when no program took it.
  virtual bool Open(const QString& file) = 0;
};

/// The environment of a program the workstation starts for the user (the word processor): `own` with
/// Russian as the language of its menus and dialogs, whatever the machine's locale. Only the messages'
/// category is Russian (LC_MESSAGES, and LANGUAGE, which goes before it); every other category keeps its
/// value, so file names and characters read as before where no Russian locale is generated. An LC_ALL,
/// which would override the messages, is handed on through LANG.
QProcessEnvironment RussianProgramEnvironment(QProcessEnvironment own);

/// The desktop's handler of the file's type: none when the desktop's MIME query (xdg-mime) names no
/// program for it; else xdg-open, started with the Russian environment above (the workstation's own
/// locale is left alone), or without it the desktop's own opener (QDesktopServices), false when there is
/// none.
class TDesktopDocumentOpener : public TDocumentOpener {
 public:
  bool Open(const QString& file) override;
};

}  // namespace veltrum::ui
