/*
 * Shows the module check report in a window fitted to its size. Rebuild takes the measurements
 * from the shared Startup() record, builds the document and renders it into the text view;
 * ShowReport then measures the rendered text, resizes, centres and shows the window. That order
 * matters, since the size is known only after rendering.
 */
#include "ui/windows/service/module_check_window.h"

#include <QPalette>
#include <QTextDocument>

#include <cmath>
#include <QVBoxLayout>

#include "archive/glob.h"
#include "ui/document/qt_document.h"
#include "ui/windows/service/module_check_report.h"

namespace veltrum::ui {

TFRealPov::TFRealPov(QWidget* parent) : Form(parent), rvProtocol(new QTextEdit(this)) {
  setWindowTitle(QStringLiteral("Проверка КМ"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  rvProtocol->setReadOnly(true);
  rvProtocol->setFrameShape(QFrame::NoFrame);
  rvProtocol->setLineWrapMode(QTextEdit::NoWrap);
  rvProtocol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the window takes the report's size
  rvProtocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = rvProtocol->palette();
  // The view's own background matches the sheet, so the margin around the rendered report does not
  // stand out.
  pal.setColor(QPalette::Base, ModuleCheckStyleSheet().background);
  rvProtocol->setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rvProtocol);
  resize(410, 240);
}

void TFRealPov::Rebuild(bool simulated) {
  report_ = BuildModuleCheckReport(Startup().QORResults, simulated, QLocale());
  RenderToQTextDocument(report_, ModuleCheckStyleSheet(), *rvProtocol->document());
}

void TFRealPov::ShowReport(bool simulated) {
  Rebuild(simulated);
  // The window takes the report's size (the table does not wrap).
  const QSizeF doc = rvProtocol->document()->size();
  // Both frame sides plus 12 spare pixels: with no frame, a 400.2 x 230 document gives a 413 x 242
  // window.
  const int frame = 2 * rvProtocol->frameWidth() + 12;
  resize(static_cast<int>(std::ceil(doc.width())) + frame, static_cast<int>(std::ceil(doc.height())) + frame);
  CentreOnScreen();
  ShowNonModalOver(Owner);
}

void TFRealPov::CloseReport() { CloseWith(QDialog::Rejected); }

}  // namespace veltrum::ui
