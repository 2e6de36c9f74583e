// What the folder-list buttons do to the files: a new folder beside the
// selected item, and deleting the selected item. Failures (a name taken, no
// permission, a path gone) are answered false and otherwise ignored: the list
// is reloaded either way.
#pragma once

#include <QString>

// A name the user may give a new folder: one path component, not "." or "..".
bool TRIsUsableFolderName(const QString& name);
// Makes base/name without intermediate folders; false for a name that is not
// usable or a folder that could not be made.
bool TRCreateFolder(const QString& base, const QString& name);
// Deletes a file, or a folder with everything in it. A symbolic link is
// removed as a link: the files it points at stay, also inside a deleted folder.
bool TRRemoveItemAtPath(const QString& path);
