/*
 * Drives the application controller through a label's life: defaults, untitled labels, opening,
 * asking before an edited label goes, saving, new labels from the setup sheet, the text service
 * and the launch. Each test calls start() first, because that call creates both the controller and
 * the script its panels answer from. Answers go into the script before the controller call that
 * will use them; an empty list counts as Cancel. Refusals come back as error notifications, which
 * the fixture gathers as pairs of strings. Fake sheets are locals registered by address, so the
 * registration is cleared at the end of the test.
 */
#include "AppTestSupport.h"

#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRTextItem.h"
#include "TextLayout.h"
#include "UserDefaultsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Adds a record of reported errors to the private world of AppTest, and a way to make real label
// files in its temporary home folder. Each notification appends two strings, the message and then
// its details, so one report means a list of size 2.
class DocumentsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        errors = std::make_shared<QStringList>();
        // The observer captures its own shared pointer to the list, not the fixture, so the list
        // lives at least as long as the observer's function does.
        auto sink = errors;
        errorObserver = fnd::ScopedObserver(fnd::NotificationCenter::defaultCenter(),
                                            fnd::NotificationCenter::defaultCenter().addObserver(
                                                TRErrorNotification, [sink](const fnd::Notification& n) {
                                                    *sink << n.object.toString() << n.userInfo.value("Details").toString();
                                                }));
    }

    // A saved label of the given width (inches) holding one text item.
    QString writeLabel(const QString& name, float width)
    {
        TRDocument document(fnd::Size{width, 2.0f}, fnd::Size{0.1f, 0.1f}, 2);
        document.insertLabelItem(std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 50, 20)), 0);
        QString path = home.filePath(name);
        QString error;
        // The file type follows the end of the name: "x.trvTemplate" would be written as a
        // Template, "good.trvLabel" is written as a Label. A failed write marks the test as failed
        // but still returns the path.
        EXPECT_TRUE(document.writeWithBackupToFile(path, path.endsWith("Template") ? "Template" : "Label", SaveOperationSave, error))
            << error.toStdString();
        return path;
    }

    std::shared_ptr<QStringList> errors;
    fnd::ScopedObserver errorObserver;
};

TEST_F(DocumentsTest, TheTenDefaultsAreRegisteredAndBadSizesFallBack)
{
    TRApplicationController& c = start();
    fnd::UserDefaults& d = fnd::UserDefaults::standard();
    // The fixture sets none of these six keys and the settings file is new, so the values must
    // come from the registered defaults. With the two folders and the size and margins below they
    // make ten.
    EXPECT_EQ(d.stringForKey("LabelDefaultUnits"), "1");
    EXPECT_EQ(d.stringForKey("UseDirectPrinting"), "1");
    EXPECT_EQ(d.stringForKey("LabelDefaultOptions"), "2");
    EXPECT_EQ(d.stringForKey("DefaultPrintDensity"), "100");
    EXPECT_EQ(d.stringForKey("DefaultFineMode"), "0");
    EXPECT_EQ(d.stringForKey("DefaultLabelTemplate"), "Address/US.trvTemplate");
    // AppTest::SetUp() stored its own folder under this key, which hides the registered value
    // until it is removed.
    fnd::UserDefaults::standard().removeObjectForKey("LabelTemplateFolder");
    EXPECT_EQ(d.stringForKey("LabelTemplateFolder"), "~/Documents/Tavrel Printer/Templates/");
    fnd::UserDefaults::standard().removeObjectForKey("LabelDocumentFolder");
    EXPECT_EQ(d.stringForKey("LabelDocumentFolder"), "~/Documents/Tavrel Printer/Labels/");
    EXPECT_EQ(c.defaultLabelSize(), (fnd::Size{2.15f, 4.0f}));
    EXPECT_EQ(c.defaultLabelMargins(), (fnd::Size{0.13f, 0.12f}));

    // A pair is taken whole or not at all: "{ -1, 2 }" gives 2.15 by 4.0, not 2.15 by 2. A size of
    // 0 or 1e30 falls back too, while a margin may be 0 but not negative, nan or infinite.
    struct Row {
        const char* size;
        const char* margins;
        fnd::Size expectedSize, expectedMargins;
    } rows[] = {
        {"{ 3, 1.5 }", "{ 0, 0.2 }", {3, 1.5f}, {0, 0.2f}},
        {"junk", "junk", {2.15f, 4.0f}, {0.13f, 0.12f}},
        {"{ -1, 2 }", "{ -0.1, 0.1 }", {2.15f, 4.0f}, {0.13f, 0.12f}},
        {"{ 0, 2 }", "{ nan, 0.1 }", {2.15f, 4.0f}, {0.13f, 0.12f}},
        {"{ 1e30, 2 }", "{ 0.1, inf }", {2.15f, 4.0f}, {0.13f, 0.12f}},
    };
    // One controller reads all the rows, so a value changed in the settings must take effect at
    // the next call, without a restart.
    for (const Row& row : rows) {
        d.setString(kLabelDefaultSize, row.size);
        d.setString(kLabelDefaultMargins, row.margins);
        EXPECT_EQ(c.defaultLabelSize(), row.expectedSize) << row.size;
        EXPECT_EQ(c.defaultLabelMargins(), row.expectedMargins) << row.margins;
    }
}

