// The agent's toolkit for Office Sync replies: folding comparison, property
// text, name lists, the reader and its matchers, record IDs and blocks.
#include "OSyncXML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The strings are Mac OS Roman bytes, and the answer is 1 for equal and 0 for different.
TEST(OSyncFolding, ComparisonFoldsCaseAndAccents)
{
    // "Müller" with a lower-case u-umlaut (0x9F), and "MULLER".
    EXPECT_EQ(MyStrEqual("M\x9Fller", "MULLER"), 1);
    // Tried both ways round, so that a string which is just the start of the other is not taken as
    // equal, whichever comes first.
    EXPECT_EQ(MyStrEqual("M\x9Fller", "MULLERS"), 0);
    EXPECT_EQ(MyStrEqual("MULLERS", "M\x9Fller"), 0);
    EXPECT_EQ(MyStrEqual("\xCF" "uvre", "\xAE" "UVRE"), 1); // œ folds to Æ
    // 0xD2 and 0xD3 are the curly double quotes, and both fold to the straight one.
    EXPECT_EQ(MyStrEqual("\xD2quoted\xD3", "\"QUOTED\""), 1);
    EXPECT_EQ(MyStrEqual("", ""), 1);

    // The first five bytes agree after folding, up to and including the hyphen. The sixth sets "a"
    // against "n".
    EXPECT_EQ(MyStrNEqual("caf\x8E-au-lait", "CAFE-noir", 5), 1);
    EXPECT_EQ(MyStrNEqual("caf\x8E-au-lait", "CAFE-noir", 6), 0);
    EXPECT_EQ(MyStrNEqual("ab", "AB", 10), 1); // equal through the NUL
    EXPECT_EQ(MyStrNEqual("ab", "ABC", 10), 0);
}

TEST(OSyncFolding, SearchStaysWithinItsLength)
{
    const char data[] = "xx<contact>yy"; // 13 bytes
    // The pattern is 9 bytes long and starts at offset 2, so it ends at 11: a length of 11 finds
    // it and 10 does not. An empty pattern is found at 0 even in no data at all.
    struct Row {
        const char* pattern;
        int32_t length;
        int32_t offset;
    } rows[] = {
        {"<CONTACT>", 13, 2}, {"<CONTACT>", 11, 2}, {"<CONTACT>", 10, -1}, // would need a byte past the length
        {"", 0, 0},           {"zz", 13, -1},       {"X", 0, -1},
    };
    for (const Row& row : rows) {
        // 99 is none of the expected offsets, so the search has to write its answer even when it
        // finds nothing. The return value is 0 either way, and a miss shows as offset -1.
        int32_t offset = 99;
        EXPECT_EQ(MyNSubstringSearch(data, row.pattern, row.length, &offset), 0);
        EXPECT_EQ(offset, row.offset) << row.pattern << " within " << row.length;
    }
}

TEST(OSyncProperties, NumbersAndTruthValues)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit. A number out of range gives 0, not the nearest limit, so it cannot be told from a
    // real 0 or from text without a number.
    struct Row {
        const char* text;
        int32_t asLong;
        int64_t asLongLong;
    } rows[] = {
        {"42", 42, 42},
        {"  -7 apples", -7, -7},
        {"+3", 3, 3},
        {"apples", 0, 0},
        {"", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 2147483648LL}, // out of 32-bit range
        {"9007199254740993", 0, 9007199254740993LL},
        {"9223372036854775807", 0, INT64_MAX},
        {"-9223372036854775808", 0, INT64_MIN},
        {"9223372036854775808", 0, 0},
        {"99999999999999999999", 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FromLongProp(row.text), row.asLong) << row.text;
        EXPECT_EQ(FromLongLongProp(row.text), row.asLongLong) << row.text;
    }
    for (const char* yes : {"TRUE", "true", "TrUe"})
        EXPECT_EQ(FromBooleanProp(yes), 1) << yes;
    // Unlike numbers, truth values get no trimming: a blank on either side makes the text false.
    for (const char* no : {"FALSE", "yes", "TRUE ", " true", "", "TRUEX", "1"})
        EXPECT_EQ(FromBooleanProp(no), 0) << no;
}

