#include "MainThreadNotificationCategory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

namespace fnd {

void postMainThreadNotification(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    QVariantMap packed;
    packed.insert(QStringLiteral("name"), name);
    if (object.isValid())
        packed.insert(QStringLiteral("object"), object);
    if (!userInfo.isEmpty())
        packed.insert(QStringLiteral("info"), userInfo);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("postMainThreadNotification: no application object, \"%s\" is dropped", qPrintable(name));
        return;
    }
    // A queued call on the application object is delivered by the main loop,
    // in the order the calls were queued, from whichever thread.
    QMetaObject::invokeMethod(app, [packed] { postNotificationOnMainThread(packed); }, Qt::QueuedConnection);
}

void postNotificationOnMainThread(const QVariantMap& packed)
{
    Notification note;
    note.name = packed.value(QStringLiteral("name")).toString();
    note.object = packed.value(QStringLiteral("object"));
    note.userInfo = packed.value(QStringLiteral("info")).toMap();
    NotificationCenter::defaultCenter().post(note);
}

} // namespace fnd
