#include "ui/windows/program/placeholder_form.h"

#include <QFont>
#include <QLabel>

#include "ui/document/style_sheet.h"

namespace veltrum::ui {

TFPlaceholder::TFPlaceholder(const QString& windowName, bool workModeWindow, bool closeButton)
    : name_(windowName), body_(new QVBoxLayout) {
  setObjectName(windowName);
  setWindowTitle(windowName);
  if (workModeWindow) setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  auto* title = new QLabel(windowName, this);
  QFont f = title->font();
  f.setPointSize(16);
  f.setBold(true);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  auto* note = new QLabel(QStringLiteral("Окно пока не построено."), this);
  note->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(note);
  // body_ is created without a parent; adding it here hands its ownership to the window's layout.
  layout->addLayout(body_);
  if (closeButton) {
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setAutoDefault(false);
    connect(BtnClose, &QPushButton::clicked, this, [this] { ClosePressed(); });
    layout->addWidget(BtnClose, 0, Qt::AlignCenter);
  }
  layout->addStretch();
}

void TFPlaceholder::Place(const TPlacement& p) { setGeometry(p.Left, p.Top, p.Width, p.Height); }

void TFPlaceholder::ClosePressed() {
  // Without an owner's handler the window closes itself, so the button works in every case.
  if (InModalRun() || !OnClosePressed) {
    CloseWith(QDialog::Rejected);
    return;
  }
  OnClosePressed();
  // The handler may already have closed this window, so it is closed here only if still visible.
  if (isVisible()) CloseWith(QDialog::Rejected);
}

TFKatalogPlaceholder::TFKatalogPlaceholder(TVeltrumECG_DB& db)
    : TPlaceholderWindow<TCatalogWindow>(QStringLiteral("TFKatalog"), true) {
  // The last number and the path are set before the catalogue is made active.
  Cat.SetDBLastNum(db.LastNum().Num());
  Cat.SetDBPath(db.DBPath());
  Cat.SetActive(true);
}

TFOrlixPlaceholder::TFOrlixPlaceholder(const QString& windowName)
    : TPlaceholderWindow<TOrlixWindow>(windowName, true) {}

}  // namespace veltrum::ui
