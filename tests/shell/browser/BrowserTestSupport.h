// A temporary folder tree for the browser's tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

class TemporaryTree {
public:
    TemporaryTree() { EXPECT_TRUE(_dir.isValid()); }
    // The tree's real path (the temporary folder may sit behind a link).
    QString path(const QString& relative = {}) const
    {
        const QString root = QDir(_dir.path()).canonicalPath();
        return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }
    // Names ending in "/" are folders, the rest files (with their parents).
    void make(const QStringList& entries, const QByteArray& contents = "x") const
    {
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                EXPECT_TRUE(QDir().mkpath(path(entry))) << qPrintable(entry);
                continue;
            }
            QDir().mkpath(QFileInfo(path(entry)).path());
            QFile file(path(entry));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(entry);
            file.write(contents);
        }
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

private:
    QTemporaryDir _dir;
};

// A "Templates" table with one entry: US reads "United States".
class StubTemplatesTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "Templates") == 0 && qstrcmp(source, "US") == 0)
            return QStringLiteral("United States");
        return {};
    }
    bool isEmpty() const override { return false; }
};
