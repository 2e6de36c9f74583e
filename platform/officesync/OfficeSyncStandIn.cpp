// The stand-in Office Sync library: serves the categories and contacts of the
// file "OfficeSync Data" that lies beside the library (or beside the link it
// was loaded through). The file holds Mac OS Roman <CATEGORY> and <CONTACT>
// blocks; a query answers the matching blocks exactly as they stand, ended
// by a NUL; GetRecord answers one block by its RECORD_ID. IDs are compared
// as text: the file's decoded from Mac OS Roman, the query's UTF-8, both
// trimmed and their references replaced. It only reads: the entry points
// that would write answer an error.
//
// Only the fifteen entry points are exported (OfficeSync.map), under the names
// the agent looks up, leading underscore included.
#include "OfficeSync.h"
#include "OfficeSyncReferences.h"
#include "OfficeSyncText.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kNoErr = 0;
// Also the answer to Connect for an identity name that is not served.
constexpr int32_t kParamErr = -50;
constexpr int32_t kNotConnectedErr = -1001;
constexpr int32_t kUnknownTypeErr = -1002;
constexpr int32_t kUnknownPropertyErr = -1003;
constexpr int32_t kUnknownCategoryErr = -1004;
constexpr int32_t kReadOnlyErr = -1005;
constexpr int32_t kNoDataErr = -1006;
constexpr int32_t kNoRecordErr = -1007;
constexpr int32_t kMemErr = -108;

constexpr const char* kIdentityName = "Main Identity";
constexpr const char* kDataFileName = "OfficeSync Data";

// One block, parsed once when connecting. The block keeps its Mac OS Roman bytes so that an answer
// can repeat them unchanged, while the IDs are held decoded so that queries can be compared with
// them.
struct Record {
    std::string block;                    // the whole block as it stands in the file
    std::vector<std::string> ids;         // its RECORD_ID texts, UTF-8
    std::vector<std::string> categoryIDs; // its CATEGORY_ID texts, UTF-8
};

// What Connect loads and the queries read. The lists mean something only while connected is set.
struct Store {
    bool connected = false;
    std::vector<Record> categories; // <CATEGORY> blocks, file order
    std::vector<Record> contacts;   // <CONTACT> blocks, file order
};

// The one store that all entry points share, built on first use. No lock guards it, so calls have
// to come one at a time. The address of this function also serves dataFilePath() as a place inside
// the library.
Store& store()
{
    static Store s;
    return s;
}

// Cuts out each <tag>...</tag> with its tags, in text order. Tags must match to the letter, so one
// with attributes is passed over, and elements of the same name are not balanced when nested: the
// first closing tag ends the block.
std::vector<std::string> blocks(const std::string& text, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = text.find(open, at)) != std::string::npos) {
        const size_t end = text.find(close, at + open.size());
        // An opening tag without a closing one ends the search; the blocks found before it still
        // count.
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at, end + close.size() - at));
        // Going on behind the closing tag keeps the blocks from overlapping.
        at = end + close.size();
    }
    return found;
}

std::string trimmed(std::string_view s)
{
    const char* space = " \t\r\n";
    const size_t first = s.find_first_not_of(space);
    // Text of nothing but white space gives an empty string; without this return, npos would go
    // into substr() and throw.
    if (first == std::string_view::npos)
        return {};
    // For " 12 " the first kept place is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
    return std::string(s.substr(first, s.find_last_not_of(space) - first + 1));
}

// An ID as the file and the query write it: trimmed, then references replaced.
std::string idText(std::string_view s)
{
    // Trimming comes first so that a space written as &#32; stays part of the ID. Keep leaves
    // unknown references in place, so IDs that differ only in them stay different.
    return osync::decodeReferences(trimmed(s), osync::UnknownEntity::Keep);
}

// The IDs of every <tag> element of UTF-8 text.
std::vector<std::string> elementIDs(const std::string& text, std::string_view tag)
{
    std::vector<std::string> texts;
    const std::string open = "<" + std::string(tag) + ">";
    // The closing tag is one character longer than the opening one, hence the extra 1. For
    // <RECORD_ID>7</RECORD_ID> the element has 24 characters and the opening tag 11, which leaves
    // 24 - 22 - 1 = 1 for the text.
    for (const std::string& element : blocks(text, tag))
        texts.push_back(idText(std::string_view(element).substr(open.size(), element.size() - 2 * open.size() - 1)));
    return texts;
}

// Turns the blocks of one kind into records, in file order, with the IDs taken from a decoded
// copy.
std::vector<Record> records(const std::string& text, std::string_view tag)
{
    std::vector<Record> found;
    for (std::string& block : blocks(text, tag)) {
        // The copy has to be made before the next line moves the block away.
        const std::string decoded = osync::macRomanToUTF8(block);
        found.push_back({std::move(block), elementIDs(decoded, "RECORD_ID"), elementIDs(decoded, "CATEGORY_ID")});
    }
    return found;
}

