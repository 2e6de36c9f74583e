/*
 * Drives the shared save sheet as a user would, by typing a name and clicking OK or pressing
 * Escape, and checks the path it yields, the replace question, and what a TRDocument then writes.
 * The fixture supplies private settings with a folder each for labels and templates, a parent
 * window, a presenter that answers alerts at once, and a list of reported errors. The sheet
 * reports its end through a callback, 1 for OK and 0 for Cancel, and closeSheet() then finishes
 * it. The controller is shared between tests, so teardown has to end a sheet that is still up.
 */
#include "BrowserTestSupport.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRAlert.h"
#include "TRSaveWindowController.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

namespace {

// Answers the replace question at once, as the test says.
struct ReplaceAnswers : TRAlertPresenter {
    // The checks here run for each replace question: it hangs on the save sheet itself, and
    // Replace is the default button.
    void present(QWidget* window, bool asSheet, const TRAlert& alert, std::function<void(int)> didEnd) override
    {
        EXPECT_EQ(window, TRSaveWindowController::sharedController().window());
        EXPECT_TRUE(asSheet);
        EXPECT_EQ(alert.buttons, (QStringList{"Cancel", "Replace"}));
        EXPECT_EQ(alert.defaultButton, 1);
        EXPECT_TRUE(alert.informativeText.isEmpty());
        questions << alert.message;
        // The code is the index into the buttons, 0 for Cancel and 1 for Replace. It is delivered
        // before present() returns, so a test sees the outcome right after its click.
        didEnd(replace ? 1 : 0);
    }
    QStringList questions;
    bool replace = true;
};

class SaveSheetTest : public ::testing::Test {
protected:
    // Writes the settings out before the members go, since defaults.ini lies in the tree.
    ~SaveSheetTest() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override
    {
        fnd::UserDefaults::setStandardSettingsPath(tree.path("defaults.ini"));
        tree.make({"Labels/", "Templates/"});
        defaults().setString(kLabelDocumentFolder, tree.path("Labels"));
        defaults().setString(kLabelTemplateFolder, tree.path("Templates"));
        // Gives the sheet a plain widget as parent whichever document asks, so the tests need no
        // real document window.
        TRSaveWindowController::setWindowProvider([this](TRDocument&) { return &documentWindow; });
        TRAlertPresenter::setShared(&alerts);
        // Lets the document's own save commands open this sheet; teardown undoes it with
        // setSaveSheet(nullptr).
        TRInstallSaveSheet();
        _errors = fnd::ScopedObserver(center(), center().addObserver(TRErrorNotification, [this](const fnd::Notification& note) {
                                          errors << note.object.toString();
                                      }));
    }
    void TearDown() override
    {
        // Ends a sheet that a test left open, while the alert presenter is still installed.
        if (sheet().window()->isVisible())
            sheet().window()->done(0);
        sheet().closeSheet();
        TRDocument::setSaveSheet(nullptr);
        TRAlertPresenter::setShared(nullptr);
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }
    static fnd::NotificationCenter& center() { return fnd::NotificationCenter::defaultCenter(); }
    static TRSaveWindowController& sheet() { return TRSaveWindowController::sharedController(); }
    static QLineEdit* nameField() { return sheet().window()->findChild<QLineEdit*>("_filename"); }
    static QPushButton* okButton() { return sheet().window()->findChild<QPushButton*>("_okButton"); }
    // Clears the field and then sends single key presses, so that the correction made during
    // typing runs. An empty name just leaves the field cleared.
    static void type(const QString& name)
    {
        nameField()->clear();
        QTest::keyClicks(nameField(), name);
    }

    TemporaryTree tree;
    QWidget documentWindow;
    ReplaceAnswers alerts;
    QStringList errors;

private:
    fnd::ScopedObserver _errors;
};

} // namespace

TEST_F(SaveSheetTest, NamesLoseColonsAndSlashesAsTheyAreTyped)
{
    type("a/b:c");
    EXPECT_EQ(nameField()->text(), "a-b-c");
    // Typing in the middle shows that the correction keeps the cursor. From "a-b-c" with the
    // cursor after the "a", the colon gives "a--b-c" and the cursor stands at 2, not at the end.
    nameField()->setCursorPosition(1);
    QTest::keyClicks(nameField(), ":");
    EXPECT_EQ(nameField()->text(), "a--b-c");
    EXPECT_EQ(nameField()->cursorPosition(), 2);
    type(" x.y ");
    EXPECT_EQ(nameField()->text(), " x.y ") << "nothing else changes, nothing is trimmed";
}

