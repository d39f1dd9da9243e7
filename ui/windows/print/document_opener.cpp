#include "ui/windows/print/document_opener.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <locale.h>

#include <algorithm>
#include <iostream>

#include "ui/windows/focus_return.h"

namespace veltrum::ui {

namespace {

constexpr int kQueryMs = 5000;
constexpr const char* kRussianLocale = "ru_RU.UTF-8";

// False only when the desktop's MIME query is there and names no program for the type: xdg-open would
// then start nothing and say nothing.
bool HandlerMayExist(const QString& file) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return true;
  QProcess p;
  p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(file).name()});
  if (!p.waitForFinished(kQueryMs)) {
    p.kill();
    p.waitForFinished();
    return true;
  }
  return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

QProcessEnvironment RussianProgramEnvironment(QProcessEnvironment own) {
  if (const QString all = own.value(QStringLiteral("LC_ALL")); !all.isEmpty()) {
    // LC_ALL stood for every category: LANG carries it on, the categories named beside it played no part.
    for (const QString& name : own.keys())
      if (name.startsWith(QLatin1String("LC_"))) own.remove(name);
    own.insert(QStringLiteral("LANG"), all);
  }
  own.remove(QStringLiteral("LC_ALL"));
  own.insert(QStringLiteral("LC_MESSAGES"), QLatin1String(kRussianLocale));
  own.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
  return own;
}

bool RussianLocaleInstalled() {
  const locale_t russian = newlocale(LC_ALL_MASK, kRussianLocale, static_cast<locale_t>(0));
  if (russian == static_cast<locale_t>(0)) return false;
  freelocale(russian);
  return true;
}

// xdg-open itself when it is there (the windowing layer may have no opener of its own); else whatever
// the desktop offers.
bool TDesktopDocumentOpener::Open(const QString& file) {
  if (!HandlerMayExist(file)) return false;
  const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!open.isEmpty()) {
    QProcess launcher;
    launcher.setProgram(open);
    launcher.setArguments({file});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (RussianLocaleInstalled())
      environment = RussianProgramEnvironment(environment);
    else
      std::cerr << "Нет русской локали " << kRussianLocale << " (scripts/install-deps.sh): текстовый редактор на английском\n";
    launcher.setProcessEnvironment(environment);
    return launcher.startDetached();
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace veltrum::ui

namespace veltrum::ui {

namespace {

constexpr int kNoteMargin = 16;
constexpr int kNoteWidth = 520;

// The note: a child of the window over its lower edge, in front of its other widgets, placed again when
// the window changes its size; it ends when the window is hidden (the note of an earlier showing never
// shows again) or after kOpeningNoteMs.
class TOpeningNote : public QLabel {
 public:
  TOpeningNote(QWidget* window, const QString& text) : QLabel(text, window) {
    setObjectName(QStringLiteral("OpeningNote"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(8);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    p.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    setPalette(p);
    setAutoFillBackground(true);
    window->installEventFilter(this);
    QTimer::singleShot(kOpeningNoteMs, this, [this] { End(); });
    Place();
    show();
    raise();
  }

  void End() {
    hide();
    deleteLater();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) Place();
    if (e->type() == QEvent::Hide) End();
    return false;
  }

 private:
  void Place() {
    const QWidget* w = parentWidget();
    const int width = std::max(0, std::min(kNoteWidth, w->width() - 2 * kNoteMargin));
    const int height = heightForWidth(width);
    setGeometry((w->width() - width) / 2, std::max(0, w->height() - height - kNoteMargin), width, height);
  }
};

TOpeningNote* NoteOf(const QWidget* window) {
  if (window == nullptr) return nullptr;
  for (QObject* child : window->children())
    if (auto* note = dynamic_cast<TOpeningNote*>(child); note != nullptr && !note->isHidden()) return note;
  return nullptr;
}

}  // namespace

// The window is taken before the program starts: that is the window the user asked from.
bool OpenForTheUser(TDocumentOpener& opener, const QString& file, const QString& note) {
  TFocusReturn back = TFocusReturn::OfWorkingWindow();
  if (!opener.Open(file)) return false;
  QWidget* window = back.Window();
  if (window == nullptr) return true;
  if (TOpeningNote* earlier = NoteOf(window)) earlier->End();
  QPointer<TOpeningNote> shown = new TOpeningNote(window, note);
  back.RestoreWhenReleased([shown] {
    if (shown) shown->End();
  });
  return true;
}

QLabel* OpeningNoteOf(const QWidget* window) { return NoteOf(window); }

}  // namespace veltrum::ui
