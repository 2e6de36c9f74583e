// One designer per desktop session. The first start owns the designer's name
// on the session bus; a later start hands the files it was given (or none) to
// that designer over the bus and ends before it opens a window or takes the
// printers. The running designer opens each file as File > Open does, asking
// about the open label first; with no file it brings its window forward.
// Without a session bus every start stands alone.
#pragma once

#include <QDBusConnection>
#include <QStringList>

inline const QString TRDesignerSessionPath = QStringLiteral("/TavrelDesigner/Session");
inline const QString TRDesignerSessionInterface = QStringLiteral("com.kovaro.TavrelDesigner.Session");

enum class TRDesignerStart {
    Alone,      // no bus, or the running designer did not answer
    First,      // this process owns the name and takes the files of later starts
    HandedOver, // the running designer has the files: end now
};

// paths: the files of the command line, as given (relative to the working folder).
TRDesignerStart TRClaimDesignerSession(QDBusConnection bus, const QStringList& paths);
