/*
 * Keeps one address book in memory and refreshes it from disk when it is asked for. Each call of
 * sharedAddressBook() compares a signature of the source's path, file sizes and modification times
 * with the stored one, and only a difference leads to a new read. The read merges all source files
 * into one list of people and one of groups, with an index from UID to position in the people
 * list. Lookups go through that index, so the two must change together.
 */
#include "ABAddressBook.h"

#include "LocalizedStrings.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// A .vcf file stays readable at this size; past it the book is refused.
constexpr qint64 kMaxFileSize = qint64(64) << 20;

// A path that is no folder is returned even when nothing is there, so that read() meets it and can
// report why it does not open.
QFileInfoList sourceFiles(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {info};
    // Sorting by name fixes which file comes first, and with it which card wins when two files
    // share a UID.
    return QDir(path).entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable,
                                    QDir::Name);
}

// What changes when the book changes on disk.
QString signatureOf(const QString& path)
{
    // Starting with the path makes a switch to another source count as a change. A missing file
    // adds "|AddressBook.vcf:-1:0", so its later appearance changes the signature too.
    QString signature = path;
    for (const QFileInfo& file : sourceFiles(path))
        signature += QStringLiteral("|%1:%2:%3")
                         .arg(file.fileName())
                         .arg(file.exists() ? file.size() : -1)
                         .arg(file.exists() ? file.lastModified().toMSecsSinceEpoch() : 0);
    return signature;
}

} // namespace

ABAddressBook& ABAddressBook::sharedAddressBook()
{
    static ABAddressBook book;
    // This can replace the contents, so references taken earlier from people() or groups() should
    // not be kept across a call.
    book.reloadIfChanged();
    return book;
}

QString ABAddressBook::sourcePath()
{
    const QString path = fnd::UserDefaults::standard().stringForKey(kAddressBookPath);
    if (!path.isEmpty())
        return path;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tavrel/AddressBook.vcf");
}

void ABAddressBook::reloadIfChanged()
{
    const QString path = sourcePath();
    QString signature = signatureOf(path);
    if (signature == _signature)
        return;
    // Stored before reading and whatever the outcome: a source that failed is not tried again
    // until its signature changes.
    _signature = std::move(signature);
    read(path);
}

void ABAddressBook::read(const QString& path)
{
    // The old contents go first, so a failed read leaves an empty book, not a stale one.
    _cards = {};
    _indexById.clear();
    _error.reset();
    // Mirrors each group's memberIds as a set, for quick duplicate checks while the list keeps the
    // order.
    QHash<QString, QSet<QString>> groupMembers;
    for (const QFileInfo& info : sourceFiles(path)) {
        const QString file = info.filePath();
        // A device may never end.
        if (info.exists() && !info.isFile()) {
            _error = ReadError{file, fnd::localizedString("Localizable", "The file does not hold text.")};
            continue;
        }
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            // A failing file is left out and the others are still read. Only one error is kept,
            // that of the last file to fail.
            _error = ReadError{file, in.errorString()};
            continue;
        }
        // The size is read, not asked for: a file may grow while it is read.
        const QByteArray bytes = in.read(kMaxFileSize + 1);
        // One byte more than the limit was requested, so a file of exactly 64 MiB passes and a
        // longer one is caught without reading it all.
        if (bytes.size() > kMaxFileSize) {
            _error = ReadError{file, fnd::localizedString("Localizable", "The file is too large.")};
            continue;
        }
        std::optional<ABCardSet> read = readVCardFile(bytes, info.fileName());
        if (!read) {
            _error = ReadError{file, fnd::localizedString("Localizable", "The file does not hold text.")};
            continue;
        }
        ABCardSet& cards = *read;
        // Within a folder, the first file holding a UID keeps it.
        for (ABPerson& person : cards.people)
            if (!_indexById.contains(person.uniqueId)) {
                // The size before the append is the position the person is about to take.
                _indexById.insert(person.uniqueId, _cards.people.size());
                _cards.people.push_back(std::move(person));
            }
        // Groups of one name in several files are one group.
        for (const ABGroup& group : cards.groups) {
            auto same = std::find_if(_cards.groups.begin(), _cards.groups.end(),
                                     [&](const ABGroup& g) { return g.name == group.name; });
            if (same == _cards.groups.end())
                same = _cards.groups.insert(_cards.groups.end(), ABGroup{group.name, {}});
            QSet<QString>& known = groupMembers[group.name];
            for (const QString& id : group.memberIds)
                if (!known.contains(id)) {
                    known.insert(id);
                    same->memberIds.push_back(id);
                }
        }
        // Cards dropped above for a UID already taken are still counted, so this can exceed the
        // number of people.
        _cards.cardCount += cards.cardCount;
        _cards.skippedCount += cards.skippedCount;
    }
    // An earlier error is more precise and is not overwritten.
    if (_cards.cardCount == 0 && !_error)
        _error = ReadError{path, fnd::localizedString("Localizable", "No address cards were found.")};
}

std::optional<ABPerson> ABAddressBook::recordForUniqueId(const QString& uniqueId) const
{
    const qsizetype i = _indexById.value(uniqueId, -1);
    return i < 0 ? std::nullopt : std::optional<ABPerson>(_cards.people[i]);
}

QList<ABPerson> ABAddressBook::members(const ABGroup& group) const
{
    QList<ABPerson> out;
    // Ids without a person in the book are passed over, so the result can be shorter than
    // memberIds.
    for (const QString& id : group.memberIds)
        if (const qsizetype i = _indexById.value(id, -1); i >= 0)
            out.push_back(_cards.people[i]);
    return out;
}

std::optional<ABPerson> ABAddressBook::me() const
{
    const QString id = fnd::UserDefaults::standard().stringForKey(kAddressBookMe);
    return id.isEmpty() ? std::nullopt : recordForUniqueId(id);
}
