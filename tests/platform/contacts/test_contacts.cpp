/*
 * Checks how vCard data becomes people and groups, and how the shared address book finds and
 * reloads its source. The VCardReader tests pass stored fixture bytes to readVCardFile() and
 * inspect the resulting card set. The AddressBookSource tests write small books into a temporary
 * folder, point a user default at them and ask sharedAddressBook() for the result. That call has
 * to follow each change of path or file, since it is where the tests expect the book to be read
 * again.
 */
#include "ABAddressBook.h"

#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString fixturePath(const QString& name)
{
    // TRV_FIXTURES_DIR must be a string literal, because it is joined to the next literal at
    // compile time.
    return QStringLiteral(TRV_FIXTURES_DIR "/contacts/") + name;
}

QByteArray fixtureBytes(const QString& name)
{
    QFile file(fixturePath(name));
    // A failed open is recorded without ending the test, and the caller then gets empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

ABCardSet readFixture(const QString& name)
{
    // An unreadable file becomes an empty set, so a test fails on its count of people and not on
    // an empty optional. The name is passed on because ids of cards without a UID are built from
    // it.
    return readVCardFile(fixtureBytes(name), name).value_or(ABCardSet());
}

// Returns the first match as a pointer into the set, valid only while the set lives unchanged, or
// null when no person has the id.
const ABPerson* find(const ABCardSet& set, const QString& uid)
{
    for (const ABPerson& p : set.people)
        if (p.uniqueId == uid)
            return &p;
    return nullptr;
}

TEST(VCardReader, FoldingEscapesAndStructuredValues)
{
    const ABCardSet set = readFixture("folding.vcf");
    // Stops the test here if the count is off, since the indexing below would run past the end.
    ASSERT_EQ(set.people.size(), 2);
    const ABPerson& ann = set.people[0];
    EXPECT_EQ(ann.uniqueId, "fold-1");
    EXPECT_EQ(ann.title, "Dr. Prof.");
    EXPECT_EQ(ann.firstName, "Ann");
    EXPECT_EQ(ann.middleName, "Marie");
    EXPECT_EQ(ann.lastName, "Lee");
    EXPECT_EQ(ann.organization, "Lee and Sons, Ltd");
    EXPECT_EQ(ann.jobTitle, "Head of Labels; East");
    ASSERT_NE(ann.primaryAddress(), nullptr);
    EXPECT_EQ(ann.primaryAddress()->street, "Flat 2\n1 Long Street\nBack Gate");
    EXPECT_EQ(ann.primaryAddress()->city, "Springfield");
    EXPECT_EQ(ann.primaryAddress()->state, "IL");
    EXPECT_EQ(ann.primaryAddress()->zip, "62701");
    EXPECT_EQ(ann.primaryAddress()->country, "USA");
    // The comma in "Work,Old" belongs to the category's name, so the list has two entries, not
    // three.
    EXPECT_EQ(ann.categories, (QStringList{"Friends", "Work,Old"}));

    const ABPerson& bob = set.people[1];
    EXPECT_EQ(bob.uniqueId, "fold-2");
    EXPECT_EQ(bob.firstName, "Bob");
    // Parts that a card leaves out read as empty strings, as with the state below.
    EXPECT_EQ(bob.middleName, "");
    ASSERT_NE(bob.primaryAddress(), nullptr);
    EXPECT_EQ(bob.primaryAddress()->street, "PO Box 5");
    EXPECT_EQ(bob.primaryAddress()->city, "Town");
    EXPECT_EQ(bob.primaryAddress()->state, "");
    EXPECT_EQ(bob.primaryAddress()->zip, "12345");
}

TEST(VCardReader, PrimaryAddress)
{
    const ABCardSet set = readFixture("pref.vcf");
    // The primary address need not be the first one listed; "pref-none" expects the first.
    const struct {
        const char* uid;
        const char* street;
    } cases[] = {{"pref-type", "2 Home Rd"}, {"pref-number", "2 Second St"}, {"pref-none", "First St"}};
    for (const auto& c : cases) {
        const ABPerson* p = find(set, c.uid);
        ASSERT_NE(p, nullptr) << c.uid;
        ASSERT_NE(p->primaryAddress(), nullptr) << c.uid;
        EXPECT_EQ(p->primaryAddress()->street, c.street) << c.uid;
    }
}

TEST(VCardReader, GroupsFromCategoriesAndGroupCards)
{
    const ABCardSet set = readFixture("groups.vcf");
    ASSERT_EQ(set.people.size(), 3); // the group card is no person
    ASSERT_EQ(set.groups.size(), 3);
    EXPECT_EQ(set.groups[0].name, "Work");
    // Members are held by unique id, not by name or pointer, and their order counts in the
    // comparison. One person may be in several groups: g-bob is in Work and in Friends.
    EXPECT_EQ(set.groups[0].memberIds, (QStringList{"g-ann", "g-bob"}));
    EXPECT_EQ(set.groups[1].name, "Team");
    EXPECT_EQ(set.groups[1].memberIds, (QStringList{"g-ann", "g-cy"}));
    EXPECT_EQ(set.groups[2].name, "Friends");
    EXPECT_EQ(set.groups[2].memberIds, (QStringList{"g-bob", "g-cy"}));
}

TEST(VCardReader, UidsAndSkippedCards)
{
    const ABCardSet set = readFixture("uids.vcf");
    // Ids made from the file name end in a running number that is not the index among the people
    // kept: "uids.vcf#7" is only the fifth person.
    QStringList ids;
    for (const ABPerson& p : set.people)
        ids << p.uniqueId;
    // A line that is no property costs that line; a card that never ends is counted.
    EXPECT_EQ(ids, (QStringList{"uids.vcf#1", "dup", "old", "broken-line", "uids.vcf#7"}));
    // Two cards never yield the same id twice in the set; the name tells which one stayed.
    EXPECT_EQ(find(set, "dup")->firstName, "Kept");
    const ABPerson* broken = find(set, "broken-line");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->lastName, "Broken");
    EXPECT_EQ(set.skippedCount, 1);
}

