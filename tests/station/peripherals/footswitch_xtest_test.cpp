// Keyboard output through XTest on a private X server: the typed value
// arrives at the focused window key by key, Return last.
#include "core/peripherals/keyboard_output.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <gtest/gtest.h>

#if __has_include(<X11/extensions/XTest.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#define BRISVANE_TEST_X11 1
#endif

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

TEST(FootSwitchKeyboardOutput, WithoutADisplayNothingIsTyped)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    KeyboardOutput out;
    EXPECT_FALSE(out.available());
    EXPECT_FALSE(keyboard_string(out, "1.5\r"));
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

#ifdef BRISVANE_TEST_X11
// A private X server with one focused window that collects what is typed.
class XServerWindow {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return false;
        int number = 0;
        for (int n = 70 + int(QCoreApplication::applicationPid() % 50); n < 200; ++n)
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                number = n;
                break;
            }
        if (number == 0)
            return false;
        server_.start(xvfb, {QStringLiteral(":%1").arg(number), "-nolisten", "tcp", "-screen", "0", "320x200x24"});
        if (!server_.waitForStarted(5000))
            return false;
        display_ = ":" + QByteArray::number(number);
        wait_until([&] { return (d_ = XOpenDisplay(display_.constData())) != nullptr; }, 30s);
        if (!d_)
            return false;
        const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(d_, w, KeyPressMask | ExposureMask);
        XMapWindow(d_, w);
        XSync(d_, False);
        XSetInputFocus(d_, w, RevertToParent, CurrentTime);
        XSync(d_, False);
        return true;
    }

    ~XServerWindow()
    {
        if (d_)
            XCloseDisplay(d_);
        server_.terminate();
        server_.waitForFinished(3000);
    }

    const QByteArray &display() const { return display_; }

    // Reads key presses as the window sees them, up to Return; false when
    // no Return came in time.
    bool read_until_return(QString &typed)
    {
        bool got_return = false;
        wait_until(
            [&] {
                while (!got_return && XPending(d_)) {
                    XEvent e;
                    XNextEvent(d_, &e);
                    if (e.type == MappingNotify)
                        XRefreshKeyboardMapping(&e.xmapping);
                    if (e.type != KeyPress)
                        continue;
                    char buf[8] = {};
                    KeySym sym = 0;
                    const int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
                    if (sym == NoSymbol) {
                        // A borrowed key: this client's cached map predates it, so ask the server.
                        int per_code = 0;
                        if (KeySym *m = XGetKeyboardMapping(d_, KeyCode(e.xkey.keycode), 1, &per_code)) {
                            sym = m[0];
                            XFree(m);
                        }
                    }
                    if (sym == XK_Return)
                        got_return = true;
                    else if (sym == XK_EuroSign || sym == 0x010020AC)
                        typed += QChar(0x20AC); // not on the keyboard: typed through a borrowed key
                    else
                        typed += QString::fromLatin1(buf, n);
                }
                return got_return;
            },
            30s);
        return got_return;
    }

private:
    QProcess server_;
    QByteArray display_;
    Display *d_ = nullptr;
};

// Each character arrives as itself: capitals and shifted symbols as well as
// characters that no key of the keymap carries.
TEST(FootSwitchKeyboardOutput, TypesEveryCharacterAsItselfIntoTheFocusedWindow)
{
    const QString texts[] = {
        "OK 1.5E+10 limit!",
        QString::fromUtf8("12,5€"),
        "a-Z_ (x) #3 ~?<>:\"",
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        XServerWindow x;
        if (!x.start())
            GTEST_SKIP() << "no Xvfb to type into";
        qputenv("DISPLAY", x.display());
        auto out = std::make_unique<KeyboardOutput>();
        qunsetenv("DISPLAY");
        ASSERT_TRUE(out->available());
        EXPECT_TRUE(keyboard_string(*out, text + "\r"));

        QString typed;
        EXPECT_TRUE(x.read_until_return(typed));
        EXPECT_EQ(typed, text);
        out.reset();
    }
}
#endif

} // namespace
