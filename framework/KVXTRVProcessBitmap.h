// KVXTRVProcessBitmap turns one label's 1-bit image into the printers'
// command stream: a left margin, then each line raw, run-length coded or as
// feeds for blank lines, then a form feed. The stream is built whole in memory;
// the caller sends it unchanged. No input or output of its own.
#pragma once

#include "KVXTRVTypes.h"

#include <cstddef>

class KVXTRVProcessBitmap {
public:
    explicit KVXTRVProcessBitmap(UInt16 productID);
    virtual ~KVXTRVProcessBitmap();

    KVXTRVProcessBitmap(const KVXTRVProcessBitmap&) = delete;
    KVXTRVProcessBitmap& operator=(const KVXTRVProcessBitmap&) = delete;

    // Encodes one image: `lines` rows of `dots` dots, row i at data + i * rowBytes,
    // most significant bit leftmost, 1 black. Only ceil(dots / 8) bytes of a row
    // are read. Returns 0, kKVXTRVErrUnknownModel, kKVXTRVMemFullErr or
    // kKVXTRVUnimpErr. An image of no lines or no dots gives the margin and
    // the form feed only.
    OSStatus ProcessBitmap(long lines, long dots, long rowBytes, const UInt8* data);

    // The stream of the last ProcessBitmap; valid until the next one or the
    // encoder's destruction.
    const UInt8* GetProcessedBytes() const { return mOutput; }
    UInt32 GetProcessedBytesSize() const { return mOutputLength; }

    void SetCompression(bool on) { mCompression = on; }

    OSStatus GetMaxDotsPerLine(long& dots) const;
    static UInt8 GetBitMask(unsigned long dots);

    // Appends to the stream if it fits; else kKVXTRVUnimpErr.
    OSStatus AppendBytes(const UInt8* bytes, unsigned long count);

protected:
    void PrintPrepare(long dots);
    OSStatus AdvanceLines(UInt16 n);
    // line: a buffer of kLineBufferSize bytes, zero after its first `bytes`.
    OSStatus ProcessLine(const UInt8* line, unsigned long bytes);
    struct LineCoder;
    void CompressRun(LineCoder& coder, bool black, unsigned long run, bool literalsAllowed);

private:
    static constexpr std::size_t kLineBufferSize = 128;

    void ReleaseOutput();
    // Whether two lines of `bytes` bytes hold the same dots, the last byte under lastMask.
    static bool SameLine(const UInt8* a, const UInt8* b, unsigned long bytes, UInt8 lastMask);
    // The stream's `length` bytes from `at` once more at its end, if they fit.
    void RepeatBytes(UInt32 at, UInt32 length);

    bool mCompression = true;
    UInt16 mProductID;
    UInt8* mOutput = nullptr;
    UInt32 mOutputLength = 0;
    UInt32 mOutputCapacity = 0;
};
