/*
 * Drives the preferences sheet through its real widgets, found by object name, and checks the
 * outcome on screen, in the stored settings, in the printer list and in posted notifications. The
 * fixture first points the settings at a file in a temporary tree and installs a fake printer list
 * and folder panel; only then does a test reach the shared controller. Edits stay in the sheet
 * until OK stores them, and the controller outlives a closed sheet, so a test that needs fresh
 * values releases it first. Teardown releases it too, which keeps one test's edits out of the
 * next. The text helpers are static and are tested without the fixture.
 */
#include "BrowserTestSupport.h"
#include "DirectoryListController.h"
#include "TRNotifications.h"
#include "TRPrintingNotifications.h"
#include "TRPrefsWindowController.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

namespace {

// An in-memory printer list with public fields. It posts no notification when they change, so a
// test that edits them must post the matching one itself.
class FakePrinterList : public TRPrinterList {
public:
    QStringList printers() const override { return ids; }
    QStringList printerNames() const override { return names; }
    // Gives -1 when the selected ID is not in the list, including after a failed selection.
    int selectedPrinterIndex() const override { return int(ids.indexOf(selected)); }
    QString selectedPrinterID() const override { return selected; }
    bool selectPrinterByID(const QString& printerID) override
    {
        selections << printerID;
        // An unknown ID clears the selection and makes the call return false, but the request has
        // already been logged in selections.
        selected = ids.contains(printerID) ? printerID : QString();
        return !selected.isEmpty();
    }
    int printerDPI(const QString&) const override { return 203; }

    // ids and names run in parallel by index: a printer added to one needs its name added to the
    // other at the same place.
    QStringList ids{"N0001-A", "N0002-B"};
    QStringList names{"Tavrel M2 (1)", "Tavrel M2 (2)"};
    QString selected{"N0002-B"};
    QStringList selections;
};

// The settings that storedKeys() snapshots. The map expected by the OK test must hold exactly
// these keys, since two QMaps are equal only when their key sets match.
const QString kKeys[] = {kDefaultPrintDensity, kDefaultFineMode,      kUseDirectPrinting, kLabelDocumentFolder,
                             kLabelTemplateFolder, kDefaultLabelTemplate, kLabelReturnAddress};

class PrefsSheetTest : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the settings are written while
    // the tree that holds defaults.ini still exists.
    ~PrefsSheetTest() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override
    {
        // Comes before the first setString below, so that those values land in this test's own
        // file.
        fnd::UserDefaults::setStandardSettingsPath(tree.path("defaults.ini"));
        tree.make({"Templates/Address/US.trvTemplate", "Templates/Media/CD.trvTemplate", "Labels/"});
        defaults().setString(kUseDirectPrinting, "1");
        defaults().setString(kDefaultPrintDensity, "100");
        defaults().setString(kDefaultFineMode, "0");
        defaults().setString(kLabelDocumentFolder, tree.path("Labels"));
        defaults().setString(kLabelTemplateFolder, tree.path("Templates"));
        defaults().setString(kDefaultLabelTemplate, "Address/US.trvTemplate");
        TRPrinterList::setShared(&printers);
        // Answers within the call, so a test can check the result right after its click. An empty
        // panelAnswer stands for Cancel (code 0), and other text for a chosen folder (code 1).
        TRPrefsWindowController::setFolderPanel(
            [this](QWidget*, const QString& start, const QString& context, std::function<void(int, const QString&)> didEnd) {
                panels.push_back({start, context});
                didEnd(panelAnswer.isEmpty() ? 0 : 1, panelAnswer);
            });
        // Counts the posts of this one notification from whatever source, so those a test posts
        // itself are included in configurationPosts.
        _posts = fnd::ScopedObserver(center(), center().addObserver(TRPrinterConfigurationChangedNotification,
                                                                    [this](const fnd::Notification& note) {
                                                                        ++configurationPosts;
                                                                        lastPostHadObject = note.object.isValid();
                                                                    }));
    }
    void TearDown() override
    {
        // The controller goes first, while the fake printer list is still installed and
        // documentWindow, the sheet's parent, is still alive.
        TRPrefsWindowController::releaseSharedController();
        TRPrinterList::setShared(nullptr);
    }

    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }
    static fnd::NotificationCenter& center() { return fnd::NotificationCenter::defaultCenter(); }
    static TRPrefsWindowController& controller() { return TRPrefsWindowController::sharedController(); }
    template <class T>
    static T* control(const char* name)
    {
        // A wrong name records a failure but still returns null, and most callers use the result
        // straight away, so a renamed widget shows up as a crash just after this message.
        T* found = controller().window()->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    static QPushButton* button(const char* name) { return control<QPushButton>(name); }
    void open()
    {
        controller().beginSheet(&documentWindow);
        // ASSERT_TRUE leaves only this helper; the calling test carries on after a failure here.
        ASSERT_TRUE(controller().window()->isVisible());
    }
    QMap<QString, QString> storedKeys() const
    {
        QMap<QString, QString> stored;
        for (const QString& key : kKeys)
            stored[key] = defaults().stringForKey(key);
        return stored;
    }
    // The chooser is a dialog of its own, so control(), which searches the preferences window, is
    // not used for its list.
    QTreeView* chooserList() const { return controller().templateWindow()->findChild<QTreeView*>("_templateList"); }
    void selectInChooser(const QString& path)
    {
        // Looks among the items listed so far. For a path inside a folder, the tests call
        // expandInChooser() on that folder first.
        DirectoryListController& list = controller().templateListController();
        DirectoryListItem* item = list.listedItemWithPath(path);
        ASSERT_TRUE(item) << qPrintable(path);
        chooserList()->setCurrentIndex(list.indexForItem(item));
    }
    void expandInChooser(const QString& path)
    {
        DirectoryListController& list = controller().templateListController();
        chooserList()->expand(list.indexForItem(list.listedItemWithPath(path)));
    }

    TemporaryTree tree;
    FakePrinterList printers;
    QWidget documentWindow;
    // The start folder and the context string of each folder panel, in the order they were asked
    // for.
    std::vector<std::pair<QString, QString>> panels;
    QString panelAnswer;
    int configurationPosts = 0;
    bool lastPostHadObject = false;

private:
    // Declared last and therefore destroyed first, before the counters that its callback writes
    // to.
    fnd::ScopedObserver _posts;
};

} // namespace

