// The launch on the real document window: the untitled template shown, and
// the report when direct printing finds no printer, as a sheet on the window.
#include "AppTestSupport.h"

#include "TRAlert.h"
#include "TRDocument.h"
#include "TREditLabelWindowController.h"
#include "TRSaveWindowController.h"
#include "TRInstallSheets.h"
#include "TRDocumentView.h"
#include "TRNotifications.h"
#include "NotificationCenter.h"
#include "TRStartup.h"
#include "TRTextEditor.h"
#include "TRTextItem.h"
#include "TRWindowController.h"
#include "UserDefaultsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QAbstractItemView>
#include <QTextCursor>

namespace {

class LaunchTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TRInstallDocumentWindow();
    }

    // The launch on the real sheets, its first reports dismissed.
    TRWindowController* launchWithSheets()
    {
        TRApplicationController& c = start();
        TRInstallSheets([&c] { return c.standardLabels().value("Kovaro Instruments").toList(); });
        c.openLaunchDocument({});
        auto* window = qobject_cast<TRWindowController*>(c.documentWindow());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        settle();
        dismissAlerts();
        return window;
    }
    // Other reports (a barcode font missing from a partial build, say) go first.
    static void dismissAlerts()
    {
        for (TRAlertDialog* alert : visibleAlerts())
            QTest::keyClick(alert, Qt::Key_Escape);
        settle();
    }
};

TEST_F(LaunchTest, NoPrinterWithDirectPrintingIsReportedOnTheWindow)
{
    struct Row {
        int printers;
        const char* directPrinting;
        bool reported;
    } rows[] = {{0, "0", false}, {0, "1", true}, {1, "1", false}};
    int plugged = 0;
    for (const Row& row : rows) {
        while (plugged < row.printers) {
            plug("M2");
            ++plugged;
        }
        fnd::UserDefaults::standard().setString(kUseDirectPrinting, row.directPrinting);
        controller.reset();
        TRApplicationController& c = start();
        c.openLaunchDocument({});
        QMainWindow* window = c.documentWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(c.currentDocument()->labelItems().size(), 1u) << "the US template";
        settle();
        dismissAlerts();
        c.applicationDidFinishLaunching();
        settle();

        QList<TRAlertDialog*> alerts = visibleAlerts();
        ASSERT_EQ(alerts.size(), row.reported ? 1 : 0) << row.printers << " printers, direct " << row.directPrinting;
        if (!row.reported)
            continue;
        EXPECT_EQ(alerts[0]->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alerts[0]->messageLabel()->text(), "Tavrel Printer cannot find any label printers attached to your computer.");
        EXPECT_EQ(alerts[0]->informativeLabel()->text(), "You must have a Tavrel Printer attached to your computer in order to print labels.");
        EXPECT_EQ(alerts[0]->parentWidget(), window);
        dismissAlerts();
    }
}

TEST_F(LaunchTest, ReplacingTheDocumentKeepsTheOneWindow)
{
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    QMainWindow* window = c.documentWindow();
    ASSERT_TRUE(window);
    auto first = c.currentDocument();
    c.addDocument(c.makeUntitledDocumentOfType("Label"));
    EXPECT_NE(c.currentDocument(), first);
    EXPECT_EQ(c.documentWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TRDocumentWindow::shared()->document(), c.currentDocument());
    // The build makes the help document from the user guide: Help is offered.
    auto* controller = qobject_cast<TRWindowController*>(window);
    ASSERT_TRUE(controller);
    EXPECT_TRUE(QFileInfo(TRApplicationController::helpDocumentPath()).isFile());
    EXPECT_TRUE(controller->validateCommand("showHelp:"));
    EXPECT_TRUE(controller->validateCommand("buyLabels:"));
}

