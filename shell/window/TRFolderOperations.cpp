#include "TRFolderOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TRIsUsableFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool TRCreateFolder(const QString& base, const QString& name)
{
    if (!TRIsUsableFolderName(name))
        return false;
    return QDir().mkdir(QDir::cleanPath(base + QLatin1Char('/') + name));
}

bool TRRemoveItemAtPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path); // unlinks the link itself, dangling or not
    // removeRecursively unlinks the links it meets instead of entering them.
    return QDir(path).removeRecursively();
}
