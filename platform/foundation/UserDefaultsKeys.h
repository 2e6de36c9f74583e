// The names the application's settings are stored under in the user
// defaults, each spelt here once, the item kinds' defaults included. Stored
// settings are found by these texts, so a text never changes.
#pragma once

#include <QString>

// Printing.
inline const QString kUseDirectPrinting = QStringLiteral("UseDirectPrinting"); // 1 the printer library, 0 the print service
inline const QString kDefaultPrintDensity = QStringLiteral("DefaultPrintDensity");
inline const QString kDefaultFineMode = QStringLiteral("DefaultFineMode");
inline const QString kPrinterID = QStringLiteral("PrinterID"); // the printer selected last

// A new label.
inline const QString kLabelDefaultSize = QStringLiteral("LabelDefaultSize");
inline const QString kLabelDefaultMargins = QStringLiteral("LabelDefaultMargins");
inline const QString kLabelDefaultOptions = QStringLiteral("LabelDefaultOptions");
inline const QString kLabelDefaultUnits = QStringLiteral("LabelDefaultUnits");
inline const QString kLabelReturnAddress = QStringLiteral("LabelReturnAddress");

// Folders and templates.
inline const QString kLabelDocumentFolder = QStringLiteral("LabelDocumentFolder");
inline const QString kLabelTemplateFolder = QStringLiteral("LabelTemplateFolder");
inline const QString kDefaultLabelTemplate = QStringLiteral("DefaultLabelTemplate");
inline const QString kTemplateVersion = QStringLiteral("TemplateVersion"); // of the templates installed last

// The desktop around the application.
inline const QString kAppleMeasurementUnits = QStringLiteral("AppleMeasurementUnits"); // "Inches", else millimetres
inline const QString kWindowFrame = QStringLiteral("NSWindow Frame TRWindowController");
inline const QString kLastCameraUsed = QStringLiteral("lastCameraUsed");
inline const QString kAddressBookPath = QStringLiteral("AddressBookPath"); // a .vcf file or a folder of them
inline const QString kAddressBookMe = QStringLiteral("AddressBookMe"); // the UID of the user's own card

// Item kinds. A kind's defaults are stored under its class name followed by
// one of these (TRLabelItem::keyForItem), e.g. "TRTextItemDefaultFont".
inline const QString kItemDefaultFont = QStringLiteral("DefaultFont");
inline const QString kItemDefaultFontSize = QStringLiteral("DefaultFontSize");
inline const QString kItemDefaultFontTraits = QStringLiteral("DefaultFontTraits");
inline const QString kItemDefaultAlignment = QStringLiteral("DefaultAlignment");
inline const QString kItemDefaultFormatting = QStringLiteral("DefaultFormatting");
inline const QString kItemDefaultContent = QStringLiteral("DefaultContent");
inline const QString kItemDefaultUnencodedContent = QStringLiteral("DefaultUnencodedContent");
inline const QString kItemDefaultBarcodeIs2D = QStringLiteral("DefaultBarcodeIs2D");
inline const QString kItemDefaultBarcodeType = QStringLiteral("DefaultBarcodeType");
inline const QString kItemDefaultBarcodeTextLocation = QStringLiteral("DefaultBarcodeTextLocation");
inline const QString kItemDefaultBarcodeAddCheckDigit = QStringLiteral("DefaultBarcodeAddCheckDigit");
inline const QString kItemDefaultBarcodeWidthRatio = QStringLiteral("DefaultBarcodeWidthRatio");
inline const QString kItemDefaultBarcodeWidthMinimum = QStringLiteral("DefaultBarcodeWidthMinimum");
inline const QString kItemDefaultType = QStringLiteral("DefaultType");   // a frame's single or double line
inline const QString kItemDefaultStyle = QStringLiteral("DefaultStyle"); // a frame's line style
inline const QString kItemDefaultWidth = QStringLiteral("DefaultWidth"); // a frame's line width
// A frame's edges, by edge (left, top, right, bottom).
inline const QString kItemDefaultVisible[4] = {QStringLiteral("DefaultLeftVisible"), QStringLiteral("DefaultTopVisible"),
                                               QStringLiteral("DefaultRightVisible"), QStringLiteral("DefaultBottomVisible")};

// Serial numbering: fixed names, read by every text kind (the token's "s" is small).
inline const QString kTextItemDefaultSerialization = QStringLiteral("TRTextItemDefaultSerialization");
inline const QString kTextItemDefaultSerializationToken = QStringLiteral("TRTextItemDefaultserializationToken");
inline const QString kTextItemDefaultSerializationStart = QStringLiteral("TRTextItemDefaultSerializationStart");
inline const QString kTextItemDefaultSerializationIncrement = QStringLiteral("TRTextItemDefaultSerializationIncrement");
inline const QString kTextItemDefaultSerializationZeroPad = QStringLiteral("TRTextItemDefaultSerializationZeroPad");
inline const QString kTextItemDefaultSerializationDigitCount = QStringLiteral("TRTextItemDefaultSerializationDigitCount");
