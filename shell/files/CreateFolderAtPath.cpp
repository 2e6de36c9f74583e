/*
 * Walks an absolute path component by component, creating what is missing and stopping at the
 * first obstacle.
 */
#include "CreateFolderAtPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool CreateFolderAtPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // "/a//b/" gives a and b; "/" gives no components and so succeeds.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& component : components) {
        current += QLatin1Char('/') + component;
        QFileInfo info(current);
        // exists() follows links; a broken link is something in the way too.
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir())
                return false;
            continue;
        }
        // mkdir also fails when another process has just made the folder, which still counts as
        // success.
        if (!QDir().mkdir(current) && !QFileInfo(current).isDir())
            return false;
    }
    return true;
}
