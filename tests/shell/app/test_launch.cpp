// The launch on the real document window: the untitled template shown, and
// the report when direct printing finds no printer, as a sheet on the window.
#include "AppTestSupport.h"

#include "TRAlert.h"
#include "TRDocument.h"
#include "TRWindowController.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace {

class LaunchTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TRInstallDocumentWindow();
    }

    QList<TRAlertDialog*> visibleAlerts(QMainWindow* window) const
    {
        QList<TRAlertDialog*> shown;
        for (TRAlertDialog* alert : window->findChildren<TRAlertDialog*>())
            if (alert->isVisible())
                shown << alert;
        return shown;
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
        c.applicationDidFinishLaunching();
        settle();

        QList<TRAlertDialog*> alerts = visibleAlerts(window);
        ASSERT_EQ(alerts.size(), row.reported ? 1 : 0) << row.printers << " printers, direct " << row.directPrinting;
        if (!row.reported)
            continue;
        EXPECT_EQ(alerts[0]->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alerts[0]->messageLabel()->text(), "Tavrel Printer cannot find any label printers attached to your computer.");
        EXPECT_EQ(alerts[0]->informativeLabel()->text(), "You must have a Tavrel Printer attached to your computer in order to print labels.");
        QTest::keyClick(alerts[0], Qt::Key_Escape);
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
}

} // namespace
