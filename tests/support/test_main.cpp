#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_home.h"

// The main of the test programs that build windows: QApplication on the
// offscreen platform, a private home per case.
int main(int argc, char **argv)
{
    if (!brisvane_test::prepare_test_process_home())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    brisvane_test::give_each_test_case_a_fresh_home();
    return RUN_ALL_TESTS();
}