TEST(OSyncProperties, NameListsFromStringResourcesAndMaps)
{
    // The list is stored in Mac OS Roman, where 0x83 is a capital E-acute, while the names looked
    // up and the names returned are UTF-8.
    const osync::ResFile file = osync::addStringResourceFile({{500, {"FIRST_NAME", "", "CAF\x83", "LAST_NAME"}}});
    OSync_SetStringResourceFileID(file);
    // The answer is the position counted from 1, which leaves 0 free for "not in the list".
    EXPECT_EQ(OSync_PropNameInResourceList("first_name", 500, 4), 1);
    // An empty name is looked up like any other and finds the empty second entry.
    EXPECT_EQ(OSync_PropNameInResourceList("", 500, 4), 2);
    EXPECT_EQ(OSync_PropNameInResourceList("caf\xc3\xa9", 500, 4), 3); // é upper-cased to É
    // LAST_NAME is the fourth entry, and a count of 3 stops before it.
    EXPECT_EQ(OSync_PropNameInResourceList("last_name", 500, 3), 0);   // beyond the count
    EXPECT_EQ(OSync_PropNameInResourceList("FIRST", 500, 4), 0);
    // A list number that the file does not have gives 0 like a name that is missing.
    EXPECT_EQ(OSync_PropNameInResourceList("first_name", 501, 4), 0);
    EXPECT_EQ(*OSync_GetPropNamesFromResource(500, 3), (OSyncNameArray{"FIRST_NAME", "", "CAF\xc3\x89"}));
    // The lookups leave the current file as they found it.
    EXPECT_EQ(osync::currentResFile(), osync::kAgentResFile);
    // The file set above stays in force from call to call, so it is put back for the tests that
    // follow.
    OSync_SetStringResourceFileID(osync::kAgentResFile);

    // Names from a property map are converted too, but keep their letter case: 0x8E comes back as
    // a small e-acute.
    const PropMapEntry map[] = {{1, "RECORD_ID"}, {2, "NA\x8EME"}};
    EXPECT_EQ(*OSync_GetPropNamesFromPropMap(map, 2), (OSyncNameArray{"RECORD_ID", "NA\xc3\xa9ME"}));
    EXPECT_EQ(*OSync_GetPropNamesFromTwoStringRefs("A", "B"), (OSyncNameArray{"A", "B"}));
}

TEST(OSyncProperties, CurrentResFileGuardRestores)
{
    const osync::ResFile other = osync::addStringResourceFile({{7, {"x"}}});
    {
        const StCurResFile guard(other);
        EXPECT_EQ(osync::GetIndString(7, 1), "x");
        // -1 leaves the current file alone. At the end of the block this guard goes first and the
        // outer one last, which brings the agent's file back.
        const StCurResFile keep(-1);
        EXPECT_EQ(osync::currentResFile(), other);
    }
    EXPECT_EQ(osync::currentResFile(), osync::kAgentResFile);
    EXPECT_EQ(osync::GetIndString(osync::kOfficeSyncFileNamesID, 1), "libOfficeSync.so");
}

// The text of every element of the names, as String_Data collects it.
std::string textOf(const std::string& xml, OSyncNameArray names, bool* parsed = nullptr)
{
    std::string text;
    CXMLParser* reader = OSync_CreateXMLParser(xml.data(), xml.size());
    // Taken before the names are moved into the matcher, since the moved-from list no longer has a
    // dependable size.
    const int count = int(names.size());
    // The matcher writes straight into text through the user pointer, so text must live as long as
    // the parse. Nothing here deletes the matcher: it belongs to the reader.
    OSync_CreateXMLPropertyParser(reader, std::nullopt, std::make_unique<OSyncNameArray>(std::move(names)), count,
                                  nullptr, nullptr, String_Data, &text);
    // The text gathered before an error is kept and returned; the parse result goes to the caller
    // who asks for it.
    const bool ok = OSync_XMLParse(reader);
    if (parsed)
        *parsed = ok;
    OSync_ReleaseXMLParser(reader);
    return text;
}