TEST_F(DocumentsTest, UntitledDocumentsStartFromTheDefaultsOrTheDefaultTemplate)
{
    TRApplicationController& c = start();
    auto label = c.makeUntitledDocumentOfType("Label");
    EXPECT_EQ(label->documentSize(), (fnd::Size{2.15f, 4.0f}));
    EXPECT_FLOAT_EQ(label->documentMargins().width, 0.13f);
    EXPECT_FLOAT_EQ(label->documentMargins().height, 0.12f);
    EXPECT_EQ(label->options(), 2);
    EXPECT_TRUE(label->labelItems().empty());

    // The installed US template: an address item, and an untitled label that remembers it.
    auto fromTemplate = c.makeUntitledDocumentOfType("Template");
    ASSERT_EQ(fromTemplate->labelItems().size(), 1u);
    // The template is remembered by name alone: with no file name and the type Label, the new
    // document is not tied to the template's file.
    EXPECT_TRUE(fromTemplate->fileName().isEmpty());
    EXPECT_EQ(fromTemplate->fileType(), "Label");
    EXPECT_TRUE(fromTemplate->templateName().endsWith("/Templates/Address/US.trvTemplate"));

    // A default template that does not exist still gives a label: a blank one of the default size.
    fnd::UserDefaults::standard().setString(kDefaultLabelTemplate, "Missing/None.trvTemplate");
    auto blank = c.makeUntitledDocumentOfType("Template");
    EXPECT_TRUE(blank->labelItems().empty());
    EXPECT_EQ(blank->documentSize(), (fnd::Size{2.15f, 4.0f}));
}

