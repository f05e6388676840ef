#include "core/ui/main_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Brisvane");
    TForm1 main_window;
    Form1 = &main_window;
    main_window.DEFAULT_VENDOR = 1;
    main_window.show();
    const int rc = app.exec();
    Form1 = nullptr;
    return rc;
}