// The print method decides whether the printer menu and the density control can be used, while
// fine mode applies to both methods.
TEST_F(PrefsSheetTest, SystemPrintingDisablesThePrinterControlsButNotFineMode)
{
    defaults().setString(kUseDirectPrinting, "0");
    open();
    EXPECT_FALSE(control<QComboBox>("_printerMenu")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("_printQuality")->isEnabled());
    EXPECT_FALSE(control<QLabel>("_printQualityLabel")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("_fineModeCheckbox")->isEnabled());
    // The controls come back on the click alone, with no OK in between.
    QTest::mouseClick(control<QRadioButton>("_directRadio"), Qt::LeftButton);
    EXPECT_TRUE(control<QComboBox>("_printerMenu")->isEnabled());
    EXPECT_TRUE(control<QLabel>("_printQualityLabel")->isEnabled());
}

TEST_F(PrefsSheetTest, OKWritesEverySettingSelectsThePrinterAndPostsOnce)
{
    defaults().setString(kLabelReturnAddress, "Ann\nMain St");
    open();
    // The selected ID N0002-B is at index 1, so the menu shows the second name.
    EXPECT_EQ(control<QComboBox>("_printerMenu")->currentText(), "Tavrel M2 (2)");
    EXPECT_EQ(control<QLabel>("_templateNameText")->text(), "Address/US");
    control<QComboBox>("_printerMenu")->setCurrentIndex(0);
    control<QComboBox>("_printQuality")->setCurrentIndex(4);
    control<QCheckBox>("_fineModeCheckbox")->setChecked(true);
    // Wipes the stored values while the sheet is up. What storedKeys() finds after OK must then
    // have been written by OK, including the settings this test did not edit.
    for (const QString& key : kKeys)
        defaults().removeObjectForKey(key);

    QTest::mouseClick(button("_preferencesOKButton"), Qt::LeftButton);
    EXPECT_FALSE(controller().window()->isVisible());
    EXPECT_EQ(printers.selections, QStringList{"N0001-A"});
    // One post covers all the changed settings together, and it carries no object.
    EXPECT_EQ(configurationPosts, 1);
    EXPECT_FALSE(lastPostHadObject);
    // The fine mode row compares the stored text with itself, so it cannot fail; it is there to
    // complete the key set. The value is checked as a boolean below, which leaves its text form
    // open.
    const QMap<QString, QString> expected{{"DefaultPrintDensity", "130"},
                                          {"DefaultFineMode", defaults().stringForKey("DefaultFineMode")},
                                          {"UseDirectPrinting", "1"},
                                          {"LabelDocumentFolder", tree.path("Labels")},
                                          {"LabelTemplateFolder", tree.path("Templates")},
                                          {"DefaultLabelTemplate", "Address/US.trvTemplate"},
                                          {"LabelReturnAddress", "Ann\nMain St"}};
    EXPECT_EQ(storedKeys(), expected);
    EXPECT_TRUE(defaults().boolForKey(kDefaultFineMode));
}

