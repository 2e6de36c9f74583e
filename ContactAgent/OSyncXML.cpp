/*
 * Reads tagged text in two ways: an event-driven parse, and a folded search that cuts out whole
 * blocks. Parse tracks the open elements and reports to the matcher on top of the reader's stack.
 * A callback can push another matcher, which then receives the events until its element closes;
 * the matcher below is told, and the ended one is deleted. GetRecordInfo_FromXML takes this path,
 * while GetXMLBlocks relies on MyNSubstringSearch alone.
 */
#include "OSyncXML.h"

#include "OfficeSyncText.h"
#include "OfficeSyncReferences.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// ---- Folding

namespace {

// Gives each byte the value it is compared as. The table starts as the identity, then lower-case
// ASCII and the accented letters are mapped onto plain capitals: 'e', 0x8E and 0x83 all become
// 'E'. No byte but 0 maps to 0, which the comparisons of NUL-terminated texts depend on.
constexpr std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = (unsigned char)i;
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = (unsigned char)(c - 'a' + 'A');
    auto set = [&t](int from, int to, unsigned char value) {
        for (int c = from; c <= to; ++c)
            t[size_t(c)] = value;
    };
    set(0x80, 0x81, 'A'); // Ä Å
    set(0x82, 0x82, 'C'); // Ç
    set(0x83, 0x83, 'E'); // É
    set(0x84, 0x84, 'N'); // Ñ
    set(0x85, 0x85, 'O'); // Ö
    set(0x86, 0x86, 'U'); // Ü
    set(0x87, 0x8C, 'A');
    set(0x8D, 0x8D, 'C');
    set(0x8E, 0x91, 'E');
    set(0x92, 0x95, 'I');
    set(0x96, 0x96, 'N');
    set(0x97, 0x9B, 'O');
    set(0x9C, 0x9F, 'U');
    set(0xAF, 0xAF, 'O');
    set(0xBF, 0xBF, 'O');
    set(0xBE, 0xBE, 0xAE);
    set(0xCE, 0xCF, 0xAE);
    set(0xC7, 0xC8, '"');
    set(0xD2, 0xD3, '"');
    set(0xD4, 0xD5, '\'');
    set(0xCA, 0xCA, ' ');
    set(0xCB, 0xCC, 'A');
    set(0xCD, 0xCD, 'O');
    set(0xD8, 0xD8, 'Y');
    return t;
}

constexpr std::array<unsigned char, 256> kFoldTable = makeFoldTable();

// Mac OS Roman lower-case letters and their capitals.
constexpr unsigned char kMacRomanUpper[][2] = {
    {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82}, {0x8E, 0x83},
    {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84},
    {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
    {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}};

// Keeps accents, unlike the fold table: 0x8E becomes 0x83 here, not 'E'. Bytes without a listed
// capital stay as they are.
std::string upperMacRoman(std::string text)
{
    for (char& ch : text) {
        const auto c = (unsigned char)ch;
        if (c >= 'a' && c <= 'z')
            ch = char(c - 'a' + 'A');
        for (const auto& pair : kMacRomanUpper)
            if (pair[0] == c)
                ch = char(pair[1]);
    }
    return text;
}

// Mac OS Roman bytes of a UTF-8 text, at most limit of them; text Mac OS
// Roman cannot hold is taken as it is.
std::string macRomanBytes(const std::string& text, size_t limit)
{
    // The limit counts bytes after conversion. When the text is taken as it is, the cut can fall
    // inside a UTF-8 character.
    std::string bytes = osync::utf8ToMacRoman(text).value_or(text);
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

// Folds ASCII letters only, so it suits UTF-8 names, and accents still count. The size test comes
// first because std::equal would otherwise read past a shorter b.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The leading decimal number of the text within [min, max], else 0.
int64_t leadingNumber(std::string_view text, int64_t min, int64_t max)
{
    // Skips white space, takes one sign and then digits, and ignores what follows them: " -42abc"
    // gives -42.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return 0;
    // Accumulated as a negative number, whose range holds the smallest value.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 just reaches the lowest number and is accepted, while a
        // digit 9 gives 0.
        if (value < (lowest + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest number has no positive counterpart, so negating it would overflow.
        if (value == lowest)
            return 0;
        value = -value;
    }
    // A number out of range becomes 0 and is not clamped: 2147483648 read as a 32-bit property
    // gives 0.
    return value < min || value > max ? 0 : value;
}

} // namespace

unsigned char OSync_FoldByte(unsigned char c)
{
    return kFoldTable[c];
}

int MyStrEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Texts of different length differ at the shorter one's NUL, so neither is read past its
        // end. Once this test passes, a NUL in a means one in b as well.
        if (kFoldTable[(unsigned char)*a] != kFoldTable[(unsigned char)*b])
            return 0;
        if (!*a)
            return 1;
    }
}

