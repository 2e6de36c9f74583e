#pragma once
// "%d of %d" of the main strings table: the record shown (from 1, 0 without
// records) and the number of records.

#include "LocalizedStrings.h"

#include <QString>

inline QString recordPositionText(qsizetype shown, qsizetype count)
{
    QString text = fnd::localizedString("Localizable", "%d of %d");
    const qsizetype first = text.indexOf(QLatin1String("%d"));
    if (first >= 0)
        text.replace(first, 2, QString::number(shown));
    const qsizetype second = text.indexOf(QLatin1String("%d"));
    if (second >= 0)
        text.replace(second, 2, QString::number(count));
    return text;
}
