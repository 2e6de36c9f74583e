/*
 * Puts one object on the session bus whose slot passes incoming text to a handler and turns the
 * handler's error text into a D-Bus error reply. Registration claims the name first and the object
 * second, and gives the name back if the object is refused.
 */
#include "TRTextService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstdio>

namespace {
// Set only after both registrations succeeded; the object is not deleted afterwards, since the bus
// keeps calling it.
TRTextService* gService = nullptr;
}

TRTextService::TRTextService(Handler handler) : _handler(std::move(handler)) {}

bool TRTextService::registered()
{
    return gService != nullptr;
}

bool TRTextService::registerService(Handler handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "TavrelDesigner: no D-Bus session bus, so the text service is off: %s\n",
                     qPrintable(bus.lastError().message()));
        return false;
    }
    if (!bus.registerService(TRTextServiceName)) {
        // A name owned by another program comes back without an error of its own.
        const QString reason = bus.lastError().message();
        std::fprintf(stderr, "TavrelDesigner: the text service %s is already taken on the session bus%s%s\n",
                     qPrintable(TRTextServiceName), reason.isEmpty() ? "" : ": ", qPrintable(reason));
        return false;
    }
    auto* service = new TRTextService(std::move(handler));
    if (!bus.registerObject(TRTextServicePath, service, QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "TavrelDesigner: the text service object %s cannot be registered\n", qPrintable(TRTextServicePath));
        bus.unregisterService(TRTextServiceName);
        delete service;
        return false;
    }
    gService = service;
    return true;
}

void TRTextService::labelService(const QString& text)
{
    // An empty handler gives an empty error, so the caller sees success. An error reply needs a
    // D-Bus message to answer, hence the check for a direct call.
    QString error = _handler ? _handler(text) : QString();
    if (!error.isEmpty() && calledFromDBus())
        sendErrorReply(TRTextServiceError, error);
}
