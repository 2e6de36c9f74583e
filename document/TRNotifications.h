// Names of the notifications that documents, items and the canvas post on
// the default centre. Each value is its own name but for the two spelled
// otherwise; observers compare values. Printer and printing names live with
// the printing code.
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