// The path is the folder set for the type, with "~" expanded and links resolved, then the name and
// the type's extension.
TEST_F(SaveSheetTest, TheFullPathFollowsTheTypeAndTheFolderSettings)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // Points "~" at a temporary folder, so that the cases neither depend on nor touch the real
    // home.
    qputenv("HOME", home.path().toUtf8());
    QDir(home.path()).mkpath("Documents/Tavrel Printer/Labels");
    ASSERT_EQ(::symlink(qPrintable(tree.path("Templates")), qPrintable(home.path() + "/Linked")), 0);
    // The temporary folder may itself be reached through a link, so the expected path is the
    // resolved one.
    const QString realHome = QDir(home.path()).canonicalPath();

    // Only the base name of a path is kept; its folder and extension are replaced by those of the
    // settings and the type.
    sheet().setFileName("/somewhere/Party.trvLabel");
    EXPECT_EQ(nameField()->text(), "Party");
    // The template case goes through the link and ends in the real Templates folder. A type that
    // is neither Label nor Template uses the template folder and gets no extension after the dot.
    // A relative or empty folder yields an empty path.
    struct Case {
        const char* type;
        QString folderKey;
        const char* folder;
        QString expected;
    } cases[] = {
        {"Label", kLabelDocumentFolder, "~/Documents/Tavrel Printer/Labels/",
         realHome + "/Documents/Tavrel Printer/Labels/Party.trvLabel"},
        {"Template", kLabelTemplateFolder, "~/Linked", tree.path("Templates/Party.trvTemplate")},
        // A missing folder keeps its path: the write fails there, not in "/".
        {"Label", kLabelDocumentFolder, "~/Missing/", home.path() + "/Missing/Party.trvLabel"},
        {"Other", kLabelTemplateFolder, "~/Linked", tree.path("Templates/Party.")},
        {"Label", kLabelDocumentFolder, "relative", QString()},
        {"Label", kLabelDocumentFolder, "", QString()},
    };
    for (const Case& c : cases) {
        // The folder changes while the sheet stays the same, so it must pick up the new setting
        // for each case.
        defaults().setString(c.folderKey, c.folder);
        sheet().setFileType(c.type);
        EXPECT_EQ(sheet().fileName(), c.expected) << c.type << " " << c.folder;
    }
    qputenv("HOME", oldHome);
}

// Each type goes through OK twice, first with Cancel as the answer and then with Replace. That
// makes four questions but only two ends, because a refused replacement does not end the sheet.
TEST_F(SaveSheetTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    tree.make({"Labels/Party.trvLabel", "Templates/Party.trvTemplate"});
    std::vector<int> ends;
    TRDocument document;
    for (const char* type : {"Label", "Template"}) {
        sheet().setFileType(type);
        sheet().setFileName("Party");
        sheet().beginSheet(document, [&](int code) { ends.push_back(code); });
        alerts.replace = false;
        QTest::mouseClick(okButton(), Qt::LeftButton);
        EXPECT_TRUE(sheet().window()->isVisible()) << "Cancel goes back to the name";
        EXPECT_EQ(nameField()->text(), "Party");
        alerts.replace = true;
        QTest::mouseClick(okButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet().window()->isVisible());
        // This callback only notes the code, so the test finishes the sheet itself before the next
        // type begins.
        sheet().closeSheet();
    }
    EXPECT_EQ(ends, (std::vector<int>{1, 1}));
    EXPECT_EQ(alerts.questions, (QStringList{
                             "A label with the name \"Party\" already exists.  Do you want to replace it?",
                             "A label with the name \"Party\" already exists.  Do you want to replace it?",
                             "A template with the name \"Party\" already exists.  Do you want to replace it?",
                             "A template with the name \"Party\" already exists.  Do you want to replace it?",
                         }));
}

TEST_F(SaveSheetTest, AnEmptyNameCannotBeSavedAndEscapeCancels)
{
    TRDocument document;
    std::vector<int> ends;
    sheet().setFileName("Untitled");
    sheet().beginSheet(document, [&](int code) { ends.push_back(code); });
    EXPECT_EQ(sheet().window()->parentWidget(), &documentWindow);
    EXPECT_TRUE(okButton()->isEnabled());
    type("");
    EXPECT_FALSE(okButton()->isEnabled());
    // Goes past the disabled button to the controller, which must refuse an empty name on its own
    // account.
    sheet().dialogFinished(okButton());
    EXPECT_TRUE(sheet().window()->isVisible());
    QTest::keyClick(nameField(), Qt::Key_Escape);
    EXPECT_EQ(ends, std::vector<int>{0});
}

