// Widget tests run under a QApplication (offscreen platform).
#include <QApplication>

#include <gtest/gtest.h>

#include "LocalizedStrings.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fnd::loadStringsTables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
