/*
 * Converts between Mac OS Roman and UTF-8 through one table, indexed by byte to decode and
 * searched by character to encode. ASCII passes unchanged both ways. Decoding cannot fail, as the
 * table covers each high byte. Encoding reads its input through the same strict UTF-8 reader as
 * the validity check, and gives nothing at all once a sequence is malformed or a character has no
 * byte.
 */
#include "OfficeSyncText.h"

#include <algorithm>

namespace osync {

namespace {

// Mac OS Roman 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The next code point of valid UTF-8 at i, which it passes; nothing for bytes that are not.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i)
{
    // The index must be inside the text, and it moves only on success. The bytes are read as
    // unsigned, since a high byte in a signed char would be negative and pass for ASCII.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = s[i];
    size_t length = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length. It exposes overlong forms: C0 80
        // decodes to 0, which is below 0x80.
        length = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, min = 0x10000;
    } else {
        // A continuation byte in first place, or a byte from F8 up, starts no sequence.
        return std::nullopt;
    }
    // The sequence is cut off by the end of the text; this check keeps the loop below inside it.
    if (text.size() - i < length)
        return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return std::nullopt;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Four bytes can hold more than Unicode does: F4 90 80 80 would be 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += length;
    return cp;
}

} // namespace

void appendUTF8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits are 3 and the lower six 0x29.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string macRomanToUTF8(std::string_view macRoman)
{
    std::string out;
    // A lower bound only, as a high byte grows to two or three bytes.
    out.reserve(macRoman.size());
    for (const char ch : macRoman) {
        const auto c = static_cast<unsigned char>(ch);
        // Byte 0xDB takes entry 0x5B, the euro sign.
        if (c < 0x80)
            out += ch;
        else
            appendUTF8(out, kMacRomanHigh[c - 0x80]);
    }
    return out;
}

std::optional<std::string> utf8ToMacRoman(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> cp = nextCodePoint(utf8, i);
        if (!cp)
            return std::nullopt;
        if (*cp < 0x80) {
            out += char(*cp);
            continue;
        }
        // The reverse of the table lookup: the euro sign is found at 0x5B and becomes 0x80 + 0x5B
        // = 0xDB. A code point above 0xFFFF matches no entry.
        const auto* found = std::find(std::begin(kMacRomanHigh), std::end(kMacRomanHigh), *cp);
        if (found == std::end(kMacRomanHigh))
            return std::nullopt;
        out += char(0x80 + (found - std::begin(kMacRomanHigh)));
    }
    return out;
}

// Empty text is valid.
bool isValidUTF8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
        if (!nextCodePoint(text, i))
            return false;
    return true;
}

} // namespace osync
