/*
 * Drives the address book import sheet as a user would, by mouse and key, and checks the people,
 * groups, ticks and records that result. A test points the defaults at a card file, either a
 * fixture or one written into the test's temporary folder, then calls start(), which reads the
 * book and opens the sheet. The controller and its sheet are shared by all the tests here, so
 * ticks and an open sheet could carry over from one import to the next. Ticks are held as unique
 * ids, apart from the group shown, and become records when the import is asked for them.
 */
#include "ImportTestSupport.h"

#include "TRAddressBookImportController.h"
#include "UserDefaultsKeys.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// TRV_FIXTURES_DIR has to be a string literal, as the compiler joins it to the text beside it.
QString fixture(const char* name)
{
    return QStringLiteral(TRV_FIXTURES_DIR "/contacts/") + QLatin1String(name);
}

class AddressBookImport : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        parent.show();
    }
    // The sheet belongs to the shared controller and would otherwise stay open into the next test.
    // It is closed here, while the members of the fixture are still alive.
    void TearDown() override
    {
        if (sheet()->isVisible())
            sheet()->done(0);
    }

    // Only the setting changes here; the book is taken up by the next start().
    void useBook(const QString& path) { fnd::UserDefaults::standard().setString(kAddressBookPath, path); }
    // Starts an import as the document window does: showSheet, then the sheet.
    void start()
    {
        // A failing ASSERT in a helper leaves the helper alone, so the calling test runs on,
        // without the sheet having been opened.
        ASSERT_TRUE(importer().showSheet());
        sheet()->open();
    }

    static TRAddressBookImportController& importer() { return TRAddressBookImportController::sharedController(); }
    static QDialog* sheet() { return importer().window(); }
    template <class W> static W* child(const char* name) { return sheet()->findChild<W*>(name); }
    static QTableView* people() { return child<QTableView>("_addressList"); }
    static void chooseGroup(int row) { child<QListWidget>("_groupList")->setCurrentRow(row); }
    static void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // The leading colons are needed: this member hides the free function of the same name, and
    // without them the call would not find the one taking a view.
    static QStringList shownNames() { return ::shownNames(people()); }
    static QStringList groupNames() { return listedNames(child<QListWidget>("_groupList")); }
    static QStringList importedFirstNames()
    {
        // Taken in the order the importer returns the records, so callers can check that order as
        // well as the names.
        QStringList names;
        for (const QVariantMap& r : importer().importedRecords())
            names << r.value("FirstName").toString();
        return names;
    }

    QString writeBook(const QByteArray& cards) { return writeFile("book.vcf", cards); }
};

// Builds one vCard 3.0. The name goes in as the N value, family name first: "Kay;bob;;;" is bob
// Kay. An empty org leaves the ORG line out altogether.
QByteArray card(const char* uid, const char* n, const char* org = "")
{
    QByteArray text = QByteArray("BEGIN:VCARD\nVERSION:3.0\nUID:") + uid + "\nN:" + n + "\n";
    if (*org)
        text += QByteArray("ORG:") + org + "\n";
    return text + "END:VCARD\n";
}

TEST_F(AddressBookImport, AllListsEveryoneSortedIgnoringCase)
{
    // The sort keys are alice (6), Ann (3), bob (1), Lee (5) and Org Inc (4). A case-sensitive
    // sort would put the lower-case alice and bob behind the others. Cards 2 and 7 have no name
    // and no organisation.
    useBook(writeBook(card("1", "Kay;bob;;;") + card("2", ";;;;", "") + card("3", "Zed;Ann;;;") + card("4", ";;;;", "Org Inc")
                      + card("5", "Lee;;;;") + card("6", ";alice;;;") + card("7", ";;;;")));
    start();
    EXPECT_EQ(groupNames(), QStringList{"All"});
    // First name, else last name, else organisation; no key at all goes last, in book order.
    EXPECT_EQ(shownNames(), (QStringList{"alice", "Ann Zed", "bob Kay", "Lee", "Org Inc", "", ""}));
    QStringList ids;
    // Two of the rows show an empty name, so only the ids can prove that card 2 stays ahead of
    // card 7.
    for (const ABPerson& p : importer().shownPeople())
        ids << p.uniqueId;
    EXPECT_EQ(ids, (QStringList{"6", "3", "1", "5", "4", "2", "7"}));
}

