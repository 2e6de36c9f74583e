/*
 * Checks the helpers that create folders and take path names apart. Folder creation runs against a
 * real temporary folder, while the name functions are given plain strings that need not exist on
 * disk.
 */
#include "TRFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CreateFolderAtPath, MakesMissingParentsAndRefusesWhatIsNoFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(CreateFolderAtPath(QStringLiteral("/")));

    // The trailing slash must not matter, neither when creating nor when the folder is already
    // there.
    const QString deep = dir.filePath(QStringLiteral("one/two/three/"));
    EXPECT_TRUE(CreateFolderAtPath(deep));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("one/two/three"))).isDir());
    EXPECT_TRUE(CreateFolderAtPath(deep)) << "an existing folder succeeds";

    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(CreateFolderAtPath(plain.fileName()));
    // A file in the middle of the path blocks creation just as one at its end does.
    EXPECT_FALSE(CreateFolderAtPath(plain.fileName() + QStringLiteral("/child")));
    EXPECT_FALSE(QFileInfo::exists(plain.fileName() + QStringLiteral("/child")));

    // Only absolute paths are accepted; relative and null ones fail.
    EXPECT_FALSE(CreateFolderAtPath(QStringLiteral("relative/folder")));
    EXPECT_FALSE(CreateFolderAtPath(QString()));
}

TEST(PathNames, ExtensionsAndLastComponents)
{
    // Only the last dot splits a name, and a leading dot does not count, so ".git" has no
    // extension.
    struct Case {
        const char* name;
        const char* extension;
        const char* base;
    } cases[] = {
        {"US.trvTemplate", "trvTemplate", "US"}, {"My.Folder", "Folder", "My"}, {".expanded", "", ".expanded"},
        {".git", "", ".git"},                    {"a.b.c", "c", "a.b"},        {"plain", "", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TRPathExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension)) << c.name;
        EXPECT_EQ(TRDeletingPathExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
    }
    EXPECT_EQ(TRLastPathComponent(QStringLiteral("~/Documents/Tavrel Printer/Labels/")), QStringLiteral("Labels"));
    EXPECT_EQ(TRLastPathComponent(QStringLiteral("/")), QStringLiteral("/"));
}
