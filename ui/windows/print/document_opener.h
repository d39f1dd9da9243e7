#pragma once
// Opening a saved report in the desktop's program for RTF files (the word processor the clinic uses),
// behind one interface so the tests record the calls. When no program takes the file the caller tells
// the user where it was saved.
//
// The program takes seconds to start and then has the keyboard: while it starts, the window the user
// works in says so, and once it has closed that window has the keyboard again (TFocusReturn's one rule,
// whichever window asked for the file: the print preview, or the work window saving through the preview
// it never shows).
#include <QString>

class QLabel;
class QWidget;

namespace veltrum::ui {

class TDocumentOpener {
 public:
  virtual ~TDocumentOpener() = default;
  /// Asks the desktop to open the file; false when no program took it.
  virtual bool Open(const QString& file) = 0;
};

/// The desktop's handler of the file's type: none when the desktop's MIME query (xdg-mime) names no
/// program for it; else xdg-open, or without it the desktop's own opener (QDesktopServices), false when
/// there is none.
class TDesktopDocumentOpener : public TDocumentOpener {
 public:
  bool Open(const QString& file) override;
};

/// How long the note of an opening shows at most.
constexpr int kOpeningNoteMs = 60000;

/// Gives `file` to `opener` for the user in the window the user works in: that window shows `note` over
/// its lower edge until the other program has the keyboard (at most kOpeningNoteMs, and only while the
/// window stays shown), and has the keyboard again once that program has closed. False, showing nothing,
/// when no program took the file.
bool OpenForTheUser(TDocumentOpener& opener, const QString& file, const QString& note);

/// The note `window` shows while a document opens; null when it shows none.
QLabel* OpeningNoteOf(const QWidget* window);

}  // namespace veltrum::ui
