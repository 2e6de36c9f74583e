/*
 * Binds a shared library at run time and forwards calls to it. LoadNecessaryLibs takes a folder
 * from the prefs file, forms the library's path, opens it and fills the procedure pointers through
 * a table of names. Each wrapper then tests its own pointer and calls through it or answers an
 * error code. Those pointers are plain globals without a lock, so loading has to finish before
 * another thread uses a wrapper.
 */
#include "OfficeSyncGlue.h"

#include "OSyncResources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Static storage starts these pointers as null, and null is what the wrappers read as "not
// resolved". They are written only through the slots in kEntryPoints, so a new entry point needs a
// pointer here, a table row and a wrapper.
OfficeSync_InitProc gOSInitProc;
OfficeSync_DeInitProc gOSDeInitProc;
OfficeSync_GetIdentityListProc gOSGetIdentityListProc;
OfficeSync_ConnectProc gOSConnectProc;
OfficeSync_GetCurrentTimeProc gOSGetCurrentTimeProc;
OfficeSync_QueryProc gOSQueryProc;
OfficeSync_UpdateProc gOSUpdateProc;
OfficeSync_GetRecordProc gOSGetRecordProc;
OfficeSync_AddProc gOSAddProc;
OfficeSync_DeleteRecordProc gOSDeleteRecordProc;
OfficeSync_GetCurrentIdentityProc gOSGetCurrentIdentityProc;
OfficeSync_GetContactFieldNamesProc gOSGetContactFieldNamesProc;
OfficeSync_GetIdentityCreateDateProc gOSGetIdentityCreateDateProc;
OfficeSync_DisconnectProc gOSDisconnectProc;
OfficeSync_IsConnectedProc gOSIsConnectedProc;

struct EntryPoint {
    const char* name;
    void** slot;
};

// Lets dlsym's untyped result be stored in a pointer of any procedure type. The cast drops the
// signature, so nothing checks that a Proc type agrees with the function the library exports under
// that name.
template <class Proc> void** slot(Proc& proc) { return reinterpret_cast<void**>(&proc); }

// In the order they are resolved.
const EntryPoint kEntryPoints[] = {
    {"_OfficeSync_Init", slot(gOSInitProc)},
    {"_OfficeSync_DeInit", slot(gOSDeInitProc)},
    {"_OfficeSync_GetIdentityList", slot(gOSGetIdentityListProc)},
    {"_OfficeSync_Connect", slot(gOSConnectProc)},
    {"_OfficeSync_GetCurrentTime", slot(gOSGetCurrentTimeProc)},
    {"_OfficeSync_Query", slot(gOSQueryProc)},
    {"_OfficeSync_Update", slot(gOSUpdateProc)},
    {"_OfficeSync_GetRecord", slot(gOSGetRecordProc)},
    {"_OfficeSync_Add", slot(gOSAddProc)},
    {"_OfficeSync_DeleteRecord", slot(gOSDeleteRecordProc)},
    {"_OfficeSync_GetCurrentIdentity", slot(gOSGetCurrentIdentityProc)},
    {"_OfficeSync_GetContactFieldNames", slot(gOSGetContactFieldNamesProc)},
    {"_OfficeSync_GetIdentityCreateDate", slot(gOSGetIdentityCreateDateProc)},
    {"_OfficeSync_Disconnect", slot(gOSDisconnectProc)},
    {"_OfficeSync_IsConnected", slot(gOSIsConnectedProc)},
};

// Bounds the bytes taken from the prefs file, so a huge file costs no more memory than a small
// one.
constexpr size_t kPrefsLimit = 4096;

// The Office folder named by the prefs file, or the error. Only a plain file
// is read, and opening never waits (a FIFO would hold the agent for good).
int16_t officeFolder(std::string& folder)
{
    const int fd = ::open(OfficeSyncPrefsPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return kOSyncFileNotFoundErr;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the very file that is read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kOSyncFileNotFoundErr;
    }
    std::string text;
    char buffer[512];
    while (text.size() < kPrefsLimit) {
        // The second bound shrinks the last read so that text never passes the limit: eight full
        // reads of 512 bytes reach 4096 exactly.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kPrefsLimit - text.size()));
        // A signal can interrupt a read before it delivers anything; that is no end of file, so
        // the read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    // Only the first line counts, and a CR before its line feed goes too: "/opt/Office\r\n" yields
    // "/opt/Office".
    if (const size_t end = text.find('\n'); end != std::string::npos)
        text.resize(end);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    // An embedded NUL would end c_str() early, so stat would test a shorter path than the string
    // holds.
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos)
        return kOSyncParamErr;
    if (::stat(text.c_str(), &st) != 0)
        return kOSyncFileNotFoundErr;
    if (!S_ISDIR(st.st_mode))
        return kOSyncNotAFolderErr;
    // Assigned only once all checks have passed; on an error the caller's string stays as it was.
    folder = std::move(text);
    return kOSyncNoErr;
}

} // namespace

