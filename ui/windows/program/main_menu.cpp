/*
 * Builds the main menu window with one button and one action for each entry, both held in arrays
 * indexed by TMenuEntry. Clicks, Enter and the shortcut keys all end in the entry's action, whose
 * handler runs a callback set by the owner or one of the execute methods. FormShow recomputes the
 * column each time from the callbacks' current answers, so geometry, visibility and enabled state
 * follow what the program has at that moment.
 */
#include "ui/windows/program/main_menu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "acquisition/cardio_module/comm_dll.h"

namespace veltrum::ui {
namespace {

constexpr int kPanelTop = 50;

QString Caption(TMenuEntry e) {
  const std::string_view c = MenuButtonCaption(e);
  return QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
}

// A dark blue cloth: a fine diagonal weave over the ground colour.
QPixmap MenuTexture() {
  QPixmap tile(16, 16);
  tile.fill(QColor(0, 24, 72));
  QPainter p(&tile);
  p.setPen(QColor(10, 40, 100));
  p.drawLine(0, 16, 16, 0);
  p.setPen(QColor(0, 16, 56));
  p.drawLine(0, 0, 16, 16);
  return tile;
}

QFont ButtonFont() {
  QFont f(QStringLiteral("Courier New"), 14);
  f.setStyleHint(QFont::Monospace);
  f.setBold(true);
  return f;
}

// Without a primary screen a width of 1024 is assumed, which gives a panel of 512.
int ScreenWidth() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().width() : 1024;
}

}  // namespace

bool CardioModuleLibraryPresent(const std::filesystem::path& programDir) {
  std::error_code ec;
  // The error_code overload turns a failed lookup into false instead of an exception.
  return std::filesystem::is_regular_file(cm::CommDllPath(programDir), ec);
}

// The callbacks are still unset while this runs, so nothing here may depend on them. Everything
// that does waits for FormShow.
TFMainMenu::TFMainMenu(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), boxes_(boxes) {
  setObjectName(QStringLiteral("TFMainMenu"));
  setWindowTitle(QStringLiteral("ВЕЛТРУМ-12"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(MenuTexture()));
  setPalette(pal);
  setAutoFillBackground(true);
  // The bold labels over the texture.
  const auto boldLabel = [this](const QString& text, int pointSize, const QString& color) {
    auto* label = new QLabel(text, this);
    QFont f = label->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
  };
  LblCaption = boldLabel(QStringLiteral("Режим работы"), 16, QStringLiteral("white"));
  // No layout manager sizes this label, and ApplyLayout centres it by its width, so it must take
  // the size of its text here.
  LblCaption->adjustSize();
  LblArchiveNotRead = boldLabel(
      QStringLiteral("Архив не прочитан. Чтобы прочитать его снова, выберите «2. Работа с архивом»."), 13,
      QStringLiteral("#ffd84a"));
  LblArchiveNotRead->setObjectName(QStringLiteral("LblArchiveNotRead"));
  LblArchiveNotRead->setWordWrap(true);
  LblArchiveNotRead->setAlignment(Qt::AlignCenter);
  LblArchiveNotRead->hide();
  Menu = new QWidget(this);
  Menu->setObjectName(QStringLiteral("Menu"));
  // FormCreate: the panel half the screen wide, centred, 50 pixels down.
  Menu->setFixedWidth(ScreenWidth() / 2);
  MakeEntries();
}

void TFMainMenu::MakeEntries() {
  // The order must match TMenuEntry, because the loop below picks handlers by index. Each lambda
  // tests its callback when it runs, so callbacks bound after construction still work and an unset
  // one makes the entry do nothing.
  const std::array<std::function<void()>, kMenuEntryCount> handlers = {
      [this] { if (OnModeChosen) OnModeChosen(vwmRegCM); },
      [this] { aOrlixWorkExecute(); },
      [this] { aCatalogExecute(); },
      [this] { if (ShowLog) ShowLog(); },
      [this] { if (ShowStatistic) ShowStatistic(); },
      [this] { if (ShowAppointmentCards) ShowAppointmentCards(); },
      [this] { if (ShowSetup) ShowSetup(); },
      [this] { aVerificationExecute(); },
      [this] { aCompareDiagnosticExecute(); },
      [this] { if (OnExit) OnExit(); },
  };
  for (int i = 0; i < kMenuEntryCount; ++i) {
    const auto e = static_cast<TMenuEntry>(i);
    auto* b = new QPushButton(Caption(e), Menu);
    b->setObjectName(QString::fromLatin1(MenuButtonName(e).data(), static_cast<qsizetype>(MenuButtonName(e).size())));
    b->setFont(ButtonFont());
    // The focused button stands out: the arrows and Enter act on it.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 10px; }"
                                    "QPushButton:focus { background-color: #ffe9a8; border: 2px solid #e0a000; "
                                    "border-radius: 3px; }"));
    b->setAutoDefault(false);
    auto* a = new QAction(Caption(e), this);
    // An entry whose key is 0, such as meCompareDiagnostic, gets no shortcut and is reached by its
    // button alone.
    if (const char key = MenuEntryKey(e)) a->setShortcut(QKeySequence(QString(QLatin1Char(key))));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, handlers[static_cast<std::size_t>(i)]);
    connect(b, &QPushButton::clicked, this, [this, e] { Trigger(e); });
    // The filter sees the button's key presses before the button does, which lets the arrows move
    // the focus by the menu's own rules.
    b->installEventFilter(this);
    Buttons[static_cast<std::size_t>(i)] = b;
    Actions[static_cast<std::size_t>(i)] = a;
  }
}

