// The contact agent end to end: the real program over the stand-in library
// in a private Office folder.
#include "OfficeSyncTestSupport.h"

#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What one run left behind. The -1 is a value that no test here expects as an exit code.
struct AgentRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the agent to its end and collects both streams whole. An agent that hangs fails the wait
// after 30 seconds. The checks are EXPECT because ASSERT cannot be used in a function that returns
// a value.
AgentRun runAgent(const OfficeSyncFolder& folder, const QStringList& arguments)
{
    QProcess agent;
    agent.setProcessEnvironment(folder.environment());
    agent.start(OfficeSyncFolder::agent(), arguments);
    EXPECT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    return {agent.exitCode(), agent.readAllStandardOutput(), agent.readAllStandardError()};
}

// Builds the exact bytes expected of a query, with carriage returns as line ends. The value goes
// in as given, so the caller passes it already escaped, as in "a&amp;b&lt;c".
QByteArray query(const char* property, const QByteArray& value)
{
    return QByteArray("<QUERY>\r<CRITERIA>\r<PROPERTY>") + property
           + "</PROPERTY>\r<COMPARISON>EQUALS</COMPARISON>\r<VALUE>" + value + "</VALUE>\r</CRITERIA>\r</QUERY>\r";
}

// One log entry as the tests expect it. The size counts the bytes of the whole query, not of its
// value: for CATEGORY and "99" that is 120. In these tests type 1 goes with searchForCategories
// and type 2 with searchForContactsInCategory.
QByteArray logged(int type, const QByteArray& bytes)
{
    return "Query type " + QByteArray::number(type) + ", " + QByteArray::number(bytes.size()) + " bytes\n" + bytes
           + "\n";
}

TEST(ContactAgent, InitCheckAnswersExactlyOK)
{
    OfficeSyncFolder folder;
    folder.make();
    const AgentRun run = runAgent(folder, {"initCheck"});
    EXPECT_EQ(run.exitCode, 0);
    // An exact comparison: even a newline after OK would fail.
    EXPECT_EQ(run.out, "OK");
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_TRUE(folder.log().isEmpty()); // the check asks nothing
}

