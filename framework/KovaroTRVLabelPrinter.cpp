#include "KovaroTRVLabelPrinter.h"

#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr UInt8 kUnsolicitedBit = 0x40;
// A printer may stay busy for a long label, but not for ever: past this the
// job gives up with the busy status rather than hang its task.
constexpr auto kBusyLimit = std::chrono::seconds(60);
// A version reply is a few bytes; a printer that keeps sending others, or
// nothing at all, is given up on.
constexpr int kMaxVersionBytes = 64;
constexpr auto kVersionLimit = std::chrono::seconds(10);
// The end-of-label wait reads at most this many bytes that are not a status.
constexpr int kMaxStrayBytes = 4096;

using Clock = std::chrono::steady_clock;

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

OSStatus statusError(KVXTRV_Status status)
{
    return OSStatus(status) + kKVXTRVStatusErrorBase;
}

} // namespace

KovaroTRVLabelPrinter::KovaroTRVLabelPrinter(std::shared_ptr<usb::Device> service)
    : _transport(std::move(service), true, kPipeWriteSize)
{
    interface = &_transport;
}

KovaroTRVLabelPrinter::~KovaroTRVLabelPrinter()
{
    Remove();
}

OSStatus KovaroTRVLabelPrinter::Initialize()
{
    if (OSStatus err = GenericLabelPrinter::Initialize())
        return err;
    UInt16 product = 0;
    OSStatus err = _transport.GetDeviceProduct(product);
    if (const KVXTRVModel* model = KVXTRVFindModel(product); !err && model && !model->serialNumberID)
        _transport.SetHasUniqueUSBSN(false);
    return err;
}

OSStatus KovaroTRVLabelPrinter::Model(const KVXTRVModel*& model)
{
    UInt16 product = 0;
    if (OSStatus err = _transport.GetDeviceProduct(product))
        return err;
    model = KVXTRVFindModel(product);
    return model ? 0 : kKVXTRVErrUnknownModel;
}

OSStatus KovaroTRVLabelPrinter::GetTextDescription(char* buffer, unsigned long size)
{
    const KVXTRVModel* model = nullptr;
    if (OSStatus err = Model(model))
        return err == kKVXTRVErrNotOpen ? kKVXTRVErrNoInterface : err;
    if (!buffer || size == 0)
        return kKVXTRVParamErr;
    std::snprintf(buffer, size, "%s", model->name);
    return 0;
}

OSStatus KovaroTRVLabelPrinter::GetMaxDotsPerLine(SInt32& dots)
{
    const KVXTRVModel* model = nullptr;
    if (OSStatus err = Model(model))
        return err;
    dots = SInt32(model->dotsPerLine);
    return 0;
}

OSStatus KovaroTRVLabelPrinter::GetDotsPerInch(UInt16& dpi)
{
    const KVXTRVModel* model = nullptr;
    if (OSStatus err = Model(model))
        return err;
    dpi = model->dotsPerInch;
    return 0;
}

OSStatus KovaroTRVLabelPrinter::Send(std::initializer_list<UInt8> bytes)
{
    return _transport.Write(bytes.begin(), bytes.size());
}

OSStatus KovaroTRVLabelPrinter::TranslateStatus(UInt8 statusByte, KVXTRV_Status& status)
{
    UInt8 m = statusByte & UInt8(~kUnsolicitedBit);
    if (m == 0xBF)
        status = kKVXTRVStatusBusy;
    else if (m & 0x02)
        status = kKVXTRVStatusPaperJam;
    else if (m & 0x01)
        status = kKVXTRVStatusNoLabels;
    else if (m & 0x20)
        status = kKVXTRVStatusCoverOpen;
    else if (m & 0x04)
        status = kKVXTRVStatusHardwareError;
    else if (m & 0x08)
        status = kKVXTRVStatusNoConnection;
    else if (m & 0x10)
        status = kKVXTRVStatusReady;
    else if (m == 0)
        status = kKVXTRVStatusBusy;
    else
        status = kKVXTRVStatusUnknown;
    return 0;
}

OSStatus KovaroTRVLabelPrinter::InternalGetStatus(KVXTRV_Status& status)
{
    _transport.ClearReadQueue();
    if (OSStatus err = Send({kCmdStatusRequest}))
        return err;
    UInt8 reply = 0;
    unsigned long count = 1;
    if (OSStatus err = _transport.Read(&reply, count))
        return err;
    // A reply without a byte tells nothing about the printer.
    if (count == 0) {
        status = kKVXTRVStatusNoConnection;
        return 0;
    }
    return TranslateStatus(reply, status);
}

OSStatus KovaroTRVLabelPrinter::GetStatus(KVXTRV_Status& status)
{
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    return InternalGetStatus(status);
}

OSStatus KovaroTRVLabelPrinter::TopOfForm()
{
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    return Send({kCmdFormFeed});
}

