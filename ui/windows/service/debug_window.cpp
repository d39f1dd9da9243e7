/*
 * Shows the debug log's lines in a text pane that the log itself drives. The window attaches to
 * the log at the end of its construction and detaches in its destructor; its public calls go to
 * the log, which writes back through Append and Clear, so code here that called those two directly
 * would pass by the log's conditions.
 */
#include "ui/windows/service/debug_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/document/text_conversion.h"

namespace veltrum::ui {

TFDebug::TFDebug(TDebugLog& log, QWidget* parent) : Form(parent), mmo(new QTextEdit(this)), log_(log) {
  setObjectName(QStringLiteral("FDebug"));
  setWindowTitle(QStringLiteral("Debug"));
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  mmo->setReadOnly(true);
  mmo->setFrameShape(QFrame::NoFrame);
  mmo->setLineWrapMode(QTextEdit::NoWrap);
  mmo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette pal = mmo->palette();
  pal.setColor(QPalette::Base, QColor(0, 64, 128));
  pal.setColor(QPalette::Text, QColor(0, 255, 255));
  mmo->setPalette(pal);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(11);
  mmo->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mmo);
  // Without a primary screen the window keeps its default geometry.
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const DebugWindowRect r = DebugWindowPlacement(s->geometry().width(), s->geometry().height());
    setGeometry(r.left, r.top, r.width, r.height);
  }
  // Comes last because the log may call Clear at once, which needs mmo to exist.
  log_.AttachPane(this);
}

// The log is used here, so it must outlive the window.
TFDebug::~TFDebug() { log_.DetachPane(this); }

// QTextEdit::append would put a line after an empty first one into the same paragraph.
void TFDebug::Append(const std::string& line) {
  QTextCursor c(mmo->document());
  c.movePosition(QTextCursor::End);
  if (!empty_) c.insertBlock();
  c.insertText(FromAnsi(line));
  empty_ = false;
  // Keeps the newest line in view.
  mmo->verticalScrollBar()->setValue(mmo->verticalScrollBar()->maximum());
}

void TFDebug::Clear() {
  mmo->clear();
  empty_ = true;
}

}  // namespace veltrum::ui
