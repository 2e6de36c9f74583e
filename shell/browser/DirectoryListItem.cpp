/*
 * Builds a file tree from disk one folder at a time, moves or copies files into folders, and
 * stores a folder's expansion as a marker file inside it. A node owns its children, while the link
 * back to its parent is weak, so a child that outlives its tree has no parent. Listing goes from
 * numberOfChildren through reload and readEntries to setContents; the index lookups don't list, so
 * numberOfChildren has to come first for a child folder. A node must be held by a shared pointer
 * before it is listed, since its children take their parent from shared_from_this.
 */
#include "DirectoryListItem.h"

#include "LocalizedStrings.h"
#include "TRFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

const char kMarkerName[] = ".expanded";

// The top folder already ends in a slash: "/" and "a" give "/a", while "/x" and "a" give "/x/a".
// Descendant tests compare path text, so a doubled slash would matter.
QString childPath(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QByteArray markerPath(const QString& folder)
{
    return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kMarkerName));
}

} // namespace

DirectoryListItem::DirectoryListItem(const QString& path, const DirectoryListItemPtr& parent, const QStringList& types,
                                     const QString& localization)
    : _file(TRLastPathComponent(path)), _path(path), _parent(parent), _visibleTypes(types),
      _localizationTableName(localization)
{
    const QFileInfo info(path);
    // Both tests follow links: a link to a folder counts as a folder, a broken link does not. The
    // answer is taken once and kept even if the path changes on disk later.
    _isFolder = !path.isEmpty() && info.exists() && info.isDir();
}

DirectoryListItemPtr DirectoryListItem::initWithPath(const QString& path, const DirectoryListItemPtr& parent,
                                                     const QStringList& types, const QString& localization)
{
    // An unresolvable path comes back empty; the given path is kept then.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    auto item = std::make_shared<DirectoryListItem>(resolved.isEmpty() ? path : resolved, parent, types, localization);
    // A root opened through a link keeps the link's own name, although its path is now the
    // target's.
    item->_file = TRLastPathComponent(path);
    // Makes the root count as listed even when reload returns early because the path is no folder.
    item->_contents.emplace();
    item->reload();
    return item;
}

DirectoryListItemPtr DirectoryListItem::initNoRecWithPath(const QString& path, const DirectoryListItemPtr& parent,
                                                          const QStringList& types, const QString& localization)
{
    return std::make_shared<DirectoryListItem>(path, parent, types, localization);
}

