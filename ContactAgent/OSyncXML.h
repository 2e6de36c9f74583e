// The agent's toolkit for reading Office Sync replies and record blocks: an
// event-driven XML reader with a stack of element matchers, the record ID and
// modification date of a record, the whole tagged blocks of a reply, string
// comparison and search that fold case and accents over Mac OS Roman, and
// converters of property text to numbers, truth values and name lists.
//
// Texts are byte strings: UTF-8 unless a function says Mac OS Roman. The
// reader is our own: it must go on past entity references it does not know.
#pragma once

#include "OSyncResources.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Folding comparison and search (Mac OS Roman bytes)

unsigned char OSync_FoldByte(unsigned char c);
// 1 when the NUL-terminated texts are folded-equal, else 0.
int MyStrEqual(const char* a, const char* b);
// 1 when the first n bytes are folded-equal, or folded-equal up to and
// including a NUL before that; else 0.
int MyStrNEqual(const char* a, const char* b, int16_t n);
// The offset of the first folded-equal occurrence of the NUL-terminated
// pattern within the first length bytes of data, or -1; an empty pattern is
// found at 0. Never reads past length. Answers 0.
int MyNSubstringSearch(const char* data, const char* pattern, int32_t length, int32_t* offset);

// ---- Property text

// The leading decimal number (after white space, with its sign); 0 when
// there is none or it does not fit.
int32_t FromLongProp(const std::string& text);
int64_t FromLongLongProp(const std::string& text);
// 1 when the text, upper-cased, is exactly "TRUE".
int FromBooleanProp(const std::string& text);

// ---- Property-name lists

using OSyncNameArray = std::vector<std::string>;

struct PropMapEntry {
    int16_t field;
    char name[30]; // NUL-terminated Mac OS Roman
};
static_assert(sizeof(PropMapEntry) == 32);

// The file whose string lists the name lookups read (the agent's own at start).
void OSync_SetStringResourceFileID(osync::ResFile file);
std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromResource(int16_t resourceID, int count);
std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromPropMap(const PropMapEntry* entries, int count);
std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromSingleStringRef(const std::string& name);
std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromTwoStringRefs(const std::string& first, const std::string& second);
// The 1-based index of the first of items 1 to count of the list equal to
// the name upper-cased (items are stored upper-cased), or 0.
int OSync_PropNameInResourceList(const std::string& name, int16_t resourceID, int count);

// ---- The reader

class CXMLParser;
class CXMLPropertyParser;

// A node the reader has open.
struct CXMLParserItemRef {
    enum Kind { kDocument = 1, kElement = 2, kText = 6 };
    Kind kind;
    std::optional<std::string> text; // element name or text; none for the document
};

// Indexes are 1-based positions in the matcher's name list; a data callback
// gets 0 from a matcher without names. Results are not used.
using OSyncStartProc = int (*)(CXMLParser* reader, const std::string& name, int index, void* user);
using OSyncEndProc = int (*)(CXMLParser* reader, const std::string& name, int index, void* user, void* endedUser);
using OSyncDataProc = int (*)(CXMLParser* reader, int index, const std::string& text, void* user);

class CXMLParser {
public:
    CXMLParser(const void* bytes, size_t length);
    // Destroys the matchers still on the stack.
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // False when the bytes are not well formed; the parse stops there.
    bool Parse();
    void PushPropertyParser(CXMLPropertyParser* matcher);
    CXMLPropertyParser* PopPropertyParser();
    CXMLPropertyParser* top() const { return _top; }

private:
    friend class CXMLPropertyParser;
    void remove(CXMLPropertyParser* matcher);
    void childAdded(const CXMLParserItemRef& parent, const CXMLParserItemRef& child);
    void nodeClosed(const CXMLParserItemRef& item);

    CXMLPropertyParser* _top = nullptr;
    std::string _data;
};

class CXMLPropertyParser {
public:
    // Takes the element name (none: a matcher that never ends) and the names.
    CXMLPropertyParser(CXMLParser* reader, std::optional<std::string> elementName,
                       std::unique_ptr<OSyncNameArray> names, int count, OSyncStartProc start, OSyncEndProc end,
                       OSyncDataProc data, void* user);
    // Takes the matcher off its reader's stack.
    virtual ~CXMLPropertyParser();
    CXMLPropertyParser(const CXMLPropertyParser&) = delete;
    CXMLPropertyParser& operator=(const CXMLPropertyParser&) = delete;

    void ElementStart(const CXMLParserItemRef& element);
    void ElementEnd(const CXMLParserItemRef& element, CXMLPropertyParser* ended);
    void Data(const CXMLParserItemRef& parent, const CXMLParserItemRef& text);

    const std::optional<std::string>& elementName() const { return _elementName; }
    void* user() const { return _user; }

private:
    friend class CXMLParser;
    int indexOf(const std::string& name) const;

    CXMLPropertyParser* _next = nullptr;
    CXMLParser* _reader;
    bool _onStack = false;
    void* _user;
    std::optional<std::string> _elementName;
    OSyncNameArray _names;
    OSyncStartProc _start;
    OSyncEndProc _end;
    OSyncDataProc _data;
};

CXMLParser* OSync_CreateXMLParser(const void* bytes, size_t length);
bool OSync_XMLParse(CXMLParser* reader);
void OSync_ReleaseXMLParser(CXMLParser* reader);
// Made on the heap and pushed on the reader's stack; the reader destroys it
// when its element ends, or with itself.
CXMLPropertyParser* OSync_CreateXMLPropertyParser(CXMLParser* reader, std::optional<std::string> elementName,
                                                  std::unique_ptr<OSyncNameArray> names, int count,
                                                  OSyncStartProc start, OSyncEndProc end, OSyncDataProc data,
                                                  void* user);
void OSync_ReleaseXMLPropertyParser(CXMLPropertyParser* matcher);

// A data callback that appends the text to user, a std::string.
int String_Data(CXMLParser* reader, int index, const std::string& text, void* user);

// ---- Record helpers

struct OSync_RecordInfo {
    int64_t recordID; // 0: not seen
    int64_t modDate;
};

// 1 when the block names a non-zero record ID.
int GetRecordInfo_FromXML(std::string_view block, OSync_RecordInfo* info);
int RecordID_Data(CXMLParser* reader, int index, const std::string& text, void* user);

// The whole <tag>...</tag> blocks of the block, in order, at most count of
// them (count in: the capacity, out: how many were found). Tag names of more
// than 108 characters find nothing.
void GetXMLBlocks(const std::string* block, const std::string& tagName, std::vector<std::string>& blocks,
                  int32_t& count);
