/*
 * Works out the share folder anew on each call, without checking that it exists; an empty
 * TRV_SHARE_DIR counts as unset.
 */
#include "ShareFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace fnd {

QString shareFolder()
{
    QString share = qEnvironmentVariable("TRV_SHARE_DIR");
    if (share.isEmpty())
        share = QCoreApplication::applicationDirPath() + QStringLiteral("/" TRV_SHARE_FROM_BIN);
    return QDir::cleanPath(share);
}

QString shareFolderPath(const QString& relative)
{
    return QDir(shareFolder()).filePath(relative);
}

} // namespace fnd
