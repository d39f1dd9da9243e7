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

#include <cstdlib>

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
};

QTEST_MAIN(FocusReturnXTest)
#include "focus_return_x_test.moc"
