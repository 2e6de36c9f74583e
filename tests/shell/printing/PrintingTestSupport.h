// A simulated bus of printers for the printing tests, the printer library
// armed on it, and a record of the printing notifications as they arrive on
// the main thread.
#pragma once

#include "BitMap.h"
#include "BusChoice.h"
#include "KVXTavrelPrinter.h"
#include "NotificationCenter.h"
#include "SimulatedBus.h"
#include "TRPrintingNotifications.h"
#include "TRShellHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct PrintingEvent {
    QString name; // without the "TRPrinting" and "Notification"
    QString object;
    QVariantMap info;
};

class PrintingRecorder {
public:
    PrintingRecorder()
    {
        _token = fnd::NotificationCenter::defaultCenter().addObserver(QString(), [this](const fnd::Notification& note) {
            if (note.name.startsWith(QLatin1String("TRPrinting")))
                events.push_back({note.name.mid(10).chopped(12), note.object.toString(), note.userInfo});
        });
    }
    ~PrintingRecorder() { fnd::NotificationCenter::defaultCenter().removeObserver(_token); }
    QStringList names() const
    {
        QStringList out;
        for (const auto& e : events)
            out << e.name;
        return out;
    }
    const PrintingEvent* last(const QString& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    std::vector<PrintingEvent> events;

private:
    fnd::ObserverToken _token = 0;
};

// Gives the printer the conditions of a script's lines.
inline ::testing::AssertionResult scripted(usb::SimulatedPrinter& printer, const std::string& text)
{
    std::vector<usb::SimulatedCondition> script;
    std::string error;
    if (!usb::parseSimulatedScript(text, script, error))
        return ::testing::AssertionFailure() << error;
    printer.setScript(std::move(script));
    return ::testing::AssertionSuccess();
}

// Runs the main loop until done() or the time is up.
inline bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class SimulatedPrinters : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus->setTimeoutCap(200);
        usb::setBusOverride(bus);
    }
    void TearDown() override
    {
        KVXTRV_Finalize();
        usb::setBusOverride(nullptr);
    }
    // Plugs a printer and arms the library; answers the printer's ID.
    QString plug(const std::shared_ptr<usb::SimulatedPrinter>& printer)
    {
        bus->plug(printer);
        KVXTRV_Finalize();
        KVXTRV_Initialize(nullptr, 0);
        KVXTRV_LabelPrinterRef ref = nullptr;
        char id[KVXTRV_PRINTER_ID_SIZE + 4] = {};
        while (KVXTRV_FindNext(&ref) == 0 && ref)
            if (KVXTRV_GetIDFromReference(ref, id) == 0)
                last = QString::fromUtf8(id);
        return last;
    }
    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    QString last;
};

// A label image with no symmetry: a frame, a diagonal and a block near one corner.
inline QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < width; ++x)
        image.setPixel(x, 0, 0xff000000);
    for (int y = 0; y < height; ++y) {
        image.setPixel(0, y, 0xff000000);
        image.setPixel(y * (width - 1) / std::max(1, height - 1), y, 0xff000000);
    }
    for (int y = height / 4; y < height / 2; ++y)
        for (int x = width / 8; x < width / 3; ++x)
            image.setPixel(x, y, 0xff000000);
    return image;
}

// Whether the printer's label holds exactly the image (black below 384),
// turned a quarter clockwise when asked, after the label's margin.
inline ::testing::AssertionResult labelShows(const usb::SimulatedLabel& label, const QImage& image, bool turned)
{
    const int w = turned ? image.height() : image.width();
    const int h = turned ? image.width() : image.height();
    auto want = [&](int x, int y) {
        // A quarter clockwise: the new row y is the old column y, read bottom up.
        QRgb p = turned ? image.pixel(y, image.height() - 1 - x) : image.pixel(x, y);
        return qRed(p) + qGreen(p) + qBlue(p) < 384;
    };
    // The printer feeds blank lines at the label's end without keeping them.
    if (label.lines > h)
        return ::testing::AssertionFailure() << label.lines << " lines, not " << h;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < label.width; ++x) {
            bool dot = y < label.lines && (label.bits[size_t(y * label.rowBytes + x / 8)] & (0x80 >> (x % 8)));
            long ix = x - label.marginDots;
            bool expected = ix >= 0 && ix < w && want(int(ix), int(y));
            if (dot != expected)
                return ::testing::AssertionFailure() << "dot " << x << "," << y << " differs";
        }
    return ::testing::AssertionSuccess();
}