SInt8 KovaroTRVLabelPrinter::DensityStep(UInt16 density)
{
    if (density <= 72)
        return -6;
    if (density >= 128)
        return 6;
    // Five values a step round 100 (98 to 102 is step 0); the bands from 88
    // to 97 continue that rhythm: 88-92 is -2, 93-97 is -1.
    return SInt8((int(density) - 98 + 100) / 5 - 20);
}

OSStatus KovaroTRVLabelPrinter::SetDensity(UInt16 density)
{
    UInt16 product = 0;
    if (OSStatus err = _transport.GetDeviceProduct(product))
        return err;
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    if (!KVXTRVFindModel(product))
        return kKVXTRVErrUnknownModel;
    return Send({kCmdDensity, UInt8(DensityStep(density))});
}

OSStatus KovaroTRVLabelPrinter::SetGraphicsMode(bool fine)
{
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    const KVXTRVModel* model = nullptr;
    if (OSStatus err = Model(model))
        return err;
    return Send({model->fineModeCommand, UInt8(fine ? model->fineModeOn : 0)});
}

OSStatus KovaroTRVLabelPrinter::ReadVersion(UInt8 command, bool (*last)(UInt8), UInt8& value)
{
    if (OSStatus err = Send({command}))
        return err;
    auto deadline = Clock::now() + kVersionLimit;
    for (int n = 0; n < kMaxVersionBytes && Clock::now() < deadline;) {
        UInt8 byte = 0;
        unsigned long count = 1;
        if (OSStatus err = _transport.Read(&byte, count))
            return err;
        if (count == 0)
            continue;
        ++n;
        if (last(byte)) {
            value = byte;
            return 0;
        }
    }
    return usb::kErrTransactionTimeout;
}

OSStatus KovaroTRVLabelPrinter::GetFirmwareVersion(char* buffer, unsigned long size)
{
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    _transport.ClearReadQueue();
    UInt8 fw = 0, hw = 0;
    if (OSStatus err = ReadVersion(kCmdFirmwareQuery, [](UInt8 b) { return (b & 0x80) != 0; }, fw))
        return err;
    if (OSStatus err = ReadVersion(kCmdHardwareQuery, [](UInt8 b) { return b >= 0xE0 && b <= 0xEF; }, hw))
        return err;
    if (fw == 0x90 && hw == 0xED)
        fw = 0x81;
    if (!buffer || size == 0)
        return kKVXTRVParamErr;
    std::snprintf(buffer, size, "FW %d, HW %d", fw & 0x0F, hw & 0x0F);
    return 0;
}

// Asks until the printer is not busy. Before a label every pause checks for
// a cancel; once the label is sent whole only the printer's removal stops the
// wait, for the label's result is then the printer's.
OSStatus KovaroTRVLabelPrinter::WaitWhileBusy(KVXTRV_Status& status, bool labelSent)
{
    auto deadline = Clock::now() + kBusyLimit;
    for (;;) {
        if (OSStatus err = InternalGetStatus(status))
            return err;
        if (status != kKVXTRVStatusBusy)
            return 0;
        if (OSStatus err = Stopped(labelSent))
            return err;
        if (Clock::now() > deadline)
            return 0;
        pause(kBusyPollMs);
    }
}

OSStatus KovaroTRVLabelPrinter::Stopped(bool labelSent) const
{
    if (labelSent)
        return removed.load() ? OSStatus(usb::kErrAborted) : 0;
    return CancelledBeforeSending() ? kKVXTRVUserCanceledErr : 0;
}

OSStatus KovaroTRVLabelPrinter::WaitUntilReady(OSStatus remembered)
{
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    if (OSStatus err = WaitWhileBusy(status, true))
        return remembered ? remembered : err;
    if (status == kKVXTRVStatusReady)
        return remembered;
    return statusError(status);
}

OSStatus KovaroTRVLabelPrinter::WaitForEndOfLabel(const KVXTRVModel& model, OSStatus remembered)
{
    if (model.dotsPerInch != 300)
        return WaitUntilReady(remembered);
    auto deadline = Clock::now() + kBusyLimit;
    for (int stray = 0; stray < kMaxStrayBytes;) {
        if (OSStatus err = Stopped(true))
            return err;
        if (Clock::now() > deadline)
            return statusError(kKVXTRVStatusBusy);
        UInt8 byte = 0;
        unsigned long count = 1;
        if (OSStatus err = _transport.Read(&byte, count))
            return err;
        if (count == 0 || !(byte & kUnsolicitedBit)) {
            ++stray;
            continue;
        }
        KVXTRV_Status status = kKVXTRVStatusUnknown;
        TranslateStatus(byte, status);
        if (status == kKVXTRVStatusReady)
            return remembered;
        if (status == kKVXTRVStatusBusy) {
            pause(kBusyPollMs);
            continue;
        }
        pause(kRepeatAskMs);
        if (OSStatus err = InternalGetStatus(status))
            return err;
        return status == kKVXTRVStatusReady ? remembered : statusError(status);
    }
    return statusError(kKVXTRVStatusUnknown);
}

