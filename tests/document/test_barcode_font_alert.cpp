// Without the fonts we ship, the first barcode item of the process alerts once
// and barcodes still work. (A binary of its own: the class starts once per process.)
#include "DocumentTestSupport.h"

#include "TRBarcodeItem.h"

using BarcodeFontAlert = DocumentTest;

TEST_F(BarcodeFontAlert, MissingFontsAlertOnceAndBarcodesStillWork)
{
    QTemporaryDir share;
    qputenv("TRV_SHARE_DIR", share.path().toLocal8Bit());
    QStringList alerts;
    TRBarcodeItem::setFontAlert([&](const QString& title, const QString& message) { alerts << title << message; });
    TRBarcodeItem first;
    TRBarcodeItem second;
    EXPECT_EQ(alerts, (QStringList{"There was a problem loading the barcode fonts.",
                                   "You may not be able to create some types and/or sizes of barcodes.  "}));
    EXPECT_TRUE(TRBarcodeItem::barcodeFontNames().isEmpty());
    EXPECT_EQ(first.encodingError(), 0);
}
