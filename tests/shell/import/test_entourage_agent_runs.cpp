// How the Entourage importer runs the contact agent, with stand-in agents
// that misbehave: the check, time-outs, floods, bad answers, and the alert.
// No agent here ever passes the check, so no shared importer is made.
#include "ImportTestSupport.h"
#include "TREntourageImportController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

struct Alert {
    QString title, message, button;
};

class EntourageAgentRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TREntourageImportController::setAlert([this](const QString& title, const QString& message, const QString& button) {
            alerts.push_back({title, message, button});
        });
    }
    void TearDown() override
    {
        TREntourageImportController::setAlert({});
        TREntourageImportController::setAgentTimeout(std::chrono::seconds(30));
        qunsetenv("TRV_CONTACT_AGENT");
    }

    // An agent that is the shell script's body, made current.
    QString useAgent(const QByteArray& body)
    {
        return useStandInAgent(dir.filePath(QStringLiteral("agent%1").arg(++agents)), body);
    }

    QTemporaryDir dir;
    std::vector<Alert> alerts;
    int agents = 0;
};

TEST_F(EntourageAgentRuns, AnswersAndFailures)
{
    struct Row {
        const char* body;
        std::optional<QString> answer;
    } rows[] = {
        {"printf 'OK'", QString("OK")},
        {"printf 'OK\\n'", QString("OK\n")},
        {"printf '%s|' \"$@\"", QString("searchForContactsInCategory|a b;$(x)|")}, // each argument as it is
        {"printf 'caf\\303\\251'", QString::fromUtf8("caf\xc3\xa9")},
        {"printf 'OK'; exit 1", std::nullopt},
        {"exit 0", std::nullopt},                 // no answer
        {"printf 'caf\\351'", std::nullopt},       // not UTF-8
        {"kill -9 $$", std::nullopt},             // crashed
        {"head -c 16777217 /dev/zero", std::nullopt}, // one byte too many, though it ends by itself
    };
    for (const Row& row : rows) {
        useAgent(row.body);
        EXPECT_EQ(TREntourageImportController::runAgentWithArguments({"searchForContactsInCategory", "a b;$(x)"}),
                  row.answer)
            << row.body;
    }
    qputenv("TRV_CONTACT_AGENT", dir.filePath("none").toUtf8());
    EXPECT_EQ(TREntourageImportController::runAgentWithArguments({"initCheck"}), std::nullopt);
}

// An agent that never ends, or never stops talking, is killed and reaped.
TEST_F(EntourageAgentRuns, HangingAndFloodingAgentsAreKilledAndReaped)
{
    TREntourageImportController::setAgentTimeout(std::chrono::milliseconds(500));
    for (const char* tail : {"exec sleep 60", "exec cat /dev/zero"}) {
        const QString script = useAgent(QByteArray("echo $$ > \"$0.pid\"\n") + tail);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(TREntourageImportController::runAgentWithArguments({"initCheck"}), std::nullopt) << tail;
        EXPECT_LT(clock.elapsed(), 20000) << tail;
        QFile pidFile(script + ".pid");
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << tail;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        ASSERT_GT(pid, 0);
        // Gone, not a zombie: a zombie still answers a signal 0.
        EXPECT_EQ(::kill(pid, 0), -1) << tail;
        EXPECT_EQ(errno, ESRCH) << tail;
    }
}

// A script's children go with it: the agent runs as a process group of its own.
TEST_F(EntourageAgentRuns, TimedOutAgentsEndWithEverythingTheyStarted)
{
    TREntourageImportController::setAgentTimeout(std::chrono::milliseconds(500));
    for (const char* body : {"sleep 60 & echo $! > \"$0.pid\"; wait", "(sleep 60; :) & echo $! > \"$0.pid\"; cat /dev/zero"}) {
        const QString script = useAgent(body);
        EXPECT_EQ(TREntourageImportController::runAgentWithArguments({"initCheck"}), std::nullopt) << body;
        QFile pidFile(script + ".pid");
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << body;
        const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
        ASSERT_GT(child, 0);
        // Killed: gone, or a zombie until whoever adopted it reaps it.
        QElapsedTimer clock;
        clock.start();
        auto ended = [child] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            return close >= 0 && line.mid(close + 2, 1) == "Z";
        };
        while (!ended() && clock.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_TRUE(ended()) << body;
        if (!ended())
            ::kill(child, SIGKILL); // still the script's child: not left behind
    }
}

TEST_F(EntourageAgentRuns, FailedCheckAlertsEachTimeAndMakesNoImporter)
{
    for (const char* body : {"printf 'OK\\n'", "printf 'OK'; exit 1", "exit 2", "printf 'NO'"}) {
        useAgent(body);
        EXPECT_EQ(TREntourageImportController::checkedController(), nullptr) << body;
    }
    qputenv("TRV_CONTACT_AGENT", dir.filePath("none").toUtf8());
    EXPECT_EQ(TREntourageImportController::checkedController(), nullptr);
    ASSERT_EQ(alerts.size(), 5u);
    for (const Alert& alert : alerts) {
        EXPECT_EQ(alert.title, "Could not communicate with Microsoft Office.");
        EXPECT_EQ(alert.message, "There was an error in initializing the Office Sync component of Microsoft Office.  "
                                 "You must have Micorosoft Office installed, and must have used Entourage at least "
                                 "once before trying to import Entourage data.");
        EXPECT_EQ(alert.button, "OK");
    }

    // The document window's hook then opens nothing.
    TRImporter& hook = TREntourageImporter();
    EXPECT_TRUE(hook.showSheet());
    EXPECT_EQ(hook.window(), nullptr);
    EXPECT_EQ(alerts.size(), 6u);
}

TEST(EntourageAnswers, ComponentsAndReferences)
{
    using C = TREntourageImportController;
    EXPECT_EQ(C::componentsFromString("<NAME>  Ann </NAME>x<NAME></NAME><NAME> \r\n</NAME><NAME>open", "NAME"),
              (QStringList{"Ann ", "", "", "open"}));
    EXPECT_EQ(C::componentsFromString("<name>a</name><NAMES>b</NAMES>", "NAME"), QStringList());
    EXPECT_EQ(C::componentsFromString("<C><N>x</N></C><C>y</C>", "C"), (QStringList{"<N>x</N>", "y"}));
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"AT&amp;T", "AT&T"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#233;&#xE9;&#x1F600;", "\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80"},
        {"&#0;&#xD800;&#1114112;&#x110000;", "&#0;&#xD800;&#1114112;&#x110000;"},
        {"&nbsp; & ;&; &#; &#x; &#-5; &#+5;", "&nbsp; & ;&; &#; &#x; &#-5; &#+5;"},
        {"&amp;amp;", "&amp;"}, // once, not twice
    };
    for (const Row& row : rows)
        EXPECT_EQ(C::decodedValue(QString::fromUtf8(row.in)), QString::fromUtf8(row.out)) << row.in;
}

} // namespace
