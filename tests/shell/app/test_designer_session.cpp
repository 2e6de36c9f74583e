// One designer per session: a second TavrelDesigner started on a private
// session bus hands its files to the designer running here and ends.
#include "AppTestSupport.h"

#include "TRAlert.h"
#include "TRDesignerSession.h"
#include "TRDocument.h"
#include "TRShellHooks.h"
#include "TRTextItem.h"
#include "TRWindowController.h"

#include <QDBusConnection>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

namespace {

class SessionTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TRInstallDocumentWindow();
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--nofork", "--print-address", "--address=unix:path=" + home.filePath("bus")});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing";
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "designer-session-test"));
        ASSERT_TRUE(bus->isConnected());
    }

    void TearDown() override
    {
        for (TRAlertDialog* alert : visibleAlerts())
            alert->done(0);
        bus.reset();
        QDBusConnection::disconnectFromBus("designer-session-test");
        daemon.terminate();
        daemon.waitForFinished();
        AppTest::TearDown();
    }

    // The running designer: this process, with the untitled template shown.
    TRApplicationController& runDesigner()
    {
        TRApplicationController& c = start();
        c.openLaunchDocument({});
        EXPECT_EQ(TRClaimDesignerSession(*bus, {}), TRDesignerStart::First);
        for (TRAlertDialog* alert : visibleAlerts()) // a partial build's font report
            alert->done(0);
        return c;
    }

    struct Run {
        int exitCode = -1;
        bool ended = false;
        QString errors;
    };
    // The program started as the desktop starts it, in the home folder.
    // Waits for the second start to end, or with `standingAlone` until it says it stands alone and
    // then a little longer, so a slow start is not taken for one that stays.
    Run startSecond(const QStringList& arguments, const QString& busAddress, bool standingAlone = false)
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TRV_SIMULATED_USB", "M2:" + home.filePath("printed"));
        env.remove("TRV_MODIFIER_KEYS");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(home.path());
        second.start(QStringLiteral(TRV_DESIGNER_PROGRAM), arguments);
        EXPECT_TRUE(second.waitForStarted());
        Run run;
        // This process answers the hand-over: keep its event loop turning.
        if (standingAlone) {
            // Whether it said so in time shows in the run's errors.
            static_cast<void>(QTest::qWaitFor([&] {
                run.errors += QString::fromUtf8(second.readAllStandardError());
                return second.state() == QProcess::NotRunning || run.errors.contains("no D-Bus session bus");
            }, 60000));
            run.ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 1000);
        } else {
            run.ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000);
        }
        if (!run.ended) {
            second.kill();
            second.waitForFinished();
        }
        run.exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
        run.errors += QString::fromUtf8(second.readAllStandardError());
        return run;
    }

    QString writeLabel(const QString& name)
    {
        TRDocument document(fnd::Size{3, 2}, fnd::Size{0.1f, 0.1f}, 2);
        document.insertLabelItem(std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 50, 20)), 0);
        const QString path = home.filePath(name);
        QString error;
        EXPECT_TRUE(document.writeWithBackupToFile(path, "Label", SaveOperationSave, error)) << error.toStdString();
        return path;
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
};

TEST_F(SessionTest, ASecondStartHandsItsFileToTheRunningDesignerAndEnds)
{
    TRApplicationController& c = runDesigner();
    const QString first = writeLabel("First.trvLabel"), second = writeLabel("Second.trvLabel");

    Run run = startSecond({"First.trvLabel"}, address); // relative to the second start's folder
    ASSERT_TRUE(run.ended) << "the second designer runs on";
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.currentDocument()->fileName() == first; }));
    EXPECT_TRUE(script->questions.isEmpty()) << "an unedited label goes unasked";

    // An edited label is asked about first, as File > Open asks.
    c.currentDocument()->updateChangeCount(ChangeDone);
    script->saveAnswers = {TRApplicationPanels::SaveAnswer::Cancel};
    run = startSecond({second}, address);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->questions.size() == 1; }));
    EXPECT_EQ(script->questions[0], "First");
    EXPECT_EQ(c.currentDocument()->fileName(), first) << "Cancel keeps the open label";

    script->saveAnswers = {TRApplicationPanels::SaveAnswer::DontSave};
    run = startSecond({second}, address);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.currentDocument()->fileName() == second; }));

    // No file: the running window comes forward and keeps its label.
    c.documentWindow()->showMinimized();
    c.documentWindow()->hide();
    run = startSecond({}, address);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.documentWindow()->isVisible(); }));
    EXPECT_FALSE(c.documentWindow()->isMinimized());
    EXPECT_EQ(c.currentDocument()->fileName(), second);
    EXPECT_EQ(script->questions.size(), 2);
}

// Bad files are reported by the running designer one at a time, as File >
// Open reports them; the good one among them is opened; the second start ends.
TEST_F(SessionTest, BadFilesOfASecondStartAreReportedByTheRunningDesigner)
{
    TRApplicationController& c = runDesigner();
    const std::shared_ptr<TRDocument> untitled = c.currentDocument();
    QFile notes(home.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a label");
    notes.close();
    const QString good = writeLabel("Good.trvLabel");

    Run run = startSecond({"notes.txt", "Missing.trvLabel", "Good.trvLabel"}, address);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);

    for (const char* name : {"notes.txt", "Missing.trvLabel"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QTest::qWaitFor([] { return visibleAlerts().size() == 1; }));
        TRAlertDialog* alert = visibleAlerts().front();
        EXPECT_EQ(alert->messageLabel()->text(), QStringLiteral("The document \"%1\" could not be opened.").arg(name));
        EXPECT_EQ(alert->parentWidget(), c.documentWindow()) << "a sheet on the running window";
        QTest::qWait(300);
        EXPECT_EQ(c.currentDocument(), untitled) << "the next file waits until the report is read";
        alert->done(0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.currentDocument()->fileName() == good; }));
    EXPECT_TRUE(visibleAlerts().isEmpty());
}

TEST_F(SessionTest, WithoutASessionBusEachStartStandsAlone)
{
    runDesigner();
    Run run = startSecond({}, "unix:path=" + home.filePath("no-bus"), true);
    EXPECT_FALSE(run.ended) << "the designer ended without a bus: " << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("no D-Bus session bus")) << run.errors.toStdString();
}

} // namespace