TEST_F(DocumentsTest, OpeningReplacesTheDocumentAndAFileThatIsNoLabelLeavesItAlone)
{
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    // Holding the shared pointer keeps the first document alive, so a later one cannot get the
    // same address and pass for it in the comparisons below.
    auto launched = c.currentDocument();
    ASSERT_TRUE(launched);

    QString good = writeLabel("good.trvLabel", 3.0f);
    QFile junk(home.filePath("junk.trvLabel"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a label");
    junk.close();
    // Opening a pipe for reading normally blocks while nobody writes to it, so the kind of file
    // has to be looked at before it is opened; otherwise this test could hang.
    ASSERT_EQ(mkfifo(home.filePath("pipe.trvLabel").toLocal8Bit().constData(), 0600), 0);

    // Each reason is compared by its start, so the text after it may vary. Neither gone.trvLabel
    // nor notes.txt exists, yet notes.txt is refused for its ending, which means that the ending
    // is checked before existence.
    struct Row {
        QString path;
        const char* reasonStart;
    } refused[] = {
        {home.filePath("junk.trvLabel"), "The file is not a readable label"},
        {home.filePath("pipe.trvLabel"), "It is not a regular file."},
        {home.filePath("gone.trvLabel"), "The file does not exist."},
        {home.filePath("notes.txt"), "Only labels (.trvLabel) and templates (.trvTemplate) can be opened."},
    };
    for (const Row& row : refused) {
        // Emptied for each row, so that size 2 below means exactly one report for this file.
        errors->clear();
        EXPECT_FALSE(c.openDocumentWithContentsOfFile(row.path));
        EXPECT_EQ(c.currentDocument(), launched);
        ASSERT_EQ(errors->size(), 2);
        EXPECT_EQ((*errors)[0], QStringLiteral("The document \"%1\" could not be opened.").arg(QFileInfo(row.path).fileName()));
        EXPECT_TRUE((*errors)[1].startsWith(row.reasonStart)) << (*errors)[1].toStdString();
    }
    EXPECT_TRUE(script->questions.isEmpty());

    EXPECT_TRUE(c.openDocumentWithContentsOfFile(good));
    EXPECT_NE(c.currentDocument(), launched);
    EXPECT_EQ(c.currentDocument()->fileName(), good);
    EXPECT_EQ(c.currentDocument()->documentSize().width, 3.0f);
}

TEST_F(DocumentsTest, AnEditedDocumentIsAskedAndCancelKeepsIt)
{
    TRApplicationController& c = start();
    QString first = writeLabel("first.trvLabel", 3.0f);
    QString second = writeLabel("second.trvLabel", 3.5f);
    ASSERT_TRUE(c.openDocumentWithContentsOfFile(first));
    auto edited = c.currentDocument();
    edited->setDocumentSize(fnd::Size{2.5f, 2.0f});
    // The change count is what makes the document count as edited; other tests here raise it with
    // no change at all.
    edited->updateChangeCount(ChangeDone);

    // One answer for two questions: the open takes it, and shouldCloseDocument() finds the list
    // empty, which the scripted panel answers with Cancel.
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Cancel};
    EXPECT_FALSE(c.openDocumentWithContentsOfFile(second));
    EXPECT_FALSE(c.shouldCloseDocument()); // no answer left: Cancel
    EXPECT_EQ(c.currentDocument(), edited);
    EXPECT_TRUE(edited->isDocumentEdited());
    EXPECT_EQ(script->questions, (QStringList{"first", "first"}));

    // Save writes the edit to its file before the next document comes.
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Save};
    EXPECT_TRUE(c.openDocumentWithContentsOfFile(second));
    EXPECT_EQ(c.currentDocument()->fileName(), second);
    // A separate document reads the file from disk: a width of 2.5 there, instead of the 3.0 it
    // was first written with, shows that the edit was saved.
    TRDocument reread;
    QString error;
    ASSERT_TRUE(reread.readFromFile(first, "Label", error));
    EXPECT_EQ(reread.documentSize().width, 2.5f);

    // Don't Save drops the edit.
    c.currentDocument()->updateChangeCount(ChangeDone);
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::DontSave};
    EXPECT_TRUE(c.openDocumentWithContentsOfFile(first));
    EXPECT_EQ(c.currentDocument()->fileName(), first);
}

// The save sheet answers later, as a sheet does; the question waits for it.
struct LateSaveSheet : TRSaveSheet {
    QString path;
    // 1 ends the sheet as accepted, 0 as cancelled.
    int returnCode = 1;
    int operation = 0;
    QString type;
    void setOperationType(int op) override { operation = op; }
    void setFileType(const QString& t) override { type = t; }
    void setFileName(const QString&) override {}
    int operationType() const override { return operation; }
    QString fileType() const override { return type; }
    QString fileName() const override { return path; }
    void beginSheet(TRDocument&, std::function<void(int)> didEnd) override
    {
        // beginSheet() returns at once and the answer comes 10 ms later from the event loop, so a
        // caller that waits must keep that loop running. The code is copied now; a later change of
        // returnCode does not reach a sheet already begun.
        QTimer::singleShot(10, [didEnd, code = returnCode] { didEnd(code); });
    }
    void closeSheet() override {}
};

