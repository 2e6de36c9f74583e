/*
 * Checks how built-in templates are copied from a bundle folder into the user's template folder,
 * along with the comparison of versions and the expansion of paths. The fixture lays out a small
 * bundle and an empty home in temporary folders, and an install run takes its defaults from a file
 * in that home. Whether a run installs depends on the version stored under "TemplateVersion" and
 * on what the folder holds; which existing files it replaces depends on their mark and date. The
 * last test leaves the fixture aside and opens the templates that lie beside the built program.
 */
#include "TRTemplateInstall.h"

#include "TRDocument.h"
#include "TRTextItem.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A template not marked as modified, which an upgrade may overwrite.
const QByteArray kUnchanged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>$top</key><dict>"
                              "<key>trTemplateModified</key><false/></dict></dict></plist>\n";
// The same list with the mark set to true: the user's work, kept by an upgrade unless its date is
// too old.
const QByteArray kUsersOwn = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>$top</key><dict>"
                             "<key>trTemplateModified</key><true/></dict></dict></plist>\n";

class TemplateInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Plain words instead of property lists, so the bytes alone show whether a file came from
        // the bundle or was there before.
        write(bundle.filePath("Address/US.trvTemplate"), "new US");
        write(bundle.filePath("Media/Diskette.trvTemplate"), "new Diskette");
        write(bundle.filePath("Postage.trvTemplate"), "new Postage");
    }

    static void write(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed open leaves only this helper, since the assertion returns from the function it
        // stands in; the test itself runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.flush(); // before the date, or the close dates it anew
        if (modified.isValid())
            file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // True when templates were installed, false when the run had nothing to do or could not do it.
    bool install(const QString& version = "2.0")
    {
        return TRTemplateInstall{bundle.path(), folder(), version}.run(defaults);
    }
    QString folder() const { return home.filePath("Templates"); }
    QString inFolder(const char* name) const { return folder() + "/" + name; }

    // Declared before the defaults, because members are initialised in this order and the defaults
    // file lies inside home.
    QTemporaryDir bundle, home;
    fnd::UserDefaults defaults{home.filePath("defaults.ini")};
    // The two dates lie on either side of the installer's age limit: a marked file from 2004 is
    // replaced, one from 2020 is kept.
    QDateTime old = QDateTime(QDate(2004, 1, 2), QTime(12, 0));
    QDateTime recent = QDateTime(QDate(2020, 5, 6), QTime(12, 0));
};

TEST_F(TemplateInstallTest, FirstRunCopiesEverythingAndASecondRunTouchesNothing)
{
    ASSERT_TRUE(install());
    EXPECT_EQ(read(inFolder("Address/US.trvTemplate")), "new US");
    EXPECT_EQ(read(inFolder("Media/Diskette.trvTemplate")), "new Diskette");
    EXPECT_EQ(defaults.stringForKey("TemplateVersion"), "2.0");

    QDateTime before = QFileInfo(inFolder("Address/US.trvTemplate")).lastModified();
    // An unmarked file is one an upgrade would overwrite, so it survives only because the stored
    // 2.0 equals the version being installed.
    write(inFolder("Postage.trvTemplate"), kUnchanged, recent);
    EXPECT_FALSE(install());
    EXPECT_EQ(read(inFolder("Postage.trvTemplate")), kUnchanged);
    EXPECT_EQ(QFileInfo(inFolder("Address/US.trvTemplate")).lastModified(), before);
}

TEST_F(TemplateInstallTest, AnUpgradeReplacesBuiltInCopiesAndKeepsTheUsersOwn)
{
    // 1.10 is newer than 1.9 because 10 is greater than 9; compared as text it would be older and
    // nothing would be installed.
    defaults.setString("TemplateVersion", "1.9");
    write(inFolder("Address/US.trvTemplate"), kUnchanged, recent);
    write(inFolder("Media/Diskette.trvTemplate"), kUsersOwn, recent);
    write(inFolder("Postage.trvTemplate"), kUsersOwn, old); // older than any built-in set
    write(inFolder("Media/35mm Slide.trvTemplate"), kUsersOwn, old);
    write(inFolder("Electronic Postage.trvTemplate"), kUsersOwn, recent);
    write(inFolder("Mine.trvTemplate"), kUnchanged, recent); // not shipped: never touched

    ASSERT_TRUE(install("1.10"));
    EXPECT_EQ(read(inFolder("Address/US.trvTemplate")), "new US");
    EXPECT_EQ(read(inFolder("Media/Diskette.trvTemplate")), kUsersOwn);
    EXPECT_EQ(read(inFolder("Postage.trvTemplate")), "new Postage");
    // Neither this file nor the next is in the bundle, and both carry the user's mark. The one
    // dated 2004 is removed, the one dated 2020 stays.
    EXPECT_FALSE(QFileInfo::exists(inFolder("Media/35mm Slide.trvTemplate")));
    EXPECT_TRUE(QFileInfo::exists(inFolder("Electronic Postage.trvTemplate")));
    EXPECT_EQ(read(inFolder("Mine.trvTemplate")), kUnchanged);
    EXPECT_EQ(defaults.stringForKey("TemplateVersion"), "1.10");
}

