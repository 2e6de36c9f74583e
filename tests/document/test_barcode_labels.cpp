// Labels with one barcode each, saved, rendered by trvtool render at the printers'
// resolutions and read back by the command-line decoders.
#include "DocumentTestSupport.h"

#include "TRAddressItem.h"
#include "TRBarcodeItem.h"
#include "TRDocument.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

class BarcodeLabels : public DocumentTest {};

struct LabelCase {
    bool is2D;
    int type;
    QString data;
    QString decoded;   // what the decoder reads for the data
    const char* tool;  // "zbarimg", "dmtxread", or "" for the library decoder
};

QString runDecoder(const char* tool, const QString& png)
{
    QProcess p;
    const QStringList args = QString(tool) == "zbarimg" ? QStringList{"--raw", "-q", png} : QStringList{png};
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "<none>";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Widths in dots of the bars and spaces of a row, from its first bar to its last.
std::set<int> runWidths(const QImage& image, int y)
{
    std::set<int> widths;
    int first = -1, last = -1;
    auto dark = [&](int x) { return qGray(image.pixel(x, y)) < 128; };
    for (int x = 0; x < image.width(); ++x)
        if (dark(x)) {
            if (first < 0)
                first = x;
            last = x;
        }
    for (int x = first, run = 0; first >= 0 && x <= last + 1; ++x, ++run)
        if (x > first && (x > last || dark(x) != dark(x - 1))) {
            widths.insert(run);
            run = 0;
        }
    return widths;
}

QString libraryDecode(const QImage& rgb)
{
    const QImage gray = rgb.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode(
        {gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine())}, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : "<none>";
}

// Saves the document as a label file and renders it with trvtool; the PNG's path.
QString renderLabel(TRDocument& doc, const QString& label, int dpi)
{
    QByteArray data;
    QString error;
    EXPECT_TRUE(doc.dataRepresentationOfType("Label", data, error)) << error.toStdString();
    QFile file(label);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const QString png = label + QString("-%1.png").arg(dpi);
    QProcess tool;
    tool.start(QStringLiteral(TRV_BINARY_DIR "/bin/trvtool"),
               {"render", label, "--dpi", QString::number(dpi), "--out", png});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return png;
}

TEST_F(BarcodeLabels, PrintedLabelsDecodeToTheDataTyped)
{
    QTemporaryDir dir;
    const std::vector<LabelCase> cases{
        {false, TRBarcodeTypeCode39, "TAVREL 39", "TAVREL 39", "zbarimg"},
        {false, TRBarcodeTypeInterleaved2of5, "0123456789", "0123456789", "zbarimg"},
        {false, TRBarcodeTypeCode128, "Label 128-x", "Label 128-x", "zbarimg"},
        {false, TRBarcodeTypeUPCA, "03600029145", "0036000291452", "zbarimg"},
        {false, TRBarcodeTypeEAN13, "400638133393", "4006381333931", "zbarimg"},
        {false, TRBarcodeTypeCodabar, "40156+7", "A40156+7A", "zbarimg"},
        // zbarimg reads UPC-E as the UPC-A number it stands for, in EAN-13 form.
        {false, TRBarcodeTypeUPCE, "0425261", "0042100005264", "zbarimg"},
        {true, TRBarcode2DTypeDataMatrix, "DataMatrix on a label", "DataMatrix on a label", "dmtxread"},
        {true, TRBarcode2DTypePDF417, "PDF417 on a label", "PDF417 on a label", ""},
        {true, TRBarcode2DTypeMaxiCode, "MAXICODE TAVREL 12345", "MAXICODE TAVREL 12345", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        TRDocument doc({4, 2}, {0, 0}, 0);
        auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(10, 10, 260, 110));
        item->setBarcodeType(c.type, c.is2D);
        item->setAddCheckDigit(false);
        item->setBarWidthRatio(2.5f);
        item->setContents(c.data);
        ASSERT_EQ(item->encodingError(), 0) << c.data.toStdString();
        doc.insertLabelItem(item, 0);
        const QString label = dir.filePath(QString("label%1.trvLabel").arg(n++));
        for (int dpi : {203, 300}) {
            const QString png = renderLabel(doc, label, dpi);
            const QImage image(png);
            ASSERT_FALSE(image.isNull());
            const QString read = *c.tool ? runDecoder(c.tool, png) : libraryDecode(image);
            EXPECT_EQ(read.toStdString(), c.decoded.toStdString()) << c.type << " at " << dpi << " dpi";
            if (c.is2D)
                continue;
            // Across the bars (in the middle of the box): every bar and space a whole number of
            // dots, two widths in 2.5 to 1 for the two-width symbologies, whole modules for the others.
            const std::set<int> widths = runWidths(image, int((10 + 50) * dpi / 72.0));
            ASSERT_FALSE(widths.empty());
            const int narrow = *widths.begin();
            for (int w : widths) {
                if (c.type == TRBarcodeTypeCode39 || c.type == TRBarcodeTypeInterleaved2of5 ||
                    c.type == TRBarcodeTypeCodabar)
                    EXPECT_TRUE(w == narrow || w * 10 == narrow * 25) << c.type << " at " << dpi << ": " << w;
                else
                    EXPECT_EQ(w % narrow, 0) << c.type << " at " << dpi << ": " << w;
            }
        }
    }
}

// An address with a ZIP+4, saved and opened again by trvtool: 52 bars in its band.
TEST_F(BarcodeLabels, AddressLabelPrintsItsPostnetBand)
{
    QTemporaryDir dir;
    TRDocument doc({4, 2}, {0, 0}, 0);
    auto address = std::make_shared<TRAddressItem>(fnd::makeRect(10, 10, 260, 100));
    address->setContents(QStringLiteral("Ann Lee\n12 Main St\nSpringfield, IL 62704-1234"));
    doc.insertLabelItem(address, 0);
    for (int dpi : {203, 300}) {
        const QImage image(renderLabel(doc, dir.filePath("address.trvLabel"), dpi));
        ASSERT_FALSE(image.isNull());
        // The row just above the bars' common bottom edge, a dot inside the band.
        const fnd::Rect band = address->barcodeBounds();
        int bars = 0;
        for (int y = int(fnd::maxY(band) * dpi / 72.0); y > int(band.origin.y * dpi / 72.0) && bars == 0; --y) {
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128 && (x == 0 || qGray(image.pixel(x - 1, y)) >= 128))
                    ++bars;
        }
        EXPECT_EQ(bars, 52) << dpi;
    }
}

} // namespace
