#include "ui/windows/program/placeholder_form.h"

#include <QFont>
#include <QLabel>

#include "archive/services.h"
#include "platform/codepage.h"
#include "ui/document/rtf_reader.h"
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
  if (InModalRun() || !OnClosePressed) {
    CloseWith(QDialog::Rejected);
    return;
  }
  OnClosePressed();
  if (isVisible()) CloseWith(QDialog::Rejected);
}

TFMainMenuPlaceholder::TFMainMenuPlaceholder()
    : TPlaceholderWindow<TMainMenuWindow>(QStringLiteral("TFMainMenu"), true, false) {
  for (int i = 0; i < kWorkModeCount; ++i) {
    const auto mode = static_cast<TVeltrumWorkMode>(i);
    auto* b = new QPushButton(QStringLiteral("Режим %1: %2").arg(i).arg(QLatin1String(WorkModeName(mode))), this);
    b->setObjectName(QLatin1String(WorkModeName(mode)));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, mode] {
      if (OnModeChosen) OnModeChosen(mode);
    });
    Body()->addWidget(b);
    ModeButtons[static_cast<std::size_t>(i)] = b;
  }
  BtnExit = new QPushButton(QStringLiteral(" 0. Выход"), this);
  BtnExit->setAutoDefault(false);
  connect(BtnExit, &QPushButton::clicked, this, [this] {
    if (OnExit) OnExit();
  });
  Body()->addSpacing(20);
  Body()->addWidget(BtnExit);
}

void TFMainMenuPlaceholder::FocusCatalogButton() { ModeButtons[vwmCatalog]->setFocus(); }

TFKatalogPlaceholder::TFKatalogPlaceholder(TVeltrumECG_DB& db)
    : TPlaceholderWindow<TCatalogWindow>(QStringLiteral("TFKatalog"), true) {
  Cat.SetDBLastNum(db.LastNum().Num());
  Cat.SetDBPath(db.DBPath());
  Cat.SetActive(true);
}

TFECGWorkPlaceholder::TFECGWorkPlaceholder()
    : TPlaceholderWindow<TECGWorkWindow>(QStringLiteral("TFECGWork"), true) {}

void TFECGWorkPlaceholder::Processing() { services::Processing(); }

std::vector<std::string> TFECGWorkPlaceholder::ProtocolItemTexts(const std::vector<std::uint8_t>& stream) {
  const std::string_view bytes(reinterpret_cast<const char*>(stream.data()), stream.size());
  std::vector<std::string> lines;
  for (const QString& t : ReadRtf(bytes, WorkStyleSheet()).document.ItemTexts())
    lines.push_back(codepage::Utf8ToAnsi1251(t.toStdString()));
  return lines;
}

TFOrlixPlaceholder::TFOrlixPlaceholder(const QString& windowName)
    : TPlaceholderWindow<TOrlixWindow>(windowName, true) {}

}  // namespace veltrum::ui
