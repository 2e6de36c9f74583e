/*
 * Turns tab-separated text into merge records in three steps that share no state. parseTable makes
 * a header and data rows, mapFields renames the header's columns to the label's fields, and
 * buildRecords pairs those names with the cells of a row. Name and cell are matched by position
 * alone, so neither list may be reordered between the steps.
 */
#include "TRFileImport.h"

#include "LocalizedStrings.h"

namespace fileimport {

QString noneName()
{
    return fnd::localizedString("Localizable", "none");
}

QList<QStringList> splitLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A split that finds no separator gives one piece, which is the sign to try the next line
    // ending.
    if (lines.size() == 1)
        lines = text.split(u'\r');
    if (lines.size() == 1)
        lines = text.split(u'\n');
    QList<QStringList> out;
    out.reserve(lines.size());
    for (const QString& line : lines)
        out.push_back(line.split(u'\t'));
    return out;
}

Table parseTable(const QString& text)
{
    Table table;
    bool haveHeader = false;
    for (QStringList& cells : splitLines(text)) {
        if (cells.size() == 1 && cells.front().isEmpty())
            continue; // a blank line
        table.maxFields = std::max(table.maxFields, cells.size());
        if (!haveHeader) {
            table.fields = std::move(cells);
            haveHeader = true;
        } else {
            table.records.push_back(std::move(cells));
        }
    }
    const QString none = noneName();
    // Rows may be wider than the header: two names above a row of four cells get two "none"
    // columns.
    while (table.fields.size() < table.maxFields)
        table.fields.push_back(none);
    return table;
}

namespace {

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

qsizetype findIgnoringCase(const QStringList& names, const QString& text, bool dropBlanks)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if ((dropBlanks ? withoutBlanks(names[i]) : names[i]).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QStringList mapFields(const QStringList& header, const QStringList& fieldNames)
{
    const QString none = noneName();
    QStringList all = fieldNames;
    all.push_back(none);
    QStringList free = all;
    // Names that the header has exactly are taken out first, so a loose match in an earlier column
    // can't claim them.
    for (const QString& name : header)
        free.removeOne(name);

    QStringList fields = header;
    for (QString& h : fields) {
        if (all.contains(h))
            continue;
        const QString t = h.trimmed();
        qsizetype found = findIgnoringCase(free, t, false);
        if (found < 0)
            found = findIgnoringCase(free, withoutBlanks(t), false);
        if (found < 0)
            found = findIgnoringCase(free, t, true);
        // With the fields City and Name, unmatched headers A, B and C become City, Name and
        // "none". Once the list is used up, further columns get "none" too.
        if (found < 0 && !free.isEmpty())
            found = 0;
        h = found < 0 ? none : free.takeAt(found);
    }
    // Exact duplicate headers all keep their name: a row takes the value of
    // the last of them that it has (buildRecords), so a short row keeps one.
    return fields;
}

QList<QVariantMap> buildRecords(const QStringList& fields, const QList<QStringList>& records)
{
    const QString none = noneName();
    QList<QVariantMap> out;
    out.reserve(records.size());
    for (const QStringList& row : records) {
        QVariantMap record;
        const qsizetype n = std::min(fields.size(), row.size());
        for (qsizetype k = 0; k < n; ++k)
            if (fields[k] != none)
                record.insert(fields[k], row[k]);
        out.push_back(std::move(record));
    }
    return out;
}

} // namespace fileimport
