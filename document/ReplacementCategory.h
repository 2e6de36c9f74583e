// Replacing and tidying inside styled text, so the attributes around each
// change stay. Every operation works on a plain QString too, which is what
// the merge pipeline is tested on.
#pragma once

#include "TextStorage.h"

#include <QList>
#include <QString>

struct TextEdit {
    qsizetype location = 0;
    qsizetype length = 0;
    QString text;
};
// Ascending, non-overlapping, positions in the text the edits were made for.
using TextEdits = QList<TextEdit>;

void applyEdits(QString& text, const TextEdits& edits);
void applyEdits(TextStorage& text, const TextEdits& edits);

inline const QString& plainText(const QString& text) { return text; }
inline const QString& plainText(const TextStorage& text) { return text.string(); }

struct LineRange {
    static constexpr qsizetype NotFound = -1;
    qsizetype location = NotFound;
    qsizetype length = 0;
};

// The line that starts at index: up to the first "\r" or "\n", or the end.
LineRange rangeOfLineFromIndex(const QString& text, qsizetype index);

// White space within a line: space, tab and the other space separators.
bool isLineWhiteSpace(QChar c);

TextEdits trimExtraLinesEdits(const QString& text);
TextEdits trimExtraCommasEdits(const QString& text);

// Removes white space and line ends at both ends of the text.
template <class Text> void trimExtraLines(Text& text) { applyEdits(text, trimExtraLinesEdits(plainText(text))); }
// Drops commas, spaces and tabs at the start and end of every line.
template <class Text> void trimExtraCommas(Text& text) { applyEdits(text, trimExtraCommasEdits(plainText(text))); }

// Replaces every occurrence of target in (location, length), searching again
// from the start of the range after each replacement so that text the
// replacement forms with its neighbours is found too; when the replacement
// holds the target itself, the search goes on after it so that it ends.
// Answers the number of replacements.
int replaceOccurrences(QString& text, const QString& target, const QString& replacement, Qt::CaseSensitivity cs,
                       qsizetype location, qsizetype length);
int replaceOccurrences(TextStorage& text, const QString& target, const QString& replacement, Qt::CaseSensitivity cs,
                       qsizetype location, qsizetype length);
