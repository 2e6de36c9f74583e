/*
 * Computes edits that tidy a text and applies them to plain strings and text storages alike. The
 * trim functions only read the text and return edits, which applyEdits carries out as one batch,
 * so all positions of a batch refer to the unchanged text. replaceAll works differently: it
 * changes the text at each match before searching on, because a replacement can form a new match
 * with its neighbours.
 */
#include "ReplacementCategory.h"

#include <algorithm>

void applyEdits(QString& text, const TextEdits& edits)
{
    if (edits.isEmpty())
        return;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    // Copies the gap before each edit, then the edit's own text. This relies on ascending edits
    // that do not overlap: a location before at would make the length of the gap negative.
    for (const TextEdit& e : edits) {
        out.append(QStringView(text).mid(at, e.location - at));
        out.append(e.text);
        at = e.location + e.length;
    }
    out.append(QStringView(text).mid(at));
    text = std::move(out);
}

void applyEdits(TextStorage& text, const TextEdits& edits)
{
    if (edits.isEmpty())
        return;
    text.beginEditing();
    // The last edit goes first, so the positions of those still to come stay valid.
    for (auto it = edits.crbegin(); it != edits.crend(); ++it)
        text.replaceCharacters(it->location, it->length, it->text);
    text.endEditing();
}

LineRange rangeOfLineFromIndex(const QString& text, qsizetype index)
{
    // An index at or past the end gives NotFound, which ends the loop in trimExtraCommasEdits; an
    // empty line gives a valid location with length 0.
    if (index < 0 || index >= text.size())
        return {};
    qsizetype end = index;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
        ++end;
    return {index, end - index};
}

bool isLineWhiteSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

TextEdits trimExtraLinesEdits(const QString& text)
{
    TextEdits edits;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n && text[start].isSpace())
        ++start;
    qsizetype end = n;
    // Stopping at start means that a text of nothing but white space gives one edit over its whole
    // length, not two that overlap.
    while (end > start && text[end - 1].isSpace())
        --end;
    if (start > 0)
        edits.push_back({0, start, {}});
    if (end < n)
        edits.push_back({end, n - end, {}});
    return edits;
}

TextEdits trimExtraCommasEdits(const QString& text)
{
    auto isStray = [](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    TextEdits edits;
    qsizetype index = 0;
    for (LineRange line = rangeOfLineFromIndex(text, index); line.location != LineRange::NotFound;
         line = rangeOfLineFromIndex(text, index)) {
        const qsizetype lineEnd = line.location + line.length;
        qsizetype first = line.location;
        while (first < lineEnd && isLineWhiteSpace(text[first]))
            ++first;
        qsizetype start = line.location;
        // Leading blanks go only when a comma follows them, so an indented line keeps its indent.
        // In " , Paris, " this edit removes 3 characters from 0, and the one for the line's end
        // removes 2 from 8.
        if (first < lineEnd && text[first] == QLatin1Char(',')) {
            start = first + 1;
            while (start < lineEnd && isStray(text[start]))
                ++start;
            edits.push_back({line.location, start - line.location, {}});
        }
        qsizetype end = lineEnd;
        // Not going below start keeps the two edits of a line apart when it holds only commas.
        while (end > start && isStray(text[end - 1]))
            --end;
        if (end < lineEnd)
            edits.push_back({end, lineEnd - end, {}});
        // Steps over the line end; after the last line this is at or past the end of the text and
        // the loop stops.
        index = lineEnd + 1;
    }
    return edits;
}

namespace {

template <class Text>
int replaceAll(Text& text, const QString& target, const QString& replacement, Qt::CaseSensitivity cs,
               qsizetype location, qsizetype length)
{
    // An empty target would match everywhere. With a case-insensitive search this also skips a
    // replacement that differs from the target only in case.
    if (target.isEmpty() || target.compare(replacement, cs) == 0)
        return 0;
    const QString& s0 = plainText(text);
    location = std::clamp<qsizetype>(location, 0, s0.size());
    length = std::clamp<qsizetype>(length, 0, s0.size() - location);
    const bool holdsTarget = replacement.contains(target, cs);
    int count = 0;
    qsizetype from = location; // where the next search may start
    while (length > 0) {
        const QString& s = plainText(text);
        const qsizetype end = location + length;
        const qsizetype found = QStringView(s).mid(from, end - from).indexOf(target, 0, cs);
        if (found < 0)
            break;
        const qsizetype at = from + found;
        ++count;
        // The range grows or shrinks with its text, so it still ends before the same following
        // character.
        length += replacement.size() - target.size();
        if constexpr (std::is_same_v<Text, QString>)
            text.replace(at, target.size(), replacement);
        else
            text.replaceCharacters(at, target.size(), replacement);
        // Text before a match held no match, so a new one can only start
        // inside the replacement or just before it.
        from = holdsTarget ? at + replacement.size()
                           : std::max(location, at - target.size() + 1);
    }
    return count;
}

} // namespace

int replaceOccurrences(QString& text, const QString& target, const QString& replacement, Qt::CaseSensitivity cs,
                       qsizetype location, qsizetype length)
{
    return replaceAll(text, target, replacement, cs, location, length);
}

int replaceOccurrences(TextStorage& text, const QString& target, const QString& replacement, Qt::CaseSensitivity cs,
                       qsizetype location, qsizetype length)
{
    text.beginEditing();
    const int n = replaceAll(text, target, replacement, cs, location, length);
    text.endEditing();
    return n;
}
