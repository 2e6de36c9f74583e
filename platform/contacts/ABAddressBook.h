#pragma once
// The user's address book, read from vCard files: people with their names,
// job title, organisation and postal addresses, the groups they belong to, and
// the user's own card ("me"). The source is the default "AddressBookPath" (a
// .vcf file or a folder of them), else $XDG_DATA_HOME/tavrel/AddressBook.vcf;
// it is read again whenever it changes on disk.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One postal address; empty parts are absent.
struct ABAddress {
    QString street; // PO box, extended and street parts, one per line
    QString city;
    QString state;
    QString zip;
    QString country;
};

// One person's card; an empty text is a value the card does not have.
struct ABPerson {
    QString uniqueId;
    QString title;      // name prefixes
    QString firstName;
    QString middleName;
    QString lastName;
    QString jobTitle;
    QString organization;
    QList<ABAddress> addresses;
    qsizetype primaryAddressIndex = -1; // -1 without addresses
    QStringList categories;

    const ABAddress* primaryAddress() const
    {
        return primaryAddressIndex >= 0 && primaryAddressIndex < addresses.size() ? &addresses[primaryAddressIndex]
                                                                                   : nullptr;
    }
};

// A group: a category name used by cards, or a card of kind group.
struct ABGroup {
    QString name;
    QStringList memberIds; // in address-book order
};

// What a set of vCards holds. Cards of versions 2.1, 3.0 and 4.0 are read;
// a card cut off or of another version is skipped and counted, a line that
// is no property is skipped alone; of two cards with one UID the first counts.
struct ABCardSet {
    QList<ABPerson> people; // in the order read
    QList<ABGroup> groups;  // in order of first use
    qsizetype cardCount = 0; // cards taken, people and group cards
    qsizetype skippedCount = 0; // cards that could not be read
};

// A .vcf file's bytes: a byte-order mark says their encoding; without one,
// a value is in the CHARSET it names, else UTF-8 with stray bytes read as
// Windows-1252. Quoted-printable values are decoded, base64 ones dropped.
// Lines are joined (folds, soft line breaks) before any byte is decoded: a
// writer may break in the middle of a UTF-8 character. Nothing when the
// bytes are no text. sourceName names cards without a UID
// ("<sourceName>#<n>", n counting from 1).
std::optional<ABCardSet> readVCardFile(const QByteArray& bytes, const QString& sourceName);
// The same for text already decoded.
ABCardSet readVCards(const QString& text, const QString& sourceName);

class ABAddressBook {
public:
    struct ReadError {
        QString path;
        QString reason;
    };

    // Re-reads the source first when it changed since the last read.
    static ABAddressBook& sharedAddressBook();
    // The source as the defaults name it now.
    static QString sourcePath();

    const QList<ABPerson>& people() const { return _cards.people; }
    const QList<ABGroup>& groups() const { return _cards.groups; }
    std::optional<ABPerson> recordForUniqueId(const QString& uniqueId) const;
    QList<ABPerson> members(const ABGroup& group) const;
    // The card whose UID the default "AddressBookMe" holds.
    std::optional<ABPerson> me() const;
    // Why the last read gave nothing, or left a file out.
    const std::optional<ReadError>& readError() const { return _error; }
    // The cards of the last read that could not be read.
    qsizetype skippedCount() const { return _cards.skippedCount; }

    void reloadIfChanged();

private:
    void read(const QString& path);

    QString _signature;
    ABCardSet _cards;
    QHash<QString, qsizetype> _indexById;
    std::optional<ReadError> _error;
};