TEST_F(DocumentsTest, SavingAnUntitledDocumentWaitsForTheSaveSheet)
{
    LateSaveSheet sheet;
    sheet.path = home.filePath("saved.trvLabel");
    TRDocument::setSaveSheet(&sheet);
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    c.currentDocument()->updateChangeCount(ChangeDone);

    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Save};
    // True may come back only after the sheet has answered and the file is written, which the next
    // check sees on disk.
    EXPECT_TRUE(c.shouldCloseDocument());
    EXPECT_TRUE(QFileInfo(sheet.path).isFile());

    sheet.returnCode = 0; // the user cancels the save sheet: the document stays
    c.addDocument(c.makeUntitledDocumentOfType("Label"));
    c.currentDocument()->updateChangeCount(ChangeDone);
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Save};
    EXPECT_FALSE(c.shouldCloseDocument());
    TRDocument::setSaveSheet(nullptr);
}

// A setup sheet that ends inside beginSheet(), so its result is in before that call returns. The
// setters write the members the getters read: a size put in by the controller would replace the
// 1.5 by 3.0 given here and show up in the new label.
struct FakeSetupSheet : TRLabelSetupSheet {
    fnd::Size size{1.5f, 3.0f}, margins{0.05f, 0.07f};
    int options = 4;
    int returnCode = 1;
    // Goes up for accepted and cancelled sheets alike, and stays put when the sheet was not begun.
    int closed = 0;
    // A marker that is compared but not dereferenced: it tells a sheet begun with no window, which
    // stores null, from one not begun.
    QWidget* shownOn = reinterpret_cast<QWidget*>(1);
    void setLabelSize(fnd::Size s) override { size = s; }
    fnd::Size labelSize() const override { return size; }
    void setLabelMargins(fnd::Size m) override { margins = m; }
    fnd::Size labelMargins() const override { return margins; }
    void setLabelOptions(int o) override { options = o; }
    int labelOptions() const override { return options; }
    void beginSheet(QWidget* window, std::function<void(int)> didEnd) override
    {
        shownOn = window;
        didEnd(returnCode);
    }
    void closeSheet() override { ++closed; }
};

TEST_F(DocumentsTest, NewDocumentTakesTheSetupSheetsValuesAndCancelKeepsTheOldOne)
{
    FakeSetupSheet sheet;
    TRLabelSetupSheet::setShared(&sheet);
    TRApplicationController& c = start();

    c.newDocument(); // no document yet: application-modal
    ASSERT_TRUE(c.currentDocument());
    EXPECT_EQ(sheet.shownOn, nullptr);
    EXPECT_EQ(c.currentDocument()->documentSize(), (fnd::Size{1.5f, 3.0f}));
    EXPECT_FLOAT_EQ(c.currentDocument()->documentMargins().width, 0.05f);
    EXPECT_FLOAT_EQ(c.currentDocument()->documentMargins().height, 0.07f);
    EXPECT_EQ(c.currentDocument()->options(), 4);
    EXPECT_EQ(sheet.closed, 1);

    auto old = c.currentDocument();
    old->updateChangeCount(ChangeDone);
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Cancel};
    c.newDocument();
    // Runs the event loop, so that a sheet or a new label arriving late would be caught by the
    // checks below.
    settle();
    EXPECT_EQ(c.currentDocument(), old);
    EXPECT_EQ(sheet.closed, 1); // never shown

    script->saveAnswers = {TRApplicationPanels::SaveAnswer::DontSave};
    // The question is passed this time but the sheet is cancelled: the old label stays, and the
    // closings go from 1 to 2.
    sheet.returnCode = 0;
    c.newDocument();
    settle();
    EXPECT_EQ(c.currentDocument(), old);
    EXPECT_EQ(sheet.closed, 2);

    sheet.returnCode = 1;
    sheet.size = {2.0f, 2.0f};
    // The answer before this one was used up, and an empty list would mean Cancel, so the question
    // needs its own answer again.
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::DontSave};
    c.newDocument();
    settle();
    EXPECT_NE(c.currentDocument(), old);
    EXPECT_EQ(c.currentDocument()->documentSize(), (fnd::Size{2.0f, 2.0f}));
    TRLabelSetupSheet::setShared(nullptr);
}