TEST_F(AddressBookImport, TicksSpanGroupsAndImportOnceInBookOrder)
{
    useBook(fixture("groups.vcf"));
    start();
    EXPECT_EQ(groupNames(), (QStringList{"All", "Work", "Team", "Friends"}));
    chooseGroup(1); // Work: Ann, Bob
    EXPECT_EQ(shownNames(), (QStringList{"Ann Lee", "Bob Kay"}));
    // Ticks the people of the group shown, here Ann and Bob.
    click("_allButton");
    chooseGroup(3); // Friends: Bob, Cy
    // Bob was ticked under Work and is in Friends too; his tick follows the person, not the row or
    // the group.
    EXPECT_EQ(people()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    clickTickBox(people(), 1); // Cy
    EXPECT_EQ(importer().importSet(), (QSet<QString>{"g-ann", "g-bob", "g-cy"}));
    // Bob was shown in two groups but gives one record, and the order is that of the book, not of
    // the ticking.
    EXPECT_EQ(importedFirstNames(), (QStringList{"Ann", "Bob", "Cy"}));

    // Select None unticks the people shown, not Ann of the Work group.
    click("_noneButton");
    EXPECT_EQ(importer().importSet(), QSet<QString>{"g-ann"});

    // The next import starts with nobody ticked, also under other groups.
    click("_okButton");
    start();
    EXPECT_TRUE(importer().importSet().isEmpty());
    EXPECT_TRUE(importer().importedRecords().isEmpty());
}

// A book as phones and programs export it: 2.1 to 4.0, one card cut off.
TEST_F(AddressBookImport, ExportedBookListsItsPeopleAndCountsWhatIsLeftOut)
{
    useBook(fixture("exported.vcf"));
    start();
    auto* skipped = child<QLabel>("_skippedText");
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->isVisible());
    // One unreadable card takes the singular wording; the three further down take the plural.
    EXPECT_EQ(skipped->text(), "1 card of the address book could not be read and is not listed.");
    EXPECT_EQ(groupNames(), (QStringList{"All", "Club"}));
    EXPECT_EQ(shownNames(), (QStringList{QString::fromUtf8("Bj\xC3\xB6rn \xC3\x85str\xC3\xB6m"), "Dr. Ann Smith-Jones",
                                         QString::fromUtf8("J\xC3\xB6rg M\xC3\xBCller"),
                                         QString::fromUtf8("Ren\xC3\xA9" "e Fran\xC3\xA7oise")}));
    chooseGroup(1);
    click("_allButton");
    const QList<QVariantMap> records = importer().importedRecords();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1], (QVariantMap{{"FirstName", "Dr. Ann Smith-Jones"}}));
    click("_okButton");

    // A book without such cards says nothing of them.
    useBook(fixture("groups.vcf"));
    start();
    EXPECT_FALSE(skipped->isVisible());
    // Three cards are left out: X for its version 5.0, Y because a new card begins before it has
    // ended, and Z because the file stops before its end line. Ann, ahead of them, must still be
    // listed.
    useBook(writeBook(card("a", "Lee;Ann;;;") + "BEGIN:VCARD\nVERSION:5.0\nN:X;;;;\nEND:VCARD\n"
                      + "BEGIN:VCARD\nVERSION:3.0\nN:Y;;;;\nBEGIN:VCARD\nVERSION:3.0\nN:Z;;;;\n"));
    // The sheet is still open from the start() above, so it is closed before the changed book is
    // opened.
    click("_cancelButton");
    start();
    EXPECT_EQ(skipped->text(), "3 cards of the address book could not be read and are not listed.");
    EXPECT_EQ(shownNames(), QStringList{"Ann Lee"});
}

TEST_F(AddressBookImport, DoubleClickTogglesAndOkEndsWithOne)
{
    useBook(fixture("groups.vcf"));
    start();
    chooseGroup(0);
    QTableView* view = people();
    const QPoint name = view->visualRect(view->model()->index(1, 1)).center();
    // A Qt item view reports a double click on an item only if that item was pressed before, so a
    // plain click goes first. That click must not toggle anything, or the pair would cancel out.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, name);
    // Row 1 is compared through shownPeople() because the set holds unique ids and the table shows
    // names.
    EXPECT_EQ(importer().importSet(), QSet<QString>{importer().shownPeople()[1].uniqueId});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, name);
    EXPECT_TRUE(importer().importSet().isEmpty());
    // Beside the tick box, in its column, a double click is one on the person too.
    const QRect tickCell = view->visualRect(view->model()->index(1, 0));
    // Three pixels in from the right edge is still the tick column but clear of the box, so the
    // box's own toggling plays no part.
    const QPoint besideBox(tickCell.right() - 3, tickCell.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, besideBox);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, besideBox);
    EXPECT_EQ(importer().importSet(), QSet<QString>{importer().shownPeople()[1].uniqueId});
    // Clears the tick the last double click left, so that closing with OK starts from an empty
    // set.
    importer().selectNone();

    // The spy goes on collecting over both closings: entry 0 is OK with result 1, entry 1 is
    // Escape with result 0.
    QSignalSpy finished(sheet(), &QDialog::finished);
    click("_okButton");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 1);
    start();
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1][0].toInt(), 0);
}