TEST_F(TemplateInstallTest, AFolderWithOneEntryInstallsWhateverTheVersion)
{
    // By version alone 9 against 2 would install nothing. The nearly empty folder overrides that,
    // and the stored version then goes down to 2.
    defaults.setString("TemplateVersion", "9");
    write(inFolder(".hidden"), "x");
    ASSERT_TRUE(install("2"));
    EXPECT_EQ(read(inFolder("Address/US.trvTemplate")), "new US");
    EXPECT_EQ(defaults.stringForKey("TemplateVersion"), "2");
}

TEST_F(TemplateInstallTest, WhatIsNotARegularFileIsNeitherReadNorReplaced)
{
    QDir().mkpath(folder());
    // Opening a FIFO for reading blocks until something writes to it, so an installer that tried
    // would hang here instead of failing a check.
    ASSERT_EQ(mkfifo(inFolder("Postage.trvTemplate").toLocal8Bit().constData(), 0600), 0);
    QDir().mkpath(inFolder("Media/Diskette.trvTemplate")); // a folder where a template belongs
    ASSERT_TRUE(install()); // returns: the FIFO was never opened
    EXPECT_FALSE(QFileInfo(inFolder("Postage.trvTemplate")).isFile());
    EXPECT_TRUE(QFileInfo(inFolder("Media/Diskette.trvTemplate")).isDir());
    // The two odd entries do not stop the run: the remaining template is still copied.
    EXPECT_EQ(read(inFolder("Address/US.trvTemplate")), "new US");
}

TEST_F(TemplateInstallTest, NoFolderToInstallIntoInstallsNothing)
{
    write(home.filePath("plain"), "x");
    // The path runs through a plain file, so the folder cannot be made. The extra parentheses keep
    // the commas inside the braces from splitting the macro's argument.
    EXPECT_FALSE((TRTemplateInstall{bundle.path(), home.filePath("plain/Templates"), "2"}.run(defaults)));
    EXPECT_FALSE((TRTemplateInstall{home.filePath("no bundle"), folder(), "2"}.run(defaults)));
    // A failed run leaves no version behind, so the next one is not taken for already done.
    EXPECT_FALSE(defaults.hasValueForKey("TemplateVersion"));
}

TEST(TemplateVersion, DigitRunsCompareAsNumbersOfAnyLength)
{
    // Leading zeros do not count, so 007 equals 7, and an added part makes a version newer, so
    // 1.0.1 is above 1.0. The 23-digit runs do not fit a 64-bit integer, so they must be compared
    // without converting them to one.
    struct Row {
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"1.0", "1.0", 0},
        {"1.9", "1.10", -1},
        {"2", "10", -1},
        {"1.0.1", "1.0", 1},
        {"007", "7", 0},
        {"99999999999999999999999", "99999999999999999999998", 1},
        {"1.2b", "1.2a", 1},
        {"", "1", -1},
        {"abc", "abc", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TRCompareVersions(row.a, row.b), row.expected) << row.a << " vs " << row.b;
        // Swapping the sides must flip the sign exactly, so the result has to be -1, 0 or 1 and
        // not just any negative or positive number.
        EXPECT_EQ(TRCompareVersions(row.b, row.a), -row.expected) << row.b << " vs " << row.a;
    }
}

TEST(TemplateVersion, ExpandedPathsResolveLinksAsFarAsTheyExist)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("real");
    QFile::link(dir.filePath("real"), dir.filePath("link"));
    // The link is replaced by its target, the part that does not exist is kept as written and the
    // final slash is dropped. The expected side is made canonical too, as the temporary folder may
    // itself lie behind a link.
    EXPECT_EQ(TRExpandedPath(dir.filePath("link") + "/not/yet/"),
              QFileInfo(dir.filePath("real")).canonicalFilePath() + "/not/yet");
    EXPECT_EQ(TRExpandedPath("~/x"), QDir::homePath() + "/x");
}

} // namespace

// Every built-in template opens, and a text item's line stands whole in it
// (a fold-over tag's printable strip is lower than the default size).
TEST(BuiltInTemplates, OpenAndShowTheirTextWhole)
{
    // Nothing is drawn on this image; it only lends its resolution to the font metrics, so the
    // result does not depend on a screen.
    QImage fine(1, 1, QImage::Format_Mono);
    fine.setDotsPerMeterX(28346); // 720 dots per inch: tenths of the label's points
    fine.setDotsPerMeterY(28346);
    const QDir share(QCoreApplication::applicationDirPath() + "/../share/tavrel/Templates");
    int templates = 0, texts = 0;
    QDirIterator it(share.path(), {"*.trvTemplate"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++templates;
        TRDocument document(fnd::Size{2, 4}, fnd::Size{0.1f, 0.1f}, 0);
        QString error;
        ASSERT_TRUE(document.readFromFile(path, "Template", error)) << qPrintable(path) << ": " << qPrintable(error);
        for (const auto& item : document.labelItems()) {
            // The class name is checked first because the cast below is not checked at run time.
            if (item->className() != "TRTextItem")
                continue;
            auto font = static_cast<TRTextItem&>(*item).font();
            ASSERT_TRUE(font.has_value()) << qPrintable(path);
            ++texts;
            EXPECT_LE(QFontMetricsF(*font, &fine).height() / 10, item->bounds().size.height)
                << qPrintable(share.relativeFilePath(path)) << " at " << font->pointSizeF() << " pt";
        }
    }
    // An exact count, to be changed along with the shipped set. It also fails when the folder is
    // missing, where the loop would run zero times and check nothing.
    EXPECT_EQ(templates, 12);
    // Without a single text item the height check above would pass unused.
    EXPECT_GT(texts, 0);
}
