#include "KVXTRVProcessBitmap.h"

#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

KVXTRVProcessBitmap::KVXTRVProcessBitmap(UInt16 productID)
    : mProductID(productID)
{
}

KVXTRVProcessBitmap::~KVXTRVProcessBitmap()
{
    ReleaseOutput();
}

void KVXTRVProcessBitmap::ReleaseOutput()
{
    std::free(mOutput);
    mOutput = nullptr;
    mOutputLength = 0;
    mOutputCapacity = 0;
}

OSStatus KVXTRVProcessBitmap::GetMaxDotsPerLine(long& dots) const
{
    const KVXTRVModel* model = KVXTRVFindModel(mProductID);
    if (!model)
        return kKVXTRVErrUnknownModel;
    dots = model->dotsPerLine;
    return kKVXTRVNoErr;
}

UInt8 KVXTRVProcessBitmap::GetBitMask(unsigned long dots)
{
    static constexpr UInt8 kMasks[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
    return kMasks[dots % 8];
}

OSStatus KVXTRVProcessBitmap::AppendBytes(const UInt8* bytes, unsigned long count)
{
    if (!mOutput || count > mOutputCapacity - mOutputLength)
        return kKVXTRVUnimpErr;
    std::memcpy(mOutput + mOutputLength, bytes, count);
    mOutputLength += static_cast<UInt32>(count);
    return kKVXTRVNoErr;
}

OSStatus KVXTRVProcessBitmap::ProcessBitmap(long lines, long dots, long rowBytes, const UInt8* data)
{
    long maxDots = 0;
    if (GetMaxDotsPerLine(maxDots) != kKVXTRVNoErr)
        return kKVXTRVErrUnknownModel;

    // Without a dot or a line there is no last byte to mask: margin and form feed only.
    if (dots < 0)
        dots = 0;
    if (lines < 0 || dots == 0)
        lines = 0;
    if (dots > maxDots)
        dots = maxDots;
    const unsigned long bytesPerLine = static_cast<unsigned long>(dots / 8 + (dots % 8 ? 1 : 0));

    ReleaseOutput();
    OSStatus result = kKVXTRVNoErr;
    const std::uint64_t capacity = static_cast<std::uint64_t>(lines) * (bytesPerLine + 2) + 100;
    if (capacity <= std::numeric_limits<UInt32>::max())
        mOutput = static_cast<UInt8*>(std::malloc(capacity));
    if (!mOutput) {
        result = kKVXTRVMemFullErr;
    } else {
        mOutputCapacity = static_cast<UInt32>(capacity);
        PrintPrepare(dots);

        const UInt8 mask = GetBitMask(static_cast<unsigned long>(dots));
        UInt8 line[kLineBufferSize] = {};
        UInt16 pendingBlank = 0;
        // The last line coded and its bytes in the stream: a line like it
        // (a bar, a stroke or a frame is many lines alike) is coded alike.
        const UInt8* previous = nullptr;
        UInt32 previousAt = 0, previousLength = 0;
        for (long i = 0; i < lines; ++i) {
            const UInt8* row = data + i * rowBytes;
            if (previous && SameLine(row, previous, bytesPerLine, mask)) {
                if (pendingBlank != 0) {
                    result = AdvanceLines(pendingBlank);
                    pendingBlank = 0;
                    if (result != kKVXTRVNoErr)
                        break;
                }
                RepeatBytes(previousAt, previousLength);
                continue;
            }
            std::memcpy(line, row, bytesPerLine);
            line[bytesPerLine - 1] &= mask;
            // Eight bytes at a time: the buffer's bytes past the line stay zero.
            bool blank = true;
            for (unsigned long b = 0; b < bytesPerLine && blank; b += 8) {
                std::uint64_t word;
                std::memcpy(&word, line + b, sizeof word);
                blank = word == 0;
            }
            if (blank) {
                ++pendingBlank;
                continue;
            }
            if (pendingBlank != 0) {
                result = AdvanceLines(pendingBlank);
                pendingBlank = 0;
                if (result != kKVXTRVNoErr)
                    break;
            }
            const UInt32 at = mOutputLength;
            result = ProcessLine(line, bytesPerLine);
            if (result != kKVXTRVNoErr)
                break;
            // A line left out of a full stream is never repeated.
            previous = mOutputLength > at ? row : nullptr;
            previousAt = at;
            previousLength = mOutputLength - at;
        }
    }

    // Blank lines still pending at the bottom are not fed.
    const UInt8 formFeed = kCmdFormFeed;
    const OSStatus fed = AppendBytes(&formFeed, 1);
    return result != kKVXTRVNoErr ? result : fed;
}

bool KVXTRVProcessBitmap::SameLine(const UInt8* a, const UInt8* b, unsigned long bytes, UInt8 lastMask)
{
    return std::memcmp(a, b, bytes - 1) == 0 && ((a[bytes - 1] ^ b[bytes - 1]) & lastMask) == 0;
}

// The stream's bytes from `at` once more at its end; a line that does not
// fit is left out, as ProcessLine leaves it.
void KVXTRVProcessBitmap::RepeatBytes(UInt32 at, UInt32 length)
{
    if (length > mOutputCapacity - mOutputLength)
        return;
    std::memcpy(mOutput + mOutputLength, mOutput + at, length);
    mOutputLength += length;
}

void KVXTRVProcessBitmap::PrintPrepare(long dots)
{
    const KVXTRVModel* model = KVXTRVFindModel(mProductID);
    if (!model)
        return;
    long d = (model->dotsPerLine - dots) / 2;
    if (d < 0)
        d = 0;
    UInt8 command[2];
    if (model->dotsPerInch == 203) {
        // 8 dots per millimetre; a remainder of 5 dots or more rounds up.
        command[0] = kCmdMarginMM;
        command[1] = static_cast<UInt8>((d + 3) / 8);
    } else if (d <= 255) {
        command[0] = kCmdMarginDots;
        command[1] = static_cast<UInt8>(d);
    } else {
        // 11.81 dots per millimetre, rounded to nearest.
        command[0] = kCmdMarginMM;
        command[1] = static_cast<UInt8>((100 * d + 590) / 1181);
    }
    AppendBytes(command, 2);
}

OSStatus KVXTRVProcessBitmap::AdvanceLines(UInt16 n)
{
    while (n != 0) {
        if (n == 1) {
            const UInt8 feed = kCmdFeedLine;
            return AppendBytes(&feed, 1);
        }
        const UInt8 count = n <= 255 ? static_cast<UInt8>(n) : 255;
        const UInt8 feeds[2] = {kCmdFeedLines, count};
        if (OSStatus err = AppendBytes(feeds, 2))
            return err;
        n -= count;
    }
    return kKVXTRVNoErr;
}

// The line being coded. ProcessLine keeps it in a local: a code byte stored
// through a member could change any other member, so each would be read
// again after every byte, while a local stays in registers.
struct KVXTRVProcessBitmap::LineCoder {
    const UInt8* line;          // kLineBufferSize bytes, zero past the line
    unsigned long lineDots;
    UInt8* coded;               // kLineBufferSize bytes
    std::size_t rawLength;      // of the line written raw: coding stops once it cannot be shorter
    unsigned long pos = 1;
    bool lineStart = true;
    UInt8 skip = 0;             // 0x09 prefix, 0 when none
    std::size_t codedLength = 0;  // bytes from the 0x05 header on
    bool codedOverflow = false;

    bool Dot(unsigned long p) const;
    unsigned EightDots(unsigned long p) const;
    unsigned long RunEnd(unsigned long p, bool black) const;
    bool ShortRunLiteral(bool& colour, unsigned long& run);
    void NextRun(bool& colour, unsigned long& run);
    void PutCode(UInt8 byte);
};

inline bool KVXTRVProcessBitmap::LineCoder::Dot(unsigned long p) const
{
    return (line[p / 8] >> (7 - p % 8)) & 1;
}

// The eight dots from p on (p on the line), the first in the high bit; white
// past the line, whose buffer is zero there.
inline unsigned KVXTRVProcessBitmap::LineCoder::EightDots(unsigned long p) const
{
    const unsigned long index = p / 8;
    const unsigned window = static_cast<unsigned>(line[index]) << 8 | line[index + 1];
    return ((window << (p % 8)) >> 8) & 0xFF;
}

// The first dot at or after p whose colour is not `black`, or the line's end.
// Scans 64 dots at a time: the line lives in a 128-byte buffer whose bytes
// past the line are zero, and a change found past the end counts as the end.
inline unsigned long KVXTRVProcessBitmap::LineCoder::RunEnd(unsigned long p, bool black) const
{
    while (p < lineDots) {
        const unsigned long index = p / 8;
        std::uint64_t word;
        std::memcpy(&word, line + index, sizeof word);
        word = __builtin_bswap64(word);
        if (black)
            word = ~word;
        word &= ~std::uint64_t{0} >> (p % 8);
        if (word) {
            const unsigned long end = 8 * index + static_cast<unsigned long>(__builtin_clzll(word));
            return end < lineDots ? end : lineDots;
        }
        p = 8 * index + 64;
    }
    return lineDots;
}

// A run that starts at pos - 1 and ends within seven dots, not at the line's
// end, is coded as one literal: its own dots and those after it, seven in
// all, which are simply the line's next seven dots. Moves on to the next run.
inline bool KVXTRVProcessBitmap::LineCoder::ShortRunLiteral(bool& colour, unsigned long& run)
{
    const unsigned long start = pos - 1;
    if (lineDots - start < 7)
        return false;
    const unsigned eight = EightDots(start);
    const unsigned changes = (colour ? ~eight : eight) & 0xFF;
    const unsigned long length = changes ? static_cast<unsigned long>(__builtin_clz(changes) - 24) : 8;
    if (length > 7 || start + length >= lineDots)
        return false;
    PutCode(static_cast<UInt8>(0x80 | (eight >> 1)));
    pos = start + 7;
    // The next run starts at the eighth of these dots, if on the line.
    if (pos < lineDots) {
        colour = eight & 1;
        run = 1;
        ++pos;
    } else {
        run = 0;
    }
    return true;
}

// After a coded run: the run that starts at pos, or none at the line's end.
inline void KVXTRVProcessBitmap::LineCoder::NextRun(bool& colour, unsigned long& run)
{
    if (pos < lineDots) {
        colour = Dot(pos);
        run = 1;
        ++pos;
    } else {
        run = 0;
    }
}

inline void KVXTRVProcessBitmap::LineCoder::PutCode(UInt8 byte)
{
    if (codedLength < kLineBufferSize)
        coded[codedLength++] = byte;
    else
        codedOverflow = true;
    // Only white runs (0x3F and below) at the end are dropped: once a code
    // above them makes the line as long as the raw one, it is written raw.
    if (byte > 0x3F && codedLength + (skip ? 2 : 0) >= rawLength)
        codedOverflow = true;
}

// Inlined, so that the coder stays in registers.
__attribute__((always_inline)) inline void KVXTRVProcessBitmap::CompressRun(LineCoder& coder, bool black, unsigned long run, bool literalsAllowed)
{
    while (run > 0) {
        if (coder.lineStart) {
            // A long white start is skipped with the 0x09 prefix.
            if (!black && run > 126) {
                const unsigned long k = run <= 255 ? run : 255;
                coder.skip = static_cast<UInt8>(k);
                run -= k;
            }
            coder.PutCode(kCmdCodedLine);
            coder.PutCode(0);  // length, filled in later
            coder.lineStart = false;
        } else if (run <= 7 && literalsAllowed && coder.lineDots - coder.pos >= 7 - run) {
            // One literal: the run's dots, then the next 7 - run dots as they are.
            const unsigned long count = 7 - run;
            UInt8 literal = 0x80;
            if (black)
                literal |= static_cast<UInt8>((0x7F << count) & 0x7F);
            if (count) {
                literal |= static_cast<UInt8>(coder.EightDots(coder.pos) >> (8 - count));
                coder.pos += count;
            }
            coder.PutCode(literal);
            run = 0;
        } else {
            const unsigned long n = run < 63 ? run : 63;
            coder.PutCode(static_cast<UInt8>(black ? 0x40 + n : n));
            run -= n;
        }
    }
}

OSStatus KVXTRVProcessBitmap::ProcessLine(const UInt8* line, unsigned long bytes)
{
    unsigned long last = bytes;
    while (last > 0 && line[last - 1] == 0)
        --last;
    const std::size_t rawLength = last + 2;

    UInt8 codes[kLineBufferSize];
    std::size_t length = 0;  // of codes, from the 0x05 header on
    UInt8 skip = 0;
    bool coded = false;
    if (mCompression) {
        LineCoder coder{line, 8 * bytes, codes, rawLength};

        bool colour = coder.Dot(0);
        unsigned long run = 1;
        while (coder.pos < coder.lineDots && !coder.codedOverflow) {
            if (run == 1 && !coder.lineStart && coder.ShortRunLiteral(colour, run))
                continue;
            const unsigned long end = coder.RunEnd(coder.pos, colour);
            run += end - coder.pos;
            coder.pos = end;
            if (coder.pos >= coder.lineDots)
                break;
            CompressRun(coder, colour, run, true);
            coder.NextRun(colour, run);
        }
        if (colour && run != 0)
            CompressRun(coder, colour, run, false);

        length = coder.codedLength;
        while (length > 3 && codes[length - 1] <= 0x3F)
            --length;
        codes[1] = static_cast<UInt8>(length - 2);
        skip = coder.skip;
        coded = !coder.codedOverflow && length + (skip ? 2 : 0) < rawLength;
    }

    // Written straight into the stream. A line that does not fit is left out;
    // the step does not fail for it.
    const std::size_t outLength = coded ? length + (skip ? 2 : 0) : rawLength;
    if (!mOutput || outLength > mOutputCapacity - mOutputLength)
        return kKVXTRVNoErr;
    UInt8* out = mOutput + mOutputLength;
    if (coded) {
        if (skip) {
            *out++ = kCmdSkipDots;
            *out++ = skip;
        }
        std::memcpy(out, codes, length);
    } else {
        out[0] = kCmdRawLine;
        out[1] = static_cast<UInt8>(last);
        std::memcpy(out + 2, line, last);
    }
    mOutputLength += static_cast<UInt32>(outLength);
    return kKVXTRVNoErr;
}