// The raw text of the first <tag> element of the query.
std::optional<std::string> firstElementText(const std::string& text, std::string_view tag)
{
    // A missing or unclosed element gives nothing, which callers can tell from an empty element:
    // that one gives an empty string.
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    const size_t at = text.find(open);
    if (at == std::string::npos)
        return std::nullopt;
    const size_t end = text.find(close, at + open.size());
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(at + open.size(), end - at - open.size());
}

// Finds the data file through the dynamic linker, which knows the path this library was loaded by.
// A library loaded as /a/lib.so reads "/a/OfficeSync Data".
std::string dataFilePath()
{
    Dl_info info{};
    // Without a known path the bare name is used, which is then looked up in the working
    // directory.
    if (!dladdr(reinterpret_cast<void*>(&store), &info) || !info.dli_fname)
        return kDataFileName;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(kDataFileName) : path.substr(0, slash + 1) + kDataFileName;
}

// The whole data file; nothing when it is not a plain file or a read fails.
// The library never throws into its caller.
std::optional<std::string> readDataFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO before its type can be checked, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    // The check is made on the open descriptor, so the file checked is the file read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal that interrupts the read is no failure; the read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // A failure part way throws away what was read, so half a file is not taken for a
            // whole one.
            if (n < 0)
                text.reset();
            // Zero is the end of the file. An empty file gives an empty text, not a failure.
            if (n <= 0)
                break;
            text->append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return text;
}

// Appends the query's type and exact bytes to the file TRV_OFFICESYNC_LOG
// names. The log is private: made 0600, never through a link, never a file
// another user owns or one with other names. Only a plain file is written,
// and opening never waits (a FIFO without a reader would hold the caller).
void logQuery(int16_t recordType, const OfficeSyncBlock* query)
{
    // With the variable unset or empty nothing is logged. Failures are silent too, so the log does
    // not change what a query answers.
    const char* path = std::getenv("TRV_OFFICESYNC_LOG");
    if (!path || !*path)
        return;
    // The mode counts only when the file is made here; an existing file keeps its own, which is
    // looked at below.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    // The mode is tested last, so fchmod() is reached only for a plain file of our own with a
    // single name. If it cannot be narrowed to 0600, nothing is written.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
        && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0600) == 0)) {
        // A category query of 40 bytes starts with "Query type 1, 40 bytes". The count lets a
        // reader find the end of the bytes, which may hold line breaks or NULs of their own.
        std::string record = "Query type " + std::to_string(recordType) + ", " + std::to_string(query->size) + " bytes\n";
        record.append(reinterpret_cast<const char*>(query->bytes), query->size);
        record += '\n';
        const char* p = record.data();
        size_t left = record.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            // A short write goes on from where it stopped; an error or a write of nothing ends the
            // attempt.
            if (n <= 0)
                break;
            p += n;
            left -= size_t(n);
        }
    }
    ::close(fd);
}

// Copies the text into one malloc that the receiver frees. The size counts the closing NUL, so
// "abc" makes a block of size 4 and an empty text one of size 1. Gives null when memory runs out.
OfficeSyncBlock* newBlock(const std::string& text)
{
    auto* block = static_cast<OfficeSyncBlock*>(std::malloc(sizeof(OfficeSyncBlock) + text.size() + 1));
    if (!block)
        return nullptr;
    block->size = uint32_t(text.size() + 1);
    std::memcpy(block->bytes, text.data(), text.size());
    block->bytes[text.size()] = 0;
    return block;
}

// strdup() allocates with malloc, so the receiver can free() the string as the interface promises.
char* newString(const char* text)
{
    return ::strdup(text);
}

// Hands out an array of strings; the receiver frees the strings and then the array. One slot more
// than the names is allocated, and calloc() leaves it null, so the list can be walked by its count
// or up to the null. The count leaves that slot out.
int32_t answerList(const std::vector<std::string>& names, char*** list, int32_t* count)
{
    if (!list || !count)
        return kParamErr;
    *list = static_cast<char**>(std::calloc(names.size() + 1, sizeof(char*)));
    if (!*list)
        return kMemErr;
    for (size_t i = 0; i < names.size(); ++i)
        (*list)[i] = newString(names[i].c_str());
    *count = int32_t(names.size());
    return kNoErr;
}

} // namespace

// Keeps the symbol visible even when the library is built with hidden visibility as the default.
#define OFFICESYNC_EXPORT __attribute__((visibility("default")))

