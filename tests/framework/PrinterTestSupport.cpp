/*
 * Builds a plugged-in simulated printer with the printer object over it, and lends tests a picture
 * to print. A test wraps its TestImage as a BitMap and prints it. LabelMatches then compares the
 * simulator's decoded label with the same image, moved right by the margin the label reports.
 */
#include "PrinterTestSupport.h"

SimulatedSetup::SimulatedSetup(const std::string& model, bool open)
{
    bus->setTimeoutCap(50);
    device = bus->makePrinter(model);
    bus->plug(device);
    printer = std::make_shared<KovaroTRVLabelPrinter>(device);
    EXPECT_EQ(printer->Initialize(), 0);
    if (open) {
        EXPECT_EQ(printer->Open(), 0);
    }
    device->clearLog();
}

// The BitMap points into image.bits, so the image must outlive it and keep its size.
BitMap AsBitMap(TestImage& image)
{
    BitMap b{};
    b.baseAddr = reinterpret_cast<char*>(image.bits.data());
    b.rowBytes = SInt16(image.rowBytes);
    b.bounds = {0, 0, SInt16(image.lines), SInt16(image.width)};
    return b;
}

TestImage SampleImage(long width, long lines)
{
    TestImage image(width, lines);
    for (long x = 0; x < width; ++x) {
        image.Set(x, 0);
        image.Set(x, lines - 1);
    }
    for (long y = 0; y < lines; ++y) {
        image.Set(0, y);
        image.Set(width - 1, y);
        // Needs two lines or more, as lines - 1 divides; for 150 x 40, row 20 gets dot 76.
        image.Set(y * (width - 1) / (lines - 1), y);
    }
    for (long y = lines / 3; y < lines / 2; ++y)
        for (long x = width / 4; x < width / 2; ++x)
            image.Set(x, y);
    return image;
}

::testing::AssertionResult LabelMatches(const usb::SimulatedLabel& label, const TestImage& image)
{
    auto dot = [&](long x, long y) {
        return y < label.lines && x < label.width && (label.bits[y * label.rowBytes + x / 8] & (0x80 >> (x % 8)));
    };
    // Rows missing on the shorter side count as white, so a label without the image's blank last
    // rows still matches.
    long lines = std::max(label.lines, image.lines);
    for (long y = 0; y < lines; ++y)
        for (long x = 0; x < label.width; ++x) {
            long ix = x - label.marginDots;
            bool want = y < image.lines && ix >= 0 && ix < image.width && image.Get(ix, y);
            if (bool(dot(x, y)) != want)
                return ::testing::AssertionFailure()
                    << "dot " << x << "," << y << " (image " << ix << ") is " << (want ? "white" : "black")
                    << ", margin " << label.marginDots << ", " << label.lines << " lines";
        }
    return ::testing::AssertionSuccess();
}
