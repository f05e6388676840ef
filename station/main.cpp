#include "core/ui/main_window.h"
#include "parameters/ui/station_windows.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Brisvane");
    // The main window first (it becomes the main form), then every other
    // window; all live until the program ends. The main window is shown from
    // inside the message loop, after the edition is set and every dialog
    // exists, so its first-show steps find them all.
    TForm1 main_window;
    Form1 = &main_window;
    create_station_windows();
    main_window.DEFAULT_VENDOR = 1;
    QMetaObject::invokeMethod(&main_window, &QWidget::show, Qt::QueuedConnection);
    const int rc = app.exec();
    destroy_station_windows();
    Form1 = nullptr;
    return rc;
}
