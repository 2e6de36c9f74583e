/*
 * Runs the built trvtool as a child process and judges it by its exit code, standard output and
 * standard error. Dumps of good fixtures are parsed as JSON and compared by value, while malformed
 * ones must fail with a single line. The last test gives the tool a temporary home and then lists
 * what was left there.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct DumpResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// A crash is reported as -1, so it can't pass for the exit code 1 that the tool gives for a
// malformed file. The output is read after the process has ended; a run longer than 60 seconds is
// recorded as a test failure, but a result is still returned.
DumpResult dump(const QString& file)
{
    QProcess p;
    p.start(TRV_BINARY_DIR "/bin/trvtool", {"dump", file});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

QString fixture(const char* name)
{
    return QStringLiteral(TRV_FIXTURES_DIR "/document/") + name;
}

TEST(TrvtoolDump, PrintsTheDocumentOfALabel)
{
    DumpResult r = dump(fixture("two-items.trvLabel"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(doc["type"].toString(), "Label");
    // Comparing whole objects also fails on an extra key, which checks of single keys would let
    // through.
    EXPECT_EQ(doc["size"].toObject(), (QJsonObject{{"width", 288}, {"height", 144}}));
    EXPECT_EQ(doc["margins"].toObject(), (QJsonObject{{"width", 4.5}, {"height", 9}}));
    EXPECT_EQ(doc["options"].toInt(), 18);
    QJsonArray items = doc["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    QJsonObject second = items[1].toObject();
    EXPECT_EQ(second["class"].toString(), "TRLabelItem");
    // The bounds are a string in the dump, so their spacing and number format count too: 60.25 and
    // 30, with no padding zeros.
    EXPECT_EQ(second["values"].toObject(), (QJsonObject{{"trItemIdentifier", "trLabelItem_2"}, {"tItemBounds", "{{130, 8}, {60.25, 30}}"},
                                                        {"trItemScaleMethod", 1}, {"trItemScaleFactor", 0.5}}));
    QJsonArray records = doc["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject()["Name"].toString(), "Ann Smith");
    // The default of true makes a missing or non-boolean value fail; only a real false passes.
    EXPECT_EQ(records[1].toObject()["__TRLABELDATAPRINT"].toBool(true), false);
    EXPECT_EQ(doc["printInfo"].toObject()["class"].toString(), "NSPrintInfo");

    DumpResult t = dump(fixture("two-items.trvTemplate"));
    ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
    QJsonObject templ = QJsonDocument::fromJson(t.out).object();
    EXPECT_EQ(templ["type"].toString(), "Template");
    EXPECT_EQ(templ["items"], doc["items"]);
    EXPECT_TRUE(templ["records"].toArray().isEmpty());
}

TEST(TrvtoolDump, MalformedFilesGiveOneLineAndAFailingExit)
{
    QTemporaryDir dir;
    QString junk = dir.filePath("junk.trvLabel");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The signature of a binary property list with no valid body: looking at the first bytes alone
    // would not reject it.
    f.write("bplist00 but nothing after");
    f.close();
    const QString files[] = {fixture("no-size.trvTemplate"), fixture("zero-size.trvTemplate"), fixture("negative-size.trvTemplate"),
                             fixture("infinite-size.trvTemplate"), fixture("items-not-array.trvTemplate"), junk,
                             dir.filePath("missing.trvLabel")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        DumpResult r = dump(file);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("trvtool dump: "));
        EXPECT_EQ(r.err.count('\n'), 1);
    }
    // The contrast to the failing files: a template that is merely empty still has to dump
    // successfully.
    EXPECT_EQ(dump(fixture("empty.trvTemplate")).exitCode, 0);
}

// Reading labels leaves the user's settings alone: nothing is written under
// a home of its own, whatever the command, and the help counts records from 0.
TEST(TrvtoolDump, ReadingCommandsWriteNoSettings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Starts from the real environment, so whatever else the tool needs to run stays set. The XDG
    // variables are replaced along with HOME because an inherited value would take precedence over
    // it and lead writes out of the temporary tree.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    const QString png = home.filePath("out.png");
    const QStringList runs[] = {{"dump", fixture("two-items.trvLabel")},
                                {"dump", QStringLiteral(TRV_FIXTURES_DIR "/text/address-label.trvLabel")},
                                {"render", QStringLiteral(TRV_FIXTURES_DIR "/text/address-label.trvLabel"), "--dpi", "203", "--out", png}};
    for (const QStringList& args : runs) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TRV_BINARY_DIR "/bin/trvtool", args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << p.readAllStandardError().toStdString();
    }
    // The picture is the one file the commands may leave. Removing it proves that render wrote it
    // and lets the listing below expect nothing at all.
    ASSERT_TRUE(QFile::remove(png));
    QStringList left;
    // Hidden entries must be included, since .config, .local and .cache start with a dot.
    // Directories are listed too, so even an empty one fails the test.
    for (QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();

    QProcess help;
    help.start(TRV_BINARY_DIR "/bin/trvtool", {"--help"});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_TRUE(help.readAllStandardOutput().contains("--record K] [--flip] --out PNG  (K counts from 0)"));
}

} // namespace
