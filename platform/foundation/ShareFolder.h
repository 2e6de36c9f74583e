// The application's read-only resources (pictures, fonts, strings tables,
// templates) live in its share folder: share/tavrel beside the bin folder of
// the running program (as installed, and in the build tree laid out alike),
// or the folder TRV_SHARE_DIR names.
#pragma once

#include <QString>

namespace fnd {

// Needs the application object unless TRV_SHARE_DIR is set.
QString shareFolder();

// A path inside the share folder, e.g. shareFolderPath("Images/ListFolder.png").
QString shareFolderPath(const QString& relative);

} // namespace fnd
