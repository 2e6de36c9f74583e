// Names of the notifications about printers and printing: the printer list
// and the selected printer (application controller, preferences) and a print
// queue's run (posted on the main thread's later passes), and the keys of the
// run's user info. Each value is its own name; observers compare values.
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

// The user info of a run's notifications: Started has Count and CopiesInQueue;
// LabelStarted Reference, Copies (left of the entry, this one included) and
// CopiesInQueue; LabelFinished Reference, Status and Error; Finished Status
// and Error; Error Reference, Status, Error and Details.
inline const QString TRPrintingReferenceKey = QStringLiteral("Reference"); // the record's identifier
inline const QString TRPrintingCountKey = QStringLiteral("Count");          // entries in the queue
inline const QString TRPrintingCopiesKey = QStringLiteral("Copies");
inline const QString TRPrintingCopiesInQueueKey = QStringLiteral("CopiesInQueue");
inline const QString TRPrintingStatusKey = QStringLiteral("Status"); // 0, a printer status or an error code
inline const QString TRPrintingErrorKey = QStringLiteral("Error");   // the alert's title
inline const QString TRPrintingDetailsKey = QStringLiteral("Details");
