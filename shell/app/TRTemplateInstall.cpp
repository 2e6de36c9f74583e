/*
 * Brings a tree of shipped templates into the user's folder when the recorded version is behind or
 * the folder is nearly empty. The run resolves the target path, compares versions, then walks the
 * shipped tree; an existing file gives way only if it is old enough or its archive marks it as
 * unchanged, and otherwise it blocks the copy. The version is recorded at the end, which lets the
 * next run stop early.
 */
#include "TRTemplateInstall.h"

#include "CreateFolderAtPath.h"
#include "KeyedUnarchiver.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <algorithm>

namespace {

// Built-in templates older than the first shipped set are replaced whatever they hold.
QDateTime thresholdDate()
{
    return QDateTime(QDate::fromString(QStringLiteral("06/30/2005"), QStringLiteral("MM/dd/yyyy")), QTime(0, 0));
}

const char* const kObsoleteTemplates[] = {"Electronic Postage.trvTemplate", "Media/35mm Slide.trvTemplate"};

// A missing file or a dangling link has no valid time and so counts as not older.
bool olderThanThreshold(const QString& path)
{
    QDateTime modified = QFileInfo(path).lastModified(); // follows links
    return modified.isValid() && modified < thresholdDate();
}

// An XML template archive whose top says it was never changed: a built-in
// copy, safe to replace. Only a regular file within the archive limit is
// read, so a FIFO or a device in the folder cannot stall the start.
bool isUnchangedBuiltInTemplate(const QString& path)
{
    QFileInfo info(path);
    const qint64 limit = qint64(fnd::ArchiveLimits{}.maxBytes);
    if (!info.isFile() || info.size() > limit)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the limit is asked for, so a file that grew after the size check is still
    // turned down below.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() <= 5 || bytes.size() > limit || !bytes.startsWith("<?xml"))
        return false;
    if (fnd::checkArchiveBytes(bytes))
        return false;
    plist_t root = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return false;
    // Stays false unless the root and "$top" are dictionaries and the flag is a boolean false; any
    // other shape counts as changed, and the file is kept.
    bool unchanged = false;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t top = plist_dict_get_item(root, "$top");
        if (top && plist_get_node_type(top) == PLIST_DICT) {
            plist_t flag = plist_dict_get_item(top, "trTemplateModified");
            if (flag && plist_get_node_type(flag) == PLIST_BOOLEAN) {
                uint8_t value = 1;
                plist_get_bool_val(flag, &value);
                unchanged = value == 0;
            }
        }
    }
    plist_free(root);
    return unchanged;
}

// Stops at the second entry, so a full folder takes no longer than a small one.
bool listsMoreThanOneEntry(const QString& folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    while (it.hasNext() && count < 2) {
        it.next();
        ++count;
    }
    return count > 1;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Walks both texts side by side, digit run against digit run, otherwise one character at a time.
// "1.02" equals "1.2"; when one text ends first the longer is the greater, so "2.0" > "2".
int TRCompareVersions(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype si = i, sj = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            // Leading zeros dropped, a longer run is the larger number.
            while (si < i - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < j - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            // For 10 against 9 the runs are 2 and 1 digits long, so 10 is greater. Nothing is
            // converted to an integer, so long runs cannot overflow.
            if (i - si != j - sj)
                return i - si < j - sj ? -1 : 1;
            if (int c = QStringView(a).mid(si, i - si).compare(QStringView(b).mid(sj, j - sj)))
                return c < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// For "~/A/B" with the home folder /home/u, where only /home/u/A exists, the loop moves "/B" into
// rest, resolves /home/u/A and joins the two again.
QString TRExpandedPath(const QString& path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    expanded = QDir::cleanPath(expanded);
    // Resolve links in the part that exists; the rest is made later.
    QString existing = expanded;
    QString rest;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        rest = QLatin1Char('/') + QFileInfo(existing).fileName() + rest;
        existing = QFileInfo(existing).path();
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return expanded;
    // Root is itself a slash and rest begins with one, so joining them would give "//".
    if (canonical == QLatin1String("/") && !rest.isEmpty())
        return rest;
    return canonical + rest;
}

bool TRTemplateInstall::run(fnd::UserDefaults& defaults) const
{
    const QString T = TRExpandedPath(templateFolder);
    const QString& B = bundleTemplates;
    // The target folder is created as the last test, so none is made when the shipped folder is
    // absent.
    if (B.isEmpty() || !QFileInfo(B).isDir() || templateFolder.isEmpty() || !CreateFolderAtPath(T))
        return false;

    QString installed = defaults.stringForKey(kTemplateVersion);
    // All three must hold to skip: a folder with at most one entry is filled again even at the
    // current version. A recorded version newer than the shipped one also skips.
    if (listsMoreThanOneEntry(T) && !installed.isEmpty() && TRCompareVersions(installed, bundleVersion) >= 0)
        return false;

    // Parents sort before what they hold.
    QStringList relative;
    QDir bundle(B);
    QDirIterator it(B, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        relative << bundle.relativeFilePath(it.next());
    std::sort(relative.begin(), relative.end());

    for (const QString& p : relative) {
        const QString S = B + QLatin1Char('/') + p;
        const QString D = T + QLatin1Char('/') + p;
        QFileInfo source(S);
        if (source.isDir()) {
            CreateFolderAtPath(D);
            continue;
        }
        QFileInfo destination(D);
        if (destination.exists() || destination.isSymLink()) {
            // Whatever is not removed here makes the copy below fail, because QFile::copy does not
            // overwrite; that is how the user's own templates survive.
            if (olderThanThreshold(D) || isUnchangedBuiltInTemplate(D))
                QFile::remove(D);
        }
        if (source.isFile())
            QFile::copy(S, D); // never over what stays
    }

    // A file with one of these names that is not older than the threshold stays.
    for (const char* name : kObsoleteTemplates) {
        QString path = T + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path) && olderThanThreshold(path))
            QFile::remove(path);
    }
    // After an upgrade, a run broken off before this point still finds the older version and
    // installs again.
    defaults.setString(kTemplateVersion, bundleVersion);
    return true;
}
