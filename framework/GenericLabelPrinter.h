// The base of every printer the library knows: its transport, the access
// semaphore that serialises every exchange with the printer, and the print
// task that runs asynchronous prints one after the other.
#pragma once

#include "KVXTavrelPrinter.h"
#include "USBInterface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

class GenericLabelPrinter : public std::enable_shared_from_this<GenericLabelPrinter> {
public:
    static constexpr UInt32 kAsyncPrintMessage = 0x50726E74;  // "Prnt"
    static constexpr UInt32 kAsyncQuitMessage = 0xDEADBEEF;
    static constexpr int kCloseWaitMs = 1000;

    struct AsyncPrintRequest {
        BitMap* bitmap = nullptr;
        KVXTRV_PrintCallback callback = nullptr;
        long refCon = 0;
    };

    GenericLabelPrinter();
    virtual ~GenericLabelPrinter();
    GenericLabelPrinter(const GenericLabelPrinter&) = delete;
    GenericLabelPrinter& operator=(const GenericLabelPrinter&) = delete;

    virtual OSStatus Open();
    virtual OSStatus Close();
    virtual OSStatus Initialize();
    virtual OSStatus GetTextDescription(char* buffer, unsigned long size);
    virtual OSStatus RestoreDefaults() = 0;
    virtual OSStatus GetStatus(KVXTRV_Status& status) = 0;
    virtual OSStatus Print(BitMap* bitmap);
    virtual OSStatus PrintAsync(BitMap* bitmap, KVXTRV_PrintCallback callback, long refCon);
    virtual OSStatus CancelAllAsync();
    // The prints asked for so far that have not begun to send end with
    // kKVXTRVUserCanceledErr; one whose bytes have begun to go out finishes
    // and keeps the printer's result. Returns at once.
    OSStatus CancelWaitingAsync();
    virtual OSStatus TopOfForm() = 0;
    virtual OSStatus GetMaxDotsPerLine(SInt32& dots) = 0;
    virtual OSStatus GetDotsPerInch(UInt16& dpi) = 0;
    virtual OSStatus SetDensity(UInt16 density);
    virtual OSStatus SetGraphicsMode(bool fine);
    virtual OSStatus GetFirmwareVersion(char* buffer, unsigned long size) = 0;
    virtual OSStatus PrintPrepare(BitMap* bitmap);
    virtual OSStatus PrintLine(UInt8* line, unsigned long bytes) = 0;
    virtual OSStatus AdvanceLine(UInt16 lines) = 0;

    OSStatus SetUSBOutputLogFile(const char* path);
    OSStatus GetID(char* buffer);
    std::shared_ptr<usb::Device> GetUSBInterfaceRef() const;
    UInt32 GetLocationID() const { return locationID; }
    OSStatus GetMaxBytesPerLine(UInt8& bytes);
    void SetUSBOptions(bool first, bool writeBuffer);
    OSStatus SendBuffer(const UInt8* bytes, unsigned long count);

    // The printer went away or the library is finalised: cancels every print,
    // ends the transfers in flight, waits for the print tasks (but the one it
    // is called on) and closes the transport, unless a Close already did.
    void Remove();

    SInt32 Pending() const { return pending.load(); }
    // A print in progress should stop: CancelAllAsync runs or the printer is gone.
    bool Cancelled() const { return cancel.load() || removed.load(); }
    // The print running on this thread should not begin to send: as above, or
    // it was asked for before a CancelWaitingAsync.
    bool CancelledBeforeSending() const;

protected:
    // Holds the access semaphore for one exchange; error() is kKVXTRVErrNotOpen
    // while the printer is closed.
    class Access {
    public:
        explicit Access(GenericLabelPrinter& printer);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;
        OSStatus error() const { return _semaphore ? 0 : kKVXTRVErrNotOpen; }

    private:
        std::shared_ptr<std::binary_semaphore> _semaphore;
    };

    USBInterface* interface = nullptr;
    UInt32 locationID = 0;
    bool usbOption = true;
    bool useWriteBuffer = true;
    std::atomic<bool> cancel{false};
    std::atomic<bool> removed{false};
    std::atomic<SInt32> pending{0};
    // Counts the calls of CancelWaitingAsync; each print remembers the count
    // it was asked for under.
    std::atomic<unsigned> waitingCancels{0};

private:
    struct Task;
    enum class Link { Closed, Open, Closing };
    static void PrintAsyncTask(std::shared_ptr<GenericLabelPrinter> printer, std::shared_ptr<Task> task);
    std::shared_ptr<std::binary_semaphore> Semaphore();
    std::vector<std::shared_ptr<Task>> Tasks();
    OSStatus CloseTransport(std::chrono::milliseconds bound);

    mutable std::mutex _state;  // guards access, _tasks and _link
    std::condition_variable _linkChanged;
    std::shared_ptr<std::binary_semaphore> access;
    // Tasks not yet waited for, oldest first; only the last one takes new
    // prints, and each starts printing once the one before it has ended.
    std::vector<std::shared_ptr<Task>> _tasks;
    Link _link = Link::Closed;
};
