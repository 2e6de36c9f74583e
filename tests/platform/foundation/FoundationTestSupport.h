// One application object per test program, for the event loop the undo
// manager's automatic groups and the main-thread posts run on.
#pragma once

#include <QCoreApplication>

inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "platform_foundation_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
