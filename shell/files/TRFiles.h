// File helpers shared by the application controller (installing the built-in
// templates) and the folder browser: making a folder with its parents, and the
// "~" of the folder settings.
#pragma once

#include <QString>

// Makes the folder and every missing parent. True when a folder (or something
// that can be listed as one) stands at the path afterwards. The path must be
// absolute: a relative path fails.
bool CreateFolderAtPath(const QString& path);

// A leading "~" or "~/" becomes the home folder; every other path is kept.
QString TRExpandTildeInPath(const QString& path);

// The last component of a path, trailing "/" ignored ("/" for "/").
QString TRLastPathComponent(const QString& path);

// The part after the last "." of the last component; a name's leading dot
// starts no extension (".expanded" has none).
QString TRPathExtension(const QString& name);
QString TRDeletingPathExtension(const QString& name);
