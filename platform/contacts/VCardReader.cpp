// vCard 3.0 and 4.0 cards into people and groups.
#include "ABAddressBook.h"

#include <QHash>
#include <QSet>

#include <climits>

namespace {

struct Property {
    QString name; // upper case, without its group prefix
    QHash<QString, QStringList> params; // upper-case names, values as given
    QString value; // still escaped
};

struct Card {
    QList<Property> properties;
    bool broken = false;
};

// Lines end in CR LF, LF or CR; a line that starts with a blank or a tab
// continues the one before it.
QStringList unfoldedLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto take = [&](qsizetype end) {
        QStringView line = QStringView(text).sliced(start, end - start);
        if (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t') && !lines.isEmpty())
            lines.back() += line.sliced(1);
        else
            lines.push_back(line.toString());
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        take(i);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    return lines;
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

std::optional<Property> parseLine(const QString& line)
{
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return std::nullopt;
    Property p;
    const QList<QStringView> head = splitOutsideQuotes(QStringView(line).first(colon), u';');
    QStringView name = head.front();
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.sliced(dot + 1);
    p.name = name.toString().toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QStringView param = head[i];
        const qsizetype eq = param.indexOf(u'=');
        // A bare parameter is an old-style type.
        const QString key = eq < 0 ? QStringLiteral("TYPE") : param.first(eq).toString().toUpper();
        const QStringView values = eq < 0 ? param : param.sliced(eq + 1);
        // A quoted list ("work,pref") holds several values too.
        for (QStringView v : splitOutsideQuotes(values, u','))
            for (const QString& value : unquoted(v).split(u','))
                p.params[key].push_back(value);
    }
    p.value = line.sliced(colon + 1);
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

// A structured value: components at ";", each a list of values at ",".
QList<QStringList> components(const QString& value)
{
    QList<QStringList> out;
    for (QStringView component : splitUnescaped(value, u';')) {
        QStringList values;
        for (QStringView v : splitUnescaped(component, u','))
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

ABAddress addressFrom(const QString& value)
{
    const QList<QStringList> parts = components(value);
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
        if (card.broken)
            return;
        QString version, uid, kind, fn;
        for (const Property& p : card.properties) {
            if (p.name == u"VERSION")
                version = p.value.trimmed();
            else if (p.name == u"UID" && uid.isEmpty())
                uid = unescaped(p.value).trimmed();
            else if (p.name == u"KIND")
                kind = p.value.trimmed().toLower();
            else if (p.name == u"FN" && fn.isEmpty())
                fn = unescaped(p.value);
        }
        if (version != u"3.0" && version != u"4.0")
            return;
        if (uid.isEmpty())
            uid = QStringLiteral("%1#%2").arg(_sourceName).arg(_position);
        if (_seen.contains(bareUid(uid)))
            return;
        _seen.insert(bareUid(uid));
        ++_set.cardCount;
        if (kind == u"group") {
            GroupCard group{uid, fn.isEmpty() ? uid : fn, {}};
            for (const Property& p : card.properties)
                if (p.name == u"MEMBER")
                    group.members.push_back(bareUid(unescaped(p.value).trimmed()));
            noteGroup(group.name);
            _groupCards.push_back(group);
            return;
        }
        _set.people.push_back(person(card, uid));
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

    ABPerson person(const Card& card, const QString& uid)
    {
        ABPerson person;
        person.uniqueId = uid;
        int bestRank = INT_MAX;
        for (const Property& p : card.properties) {
            if (p.name == u"N") {
                const QList<QStringList> parts = components(p.value);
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
                person.addresses.push_back(addressFrom(p.value));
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

} // namespace

QByteArray unfoldVCardBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            const qsizetype next = (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? i + 2 : i + 1;
            if (next < n && (bytes[next] == ' ' || bytes[next] == '\t')) {
                i = next; // the line break and the blank that marks the fold
                continue;
            }
        }
        out += c;
    }
    return out;
}

ABCardSet readVCards(const QString& text, const QString& sourceName)
{
    Reader reader(sourceName);
    std::optional<Card> card;
    for (const QString& line : unfoldedLines(text)) {
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<Property> p = parseLine(line);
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
        } else {
            card->broken = true;
        }
    }
    if (card) {
        card->broken = true;
        reader.take(*card);
    }
    return reader.finish();
}