int MyStrNEqual(const char* a, const char* b, int16_t n)
{
    // With n zero or negative nothing is compared and the texts count as equal.
    for (int16_t i = 0; i < n; ++i) {
        if (kFoldTable[(unsigned char)a[i]] != kFoldTable[(unsigned char)b[i]])
            return 0;
        if (!a[i])
            return 1;
    }
    return 1;
}

int MyNSubstringSearch(const char* data, const char* pattern, int32_t length, int32_t* offset)
{
    const size_t patternLength = std::strlen(pattern);
    *offset = -1;
    if (patternLength == 0) {
        *offset = 0;
        return 0;
    }
    // The sign is tested first, because a negative length cast to size_t would become huge and
    // pass the second test.
    if (length <= 0 || size_t(length) < patternLength)
        return 0;
    for (size_t at = 0; at + patternLength <= size_t(length); ++at) {
        size_t k = 0;
        while (k < patternLength && kFoldTable[(unsigned char)data[at + k]] == kFoldTable[(unsigned char)pattern[k]])
            ++k;
        if (k == patternLength) {
            *offset = int32_t(at);
            return 0;
        }
    }
    return 0;
}

// ---- Property text

int32_t FromLongProp(const std::string& text)
{
    // Only the first 999 bytes are looked at, so a number that starts after them reads as 0.
    return int32_t(leadingNumber(macRomanBytes(text, 999), std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()));
}

int64_t FromLongLongProp(const std::string& text)
{
    return leadingNumber(macRomanBytes(text, 999), std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max());
}

int FromBooleanProp(const std::string& text)
{
    // Nothing is trimmed: "true" gives 1, but "true " gives 0.
    return upperMacRoman(macRomanBytes(text, 999)) == "TRUE" ? 1 : 0;
}

// ---- Property-name lists

namespace {
osync::ResFile gStringResourceFile = osync::kAgentResFile;
}

void OSync_SetStringResourceFileID(osync::ResFile file)
{
    gStringResourceFile = file;
}

std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromResource(int16_t resourceID, int count)
{
    auto names = std::make_unique<OSyncNameArray>();
    // Makes the chosen file current for the lookups below and restores the previous one on return.
    const StCurResFile use(gStringResourceFile);
    // Each index adds one entry, even where the list has no such item, so a name's position keeps
    // matching its item number. Matchers report that position to their callbacks.
    for (int i = 1; i <= count; ++i)
        names->push_back(osync::macRomanToUTF8(osync::GetIndString(resourceID, i)));
    return names;
}

std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromPropMap(const PropMapEntry* entries, int count)
{
    auto names = std::make_unique<OSyncNameArray>();
    for (int i = 0; entries && i < count; ++i) {
        // The length is bounded by the field, so a name that fills all 30 bytes is not read beyond
        // them.
        const std::string_view name(entries[i].name, strnlen(entries[i].name, sizeof entries[i].name));
        names->push_back(osync::macRomanToUTF8(name));
    }
    return names;
}

std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromSingleStringRef(const std::string& name)
{
    return std::make_unique<OSyncNameArray>(OSyncNameArray{name});
}

std::unique_ptr<OSyncNameArray> OSync_GetPropNamesFromTwoStringRefs(const std::string& first, const std::string& second)
{
    return std::make_unique<OSyncNameArray>(OSyncNameArray{first, second});
}

int OSync_PropNameInResourceList(const std::string& name, int16_t resourceID, int count)
{
    // The list items are compared byte for byte and are not upper-cased here, so an item stored
    // with lower-case letters cannot match.
    const std::string upper = upperMacRoman(macRomanBytes(name, 255));
    const StCurResFile use(gStringResourceFile);
    for (int i = 1; i <= count; ++i)
        if (osync::GetIndString(resourceID, i) == upper)
            return i;
    return 0;
}

// ---- Reader

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>';
}

} // namespace

