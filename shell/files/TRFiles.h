// Path names as the folder settings and the browser use them: the "~" of a
// setting, last components and extensions.
#pragma once

#include <QString>

// A leading "~" or "~/" becomes the home folder; every other path is kept.
QString TRExpandTildeInPath(const QString& path);

// The last component of a path, trailing "/" ignored ("/" for "/").
QString TRLastPathComponent(const QString& path);

// The part after the last "." of the last component; a name's leading dot
// starts no extension (".expanded" has none).
QString TRPathExtension(const QString& name);
QString TRDeletingPathExtension(const QString& name);
