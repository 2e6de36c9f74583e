#pragma once
// The text-file importer's model, without widgets: a tab-separated text split
// into a header row and data rows, the header's column names matched to the
// label's field names, and the rows turned into merge records. "none" marks
// a column that is not imported.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace fileimport {

// The localized "none" of the main strings table.
QString noneName();

// Lines split at CR LF, else at CR, else at LF (one kind per file); each
// line's cells at tabs, nothing trimmed or unquoted.
QList<QStringList> splitLines(const QString& text);

struct Table {
    QStringList fields;          // one name per column, padded with "none"
    QList<QStringList> records;  // data rows, cells in column order
    qsizetype maxFields = 0;     // the largest cell count of any row
};

// The first line that is not blank is the header; blank lines are skipped.
Table parseTable(const QString& text);

// Matches header names to fieldNames (the label's, sorted): exact names
// first, then trimmed and ignoring case, then without blanks; an unmatched
// column takes the next free field, then "none". Columns whose headers are
// exactly one field name all keep it.
QStringList mapFields(const QStringList& header, const QStringList& fieldNames);

// One record per row, also an empty one when no column is assigned. Of
// columns with one name, the last that the row has gives the value.
QList<QVariantMap> buildRecords(const QStringList& fields, const QList<QStringList>& records);

} // namespace fileimport
