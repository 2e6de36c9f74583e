// The names the application's settings are stored under in the user
// defaults, each spelt here once. Stored settings are found by these texts,
// so a text never changes. Item kinds keep theirs with the items: a kind's
// key is its class name and a suffix (TRLabelItem::keyForItem).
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
