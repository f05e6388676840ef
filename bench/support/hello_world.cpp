// The reference of the station's idle bench: a Qt Widgets hello-world (a main
// window with one label) that, like the station, closes on SIGTERM once its
// handler is in place. It links Qt Widgets and nothing else. An argument
// "<width>x<height>" gives the window that size (the station's own, for the
// bench's second line: what a window of that size costs by itself).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int wake[2] = {-1, -1};
void on_sigterm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake[0], &byte, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wake) != 0)
        return 1;
    QSocketNotifier notifier(wake[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QApplication::quit, Qt::QueuedConnection);
    std::signal(SIGTERM, on_sigterm);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello, world")));
    if (argc > 1) {
        const QStringList size = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    QMetaObject::invokeMethod(&window, &QWidget::show, Qt::QueuedConnection);
    return app.exec();
}
