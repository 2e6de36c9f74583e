// The transport of one printer: USBInterface owns the access to the
// printer's USB interface; SerialOverUSBBulk talks over its bulk pipes.
// Not safe for concurrent use: callers hold the printer's access semaphore,
// except Abort(), which ends transfers in progress from another thread.
#pragma once

#include "KVXTRVTypes.h"
#include "UsbDevice.h"

#include <cstdio>
#include <memory>
#include <mutex>

class USBInterface {
public:
    USBInterface(std::shared_ptr<usb::Device> service, bool hasUniqueUSBSN);
    virtual ~USBInterface();
    USBInterface(const USBInterface&) = delete;
    USBInterface& operator=(const USBInterface&) = delete;

    OSStatus Initialize();
    void SetHasUniqueUSBSN(bool on) { _hasUniqueUSBSN = on; }
    // Opens the byte log (null: none); a path it cannot write gives -43 or
    // -54 and one line on standard error.
    OSStatus SetUSBOutputLogFile(const char* path);
    OSStatus GetDeviceVendor(UInt16& vendor);
    OSStatus GetDeviceProduct(UInt16& product);
    OSStatus GetLocation(UInt32& location);
    OSStatus GetDeviceSerialNumber(char* buffer, unsigned long size);
    OSStatus GetTextDescription(char* buffer, unsigned long size);
    const std::shared_ptr<usb::Device>& GetUSBInterfaceRef() const { return _service; }
    // buffer: at least 138 bytes.
    OSStatus GetID(char* buffer);

    virtual OSStatus Open() = 0;
    virtual OSStatus Close() = 0;
    virtual OSStatus EnableWriteBuffer() = 0;
    virtual OSStatus DisableWriteBuffer() = 0;
    virtual OSStatus Write(const UInt8* bytes, unsigned long count) = 0;
    virtual OSStatus ClearReadQueue() = 0;
    virtual OSStatus Read(UInt8* bytes, unsigned long& count) = 0;
    virtual void Abort() = 0;

protected:
    void LogBytes(const UInt8* bytes, unsigned long count);

    bool _hasUniqueUSBSN;
    std::shared_ptr<usb::Device> _service;
    usb::Device* _interface = nullptr;  // set by Initialize
    std::mutex _logMutex;  // the log may be set while a print task writes
    std::FILE* _log = nullptr;
};

class SerialOverUSBBulk final : public USBInterface {
public:
    static constexpr unsigned kTimeoutMs = 5000;
    static constexpr int kOpenAttempts = 5;

    SerialOverUSBBulk(std::shared_ptr<usb::Device> service, bool hasUniqueUSBSN, UInt8 writeCapacity);
    ~SerialOverUSBBulk() override;

    OSStatus Open() override;
    OSStatus Close() override;
    OSStatus EnableWriteBuffer() override;
    OSStatus DisableWriteBuffer() override;
    OSStatus Write(const UInt8* bytes, unsigned long count) override;
    OSStatus ClearReadQueue() override;
    OSStatus Read(UInt8* bytes, unsigned long& count) override;
    void Abort() override;

    // Pause between attempts to open an interface another client holds.
    void SetOpenRetryDelay(unsigned ms) { _retryDelayMs = ms; }

private:
    OSStatus PipeWrite(const UInt8* bytes, unsigned long count);
    OSStatus OpenSequence();

    UInt8 _inPipe = 0, _outPipe = 0;
    UInt8 _readBuffer[16] = {};
    UInt32 _readCount = 0;
    UInt8 _writeBuffer[64] = {};
    UInt8 _writeCapacity;
    UInt8 _writeFill = 0;
    bool _buffering = false;
    unsigned _retryDelayMs = 1000;
};
