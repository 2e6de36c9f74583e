// The text service: other programs send selected text into the open label
// over the D-Bus session bus (service com.kovaro.TavrelDesigner, object
// /TavrelDesigner, method labelService). Without a session bus, or with the
// name taken, one line goes to standard error and the program runs on.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

inline const QString TRTextServiceName = QStringLiteral("com.kovaro.TavrelDesigner");
inline const QString TRTextServicePath = QStringLiteral("/TavrelDesigner");
inline const QString TRTextServiceError = QStringLiteral("com.kovaro.TavrelDesigner.Error.NothingToAdd");

class TRTextService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kovaro.TavrelDesigner")
public:
    // The handler takes the text and answers the error text, or "" when it was taken.
    using Handler = std::function<QString(const QString& text)>;

    // True when the name and the object are on the session bus.
    static bool registerService(Handler handler);
    static bool registered();

    explicit TRTextService(Handler handler);

public slots:
    Q_SCRIPTABLE void labelService(const QString& text);

private:
    Handler _handler;
};
