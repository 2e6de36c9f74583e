// Merge records as an eight-column contact list imported from a text file
// brings them, for tests and benchmarks of labels with many records.
#pragma once

#include "TRDocument.h"

#include <QList>
#include <QVariantMap>

namespace trv::test {

inline QList<QVariantMap> importedRecords(int count)
{
    QList<QVariantMap> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.push_back(TRDocument::prepareRecord({
            {"FirstName", QStringLiteral("First%1").arg(i)},
            {"LastName", QStringLiteral("Last%1").arg(i)},
            {"Company", QStringLiteral("Company %1").arg(i % 500)},
            {"Address", QStringLiteral("%1 Long Street Name").arg(i)},
            {"City", QStringLiteral("City%1").arg(i % 97)},
            {"State", QStringLiteral("ST")},
            {"ZIP", QStringLiteral("%1").arg(10000 + i % 89999)},
            {"Phone", i % 7 ? QStringLiteral("+1 555 %1").arg(i) : QString()},
        }));
    return records;
}

} // namespace trv::test
