// The address item's POSTNET band: ZIP detection and the band and text rectangles.
#include "TRAddressBand.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressZip, LastRunOfDigitsPlusAndMinusGivesTheData)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"Ann Lee\n12 Main St\nSpringfield, IL 62704-1234", "627041234"},
        {"Ann Lee\nSpringfield, IL 62704", "62704"},
        {"12 Main St\nSpringfield, IL 62704-1234\nAustria-Hungary", ""},  // a lone hyphen is the last run
        {"Springfield, IL 62704\n555-1234", ""},                          // a 7-digit telephone number
        {"62704+1234", "627041234"},
        {"no digits at all", ""},
        {"", ""},
        {"ZIP 1234567890", ""},
        {"tab\t62704\t", "62704"},
    };
    for (const auto& [text, zip] : cases)
        EXPECT_EQ(postnetDataFromAddress(text), zip) << text.toStdString();
}

TEST(AddressBand, RectanglesAboveBelowAndNone)
{
    const fnd::Rect box = fnd::makeRect(20, 30, 300, 100);
    const fnd::Size barcode{172.2f, 9.0f};
    EXPECT_FLOAT_EQ(addressBandHeight(barcode), 10.8f);

    EXPECT_EQ(addressBarcodeBounds(box, barcode, TRBarcodePositionAbove), fnd::makeRect(20, 30, 172.2f, 10.8f));
    const fnd::Rect above = addressTextBounds(box, barcode, TRBarcodePositionAbove);
    EXPECT_FLOAT_EQ(above.origin.y, 40.8f);
    EXPECT_FLOAT_EQ(above.size.height, 89.2f);

    const fnd::Rect below = addressBarcodeBounds(box, barcode, TRBarcodePositionBelow);
    EXPECT_FLOAT_EQ(below.origin.y, 130 - 9.0f);  // 9 points above the bottom edge, 10.8 high
    EXPECT_FLOAT_EQ(below.size.height, 10.8f);
    EXPECT_EQ(addressTextBounds(box, barcode, TRBarcodePositionBelow), fnd::makeRect(20, 30, 300, 89.2f));

    EXPECT_EQ(addressBarcodeBounds(box, barcode, TRBarcodePositionNone), fnd::makeRect(20, 30, 0, 0));
    EXPECT_EQ(addressTextBounds(box, barcode, TRBarcodePositionNone), box);

    // A narrow box narrows the band; a low one keeps its whole height for the text.
    const fnd::Rect low = fnd::makeRect(0, 0, 100, 8);
    EXPECT_FLOAT_EQ(addressBarcodeBounds(low, barcode, TRBarcodePositionAbove).size.width, 100);
    EXPECT_FLOAT_EQ(addressTextBounds(low, barcode, TRBarcodePositionBelow).size.height, 8);
}

TEST(AddressTemplate, FiveLinesOfFieldTokens)
{
    EXPECT_EQ(defaultAddressTemplate(),
              "<<FirstName>> <<LastName>>\n<<Company>>\n<<Address>>\n<<City>>, <<State>> <<ZIP>>\n<<Country>>");
}

} // namespace
