// The main of the tests that need an application object: a QGuiApplication
// for fonts, text layout and painting, or (TRV_TEST_WIDGETS) a QApplication
// for windows, sheets and the canvas. Both run on the offscreen platform and
// read the strings tables, so tests see the texts users see.
#include "LocalizedStrings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#if defined(TRV_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt makes one in the temporary folder and leaves it there.
    // A death test's child inherits the parent's, and ends without removing anything.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.emplace().isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    TestApplication app(argc, argv);
    fnd::loadStringsTables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
