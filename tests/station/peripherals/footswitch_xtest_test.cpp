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
TEST(FootSwitchKeyboardOutput, TypesIntoTheFocusedWindowOfAnXServer)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    int number = 0;
    for (int n = 70 + int(QCoreApplication::applicationPid() % 50); n < 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            number = n;
            break;
        }
    ASSERT_NE(number, 0);
    QProcess server;
    server.start(xvfb, {QStringLiteral(":%1").arg(number), "-nolisten", "tcp", "-screen", "0", "320x200x24"});
    ASSERT_TRUE(server.waitForStarted(5000));
    const QByteArray display = ":" + QByteArray::number(number);
    Display *d = nullptr;
    wait_until([&] { return (d = XOpenDisplay(display.constData())) != nullptr; }, 5s);
    ASSERT_NE(d, nullptr);

    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XMapWindow(d, w);
    XSync(d, False);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);

    qputenv("DISPLAY", display);
    auto out = std::make_unique<KeyboardOutput>();
    ASSERT_TRUE(out->available());
    EXPECT_TRUE(keyboard_string(*out, QString::fromUtf8("12,5€\r")));
    qunsetenv("DISPLAY");

    QString typed;
    bool got_return = false;
    wait_until(
        [&] {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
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
                    if (KeySym *m = XGetKeyboardMapping(d, KeyCode(e.xkey.keycode), 1, &per_code)) {
                        sym = m[0];
                        XFree(m);
                    }
                }
                if (sym == XK_Return)
                    got_return = true;
                else if (sym == XK_EuroSign || sym == 0x010020AC)
                    typed += QChar(0x20AC); // no key on the keyboard: typed through a borrowed key
                else
                    typed += QString::fromLatin1(buf, n);
            }
            return got_return;
        },
        3s);
    out.reset();
    XCloseDisplay(d);
    server.terminate();
    server.waitForFinished(3000);
    EXPECT_EQ(typed, QString::fromUtf8("12,5€"));
    EXPECT_TRUE(got_return);
}
#endif

} // namespace
