/*
 * Carries bytes between the library and one printer, and builds the ID string that tells printers
 * apart. Initialize must come first, as it sets the device pointer that queries and transfers
 * depend on; Open then finds the pipe addresses that Write and Read need, and Close sets them back
 * to 0. Outgoing bytes go through Write, straight or gathered into chunks, to PipeWrite, which
 * logs them and retries some failures. Incoming bytes wait in a small buffer that Read empties
 * before it asks the printer for more.
 */
#include "USBInterface.h"

#include "KVXTavrelPrinter.h"
#include "PrivateFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr UInt8 kRequestTypeClassInterfaceIn = 0xA1;
constexpr UInt8 kGetDeviceID = 0;
constexpr UInt16 kDeviceIDLength = 1024;

// The text as a zero-terminated string of at most size - 1 characters. USB
// strings arrive as ASCII, which the printers' names and serials are.
OSStatus copyText(const std::string& text, char* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return kKVXTRVParamErr;
    // Longer text is cut, not refused: "SIM01" with size 4 gives "SIM" and the zero.
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 0;
}

// Why the byte log's file was refused, in the words of a user's folder.
const char* whyNotOpened(int error)
{
    switch (error) {
    case ELOOP: return "it is a symbolic link";
    case EISDIR: return "it is a folder";
    case EINVAL: return "it is not a plain file";
    case EPERM: return "it belongs to another user";
    default: return std::strerror(error);
    }
}
} // namespace

USBInterface::USBInterface(std::shared_ptr<usb::Device> service, bool hasUniqueUSBSN)
    : _hasUniqueUSBSN(hasUniqueUSBSN), _service(std::move(service))
{
}

USBInterface::~USBInterface()
{
    if (_log)
        std::fclose(_log);
}

OSStatus USBInterface::Initialize()
{
    if (!_service)
        return kKVXTRVCoreFoundationUnknownErr;
    // A borrowed pointer; _service keeps the device alive.
    _interface = _service.get();
    return 0;
}

OSStatus USBInterface::SetUSBOutputLogFile(const char* path)
{
    std::lock_guard lock(_logMutex);
    // The old log is closed first, so a path that is then refused leaves logging off.
    if (_log) {
        std::fclose(_log);
        _log = nullptr;
    }
    if (!path)
        return 0;
    _log = trv::openPrivateFile(path);
    if (_log)
        return 0;
    // A log asked for and left empty would read as a printer that was sent nothing.
    const int error = errno;
    // errno was saved above because this print may change it.
    std::fprintf(stderr, "KVXTavrelPrinter: no byte log: cannot write %s: %s\n", path, whyNotOpened(error));
    return error == ENOENT || error == ENOTDIR ? kKVXTRVFileNotFoundErr : kKVXTRVPermErr;
}

void USBInterface::LogBytes(const UInt8* bytes, unsigned long count)
{
    std::lock_guard lock(_logMutex);
    if (!_log)
        return;
    // Flushed at once, so that a crash leaves in the log what was sent.
    std::fwrite(bytes, 1, count, _log);
    std::fflush(_log);
}

OSStatus USBInterface::GetDeviceVendor(UInt16& vendor)
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    vendor = _interface->vendorID();
    return 0;
}

OSStatus USBInterface::GetDeviceProduct(UInt16& product)
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    product = _interface->productID();
    return 0;
}

OSStatus USBInterface::GetLocation(UInt32& location)
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    location = _interface->locationID();
    return 0;
}

OSStatus USBInterface::GetDeviceSerialNumber(char* buffer, unsigned long size)
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    std::string text;
    if (_interface->serialNumber(text) != usb::kSuccess)
        return kKVXTRVParamErr;
    return copyText(text, buffer, size);
}

OSStatus USBInterface::GetTextDescription(char* buffer, unsigned long size)
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    std::string text;
    if (_interface->productName(text) != usb::kSuccess)
        return kKVXTRVParamErr;
    return copyText(text, buffer, size);
}

