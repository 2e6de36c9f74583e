// KVXTRVStreamDecoder reads the printers' command stream back: it parses the
// commands, refuses unknown, malformed and truncated ones, and rebuilds every
// label (ended by a form feed) as a 1-bit image across the head, with the
// margin, density and fine mode in effect. Bytes may arrive in pieces, as they
// do at a printer; the simulated printer and the tests both use it.
#pragma once

#include "KVXTRVTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct KVXTRVCommand {
    std::size_t offset = 0;         // of the command byte in the stream
    UInt8 code = 0;
    std::vector<UInt8> parameters;  // the bytes after the command byte (a line's count included)
};

struct KVXTRVDecodedLabel {
    // Rows of the head's width, most significant bit leftmost, 1 black; each
    // line is placed at the left margin in effect when it arrived.
    long width = 0;
    long lines = 0;
    long rowBytes = 0;
    std::vector<UInt8> bits;

    // Left margin in dots in effect at the label's first line (at its form
    // feed for a label without lines), and the command that set it (0 if none).
    long marginDots = 0;
    UInt8 marginCommand = 0;
    UInt8 marginValue = 0;

    bool hasDensity = false;
    SInt8 density = 0;           // step -6 to 6
    bool hasFineMode = false;
    bool fineMode = false;

    bool Dot(long x, long y) const;
};

class KVXTRVStreamDecoder {
public:
    // Longest label accepted; a longer one is refused rather than allocated.
    static constexpr long kMaxLines = 65535;

    explicit KVXTRVStreamDecoder(UInt16 productID);

    // Parses what it can; false once the stream was refused (see Error()).
    bool Feed(const UInt8* bytes, std::size_t count);
    // End of the stream: false when it was refused or ends inside a command.
    // A label without its form feed is not an error (LabelInProgress()).
    bool Finish();

    bool Failed() const { return !mError.empty(); }
    const std::string& Error() const { return mError; }
    bool LabelInProgress() const { return mInLabel; }
    std::size_t Offset() const { return mOffset; }

    // The commands and finished labels since the last call.
    std::vector<KVXTRVCommand> TakeCommands();
    std::vector<KVXTRVDecodedLabel> TakeLabels();

private:
    bool Fail(std::size_t offset, const std::string& message);
    bool Execute(const KVXTRVCommand& command);
    void BeginLabel();
    bool StartLine(std::size_t offset);
    void SetDot(long x);
    bool RawLine(const KVXTRVCommand& command);
    bool CodedLine(const KVXTRVCommand& command);

    UInt16 mProductID;
    long mHeadDots = 0;
    UInt16 mDpi = 0;
    UInt8 mFineCommand = 0;
    UInt8 mFineOn = 0;

    std::vector<UInt8> mPending;   // bytes of an incomplete command
    std::size_t mOffset = 0;       // stream offset of mPending's first byte
    std::string mError;

    long mMarginDots = 0;
    UInt8 mMarginCommand = 0;
    UInt8 mMarginValue = 0;
    bool mHasDensity = false;
    SInt8 mDensity = 0;
    bool mHasFineMode = false;
    bool mFineMode = false;
    int mSkip = -1;                // 0x09 waiting for its coded line

    bool mInLabel = false;
    KVXTRVDecodedLabel mLabel;
    std::vector<KVXTRVCommand> mCommands;
    std::vector<KVXTRVDecodedLabel> mLabels;
};

// One line of text for a command, for summaries: "margin 5 mm", "raw line 12 bytes".
std::string KVXTRVDescribeCommand(const KVXTRVCommand& command);

struct KVXTRVDecodeResult {
    bool ok = false;
    std::string error;
    std::vector<KVXTRVCommand> commands;
    std::vector<KVXTRVDecodedLabel> labels;
    bool unfinishedLabel = false;
};

// Decodes a whole stream at once.
KVXTRVDecodeResult KVXTRVDecodeStream(UInt16 productID, const UInt8* bytes, std::size_t count);
