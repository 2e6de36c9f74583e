// trvtool render FILE --dpi N [--record K] [--flip] --out PNG: the label's
// print view as the direct printing road renders it (printer resolution, no
// antialiasing, 1-bit), for a merge record when one is given. --flip draws it
// through the print view's own half turn, as a flipped label prints through
// the system's print service.
#include "commands.h"

#include "TRDocument.h"
#include "TRPrintView.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int fail(const char* message, const QString& detail = {})
{
    std::fprintf(stderr, "trvtool render: %s%s%s\n", message, detail.isEmpty() ? "" : ": ",
                 detail.toLocal8Bit().constData());
    return 1;
}

// Leaves out untouched on failure, so a caller's default survives a bad argument.
bool parseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be a number: "300x" stops at the x and fails, and empty text needs its
    // own test because end then sits on the terminator as well. An overflowing value comes back
    // from strtol clamped to a long's limit, which the range test rejects.
    if (!*text || *end || v < 0 || v > 100000)
        return false;
    out = int(v);
    return true;
}

int render(int argc, char** argv)
{
    QString file, out;
    // 0 and -1 mean "not given": the dpi is required, the record optional.
    int dpi = 0, record = -1;
    bool flip = false;
    // main passes argv + 1, so argv[0] is the command name and the arguments start at 1.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value but comes last matches no branch and ends in the usage
        // error.
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(a, "--dpi") && hasValue) {
            if (!parseInt(argv[++i], dpi) || dpi == 0)
                return fail("--dpi wants a positive whole number");
        } else if (!std::strcmp(a, "--record") && hasValue) {
            if (!parseInt(argv[++i], record))
                return fail("--record wants a record index from 0");
        } else if (!std::strcmp(a, "--flip")) {
            flip = true;
        } else if (!std::strcmp(a, "--out") && hasValue) {
            out = QString::fromLocal8Bit(argv[++i]);
        } else if (a[0] != '-' && file.isEmpty()) {
            file = QString::fromLocal8Bit(a);
        } else {
            return fail("usage: render FILE --dpi N [--record K] [--flip] --out PNG");
        }
    }
    if (file.isEmpty() || out.isEmpty() || dpi == 0)
        return fail("usage: render FILE --dpi N [--record K] [--flip] --out PNG");

    // Has to happen before the application object is built, since Qt picks its platform plugin
    // there. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to these, so they are declared before it and outlive it.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QGuiApplication app(appArgc, appArgv);

    TRDocument doc;
    QString error;
    const QString type = QFileInfo(file).suffix() == QLatin1String("trvTemplate") ? QStringLiteral("Template")
                                                                                 : QStringLiteral("Label");
    if (!doc.readFromFile(file, type, error))
        return fail("cannot open the label", error);
    // The float cast keeps the fraction of the scale: 300 dpi gives about 4.17, where integer
    // division would give 4.
    std::unique_ptr<TRPrintView> view = doc.openAndInitializePrintView(false, float(dpi) / 72.0f, dpi, flip);
    if (!view)
        return fail("the label has no print view");
    // From here on each exit hands the view back through closePrintView.
    if (record >= 0 && !doc.setCurrentRecordIndex(record)) {
        doc.closePrintView(std::move(view));
        return fail("no such record", QString::number(record));
    }
    view->setShouldAntiAlias(false);
    doc.serializeBarcodes();
    // ThresholdDither cuts each pixel to black or white, with no dot pattern for greys.
    QImage image = view->render().convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    doc.closePrintView(std::move(view));
    if (!image.save(out, "PNG"))
        return fail("cannot write the picture", out);
    std::printf("%dx%d\n", image.width(), image.height());
    return 0;
}

// Constructed before main runs, which puts the command in the table that main searches.
trvtool::Registration registration{{"render", "FILE --dpi N [--record K] [--flip] --out PNG  (K counts from 0)", render}};

} // namespace