// Goes through the action rather than the handler, so a click, Enter and the shortcut share one
// enabled state and one path.
void TFMainMenu::Trigger(TMenuEntry e) {
  QAction* a = Actions[e];
  if (a->isEnabled()) a->trigger();
}

void TFMainMenu::ApplyLayout() {
  for (int i = 0; i < kMenuEntryCount; ++i) {
    const TMenuButtonPlace& place = layout_.Buttons[static_cast<std::size_t>(i)];
    QPushButton* b = Buttons[static_cast<std::size_t>(i)];
    // A hidden button has only zeros in its place, so its old geometry is left alone.
    if (place.Visible) b->setGeometry(place.Left, place.Top, place.Width, place.Height);
    b->setVisible(place.Visible);
    b->setEnabled(place.Enabled);
    // The action is disabled along with the button, otherwise the key of a hidden or disabled
    // entry would still work.
    Actions[static_cast<std::size_t>(i)]->setEnabled(place.Enabled);
  }
  Menu->setFixedHeight(layout_.PanelHeight);
  // Centres the panel in the window: a window 1920 wide with a panel of 960 puts it at 480. The
  // window therefore needs its geometry before this runs.
  Menu->move((width() - Menu->width()) / 2, kPanelTop);
  LblCaption->move((width() - LblCaption->width()) / 2, 1);
  // The text wraps, so its height depends on the width. The width is fixed first and the height
  // fitted after it.
  LblArchiveNotRead->setFixedWidth(Menu->width());
  LblArchiveNotRead->adjustSize();
  LblArchiveNotRead->move(Menu->x(), Menu->y() + Menu->height() + 12);
}

// Call it after setGeometry, since ApplyLayout reads the window's width. An unset callback counts
// as "not available".
void TFMainMenu::FormShow() {
  TMenuLayoutInput in;
  in.PanelWidth = Menu->width();
  in.LibraryPresent = LibraryPresent && LibraryPresent();
  in.EnableOrlixWork = (UseOrlix03 && UseOrlix03()) || (UseOrlix06 && UseOrlix06());
  in.DebugBuild = IsDebugBuild();
  layout_ = LayOutMenu(in);
  ApplyLayout();
  raise();
  FocusCatalogButton();
}

void TFMainMenu::ShowAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  ShowNonModal();
  FormShow();
}

