// Files that carry what users print (byte logs) are created private.
#pragma once

#include <cstdio>
#include <string>

namespace trv {

// Opens path for writing, created or truncated, mode 0600. Refuses symbolic
// links and anything but a regular file of the user's. nullptr on failure,
// errno telling why.
std::FILE* openPrivateFile(const char* path);

// The path of the byte log, in a private folder (0700) under the user's cache
// folder, when logging is switched on with TRV_USB_LOG=1; else empty.
std::string usbLogPath();

} // namespace trv
