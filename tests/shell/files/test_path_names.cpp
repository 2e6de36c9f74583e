/*
 * Checks how file names are split into base and extension, and how the last component is taken
 * from a path.
 */
#include "TRFiles.h"

#include <gtest/gtest.h>

TEST(PathNames, ExtensionsAndLastComponents)
{
    // Only the last dot splits a name, so "a.b.c" gives "c" and "a.b"; a leading dot belongs to
    // the name, so ".git" has no extension.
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
