// The keyboard given back to the program's window once another program that took it has closed, under an
// X server without a window manager (a kiosk). The other program is a second connection to the server: it
// maps a window of its own and takes the keyboard at the server's current time, which is later than any
// event this program has seen, then closes. Off an X server there is nothing to give back, and the test
// is skipped.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ui/windows/focus_return.h"

using veltrum::ui::TFocusReturn;

namespace {

// A window of another program on the same X server.
class OtherProgram {
 public:
  OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {}
  ~OtherProgram() { xcb_disconnect(c_); }
  bool Connected() const { return xcb_connection_has_error(c_) == 0; }

  /// Maps a window and, once the server shows it, takes the keyboard; false when it never shows.
  bool OpenAndTakeKeyboard() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
    if (!QTest::qWaitFor([this] { return Viewable(); }, 10000)) return false;
    // Revert to none when it closes, as the word processor's window left the server.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_NONE, window_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    return true;
  }
  void Close() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  }

 private:
  bool Viewable() {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr);
    const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
  }

  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

// Another client that keeps the X server busy drawing, from its own thread, as other programs keep it
// slow on a loaded machine: each round trip of the program then takes milliseconds of the server's clock.
class BusyServer {
 public:
  BusyServer() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_) == 0) thread_ = std::thread([this] { Draw(); });
  }
  ~BusyServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }

 private:
  void Draw() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen->root_depth, pixmap, screen->root, kSide, kSide);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    std::vector<std::uint8_t> rows(std::size_t{kSide} * kRows * 4, 0x5a);
    for (int n = 0; !stop_; ++n) {
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kSide, kRows, 0, (n * kRows) % kSide, 0,
                    screen->root_depth, static_cast<std::uint32_t>(rows.size()), rows.data());
      if (n % 8 == 0) std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    xcb_free_gc(c_, gc);
    xcb_free_pixmap(c_, pixmap);
    xcb_flush(c_);
  }

  static constexpr std::uint16_t kSide = 1024, kRows = 64;
  xcb_connection_t* c_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

class FocusReturnXTest : public QObject {
  Q_OBJECT

 private slots:
  void keyboardBackAfterAnotherProgramClosed() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("no X server here");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    bool taken = false;
    TFocusReturn::To(&window).RestoreWhenReleased([&taken] { taken = true; });
    OtherProgram program;
    QVERIFY(program.Connected());
    QTest::qWait(50);  // the server's clock moves on past the program's last event
    QVERIFY(program.OpenAndTakeKeyboard());
    QTRY_VERIFY(taken);
    QVERIFY(QGuiApplication::focusWindow() == nullptr);

    program.Close();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == window.windowHandle(), 10000);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A);
    QCOMPARE(field->text(), QStringLiteral("a"));
  }

  // Given back, the keyboard stays the program's to move: the program's own next request for it (another
  // window activated after a key the server never saw, as the system test's keys, or a window shown by a
  // timer) is honoured. The server ignores a request stamped earlier than its last change of the keyboard,
  // and the program stamps its requests with the last time it has seen; on a busy server the return must
  // not leave that time behind the change it made. Every round the same.
  void programsNextRequestHonouredAfterTheReturn() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("no X server here");
    QWidget window, next;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    next.move(400, 0);
    window.show();
    next.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const BusyServer busy;
    for (int round = 0; round < 12; ++round) {
      TFocusReturn::To(&window).RestoreWhenReleased();
      OtherProgram program;
      QVERIFY(program.OpenAndTakeKeyboard());
      QTRY_VERIFY(QGuiApplication::focusWindow() == nullptr);
      program.Close();
      QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == window.windowHandle(), 10000);
      next.activateWindow();
      QVERIFY2(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == next.windowHandle(); }, 3000),
               qPrintable(QStringLiteral("round %1: the program's request after the return was ignored").arg(round)));
      window.activateWindow();
      QTRY_VERIFY(QGuiApplication::focusWindow() == window.windowHandle());
    }
  }
};

QTEST_MAIN(FocusReturnXTest)
#include "focus_return_x_test.moc"