OSStatus USBInterface::GetID(char* buffer)
{
    UInt16 vendor = 0, product = 0;
    if (OSStatus err = GetDeviceVendor(vendor))
        return err;
    if (OSStatus err = GetDeviceProduct(product))
        return err;
    char serial[128];
    // At most 10 characters of prefix, 127 of serial and the zero: 138 bytes. A serial that cannot
    // be read falls through to the location form.
    if (_hasUniqueUSBSN && GetDeviceSerialNumber(serial, sizeof serial) == 0) {
        std::snprintf(buffer, KVXTRV_PRINTER_ID_SIZE, "S%04X%04X-%s", vendor, product, serial);
        return 0;
    }
    UInt32 location = 0;
    if (OSStatus err = GetLocation(location))
        return err;
    // This form follows the port, not the printer: vendor 0x1234, product 5 at location 0x01020000
    // gives "N12340005-01020000".
    std::snprintf(buffer, KVXTRV_PRINTER_ID_SIZE, "N%04X%04X-%08X", vendor, product, location);
    return 0;
}

SerialOverUSBBulk::SerialOverUSBBulk(std::shared_ptr<usb::Device> service, bool hasUniqueUSBSN,
                                     UInt8 writeCapacity)
    : USBInterface(std::move(service), hasUniqueUSBSN),
      _writeCapacity(std::clamp<UInt8>(writeCapacity, 1, sizeof _writeBuffer))
{
}

SerialOverUSBBulk::~SerialOverUSBBulk()
{
    if (_interface && _outPipe)
        Close();
}

OSStatus SerialOverUSBBulk::OpenSequence()
{
    OSStatus err = 0;
    for (int attempt = 1;; ++attempt) {
        err = _interface->open();
        // Only an interface held by another client is worth waiting for. Five attempts have four
        // pauses between them, about 4 s at the default delay.
        if (err != usb::kErrExclusiveAccess || attempt == kOpenAttempts)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(_retryDelayMs));
    }
    if (err)
        return err;
    std::vector<usb::Endpoint> endpoints;
    if (OSStatus e = _interface->endpoints(endpoints))
        return e;
    // The last endpoint of each direction wins. A direction not found keeps address 0, which Write
    // and Read answer with kKVXTRVErrNotOpen.
    for (const auto& ep : endpoints) {
        if (ep.direction == usb::Direction::In) {
            _inPipe = ep.address;
        } else {
            _outPipe = ep.address;
            if (ep.type != usb::TransferType::Bulk)
                return kKVXTRVErrPipeNotBulk;
        }
    }
    return 0;
}

OSStatus SerialOverUSBBulk::Open()
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    _readCount = 0;
    _writeFill = 0;
    OSStatus err = OpenSequence();
    // The device-ID request is sent whatever happened; the reply is not used.
    UInt8 reply[kDeviceIDLength];
    std::size_t got = 0;
    OSStatus request = _interface->controlIn(kRequestTypeClassInterfaceIn, kGetDeviceID, 0, 0, reply,
                                             kDeviceIDLength, kTimeoutMs, got);
    // An error from opening takes precedence, but a failed request alone also fails Open.
    return err ? err : request;
}

OSStatus SerialOverUSBBulk::Close()
{
    if (!_interface)
        return kKVXTRVErrNotOpen;
    OSStatus aborted = _inPipe ? _interface->abort(_inPipe) : 0;
    // The interface is closed even when the abort failed; the abort's error is the one returned.
    OSStatus closed = _interface->close();
    _inPipe = _outPipe = 0;
    _readCount = 0;
    return aborted ? aborted : closed;
}

// Touches none of the object's fields, so another thread can call it while the semaphore's holder
// waits in a transfer.
void SerialOverUSBBulk::Abort()
{
    if (_interface) {
        _interface->abort(0);
    }
}

