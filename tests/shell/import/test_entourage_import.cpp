// The Entourage importer with the real contact agent over the stand-in
// library and the Office Sync fixture (tests/fixtures/officesync).
#include "ImportTestSupport.h"
#include "OfficeSyncTestSupport.h"

#include "TREntourageImportController.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class EntourageImport : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        ASSERT_TRUE(office.isValid());
        office.make();
        office.exportEnvironment();
        qputenv("TRV_CONTACT_AGENT", OfficeSyncFolder::agent().toUtf8());
        TREntourageImportController::setAlert([this](const QString& title, const QString&, const QString&) {
            alerts << title;
        });
        parent.show();
    }
    void TearDown() override
    {
        if (importer() && sheet()->isVisible())
            sheet()->done(0);
        TREntourageImportController::setAlert({});
        qunsetenv("TRV_CONTACT_AGENT");
    }

    // Starts an import as the document window does: showSheet, then the sheet.
    void start()
    {
        ASSERT_TRUE(importer());
        ASSERT_TRUE(importer()->showSheet());
        sheet()->open();
    }

    static TREntourageImportController* importer() { return TREntourageImportController::checkedController(); }
    static QDialog* sheet() { return importer()->window(); }
    template <class W> static W* child(const char* name) { return sheet()->findChild<W*>(name); }
    static QTableView* contacts() { return child<QTableView>("_addressList"); }
    static void chooseCategory(int row) { child<QListWidget>("_categoryList")->setCurrentRow(row); }
    static void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    static QStringList shownNames() { return ::shownNames(contacts()); }
    static QStringList categoryNames() { return listedNames(child<QListWidget>("_categoryList")); }

    OfficeSyncFolder office;
    QStringList alerts;
};

TEST_F(EntourageImport, CategoriesAndSortedContacts)
{
    start();
    EXPECT_TRUE(alerts.isEmpty());
    // Leading blanks go, references are read, an empty name stays empty.
    EXPECT_EQ(categoryNames(), (QStringList{"All", "Friends", "Work & Play", ""}));
    chooseCategory(0);
    // First name, else last name, else company, ignoring case; the contact
    // without a record ID is never listed.
    EXPECT_EQ(shownNames(), (QStringList{"Acme", "alice", "bob Kay", QString::fromUtf8("Ren\xc3\xa9 Arnaud"), "Zed"}));
    chooseCategory(1);
    EXPECT_EQ(shownNames(), (QStringList{"bob Kay", QString::fromUtf8("Ren\xc3\xa9 Arnaud")}));
    chooseCategory(3); // the category whose ID is "a&b<c"
    EXPECT_EQ(shownNames(), QStringList{"Acme"});
    // "All" asks for every contact, with no category at all.
    chooseCategory(0);
    EXPECT_TRUE(office.log().endsWith("Query type 2, 121 bytes\n<QUERY>\r<CRITERIA>\r<PROPERTY>ALL RECORDS</PROPERTY>\r"
                                      "<COMPARISON>EQUALS</COMPARISON>\r<VALUE></VALUE>\r</CRITERIA>\r</QUERY>\r\n"));
}

TEST_F(EntourageImport, TicksSpanCategoriesAndImportInAgentOrder)
{
    start();
    chooseCategory(0); // Acme, alice, bob Kay, René Arnaud, Zed
    clickTickBox(contacts(), 4);
    clickTickBox(contacts(), 1);
    chooseCategory(1); // bob Kay, René Arnaud
    EXPECT_EQ(contacts()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    click("_allButton");
    EXPECT_EQ(importer()->importSet(), (QSet<QString>{"1", "2", "3", "5"}));
    clickTickBox(contacts(), 0); // bob again
    EXPECT_EQ(importer()->importSet(), (QSet<QString>{"1", "3", "5"}));
    chooseCategory(0);
    EXPECT_EQ(contacts()->model()->index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked); // René

    QStringList ids;
    for (const QVariantMap& record : importer()->importedRecords())
        ids << record.value("ID").toString();
    EXPECT_EQ(ids, (QStringList{"1", "3", "5"}));

    // Select None unticks the contacts shown; the next import starts with none ticked.
    chooseCategory(1);
    click("_noneButton");
    EXPECT_EQ(importer()->importSet(), (QSet<QString>{"3", "5"}));
    click("_okButton");
    start();
    EXPECT_TRUE(importer()->importSet().isEmpty());
    EXPECT_TRUE(importer()->importedRecords().isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(EntourageImport, RecordsTakeOneAddressAndTheirID)
{
    start();
    chooseCategory(0);
    click("_allButton");
    const QList<QVariantMap> records = importer()->importedRecords();
    ASSERT_EQ(records.size(), 5);
    auto record = [](QString id, QString first, QString last, QString company, QString address, QString city,
                     QString state, QString zip, QString country) {
        return QVariantMap{{"ID", id},           {"FirstName", first}, {"LastName", last},
                           {"Company", company}, {"Address", address}, {"City", city},
                           {"State", state},     {"ZIP", zip},         {"Country", country}};
    };
    // DEFAULT_ADDRESS TRUE: home, though it is empty and the business one is not.
    EXPECT_EQ(records[0], record("1", QString::fromUtf8("Ren\xc3\xa9"), "Arnaud", "AT&T", "", "Lyon", "", "", ""));
    // An empty business address: home, the business city notwithstanding.
    EXPECT_EQ(records[1], record("2", "bob", "Kay", "", "5 Home Rd", "Oslo", "", "0150", "Norway"));
    EXPECT_EQ(records[2], record("3", "", "Zed", "", "9 Office Pl", "Bern", "BE", "3000", ""));
    EXPECT_EQ(records[3], record("9007199254740993", "", "", "Acme", "", "", "", "", ""));
    EXPECT_EQ(records[4], record("5", "alice", "", "", "", "", "", "", ""));
}

TEST_F(EntourageImport, ImportThatCannotReachTheAgentSaysSo)
{
    start();
    chooseCategory(0);
    click("_allButton");
    qputenv("TRV_CONTACT_AGENT", office.path("gone").toUtf8());
    EXPECT_TRUE(importer()->importedRecords().isEmpty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Could not communicate with Microsoft Office.");
}

TEST_F(EntourageImport, HookOfTheDocumentWindow)
{
    TRImporter& hook = TREntourageImporter();
    ASSERT_TRUE(hook.showSheet());
    ASSERT_EQ(hook.window(), sheet());
    hook.window()->open();
    chooseCategory(1);
    click("_allButton");
    EXPECT_EQ(hook.importedRecords().size(), 2);
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