// Every way of not reaching the library fails the same: exit 1, not a byte anywhere.
TEST(ContactAgent, FailingToLoadOrConnectExitsOneSilently)
{
    // Each row brings a new folder into one broken state. Rows that call make first start from a
    // working folder and then spoil one thing, so the failure can be put down to that thing.
    struct Row {
        const char* name;
        std::function<void(const OfficeSyncFolder&)> setUp;
    } rows[] = {
        {"no prefs", [](const OfficeSyncFolder&) {}},
        {"prefs name a file",
         [](const OfficeSyncFolder& f) {
             f.make();
             f.writePrefs((f.office() + "/OfficeSync Data\n").toUtf8());
         }},
        {"prefs name nothing", [](const OfficeSyncFolder& f) { f.writePrefs((f.office() + "/none\n").toUtf8()); }},
        {"relative prefs", [](const OfficeSyncFolder& f) { f.make(), f.writePrefs("Office\n"); }},
        {"empty prefs", [](const OfficeSyncFolder& f) { f.make(), f.writePrefs(""); }},
        {"NUL in prefs",
         [](const OfficeSyncFolder& f) {
             f.make();
             // The length is given because a plain literal would end at the NUL. The two bytes
             // added are the NUL and "x", so the text before the NUL is a good path and must still
             // be refused.
             f.writePrefs(f.office().toUtf8() + QByteArray("\0x", 2));
         }},
        {"no library", [](const OfficeSyncFolder& f) { f.make(QString()); }},
        {"library without IsConnected",
         [](const OfficeSyncFolder& f) { f.make(OfficeSyncFolder::libraryWithoutIsConnected()); }},
        {"no data file", [](const OfficeSyncFolder& f) { f.make(OfficeSyncFolder::library(), QString()); }},
        {"data file is a folder",
         [](const OfficeSyncFolder& f) {
             // An empty data name leaves the data file out, which frees its path for a folder of
             // the same name.
             f.make(OfficeSyncFolder::library(), QString());
             QDir().mkpath(f.office() + "/OfficeSync Data");
         }},
        // Nobody writes to these FIFOs: opening one to read would wait for good.
        {"prefs file is a FIFO",
         [](const OfficeSyncFolder& f) {
             f.make();
             // The prefs file written by make has to go first, since mkfifo fails on a path that
             // exists.
             QFile::remove(f.config() + "/OfficeSync Prefs");
             // A failed ASSERT leaves just this lambda, not the test: the loop below still runs
             // the agent on the folder as it stands.
             ASSERT_EQ(::mkfifo((f.config() + "/OfficeSync Prefs").toUtf8().constData(), 0600), 0);
         }},
        {"library is a FIFO",
         [](const OfficeSyncFolder& f) {
             f.make(QString());
             ASSERT_EQ(::mkfifo((f.office() + "/libOfficeSync.so").toUtf8().constData(), 0600), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row keeps one row's damage out of the next. Both commands run on
        // the same folder, so the first must not repair or change it in a way that lets the second
        // succeed.
        OfficeSyncFolder folder;
        row.setUp(folder);
        for (const char* command : {"initCheck", "searchForCategories"}) {
            const AgentRun run = runAgent(folder, {command});
            EXPECT_EQ(run.exitCode, 1) << command;
            EXPECT_TRUE(run.out.isEmpty()) << command;
            EXPECT_TRUE(run.err.isEmpty()) << command;
        }
    }
}

TEST(ContactAgent, CommandWordsAndOperands)
{
    OfficeSyncFolder folder;
    folder.make();
    // The exit codes tell the cases apart: 2 for no command word, 3 for a word or operand that is
    // refused, 4 for a category that was asked for and not found. Command words match whole and by
    // case, so "initCheckX" and "initcheck" are both refused.
    struct Row {
        QStringList arguments;
        int exitCode;
    } rows[] = {
        {{}, 2},
        {{"initCheckX"}, 3},
        {{"initcheck"}, 3},
        {{"searchForContactsInCategory", "99"}, 4}, // no such category
        {{"searchForContactsInCategory", QString(2048, u'1')}, 3},
    };
    for (const Row& row : rows) {
        // The trace is cut to 40 characters because one operand is 2048 long.
        SCOPED_TRACE(row.arguments.join(' ').left(40).toStdString());
        const AgentRun run = runAgent(folder, row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.isEmpty());
    }
    // The unknown category was asked; the over-long one never was.
    EXPECT_EQ(folder.log(), logged(2, query("CATEGORY", "99")));
}

// QProcess hands its arguments over as UTF-8, so raw bytes go by posix_spawn.
TEST(ContactAgent, OperandThatIsNotUTF8IsRefusedBeforeAnyQuery)
{
    OfficeSyncFolder folder;
    folder.make();
    // The output goes to a file, which can be read after the child has ended without a pipe to
    // drain meanwhile.
    const QByteArray out = folder.path("out").toUtf8();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // These arrays own the bytes that envp points into, so they must stay alive and unchanged
    // until posix_spawn has returned.
    std::vector<QByteArray> env;
    for (const QString& entry : folder.environment().toStringList())
        env.push_back(entry.toUtf8());
    std::vector<char*> envp;
    for (QByteArray& entry : env)
        envp.push_back(entry.data());
    // posix_spawn takes no count: the null pointer is what ends the list, here as in argv.
    envp.push_back(nullptr);
    const QByteArray program = OfficeSyncFolder::agent().toUtf8();
    char command[] = "searchForContactsInCategory";
    // 0xE9 is an e-acute in Latin-1, but in UTF-8 it opens a three-byte sequence, and here the
    // string ends right after it.
    char operand[] = "caf\xe9";
    char* argv[] = {const_cast<char*>(program.constData()), command, operand, nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is success.
    ASSERT_EQ(posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only when the child exited by itself; after a signal WEXITSTATUS
    // says nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The spawn action creates the file even when the agent writes nothing, so opening it must
    // succeed and an empty file is the proof of silence.
    QFile written(folder.path("out"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().isEmpty());
    EXPECT_TRUE(folder.log().isEmpty());
}

TEST(ContactAgent, QueriesGoOutEscapedAndRepliesComeBackAsUTF8)
{
    OfficeSyncFolder folder;
    folder.make();

    AgentRun run = runAgent(folder, {"searchForCategories"});
    EXPECT_EQ(run.exitCode, 0);
    // The two blanks before Friends must survive: names are not trimmed on the way out.
    EXPECT_TRUE(run.out.startsWith("<CATEGORY>\r<RECORD_ID>7</RECORD_ID>\r<NAME>  Friends</NAME>\r</CATEGORY>"));
    EXPECT_EQ(run.out.count("<CATEGORY>"), 3);

    run = runAgent(folder, {"searchForContactsInCategory"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count("<CONTACT>"), 6);
    EXPECT_TRUE(run.out.contains("<FIRST_NAME>Ren\xc3\xa9</FIRST_NAME>")); // Mac OS Roman 0x8E
    EXPECT_TRUE(run.out.contains("<COMPANY>AT&amp;T</COMPANY>"));          // passed through as it came

    run = runAgent(folder, {"searchForContactsInCategory", "7"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count("<CONTACT>"), 3);

    // The operand is given as plain text, and the escaping is the agent's work. The log check at
    // the end shows the form that was sent.
    run = runAgent(folder, {"searchForContactsInCategory", "a&b<c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count("<CONTACT>"), 1);
    // This ID is 2^53 + 1, which a double cannot hold: passing through one would turn it into
    // 9007199254740992.
    EXPECT_TRUE(run.out.contains("<RECORD_ID>9007199254740993</RECORD_ID>"));
    EXPECT_TRUE(run.err.isEmpty());

    // The log grows across the four runs, so this one comparison checks their order, their types
    // and that nothing else was asked. Without an operand the property is ALL RECORDS and the
    // value is empty.
    EXPECT_EQ(folder.log(), logged(1, query("ALL RECORDS", "")) + logged(2, query("ALL RECORDS", ""))
                                + logged(2, query("CATEGORY", "7")) + logged(2, query("CATEGORY", "a&amp;b&lt;c")));
}

// Office Sync text as it comes: Mac OS Roman IDs with letters beyond ASCII,
// written raw or as references, and blanks around them in the file or in
// the query.
TEST(ContactAgent, CategoryIDsMatchAsTextWhateverTheirBytes)
{
    OfficeSyncFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString data = folder.path("data");
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 0x8E is e-acute in Mac OS Roman, and &#233; and &#xE9; are the same letter by its Unicode
    // number. The third category's ID thus equals the second contact's \x8Et\x8E, though their
    // bytes differ. The first contact is in two categories, and its " 8" has the blank on the
    // other side from the category's "8 ".
    file.write("<CATEGORY>\r<RECORD_ID>Caf\x8E</RECORD_ID>\r<NAME>Caf\x8E</NAME>\r</CATEGORY>\r"
               "<CATEGORY>\r<RECORD_ID>8 </RECORD_ID>\r<NAME>Eight</NAME>\r</CATEGORY>\r"
               "<CATEGORY>\r<RECORD_ID>&#233;t&#xE9;</RECORD_ID>\r<NAME>Summer</NAME>\r</CATEGORY>\r"
               "<CONTACT>\r<RECORD_ID>1</RECORD_ID>\r<FIRST_NAME>\xC6\xF0\xDB</FIRST_NAME>\r"
               "<CATEGORY_ID>Caf\x8E</CATEGORY_ID>\r<CATEGORY_ID> 8</CATEGORY_ID>\r</CONTACT>\r"
               "<CONTACT>\r<RECORD_ID>2</RECORD_ID>\r<CATEGORY_ID>\x8Et\x8E</CATEGORY_ID>\r</CONTACT>\r");
    // Closing flushes Qt's buffer, so the data is complete on disk before its path is handed on.
    file.close();
    folder.make(OfficeSyncFolder::library(), data);

    // Both "8 " and "8" must find the contact whose file text is " 8", so blanks at either end do
    // not count.
    struct Row {
        QString category;
        QByteArray recordID;
    } rows[] = {
        {QString::fromUtf8("Caf\xC3\xA9"), "1"},
        {"8 ", "1"},
        {"8", "1"},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), "2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category.toStdString());
        const AgentRun run = runAgent(folder, {"searchForContactsInCategory", row.category});
        EXPECT_EQ(run.exitCode, 0);
        // The count shows that the other contact was left out, and the ID below shows which one
        // was kept.
        EXPECT_EQ(run.out.count("<CONTACT>"), 1);
        EXPECT_TRUE(run.out.contains("<RECORD_ID>" + row.recordID + "</RECORD_ID>"));
    }
    // The standard Mac OS Roman table: increment, the Apple logo, the euro.
    const AgentRun all = runAgent(folder, {"searchForContactsInCategory", QString::fromUtf8("Caf\xC3\xA9")});
    // Bytes C6, F0 and DB become U+2206, U+F8FF and U+20AC, each three bytes long in UTF-8.
    EXPECT_TRUE(all.out.contains("<FIRST_NAME>\xE2\x88\x86\xEF\xA3\xBF\xE2\x82\xAC</FIRST_NAME>"));
    const AgentRun categories = runAgent(folder, {"searchForCategories"});
    EXPECT_TRUE(categories.out.contains("<NAME>Caf\xC3\xA9</NAME>"));
}

// The VALUE limit holds for what is sent, "&" going out as "&amp;".
TEST(ContactAgent, CategoryIDsAreMeasuredEscaped)
{
    OfficeSyncFolder folder;
    folder.make();
    const QString fits = QString(409, u'&') + "ab"; // 409 * 5 + 2 = 2047 bytes sent
    EXPECT_EQ(runAgent(folder, {"searchForContactsInCategory", fits}).exitCode, 4); // asked: no such category
    // One byte more makes 2048, which is refused with 3 before any query.
    EXPECT_EQ(runAgent(folder, {"searchForContactsInCategory", fits + "c"}).exitCode, 3);
    // Counted as typed this would be 2047 and fit; escaped it is 2047 * 5 = 10235 bytes.
    EXPECT_EQ(runAgent(folder, {"searchForContactsInCategory", QString(2047, u'&')}).exitCode, 3);
    EXPECT_EQ(folder.log(), logged(2, query("CATEGORY", QByteArray("&amp;").repeated(409) + "ab")));
}

// A FIFO for a log has no reader: the query goes on without a log.
TEST(ContactAgent, ALogThatIsAFIFOIsNotWaitedFor)
{
    OfficeSyncFolder folder;
    folder.make();
    // Opening a FIFO to write normally waits until someone reads it. An agent that waited here
    // would run into the 30-second limit of runAgent.
    ASSERT_EQ(::mkfifo(folder.logPath().toUtf8().constData(), 0600), 0);
    const AgentRun run = runAgent(folder, {"searchForContactsInCategory", "7"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count("<CONTACT>"), 3);
}

} // namespace
