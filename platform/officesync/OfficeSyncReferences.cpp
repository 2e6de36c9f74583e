/*
 * Replaces the references in a text in one pass from left to right. An "&" is paired with the
 * nearest ";" after it, and the name between them is decoded as a number or looked up among the
 * five names. What cannot be decoded is copied one byte at a time, so a second "&" before the same
 * ";" still gets its turn. Output is not read again: &amp;lt; becomes &lt; and stays so.
 */
#include "OfficeSyncReferences.h"

#include "OfficeSyncText.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace osync {

namespace {

// Appends the character as UTF-8; false for one XML cannot hold.
bool appendCodePoint(std::string& out, uint32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    appendUTF8(out, char32_t(cp));
    return true;
}

// Takes the reference without its "&#" and ";", so "xE9" and "233" both append U+00E9.
bool appendCharacterReference(std::string& out, std::string_view digits)
{
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    // Eight digits at most keep the sum within 32 bits (FFFFFFFF in hex, 99999999 in decimal), so
    // a long number cannot wrap round to a valid character.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t cp = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        cp = cp * (hex ? 16 : 10) + uint32_t(d);
    }
    return appendCodePoint(out, cp);
}

// An empty name would pass here; the caller has ruled it out.
bool isEntityName(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == '.';
    });
}

} // namespace

std::string decodeReferences(std::string_view text, UnknownEntity unknown)
{
    static const std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    // The first ";" at or after a place, kept between "&"s so that a long run
    // of them is read once, not once per "&".
    size_t nextSemi = 0;
    for (size_t i = 0; i < text.size();) {
        size_t semi = std::string_view::npos;
        if (text[i] == '&') {
            // A search is due when the kept ";" lies behind this "&". Once none was found, none
            // can follow, so npos stays.
            if (nextSemi != std::string_view::npos && nextSemi < i + 1)
                nextSemi = text.find(';', i + 1);
            semi = nextSemi;
        }
        // The second test catches "&;", whose empty name would make name[0] below read out of
        // range.
        if (semi == std::string_view::npos || semi == i + 1) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        bool replaced = false;
        if (name[0] == '#') {
            replaced = appendCharacterReference(out, name.substr(1));
        } else if (isEntityName(name)) {
            for (const auto& [entity, c] : named)
                if (name == entity) {
                    out += c;
                    replaced = true;
                }
            // Drop counts as replaced with nothing appended: "a&nbsp;b" becomes "ab", while Keep
            // leaves it as it is.
            replaced = replaced || unknown == UnknownEntity::Drop;
        }
        if (replaced)
            i = semi + 1;
        else
            out += text[i++];
    }
    return out;
}

} // namespace osync