// Cancel protects the stored settings but does not reset the sheet: the same controller shows the
// edited folder again, and a later OK stores it.
TEST_F(PrefsSheetTest, CancelWritesNothingAndKeepsTheEditsForTheNextShowing)
{
    open();
    const auto before = storedKeys();
    panelAnswer = tree.path("Other Labels");
    QTest::mouseClick(button("_labelFolderButton"), Qt::LeftButton);
    ASSERT_EQ(panels.size(), 1u);
    // The panel starts at the folder the sheet currently shows, and the context string tells which
    // of the folders is being picked.
    EXPECT_EQ(panels[0], std::make_pair(tree.path("Labels"), QStringLiteral("LabelFolder")));
    EXPECT_EQ(control<QLabel>("_labelFolderText")->text(), "Other Labels");

    // Escape is the Cancel here: no settings change, no post and no printer selection.
    QTest::keyClick(controller().window(), Qt::Key_Escape);
    EXPECT_FALSE(controller().window()->isVisible());
    EXPECT_EQ(storedKeys(), before);
    EXPECT_EQ(configurationPosts, 0);
    EXPECT_TRUE(printers.selections.isEmpty());

    open();
    EXPECT_EQ(control<QLabel>("_labelFolderText")->text(), "Other Labels");
    QTest::mouseClick(button("_preferencesOKButton"), Qt::LeftButton);
    EXPECT_EQ(defaults().stringForKey(kLabelDocumentFolder), tree.path("Other Labels"));
}

// With "2" neither 0 nor 1 is stored, yet the printer menu is enabled as for direct printing. OK
// without a click on a radio button has to write back "2" and not turn it into another method.
TEST_F(PrefsSheetTest, AStoredPrintMethodNoRadioShowsIsKeptUntilTheUserPicks)
{
    defaults().setString(kUseDirectPrinting, "2");
    open();
    EXPECT_TRUE(control<QComboBox>("_printerMenu")->isEnabled()) << "2 prints directly";
    QTest::mouseClick(button("_preferencesOKButton"), Qt::LeftButton);
    EXPECT_EQ(defaults().stringForKey(kUseDirectPrinting), "2");
}

// The density shown is always an item: a stored value that no item has shows
// as the nearest one (a text that is not a number as Normal), and OK stores
// what is shown.
TEST_F(PrefsSheetTest, AStoredDensityShowsAsTheNearestItem)
{
    struct Case {
        const char* stored;
        const char* item;
        const char* written;
    };
    // The switch between items lies halfway. 77 is 7 from 70 and 8 from 85, so it shows Lightest;
    // 78 is 8 from 70 and 7 from 85, so it shows Lighter. In the same way 93 is 8 from 85 and 7
    // from 100. Values beyond the ends, such as -5 and 9999, take the end item.
    for (Case c : {Case{"130", "Darkest", "130"}, Case{"0", "Lightest", "70"}, Case{"-5", "Lightest", "70"},
                   Case{"77", "Lightest", "70"}, Case{"78", "Lighter", "85"}, Case{"93", "Normal", "100"},
                   Case{"123", "Darkest", "130"}, Case{"9999", "Darkest", "130"}, Case{"abc", "Normal", "100"},
                   Case{"", "Normal", "100"}}) {
        SCOPED_TRACE(c.stored);
        // A controller keeps its edits from one showing to the next, so each case needs a new one
        // that reads the density stored just below.
        TRPrefsWindowController::releaseSharedController();
        defaults().setString(kDefaultPrintDensity, c.stored);
        open();
        auto* menu = control<QComboBox>("_printQuality");
        // An odd stored value must not add an item of its own to the menu.
        EXPECT_EQ(menu->count(), 5);
        EXPECT_EQ(menu->currentText(), c.item);
        QTest::mouseClick(button("_preferencesOKButton"), Qt::LeftButton);
        EXPECT_EQ(defaults().stringForKey(kDefaultPrintDensity), c.written);
    }
}

