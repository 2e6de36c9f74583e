// Field tokens ("<<" name ">>") and merge substitution over plain strings and
// styled text: finding the names, the standard field names, and filling a
// record into a text with the tidying that follows.
#pragma once

#include "ReplacementCategory.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// A record's values, or a map of names for token conversion.
using FieldData = QHash<QString, QString>;

namespace merge {

inline const QString kEmptyLineMarker = QStringLiteral("\n***EMPTY_LINE_GOES_HERE***\n");

QString fieldToken(const QString& name); // "<<name>>"

// Adds the names found between "<<" and ">>" to names. Blanks right after
// "<<" are skipped, blanks before ">>" belong to the name, and a "<<" that
// never closes names the rest of the text.
void scanFieldNames(const QString& text, QSet<QString>& names);

const QStringList& standardFieldNames();
const QStringList& localizedStandardFieldNames(); // looked up once per run
QString localizedNameForFieldName(const QString& name);

// The passes of a substitution, each over the text as the previous left it.
TextEdits carriageReturnEdits(const QString& text);
TextEdits markEmptyLinesEdits(const QString& text);  // n line ends in a row keep n as markers
TextEdits collapseLineEndsEdits(const QString& text); // runs of line ends become one
TextEdits restoreEmptyLinesEdits(const QString& text);
// Every token whose name is in names gets its value: with asNewTokens the
// token of the value ("<<value>>", the token itself when there is none),
// else the value ("" when there is none). Names and values match exactly,
// and values go in as they are: tokens inside a value are not filled again.
TextEdits tokenEdits(const QString& text, const QSet<QString>& names, const FieldData& data, bool asNewTokens);

template <class Text>
void substituteFieldData(Text& text, const QSet<QString>& names, const FieldData& data, bool asNewTokens)
{
    applyEdits(text, carriageReturnEdits(plainText(text)));
    if (!asNewTokens)
        applyEdits(text, markEmptyLinesEdits(plainText(text)));
    applyEdits(text, tokenEdits(plainText(text), names, data, asNewTokens));
    if (!asNewTokens) {
        trimExtraCommas(text);
        applyEdits(text, collapseLineEndsEdits(plainText(text)));
        applyEdits(text, restoreEmptyLinesEdits(plainText(text)));
        trimExtraLines(text);
    }
}

// Plain-string form with the names taken from the text itself.
QString substitutedString(const QString& text, const FieldData& data, bool asNewTokens = false);

// Tidies commas of a plain string line by line.
QString stripExtraCommas(const QString& text);

} // namespace merge
