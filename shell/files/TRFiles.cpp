/*
 * Takes path strings apart by their text alone, without looking at the disk.
 */
#include "TRFiles.h"

#include <QDir>


namespace {

QString withoutTrailingSlashes(QString path)
{
    // The size test keeps "/" itself from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString TRExpandTildeInPath(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // "~name" matches neither test and is returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString TRLastPathComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a "/" lastIndexOf gives -1, so mid(0) returns the whole name.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TRPathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz"; a dot at 0 or none at all gives an empty string.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString TRDeletingPathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}