// Save As makes the written file the document's own, while Save To writes a copy as a template and
// leaves the document's file name and type alone.
TEST_F(SaveSheetTest, SaveAsAndSaveToWriteWhereTheSheetSays)
{
    TRDocument document;
    // A document without a file has nowhere to save to, so a plain save opens the sheet.
    document.saveDocument();
    ASSERT_TRUE(sheet().window()->isVisible());
    EXPECT_EQ(nameField()->text(), "Untitled");
    type("Party");
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet().window()->isVisible());
    EXPECT_TRUE(tree.exists("Labels/Party.trvLabel"));
    EXPECT_EQ(document.fileName(), tree.path("Labels/Party.trvLabel"));

    document.saveDocumentTo();
    // The name offered comes from the document's file, without its folder and extension.
    EXPECT_EQ(nameField()->text(), "Party");
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_TRUE(tree.exists("Templates/Party.trvTemplate"));
    EXPECT_EQ(document.fileName(), tree.path("Labels/Party.trvLabel"));
    EXPECT_EQ(document.fileType(), "Label");
    EXPECT_TRUE(errors.isEmpty());
}

// A failed write closes the sheet, reports one error and leaves the document without a file name,
// so it does not pass for saved.
TEST_F(SaveSheetTest, WritesThatCannotBeMadeAreReportedAndLoseNothing)
{
    // Makes a folder that bears the label's file name, with a file inside, so a label cannot be
    // written in its place.
    tree.make({"Labels/Taken.trvLabel/inside"});
    TRDocument document;
    // 300 characters exceed the 255 that common file systems allow for a name. Should the second
    // name raise the replace question, the presenter answers Replace by default.
    for (const QString& name : {QString(300, 'n'), QStringLiteral("Taken")}) {
        errors.clear();
        document.saveDocumentAs();
        type(name);
        QTest::mouseClick(okButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet().window()->isVisible());
        EXPECT_EQ(errors, QStringList{"The label cannot be saved."}) << name.size();
        EXPECT_TRUE(document.fileName().isEmpty());
    }
    EXPECT_TRUE(tree.exists("Labels/Taken.trvLabel/inside"));
}

TEST_F(SaveSheetTest, TheSheetHangsOnTheDocumentsWindow)
{
    // Is both the widget the sheet can hang on and the controller the document knows; the sheet
    // needs nothing from the two overrides.
    struct Window : QWidget, DocumentWindowController {
        void invalidateLabelItem(TRLabelItem*) override {}
        void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>&) override {}
    };
    // With an empty provider the parent has to come from the document's own window controllers.
    TRSaveWindowController::setWindowProvider({});
    auto window = std::make_shared<Window>();
    TRDocument document;
    document.addWindowController(window);
    document.saveDocumentAs();
    EXPECT_EQ(sheet().window()->parentWidget(), window.get());
    EXPECT_EQ(sheet().window()->windowModality(), Qt::WindowModal);
    // Ending the sheet must also take it off the window, or Qt would delete it together with that
    // window.
    QTest::keyClick(nameField(), Qt::Key_Escape);
    EXPECT_EQ(sheet().window()->parentWidget(), nullptr) << "the ended sheet is the window's no more";
}

// Destroying the parent while the sheet is up must count as Cancel and reach the callback exactly
// once.
TEST_F(SaveSheetTest, TheDocumentWindowGoingAwayCancelsTheSheet)
{
    TRDocument document;
    std::vector<int> ends;
    auto window = std::make_unique<QWidget>();
    // Captures the pointer by reference, so the window made later in the test is the one the next
    // sheet gets.
    TRSaveWindowController::setWindowProvider([&](TRDocument&) { return window.get(); });
    sheet().setFileName("Party");
    sheet().beginSheet(document, [&](int code) {
        ends.push_back(code);
        // Finishes the sheet from inside the callback, while its parent is still being destroyed;
        // the controller must stand being called back at this point.
        sheet().closeSheet();
    });
    window.reset();
    EXPECT_EQ(ends, std::vector<int>{0});

    // The next save gets a sheet of its own, with the name it is given.
    window = std::make_unique<QWidget>();
    document.saveDocumentAs();
    ASSERT_TRUE(sheet().window()->isVisible());
    // The name set for the lost sheet must not carry over to this one.
    EXPECT_EQ(nameField()->text(), "Untitled");
    type("Party");
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_TRUE(tree.exists("Labels/Party.trvLabel"));
    window.reset();
}
