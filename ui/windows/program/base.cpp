/*
 * Builds the caption strip and ties its events to the work object that runs the program. The
 * constructor lays out the strip, hands over the screen size and callbacks, then runs the
 * start-up; the first show queues FormShow, which picks the first work mode. Requests to end, from
 * the button or from the work object, go through close() and so through closeEvent, where
 * CloseQuery can refuse them. The about box and the two focus windows are set later, so their
 * pointers are tested before use.
 */
#include "ui/windows/program/base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

#include <memory>

#include "archive/glob.h"
#include "platform/codepage.h"
#include "ui/windows/program/about_form.h"
#include "ui/document/font_table.h"
#include "ui/windows/progress_control.h"
#include "ui/resources/ui_resources.h"

namespace veltrum::ui {
namespace {

// "0" in Webdings: the minimise sign, drawn by our own code.
class MinimiseButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QToolButton::paintEvent(e);
    QPainter p(this);
    // The sign is painted by hand, so the greyed look of a disabled button has to be chosen here
    // too.
    const QColor c = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
    DrawMinimiseSign(p, QRectF(rect()).adjusted(4, 4, -4, -4), c);
  }
};

TScreenArea ScreenArea() {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return {};
  // The width is the full screen's, but the height leaves out what the desktop reserves, such as a
  // taskbar.
  return {s->geometry().width(), s->availableGeometry().height()};
}

}  // namespace

// Five past nine and seven seconds gives "9:05:07".
QString ClockText(const QTime& t) { return t.toString(QStringLiteral("H:mm:ss")); }

TFBase::TFBase(const std::string& programDir, const std::vector<std::string>& args, MessageBoxes& boxes)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), boxes_(boxes) {
  setWindowTitle(QStringLiteral("Велтрум-12 для Windows"));
  InitResources();
  // FormCreate 3: the strip.
  BuildStrip();
  work_.SetScreen(ScreenArea());
  setGeometry(0, 0, work_.Screen().ScreenWidth, kStripHeight);
  // Called by the work's CanNotClose and CanClose, so both buttons are greyed for as long as
  // closing is barred.
  work_.OnCanCloseChanged = [this](bool on) {
    BtnCloseApp->setEnabled(on);
    BtnMinimizeApp->setEnabled(on);
  };
  work_.CloseMain = [this] { close(); };
  // FormCreate 1, 2, 4 .. 13; the recordings' files are shown in a progress window each.
  std::unique_ptr<TFProgressControl> progressWindow;
  // The feedback is given this local pointer, which therefore has to outlive the FormCreate call.
  // A false result is kept in terminated_, and showEvent then never queues FormShow.
  terminated_ = !work_.FormCreate(programDir, args, ProgressWindowFeedback(progressWindow));
  // The caption is held in code page 1251, while QString::fromStdString expects UTF-8.
  LblVersion->setText(" " + QString::fromStdString(codepage::Ansi1251ToUtf8(Startup().ShortCaption)));
}

TFBase::~TFBase() = default;

