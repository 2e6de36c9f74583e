// vCard 2.1, 3.0 and 4.0 cards into people and groups.
#include "ABAddressBook.h"

#include "TextDecoding.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <climits>

namespace {

struct Property {
    QString name; // upper case, without its group prefix
    QHash<QString, QStringList> params; // upper-case names, values as given
    QString value; // decoded from its transfer encoding and charset, still escaped
};

struct Card {
    QList<Property> properties;
    bool broken = false;
};

// Where the property's name and parameters end: the first colon outside quotes.
qsizetype headEnd(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool isQuotedPrintableParam(QByteArrayView param)
{
    param = param.trimmed();
    if (const qsizetype eq = param.indexOf('='); eq >= 0) {
        if (param.first(eq).trimmed().compare("ENCODING", Qt::CaseInsensitive) != 0)
            return false;
        param = param.sliced(eq + 1).trimmed();
    }
    return param.compare("QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0;
}

// ENCODING=QUOTED-PRINTABLE, or the bare 2.1 form QUOTED-PRINTABLE.
bool isQuotedPrintableLine(QByteArrayView line)
{
    const qsizetype end = headEnd(line);
    if (end < 0)
        return false;
    const QByteArrayView head = line.first(end);
    qsizetype start = head.indexOf(';');
    while (start >= 0) {
        qsizetype next = head.indexOf(';', start + 1);
        if (isQuotedPrintableParam(head.sliced(start + 1, (next < 0 ? head.size() : next) - start - 1)))
            return true;
        start = next;
    }
    return false;
}

// Lines end in CR LF, LF or CR. A line that starts with a blank or a tab
// continues the one before it; so does the line after a quoted-printable
// line that ends in "=" (a soft line break, the "=" dropped), as it stands.
QList<QByteArray> unfoldedLines(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    bool softBreak = false;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    auto take = [&](qsizetype end) {
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (softBreak)
            lines.back() += line;
        else if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t') && !lines.isEmpty())
            lines.back() += line.sliced(1);
        else
            lines.push_back(line.toByteArray());
        softBreak = !lines.isEmpty() && lines.back().endsWith('=') && isQuotedPrintableLine(lines.back());
        if (softBreak)
            lines.back().chop(1);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(i);
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    return lines;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" is the byte XX; any other "=" stays as written.
QByteArray quotedPrintableDecoded(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        int high = -1, low = -1;
        if (text[i] == '=' && i + 2 < text.size() && (high = hexDigit(text[i + 1])) >= 0
            && (low = hexDigit(text[i + 2])) >= 0) {
            out += char(high << 4 | low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Bytes in the charset a card names; UTF-8 (with stray bytes as Windows-1252)
// when it names none, or one unknown here.
QString decodedInCharset(QByteArrayView bytes, const QString& charset)
{
    const QString name = charset.trimmed().toLower();
    if (name.isEmpty() || name == u"utf-8" || name == u"utf8" || name == u"us-ascii" || name == u"ascii")
        return decodeUtf8OrWindows1252(bytes);
    if (name == u"iso-8859-1" || name == u"iso8859-1" || name == u"latin1" || name == u"latin-1"
        || name == u"windows-1252" || name == u"cp1252")
        return decodeWindows1252(bytes);
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return decodeUtf8OrWindows1252(bytes);
    return decoder.decode(bytes);
}

// Splits at sep outside double quotes.
QList<QStringView> splitOutsideQuotes(QStringView text, QChar sep)
{
    QList<QStringView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == sep && !quoted) {
            parts.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.sliced(start));
    return parts;
}

QString unquoted(QStringView value)
{
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

// Nothing for a line that is no property; a property in base64 (a picture,
// a sound) is dropped: nothing here reads one. unicodeFile: the bytes came
// from a file with a byte-order mark, whose mark, not CHARSET, says what
// its plain values are.
std::optional<Property> parseLine(const QByteArray& bytes, bool unicodeFile)
{
    const qsizetype colon = headEnd(bytes);
    if (colon <= 0)
        return std::nullopt;
    const QString line = decodeUtf8OrWindows1252(QByteArrayView(bytes).first(colon));
    Property p;
    const QList<QStringView> head = splitOutsideQuotes(line, u';');
    QStringView name = head.front().trimmed();
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.sliced(dot + 1);
    if (name.isEmpty())
        return std::nullopt;
    p.name = name.toString().toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QStringView param = head[i].trimmed();
        const qsizetype eq = param.indexOf(u'=');
        // A bare parameter is an old-style type, or the 2.1 form of an encoding.
        QString key = eq < 0 ? QStringLiteral("TYPE") : param.first(eq).trimmed().toString().toUpper();
        const QStringView values = eq < 0 ? param : param.sliced(eq + 1);
        if (eq < 0)
            for (const char* encoding : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT"})
                if (values.compare(QLatin1String(encoding), Qt::CaseInsensitive) == 0)
                    key = QStringLiteral("ENCODING");
        // A quoted list ("work,pref") holds several values too.
        for (QStringView v : splitOutsideQuotes(values, u','))
            for (const QString& value : unquoted(v).split(u','))
                p.params[key].push_back(value);
    }
    const QString encoding = p.params.value(QStringLiteral("ENCODING")).value(0).trimmed().toUpper();
    if (encoding == u"BASE64" || encoding == u"B")
        return std::nullopt;
    const QString charset = p.params.value(QStringLiteral("CHARSET")).value(0);
    const QByteArrayView raw = QByteArrayView(bytes).sliced(colon + 1);
    if (encoding == u"QUOTED-PRINTABLE")
        p.value = decodedInCharset(quotedPrintableDecoded(raw), charset).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else
        p.value = unicodeFile ? decodeUtf8OrWindows1252(raw) : decodedInCharset(raw, charset);
    return p;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N')
            out += u'\n';
        else if (next == u'\\' || next == u',' || next == u';')
            out += next;
        else {
            out += c;
            out += next;
        }
    }
    return out;
}

// Splits at an unescaped separator; the parts stay escaped.
QList<QStringView> splitUnescaped(QStringView text, QChar sep)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == sep) {
            parts.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.sliced(start));
    return parts;
}

// A structured value: components at ";", each a list of values at ","
// (in 3.0 and 4.0; a 2.1 component is one value, commas and all).
QList<QStringList> components(const QString& value, bool lists)
{
    QList<QStringList> out;
    for (QStringView component : splitUnescaped(value, u';')) {
        QStringList values;
        for (QStringView v : lists ? splitUnescaped(component, u',') : QList<QStringView>{component})
            if (QString text = unescaped(v); !text.isEmpty())
                values.push_back(text);
        out.push_back(values);
    }
    return out;
}

QString joined(const QList<QStringList>& parts, qsizetype index, const QString& sep)
{
    return index < parts.size() ? parts[index].join(sep) : QString();
}

ABAddress addressFrom(const QString& value, bool lists)
{
    const QList<QStringList> parts = components(value, lists);
    QStringList lines;
    for (qsizetype i = 0; i < 3 && i < parts.size(); ++i)
        lines += parts[i];
    return {lines.join(u'\n'), joined(parts, 3, QStringLiteral(", ")), joined(parts, 4, QStringLiteral(", ")),
            joined(parts, 5, QStringLiteral(", ")), joined(parts, 6, QStringLiteral(", "))};
}

// Lower is preferred: PREF=n, TYPE=pref as 1, nothing last.
int preference(const Property& p)
{
    int rank = INT_MAX;
    bool ok = false;
    for (const QString& v : p.params.value(QStringLiteral("PREF")))
        if (const int n = v.toInt(&ok); ok && n < rank)
            rank = n;
    for (const QString& v : p.params.value(QStringLiteral("TYPE")))
        if (v.compare(QLatin1String("pref"), Qt::CaseInsensitive) == 0)
            rank = std::min(rank, 1);
    return rank;
}

QString bareUid(const QString& uid)
{
    return uid.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive) ? uid.sliced(9) : uid;
}

struct GroupCard {
    QString uniqueId;
    QString name;
    QStringList members;
};

class Reader {
public:
    explicit Reader(QString sourceName) : _sourceName(std::move(sourceName)) {}

    void take(const Card& card)
    {
        ++_position;
        QString version, uid, kind, fn;
        for (const Property& p : card.properties) {
            if (p.name == u"VERSION")
                version = p.value.trimmed();
            else if (p.name == u"UID" && uid.isEmpty())
                uid = unescaped(p.value).trimmed();
            else if (p.name == u"KIND" || p.name == u"X-ADDRESSBOOKSERVER-KIND")
                kind = p.value.trimmed().toLower();
            else if (p.name == u"FN" && fn.isEmpty())
                fn = unescaped(p.value).trimmed();
        }
        // A card cut off, or of a version not read here, is left out and counted.
        if (card.broken || (version != u"2.1" && version != u"3.0" && version != u"4.0")) {
            ++_set.skippedCount;
            return;
        }
        if (uid.isEmpty())
            uid = QStringLiteral("%1#%2").arg(_sourceName).arg(_position);
        if (_seen.contains(bareUid(uid)))
            return;
        _seen.insert(bareUid(uid));
        ++_set.cardCount;
        if (kind == u"group") {
            GroupCard group{uid, fn.isEmpty() ? uid : fn, {}};
            for (const Property& p : card.properties)
                if (p.name == u"MEMBER" || p.name == u"X-ADDRESSBOOKSERVER-MEMBER")
                    group.members.push_back(bareUid(unescaped(p.value).trimmed()));
            noteGroup(group.name);
            _groupCards.push_back(group);
            return;
        }
        _set.people.push_back(person(card, uid, version != u"2.1", fn));
    }

    ABCardSet finish()
    {
        QHash<QString, qsizetype> personIndex;
        for (qsizetype i = 0; i < _set.people.size(); ++i)
            personIndex.insert(bareUid(_set.people[i].uniqueId), i);
        // Members of a group, whichever way they joined it, in address-book order.
        QList<QList<qsizetype>> members(_groupNames.size());
        for (qsizetype i = 0; i < _set.people.size(); ++i)
            for (const QString& category : _set.people[i].categories)
                members[_groupIndex.value(category)].push_back(i);
        for (const GroupCard& group : _groupCards)
            for (const QString& id : group.members)
                if (const qsizetype i = personIndex.value(id, -1); i >= 0)
                    members[_groupIndex.value(group.name)].push_back(i);
        for (qsizetype g = 0; g < _groupNames.size(); ++g) {
            QList<qsizetype>& list = members[g];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            ABGroup group{_groupNames[g], {}};
            for (qsizetype i : list)
                group.memberIds.push_back(_set.people[i].uniqueId);
            _set.groups.push_back(group);
        }
        return std::move(_set);
    }

private:
    void noteGroup(const QString& name)
    {
        if (!_groupIndex.contains(name)) {
            _groupIndex.insert(name, _groupNames.size());
            _groupNames.push_back(name);
        }
    }

    // lists: components hold comma-separated lists (3.0, 4.0). fn: the
    // card's formatted name, its only name when it has neither N nor ORG.
    ABPerson person(const Card& card, const QString& uid, bool lists, const QString& fn)
    {
        ABPerson person;
        person.uniqueId = uid;
        int bestRank = INT_MAX;
        for (const Property& p : card.properties) {
            if (p.name == u"N") {
                const QList<QStringList> parts = components(p.value, lists);
                const QString blank = QStringLiteral(" ");
                person.lastName = joined(parts, 0, blank);
                person.firstName = joined(parts, 1, blank);
                person.middleName = joined(parts, 2, blank);
                person.title = joined(parts, 3, blank);
            } else if (p.name == u"TITLE") {
                person.jobTitle = unescaped(p.value);
            } else if (p.name == u"ORG") {
                person.organization = unescaped(splitUnescaped(p.value, u';').front());
            } else if (p.name == u"ADR") {
                person.addresses.push_back(addressFrom(p.value, lists));
                const int rank = preference(p);
                if (person.primaryAddressIndex < 0 || rank < bestRank) {
                    person.primaryAddressIndex = person.addresses.size() - 1;
                    bestRank = rank;
                }
            } else if (p.name == u"CATEGORIES") {
                for (QStringView v : splitUnescaped(p.value, u','))
                    if (QString name = unescaped(v).trimmed(); !name.isEmpty() && !person.categories.contains(name)) {
                        person.categories.push_back(name);
                        noteGroup(name);
                    }
            }
        }
        // Listed and imported under the one name the card gives.
        if (person.firstName.isEmpty() && person.lastName.isEmpty() && person.organization.isEmpty())
            person.firstName = fn;
        return person;
    }

    QString _sourceName;
    qsizetype _position = 0;
    ABCardSet _set;
    QSet<QString> _seen;
    QStringList _groupNames;
    QHash<QString, qsizetype> _groupIndex;
    QList<GroupCard> _groupCards;
};

ABCardSet readVCardLines(QByteArrayView bytes, const QString& sourceName, bool unicodeFile)
{
    Reader reader(sourceName);
    std::optional<Card> card;
    for (const QByteArray& line : unfoldedLines(bytes)) {
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<Property> p = parseLine(line, unicodeFile);
        if (p && p->name == u"BEGIN" && p->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            if (card) { // a card that never ended
                card->broken = true;
                reader.take(*card);
            }
            card.emplace();
            continue;
        }
        if (!card)
            continue;
        if (p && p->name == u"END" && p->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            reader.take(*card);
            card.reset();
        } else if (p) {
            card->properties.push_back(*p);
        }
        // A line that is no property costs that line alone.
    }
    if (card) {
        card->broken = true;
        reader.take(*card);
    }
    return reader.finish();
}

} // namespace

std::optional<ABCardSet> readVCardFile(const QByteArray& bytes, const QString& sourceName)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        const std::optional<QString> text = decodeTextBytes(bytes);
        if (!text)
            return std::nullopt;
        return readVCardLines(text->toUtf8(), sourceName, true);
    }
    // Only UTF-16 text holds NUL bytes; elsewhere they mark a binary file.
    if (view.contains('\0'))
        return std::nullopt;
    const bool marked = view.startsWith("\xEF\xBB\xBF");
    if (marked)
        view = view.sliced(3);
    if (view.startsWith("\xEF\xBB\xBF")) // a second mark, as some writers add
        view = view.sliced(3);
    return readVCardLines(view, sourceName, marked);
}

ABCardSet readVCards(const QString& text, const QString& sourceName)
{
    return readVCardLines(text.toUtf8(), sourceName, true);
}
