// Labels with one barcode each, rendered by the print view at the printers'
// resolutions, read back by the command-line decoders.
#include "TRBarcodeItem.h"
#include "TRDocument.h"
#include "TRPrintView.h"
#include "UserDefaults.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

QString libraryDecode(const QImage& rgb)
{
    const QImage gray = rgb.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode(
        {gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine())}, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : "<none>";
}

TEST(BarcodeLabels, PrintedLabelsDecodeToTheDataTyped)
{
    QTemporaryDir dir;
    fnd::UserDefaults::setStandardSettingsPath(dir.filePath("defaults.ini"));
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
    for (int dpi : {203, 300}) {
        for (const auto& c : cases) {
            TRDocument doc({4, 2}, {0, 0}, 0);
            auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(10, 10, 260, 110));
            item->setBarcodeType(c.type, c.is2D);
            item->setAddCheckDigit(false);
            item->setContents(c.data);
            ASSERT_EQ(item->encodingError(), 0) << c.data.toStdString();
            doc.insertLabelItem(item, 0);
            auto view = doc.openAndInitializePrintView(false, dpi / 72.0f, dpi, false);
            ASSERT_TRUE(view);
            const QImage image = view->render(QImage::Format_RGB32);
            doc.closePrintView(std::move(view));
            const QString png = dir.filePath(QString("label%1.png").arg(n++));
            ASSERT_TRUE(image.save(png));
            const QString read = *c.tool ? runDecoder(c.tool, png) : libraryDecode(image);
            EXPECT_EQ(read.toStdString(), c.decoded.toStdString()) << c.type << " at " << dpi << " dpi";
        }
    }
}

} // namespace
