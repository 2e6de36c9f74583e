/*
 * Pins down which paths CreateFolderAtPath accepts: a folder that is already there counts as
 * success, missing levels are made in one call, a link to a folder is followed, and a path that
 * cannot become a folder gives false. The tests build their trees inside a QTemporaryDir, which
 * removes itself and its contents when the test returns, so no test sees another's folders.
 */
#include "CreateFolderAtPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CreateFolderAtPath, RootAndExistingFoldersSucceed)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CreateFolderAtPath(QStringLiteral("/")));
    EXPECT_TRUE(CreateFolderAtPath(dir.path()));
    EXPECT_TRUE(CreateFolderAtPath(dir.path() + QStringLiteral("/")));
}

TEST(CreateFolderAtPath, MakesEveryMissingLevel)
{
    QTemporaryDir dir;
    QString deep = dir.path() + QStringLiteral("/a/b/c");
    ASSERT_TRUE(CreateFolderAtPath(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(CreateFolderAtPath(deep)); // again: nothing to do
}

TEST(CreateFolderAtPath, ALinkToAFolderIsAFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("real"));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/real"), dir.path() + QStringLiteral("/link")));
    // Made through the link but looked up by its real path, which shows the folder landed in the
    // link's target.
    EXPECT_TRUE(CreateFolderAtPath(dir.path() + QStringLiteral("/link/inside")));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/real/inside")).isDir());
}

TEST(CreateFolderAtPath, FailsWhereNoFolderCanBe)
{
    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Nothing named "gone" is ever made, so this link leads nowhere and no folder can be made
    // below it.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/gone"), dir.path() + QStringLiteral("/broken")));

    EXPECT_FALSE(CreateFolderAtPath(dir.path() + QStringLiteral("/plain")));
    EXPECT_FALSE(CreateFolderAtPath(dir.path() + QStringLiteral("/plain/below")));
    EXPECT_FALSE(CreateFolderAtPath(dir.path() + QStringLiteral("/broken/below")));
    EXPECT_FALSE(CreateFolderAtPath(QStringLiteral("relative/path")));
    // Refusing a relative path is not enough: its first level must not have been left behind in
    // the working directory either.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
}
