#include "ui/windows/focus_return.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace veltrum::ui {

namespace {

// The top-level windows that had the keyboard, the latest last. Kept from the application's start, for
// the life of the application: only windows still shown are ever taken from it.
constexpr std::size_t kHistoryLength = 16;
std::vector<QPointer<QWidget>>& ActivationHistory() {
  static std::vector<QPointer<QWidget>> history;
  return history;
}

void NoteFocusWindow(QWindow* focus) {
  if (focus == nullptr) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() != focus) continue;
    auto& h = ActivationHistory();
    std::erase_if(h, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    h.emplace_back(w);
    if (h.size() > kHistoryLength) h.erase(h.begin());
    return;
  }
}

void StartActivationHistory() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, &NoteFocusWindow);
}
Q_COREAPP_STARTUP_FUNCTION(StartActivationHistory)

// A window the keyboard can go back to: shown, not the one being opened, not a menu or a tip.
bool CanTakeKeyboardBack(const QWidget* w, const QWidget* opening) {
  if (w == nullptr || w == opening || !w->isVisible()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The program's connection to the X server; null on another platform.
xcb_connection_t* XConnection() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

// Who has the keyboard when no window of the program has it, as the X server says.
enum class TKeyboardHolder { Program, OtherProgram, Nobody, Unknown };

TKeyboardHolder KeyboardHolder() {
  if (QGuiApplication::focusWindow() != nullptr) return TKeyboardHolder::Program;
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return TKeyboardHolder::Unknown;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (reply == nullptr) return TKeyboardHolder::Unknown;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return TKeyboardHolder::Nobody;
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem > 0; xcb_screen_next(&s))
    if (s.data->root == focus) return TKeyboardHolder::Nobody;
  // A window of the program the server has given the keyboard to, before the program has heard of it.
  for (const QWindow* w : QGuiApplication::allWindows())
    if (w->handle() != nullptr && w->winId() == focus) return TKeyboardHolder::Program;
  return TKeyboardHolder::OtherProgram;
}

// A time of the X server's clock that the program has seen too: a zero-length append to a property of
// `window`, made from a connection of its own, is told to both connections (the program selects its
// windows' property changes and sets its clock from them), to the program before anything that follows
// it. None when it cannot be had (another display, the window gone).
std::optional<xcb_timestamp_t> TimeTheProgramSees(xcb_window_t window) {
  static constexpr char kName[] = "_VELTRUM_FOCUS_TIME";
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::optional<xcb_timestamp_t> time;
  xcb_intern_atom_reply_t* atom = xcb_connection_has_error(c) != 0 ? nullptr
      : xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (atom != nullptr) {
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom->atom, XCB_ATOM_INTEGER, 32, 0, nullptr);
    // The notice comes before the reply to a request made after the change.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(e);
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->window == window && notice->atom == atom->atom)
        time = notice->time;
      std::free(e);
    }
    xcb_delete_property(c, window, atom->atom);
    xcb_flush(c);
    std::free(atom);
  }
  xcb_disconnect(c);
  return time;
}

// Gives `w` the keyboard at a time the X server takes. Qt stamps its own request with the time of the
// last event the program saw; when another program took the keyboard after that, the server ignores it.
// At the server's current time the program's clock would stay behind this change of the keyboard, and
// the server would ignore the program's next request too (a window shown or given the keyboard back
// after a key the server never saw): the time is one the program has seen.
void FocusAtServerTime(QWidget* w) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || w->windowHandle() == nullptr) return;
  const auto window = static_cast<xcb_window_t>(w->winId());
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, TimeTheProgramSees(window).value_or(XCB_CURRENT_TIME));
  xcb_flush(c);
}

// The watch of RestoreWhenReleased: asks the X server while no window of the program has the keyboard.
class TReleaseWatch : public QObject {
 public:
  TReleaseWatch(TFocusReturn back, std::function<void()> taken) : QObject(qApp), back_(back), taken_(std::move(taken)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { Check(); });
    Check();
  }

 private:
  static constexpr int kPollMs = 200;

  void Check() {
    QWidget* w = back_.Window();
    if (w == nullptr || !w->isVisible()) return End();
    switch (KeyboardHolder()) {
      case TKeyboardHolder::Program:
        if (away_) return End();  // the user came back by a click
        poll_.stop();
        return;
      case TKeyboardHolder::OtherProgram:
        if (!away_ && taken_) taken_();
        away_ = true;
        break;
      case TKeyboardHolder::Nobody:
        if (back_.Restore()) FocusAtServerTime(w);
        return End();
      case TKeyboardHolder::Unknown: return End();
    }
    if (!poll_.isActive()) poll_.start();
  }

  void End() {
    poll_.stop();
    disconnect(qGuiApp, nullptr, this, nullptr);
    deleteLater();
  }

  TFocusReturn back_;
  std::function<void()> taken_;
  QTimer poll_;
  bool away_ = false;
};

}  // namespace

TFocusReturn TFocusReturn::OfWorkingWindow(const QWidget* opening) {
  if (QWidget* active = QApplication::activeWindow(); CanTakeKeyboardBack(active, opening)) return To(active);
  const auto& h = ActivationHistory();
  for (auto it = h.rbegin(); it != h.rend(); ++it)
    if (CanTakeKeyboardBack(*it, opening)) return To(*it);
  return {};
}

TFocusReturn TFocusReturn::To(QWidget* owner) {
  TFocusReturn r;
  if (owner == nullptr) return r;
  r.window_ = owner->window();
  r.focus_ = r.window_->focusWidget();
  return r;
}

bool TFocusReturn::Restore() {
  QWidget* w = window_;
  QWidget* f = focus_;
  window_ = nullptr;
  focus_ = nullptr;
  if (w == nullptr || !w->isVisible()) return false;
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != w) return false;
  w->activateWindow();
  if (f != nullptr && f->window() == w && f->isVisible() && f->isEnabled()) f->setFocus(Qt::ActiveWindowFocusReason);
  return true;
}

void TFocusReturn::RestoreWhenReleased(std::function<void()> taken) {
  const TFocusReturn back = std::exchange(*this, {});
  if (back.window_ != nullptr && XConnection() != nullptr) new TReleaseWatch(back, std::move(taken));
}

}  // namespace veltrum::ui