TEST(OSyncReader, ReferencesInText)
{
    // One pass through the reader per row. Comments, CDATA sections and processing instructions
    // add nothing, not even the text inside CDATA, and blanks are kept. The expected "\xc3\xa9"
    // "A" is split because A is a hex digit and would otherwise be read into the escape.
    struct Row {
        const char* xml;
        const char* text;
    } rows[] = {
        {"<N>AT&amp;T &lt;x&gt;</N>", "AT&T <x>"},
        {"<N>&quot;Bob&apos;s&quot;</N>", "\"Bob's\""},
        {"<N>a&nbsp;b&copy;</N>", "ab"}, // entities it does not know add nothing
        {"<N>&#233;&#x41;</N>", "\xc3\xa9" "A"},
        {"<N>&#0;&#xD800;&#1114112;</N>", "&#0;&#xD800;&#1114112;"}, // no such characters
        {"<N>  spaced  </N>", "  spaced  "},
        {"<N><!-- c --><![CDATA[hidden]]>kept<?pi x?></N>", "kept"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(textOf(row.xml, {"N"}), row.text) << row.xml;

    // A reply of nothing but "&"s is read in one pass, not one per "&".
    const std::string ampersands(16 * 1024 * 1024, '&');
    // 16,777,216 characters: work that started over at each "&" would grow with the square of
    // that.
    EXPECT_EQ(textOf("<N>" + ampersands + "</N>", {"N"}), ampersands);
    // Read in order: a bare "&", the reference giving "&", another bare "&", the reference giving
    // "<", then ";" and a last bare "&".
    EXPECT_EQ(textOf("<N>&&amp;&&lt;;&</N>", {"N"}), "&&&<;&");
}

TEST(OSyncReader, NamesMatchIgnoringCaseAndErrorsStopTheParse)
{
    EXPECT_EQ(textOf("<a><name>x</name><NAME>y</NAME><other>z</other></a>", {"Name"}), "xy");
    // Without names a matcher takes every text.
    EXPECT_EQ(textOf("<a><b>x</b>y<c/></a>", {}), "xy");
    bool parsed = true;
    // </a> arrives while <b> is open, which ends the parse, so "after" is never delivered.
    EXPECT_EQ(textOf("<a><N>first</N><b></a><N>after</N>", {"N"}, &parsed), "first");
    EXPECT_FALSE(parsed);
    // Input that runs out inside an element fails too, yet the text up to there has been handed
    // over.
    EXPECT_EQ(textOf("<a><N>open", {"N"}, &parsed), "open");
    EXPECT_FALSE(parsed);
}

// A matcher that counts its destruction.
class CountingMatcher : public CXMLPropertyParser {
public:
    // The names are copied into a list that the base class owns. The counter is held by reference
    // and must outlive the matcher.
    CountingMatcher(CXMLParser* reader, std::optional<std::string> element, OSyncNameArray names, OSyncStartProc start,
                    OSyncEndProc end, OSyncDataProc data, void* user, int& destroyed)
        : CXMLPropertyParser(reader, std::move(element), std::make_unique<OSyncNameArray>(names), int(names.size()),
                             start, end, data, user),
          _destroyed(destroyed)
    {
    }
    ~CountingMatcher() override { ++_destroyed; }

private:
    int& _destroyed;
};

// The user data of the outer matcher. One current buffer is enough for the inner matchers, because
// a contact's name is copied out when it ends, before the next one starts.
struct Contacts {
    std::vector<std::string> names; // one per ended CONTACT
    std::string current;
    int destroyed = 0;
};

// Called when a CONTACT opens. It empties the buffer and pushes a matcher tied to this element,
// which collects FIRST_NAME text until the element closes. The reader owns what is pushed.
int contactStarted(CXMLParser* reader, const std::string& name, int, void* user)
{
    auto* contacts = static_cast<Contacts*>(user);
    contacts->current.clear();
    reader->PushPropertyParser(new CountingMatcher(reader, name, {"FIRST_NAME"}, nullptr, nullptr, String_Data,
                                                   &contacts->current, contacts->destroyed));
    return 0;
}

// endedUser is the user pointer of the matcher whose element just ended, here the current buffer.
// The text is copied because the next start clears that buffer.
int contactEnded(CXMLParser*, const std::string&, int, void* user, void* endedUser)
{
    static_cast<Contacts*>(user)->names.push_back(*static_cast<std::string*>(endedUser));
    return 0;
}

TEST(OSyncReader, MatchersStackPerElementAndGoWithTheReader)
{
    // LAST_NAME is in no list, so Kay must not turn up. Cy is read into the buffer, but without a
    // closing tag contactEnded never runs for it.
    const std::string xml = "<R><contact><FIRST_NAME>Ann</FIRST_NAME></contact>"
                            "<CONTACT><first_name>Bob</first_name><LAST_NAME>Kay</LAST_NAME></CONTACT>"
                            "<CONTACT><FIRST_NAME>Cy";
    Contacts contacts;
    // Both counters have to outlive the reader, since releasing it destroys matchers that still
    // write to them.
    int outerDestroyed = 0;
    CXMLParser* reader = OSync_CreateXMLParser(xml.data(), xml.size());
    // This matcher is tied to no element, so no closing tag removes it and it stays until the
    // reader is released.
    reader->PushPropertyParser(new CountingMatcher(reader, std::nullopt, {"CONTACT"}, contactStarted, contactEnded,
                                                   nullptr, &contacts, outerDestroyed));
    EXPECT_FALSE(OSync_XMLParse(reader)); // the last contact never ends
    EXPECT_EQ(contacts.names, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(contacts.destroyed, 2); // each inner matcher went with its element
    OSync_ReleaseXMLParser(reader);
    EXPECT_EQ(contacts.destroyed, 3); // the third, left on the stack, went with the reader
    EXPECT_EQ(outerDestroyed, 1);
}

TEST(OSyncRecords, RecordInfo)
{
    // The first ID that is not 0 wins: 5 before 6, but 8 after 0. An ID out of range reads as 0
    // and so counts as not found, while a negative one is valid. The date is filled in even when
    // no ID is found and the answer is 0.
    struct Row {
        const char* xml;
        int found;
        int64_t id;
        int64_t date;
    } rows[] = {
        {"<CONTACT><RECORD_ID>12</RECORD_ID><RECORD_MOD_DATE>3456</RECORD_MOD_DATE></CONTACT>", 1, 12, 3456},
        {"<CONTACT><record_id>12</record_id></CONTACT>", 1, 12, 0},
        {"<C><RECORD_ID>5</RECORD_ID><RECORD_ID>6</RECORD_ID></C>", 1, 5, 0},
        {"<C><RECORD_ID>9007199254740993</RECORD_ID></C>", 1, 9007199254740993LL, 0},
        {"<C><RECORD_ID>99999999999999999999</RECORD_ID></C>", 0, 0, 0},
        {"<C><RECORD_ID>-4</RECORD_ID></C>", 1, -4, 0},
        {"<C><RECORD_MOD_DATE>1</RECORD_MOD_DATE></C>", 0, 0, 1},
        {"<C><RECORD_ID>0</RECORD_ID><RECORD_ID>8</RECORD_ID></C>", 1, 8, 0}, // 0 is "not seen"
        {"not xml <", 0, 0, 0},
    };
    for (const Row& row : rows) {
        // The 77s make sure that both fields are written, also when the text is not XML and both
        // must come back 0.
        OSync_RecordInfo info{77, 77};
        EXPECT_EQ(GetRecordInfo_FromXML(row.xml, &info), row.found) << row.xml;
        EXPECT_EQ(info.recordID, row.id) << row.xml;
        EXPECT_EQ(info.modDate, row.date) << row.xml;
    }
}

TEST(OSyncRecords, Blocks)
{
    // Two records with text between them and mixed case in the tags. Tags match whatever their
    // case, the blocks keep the spelling of the reply, and what lies between blocks is dropped.
    const std::string reply = "<CONTACT>\r<RECORD_ID>1</RECORD_ID>\r</CONTACT>\rjunk<contact><RECORD_ID>2</RECORD_ID></Contact>";
    struct Row {
        std::string tag;
        int32_t capacity;
        std::vector<std::string> blocks;
    } rows[] = {
        {"CONTACT", 5, {"<CONTACT>\r<RECORD_ID>1</RECORD_ID>\r</CONTACT>", "<contact><RECORD_ID>2</RECORD_ID></Contact>"}},
        {"CONTACT", 1, {"<CONTACT>\r<RECORD_ID>1</RECORD_ID>\r</CONTACT>"}},
        {"CONTACT", 0, {}},
        {"RECORD_ID", 5, {"<RECORD_ID>1</RECORD_ID>", "<RECORD_ID>2</RECORD_ID>"}},
        {"CATEGORY", 5, {}},
        {std::string(109, 'A'), 5, {}},
    };
    for (const Row& row : rows) {
        // The old entry must be gone afterwards, even when no block is found: the list is
        // replaced, not added to.
        std::vector<std::string> blocks{"stale"};
        // The count goes in as the most blocks wanted and comes out as the number found.
        int32_t count = row.capacity;
        GetXMLBlocks(&reply, row.tag, blocks, count);
        EXPECT_EQ(blocks, row.blocks) << row.tag.substr(0, 20) << " capacity " << row.capacity;
        EXPECT_EQ(count, int32_t(row.blocks.size()));
    }
    // An opening tag without its closing tag ends the search without a block.
    const std::string open = "<CONTACT>1</CONTACT><CONTACT>2";
    std::vector<std::string> blocks;
    int32_t count = 5;
    GetXMLBlocks(&open, "CONTACT", blocks, count);
    EXPECT_EQ(count, 1);
    // Set again because the call before left 1 in it. A null reply is accepted and gives no
    // blocks.
    count = 5;
    GetXMLBlocks(nullptr, "CONTACT", blocks, count);
    EXPECT_EQ(count, 0);
}

} // namespace