extern "C" {

// The asm label sets the exact symbol that a lookup by name will find, whatever the function is
// called in the source. It has to stand on a declaration ahead of the definition, so a new entry
// point needs its line here too.
OFFICESYNC_EXPORT int32_t OfficeSyncInit(long, long, long, long, long, long) __asm__("_OfficeSync_Init");
OFFICESYNC_EXPORT int32_t OfficeSyncDeInit(void) __asm__("_OfficeSync_DeInit");
OFFICESYNC_EXPORT int32_t OfficeSyncGetIdentityList(char***, int32_t*) __asm__("_OfficeSync_GetIdentityList");
OFFICESYNC_EXPORT int32_t OfficeSyncConnect(const char*) __asm__("_OfficeSync_Connect");
OFFICESYNC_EXPORT int32_t OfficeSyncGetCurrentTime(uint64_t*) __asm__("_OfficeSync_GetCurrentTime");
OFFICESYNC_EXPORT int32_t OfficeSyncQuery(int16_t, const OfficeSyncBlock*, OfficeSyncBlock**, int32_t*, uint8_t) __asm__("_OfficeSync_Query");
OFFICESYNC_EXPORT int32_t OfficeSyncUpdate(int16_t, int64_t, const OfficeSyncBlock*, uint64_t*) __asm__("_OfficeSync_Update");
OFFICESYNC_EXPORT int32_t OfficeSyncGetRecord(int16_t, int64_t, OfficeSyncBlock**) __asm__("_OfficeSync_GetRecord");
OFFICESYNC_EXPORT int32_t OfficeSyncAdd(int16_t, const OfficeSyncBlock*, uint64_t*, uint64_t*) __asm__("_OfficeSync_Add");
OFFICESYNC_EXPORT int32_t OfficeSyncDeleteRecord(int16_t, int32_t) __asm__("_OfficeSync_DeleteRecord");
OFFICESYNC_EXPORT int32_t OfficeSyncGetCurrentIdentity(char**) __asm__("_OfficeSync_GetCurrentIdentity");
OFFICESYNC_EXPORT int32_t OfficeSyncGetContactFieldNames(char***, int32_t*) __asm__("_OfficeSync_GetContactFieldNames");
OFFICESYNC_EXPORT int32_t OfficeSyncGetIdentityCreateDate(uint64_t*) __asm__("_OfficeSync_GetIdentityCreateDate");
OFFICESYNC_EXPORT int32_t OfficeSyncDisconnect(void) __asm__("_OfficeSync_Disconnect");
#ifndef OFFICESYNC_WITHOUT_ISCONNECTED
// With the macro defined the library lacks this symbol altogether, and a lookup of it fails.
OFFICESYNC_EXPORT int32_t OfficeSyncIsConnected(void) __asm__("_OfficeSync_IsConnected");
#endif

// Nothing needs setting up: the arguments are ignored and the store builds itself on first use.
int32_t OfficeSyncInit(long, long, long, long, long, long) { return kNoErr; }

int32_t OfficeSyncDeInit(void)
{
    // Drops the records as well as the connection.
    store() = Store{};
    return kNoErr;
}

int32_t OfficeSyncGetIdentityList(char*** names, int32_t* count) { return answerList({kIdentityName}, names, count); }

// Reads and parses the data file anew at each call, so changes to the file show after the next
// connect.
int32_t OfficeSyncConnect(const char* identityName)
{
    Store& s = store();
    // The old data goes before anything is checked, so a failed connect leaves the library
    // disconnected and empty, even if it was connected before.
    s = Store{};
    if (!identityName || std::strcmp(identityName, kIdentityName) != 0)
        return kParamErr;
    const std::optional<std::string> data = readDataFile(dataFilePath());
    if (!data)
        return kNoDataErr;
    const std::string& text = *data;
    s.categories = records(text, "CATEGORY");
    s.contacts = records(text, "CONTACT");
    // Set last, after both lists are filled, since the queries go by this flag.
    s.connected = true;
    return kNoErr;
}

// The time is in whole seconds since the start of 1970.
int32_t OfficeSyncGetCurrentTime(uint64_t* time)
{
    if (!time)
        return kParamErr;
    *time = uint64_t(std::time(nullptr));
    return kNoErr;
}

// Picks the matching records by the query's PROPERTY and VALUE and answers their blocks joined in
// file order. The reply is the receiver's to free; count may be null and is written only on
// success.
int32_t OfficeSyncQuery(int16_t recordType, const OfficeSyncBlock* query, OfficeSyncBlock** reply, int32_t* count,
                        uint8_t)
{
    if (!query || !reply)
        return kParamErr;
    *reply = nullptr;
    // Logged ahead of the connection check, so refused queries are on record as well.
    logQuery(recordType, query);
    const Store& s = store();
    if (!s.connected)
        return kNotConnectedErr;
    // The query's length comes from its size field, so it needs no closing NUL.
    const std::string text(reinterpret_cast<const char*>(query->bytes), query->size);
    // The property is compared exactly as written, spaces included; the value is trimmed and
    // decoded first, as the file's IDs were.
    const std::optional<std::string> property = firstElementText(text, "PROPERTY");
    std::optional<std::string> value = firstElementText(text, "VALUE");
    if (value)
        value = idText(*value);
    // Pointers into the store are enough, as nothing changes it before the answer is joined.
    std::vector<const Record*> answer;
    auto contains = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // A missing PROPERTY compares unequal to any text and so ends in the last branch.
    if (recordType == kOfficeSyncCategoryRecord && property == "ALL RECORDS") {
        for (const Record& category : s.categories)
            answer.push_back(&category);
    } else if (recordType == kOfficeSyncContactRecord && property == "ALL RECORDS") {
        for (const Record& contact : s.contacts)
            answer.push_back(&contact);
    } else if (recordType == kOfficeSyncContactRecord && property == "CATEGORY" && value) {
        // A category that is not in the file is an error. One that is there but has no contacts
        // succeeds, with a count of 0 and a block holding just the NUL.
        if (std::none_of(s.categories.begin(), s.categories.end(),
                         [&](const Record& category) { return contains(category.ids, *value); }))
            return kUnknownCategoryErr;
        for (const Record& contact : s.contacts)
            if (contains(contact.categoryIDs, *value))
                answer.push_back(&contact);
    } else if (recordType != kOfficeSyncCategoryRecord && recordType != kOfficeSyncContactRecord) {
        return kUnknownTypeErr;
    } else {
        return kUnknownPropertyErr;
    }
    // Blocks follow one another with no separator, and the line breaks between them in the file
    // are not carried over.
    std::string joined;
    for (const Record* record : answer)
        joined += record->block;
    *reply = newBlock(joined);
    if (!*reply)
        return kMemErr;
    if (count)
        *count = int32_t(answer.size());
    return kNoErr;
}

// Answers the error without touching the value; Add and DeleteRecord refuse in the same way.
int32_t OfficeSyncUpdate(int16_t, int64_t, const OfficeSyncBlock*, uint64_t*) { return kReadOnlyErr; }
// Answers the first record, in file order, whose first RECORD_ID is the number asked for; later
// records with the same ID stay hidden.
int32_t OfficeSyncGetRecord(int16_t recordType, int64_t recordID, OfficeSyncBlock** record)
{
    if (!record)
        return kParamErr;
    *record = nullptr;
    const Store& s = store();
    if (!s.connected)
        return kNotConnectedErr;
    if (recordType != kOfficeSyncCategoryRecord && recordType != kOfficeSyncContactRecord)
        return kUnknownTypeErr;
    // The comparison is between texts, so 7 finds "7" but not "007".
    const std::string wanted = std::to_string(recordID);
    for (const Record& found : recordType == kOfficeSyncCategoryRecord ? s.categories : s.contacts) {
        if (!found.ids.empty() && found.ids.front() == wanted) {
            *record = newBlock(found.block);
            return *record ? kNoErr : kMemErr;
        }
    }
    return kNoRecordErr;
}
int32_t OfficeSyncAdd(int16_t, const OfficeSyncBlock*, uint64_t*, uint64_t*) { return kReadOnlyErr; }
int32_t OfficeSyncDeleteRecord(int16_t, int32_t) { return kReadOnlyErr; }

int32_t OfficeSyncGetCurrentIdentity(char** identityName)
{
    if (!identityName)
        return kParamErr;
    *identityName = newString(kIdentityName);
    return *identityName ? kNoErr : kMemErr;
}

// The names come in a fixed order, whatever the data file holds: a count of 16, in an array of 17
// slots.
int32_t OfficeSyncGetContactFieldNames(char*** names, int32_t* count)
{
    return answerList({"RECORD_ID", "FIRST_NAME", "LAST_NAME", "COMPANY", "DEFAULT_ADDRESS", "HOME_ADDRESS",
                       "HOME_CITY", "HOME_STATE", "HOME_ZIP", "HOME_COUNTRY", "BUSINESS_ADDRESS", "BUSINESS_CITY",
                       "BUSINESS_STATE", "BUSINESS_ZIP", "BUSINESS_COUNTRY", "CATEGORY_ID"},
                      names, count);
}

// The date is a fixed 0, with success, and needs no connection.
int32_t OfficeSyncGetIdentityCreateDate(uint64_t* date)
{
    if (!date)
        return kParamErr;
    *date = 0;
    return kNoErr;
}

// The records stay in memory until the next connect or DeInit, but the flag makes queries refuse
// at once.
int32_t OfficeSyncDisconnect(void)
{
    store().connected = false;
    return kNoErr;
}

#ifndef OFFICESYNC_WITHOUT_ISCONNECTED
// Unlike the other entry points this answers a truth value: 1 means connected, not an error.
int32_t OfficeSyncIsConnected(void) { return store().connected ? 1 : 0; }
#endif

} // extern "C"