void TFBase::BuildStrip() {
  PnlCaption = new QFrame(this);
  Image1 = new QLabel(PnlCaption);
  LblVersion = new QLabel(PnlCaption);
  RzClockStatus1 = new QLabel(PnlCaption);
  BtnAbout = new QToolButton(PnlCaption);
  BtnCloseApp = new QToolButton(PnlCaption);
  BtnMinimizeApp = new MinimiseButton(PnlCaption);

  const QPixmap caption(QStringLiteral(":/veltrum/CAPTION_BITMAP"));
  Image1->setPixmap(caption);
  Image1->setAlignment(Qt::AlignCenter);
  // The panel takes the colour of the caption picture's corner, so the picture blends into it.
  const QColor panel = caption.isNull() ? palette().color(QPalette::Window) : caption.toImage().pixelColor(0, 0);
  PnlCaption->setObjectName(QStringLiteral("PnlCaption"));
  // Without auto-fill a child widget does not paint its own Window colour, and the colour set
  // below would not show.
  PnlCaption->setAutoFillBackground(true);
  QPalette pal = PnlCaption->palette();
  pal.setColor(QPalette::Window, panel);
  PnlCaption->setPalette(pal);
  PnlCaption->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PnlCaption->setLineWidth(2);

  QPalette maroon = LblVersion->palette();
  maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
  LblVersion->setPalette(maroon);
  RzClockStatus1->setMinimumWidth(70);
  RzClockStatus1->setAlignment(Qt::AlignCenter);

  BtnAbout->setAutoRaise(true);
  BtnAbout->setIcon(QIcon(QStringLiteral(":/veltrum/LOGO")));
  BtnAbout->setIconSize(QSize(48, 48));
  BtnCloseApp->setToolTip(QStringLiteral("Выйти из программы"));
  BtnCloseApp->setText(QStringLiteral("X"));
  BtnMinimizeApp->setToolTip(QStringLiteral("Минимизировать приложение"));
  for (QToolButton* b : {BtnCloseApp, BtnMinimizeApp}) b->setFixedSize(20, 20);
  connect(BtnAbout, &QToolButton::clicked, this, [this] { BtnAboutClick(); });
  connect(BtnCloseApp, &QToolButton::clicked, this, [this] { BtnCloseAppClick(); });
  connect(BtnMinimizeApp, &QToolButton::clicked, this, [this] { BtnMinimizeAppClick(); });

  auto* small = new QHBoxLayout;
  small->setSpacing(2);
  small->addWidget(BtnMinimizeApp);
  small->addWidget(BtnCloseApp);
  auto* right = new QVBoxLayout;
  right->addLayout(small);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(RzClockStatus1);
  top->addWidget(Image1, 1);
  top->addWidget(BtnAbout);
  top->addLayout(right);
  auto* panel_layout = new QVBoxLayout(PnlCaption);
  panel_layout->setContentsMargins(4, 2, 4, 2);
  panel_layout->setSpacing(0);
  panel_layout->addLayout(top, 1);
  panel_layout->addWidget(LblVersion);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PnlCaption);

  // Set once by hand, as the timer first fires only after a full second.
  UpdateClock();
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, [this] { UpdateClock(); });
  clock_.start();
}

void TFBase::UpdateClock() { RzClockStatus1->setText(ClockText(QTime::currentTime())); }

void TFBase::BtnAboutClick() {
  if (about_ != nullptr) about_->ShowCentredModal();
}

void TFBase::BtnCloseAppClick() {
  // A Yes only asks for the close: closeEvent may still turn it down.
  if (boxes_.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены, что хотите выйти из программы?"),
                  BoxButtons::YesNo) == BoxResult::Yes)
    close();
}

void TFBase::BtnMinimizeAppClick() {
  // The program's windows are separate top-level windows, so each visible one is minimised, not
  // just the strip. Hidden ones are left alone, since showMinimized would make them visible.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) w->showMinimized();
  }
}

// FormShow runs once, from the event loop, when the strip is first shown.
void TFBase::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A strip hidden and shown again gets another show event; shown_ keeps the start from running
  // twice.
  if (shown_ || terminated_) return;
  shown_ = true;
  // FormShow can open windows, run one modally or close the strip, so it waits until this show
  // event has been handled.
  QTimer::singleShot(0, this, [this] { work_.FormShow(); });
}

// FormCloseQuery: refused while an import reads its device.
void TFBase::closeEvent(QCloseEvent* e) {
  if (!work_.CloseQuery()) {
    e->ignore();
    return;
  }
  e->accept();
  // Emitted only for an accepted close, so a refused one does not end the program.
  emit Closed();
}

// FormKeyPress: a key typed on the strip goes to the main menu when it is shown.
void TFBase::keyPressEvent(QKeyEvent* e) {
  if (mainMenu_ != nullptr && mainMenu_->isVisible()) {
    // Only the focus moves to the menu; this key press itself is not passed on.
    mainMenu_->activateWindow();
    mainMenu_->setFocus();
    return;
  }
  QWidget::keyPressEvent(e);
}

// FormActivate: in archive mode the archive window keeps the focus.
void TFBase::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // ActivationChange comes when the strip loses activation as well as when it gains it, hence the
  // isActiveWindow test. A hidden archive window is not activated.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && Startup().ArchiveMode && katalog_ != nullptr &&
      katalog_->isVisible())
    katalog_->activateWindow();
}

}  // namespace veltrum::ui