// As phones and programs export them, in each encoding a file comes in.
TEST(VCardReader, ExportedCardsOfEveryVersion)
{
    const QByteArray plain = fixtureBytes("exported.vcf");
    const QString text = QString::fromUtf8(plain);
    // FF FE marks little-endian UTF-16. utf16() gives code units in the host's byte order, so mark
    // and data agree on a little-endian host. Each unit is two bytes, hence the doubled size
    // below.
    QByteArray utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"plain", plain}, {"utf-8 mark", "\xEF\xBB\xBF" + plain}, {"utf-16 mark", utf16}};
    // The same cards must give the same people whichever way the bytes are encoded, so one set of
    // expectations serves all three.
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::optional<ABCardSet> read = readVCardFile(file.bytes, "exported.vcf");
        ASSERT_TRUE(read);
        const ABCardSet& set = *read;
        QStringList ids;
        for (const ABPerson& p : set.people)
            ids << p.uniqueId;
        ASSERT_EQ(ids, (QStringList{"exported.vcf#1", "exported.vcf#2", "qp-30", "fn-only"}));
        EXPECT_EQ(set.skippedCount, 1) << "the card cut off at the end";

        const ABPerson& jorg = set.people[0]; // 2.1, UTF-8 and ISO-8859-1 quoted-printable
        EXPECT_EQ(jorg.lastName, QString::fromUtf8("M\xC3\xBCller"));
        EXPECT_EQ(jorg.firstName, QString::fromUtf8("J\xC3\xB6rg"));
        EXPECT_EQ(jorg.organization, QString::fromUtf8("Caf\xC3\xA9 & Fl\xC3\xB6te"));
        ASSERT_NE(jorg.primaryAddress(), nullptr);
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows, and the "e" of "e 1" is one. The split in "Ren\xC3\xA9" "e" below has the same
        // reason.
        EXPECT_EQ(jorg.primaryAddress()->street, QString::fromUtf8("Hauptstra\xC3\x9F" "e 1\nHinterhaus, 2. Stock"));
        EXPECT_EQ(jorg.primaryAddress()->city, QString::fromUtf8("M\xC3\xBCnchen"));
        EXPECT_EQ(jorg.primaryAddress()->zip, "80331");
        EXPECT_EQ(jorg.primaryAddress()->country, "Deutschland");

        const ABPerson& renee = set.people[1]; // a soft break, a broken line, raw UTF-8
        EXPECT_EQ(renee.lastName, QString::fromUtf8("Fran\xC3\xA7oise"));
        EXPECT_EQ(renee.firstName, QString::fromUtf8("Ren\xC3\xA9" "e"));
        ASSERT_NE(renee.primaryAddress(), nullptr);
        EXPECT_EQ(renee.primaryAddress()->street, QString::fromUtf8("1 Rue Longue, B\xC3\xA2t. B"));
        EXPECT_EQ(renee.primaryAddress()->city, "Paris");

        const ABPerson& bjorn = set.people[2]; // quoted-printable in 3.0
        EXPECT_EQ(bjorn.lastName, QString::fromUtf8("\xC3\x85str\xC3\xB6m"));
        EXPECT_EQ(bjorn.firstName, QString::fromUtf8("Bj\xC3\xB6rn"));
        EXPECT_EQ(bjorn.jobTitle, "Chef de cuisine");
        EXPECT_EQ(bjorn.organization, QString::fromUtf8("Caf\xC3\xA9 M\xC3\xBCller")); // folded inside escapes

        // A formatted name is not taken apart: the whole text goes into the first name and the
        // last name stays empty.
        EXPECT_EQ(set.people[3].firstName, "Dr. Ann Smith-Jones"); // 4.0 with FN alone
        EXPECT_TRUE(set.people[3].lastName.isEmpty());

        ASSERT_EQ(set.groups.size(), 1);
        EXPECT_EQ(set.groups[0].name, "Club");
        EXPECT_EQ(set.groups[0].memberIds, (QStringList{"qp-30", "fn-only"}));
    }
}

