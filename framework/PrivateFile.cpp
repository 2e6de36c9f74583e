/*
 * Opens files with access for their owner alone and works out where the byte log goes. usbLogPath
 * only names the log file, after making or checking its folder. openPrivateFile does its checks on
 * the open descriptor, so the file checked is the file written.
 */
#include "PrivateFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv {

std::FILE* openPrivateFile(const char* path)
{
    // There is no O_TRUNC: an existing file is emptied only once the checks below have passed.
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return nullptr;
    // Whatever refuses the file, errno says why.
    auto refuse = [fd](int error) -> std::FILE* {
        ::close(fd);
        errno = error;
        return nullptr;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(errno);
    if (!S_ISREG(st.st_mode))
        return refuse(EINVAL);
    if (st.st_uid != ::geteuid())
        return refuse(EPERM);
    // The mode given to open counts only for a new file, so an older one gets it here.
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0)
        return refuse(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
        return refuse(errno);
    return file;
}

namespace {
// A folder of our own: made 0700 if missing; refused if it is a link or
// belongs to someone else.
bool privateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // With lstat a link to a folder is seen as a link and fails S_ISDIR.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}
} // namespace

std::string usbLogPath()
{
    const char* on = std::getenv("TRV_USB_LOG");
    if (!on || !*on || std::strcmp(on, "0") == 0)
        return {};
    std::string base;
    // A relative path is passed over as if unset.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.cache";
        ::mkdir(base.c_str(), 0700);
    } else {
        return {};
    }
    std::string folder = base + "/tavrel";
    if (!privateFolder(folder)) {
        std::fprintf(stderr, "KVXTavrelPrinter: no byte log: %s is not a folder of the user's own\n", folder.c_str());
        return {};
    }
    return folder + "/usb.output";
}

} // namespace trv
