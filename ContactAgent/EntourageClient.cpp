/*
 * Sends queries to Office Sync and hands the replies back as UTF-8. init loads the library and
 * connects to the current identity before the searches are used. Both searches go through
 * runQuery, which packs the text from queryText into a sized block, sends it and converts the
 * reply block.
 */
#include "EntourageClient.h"

#include "CCFStrXMLProp.h"
#include "OfficeSyncText.h"
#include "OSyncXML.h"
#include "OfficeSyncGlue.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

EntourageClient::~EntourageClient()
{
    // The flag is set before the identity is asked for, so this also runs after an init that
    // failed at the identity or the connection, but not after one that failed to load the
    // libraries.
    if (_initialised)
        OfficeSync_DeInit();
}

bool EntourageClient::init()
{
    // The reply toolkit's name lookups read the agent's own string lists.
    OSync_SetStringResourceFileID(osync::currentResFile());
    if (LoadNecessaryLibs() != kOSyncNoErr)
        return false;
    OfficeSync_Init(0x10000, 0, 0, 0, 0, 0);
    _initialised = true;
    char* name = nullptr;
    const int32_t result = OfficeSync_GetCurrentIdentity(&name);
    // Takes the name over before the result is checked, so the failing path frees it too.
    const std::unique_ptr<char, FreeDeleter> identity(name);
    if (result != 0 || !identity)
        return false;
    return OfficeSync_Connect(identity.get()) == 0;
}

std::optional<std::string> EntourageClient::searchForCategories()
{
    return runQuery(kOfficeSyncCategoryRecord, "ALL RECORDS", {});
}

std::optional<std::string> EntourageClient::searchForContactsInCategory(const std::optional<std::string>& categoryID)
{
    // Only an absent category asks for all records; an empty string is still sent as a category.
    if (categoryID)
        return runQuery(kOfficeSyncContactRecord, "CATEGORY", *categoryID);
    return runQuery(kOfficeSyncContactRecord, "ALL RECORDS", {});
}

std::string EntourageClient::queryText(const char* property, const std::string& value)
{
    CCFStrXMLProp root("QUERY");
    CCFStrXMLProp& criteria = root.addChild("CRITERIA");
    criteria.addChild("PROPERTY", property);
    criteria.addChild("COMPARISON", "EQUALS");
    criteria.addChild("VALUE", value);
    std::string text;
    root.OutputXML(text);
    return text;
}

std::optional<std::string> EntourageClient::runQuery(int16_t recordType, const char* property, const std::string& value)
{
    const std::string text = queryText(property, value);
    // The text follows the header with no terminator, so size is what marks its end.
    const std::unique_ptr<OfficeSyncBlock, FreeDeleter> query(
        static_cast<OfficeSyncBlock*>(std::malloc(sizeof(OfficeSyncBlock) + text.size())));
    if (!query)
        return std::nullopt;
    query->size = uint32_t(text.size());
    std::memcpy(query->bytes, text.data(), text.size());
    OfficeSyncBlock* replyBlock = nullptr;
    int32_t count = 0;
    const int32_t result = OfficeSync_Query(recordType, query.get(), &replyBlock, &count, 0);
    // Owned before the check, so a block that comes with an error is freed as well.
    const std::unique_ptr<OfficeSyncBlock, FreeDeleter> reply(replyBlock);
    if (result != 0 || !reply)
        return std::nullopt;
    // Up to the first NUL, never past the block.
    const auto* bytes = reinterpret_cast<const char*>(reply->bytes);
    return osync::macRomanToUTF8(std::string_view(bytes, strnlen(bytes, reply->size)));
}