OSStatus KovaroTRVLabelPrinter::Print(BitMap* bitmap)
{
    const KVXTRVModel* model = nullptr;
    UInt16 product = 0;
    if (OSStatus err = _transport.GetDeviceProduct(product))
        return err;
    if (!bitmap || !BitMapIsValid(*bitmap))
        return kKVXTRVParamErr;
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    if (CancelledBeforeSending())
        return kKVXTRVUserCanceledErr;
    model = KVXTRVFindModel(product);
    if (!model)
        return kKVXTRVErrUnknownModel;
    // A label cut earlier that could not be ended then is ended first; the
    // wait for ready below is its status exchange.
    if (!_owed.empty()) {
        if (OSStatus err = Resync(*model, false))
            return err;
        _drain = false;
    }

    // Wait for ready.
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    if (OSStatus err = WaitWhileBusy(status, false))
        return err;
    if (status != kKVXTRVStatusReady) {
        pause(kRepeatAskMs);
        if (OSStatus err = InternalGetStatus(status))
            return err;
        if (status != kKVXTRVStatusReady)
            return statusError(status);
        if (CancelledBeforeSending())
            return kKVXTRVUserCanceledErr;
    }

    KVXTRVProcessBitmap encoder(product);
    if (OSStatus err = encoder.ProcessBitmap(BitMapHeight(*bitmap), BitMapWidth(*bitmap), bitmap->rowBytes,
                                             reinterpret_cast<const UInt8*>(bitmap->baseAddr)))
        return err;

    const UInt8* stream = encoder.GetProcessedBytes();
    const unsigned long size = encoder.GetProcessedBytesSize();
    unsigned long sent = 0;
    OSStatus remembered = 0;
    while (sent < size) {
        unsigned long n = std::min(size - sent, kChunkSize);
        OSStatus err = _transport.Write(stream + sent, n);
        if (err == usb::kErrTransactionTimeout) {
            // The printer may still print what it got: wait for it, then report.
            remembered = err;
            break;
        }
        if (err)
            return err;
        sent += n;
        // Once the last byte is out the label is the printer's: no cancel.
        if (sent < size && Cancelled()) {
            EndLabelAt(stream, size, sent);
            Resync(*model, !removed.load());
            return kKVXTRVUserCanceledErr;
        }
    }
    return WaitForEndOfLabel(*model, remembered);
}

// A label cut after `sent` bytes leaves the printer inside a command: it would
// take the next status request as line data. The rest of that command (with
// the coded line a skip belongs to) and a form feed end the label cleanly.
void KovaroTRVLabelPrinter::EndLabelAt(const UInt8* stream, unsigned long size, unsigned long sent)
{
    unsigned long end = 0;
    bool skip = false;
    while (end < size && (end < sent || skip)) {
        UInt8 code = stream[end];
        int fixed = KVXTRVParameterCount(code);
        unsigned long length = 1;
        if (fixed >= 0)
            length += unsigned(fixed);
        else if (fixed == -1)
            length += end + 1 < size ? 1ul + stream[end + 1] : 1ul;
        skip = code == kCmdSkipDots;
        end = std::min(size, end + length);
    }
    _owed.assign(stream + sent, stream + std::max(end, sent));
    _owed.push_back(kCmdFormFeed);
    _drain = true;
}

// Sends what a cut label still owes the printer, then waits for the printer
// to finish it. What fails is tried again at the next open.
OSStatus KovaroTRVLabelPrinter::Resync(const KVXTRVModel& model, bool exchange)
{
    // One pipe write at a time, so that what failed is exactly what is still owed.
    while (!_owed.empty()) {
        std::size_t n = std::min<std::size_t>(_owed.size(), kPipeWriteSize);
        if (OSStatus err = _transport.Write(_owed.data(), n))
            return err;
        _owed.erase(_owed.begin(), _owed.begin() + long(n));
    }
    if (!_drain || !exchange)
        return 0;
    OSStatus result = model.dotsPerInch == 300 ? WaitForEndOfLabel(model, 0) : WaitUntilReady(0);
    // A status other than ready is the printer's news, not a lost exchange.
    if (result >= kKVXTRVStatusErrorBase && result <= kKVXTRVStatusErrorBase + kKVXTRVStatusUnknown)
        result = 0;
    if (!result)
        _drain = false;
    return result;
}

OSStatus KovaroTRVLabelPrinter::RestoreDefaults()
{
    if (_owed.empty() && !_drain)
        return 0;
    const KVXTRVModel* model = nullptr;
    if (OSStatus err = Model(model))
        return err;
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    if (OSStatus err = Resync(*model, false))
        return err;
    // The printer's own end-of-label bytes may be gone after an open: ask instead.
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    if (OSStatus err = WaitWhileBusy(status, true))
        return err;
    _drain = false;
    return 0;
}
