// The recursive folder maker of the folder browser and the template install.
#pragma once

#include <QString>

// Makes the folder and every missing parent, from "/" down. True when the
// path names a folder afterwards (a link to a folder counts); false for a
// relative path, or where a plain file stands in the way. No message: the
// caller says what failed.
bool CreateFolderAtPath(const QString& path);