OSStatus SerialOverUSBBulk::PipeWrite(const UInt8* bytes, unsigned long count)
{
    // Logged once, before the first attempt, so retries do not repeat bytes in the log.
    LogBytes(bytes, count);
    std::size_t sent = 0;
    OSStatus err = _interface->bulkWrite(_outPipe, bytes, count, kTimeoutMs, sent);
    if (err == usb::kErrNotResponding)
        err = _interface->bulkWrite(_outPipe, bytes, count, kTimeoutMs, sent);
    // Also sees the result of the retry above, so a chunk is tried at most three times, whole each
    // time.
    if (err == usb::kErrPipeStalled) {
        if (OSStatus cleared = _interface->clearStall(_outPipe))
            return cleared;
        err = _interface->bulkWrite(_outPipe, bytes, count, kTimeoutMs, sent);
    }
    return err;
}

OSStatus SerialOverUSBBulk::Write(const UInt8* bytes, unsigned long count)
{
    if (!_interface || !_inPipe || !_outPipe)
        return kKVXTRVErrNotOpen;
    if (!_buffering) {
        // With a capacity of 64, 150 bytes go out as 64, 64 and 22.
        while (count > 0) {
            UInt8 n = UInt8(std::min<unsigned long>(count, _writeCapacity));
            std::memcpy(_writeBuffer, bytes, n);
            if (OSStatus err = PipeWrite(_writeBuffer, n))
                return err;
            bytes += n;
            count -= n;
        }
        return 0;
    }
    // Chunks fill up across calls: with a capacity of 64, two writes of 40 send one chunk of 64
    // and leave 16 waiting for the next Write or DisableWriteBuffer.
    while (count > 0) {
        UInt8 n = UInt8(std::min<unsigned long>(count, _writeCapacity - _writeFill));
        std::memcpy(_writeBuffer + _writeFill, bytes, n);
        _writeFill = UInt8(_writeFill + n);
        bytes += n;
        count -= n;
        if (_writeFill == _writeCapacity) {
            // Emptied before sending, so a chunk that fails is not sent again by a later call.
            _writeFill = 0;
            if (OSStatus err = PipeWrite(_writeBuffer, _writeCapacity))
                return err;
        }
    }
    return 0;
}

OSStatus SerialOverUSBBulk::EnableWriteBuffer()
{
    _buffering = true;
    // Bytes still gathered are dropped; DisableWriteBuffer is what sends them.
    _writeFill = 0;
    return 0;
}

OSStatus SerialOverUSBBulk::DisableWriteBuffer()
{
    _buffering = false;
    if (_writeFill == 0)
        return 0;
    // The state is reset first, so writes are direct again even if this last, shorter chunk fails.
    UInt8 n = _writeFill;
    _writeFill = 0;
    if (!_interface || !_outPipe)
        return kKVXTRVErrNotOpen;
    return PipeWrite(_writeBuffer, n);
}

OSStatus SerialOverUSBBulk::ClearReadQueue()
{
    // Drops only bytes already fetched; what the printer has yet to deliver still arrives with a
    // later Read.
    _readCount = 0;
    return 0;
}

// count is the room in bytes on entry and the number delivered on return. Fetched bytes are served
// first and without waiting for more: if 3 arrive and count is 1, the next call gets the other 2
// at once, even if it asks for 10.
OSStatus SerialOverUSBBulk::Read(UInt8* bytes, unsigned long& count)
{
    if (!_interface || !_inPipe || !_outPipe)
        return kKVXTRVErrNotOpen;
    if (_readCount == 0) {
        std::size_t got = 0;
        OSStatus err = _interface->bulkRead(_inPipe, _readBuffer, sizeof _readBuffer, kTimeoutMs, got);
        if (err) {
            count = 0;
            return err;
        }
        _readCount = UInt32(got);
    }
    unsigned long n = std::min<unsigned long>(count, _readCount);
    std::memcpy(bytes, _readBuffer, n);
    std::memmove(_readBuffer, _readBuffer + n, _readCount - n);
    _readCount -= UInt32(n);
    count = n;
    return 0;
}
