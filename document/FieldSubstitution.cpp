/*
 * Finds field tokens in a text and works out, as lists of edits, how a record's values replace
 * them and how the gaps left by empty values close up. The edit functions change nothing
 * themselves: the header's template applies each list before asking for the next, so positions
 * refer to the text as the last pass left it. Empty lines already in the text are first protected
 * by markers, then tokens are filled, surplus line ends collapse and the markers come out again.
 * That order matters, since after filling, an intended empty line and one left by an empty value
 * look alike.
 */
#include "FieldSubstitution.h"

#include "LocalizedStrings.h"

namespace merge {

namespace {
const QString kOpen = QStringLiteral("<<");
const QString kClose = QStringLiteral(">>");
// The marker without its outer line ends; put between two existing line ends it completes the full
// marker.
const QString kMarkerBody = kEmptyLineMarker.mid(1, kEmptyLineMarker.size() - 2);
} // namespace

QString fieldToken(const QString& name)
{
    return kOpen + name + kClose;
}

void scanFieldNames(const QString& text, QSet<QString>& names)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, i);
        if (open < 0)
            return;
        qsizetype start = open + 2;
        while (start < n && text[start].isSpace())
            ++start;
        qsizetype close = text.indexOf(kClose, start);
        // With close at the end of the text the next search for "<<" finds nothing, so the loop
        // ends.
        if (close < 0)
            close = n;
        // An empty name, as in "<<>>" or "<<  >>", is not added.
        if (close > start)
            names.insert(text.mid(start, close - start));
        i = close;
    }
}

const QStringList& standardFieldNames()
{
    // Each is also the key of its localized form in the main table.
    static const QStringList names = {
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Title")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "FirstName")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "MiddleName")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "LastName")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Occupation")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Company")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Address")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "City")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "State")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "ZIP")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Country")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Description")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Date")),
    };
    return names;
}

const QStringList& localizedStandardFieldNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const QString& name : standardFieldNames())
            out.push_back(fnd::localizedString("Localizable", name));
        return out;
    }();
    return names;
}

QString localizedNameForFieldName(const QString& name)
{
    // Both lists share one order, so the index found in the first picks the localized form in the
    // second; a name that is not a standard one comes back unchanged.
    const qsizetype i = standardFieldNames().indexOf(name);
    return i < 0 ? name : localizedStandardFieldNames().at(i);
}

TextEdits carriageReturnEdits(const QString& text)
{
    TextEdits edits;
    // One character replaces one character, so the text keeps its length; the line-end passes
    // below look only for "\n".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r'))
            edits.push_back({i, 1, QStringLiteral("\n")});
    }
    return edits;
}

namespace {
// Calls f(start, count) for every run of two or more line ends.
template <class F> void forEachLineEndRun(const QString& text, F f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] == QLatin1Char('\n'))
            ++j;
        if (j - i >= 2)
            f(i, j - i);
        i = j;
    }
}
} // namespace

TextEdits markEmptyLinesEdits(const QString& text)
{
    // Neighbouring markers share their line ends: "\n" + (body "\n") per
    // further line end.
    TextEdits edits;
    // In "a\n\n\nb" the run starts at 1 with a count of 3, so marker bodies go in at 2 and 3 and
    // no two line ends touch any more.
    forEachLineEndRun(text, [&](qsizetype start, qsizetype count) {
        for (qsizetype k = 1; k < count; ++k)
            edits.push_back({start + k, 0, kMarkerBody});
    });
    return edits;
}

TextEdits collapseLineEndsEdits(const QString& text)
{
    TextEdits edits;
    // Keeps the first line end of the run: a run of 3 starting at 4 loses 2 characters from 5 on.
    // Marked empty lines are not touched, because a marker body separates their line ends.
    forEachLineEndRun(text, [&](qsizetype start, qsizetype count) { edits.push_back({start + 1, count - 1, {}}); });
    return edits;
}

TextEdits restoreEmptyLinesEdits(const QString& text)
{
    TextEdits edits;
    const qsizetype body = kMarkerBody.size();
    for (qsizetype i = text.indexOf(kMarkerBody); i >= 0; i = text.indexOf(kMarkerBody, i + body)) {
        // Only a body alone on its line is removed. The test reads the unedited text, so two
        // neighbouring markers both pass on the line end they share.
        if (i > 0 && text[i - 1] == QLatin1Char('\n') && i + body < text.size() && text[i + body] == QLatin1Char('\n'))
            edits.push_back({i, body, {}});
    }
    return edits;
}

TextEdits tokenEdits(const QString& text, const QSet<QString>& names, const FieldData& data, bool asNewTokens)
{
    TextEdits edits;
    if (names.isEmpty())
        return edits;
    // Only a name's length is looked at before the name is copied out.
    QSet<qsizetype> lengths;
    for (const QString& name : names)
        lengths.insert(name.size());
    qsizetype i = 0;
    qsizetype close = -1;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, i);
        if (open < 0)
            break;
        // The ">>" found for an earlier "<<" still closes this one: looking
        // again for every unmatched "<<" would scan the rest of the text each time.
        if (close < open + 2)
            close = text.indexOf(kClose, open + 2);
        // With no ">>" left for this token, no later one can close either.
        if (close < 0)
            break;
        const qsizetype nameLength = close - open - 2;
        const QString name = lengths.contains(nameLength) ? text.mid(open + 2, nameLength) : QString();
        if (name.isNull() || !names.contains(name)) {
            // Moves on by one character only, so a token that starts inside a failed one is still
            // found. In "<<<City>>" the try at 0 reads "<City" and fails, the try at 1 reads
            // "City", and the edit covers 8 characters from 1.
            i = open + 1;
            continue;
        }
        const auto value = data.constFind(name);
        if (asNewTokens) {
            if (value != data.constEnd())
                edits.push_back({open, close + 2 - open, fieldToken(*value)});
        } else {
            edits.push_back({open, close + 2 - open, value != data.constEnd() ? *value : QString()});
        }
        // Going on behind the ">>" keeps the edits from overlapping, as applyEdits needs.
        i = close + 2;
    }
    return edits;
}

QString substitutedString(const QString& text, const FieldData& data, bool asNewTokens)
{
    QSet<QString> names;
    scanFieldNames(text, names);
    QString out = text;
    substituteFieldData(out, names, data, asNewTokens);
    return out;
}

QString stripExtraCommas(const QString& text)
{
    auto trimEnd = [](QString& line) {
        qsizetype end = line.size();
        while (end > 0 && (line[end - 1].isSpace() || line[end - 1] == QLatin1Char(',')))
            --end;
        line.truncate(end);
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        trimEnd(line);
        // Only commas standing directly at the start go, and a blank ends the loop: ",,Paris , "
        // is first cut to ",,Paris" and then becomes "Paris". Lines left empty stay, so the number
        // of lines does not change.
        while (line.startsWith(QLatin1Char(','))) {
            line.remove(0, 1);
            trimEnd(line);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace merge