std::string OfficeSyncPrefsPath()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as an empty one is.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // "/home/u/cfg" gives "/home/u/cfg/OfficeSync Prefs". With neither variable usable the result
    // is "/.config/OfficeSync Prefs", still an absolute path.
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/OfficeSync Prefs";
}

int16_t LoadNecessaryLibs()
{
    std::string folder;
    if (const int16_t err = officeFolder(folder))
        return err;
    std::string library;
    {
        // The block limits the life of this object to the string lookup; it is destroyed before
        // the library is examined and opened.
        const StCurResFile agent(osync::kAgentResFile);
        library = folder + "/" + osync::GetIndString(osync::kOfficeSyncFileNamesID, 1);
    }
    // The loader's open would wait on a FIFO as well.
    struct stat st {};
    if (::stat(library.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return kOSyncLibraryErr;
    // RTLD_NOW makes unresolved function references fail here rather than at some later call, and
    // RTLD_LOCAL keeps the library's symbols from satisfying lookups of libraries loaded later.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return kOSyncLibraryErr;
    // Never closed: the entry points live as long as the agent.
    for (const EntryPoint& entry : kEntryPoints) {
        *entry.slot = ::dlsym(handle, entry.name);
        // Stops at the first missing name. Rows before it stay resolved, so after this error their
        // wrappers do reach the library while the later ones, on a first load, still answer
        // kOSyncNotLoadedErr.
        if (!*entry.slot)
            return kOSyncNoSymbolErr;
    }
    return kOSyncNoErr;
}

// The test is made per pointer, here and in the wrappers below, so each depends only on its own
// entry point. A result other than kOSyncNotLoadedErr is the library's own, passed on unchanged.
int32_t OfficeSync_Init(long a, long b, long c, long d, long e, long f)
{
    return gOSInitProc ? gOSInitProc(a, b, c, d, e, f) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_DeInit() { return gOSDeInitProc ? gOSDeInitProc() : kOSyncNotLoadedErr; }
int32_t OfficeSync_GetIdentityList(char*** names, int32_t* count)
{
    return gOSGetIdentityListProc ? gOSGetIdentityListProc(names, count) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_Connect(const char* identityName)
{
    return gOSConnectProc ? gOSConnectProc(identityName) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_GetCurrentTime(uint64_t* time)
{
    return gOSGetCurrentTimeProc ? gOSGetCurrentTimeProc(time) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_Query(int16_t recordType, const OfficeSyncBlock* query, OfficeSyncBlock** reply, int32_t* count,
                         uint8_t flag)
{
    return gOSQueryProc ? gOSQueryProc(recordType, query, reply, count, flag) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_Update(int16_t recordType, int64_t recordID, const OfficeSyncBlock* record, uint64_t* value)
{
    return gOSUpdateProc ? gOSUpdateProc(recordType, recordID, record, value) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_GetRecord(int16_t recordType, int64_t recordID, OfficeSyncBlock** record)
{
    return gOSGetRecordProc ? gOSGetRecordProc(recordType, recordID, record) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_Add(int16_t recordType, const OfficeSyncBlock* record, uint64_t* value1, uint64_t* value2)
{
    return gOSAddProc ? gOSAddProc(recordType, record, value1, value2) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_DeleteRecord(int16_t recordType, int32_t recordID)
{
    return gOSDeleteRecordProc ? gOSDeleteRecordProc(recordType, recordID) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_GetCurrentIdentity(char** identityName)
{
    return gOSGetCurrentIdentityProc ? gOSGetCurrentIdentityProc(identityName) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_GetContactFieldNames(char*** names, int32_t* count)
{
    return gOSGetContactFieldNamesProc ? gOSGetContactFieldNamesProc(names, count) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_GetIdentityCreateDate(uint64_t* date)
{
    return gOSGetIdentityCreateDateProc ? gOSGetIdentityCreateDateProc(date) : kOSyncNotLoadedErr;
}
int32_t OfficeSync_Disconnect() { return gOSDisconnectProc ? gOSDisconnectProc() : kOSyncNotLoadedErr; }
int32_t OfficeSync_IsConnected() { return gOSIsConnectedProc ? gOSIsConnectedProc() : kOSyncNotLoadedErr; }
