/*
 * Incoming bytes collect in mPending until a whole command stands there; Feed cuts it off, Execute
 * applies it, and the command is then kept for TakeCommands. Commands that make a line go through
 * StartLine, which opens a label when none is under way and adds one blank row for SetDot to
 * blacken; a form feed closes the label into mLabels. Margin, density and fine mode live in the
 * decoder rather than the label, so they carry over from one label to the next. The first refusal
 * sticks in mError, after which Feed and Finish return false.
 */
#include "KVXTRVStreamDecoder.h"

#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"

#include <cstdio>
#include <utility>

namespace {

// The printf family ignores surplus arguments, so a format that uses a alone works with b at its
// default; text beyond 159 characters is cut off.
std::string Format(const char* format, unsigned a, unsigned long b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

bool KVXTRVDecodedLabel::Dot(long x, long y) const
{
    if (x < 0 || y < 0 || x >= width || y >= lines)
        return false;
    return (bits[static_cast<std::size_t>(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
}

KVXTRVStreamDecoder::KVXTRVStreamDecoder(UInt16 productID)
    : mProductID(productID)
{
    if (const KVXTRVModel* model = KVXTRVFindModel(productID)) {
        mHeadDots = model->dotsPerLine;
        mDpi = model->dotsPerInch;
        mFineCommand = model->fineModeCommand;
        mFineOn = model->fineModeOn;
    } else {
        // With the error set here, Feed refuses before it parses anything, so no line is ever
        // drawn on a head of 0 dots.
        mError = Format("unknown printer model 0x%04X", productID);
    }
}

bool KVXTRVStreamDecoder::Fail(std::size_t offset, const std::string& message)
{
    // Keeps the first message, which names the cause; the false it returns lets a caller refuse in
    // one statement.
    if (mError.empty())
        mError = message + " at byte " + std::to_string(offset);
    return false;
}

bool KVXTRVStreamDecoder::Feed(const UInt8* bytes, std::size_t count)
{
    if (Failed())
        return false;
    mPending.insert(mPending.end(), bytes, bytes + count);

    std::size_t at = 0;
    bool ok = true;
    while (ok && at < mPending.size()) {
        const UInt8 code = mPending[at];
        const int fixed = KVXTRVParameterCount(code);
        std::size_t length;
        if (fixed == -2) {
            ok = Fail(mOffset + at, Format("unknown command 0x%02X", code));
            break;
        } else if (fixed >= 0) {
            length = 1 + static_cast<std::size_t>(fixed);
        } else {
            // A count byte follows the command. Until it has arrived the length is unknown, so the
            // command byte waits for the next Feed.
            if (mPending.size() - at < 2)
                break;
            length = 2 + mPending[at + 1];
        }
        if (mPending.size() - at < length)
            break;
        KVXTRVCommand command;
        command.offset = mOffset + at;
        command.code = code;
        // For a counted command parameters[0] is the count itself: count 3 makes length 5 and four
        // parameters, and the line's data starts at index 1.
        command.parameters.assign(mPending.begin() + static_cast<long>(at) + 1,
                                  mPending.begin() + static_cast<long>(at + length));
        ok = Execute(command);
        if (ok)
            mCommands.push_back(std::move(command));
        at += length;
    }
    // After a refusal the bytes and mOffset stay put; otherwise both move together, which keeps
    // mOffset naming mPending's first byte.
    if (ok) {
        mPending.erase(mPending.begin(), mPending.begin() + static_cast<long>(at));
        mOffset += at;
    }
    return ok;
}

bool KVXTRVStreamDecoder::Finish()
{
    if (Failed())
        return false;
    // Feed has already taken out the complete commands, so whatever is left is the start of one
    // that was cut short.
    if (!mPending.empty())
        return Fail(mOffset, Format("truncated command 0x%02X", mPending[0]));
    if (mSkip >= 0)
        return Fail(mOffset, "white-dot skip without its coded line");
    return true;
}

std::vector<KVXTRVCommand> KVXTRVStreamDecoder::TakeCommands()
{
    return std::exchange(mCommands, {});
}

std::vector<KVXTRVDecodedLabel> KVXTRVStreamDecoder::TakeLabels()
{
    return std::exchange(mLabels, {});
}

// A new label across the head, with the margin now in effect.
void KVXTRVStreamDecoder::BeginLabel()
{
    // The margin is copied for the record. Drawing uses mMarginDots itself, so a margin command
    // inside a label moves the later lines without changing the label's marginDots.
    mInLabel = true;
    mLabel = {};
    mLabel.width = mHeadDots;
    mLabel.rowBytes = (mHeadDots + 7) / 8;
    mLabel.marginDots = mMarginDots;
    mLabel.marginCommand = mMarginCommand;
    mLabel.marginValue = mMarginValue;
}

bool KVXTRVStreamDecoder::StartLine(std::size_t offset)
{
    if (!mInLabel)
        BeginLabel();
    if (mLabel.lines >= kMaxLines)
        return Fail(offset, "label longer than " + std::to_string(kMaxLines) + " lines");
    ++mLabel.lines;
    // The added row is all 0, so a feed command needs nothing further to give a blank line.
    mLabel.bits.resize(static_cast<std::size_t>(mLabel.lines * mLabel.rowBytes), 0);
    return true;
}

void KVXTRVStreamDecoder::SetDot(long x)
{
    // The printer drops what lies beyond the head.
    const long at = mMarginDots + x;
    if (at >= mHeadDots)
        return;
    // Writes into the newest row, so StartLine must have run first. Column 10 is byte 1 with mask
    // 0x80 >> 2 = 0x20.
    const std::size_t index = static_cast<std::size_t>((mLabel.lines - 1) * mLabel.rowBytes + at / 8);
    mLabel.bits[index] |= static_cast<UInt8>(0x80 >> (at % 8));
}

bool KVXTRVStreamDecoder::RawLine(const KVXTRVCommand& command)
{
    const UInt8 n = command.parameters[0];
    // The limit is the head rounded up to whole bytes, the margin left out: a head of 300 dots
    // takes 38 bytes, and SetDot drops the 4 dots past its edge.
    if (8L * n > ((mHeadDots + 7) / 8) * 8)
        return Fail(command.offset, Format("raw line of %u bytes is wider than the head", n));
    if (!StartLine(command.offset))
        return false;
    for (long x = 0; x < 8L * n; ++x) {
        if ((command.parameters[1 + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1)
            SetDot(x);
    }
    return true;
}

bool KVXTRVStreamDecoder::CodedLine(const KVXTRVCommand& command)
{
    // The waiting skip becomes the starting column and is cleared, so it serves this line alone.
    long p = mSkip > 0 ? mSkip : 0;
    mSkip = -1;
    if (!StartLine(command.offset))
        return false;
    for (std::size_t i = 1; i < command.parameters.size(); ++i) {
        const UInt8 code = command.parameters[i];
        // High bit set: seven dots as they stand, bit 6 leftmost, so 0x85 blackens p + 4 and p +
        // 6. Otherwise bit 6 is the colour and the low six bits a run of 1 to 63: 0x45 is five
        // black dots, 0x05 five white ones.
        if (code & 0x80) {
            for (int bit = 6; bit >= 0; --bit, ++p) {
                if ((code >> bit) & 1)
                    SetDot(p);
            }
        } else {
            const long run = code & 0x3F;
            if (run == 0)
                return Fail(command.offset, "coded line holds a run of no dots");
            if (code & 0x40) {
                for (long x = p; x < p + run; ++x)
                    SetDot(x);
            }
            p += run;
        }
        // Columns are counted, white ones too, so a literal reaching past the head is refused even
        // when its last bits are 0.
        if (p > mHeadDots)
            return Fail(command.offset, "coded line is wider than the head");
    }
    // Catches a coded line without any codes, where the skip alone may pass the head.
    if (p > mHeadDots)
        return Fail(command.offset, "coded line is wider than the head");
    return true;
}

bool KVXTRVStreamDecoder::Execute(const KVXTRVCommand& command)
{
    const UInt8 value = command.parameters.empty() ? 0 : command.parameters[0];
    if (mSkip >= 0 && command.code != kCmdCodedLine)
        return Fail(command.offset, "white-dot skip not followed by a coded line");

    switch (command.code) {
    // These change nothing here; a reset too leaves the margin, density and an open label as they
    // were.
    case kCmdStatusRequest:
    case kCmdFirmwareQuery:
    case kCmdHardwareQuery:
    case kCmdReset:
        return true;
    case kCmdRawLine:
        return RawLine(command);
    case kCmdCodedLine:
        return CodedLine(command);
    case kCmdMarginMM:
        mMarginCommand = command.code;
        mMarginValue = value;
        // 8 dots per mm at 203 dpi, otherwise 11.81 rounded to the nearest dot: 5 mm gives (5905 +
        // 50) / 100 = 59.
        mMarginDots = mDpi == 203 ? 8L * value : (1181L * value + 50) / 100;
        return true;
    case kCmdMarginDots:
        if (mDpi != 300)
            return Fail(command.offset, "margin in dots sent to a 203-dpi model");
        mMarginCommand = command.code;
        mMarginValue = value;
        mMarginDots = value;
        return true;
    case kCmdSkipDots:
        if (value == 0)
            return Fail(command.offset, "white-dot skip of 0 dots");
        mSkip = value;
        return true;
    case kCmdFeedLine:
        return StartLine(command.offset);
    case kCmdFeedLines:
        if (value < 2)
            return Fail(command.offset, Format("feed of %u lines", value));
        for (unsigned i = 0; i < value; ++i) {
            if (!StartLine(command.offset))
                return false;
        }
        return true;
    // A form feed without lines still yields a label, of 0 lines. Density and fine mode are read
    // at this moment, so a setting sent halfway through counts for the whole label.
    case kCmdFormFeed:
        if (!mInLabel)
            BeginLabel();
        mLabel.hasDensity = mHasDensity;
        mLabel.density = mDensity;
        mLabel.hasFineMode = mHasFineMode;
        mLabel.fineMode = mFineMode;
        mLabels.push_back(std::move(mLabel));
        mLabel = {};
        mInLabel = false;
        return true;
    case kCmdDensity: {
        // The byte is a two's complement number: 0xFA is step -6.
        const SInt8 step = static_cast<SInt8>(value);
        if (step < -6 || step > 6)
            return Fail(command.offset, Format("density step 0x%02X out of range", value));
        mHasDensity = true;
        mDensity = step;
        return true;
    }
    case kCmdFineMode203:
    case kCmdFineMode300:
        if (command.code != mFineCommand)
            return Fail(command.offset, Format("fine-mode command 0x%02X is not this model's", command.code));
        if (value != 0 && value != mFineOn)
            return Fail(command.offset, Format("fine-mode value %u", value));
        mHasFineMode = true;
        mFineMode = value != 0;
        return true;
    default:
        return Fail(command.offset, Format("unknown command 0x%02X", command.code));
    }
}

std::string KVXTRVDescribeCommand(const KVXTRVCommand& c)
{
    const unsigned v = c.parameters.empty() ? 0 : c.parameters[0];
    switch (c.code) {
    case kCmdStatusRequest: return "status request";
    case kCmdFirmwareQuery: return "firmware query";
    case kCmdHardwareQuery: return "hardware query";
    case kCmdReset: return "reset";
    case kCmdRawLine: return Format("raw line %u bytes", v);
    case kCmdCodedLine: return Format("coded line %u bytes", v);
    case kCmdMarginMM: return Format("margin %u mm", v);
    case kCmdMarginDots: return Format("margin %u dots", v);
    case kCmdSkipDots: return Format("skip %u dots", v);
    case kCmdFeedLine: return "feed 1 line";
    case kCmdFeedLines: return Format("feed %u lines", v);
    case kCmdFormFeed: return "form feed";
    case kCmdDensity: return "density " + std::to_string(static_cast<SInt8>(v));
    case kCmdFineMode203:
    case kCmdFineMode300: return Format("fine mode %u", v);
    default: return Format("command 0x%02X", c.code);
    }
}

KVXTRVDecodeResult KVXTRVDecodeStream(UInt16 productID, const UInt8* bytes, std::size_t count)
{
    KVXTRVStreamDecoder decoder(productID);
    KVXTRVDecodeResult result;
    // Commands and labels from before a refusal are handed over as well, so a caller can see how
    // far a bad stream got.
    result.ok = decoder.Feed(bytes, count) && decoder.Finish();
    result.error = decoder.Error();
    result.commands = decoder.TakeCommands();
    result.labels = decoder.TakeLabels();
    result.unfinishedLabel = decoder.LabelInProgress();
    return result;
}