// The sheet stays open throughout: each post must refresh the menu from the printer list as it is
// at that moment.
TEST_F(PrefsSheetTest, ThePrinterMenuFollowsThePrinterList)
{
    open();
    printers.ids << "S0003-C";
    printers.names << "Tavrel M4";
    printers.selected = "S0003-C";
    // The test's own edits to the fake reach the menu only through this post. The new printer is
    // in the list and selected, so the menu both grows to three and moves to it.
    center().post(TRPrinterConfigurationChangedNotification, QStringList(printers.ids));
    EXPECT_EQ(control<QComboBox>("_printerMenu")->count(), 3);
    EXPECT_EQ(control<QComboBox>("_printerMenu")->currentText(), "Tavrel M4");
    printers.selected = "N0001-A";
    // Only the selection has changed, so the menu goes back to index 0 with its items as they
    // were.
    center().post(TRSelectedPrinterChangedNotification, printers.selected);
    EXPECT_EQ(control<QComboBox>("_printerMenu")->currentIndex(), 0);
}

// The template name is the chosen file's path below the template folder shown in the sheet:
// Templates/Media/CD.trvTemplate gives Media/CD.trvTemplate. Only a file can be confirmed, not a
// folder.
TEST_F(PrefsSheetTest, TheChooserGivesAPathRelativeToTheEditedFolder)
{
    open();
    QTest::mouseClick(button("_templateButton"), Qt::LeftButton);
    QDialog* chooser = controller().templateWindow();
    ASSERT_TRUE(chooser->isVisible());
    QPushButton* ok = chooser->findChild<QPushButton*>("_templateOKButton");
    EXPECT_FALSE(ok->isEnabled()) << "nothing selected";
    selectInChooser(tree.path("Templates/Media"));
    EXPECT_FALSE(ok->isEnabled()) << "a folder";
    // The file's row is looked up only after its folder has been expanded.
    expandInChooser(tree.path("Templates/Media"));
    selectInChooser(tree.path("Templates/Media/CD.trvTemplate"));
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(controller().templateName(), "Media/CD.trvTemplate");

    // Reopened with nothing selected, OK starts disabled again.
    QTest::mouseClick(button("_templateButton"), Qt::LeftButton);
    EXPECT_FALSE(chooser->findChild<QPushButton*>("_templateOKButton")->isEnabled());
    // Escape leaves the template chosen earlier in place.
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_EQ(controller().templateName(), "Media/CD.trvTemplate");

    // A template folder edited here roots the chooser before OK stores it.
    tree.make({"Mine/Address/tmp/x.trvTemplate"});
    // The fake panel now answers with this folder. The preferences' own OK is not clicked, so the
    // stored setting still names the old one when the chooser opens.
    panelAnswer = tree.path("Mine");
    QTest::mouseClick(button("_templateFolderButton"), Qt::LeftButton);
    QTest::mouseClick(button("_templateButton"), Qt::LeftButton);
    EXPECT_EQ(controller().templateListController().rootPath(), tree.path("Mine"));
}