TEST_F(LaunchTest, ClosingTheWindowWithEditsAsksAndCancelKeepsEverything)
{
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    QMainWindow* window = c.documentWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto edited = c.currentDocument();
    edited->updateChangeCount(ChangeDone);

    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Cancel};
    window->close();
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(c.currentDocument(), edited);
    EXPECT_TRUE(edited->isDocumentEdited());
    EXPECT_EQ(script->questions.size(), 1);

    script->saveAnswers = {TRApplicationPanels::SaveAnswer::DontSave};
    window->close();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script->questions.size(), 2);
}

// New, on the real setup sheet: a sheet on the window once the open label
// may go, and the new label takes the stock chosen there.
TEST_F(LaunchTest, NewDocumentRunsTheSetupSheetOnTheWindow)
{
    TRApplicationController& c = start();
    TRInstallSheets([&c] { return c.standardLabels().value("Kovaro Instruments").toList(); });
    c.openLaunchDocument({});
    QMainWindow* window = c.documentWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto old = c.currentDocument();

    c.newDocument();
    settle();
    TREditLabelWindowController& sheet = TREditLabelWindowController::sharedController();
    ASSERT_TRUE(sheet.window());
    EXPECT_TRUE(sheet.window()->isVisible());
    EXPECT_EQ(sheet.window()->parentWidget(), window);
    EXPECT_EQ(sheet.window()->windowModality(), Qt::WindowModal);
    ASSERT_FALSE(sheet.sortedStandardLabels().empty()) << "the stock list reached the sheet";
    sheet.setLabelSize(fnd::Size{1.125f, 3.5f}); // Standard Address
    sheet.finishEditLabelWindow(1);
    settle();
    EXPECT_NE(c.currentDocument(), old);
    EXPECT_FLOAT_EQ(c.currentDocument()->documentSizeInPoints().width, 252.0f) << "a wide landscape label";
    EXPECT_FALSE(sheet.window() && sheet.window()->isVisible());
}

// Quitting with an untitled edited label: Save brings the real save sheet
// onto the window, and the window closes once the label is written.
TEST_F(LaunchTest, SaveOnClosingAnUntitledLabelWaitsForTheSaveSheet)
{
    TRInstallShellServices();
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    QMainWindow* window = c.documentWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    c.currentDocument()->updateChangeCount(ChangeDone);
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Save};
    // The save sheet makes no folder; the one window, made once for all
    // tests here, made the label folder in the first test's home only.
    ASSERT_TRUE(QDir(home.path()).mkpath("Labels"));

    bool typed = false;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 200 && !typed; ++i) {
            QDialog* sheet = TRSaveWindowController::sharedController().window();
            if (sheet && sheet->isVisible()) {
                EXPECT_EQ(sheet->parentWidget(), window);
                auto* name = sheet->findChild<QLineEdit*>();
                ASSERT_TRUE(name);
                name->setText("Badge");
                for (QPushButton* button : sheet->findChildren<QPushButton*>())
                    if (button->property("tag").toInt() != 0 && button->isEnabled()) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        typed = true;
                        break;
                    }
                return;
            }
            QTest::qWait(10);
        }
    });
    window->close();
    settle();
    EXPECT_TRUE(typed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo(home.filePath("Labels/Badge.trvLabel")).isFile());
}

// Typing in place marks the label edited only when the editing ends: Close,
// Quit and New end it first and then ask, so the typing is never lost unasked.
TEST_F(LaunchTest, TypingInPlaceThenCloseQuitOrNewAsks)
{
    TRInstallTextEditor();
    TRApplicationController& c = start();
    c.openLaunchDocument({});
    auto* window = qobject_cast<TRWindowController*>(c.documentWindow());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const std::function<void()> ways[] = {
        [&] { window->performCommand("performClose:"); },
        [&] { window->performCommand("terminate:"); },
        [&] { window->performCommand("newDocument:"); },
        [&] { window->performCommand("openDocument:"); },
    };
    int asked = 0;
    for (const auto& way : ways) {
        c.addDocument(c.makeUntitledDocumentOfType("Template"));
        auto document = c.currentDocument();
        auto* item = dynamic_cast<TRTextItem*>(window->documentView()->editingLabelItem());
        ASSERT_TRUE(item) << "the launch edits the first text in place";
        TRTextView* editor = TRTextEditorFor(*item);
        ASSERT_TRUE(editor);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, "abc");
        ASSERT_FALSE(document->isDocumentEdited());

        script->saveAnswers = {TRApplicationPanels::SaveAnswer::Cancel};
        way();
        settle();
        EXPECT_EQ(script->questions.size(), ++asked);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(c.currentDocument(), document);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(item->contents().string().endsWith("abc"));
        EXPECT_TRUE(document->undoManager().canUndo()) << "the typing is one step";
    }
}

