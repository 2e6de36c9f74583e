// Names of the application's notifications on the default centre. Each value
// is its own name but for the two spelled otherwise; observers compare values.
#pragma once

#include <QString>

inline const QString TRLabelDocumentRecordSelectedNotification = QStringLiteral("TRLabelDocumentRecordSelectedNotification");
inline const QString TRLabelDocumentRecordUpdatedNotification = QStringLiteral("TRLabelDocumentRecordUpdatedNotification");
inline const QString TRLabelDocumentDataUpdatedNotification = QStringLiteral("TRLabelDocumentDataUpdatedNotification");
inline const QString TRLabelDocumentSavedNotification = QStringLiteral("TRLabelDocumentSavedNotification");
inline const QString TRLabelDocumentOpenedNotification = QStringLiteral("TRLabelDocumentOpenedNotification");
inline const QString TRErrorNotification = QStringLiteral("TRErrorNotification");
inline const QString TRDocumentViewSelectionDidChangeNotification = QStringLiteral("TRDocumentViewSelectionDidChange");
inline const QString TRLabelItemDidChangeNotification = QStringLiteral("TRLableItemDidChange");
inline const QString TRPrinterConfigurationChangedNotification = QStringLiteral("TRPrinterConfigurationChangedNotification");
inline const QString TRSelectedPrinterChangedNotification = QStringLiteral("TRSelectedPrinterChangedNotification");
inline const QString TRPrintingStartedNotification = QStringLiteral("TRPrintingStartedNotification");
inline const QString TRPrintingLabelStartedNotification = QStringLiteral("TRPrintingLabelStartedNotification");
inline const QString TRPrintingLabelFinishedNotification = QStringLiteral("TRPrintingLabelFinishedNotification");
inline const QString TRPrintingFinishedNotification = QStringLiteral("TRPrintingFinishedNotification");
inline const QString TRPrintingErrorNotification = QStringLiteral("TRPrintingErrorNotification");
inline const QString TRPrintingPausedNotification = QStringLiteral("TRPrintingPausedNotification");
inline const QString TRPrintingResumedNotification = QStringLiteral("TRPrintingResumedNotification");