// The bytes are copied, so the caller may free its buffer once the reader exists. Null bytes give
// an empty document, which Parse accepts.
CXMLParser::CXMLParser(const void* bytes, size_t length)
    : _data(bytes ? std::string(static_cast<const char*>(bytes), length) : std::string())
{
}

CXMLParser::~CXMLParser()
{
    while (_top)
        delete _top; // each takes itself off the stack
}

// From here on the reader deletes the matcher. One that is already on a stack is left alone,
// because linking it again could close the list into a loop.
void CXMLParser::PushPropertyParser(CXMLPropertyParser* matcher)
{
    if (!matcher || matcher->_onStack)
        return;
    matcher->_next = _top;
    matcher->_onStack = true;
    _top = matcher;
}

// Hands the matcher back to the caller, who then has to delete it; the reader no longer knows of
// it.
CXMLPropertyParser* CXMLParser::PopPropertyParser()
{
    CXMLPropertyParser* top = _top;
    if (top) {
        _top = top->_next;
        top->_next = nullptr;
        top->_onStack = false;
    }
    return top;
}

void CXMLParser::remove(CXMLPropertyParser* matcher)
{
    // Follows the links themselves rather than the matchers, so the top needs no special case.
    for (CXMLPropertyParser** link = &_top; *link; link = &(*link)->_next)
        if (*link == matcher) {
            *link = matcher->_next;
            matcher->_next = nullptr;
            matcher->_onStack = false;
            return;
        }
}

void CXMLParser::childAdded(const CXMLParserItemRef& parent, const CXMLParserItemRef& child)
{
    // Only the top matcher hears of a new node. What it doesn't want is dropped, not offered to
    // the matchers below.
    if (!_top)
        return;
    if (child.kind == CXMLParserItemRef::kElement)
        _top->ElementStart(child);
    else if (child.kind == CXMLParserItemRef::kText)
        _top->Data(parent, child);
}

void CXMLParser::nodeClosed(const CXMLParserItemRef& item)
{
    // A closing element matters only when its name is the top matcher's element name; other closes
    // reach no callback. A matcher without an element name stays until it is popped, released or
    // destroyed with the reader.
    if (item.kind != CXMLParserItemRef::kElement || !_top || !_top->_elementName
        || !equalsIgnoringCase(*_top->_elementName, *item.text))
        return;
    CXMLPropertyParser* ended = _top;
    // The matcher below is told before the delete, since its end callback receives the ended
    // matcher's user pointer.
    if (ended->_next)
        ended->_next->ElementEnd(item, ended);
    delete ended;
}