// A text from the service waits while a sheet is up, and the window is not
// raised over its own sheet; it is placed, in the order the texts came, once
// the sheet has gone.
TEST_F(LaunchTest, ATextFromTheServiceWaitsForTheSheetToEnd)
{
    TRWindowController* window = launchWithSheets();
    ASSERT_TRUE(window);
    TRApplicationController& c = *controller;
    auto document = c.currentDocument();
    auto* item = dynamic_cast<TRTextItem*>(document->labelItems().at(0).get());
    ASSERT_TRUE(item);
    const QString before = item->contents().string();

    ASSERT_TRUE(window->performCommand("editDocument:"));
    QDialog* sheet = TREditLabelWindowController::sharedController().window();
    ASSERT_TRUE(sheet && sheet->isVisible());
    QApplication::setActiveWindow(sheet);
    EXPECT_EQ(c.labelService("Ada Lovelace"), QString()) << "taken, to be placed later";
    EXPECT_EQ(c.labelService("Grace Hopper\n1 Cobol Way"), QString());
    settle();
    EXPECT_EQ(item->contents().string(), before);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), sheet) << "the window did not come over its sheet";

    TREditLabelWindowController::sharedController().finishEditLabelWindow(0);
    settle();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(item->contents().string(), "Grace Hopper\n1 Cobol Way");
    document->undoManager().undo();
    EXPECT_EQ(item->contents().string(), "Ada Lovelace") << "each text its own step, in order";

    // An error report on the window holds it the same way.
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, QStringLiteral("The label cannot be saved."), {});
    ASSERT_EQ(visibleAlerts().size(), 1);
    EXPECT_EQ(c.labelService("Alan Turing"), QString());
    settle();
    EXPECT_EQ(item->contents().string(), "Ada Lovelace");
    dismissAlerts();
    EXPECT_EQ(item->contents().string(), "Alan Turing");
    EXPECT_EQ(c.labelService(QString()), "Error: Nothing to add to your label.  Please select some text and try again.");
}

// After Label Setup, OK or Cancel, the keyboard focus is back on the canvas
// (or its editor in place), so the window's commands answer at once.
TEST_F(LaunchTest, TheCanvasHasTheFocusAgainAfterLabelSetup)
{
    TRWindowController* window = launchWithSheets();
    ASSERT_TRUE(window);
    TRDocumentView* canvas = window->documentView();
    for (int returnCode : {1, 0}) {
        QApplication::setActiveWindow(window);
        canvas->setFocus();
        ASSERT_TRUE(window->performCommand("editDocument:"));
        TREditLabelWindowController& setup = TREditLabelWindowController::sharedController();
        QDialog* sheet = setup.window();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QApplication::setActiveWindow(sheet);
        if (auto* list = sheet->findChild<QAbstractItemView*>())
            list->setFocus();
        setup.setLabelSize(fnd::Size{1.125f, 3.5f + returnCode});
        setup.finishEditLabelWindow(returnCode);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == canvas; }, 2000)) << returnCode;
        canvas->selectAll();
        window->applicationDidUpdate();
        EXPECT_TRUE(window->commandAction("copy:")->isEnabled()) << returnCode;
        EXPECT_TRUE(window->commandAction("delete:")->isEnabled()) << returnCode;
        EXPECT_TRUE(window->commandAction("saveDocument:")->isEnabled()) << returnCode;
    }
}

} // namespace
