// The printer class of the five Tavrel models: status, versions, density,
// fine mode, form feed and the print job over the command stream.
#pragma once

#include "GenericLabelPrinter.h"

#include <vector>

struct KVXTRVModel;

class KovaroTRVLabelPrinter final : public GenericLabelPrinter {
public:
    static constexpr unsigned long kChunkSize = 128;
    static constexpr UInt8 kPipeWriteSize = 64;  // the transport's write capacity
    static constexpr int kBusyPollMs = 50;
    static constexpr int kRepeatAskMs = 100;

    explicit KovaroTRVLabelPrinter(std::shared_ptr<usb::Device> service);
    ~KovaroTRVLabelPrinter() override;

    OSStatus Initialize() override;
    OSStatus GetTextDescription(char* buffer, unsigned long size) override;
    // Finishes a label a cancel cut short, if one was.
    OSStatus RestoreDefaults() override;
    OSStatus GetStatus(KVXTRV_Status& status) override;
    OSStatus Print(BitMap* bitmap) override;
    OSStatus TopOfForm() override;
    OSStatus GetMaxDotsPerLine(SInt32& dots) override;
    OSStatus GetDotsPerInch(UInt16& dpi) override;
    OSStatus SetDensity(UInt16 density) override;
    OSStatus SetGraphicsMode(bool fine) override;
    OSStatus GetFirmwareVersion(char* buffer, unsigned long size) override;
    OSStatus PrintLine(UInt8*, unsigned long) override { return kKVXTRVUnimpErr; }
    OSStatus AdvanceLine(UInt16) override { return kKVXTRVUnimpErr; }

    OSStatus InternalGetStatus(KVXTRV_Status& status);
    static OSStatus TranslateStatus(UInt8 statusByte, KVXTRV_Status& status);
    static SInt8 DensityStep(UInt16 density);

    SerialOverUSBBulk& Transport() { return _transport; }

private:
    OSStatus Model(const KVXTRVModel*& model);
    OSStatus Send(std::initializer_list<UInt8> bytes);
    OSStatus WaitWhileBusy(KVXTRV_Status& status, bool labelSent);
    OSStatus Stopped(bool labelSent) const;
    void EndLabelAt(const UInt8* stream, unsigned long size, unsigned long sent);
    OSStatus Resync(const KVXTRVModel& model, bool exchange);
    OSStatus WaitUntilReady(OSStatus remembered);
    OSStatus WaitForEndOfLabel(const KVXTRVModel& model, OSStatus remembered);
    OSStatus ReadVersion(UInt8 command, bool (*last)(UInt8), UInt8& value);

    SerialOverUSBBulk _transport;
    // Bytes a cut label still owes the printer, and whether its end is still
    // to be waited for; kept from one open to the next. Under the semaphore.
    std::vector<UInt8> _owed;
    bool _drain = false;
};
