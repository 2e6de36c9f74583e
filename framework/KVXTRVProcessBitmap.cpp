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
        for (long i = 0; i < lines; ++i) {
            std::memcpy(line, data + i * rowBytes, bytesPerLine);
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
            result = ProcessLine(line, bytesPerLine);
            if (result != kKVXTRVNoErr)
                break;
        }
    }

    // Blank lines still pending at the bottom are not fed.
    const UInt8 formFeed = kCmdFormFeed;
    const OSStatus fed = AppendBytes(&formFeed, 1);
    return result != kKVXTRVNoErr ? result : fed;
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

inline bool KVXTRVProcessBitmap::Dot(unsigned long p) const
{
    return (mLine[p / 8] >> (7 - p % 8)) & 1;
}

// The eight dots from p on, the first in the high bit; white past the line.
inline unsigned KVXTRVProcessBitmap::EightDots(unsigned long p) const
{
    const unsigned long index = p / 8;
    unsigned window = static_cast<unsigned>(mLine[index]) << 8;
    if (index + 1 < mLineDots / 8)
        window |= mLine[index + 1];
    return ((window << (p % 8)) >> 8) & 0xFF;
}

// The first dot at or after p whose colour is not `black`, or the line's end.
// Scans 64 dots at a time: the line lives in a 128-byte buffer whose bytes
// past the line are zero, and a change found past the end counts as the end.
inline unsigned long KVXTRVProcessBitmap::RunEnd(unsigned long p, bool black) const
{
    while (p < mLineDots) {
        const unsigned long index = p / 8;
        std::uint64_t word;
        std::memcpy(&word, mLine + index, sizeof word);
        word = __builtin_bswap64(word);
        if (black)
            word = ~word;
        word &= ~std::uint64_t{0} >> (p % 8);
        if (word) {
            const unsigned long end = 8 * index + static_cast<unsigned long>(__builtin_clzll(word));
            return end < mLineDots ? end : mLineDots;
        }
        p = 8 * index + 64;
    }
    return mLineDots;
}

// A run that starts at mPos - 1 and ends within seven dots, not at the line's
// end, is coded as one literal: its own dots and those after it, seven in
// all, which are simply the line's next seven dots. Moves on to the next run.
inline bool KVXTRVProcessBitmap::ShortRunLiteral(bool& colour, unsigned long& run)
{
    const unsigned long start = mPos - 1;
    if (mLineDots - start < 7)
        return false;
    const unsigned eight = EightDots(start);
    const unsigned changes = (colour ? ~eight : eight) & 0xFF;
    const unsigned long length = changes ? static_cast<unsigned long>(__builtin_clz(changes) - 24) : 8;
    if (length > 7 || start + length >= mLineDots)
        return false;
    PutCode(static_cast<UInt8>(0x80 | (eight >> 1)));
    mPos = start + 7;
    NextRun(colour, run);
    return true;
}

// After a coded run: the run that starts at mPos, or none at the line's end.
inline void KVXTRVProcessBitmap::NextRun(bool& colour, unsigned long& run)
{
    if (mPos < mLineDots) {
        colour = Dot(mPos);
        run = 1;
        ++mPos;
    } else {
        run = 0;
    }
}

inline void KVXTRVProcessBitmap::PutCode(UInt8 byte)
{
    if (mCodedLength < kLineBufferSize)
        mCoded[mCodedLength++] = byte;
    else
        mCodedOverflow = true;
}

inline void KVXTRVProcessBitmap::CompressRun(bool black, unsigned long run, bool literalsAllowed)
{
    while (run > 0) {
        if (mLineStart) {
            // A long white start is skipped with the 0x09 prefix.
            if (!black && run > 126) {
                const unsigned long k = run <= 255 ? run : 255;
                mSkip = static_cast<UInt8>(k);
                run -= k;
            }
            PutCode(kCmdCodedLine);
            PutCode(0);  // length, filled in later
            mLineStart = false;
        } else if (run <= 7 && literalsAllowed && mLineDots - mPos >= 7 - run) {
            // One literal: the run's dots, then the next 7 - run dots as they are.
            const unsigned long count = 7 - run;
            UInt8 literal = 0x80;
            if (black)
                literal |= static_cast<UInt8>((0x7F << count) & 0x7F);
            if (count) {
                literal |= static_cast<UInt8>(EightDots(mPos) >> (8 - count));
                mPos += count;
            }
            PutCode(literal);
            run = 0;
        } else {
            const unsigned long n = run < 63 ? run : 63;
            PutCode(static_cast<UInt8>(black ? 0x40 + n : n));
            run -= n;
        }
    }
}

OSStatus KVXTRVProcessBitmap::ProcessLine(const UInt8* line, unsigned long bytes)
{
    UInt8 out[kLineBufferSize + 4];
    std::size_t outLength = 0;

    unsigned long last = bytes;
    while (last > 0 && line[last - 1] == 0)
        --last;
    const std::size_t rawLength = last + 2;

    bool coded = false;
    if (mCompression) {
        mLine = line;
        mLineDots = 8 * bytes;
        mLineStart = true;
        mSkip = 0;
        mCodedLength = 0;
        mCodedOverflow = false;

        bool colour = Dot(0);
        unsigned long run = 1;
        mPos = 1;
        while (mPos < mLineDots) {
            if (run == 1 && !mLineStart && ShortRunLiteral(colour, run))
                continue;
            const unsigned long end = RunEnd(mPos, colour);
            run += end - mPos;
            mPos = end;
            if (mPos >= mLineDots)
                break;
            CompressRun(colour, run, true);
            NextRun(colour, run);
        }
        if (colour && run != 0)
            CompressRun(colour, run, false);

        while (mCodedLength > 3 && mCoded[mCodedLength - 1] <= 0x3F)
            --mCodedLength;
        mCoded[1] = static_cast<UInt8>(mCodedLength - 2);

        const std::size_t codedLength = mCodedLength + (mSkip ? 2 : 0);
        if (!mCodedOverflow && codedLength < rawLength) {
            if (mSkip) {
                out[outLength++] = kCmdSkipDots;
                out[outLength++] = mSkip;
            }
            std::memcpy(out + outLength, mCoded, mCodedLength);
            outLength += mCodedLength;
            coded = true;
        }
    }
    if (!coded) {
        out[0] = kCmdRawLine;
        out[1] = static_cast<UInt8>(last);
        std::memcpy(out + 2, line, last);
        outLength = rawLength;
    }
    // A line that does not fit is left out; the step does not fail for it.
    AppendBytes(out, outLength);
    return kKVXTRVNoErr;
}
