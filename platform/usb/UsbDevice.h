// The USB layer the printer library talks through: one Device per printer
// interface, and a Bus that lists devices and reports arrivals and removals.
// The libusb-1.0 backend is here; the simulated bus, which speaks the
// printers' command stream, and the choice of backend sit above this layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace usb {

// Results are the platform codes the printer code knows: 0 or one of these.
using Status = std::int32_t;
inline constexpr Status kSuccess = 0;
inline constexpr Status kErrGeneral = Status(0xE00002BC);
inline constexpr Status kErrNoDevice = Status(0xE00002C0);
inline constexpr Status kErrNotPrivileged = Status(0xE00002C1);
inline constexpr Status kErrExclusiveAccess = Status(0xE00002C5);
inline constexpr Status kErrIOError = Status(0xE00002CA);
inline constexpr Status kErrNotOpen = Status(0xE00002CD);
inline constexpr Status kErrAborted = Status(0xE00002EB);
inline constexpr Status kErrNotResponding = Status(0xE00002ED);
inline constexpr Status kErrNotFound = Status(0xE00002F0);
inline constexpr Status kErrPipeStalled = Status(0xE000404F);
inline constexpr Status kErrTransactionTimeout = Status(0xE0004051);

enum class Direction : std::uint8_t { Out = 0, In = 1 };
enum class TransferType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct Endpoint {
    std::uint8_t address = 0;
    Direction direction = Direction::Out;
    TransferType type = TransferType::Bulk;
};

// A location ID in the usual form: bus number in the top byte, then one
// nibble per hub port from the root, so it stays the same per physical port.
std::uint32_t makeLocationID(std::uint8_t bus, const std::uint8_t* ports, int count);

// One USB interface of a device. Not safe for concurrent use except abort(),
// which may be called from another thread to end transfers in progress.
class Device {
public:
    virtual ~Device() = default;

    virtual std::uint16_t vendorID() const = 0;
    virtual std::uint16_t productID() const = 0;
    virtual std::uint32_t locationID() const = 0;
    // kErrNotFound when the device has no such string.
    virtual Status serialNumber(std::string& out) = 0;
    virtual Status productName(std::string& out) = 0;

    // Claims the interface; kErrExclusiveAccess while another client holds it.
    virtual Status open() = 0;
    virtual Status close() = 0;
    virtual Status endpoints(std::vector<Endpoint>& out) = 0;

    virtual Status controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                             unsigned timeoutMs, std::size_t& transferred) = 0;
    virtual Status bulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length,
                             unsigned timeoutMs, std::size_t& transferred) = 0;
    virtual Status bulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length,
                            unsigned timeoutMs, std::size_t& transferred) = 0;
    virtual Status clearStall(std::uint8_t endpoint) = 0;
    virtual Status abort(std::uint8_t endpoint) = 0;
};

enum class BusEvent { Arrived, Removed };
using BusHandler = std::function<void(BusEvent, const std::shared_ptr<Device>&)>;

class Bus {
public:
    virtual ~Bus() = default;
    // Starts watching: returns the devices present now; later arrivals and
    // removals go to the handler, from any thread, each device once per event.
    virtual std::vector<std::shared_ptr<Device>> watch(BusHandler handler) = 0;
    // After it returns the handler is not called any more.
    virtual void unwatch() = 0;
};

std::shared_ptr<Bus> openLibusbBus();
// A libusb result as one of the codes above.
Status statusFromLibusb(int libusbResult);
// How a libusb transfer ended, as one of the codes above.
Status statusFromTransfer(int transferStatus);

} // namespace usb