// Gives each test its own folder and settings file, so no path or "me" id carries over from
// another test.
class AddressBookSource : public ::testing::Test {
protected:
    // The body runs before the member dir is destroyed, so the defaults are synchronised while the
    // folder of defaults.ini still exists.
    ~AddressBookSource() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fnd::UserDefaults::setStandardSettingsPath(dir.filePath("defaults.ini"));
    }
    // Only changes the setting; the book follows at the next sharedAddressBook().
    void usePath(const QString& path) { fnd::UserDefaults::standard().setString(kAddressBookPath, path); }
    void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        // An ASSERT in a helper leaves only the helper: the test goes on with the file unwritten,
        // though marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray card(const char* uid, const char* first)
    {
        // Starting from a QByteArray makes each + join text; two bare char pointers could not be
        // added. card("a", "Ann") gives "UID:a" and "N:;Ann;;;", with an empty last name.
        return QByteArray("BEGIN:VCARD\nVERSION:3.0\nUID:") + uid + "\nN:;" + first + ";;;\nEND:VCARD\n";
    }
    QTemporaryDir dir;
};

TEST_F(AddressBookSource, ReadsAgainWhenTheFileChanges)
{
    const QString path = dir.filePath("book.vcf");
    write(path, card("a", "Ann"));
    usePath(path);
    ABAddressBook& book = ABAddressBook::sharedAddressBook();
    ASSERT_EQ(book.people().size(), 1);
    EXPECT_FALSE(book.readError());

    write(path, card("a", "Ann") + card("b", "Bob"));
    // Called for its effect: it reloads the changed file into the same object, so the reference
    // taken earlier sees two people.
    ABAddressBook::sharedAddressBook();
    ASSERT_EQ(book.people().size(), 2);
    EXPECT_EQ(book.recordForUniqueId("b")->firstName, "Bob");

    // me() looks up the id at the time of the call, so no reload is needed between the two
    // settings. An id that matches nobody gives no person.
    fnd::UserDefaults::standard().setString(kAddressBookMe, "b");
    ASSERT_TRUE(book.me());
    EXPECT_EQ(book.me()->firstName, "Bob");
    fnd::UserDefaults::standard().setString(kAddressBookMe, "nobody");
    EXPECT_FALSE(book.me());
}

