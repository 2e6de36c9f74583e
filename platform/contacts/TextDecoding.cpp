/*
 * Turns bytes of uncertain encoding into text. decodeTextBytes() looks at the byte-order mark:
 * UTF-16 is decoded strictly or refused, while everything else goes to decodeUtf8OrWindows1252().
 * That one tries the whole input as strict UTF-8 and, if this fails, walks it again, keeping each
 * valid sequence and reading each stray byte as Windows-1252. Apart from the NUL check, text
 * without a UTF-16 mark is therefore never refused.
 */
#include "TextDecoding.h"

#include <QStringDecoder>

namespace {

// Windows-1252 at 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t windows1252(unsigned char c)
{
    // For example, 0x80 gives the euro sign U+20AC from the table, while 0xE9 stays U+00E9.
    return c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : char16_t(c);
}

// The length of the valid UTF-8 sequence at s (n bytes left), 0 when there is none.
qsizetype utf8SequenceLength(const unsigned char* s, qsizetype n, char32_t& cp)
{
    // Reads s[0] unchecked, so n must be at least 1. cp may be half built when 0 is returned and
    // counts only with a non-zero length.
    const unsigned char c = s[0];
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, cp = c & 0x0F;
        if (c == 0xE0)
            low = 0xA0; // no overlong forms
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, cp = c & 0x07;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, as it keeps s[1] and the loop below inside the buffer.
    if (n < length || s[1] < low || s[1] > high)
        return 0;
    // Each further byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
    cp = (cp << 6) | (s[1] & 0x3F);
    for (qsizetype k = 2; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return length;
}

std::optional<QString> strictly(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // The caller drops the marks: an initial one is not left to the decoder.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Being stateless, the decoder also counts a sequence cut off at the end as an error.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString withoutLeadingMark(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    // Every byte becomes exactly one UTF-16 unit, so the size is known and the loop fills all of
    // it.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = windows1252(static_cast<unsigned char>(c));
    return text;
}

QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    // Wholly valid UTF-8 is the usual case and ends here; the slower walk below is for mixed text.
    if (std::optional<QString> text = strictly(QStringConverter::Utf8, bytes))
        return *std::move(text);
    QString text;
    text.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            text += QChar(s[i++]);
            continue;
        }
        char32_t cp = 0;
        if (const qsizetype length = utf8SequenceLength(s + i, n - i, cp)) {
            // Code points past U+FFFF take two units, high one first: U+1F600 becomes D83D DE00.
            if (QChar::requiresSurrogates(cp)) {
                text += QChar(QChar::highSurrogate(cp));
                text += QChar(QChar::lowSurrogate(cp));
            } else {
                text += QChar(char16_t(cp));
            }
            i += length;
        } else {
            // Only one byte is used up, so the next can still start a valid sequence: E9 C3 A9
            // gives U+00E9 twice, first from the stray byte, then from the pair.
            text += QChar(windows1252(s[i++]));
        }
    }
    return text;
}

std::optional<QString> decodeTextBytes(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    // The UTF-16 marks must be tested before the NUL check, since plain letters hold a zero byte
    // there: "A" is 41 00 in little-endian order.
    if (view.startsWith("\xFF\xFE")) {
        std::optional<QString> text = strictly(QStringConverter::Utf16LE, view.sliced(2));
        return text ? std::optional<QString>(withoutLeadingMark(*std::move(text))) : std::nullopt;
    }
    if (view.startsWith("\xFE\xFF")) {
        std::optional<QString> text = strictly(QStringConverter::Utf16BE, view.sliced(2));
        return text ? std::optional<QString>(withoutLeadingMark(*std::move(text))) : std::nullopt;
    }
    // Only UTF-16 text holds NUL bytes; elsewhere they mark a binary file.
    if (view.contains('\0'))
        return std::nullopt;
    if (view.startsWith("\xEF\xBB\xBF"))
        return withoutLeadingMark(decodeUtf8OrWindows1252(view.sliced(3)));
    return decodeUtf8OrWindows1252(view);
}