// The cards folded in the fixture are compared as whole maps, so an unexpected extra key fails the
// test just as a missing one does. The records are dereferenced unchecked, which needs start() to
// have loaded the book and the ids to be in it.
TEST_F(AddressBookImport, RecordsOfPeople)
{
    useBook(fixture("folding.vcf"));
    start();
    EXPECT_EQ(TRAddressBookImportController::dictionaryForAddressBookRecord(*ABAddressBook::sharedAddressBook().recordForUniqueId("fold-1")),
              (QVariantMap{{"Title", "Dr. Prof."},
                           {"FirstName", "Ann"},
                           {"MiddleName", "Marie"},
                           {"LastName", "Lee"},
                           {"Occupation", "Head of Labels; East"},
                           {"Company", "Lee and Sons, Ltd"},
                           {"Address", "Flat 2\n1 Long Street\nBack Gate"},
                           {"City", "Springfield"},
                           {"State", "IL"},
                           {"ZIP", "62701"},
                           {"Country", "USA"}}));
    // No state and no country: no entries for them.
    EXPECT_EQ(TRAddressBookImportController::dictionaryForAddressBookRecord(*ABAddressBook::sharedAddressBook().recordForUniqueId("fold-2")),
              (QVariantMap{{"FirstName", "Bob"}, {"LastName", "Kay"}, {"Address", "PO Box 5"}, {"City", "Town"}, {"ZIP", "12345"}}));
    // A person built by hand, from no book: the fields left empty give no keys, not keys with
    // empty values.
    ABPerson company;
    company.organization = "Org Inc";
    EXPECT_EQ(TRAddressBookImportController::dictionaryForAddressBookRecord(company), (QVariantMap{{"Company", "Org Inc"}}));
}

TEST_F(AddressBookImport, ABookReadAgainRebuildsGroupsAndDropsThePeopleGone)
{
    const QString path = writeBook(card("a", "Lee;Ann;;;") + card("b", "Kay;Bob;;;"));
    useBook(path);
    start();
    click("_allButton");
    // Both ids are in the set before the file changes, so Bob's missing record further down comes
    // from the book and not from the ticks.
    EXPECT_EQ(importer().importSet().size(), 2);
    // Bob leaves the book and a group appears before OK.
    writeFile("book.vcf", "BEGIN:VCARD\nVERSION:3.0\nUID:a\nN:Lee;Ann;;;\nCATEGORIES:Club\nEND:VCARD\n");
    // Asking for the records already goes by the rewritten file: Bob's id finds nobody and is
    // passed over. The new Club group is checked after the next start().
    EXPECT_EQ(importedFirstNames(), QStringList{"Ann"});
    click("_okButton");
    start();
    EXPECT_EQ(groupNames(), (QStringList{"All", "Club"}));
    EXPECT_EQ(shownNames(), QStringList{"Ann Lee"});
}

TEST_F(AddressBookImport, UnreadableBookSaysSoAndListsNobody)
{
    useBook(writeFile("empty.vcf", "no cards here\n"));
    // The message comes once the sheet is up, so it shows over the sheet.
    bool sheetUp = false;
    // A second observer beside the fixture's own. It writes to a local by reference, and being
    // declared after that local it is removed first when the test returns.
    fnd::ScopedObserver whenTold(fnd::NotificationCenter::defaultCenter(),
                                 fnd::NotificationCenter::defaultCenter().addObserver(
                                     TRErrorNotification, [&](const fnd::Notification&) { sheetUp = sheet()->isVisible(); }));
    start();
    // The message is posted after start() has returned, so the event loop has to run until it
    // comes, and exactly one is expected.
    QTRY_COMPARE(errors.size(), 1u);
    EXPECT_TRUE(sheetUp);
    EXPECT_EQ(errors[0].message, "The address book cannot be read.");
    EXPECT_TRUE(errors[0].details.startsWith(dir.filePath("empty.vcf"))) << qPrintable(errors[0].details);
    EXPECT_EQ(groupNames(), QStringList{"All"});
    EXPECT_TRUE(shownNames().isEmpty());
}

} // namespace