TEST_F(DocumentsTest, TheOpenPanelsChoiceIsOpenedAndHelpAndStockPagesGoToTheOpener)
{
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    QString label = writeLabel("chosen.trvLabel", 3.25f);
    // Two openings: the first gets no path, as when the panel is cancelled, and the second gets
    // the label's.
    script->openAnswers = {std::nullopt, label};
    auto launched = c.currentDocument();
    const QString labels = home.filePath("Labels");
    // removeRecursively() also returns true for a folder that is not there, so this holds whether
    // or not the folder was made earlier.
    ASSERT_TRUE(QDir(labels).removeRecursively());
    c.openDocument();
    settle();
    EXPECT_EQ(c.currentDocument(), launched); // cancelled
    ASSERT_TRUE(QDir().mkpath(labels));
    c.openDocument();
    settle();
    EXPECT_EQ(c.currentDocument()->fileName(), label);
    // The panel starts in the labels folder, the home folder while that is missing.
    EXPECT_EQ(script->openFolders.join(u'|'), QDir::homePath() + u'|' + labels);

    c.buyLabels();
    ASSERT_EQ(script->opened.size(), 1);
    EXPECT_EQ(script->opened[0].scheme(), "https");
    // Help opens the help document the build made from the user guide.
    c.showHelp();
    ASSERT_EQ(script->opened.size(), 2);
    const QString help = script->opened[1].toLocalFile();
    // canonicalFilePath() is empty for a missing file, so two missing files would compare equal;
    // opening the file below rules that out.
    EXPECT_EQ(QFileInfo(help).canonicalFilePath(), QFileInfo(TRV_BINARY_DIR "/share/tavrel/TRV Documentation.pdf").canonicalFilePath());
    QFile pdf(help);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 10000);
}

TEST_F(DocumentsTest, TheTextServiceFillsTheLabelAndRefusesNothing)
{
    TRApplicationController& c = start();
    EXPECT_EQ(c.labelService(QString()), "Error: Nothing to add to your label.  Please select some text and try again.");
    EXPECT_FALSE(c.currentDocument());

    // No document: one from the default template takes the text.
    EXPECT_EQ(c.labelService(QStringLiteral("Ada Lovelace\n12 Analytical Row")), QString());
    ASSERT_TRUE(c.currentDocument());
    ASSERT_EQ(c.currentDocument()->labelItems().size(), 1u);
    // A pointer borrowed from the document, which owns the item. It is read again after the second
    // call, which must write its text into this same item.
    auto* item = dynamic_cast<TRTextItem*>(c.currentDocument()->labelItems()[0].get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->contents().string(), QStringLiteral("Ada Lovelace\n12 Analytical Row"));
    EXPECT_TRUE(c.currentDocument()->isDocumentEdited());

    // A text longer than an item holds goes in cut, and the reply says so.
    const QString pasted = QString(textlayout::kMaximumTextLength, QLatin1Char('x')) + QStringLiteral("rest");
    const QString reply = c.labelService(pasted);
    EXPECT_TRUE(reply.contains("too long")) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QString::number(textlayout::kMaximumTextLength))) << reply.toStdString();
    EXPECT_EQ(item->contents().string(), pasted.left(textlayout::kMaximumTextLength));
}

TEST_F(DocumentsTest, TheLaunchOpensTheNamedFileOrReportsAndShowsTheTemplate)
{
    TRApplicationController& c = start();
    c.openLaunchDocument({home.filePath("missing.trvLabel")});
    ASSERT_TRUE(c.currentDocument());
    EXPECT_EQ(c.currentDocument()->labelItems().size(), 1u); // the US template
    ASSERT_EQ(errors->size(), 2);
    EXPECT_EQ((*errors)[0], "The document \"missing.trvLabel\" could not be opened.");

    QString label = writeLabel("named.trvLabel", 3.0f);
    // Destroyed before start() makes the next one; the assignment there would otherwise build the
    // new controller while the old one still lives. From here on c refers to nothing, so the test
    // goes on with the new reference.
    controller.reset();
    TRApplicationController& again = start();
    again.openLaunchDocument({label});
    EXPECT_EQ(again.currentDocument()->fileName(), label);
}

} // namespace
