// The launch on the real document window: the untitled template shown, and
// the report when direct printing finds no printer, as a sheet on the window.
#include "AppTestSupport.h"

#include "TRAlert.h"
#include "TRDocument.h"
#include "TREditLabelWindowController.h"
#include "TRSaveWindowController.h"
#include "TRInstallSheets.h"
#include "TRStartup.h"
#include "TRWindowController.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

namespace {

class LaunchTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TRInstallDocumentWindow();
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
        fnd::UserDefaults::standard().setString("UseDirectPrinting", row.directPrinting);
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

} // namespace