DirectoryListItems DirectoryListItem::readEntries()
{
    DirectoryListItems children;
    if (!_isFolder || _path.isEmpty())
        return children;
    // The folder's own order; names that are no valid text are left out by QDir.
    const QStringList names =
        QDir(_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const DirectoryListItemPtr self = shared_from_this();
    for (const QString& name : names) {
        const QString path = childPath(_path, name);
        const QFileInfo info(path);
        // The exists test is what keeps broken links: they fail it and so are never filtered by
        // extension. With "lbl" as the only type, "a.lbl" and a folder stay and "c.txt" is
        // dropped.
        if (info.exists() && !info.isDir() && !_visibleTypes.contains(TRPathExtension(name)))
            continue;
        children.push_back(initNoRecWithPath(path, self, _visibleTypes, _localizationTableName));
    }
    return children;
}

void DirectoryListItem::setContents(DirectoryListItems children)
{
    _contents = std::move(children);
}

DirectoryListItems DirectoryListItem::takeContents()
{
    DirectoryListItems children = _contents ? std::move(*_contents) : DirectoryListItems();
    // Moving out of the optional leaves it engaged with an unspecified vector; this makes it a
    // definite empty list.
    _contents.emplace();
    return children;
}

void DirectoryListItem::reload()
{
    if (!_isFolder || _path.isEmpty())
        return;
    // The children are new nodes that haven't been listed themselves, so whatever was listed below
    // the old ones goes with them.
    setContents(readEntries());
}

QString DirectoryListItem::pathInside(const QString& folder) const
{
    return childPath(folder, _file);
}

// Works on disk only: neither this folder's children nor the item's path is updated, so the
// folders involved need listing again.
bool DirectoryListItem::addChildByMoving(const DirectoryListItem& item) const
{
    if (!_isFolder || item._path.isEmpty())
        return false;
    const QByteArray from = QFile::encodeName(item._path);
    const QByteArray to = QFile::encodeName(item.pathInside(_path));
    // The kernel checks the name and renames in one step, so a file created at the same moment
    // isn't overwritten.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Moving a folder into its own subfolder also reports EINVAL; the plain rename below refuses
    // that as well.
    if (errno != EINVAL)
        return false;
    // A file system without the no-replace flag: look first.
    struct stat info;
    // Using lstat makes a broken link count as a taken name. Errors other than ENOENT leave the
    // question open, so nothing is moved.
    if (::lstat(to.constData(), &info) == 0 || errno != ENOENT)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

bool DirectoryListItem::addChildByCopying(const DirectoryListItem& item) const
{
    if (!_isFolder || item._isFolder || item._path.isEmpty())
        return false;
    // QFile::copy refuses an existing target, which keeps the promise not to replace.
    return QFile::copy(item._path, item.pathInside(_path));
}

QString DirectoryListItem::displayName() const
{
    const QString name = TRDeletingPathExtension(_file);
    if (_localizationTableName.isEmpty())
        return name;
    return fnd::localizedString(_localizationTableName.toUtf8().constData(), name);
}

bool DirectoryListItem::isExpanded() const
{
    struct stat info;
    // Only the marker's presence counts; its content is not read, and a link of that name is
    // enough.
    return _isFolder && ::lstat(markerPath(_path).constData(), &info) == 0;
}

QString DirectoryListItem::rootPath() const
{
    const DirectoryListItem* item = this;
    for (DirectoryListItemPtr parent = item->parent(); parent; parent = parent->parent())
        item = parent.get();
    return item->_path;
}

void DirectoryListItem::setExpandedMarker(bool expanded) const
{
    if (!_isFolder)
        return;
    // The folder is opened first and its real path read from what was
    // opened, so a link anywhere on the way that leads out of the root, even
    // one put there meanwhile, leaves no marker out there.
    const int folder = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0)
        return;
    const QString root = QFileInfo(rootPath()).canonicalFilePath();
    char buffer[PATH_MAX];
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(folder);
    const ssize_t length = ::readlink(fdPath.constData(), buffer, sizeof buffer);
    // readlink adds no terminator, hence the explicit length. A result that fills the buffer may
    // be cut off, so it is treated as unknown and fails the test below.
    const QString real = length > 0 && size_t(length) < sizeof buffer ? QFile::decodeName(QByteArray(buffer, length)) : QString();
    // The added slash lets root "/home/a" accept "/home/a/b" but not "/home/ab". An empty root has
    // to be refused first, as it would turn into the prefix "/" and match every absolute path.
    const bool inside =
        !root.isEmpty() && (real == root || real.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')));
    if (inside) {
        // Both branches act relative to the open descriptor, not to _path, so they reach the very
        // folder that was checked.
        if (!expanded) {
            ::unlinkat(folder, kMarkerName, 0);
        } else {
            // Never through a link, never emptying what is there.
            const int fd = ::openat(folder, kMarkerName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    ::close(folder);
}

int DirectoryListItem::numberOfChildren()
{
    if (!_isFolder)
        return 0;
    // Only the first call reads the disk; later ones count the stored children until those are
    // replaced.
    if (!_contents) {
        _contents.emplace();
        reload();
    }
    return int(_contents->size());
}

int DirectoryListItem::indexOfChild(const DirectoryListItem* child) const
{
    if (!_contents)
        return -1;
    // Compares nodes, not paths: a node from before a relisting gives -1 even if its file is still
    // there.
    auto found = std::find_if(_contents->begin(), _contents->end(),
                              [child](const DirectoryListItemPtr& item) { return item.get() == child; });
    return found == _contents->end() ? -1 : int(found - _contents->begin());
}

DirectoryListItemPtr DirectoryListItem::objectAtIndex(int index) const
{
    if (!_contents || index < 0 || index >= int(_contents->size()))
        return nullptr;
    return (*_contents)[size_t(index)];
}

bool DirectoryListItem::isDescendantOfItem(const DirectoryListItem& other) const
{
    // The slash keeps "/a/bc" from counting as inside "/a/b".
    return _path == other._path || _path.startsWith(other._path + QLatin1Char('/'));
}

bool DirectoryListItem::isDescendantOfItemInArray(const DirectoryListItems& items) const
{
    return std::any_of(items.begin(), items.end(), [this](const DirectoryListItemPtr& item) {
        return item && isDescendantOfItem(*item);
    });
}

// Takes the first remaining item and climbs while its parent node is also in the list, then keeps
// the topmost one reached. For "/a/b", "/a", "/c" it climbs from "/a/b" to "/a", keeps that, then
// keeps "/c".
DirectoryListItems DirectoryListItem::minimumItemCoverFromItemsInArray(const DirectoryListItems& items)
{
    DirectoryListItems cover;
    DirectoryListItems remaining = items;
    auto isRemaining = [&remaining](const DirectoryListItemPtr& item) {
        return std::find(remaining.begin(), remaining.end(), item) != remaining.end();
    };
    auto removeFromRemaining = [&remaining](const DirectoryListItemPtr& item) {
        remaining.erase(std::remove(remaining.begin(), remaining.end(), item), remaining.end());
    };
    while (!remaining.empty()) {
        DirectoryListItemPtr item = remaining.front();
        // Removes every copy of the pointer, so an item listed twice is handled once and each
        // round shortens the list. Null entries are dropped this way too.
        removeFromRemaining(item);
        for (DirectoryListItemPtr parent = item ? item->parent() : nullptr; parent && isRemaining(parent);
             parent = item->parent()) {
            removeFromRemaining(item);
            item = parent;
        }
        // This test goes by path, so it also drops items several levels below one already kept,
        // such as "/a/x/y" after "/a".
        if (item && !item->isDescendantOfItemInArray(cover))
            cover.push_back(item);
        removeFromRemaining(item);
    }
    return cover;
}