int TFMainMenu::ShowModalAt(const TPlacement& p) {
  setGeometry(p.Left, p.Top, p.Width, p.Height);
  // Laid out before the modal run, because ShowModal returns only with that run's result.
  FormShow();
  return ShowModal();
}

void TFMainMenu::FocusCatalogButton() { Buttons[meCatalog]->setFocus(); }

void TFMainMenu::ShowArchiveNotRead(bool notRead) { LblArchiveNotRead->setVisible(notRead); }

void TFMainMenu::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return;
  Form::keyPressEvent(e);
}

// Returning true consumes Enter and the arrows, so the button does not act on them a second time.
// Other keys, and events other than key presses, go on to the base class.
bool TFMainMenu::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return Form::eventFilter(o, e);
  for (int i = 0; i < kMenuEntryCount; ++i) {
    if (o != Buttons[static_cast<std::size_t>(i)]) continue;
    switch (static_cast<QKeyEvent*>(e)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: Trigger(static_cast<TMenuEntry>(i)); return true;
      case Qt::Key_Up: MoveFocus(-1); return true;
      case Qt::Key_Down: MoveFocus(1); return true;
      default: break;
    }
  }
  return Form::eventFilter(o, e);
}

// Walks the column circularly and skips buttons that are hidden or disabled. If no other button
// can take the focus, it stays where it is.
void TFMainMenu::MoveFocus(int step) {
  int at = -1;
  for (int i = 0; i < kMenuEntryCount; ++i)
    if (Buttons[static_cast<std::size_t>(i)]->hasFocus()) at = i;
  if (at < 0) return FocusCatalogButton();
  for (int k = 1; k < kMenuEntryCount; ++k) {
    // Adding kMenuEntryCount * k keeps the index from going negative: from entry 0 with step -1 it
    // is (0 - 1 + 10) % 10 = 9, the exit. Going down from meSetup (6) without the library in a
    // non-debug build, 7 is disabled and 8 hidden, so 9 gets the focus.
    QPushButton* b = Buttons[static_cast<std::size_t>((at + step * k + kMenuEntryCount * k) % kMenuEntryCount)];
    if (b->isVisible() && b->isEnabled()) return b->setFocus(Qt::TabFocusReason);
  }
}

void TFMainMenu::aOrlixWorkExecute() {
  const auto model = ChooseOrlixModel(UseOrlix03 && UseOrlix03(), UseOrlix06 && UseOrlix06(), [this]() -> std::optional<int> {
    // A missing dialog and any result other than 1 count as no choice. The model then stays empty
    // if this answer is used, and the menu remains as it is.
    if (SelectCardiograph == nullptr || SelectCardiograph->ShowModal() != 1) return std::nullopt;
    return SelectCardiograph->ItemIndex();
  });
  if (model && OnModeChosen) OnModeChosen(*model == 1 ? vwmRegOrlix06 : vwmRegOrlix);
}

void TFMainMenu::aCatalogExecute() {
  FDebug().ClearOnlyView();
  if (OnModeChosen) OnModeChosen(vwmCatalog);
}

void TFMainMenu::aCompareDiagnosticExecute() {
  // Set before the callback, so that whatever it opens already finds mode 6 in the shared state.
  Glob().ProcessMode = 6;
  if (ShowCompareDiagnostic) ShowCompareDiagnostic();
}

void TFMainMenu::aVerificationExecute() {
  // The run holds references to the menu's database and message boxes and lives only for this
  // call. Its last argument lets it hide the menu and bring it back; coming back goes through
  // FormShow, so the layout and the focus are renewed.
  TVerificationRun run{db_, boxes_, Recorder, ECGWork, Catalog, WorkArea ? WorkArea() : TPlacement{}, [this](bool show) {
                         if (show) {
                           ShowNonModal();
                           FormShow();
                         } else {
                           hide();
                         }
                       }};
  run.Execute();
}

}  // namespace veltrum::ui