// Only the leading root may be cut off. With a root of /t/Templates the file is
// /t/Templates/Nest/t/Templates/US.trvTemplate and the name must be
// Nest/t/Templates/US.trvTemplate; removing each occurrence of the root would also eat the middle
// of it.
TEST_F(PrefsSheetTest, ARootPathRecurringInsideTheTemplatePathIsStrippedOnce)
{
    const QString root = tree.path("Templates");
    const QString nested = "Nest" + root + "/US.trvTemplate";
    tree.make({"Templates/" + nested});
    open();
    QTest::mouseClick(button("_templateButton"), Qt::LeftButton);
    QString walked = root;
    // Opens the folders from the outside in, one level per step, because a folder can be expanded
    // only once its parent lists it.
    for (const QString& part : QString("Nest" + root).split('/', Qt::SkipEmptyParts)) {
        walked += '/' + part;
        expandInChooser(walked);
    }
    selectInChooser(root + '/' + nested);
    // A double click on a template is OK.
    const QRect row = chooserList()->visualRect(chooserList()->currentIndex());
    // Qt's item views act on a double click only on the row that took the press before it, so a
    // plain click on the same spot leads.
    QTest::mouseClick(chooserList()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(chooserList()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(controller().templateWindow()->isVisible());
    EXPECT_EQ(controller().templateName(), nested);
}

// OK in the address editor closes the editor alone and fills the field in the sheet behind it; the
// preferences stay open.
TEST_F(PrefsSheetTest, TheAddressEditorFillsTheField)
{
    open();
    QTest::mouseClick(button("_addressButton"), Qt::LeftButton);
    QDialog* editor = controller().addressWindow();
    ASSERT_TRUE(editor->isVisible());
    editor->findChild<QPlainTextEdit*>("_addressText")->setPlainText("Bo Lee\n1 High St");
    QTest::mouseClick(editor->findChild<QPushButton*>("_addressOKButton"), Qt::LeftButton);
    EXPECT_EQ(control<QLabel>("_returnAddressText")->text(), "Bo Lee\n1 High St");
    EXPECT_TRUE(controller().window()->isVisible());
    // Without a sender, OK ends the sheet that is up: the preferences now.
    controller().dialogFinished(nullptr);
    // The sheet closes without the post that OK makes, so the address just entered in the field is
    // not confirmed.
    EXPECT_FALSE(controller().window()->isVisible());
    EXPECT_EQ(configurationPosts, 0) << "no sender is Cancel";
}

TEST(PrefsText, TemplateNamesAndReturnAddresses)
{
    StubTemplatesTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(TRPrefsWindowController::displayNameForTemplate("Address/US.trvTemplate"), "Address/United States");
    // Only the final extension is removed, so the dot in the folder's name stays. A part the
    // translator has no text for is shown as it is.
    EXPECT_EQ(TRPrefsWindowController::displayNameForTemplate("My.Folder/UK.trvTemplate"), "My.Folder/UK");
    QCoreApplication::removeTranslator(&translator);

    // Puts an empty address before the real one and marks index 1 as primary, so a result built
    // from the first address would not match. Without an address the list is left as ABPerson
    // makes it.
    auto person = [](QString first, QString last, QString title, QString organization, std::optional<ABAddress> address) {
        ABPerson p;
        p.firstName = first;
        p.lastName = last;
        p.jobTitle = title;
        p.organization = organization;
        if (address) {
            p.addresses = {ABAddress{}, *address};
            p.primaryAddressIndex = 1;
        }
        return p;
    };
    // Name and title share a line, joined by a comma only when both are there, and empty parts
    // drop out with their line. A city without state or postal code still ends in ", ", and a
    // title with no address keeps its line break. An empty person gives an empty text, with no
    // stray separators.
    struct Case {
        ABPerson person;
        const char* text;
    } cases[] = {
        {person("Ann", "Smith", "Director", "Kovaro", ABAddress{"1 Main St", "Springfield", "IL", "62701", "USA"}),
         "Ann Smith, Director\nKovaro\n1 Main St\nSpringfield, IL 62701\nUSA"},
        {person("Ann", {}, {}, {}, ABAddress{{}, "Springfield", {}, {}, {}}), "Ann\nSpringfield, "},
        {person({}, {}, "Director", {}, std::nullopt), "Director\n"},
        {ABPerson{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRPrefsWindowController::stringFromABAddress(c.person), QString::fromUtf8(c.text));
}

TEST_F(PrefsSheetTest, TheMeCardGivesTheReturnAddress)
{
    // Without an address book set, the answer is an empty text.
    EXPECT_EQ(controller().meCardAddress(), "");
    // The card's UID is what the me setting refers to. N gives the family name before the given
    // name, and the two leading empty fields of ADR come before the street. With no title or
    // organization, the address follows the name directly.
    tree.make({"book.vcf"}, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:me-1\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\n"
                            "ADR;TYPE=pref:;;1 Main St;Springfield;IL;62701;USA\r\nEND:VCARD\r\n");
    defaults().setString(kAddressBookPath, tree.path("book.vcf"));
    // The same controller must find the card now, although it answered with an empty text before
    // these settings were stored.
    defaults().setString(kAddressBookMe, "me-1");
    EXPECT_EQ(controller().meCardAddress(), "Ann Smith\n1 Main St\nSpringfield, IL 62701\nUSA");
}

// The sheet is a child of the document window, so Qt deletes its widgets with that window, while
// the controller lives on and can be shown again.
TEST_F(PrefsSheetTest, TheDocumentWindowGoingAwayTakesOnlyTheSheetsWidgets)
{
    auto window = std::make_unique<QWidget>();
    controller().beginSheet(window.get());
    // Opens the address editor as well, so that two sheets are up when the window goes.
    QTest::mouseClick(button("_addressButton"), Qt::LeftButton);
    window.reset();
    // These calls reach a controller whose widgets are gone; each must pass without touching them.
    center().post(TRPrinterConfigurationChangedNotification);
    center().post(TRSelectedPrinterChangedNotification, printers.selected);
    controller().dialogFinished(nullptr);

    // The same controller must now build its widgets anew and fill them from the printer list and
    // the settings.
    open();
    EXPECT_EQ(control<QComboBox>("_printerMenu")->count(), 2);
    EXPECT_EQ(control<QLabel>("_templateNameText")->text(), "Address/US");
    QTest::mouseClick(button("_preferencesOKButton"), Qt::LeftButton);
    // The selected-printer notification is a different one and is not counted, and ending the
    // sheet without a sender posts nothing.
    EXPECT_EQ(configurationPosts, 2) << "the one posted here and OK's";
}
