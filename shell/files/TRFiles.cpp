#include "TRFiles.h"

#include <QDir>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Something that is not a folder counts when it can be opened as one.
bool canBeListed(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

bool CreateFolderAtPath(const QString& givenPath)
{
    const QString path = withoutTrailingSlashes(givenPath);
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    if (path != QLatin1String("/")) {
        qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        QString parent = withoutTrailingSlashes(path.left(slash));
        if (parent.isEmpty())
            parent = QStringLiteral("/");
        if (!CreateFolderAtPath(parent))
            return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) || canBeListed(native);
    if (::mkdir(native.constData(), 0777) == 0)
        return true;
    // Made by someone else in the meantime.
    return errno == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString TRExpandTildeInPath(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString TRLastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TRPathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString TRDeletingPathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}
