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
    : _transport(std::move(service), true, 64)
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

// Asks until the printer is not busy; every pause checks for a cancel.
OSStatus KovaroTRVLabelPrinter::WaitWhileBusy(KVXTRV_Status& status)
{
    auto deadline = Clock::now() + kBusyLimit;
    for (;;) {
        if (OSStatus err = InternalGetStatus(status))
            return err;
        if (status != kKVXTRVStatusBusy)
            return 0;
        if (Cancelled())
            return kKVXTRVUserCanceledErr;
        if (Clock::now() > deadline)
            return 0;
        pause(kBusyPollMs);
    }
}

OSStatus KovaroTRVLabelPrinter::WaitUntilReady(OSStatus remembered)
{
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    if (OSStatus err = WaitWhileBusy(status))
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
        if (Cancelled())
            return kKVXTRVUserCanceledErr;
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
    if (Cancelled())
        return kKVXTRVUserCanceledErr;

    // Wait for ready.
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    if (OSStatus err = WaitWhileBusy(status))
        return err;
    if (status != kKVXTRVStatusReady) {
        pause(kRepeatAskMs);
        if (OSStatus err = InternalGetStatus(status))
            return err;
        if (status != kKVXTRVStatusReady)
            return statusError(status);
    }

    KVXTRVProcessBitmap encoder(product);
    if (OSStatus err = encoder.ProcessBitmap(BitMapHeight(*bitmap), BitMapWidth(*bitmap), bitmap->rowBytes,
                                             reinterpret_cast<const UInt8*>(bitmap->baseAddr)))
        return err;
    model = KVXTRVFindModel(product);

    const UInt8* stream = encoder.GetProcessedBytes();
    unsigned long left = encoder.GetProcessedBytesSize();
    OSStatus remembered = 0;
    while (left > 0) {
        unsigned long n = std::min(left, kChunkSize);
        OSStatus err = _transport.Write(stream, n);
        if (err == usb::kErrTransactionTimeout) {
            // The printer may still print what it got: wait for it, then report.
            remembered = err;
            break;
        }
        if (err)
            return err;
        stream += n;
        left -= n;
        if (Cancelled())
            return kKVXTRVUserCanceledErr;
    }
    return WaitForEndOfLabel(*model, remembered);
}