bool CXMLParser::Parse()
{
    const std::string_view data = _data;
    // The document entry stays at the bottom, so there is a parent even for text outside all
    // elements.
    std::vector<CXMLParserItemRef> open{{CXMLParserItemRef::kDocument, std::nullopt}};
    size_t pos = 0;
    auto skipPast = [&](std::string_view end) {
        const size_t at = data.find(end, pos);
        if (at == std::string_view::npos)
            return false;
        pos = at + end.size();
        return true;
    };
    while (pos < data.size()) {
        if (data[pos] != '<') {
            const size_t end = std::min(data.find('<', pos), data.size());
            const std::string_view raw = data.substr(pos, end - pos);
            pos = end;
            // White space between tags is not reported. The raw text is tested, so white space
            // written as a reference still counts as text.
            if (std::all_of(raw.begin(), raw.end(), isSpace))
                continue;
            // A run of text ends at any '<', so text with a comment in the middle arrives as two
            // data calls and a callback has to join them, as String_Data does.
            const CXMLParserItemRef text{CXMLParserItemRef::kText, osync::decodeReferences(raw, osync::UnknownEntity::Drop)};
            childAdded(open.back(), text);
            continue;
        }
        const std::string_view rest = data.substr(pos);
        // Comments and CDATA sections also begin with "<!", so they have to be tested before the
        // document type. All of these are stepped over without an event.
        if (rest.starts_with("<!--")) {
            if (!skipPast("-->"))
                return false;
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skipPast("]]>"))
                return false;
        } else if (rest.starts_with("<?")) {
            if (!skipPast("?>"))
                return false;
        } else if (rest.starts_with("<!")) {
            // A document type, with its internal subset in brackets.
            int depth = 0;
            // Brackets are counted so that a '>' inside the internal subset does not end the
            // document type.
            size_t i = pos + 2;
            for (; i < data.size() && !(data[i] == '>' && depth == 0); ++i)
                depth += data[i] == '[' ? 1 : data[i] == ']' ? -1 : 0;
            if (i >= data.size())
                return false;
            pos = i + 1;
        } else if (rest.starts_with("</")) {
            const size_t close = data.find('>', pos);
            if (close == std::string_view::npos)
                return false;
            std::string_view name = data.substr(pos + 2, close - pos - 2);
            while (!name.empty() && isSpace(name.back()))
                name.remove_suffix(1);
            // A size below 2 means that only the document is open, so the closing tag has no
            // partner. Names must agree exactly here, case included, although matchers ignore
            // ASCII case.
            if (open.size() < 2 || *open.back().text != name)
                return false;
            pos = close + 1;
            const CXMLParserItemRef element = std::move(open.back());
            open.pop_back();
            nodeClosed(element);
        } else {
            size_t i = pos + 1;
            while (i < data.size() && !isNameEnd(data[i]))
                ++i;
            if (i == pos + 1)
                return false;
            const std::string name(data.substr(pos + 1, i - pos - 1));
            char quote = 0;
            // Attributes are passed over, but quotes are tracked so that a '>' inside a value does
            // not end the tag.
            for (; i < data.size() && (quote || data[i] != '>'); ++i)
                if (quote ? data[i] == quote : (data[i] == '"' || data[i] == '\''))
                    quote = quote ? 0 : data[i];
            if (i >= data.size())
                return false;
            const bool empty = data[i - 1] == '/';
            pos = i + 1;
            CXMLParserItemRef element{CXMLParserItemRef::kElement, name};
            // The start is reported before the element goes on the open stack, so its parent is
            // still at the back. For an empty element the close follows at once, which also ends a
            // matcher that the start callback pushed for it.
            childAdded(open.back(), element);
            if (empty)
                nodeClosed(element);
            else
                open.push_back(std::move(element));
        }
    }
    // Elements left open at the end make the parse fail, though their events have already been
    // delivered.
    return open.size() == 1;
}

CXMLPropertyParser::CXMLPropertyParser(CXMLParser* reader, std::optional<std::string> elementName,
                                       std::unique_ptr<OSyncNameArray> names, int count, OSyncStartProc start,
                                       OSyncEndProc end, OSyncDataProc data, void* user)
    : _reader(reader), _user(user), _elementName(std::move(elementName)), _start(start), _end(end), _data(data)
{
    // A count below the list's size cuts the list, a negative one empties it, and a larger one
    // adds nothing. An empty list makes Data report all text with index 0.
    if (names) {
        _names = std::move(*names);
        _names.resize(std::min(_names.size(), size_t(std::max(count, 0))));
    }
}

CXMLPropertyParser::~CXMLPropertyParser()
{
    if (_onStack && _reader)
        _reader->remove(this);
}

// Answers the first match plus one, which leaves 0 free to mean no match.
int CXMLPropertyParser::indexOf(const std::string& name) const
{
    for (size_t i = 0; i < _names.size(); ++i)
        if (equalsIgnoringCase(_names[i], name))
            return int(i) + 1;
    return 0;
}

void CXMLPropertyParser::ElementStart(const CXMLParserItemRef& element)
{
    if (!_start || !element.text)
        return;
    if (const int index = indexOf(*element.text))
        _start(_reader, *element.text, index, _user);
}

// Runs on the matcher below the one that ended, so the callback can collect through the ended user
// pointer what the upper matcher gathered.
void CXMLPropertyParser::ElementEnd(const CXMLParserItemRef& element, CXMLPropertyParser* ended)
{
    if (!_end || !element.text)
        return;
    if (const int index = indexOf(*element.text))
        _end(_reader, *element.text, index, _user, ended ? ended->_user : nullptr);
}

void CXMLPropertyParser::Data(const CXMLParserItemRef& parent, const CXMLParserItemRef& text)
{
    if (!_data || !text.text)
        return;
    // With names, text is reported only when the element directly around it is listed; text deeper
    // inside is judged by its own parent.
    if (_names.empty()) {
        _data(_reader, 0, *text.text, _user);
    } else if (parent.kind == CXMLParserItemRef::kElement && parent.text) {
        if (const int index = indexOf(*parent.text))
            _data(_reader, index, *text.text, _user);
    }
}

CXMLParser* OSync_CreateXMLParser(const void* bytes, size_t length)
{
    return new CXMLParser(bytes, length);
}

