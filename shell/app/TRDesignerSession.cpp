#include "TRDesignerSession.h"

#include "TRApplicationController.h"
#include "TRTextService.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

// The waiting time for the running designer's answer; it answers before it opens anything.
constexpr int kHandOverTimeoutMs = 10000;

// Takes the files of later starts; opens them one at a time once no sheet or
// alert is up, as File > Open could not run before.
class TRDesignerSessionService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kovaro.TavrelDesigner.Session")
public:
    TRDesignerSessionService()
    {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &TRDesignerSessionService::openNext);
    }

public slots:
    // Answers at once: the question about the open label may take the user a while.
    Q_SCRIPTABLE void open(const QStringList& paths)
    {
        bringForward();
        _pending << paths;
        if (!_pending.isEmpty() && !_timer.isActive())
            _timer.start(0);
    }

private:
    static void bringForward()
    {
        TRApplicationController* controller = TRApplicationController::existingController();
        QMainWindow* window = controller ? controller->documentWindow() : nullptr;
        if (!window)
            return;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        // A sheet stays over its window.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }

    void openNext()
    {
        if (_pending.isEmpty())
            return;
        if (QApplication::activeModalWidget()) {
            _timer.start(200);
            return;
        }
        const QString path = _pending.takeFirst();
        if (TRApplicationController* controller = TRApplicationController::existingController())
            controller->openDocumentWithContentsOfFile(path);
        if (!_pending.isEmpty())
            _timer.start(0);
    }

    QStringList _pending;
    QTimer _timer;
};

TRDesignerSessionService& service()
{
    static auto* made = new TRDesignerSessionService(); // lives for the run, as the bus connection does
    return *made;
}

} // namespace

TRDesignerStart TRClaimDesignerSession(QDBusConnection bus, const QStringList& paths)
{
    if (!bus.isConnected() || !bus.interface())
        return TRDesignerStart::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = bus.interface()->registerService(
        TRTextServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered) {
        if (!bus.registerObject(TRDesignerSessionPath, &service(), QDBusConnection::ExportScriptableSlots))
            std::fprintf(stderr, "TavrelDesigner: later starts cannot hand their files over: %s is taken\n",
                         qPrintable(TRDesignerSessionPath));
        return TRDesignerStart::First;
    }
    if (!claim.isValid() || claim.value() != QDBusConnectionInterface::ServiceNotRegistered)
        return TRDesignerStart::Alone;

    // The running designer may have another working folder.
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QDir::current().absoluteFilePath(path);
    QDBusMessage call = QDBusMessage::createMethodCall(TRTextServiceName, TRDesignerSessionPath,
                                                       TRDesignerSessionInterface, QStringLiteral("open"));
    call << absolute;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return TRDesignerStart::HandedOver;
    std::fprintf(stderr, "TavrelDesigner: the running designer did not take the files, so this one runs on its own: %s\n",
                 qPrintable(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
    return TRDesignerStart::Alone;
}

#include "TRDesignerSession.moc"
