// Names of the notifications about printers and printing: the printer list
// and the selected printer (application controller, preferences) and a print
// queue's run (posted on the main thread's later passes). Each value is its
// own name; observers compare values.
#pragma once

#include <QString>

inline const QString TRPrinterConfigurationChangedNotification = QStringLiteral("TRPrinterConfigurationChangedNotification");
inline const QString TRSelectedPrinterChangedNotification = QStringLiteral("TRSelectedPrinterChangedNotification");
inline const QString TRPrintingStartedNotification = QStringLiteral("TRPrintingStartedNotification");
inline const QString TRPrintingLabelStartedNotification = QStringLiteral("TRPrintingLabelStartedNotification");
inline const QString TRPrintingLabelFinishedNotification = QStringLiteral("TRPrintingLabelFinishedNotification");
inline const QString TRPrintingFinishedNotification = QStringLiteral("TRPrintingFinishedNotification");
inline const QString TRPrintingErrorNotification = QStringLiteral("TRPrintingErrorNotification");
// Defined for observers; nothing posts them.
inline const QString TRPrintingPausedNotification = QStringLiteral("TRPrintingPausedNotification");
inline const QString TRPrintingResumedNotification = QStringLiteral("TRPrintingResumedNotification");