bool OSync_XMLParse(CXMLParser* reader)
{
    return reader && reader->Parse();
}

void OSync_ReleaseXMLParser(CXMLParser* reader)
{
    delete reader;
}

CXMLPropertyParser* OSync_CreateXMLPropertyParser(CXMLParser* reader, std::optional<std::string> elementName,
                                                  std::unique_ptr<OSyncNameArray> names, int count,
                                                  OSyncStartProc start, OSyncEndProc end, OSyncDataProc data,
                                                  void* user)
{
    // Without a reader nothing is made, and the name list passed in is freed on return.
    if (!reader)
        return nullptr;
    auto* matcher = new CXMLPropertyParser(reader, std::move(elementName), std::move(names), count, start, end, data, user);
    reader->PushPropertyParser(matcher);
    return matcher;
}

void OSync_ReleaseXMLPropertyParser(CXMLPropertyParser* matcher)
{
    delete matcher;
}

int String_Data(CXMLParser*, int, const std::string& text, void* user)
{
    if (user)
        static_cast<std::string*>(user)->append(text);
    return 0;
}

// ---- Record helpers

int RecordID_Data(CXMLParser*, int index, const std::string& text, void* user)
{
    auto* info = static_cast<OSync_RecordInfo*>(user);
    if (!info)
        return 0;
    // Indexes 1 and 2 follow the order of the names given in GetRecordInfo_FromXML. The first
    // non-zero value stays, so later elements of the same name, such as those of a nested record,
    // don't replace it.
    if (index == 1 && info->recordID == 0)
        info->recordID = leadingNumber(std::string_view(text).substr(0, 999), std::numeric_limits<int64_t>::min(),
                                       std::numeric_limits<int64_t>::max());
    else if (index == 2 && info->modDate == 0)
        info->modDate = FromLongLongProp(text);
    return 0;
}

int GetRecordInfo_FromXML(std::string_view block, OSync_RecordInfo* info)
{
    if (!info)
        return 0;
    // Both fields must start at 0, because RecordID_Data fills only fields that are still 0.
    info->recordID = 0;
    info->modDate = 0;
    CXMLParser* reader = OSync_CreateXMLParser(block.data(), block.size());
    OSync_CreateXMLPropertyParser(reader, std::nullopt,
                                  OSync_GetPropNamesFromTwoStringRefs("RECORD_ID", "RECORD_MOD_DATE"), 2, nullptr,
                                  nullptr, RecordID_Data, info);
    // The result is not used: an ID read before a malformed part still counts. The matcher has no
    // element name, so it lasts for the whole parse and goes with the reader.
    OSync_XMLParse(reader);
    OSync_ReleaseXMLParser(reader);
    return info->recordID != 0 ? 1 : 0;
}

void GetXMLBlocks(const std::string* block, const std::string& tagName, std::vector<std::string>& blocks,
                  int32_t& count)
{
    const int32_t capacity = count;
    count = 0;
    blocks.clear();
    if (!block || capacity < 1 || tagName.size() > 108 || tagName.find('\0') != std::string::npos)
        return;
    const std::string open = "<" + tagName + ">", close = "</" + tagName + ">";
    // The search works with 32-bit lengths and offsets, so bytes beyond that range are left out.
    const auto size = int32_t(std::min(block->size(), size_t(std::numeric_limits<int32_t>::max())));
    int32_t at = 0;
    while (count < capacity && at < size) {
        int32_t found = -1;
        MyNSubstringSearch(block->data() + at, open.c_str(), size - at, &found);
        if (found < 0)
            return;
        // The search answers relative to where it began, so the offset is added back. For two
        // stray bytes and then an A element holding one character, start is 2, closeAt is 4 and
        // end is 10, which gives a block of 8 bytes.
        const int32_t start = at + found;
        int32_t closeAt = -1;
        MyNSubstringSearch(block->data() + start, close.c_str(), size - start, &closeAt);
        // A block without its closing tag ends the search; those found before it are kept.
        if (closeAt < 0)
            return;
        const int32_t end = start + closeAt + int32_t(close.size());
        blocks.push_back(block->substr(size_t(start), size_t(end - start)));
        ++count;
        // Goes on after the closing tag, so blocks don't overlap. A block ends at the first
        // closing tag, even when the same tag is nested in it.
        at = end;
    }
}
