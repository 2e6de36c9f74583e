/*
 * Converts between Mac OS Roman and UTF-8 through iconv and checks UTF-8 by hand. Both directions
 * share convert; the one to Mac OS Roman lets isValidUTF8 reject bad input first.
 */
#include "OSyncText.h"

#include <iconv.h>

#include <cerrno>

namespace osync {

namespace {

std::optional<std::string> convert(std::string_view text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool ok = true;
    do {
        char* outp = buffer;
        size_t outLeft = sizeof buffer;
        // The call with null input is made only when a round starts with nothing left to read, as
        // for an empty text.
        const size_t r = inLeft ? iconv(cd, &in, &inLeft, &outp, &outLeft) : iconv(cd, nullptr, nullptr, &outp, &outLeft);
        out.append(buffer, size_t(outp - buffer));
        // iconv has moved in and inLeft past what it converted, so the next round resumes there
        // with an empty buffer. Other errors end the loop, and the partial output is dropped.
        if (r == size_t(-1))
            ok = errno == E2BIG; // the buffer is full: go on
        else if (inLeft == 0)
            break;
    } while (ok);
    iconv_close(cd);
    return ok ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

} // namespace

std::optional<std::string> macRomanToUTF8(std::string_view macRoman)
{
    return convert(macRoman, "MACINTOSH", "UTF-8");
}

std::optional<std::string> utf8ToMacRoman(std::string_view utf8)
{
    if (!isValidUTF8(utf8))
        return std::nullopt;
    return convert(utf8, "UTF-8", "MACINTOSH");
}

bool isValidUTF8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        size_t length = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // Rejects a sequence cut off by the end of the text before its missing bytes are read.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // min is the smallest code point that needs this length, which catches overlong forms: C0
        // 80 decodes to 0, below 0x80, and fails. Surrogates fail too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace osync
