// trvtool dump FILE: the document of a label or template file as JSON, or a
// one-line error and exit status 1.
#include "commands.h"

#include "Geometry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "TRPrintInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace {

// A value that survives the trip through float unchanged is taken to have been a float and is
// printed by its float digits. A double such as 0.1 changes on the way and is returned as it is.
QJsonValue jsonNumber(double v)
{
    // Values archived as floats print with their float digits ("7.2", not 7.199999809265137).
    float f = float(v);
    if (double(f) == v)
        return QString::fromStdString(fnd::floatToString(f)).toDouble();
    return v;
}

QJsonObject jsonSize(fnd::Size s)
{
    return {{"width", jsonNumber(s.width)}, {"height", jsonNumber(s.height)}};
}

// Declared early because jsonObject and jsonValue call each other. The depth counts nested objects
// only: arrays and dictionaries pass it on unchanged.
QJsonValue jsonValue(const fnd::Value& v, int depth);

// An archived object's class and the values it writes, read back as the
// archive holds them.
QJsonObject jsonObject(const fnd::Archivable& object, int depth)
{
    QJsonObject values;
    // Ends the recursion, also for objects that refer back to each other. Depths 0 to 15 are
    // expanded, and a deeper object shows its class with empty values.
    if (depth < 16) {
        // Going through a real archive prints whatever keys the class writes, so a new key shows
        // up without a change here.
        fnd::KeyedArchiver archiver;
        object.encodeWithCoder(archiver); // outside any object: the keys land at the top
        fnd::KeyedUnarchiver coder(archiver.encodedData());
        for (const QString& key : coder.topLevelKeys())
            values.insert(key, jsonValue(coder.decodeValueForKey(key.toStdString()), depth + 1));
    }
    return {{"class", object.className()}, {"values", values}};
}

QJsonValue jsonValue(const fnd::Value& v, int depth)
{
    using Kind = fnd::Value::Kind;
    switch (v.kind()) {
    case Kind::Null: return QJsonValue::Null;
    case Kind::Bool: return v.toBool();
    // JSON numbers are doubles here, so integers beyond 2^53 can lose their last digits.
    case Kind::Integer: return double(v.toInteger());
    case Kind::Real: return jsonNumber(v.toReal());
    case Kind::String: return v.toString();
    // JSON has no type for bytes. Base64 is plain ASCII, so fromLatin1 loses nothing.
    case Kind::Data: return QString::fromLatin1(v.toData().toBase64());
    // Wrapped in an object so that a date can be told from an ordinary number.
    case Kind::Date: return QJsonObject{{"date", v.toDate().secondsSinceReferenceDate}};
    case Kind::Array: {
        QJsonArray out;
        for (const fnd::Value& e : v.toArray())
            out.append(jsonValue(e, depth));
        return out;
    }
    case Kind::Dictionary: {
        QJsonObject out;
        for (const auto& [key, e] : v.toDictionary())
            out.insert(key, jsonValue(e, depth));
        return out;
    }
    case Kind::Object: return jsonObject(*v.toObject(), depth);
    }
    return QJsonValue::Null;
}

// Returns 2 for wrong usage and 1 when the file cannot be opened or loaded. JSON is printed only
// after everything has been read, so stdout stays empty on these errors.
int dump(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trvtool dump FILE\n");
        return 2;
    }
    // Qt's own notes (such as the runtime folder) would break the one-line error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Debug, info and warning messages are dropped.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "trvtool dump: %s\n", qPrintable(message));
    });
    // Items decode fonts and pictures: they need a GUI application, without a display.
    std::unique_ptr<QGuiApplication> app;
    // Qt allows one application object per process, so an existing one is used and app stays null.
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QGuiApplication keeps references to argc and argv, which must remain
        // valid as long as it lives.
        static int appArgc = 1;
        static char appName[] = "trvtool";
        static char* appArgv[] = {appName, nullptr};
        app = std::make_unique<QGuiApplication>(appArgc, appArgv);
    }
    QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "trvtool dump: %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    QByteArray data = file.readAll();
    // Either sign is enough: a .trvLabel file that starts with "<?xml" is loaded as a template
    // too. The suffix comparison is case-sensitive.
    QString type = QFileInfo(path).suffix() == "trvTemplate" || data.startsWith("<?xml") ? "Template" : "Label";

    // These sizes only serve to construct the document. The ones printed are asked for after
    // loading.
    TRDocument doc(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    QString error;
    if (!doc.loadDataRepresentation(data, type, error)) {
        // simplified() turns line breaks into single spaces, which keeps the error on one line.
        std::fprintf(stderr, "trvtool dump: %s: %s\n", argv[1], qPrintable(error.simplified()));
        return 1;
    }

    QJsonArray items;
    for (const auto& item : doc.labelItems())
        items.append(jsonObject(*item, 0));
    QJsonArray records;
    for (const QVariantMap& record : doc.labelData())
        records.append(QJsonObject::fromVariantMap(record));
    QJsonObject out{
        {"type", type},
        {"size", jsonSize(doc.documentSizeInPoints())},
        {"margins", jsonSize(doc.documentMarginsInPoints())},
        {"options", doc.options()},
        {"items", items},
        {"records", records},
        {"printInfo", jsonObject(*doc.printInfo(), 0)},
    };
    // QJsonObject keeps its keys sorted, so the output begins with "items" whatever the order
    // above, and dumps of two files can be compared line by line.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

trvtool::Registration registration({"dump", "FILE  print a label or template file's document as JSON", dump});

} // namespace
