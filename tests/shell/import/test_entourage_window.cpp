// An Entourage import as the user runs it from the document window: the
// command, the check, the sheet, OK, and Undo. Its own executable: the
// check must fail before any importer is made.
#include "../window/WindowTestSupport.h"
#include "OfficeSyncTestSupport.h"

#include "TREntourageImportController.h"

#include <QListWidget>
#include <QPushButton>

namespace {

class EntourageWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        office.make();
        office.exportEnvironment();
        TREntourageImportController::setAlert([this](const QString& title, const QString&, const QString&) {
            alerts << title;
        });
        TRImporter::setShared(3, &TREntourageImporter());
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        TRImporter::setShared(3, nullptr);
        TREntourageImportController::setAlert({});
        qunsetenv("TRV_CONTACT_AGENT");
    }

    OfficeSyncFolder office;
    QStringList alerts;
};

TEST_F(EntourageWindowTest, TickedContactsArriveAsOneUndoStepAfterAFailedCheck)
{
    addFieldItem(document);
    nextPass();
    QAction* command = window->commandAction("import:", 3);
    ASSERT_TRUE(window->validateCommand("import:", command));

    // No agent: the alert, and no sheet.
    qputenv("TRV_CONTACT_AGENT", office.path("none").toUtf8());
    command->trigger();
    EXPECT_EQ(alerts, QStringList{"Could not communicate with Microsoft Office."});
    EXPECT_EQ(TREntourageImporter().window(), nullptr);

    // The next import checks again.
    qputenv("TRV_CONTACT_AGENT", OfficeSyncFolder::agent().toUtf8());
    command->trigger();
    EXPECT_EQ(alerts.size(), 1);
    QDialog* sheet = TREntourageImporter().window();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window.get());
    sheet->findChild<QListWidget*>("_categoryList")->setCurrentRow(1); // Friends: bob Kay, René Arnaud
    QTest::mouseClick(sheet->findChild<QPushButton*>("_allButton"), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton*>("_okButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(document->labelData().size(), 2);
    EXPECT_EQ(document->labelData()[0].value("FirstName").toString(), QString::fromUtf8("Ren\xc3\xa9"));
    EXPECT_EQ(document->labelData()[0].value("ID").toString(), "1");
    EXPECT_EQ(document->labelData()[1].value("City").toString(), "Oslo");
    nextPass();
    document->undoManager().undo();
    EXPECT_TRUE(document->labelData().isEmpty());

    // Cancel adds nothing, and the next import starts with nobody ticked.
    command->trigger();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(TREntourageImportController::checkedController()->importSet().isEmpty());
    QTest::mouseClick(sheet->findChild<QPushButton*>("_cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(document->labelData().isEmpty());
}

} // namespace
