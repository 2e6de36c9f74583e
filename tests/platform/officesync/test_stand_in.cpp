// The stand-in Office Sync library, loaded in-process from an Office folder
// as the agent loads it: what it exports, what it serves, and its query log.
#include "OfficeSync.h"
#include "OfficeSyncTestSupport.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// SetUp connects again and switches the log off before each test, so a test may end disconnected
// or with the log variable still set.
class StandIn : public ::testing::Test {
protected:
    // One load for the process: the loader gives a second link to the same file the first one's name.
    static void SetUpTestSuite()
    {
        folder = new OfficeSyncFolder;
        folder->make();
        // RTLD_NOW makes an unresolved symbol fail here instead of at the first call. RTLD_LOCAL
        // keeps the exports out of the global scope, so they are looked up through this handle.
        handle = dlopen((folder->office() + "/libOfficeSync.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    }
    static void TearDownTestSuite()
    {
        // The folder stays until the last test is done, since the log test also puts its files
        // there.
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        // Null when loading failed. A fatal failure in SetUp keeps the test body from running with
        // null function pointers.
        ASSERT_NE(handle, nullptr);
        connect = proc<OfficeSync_ConnectProc>("_OfficeSync_Connect");
        query = proc<OfficeSync_QueryProc>("_OfficeSync_Query");
        ASSERT_EQ(connect("Main Identity"), 0);
        qunsetenv("TRV_OFFICESYNC_LOG");
    }

    // A name the library does not export gives a null pointer, so calling the result needs a name
    // known to exist.
    template <class Proc> static Proc proc(const char* name) { return reinterpret_cast<Proc>(dlsym(handle, name)); }

    // The reply's text, or the result when it is not 0.
    std::string ask(int16_t type, const std::string& text, int32_t* result = nullptr)
    {
        // The text follows the block's header in the same allocation. The declared struct size
        // plus the text length is always enough, and size counts the text alone, without a
        // terminator.
        auto* block = static_cast<OfficeSyncBlock*>(std::malloc(sizeof(OfficeSyncBlock) + text.size()));
        block->size = uint32_t(text.size());
        std::memcpy(block->bytes, text.data(), text.size());
        // Starts null, so a query that gives no reply is told apart from one that does.
        OfficeSyncBlock* reply = nullptr;
        int32_t count = -1;
        const int32_t r = query(type, block, &reply, &count, 0);
        std::free(block);
        if (result)
            *result = r;
        std::string answer;
        if (reply) {
            EXPECT_EQ(reply->bytes[reply->size - 1], 0); // ended by a NUL, within its size
            // The reply's size includes the closing NUL, which is left out of the returned text.
            answer.assign(reinterpret_cast<const char*>(reply->bytes), reply->size - 1);
            // The library allocates the reply and the caller releases it with free.
            std::free(reply);
        }
        return answer;
    }

    static inline OfficeSyncFolder* folder = nullptr;
    static inline void* handle = nullptr;
    OfficeSync_ConnectProc connect = nullptr;
    OfficeSync_QueryProc query = nullptr;
};

std::string allRecords()
{
    return "<QUERY>\r<CRITERIA>\r<PROPERTY>ALL RECORDS</PROPERTY>\r<COMPARISON>EQUALS</COMPARISON>\r<VALUE></VALUE>\r"
           "</CRITERIA>\r</QUERY>\r";
}

std::string category(const std::string& escapedID)
{
    // The ID goes in unchanged, so the caller must already have escaped characters that are
    // special in XML.
    return "<QUERY>\r<CRITERIA>\r<PROPERTY>CATEGORY</PROPERTY>\r<COMPARISON>EQUALS</COMPARISON>\r<VALUE>" + escapedID
           + "</VALUE>\r</CRITERIA>\r</QUERY>\r";
}

TEST_F(StandIn, ExportsTheFifteenEntryPointsOnly)
{
    for (const char* name :
         {"_OfficeSync_Init", "_OfficeSync_DeInit", "_OfficeSync_GetIdentityList", "_OfficeSync_Connect",
          "_OfficeSync_GetCurrentTime", "_OfficeSync_Query", "_OfficeSync_Update", "_OfficeSync_GetRecord",
          "_OfficeSync_Add", "_OfficeSync_DeleteRecord", "_OfficeSync_GetCurrentIdentity",
          "_OfficeSync_GetContactFieldNames", "_OfficeSync_GetIdentityCreateDate", "_OfficeSync_Disconnect",
          "_OfficeSync_IsConnected"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // The leading underscore is part of the exported name: the same name without it must not be
    // found.
    EXPECT_EQ(dlsym(handle, "OfficeSync_Init"), nullptr);
    EXPECT_EQ(dlsym(handle, "OfficeSyncInit"), nullptr);
}

TEST_F(StandIn, QueriesAndRecords)
{
    int32_t result = 0;
    const std::string categories = ask(kOfficeSyncCategoryRecord, allRecords(), &result);
    EXPECT_EQ(result, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The two spaces before the name must be kept.
    EXPECT_EQ(categories.rfind("<CATEGORY>\r<RECORD_ID>7</RECORD_ID>\r<NAME>  Friends</NAME>\r</CATEGORY>", 0), 0u);
    // The escaped ID has to be decoded before it can match. The record number is 2 to the power 53
    // plus 1, the first whole number a double cannot hold.
    EXPECT_EQ(ask(kOfficeSyncContactRecord, category("a&amp;b&lt;c")).rfind("<CONTACT>\r<RECORD_ID>9007199254740993<", 0),
              0u);
    // Contacts 2 and 3, as they stand in the file.
    const std::string work = ask(kOfficeSyncContactRecord, category("12"));
    EXPECT_EQ(work.rfind("<CONTACT>\r<RECORD_ID>2</RECORD_ID>\r", 0), 0u);
    EXPECT_NE(work.find("</CONTACT><CONTACT>\r<RECORD_ID>3</RECORD_ID>\r"), std::string::npos);
    // The closing tag has ten characters, so nothing may follow the last contact.
    EXPECT_EQ(work.size() - work.rfind("</CONTACT>"), 10u);
    // Each of these must return an error and no text: category 99, a category filter on category
    // records, record type 3, and a query without criteria.
    for (const auto& [type, text] : {std::pair<int16_t, std::string>{kOfficeSyncContactRecord, category("99")},
                                     {kOfficeSyncCategoryRecord, category("7")},
                                     {3, allRecords()},
                                     {kOfficeSyncContactRecord, "<QUERY></QUERY>"}}) {
        EXPECT_TRUE(ask(type, text, &result).empty());
        EXPECT_NE(result, 0) << text;
    }

    auto getRecord = proc<OfficeSync_GetRecordProc>("_OfficeSync_GetRecord");
    OfficeSyncBlock* record = nullptr;
    ASSERT_EQ(getRecord(kOfficeSyncContactRecord, 9007199254740993LL, &record), 0);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(record->bytes)).find("<COMPANY>Acme</COMPANY>"),
              std::string::npos);
    std::free(record);
    // One less than the real number. If IDs passed through a double, both would become the same
    // value and this lookup would wrongly succeed.
    EXPECT_NE(getRecord(kOfficeSyncContactRecord, 9007199254740992LL, &record), 0);
    // The pointer still held the freed record before the call, so null shows that a failed lookup
    // clears it.
    EXPECT_EQ(record, nullptr);

    // It never writes.
    EXPECT_NE(proc<OfficeSync_DeleteRecordProc>("_OfficeSync_DeleteRecord")(kOfficeSyncContactRecord, 1), 0);
    uint64_t a = 0, b = 0;
    EXPECT_NE(proc<OfficeSync_AddProc>("_OfficeSync_Add")(kOfficeSyncContactRecord, nullptr, &a, &b), 0);
    EXPECT_NE(proc<OfficeSync_UpdateProc>("_OfficeSync_Update")(kOfficeSyncContactRecord, 1, nullptr, &a), 0);

    // Nothing is served to another identity, or after disconnecting.
    EXPECT_NE(connect("Other Identity"), 0);
    ask(kOfficeSyncCategoryRecord, allRecords(), &result);
    EXPECT_NE(result, 0);
}

TEST_F(StandIn, QueryLogIsPrivate)
{
    const QString log = folder->path("private.log");
    // Set long after the library was loaded, so the variable has to be read at query time.
    qputenv("TRV_OFFICESYNC_LOG", log.toUtf8());
    ask(kOfficeSyncCategoryRecord, allRecords());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An entry is a header with record type and byte count, the query as sent with its carriage
    // returns, and a newline. The text of allRecords() is 121 bytes long.
    EXPECT_EQ(file.readAll(), QByteArray("Query type 1, 121 bytes\n") + allRecords().c_str() + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(log.toUtf8().constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An open log is made private before it is written.
    const QString shared = folder->path("shared.log");
    QFile open(shared);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.close();
    ::chmod(shared.toUtf8().constData(), 0644);
    qputenv("TRV_OFFICESYNC_LOG", shared.toUtf8());
    ask(kOfficeSyncCategoryRecord, allRecords());
    ASSERT_EQ(::stat(shared.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The existing file was really used: its permissions were tightened and the entry was still
    // written.
    EXPECT_GT(st.st_size, 0);

    // Never through a link, symbolic or hard.
    const QString target = folder->path("target");
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(target).open(QIODevice::WriteOnly);
    const QString symbolic = folder->path("symbolic.log");
    ASSERT_TRUE(QFile::link(target, symbolic));
    const QString hard = folder->path("hard.log");
    // A hard link looks like an ordinary file and shares its target's data. What gives it away is
    // a link count above one, so a check for symbolic links alone would miss it.
    ASSERT_EQ(::link(target.toUtf8().constData(), hard.toUtf8().constData()), 0);
    for (const QString& path : {symbolic, hard}) {
        qputenv("TRV_OFFICESYNC_LOG", path.toUtf8());
        ask(kOfficeSyncCategoryRecord, allRecords());
    }
    // Both paths lead to this one file, so a size of 0 settles both cases.
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

} // namespace