TEST_F(AddressBookSource, AFolderOfCardsFirstUidWins)
{
    QDir(dir.path()).mkdir("cards");
    write(dir.filePath("cards/1.vcf"), card("a", "Ann"));
    // Id "a" is already taken by 1.vcf, so "Other" is dropped, but the rest of this file still
    // counts. The text file adds nobody.
    write(dir.filePath("cards/2.vcf"), card("a", "Other") + card("c", "Cy"));
    write(dir.filePath("cards/notes.txt"), "not a card");
    usePath(dir.filePath("cards"));
    const ABAddressBook& book = ABAddressBook::sharedAddressBook();
    ASSERT_EQ(book.people().size(), 2);
    EXPECT_EQ(book.people()[0].firstName, "Ann");
    EXPECT_EQ(book.people()[1].firstName, "Cy");
}

TEST_F(AddressBookSource, UnreadableBooksSayWhy)
{
    write(dir.filePath("nocards.vcf"), "just text\n");
    // The length is given because the text holds a zero byte: 5 + 1 + 5 = 11. Without it the array
    // would end at "BEGIN".
    write(dir.filePath("binary.vcf"), QByteArray("BEGIN\0VCARD", 11));
    const QString missing = dir.filePath("missing.vcf");
    // /dev/zero opens but never ends, so reading it to the end would never return. The test passes
    // only if the reader gives up with a reason.
    for (const QString& path : {dir.filePath("nocards.vcf"), dir.filePath("binary.vcf"), missing, QString("/dev/zero")}) {
        usePath(path);
        const ABAddressBook& book = ABAddressBook::sharedAddressBook();
        EXPECT_TRUE(book.people().isEmpty()) << qPrintable(path);
        ASSERT_TRUE(book.readError()) << qPrintable(path);
        EXPECT_EQ(book.readError()->path, path);
        EXPECT_FALSE(book.readError()->reason.isEmpty());
    }
}

TEST_F(AddressBookSource, AFoldInsideAUtf8CharacterKeepsTheCharacter)
{
    // The writer folded between the two bytes of an e acute: the book is
    // still UTF-8, not Latin-1 throughout.
    const QString path = dir.filePath("folded.vcf");
    // Unfolding removes the CR LF and the one space, which brings C3 and A9 together as one
    // character. Decoding each line before unfolding would meet a lone C3.
    write(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:f\r\nN:Ren\xC3\r\n \xA9;Jos\xC3\xA9;;;\r\n"
                "ADR;TYPE=home:;;1 First St;A;;;\r\nADR;TYPE=\"work,pref\":;;2 Second St;B;;;\r\nEND:VCARD\r\n");
    usePath(path);
    const ABAddressBook& book = ABAddressBook::sharedAddressBook();
    ASSERT_EQ(book.people().size(), 1);
    EXPECT_EQ(book.people()[0].lastName, QString::fromUtf8("Ren\xC3\xA9"));
    EXPECT_EQ(book.people()[0].firstName, QString::fromUtf8("Jos\xC3\xA9"));
    // A quoted list of types marks the preferred address too.
    ASSERT_NE(book.people()[0].primaryAddress(), nullptr);
    EXPECT_EQ(book.people()[0].primaryAddress()->street, "2 Second St");
}

TEST_F(AddressBookSource, DefaultPathUnderTheDataFolder)
{
    // The environment outlives the test, so the old value is kept and put back on the last line.
    // The checks between are EXPECTs, which do not return early and skip that step.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    // SetUp has installed a new settings file, so no path is set yet and the default applies. Once
    // one is set it wins, even if nothing exists there.
    EXPECT_EQ(ABAddressBook::sourcePath(), dir.path() + "/tavrel/AddressBook.vcf");
    usePath("/elsewhere/book.vcf");
    EXPECT_EQ(ABAddressBook::sourcePath(), "/elsewhere/book.vcf");
    qputenv("XDG_DATA_HOME", old);
}

} // namespace
