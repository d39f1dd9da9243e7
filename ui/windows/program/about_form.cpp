/*
 * Fills a read-only text box from an RTF resource and puts a close button under it. The
 * constructor does this once: the bytes are parsed into a document with its style sheet, then
 * rendered into the QTextDocument that the box owns. If the resource does not open, the box stays
 * empty and the window is still built.
 */
#include "ui/windows/program/about_form.h"

#include <QFile>
#include <QVBoxLayout>

#include "ui/document/qt_document.h"
#include "ui/document/rtf_reader.h"
#include "ui/document/style_sheet.h"
#include "ui/resources/ui_resources.h"

namespace veltrum::ui {

TFAbout::TFAbout(QWidget* parent) : Form(parent), RichView(new QTextEdit(this)), BtnClose(new QPushButton(this)) {
  setWindowTitle(QStringLiteral("Информация о предприятии"));
  InitResources();
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  RichView->setReadOnly(true);
  RichView->setFrameShape(QFrame::NoFrame);
  QFile info(QStringLiteral(":/veltrum/INFO"));
  if (info.open(QIODevice::ReadOnly)) {
    // The text keeps its own fonts and sizes: each look it uses becomes a style of its sheet.
    const QByteArray rtf = info.readAll();
    // The string view only points into rtf, so the byte array has to live until the parse is done.
    const RtfReadResult text = ReadRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())),
                                       PrintStyleSheet(), RtfLooks::Own);
    RenderToQTextDocument(text.document, text.sheet, *RichView->document());
  }
  BtnClose->setText(QStringLiteral("Закрыть"));
  connect(BtnClose, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Accepted); });
  auto* layout = new QVBoxLayout(this);
  // The stretch of 1 gives spare height to the text; the button keeps its own.
  layout->addWidget(RichView, 1);
  layout->addWidget(BtnClose, 0, Qt::AlignCenter);
  resize(520, 300);
}

int TFAbout::ShowCentredModal() {
  CentreOnScreen();
  return ShowModal();
}

}  // namespace veltrum::ui
