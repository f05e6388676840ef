#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_home.h"

// The main of the headless test programs: an event loop without a display,
// a private home per case.
int main(int argc, char **argv)
{
    if (!brisvane_test::prepare_test_process_home())
        return 2;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    brisvane_test::give_each_test_case_a_fresh_home();
    return RUN_ALL_TESTS();
}
