// The libusb-1.0 backend of the USB layer.
#include "UsbDevice.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace usb {

// For the return codes of libusb calls. How a transfer ended is numbered separately and goes
// through statusFromTransfer(); the two sets must not be mixed. Codes without a case become the
// general error.
Status statusFromLibusb(int rc)
{
    switch (rc) {
    case LIBUSB_SUCCESS: return kSuccess;
    case LIBUSB_ERROR_TIMEOUT: return kErrTransactionTimeout;
    case LIBUSB_ERROR_PIPE: return kErrPipeStalled;
    case LIBUSB_ERROR_BUSY: return kErrExclusiveAccess;
    case LIBUSB_ERROR_IO: return kErrNotResponding;
    case LIBUSB_ERROR_NO_DEVICE: return kErrNoDevice;
    case LIBUSB_ERROR_ACCESS: return kErrNotPrivileged;
    case LIBUSB_ERROR_NOT_FOUND: return kErrNotFound;
    case LIBUSB_ERROR_INTERRUPTED: return kErrAborted;
    default: return kErrGeneral;
    }
}

Status statusFromTransfer(int transferStatus)
{
    switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED: return kSuccess;
    case LIBUSB_TRANSFER_TIMED_OUT: return kErrTransactionTimeout;
    case LIBUSB_TRANSFER_STALL: return kErrPipeStalled;
    case LIBUSB_TRANSFER_NO_DEVICE: return kErrNoDevice;
    // How a waiting caller learns of abort() or close() from another thread.
    case LIBUSB_TRANSFER_CANCELLED: return kErrAborted;
    case LIBUSB_TRANSFER_ERROR: return kErrNotResponding;
    default: return kErrGeneral;
    }
}

namespace {

constexpr std::uint8_t kPrinterClass = 7;

// Owns the libusb session. The bus and its devices share it, so libusb_exit() runs after the last
// of them is gone, even when a device outlives the bus.
struct Context {
    libusb_context* ctx = nullptr;
    ~Context()
    {
        if (ctx)
            libusb_exit(ctx);
    }
};

// One USB device with at most one open handle. Transfers go through run(), which holds the
// transfer lock while it submits and while it tidies up, but not while it waits; that gap is what
// lets abort() and close() reach a transfer in flight.
class LibusbDevice final : public Device {
public:
    // Takes a reference of its own, so the libusb device stays valid after the list it came from
    // is freed or the device is unplugged.
    LibusbDevice(std::shared_ptr<Context> context, libusb_device* device)
        : _context(std::move(context)), _device(libusb_ref_device(device))
    {
        libusb_device_descriptor d{};
        // If this fails, the IDs and string indexes stay 0, and a request for a string then
        // answers not found.
        if (libusb_get_device_descriptor(_device, &d) == 0) {
            _vendor = d.idVendor;
            _product = d.idProduct;
            _serialIndex = d.iSerialNumber;
            _productIndex = d.iProduct;
        }
        std::uint8_t ports[8];
        int n = libusb_get_port_numbers(_device, ports, sizeof ports);
        // A failed port lookup counts as no ports, which leaves the bus number alone to make the
        // location.
        _location = makeLocationID(libusb_get_bus_number(_device), ports, n < 0 ? 0 : n);
        readInterface();
    }

    ~LibusbDevice() override
    {
        // The handle has to be closed while the device reference still stands.
        close();
        libusb_unref_device(_device);
    }

    libusb_device* raw() const { return _device; }
    std::uint16_t vendorID() const override { return _vendor; }
    std::uint16_t productID() const override { return _product; }
    std::uint32_t locationID() const override { return _location; }
    // Printer IDs ask for it often; it is read from the device once.
    Status serialNumber(std::string& out) override
    {
        // Taken before the transfer lock, which stringDescriptor() takes itself; nothing here
        // takes the two the other way round.
        std::lock_guard lock(_serialMutex);
        if (!_serialRead) {
            // A failure is not remembered, so the next call asks the device again.
            if (Status s = stringDescriptor(_serialIndex, _serial); s != kSuccess)
                return s;
            _serialRead = true;
        }
        out = _serial;
        return kSuccess;
    }
    Status productName(std::string& out) override { return stringDescriptor(_productIndex, out); }

    Status open() override
    {
        std::lock_guard lock(_transferMutex);
        // Opening twice is allowed and leaves the existing handle alone.
        if (_handle)
            return kSuccess;
        libusb_device_handle* h = nullptr;
        if (int rc = libusb_open(_device, &h); rc != 0)
            return statusFromLibusb(rc);
        // The kernel's printer driver holds the interface otherwise; it is
        // given back when we release it.
        libusb_set_auto_detach_kernel_driver(h, 1);
        // A handle whose interface cannot be claimed is closed again, so _handle holds only
        // handles with their interface claimed.
        if (int rc = libusb_claim_interface(h, _interface); rc != 0) {
            libusb_close(h);
            return statusFromLibusb(rc);
        }
        _handle = h;
        // A new handle starts without the abort of the one before.
        _aborted = false;
        return kSuccess;
    }

    Status close() override
    {
        std::unique_lock lock(_transferMutex);
        // A transfer of another thread still in flight is taken back first.
        for (auto* t : _inFlight)
            libusb_cancel_transfer(t);
        // Waiting gives up the lock, which the other thread needs to take its transfer off the
        // list. libusb does not allow a handle to be closed with transfers pending.
        _idle.wait(lock, [&] { return _inFlight.empty(); });
        if (!_handle)
            return kSuccess;
        int rc = libusb_release_interface(_handle, _interface);
        libusb_close(_handle);
        _handle = nullptr;
        // An unplugged device has nothing left to release, so that counts as closed.
        return rc == LIBUSB_ERROR_NO_DEVICE ? kSuccess : statusFromLibusb(rc);
    }

    Status endpoints(std::vector<Endpoint>& out) override
    {
        // Read once when the object was made, so this works without opening the device.
        out = _endpoints;
        return kSuccess;
    }

    Status controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                     std::uint8_t* data, std::uint16_t length, unsigned timeoutMs,
                     std::size_t& transferred) override
    {
        transferred = 0;
        // libusb wants the setup packet and the data in one buffer, so 18 bytes of data take 8 +
        // 18 = 26. The buffer may live in this call, since run() does not return before the
        // transfer has ended.
        std::vector<unsigned char> buffer(LIBUSB_CONTROL_SETUP_SIZE + length);
        libusb_fill_control_setup(buffer.data(), requestType, request, value, index, length);
        Status s = run([&](libusb_transfer* t, libusb_device_handle* h) {
            libusb_fill_control_transfer(t, h, buffer.data(), &LibusbDevice::completed, nullptr, timeoutMs);
        }, transferred);
        // The transferred count leaves out the setup packet. After a time-out the bytes that did
        // arrive are still copied; a refused transfer copies none.
        std::copy_n(buffer.begin() + LIBUSB_CONTROL_SETUP_SIZE, transferred, data);
        return s;
    }

    Status bulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                     std::size_t& transferred) override
    {
        // libusb takes one non-const pointer for both directions; with an OUT endpoint address it
        // just reads from it.
        return bulk(endpoint, const_cast<std::uint8_t*>(data), length, timeoutMs, transferred);
    }

    Status bulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                    std::size_t& transferred) override
    {
        return bulk(endpoint, data, length, timeoutMs, transferred);
    }

    Status clearStall(std::uint8_t endpoint) override
    {
        // Holding the lock keeps close() from taking the handle away during the call.
        std::lock_guard lock(_transferMutex);
        return _handle ? statusFromLibusb(libusb_clear_halt(_handle, endpoint)) : kErrNotOpen;
    }

    // Takes back the transfers in flight at once (they end with kErrAborted),
    // and every later one until the next open, so that a printer being
    // removed does not wait out a time-out.
    Status abort(std::uint8_t) override
    {
        std::lock_guard lock(_transferMutex);
        // run() tests this flag under the same lock, so another thread's transfer is either on the
        // list and cancelled here or refused when it is submitted. The endpoint argument is not
        // used: transfers on all endpoints end.
        _aborted = true;
        for (auto* t : _inFlight)
            libusb_cancel_transfer(t);
        return kSuccess;
    }

private:
    // Runs in whichever thread is handling libusb events at the time. The user data points at the
    // done flag in the frame of run(), which stays there until it sees the flag set.
    static void LIBUSB_CALL completed(libusb_transfer* t)
    {
        *static_cast<int*>(t->user_data) = 1;
    }

    // Direction follows from the endpoint address, so reads and writes share this. libusb counts
    // in int, so the length has to fit one.
    Status bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                std::size_t& transferred)
    {
        return run([&](libusb_transfer* t, libusb_device_handle* h) {
            libusb_fill_bulk_transfer(t, h, endpoint, data, int(length), &LibusbDevice::completed, nullptr,
                                      timeoutMs);
        }, transferred);
    }

    // Submits one transfer and handles events until it completes, as libusb's
    // own synchronous calls do, but where abort() can reach it.
    template <typename Fill>
    Status run(Fill fill, std::size_t& transferred)
    {
        transferred = 0;
        libusb_transfer* t = libusb_alloc_transfer(0);
        if (!t)
            return kErrGeneral;
        int done = 0;
        {
            std::lock_guard lock(_transferMutex);
            // Not open is reported ahead of aborted.
            Status refused = !_handle ? kErrNotOpen : _aborted ? kErrAborted : kSuccess;
            if (!refused) {
                fill(t, _handle);
                // Set after the fill, which stores a null user pointer of its own.
                t->user_data = &done;
                // Submitting and listing happen under one lock, so close() and abort() cannot miss
                // a transfer that has just started.
                if (int rc = libusb_submit_transfer(t); rc != 0)
                    refused = statusFromLibusb(rc);
                else
                    _inFlight.push_back(t);
            }
            if (refused) {
                // A transfer that was not submitted gets no completion, so it is freed at once.
                libusb_free_transfer(t);
                return refused;
            }
        }
        while (!done) {
            // The bus thread handles events of the same session and may complete this transfer.
            // Passing the flag makes libusb check it before it sleeps, so that completion is not
            // waited for in vain.
            int rc = libusb_handle_events_completed(_context->ctx, &done);
            // Even when event handling fails the loop goes on: libusb still owns the transfer, so
            // it is cancelled and its completion awaited before it may be freed.
            if (rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED) {
                std::lock_guard lock(_transferMutex);
                libusb_cancel_transfer(t);
            }
        }
        Status s = statusFromTransfer(t->status);
        // The count is passed on for failures too, so after a time-out the caller knows how much
        // got through.
        transferred = std::size_t(std::max(t->actual_length, 0));
        {
            std::lock_guard lock(_transferMutex);
            // Off the list before it is freed, or abort() could cancel a transfer that no longer
            // exists. The notice wakes a close() that waits for the list to empty.
            _inFlight.erase(std::find(_inFlight.begin(), _inFlight.end(), t));
            _idle.notify_all();
        }
        libusb_free_transfer(t);
        return s;
    }

    Status stringDescriptor(std::uint8_t index, std::string& out)
    {
        // In USB descriptors index 0 means that there is no such string.
        if (index == 0)
            return kErrNotFound;
        std::lock_guard lock(_transferMutex);
        // An open handle is used if there is one. Otherwise a temporary one is opened, without
        // claiming the interface, so names can be read before open().
        libusb_device_handle* h = _handle;
        if (!h) {
            if (int rc = libusb_open(_device, &h); rc != 0)
                return statusFromLibusb(rc);
        }
        unsigned char text[256];
        int rc = libusb_get_string_descriptor_ascii(h, index, text, sizeof text);
        // Closes the temporary handle and leaves the device's own open.
        if (h != _handle)
            libusb_close(h);
        if (rc < 0)
            return statusFromLibusb(rc);
        // libusb returns the length without the closing NUL.
        out.assign(reinterpret_cast<char*>(text), std::size_t(rc));
        return kSuccess;
    }

    // The printer-class interface of the first configuration, else its first one.
    void readInterface()
    {
        libusb_config_descriptor* config = nullptr;
        // The active configuration is preferred and the first one is the fallback. With neither,
        // the interface number stays 0 and there are no endpoints.
        if (libusb_get_active_config_descriptor(_device, &config) != 0
            && libusb_get_config_descriptor(_device, 0, &config) != 0)
            return;
        const libusb_interface_descriptor* chosen = nullptr;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& itf = config->interface[i];
            if (itf.num_altsetting < 1)
                continue;
            // The first alternate setting is the one in force after a claim, as open() selects no
            // other.
            const libusb_interface_descriptor* alt = &itf.altsetting[0];
            // The first usable interface is kept while the search goes on: with a vendor interface
            // 0 and a printer interface 1, interface 1 wins.
            if (!chosen)
                chosen = alt;
            if (alt->bInterfaceClass == kPrinterClass) {
                chosen = alt;
                break;
            }
        }
        if (chosen) {
            _interface = chosen->bInterfaceNumber;
            for (int e = 0; e < chosen->bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = chosen->endpoint[e];
                // The top bit of the address is the direction: 0x81 is In, 0x02 is Out. The type
                // bits are cast as they stand, so TransferType has to number its values as USB
                // does.
                _endpoints.push_back({ep.bEndpointAddress,
                                      (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? Direction::In : Direction::Out,
                                      TransferType(ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK)});
            }
        }
        // chosen points into this descriptor, so it is freed after the endpoints are copied.
        libusb_free_config_descriptor(config);
    }

    std::shared_ptr<Context> _context;
    libusb_device* _device;
    std::mutex _transferMutex;  // guards _handle, _aborted and _inFlight
    // Signalled when a transfer leaves _inFlight.
    std::condition_variable _idle;
    libusb_device_handle* _handle = nullptr;
    bool _aborted = false;
    std::vector<libusb_transfer*> _inFlight;
    std::uint16_t _vendor = 0, _product = 0;
    std::uint8_t _serialIndex = 0, _productIndex = 0;
    std::uint32_t _location = 0;
    // The number that open() claims and close() releases.
    int _interface = 0;
    std::vector<Endpoint> _endpoints;
    std::mutex _serialMutex;
    std::string _serial;
    bool _serialRead = false;
};

// Keeps the set of attached devices and reports changes to one handler. Hotplug events and polling
// both end in arrived() and removed(), where _known filters out what is not news. The handler is
// called without the lock held, on the thread that noticed the change.
class LibusbBus final : public Bus {
public:
    LibusbBus()
    {
        auto context = std::make_shared<Context>();
        // If libusb cannot start, the context stays null and watch() returns no devices and starts
        // no thread.
        if (libusb_init(&context->ctx) == 0)
            _context = std::move(context);
    }

    ~LibusbBus() override { unwatch(); }

    std::vector<std::shared_ptr<Device>> watch(BusHandler handler) override
    {
        // A second watch starts afresh: the old thread is ended and the old handler and devices
        // are forgotten.
        unwatch();
        std::vector<std::shared_ptr<Device>> present;
        if (!_context)
            return present;
        {
            std::lock_guard lock(_mutex);
            _handler = std::move(handler);
            // While this is set, arrived() adds devices to the list instead of calling the
            // handler, so those already present are returned and not reported as events.
            _enumerating = &present;
        }
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            // ENUMERATE reports the devices already present from inside the call.
            int rc = libusb_hotplug_register_callback(
                _context->ctx,
                libusb_hotplug_event(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                LIBUSB_HOTPLUG_MATCH_ANY, &LibusbBus::hotplug, this, &_hotplugHandle);
            _hotplug = rc == 0;
        }
        // Polling also takes over when the hotplug registration fails.
        if (!_hotplug)
            scan();
        {
            std::lock_guard lock(_mutex);
            // The list is a local of this call, so the pointer must be gone before it returns.
            _enumerating = nullptr;
        }
        // Reset before the thread starts, which would otherwise end at once after an earlier
        // unwatch().
        _stop = false;
        _thread = std::thread([this] { run(); });
        return present;
    }

    // The thread ends first, then the callback goes, then the handler and the devices. The thread
    // is joined here, so a handler must not call this from the bus thread.
    void unwatch() override
    {
        if (_thread.joinable()) {
            _stop = true;
            // Wakes the thread from its event wait instead of letting the time-out run down.
            if (_hotplug)
                libusb_interrupt_event_handler(_context->ctx);
            _thread.join();
        }
        if (_hotplug) {
            libusb_hotplug_deregister_callback(_context->ctx, _hotplugHandle);
            _hotplug = false;
        }
        std::lock_guard lock(_mutex);
        _handler = nullptr;
        // Drops the bus's own hold; devices still held elsewhere live on.
        _known.clear();
    }

private:
    static int hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self)
    {
        auto* bus = static_cast<LibusbBus*>(self);
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
            bus->arrived(device);
        else
            bus->removed(device);
        // Any other value would make libusb remove the callback.
        return 0;
    }

    void run()
    {
        while (!_stop) {
            if (_hotplug) {
                // At most 200 milliseconds pass before _stop is looked at again.
                timeval tv{0, 200000};
                libusb_handle_events_timeout_completed(_context->ctx, &tv, nullptr);
            } else {
                // One second between polls, slept in tenths so that a stop is noticed soon.
                for (int i = 0; i < 10 && !_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!_stop)
                    scan();
            }
        }
    }

    // Without hotplug support the list is polled and compared with the last one.
    void scan()
    {
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(_context->ctx, &list);
        // A failed listing changes nothing; otherwise it would look as if every device had been
        // unplugged.
        if (n < 0)
            return;
        std::vector<libusb_device*> now(list, list + n);
        std::vector<libusb_device*> gone;
        {
            std::lock_guard lock(_mutex);
            // Comparing pointers works because a known device keeps its libusb reference, so its
            // address cannot pass to a new device meanwhile. The departures are collected first,
            // as removed() takes the same lock and changes the map.
            for (auto& [raw, device] : _known)
                if (std::find(now.begin(), now.end(), raw) == now.end())
                    gone.push_back(raw);
        }
        for (auto* raw : gone)
            removed(raw);
        // The whole list is offered; arrived() ignores the devices already known.
        for (auto* raw : now)
            arrived(raw);
        // The 1 drops the list's references too. Known devices hold their own.
        libusb_free_device_list(list, 1);
    }

    void arrived(libusb_device* raw)
    {
        std::shared_ptr<Device> device;
        BusHandler handler;
        {
            std::lock_guard lock(_mutex);
            // The same device may be reported more than once, by enumeration and by an event; the
            // first report counts.
            if (_known.count(raw))
                return;
            auto d = std::make_shared<LibusbDevice>(_context, raw);
            _known.emplace(raw, d);
            if (_enumerating) {
                _enumerating->push_back(d);
                return;
            }
            device = d;
            // Copied under the lock and called outside it, so the handler can run while another
            // thread uses the bus.
            handler = _handler;
        }
        if (handler)
            handler(BusEvent::Arrived, device);
    }

    void removed(libusb_device* raw)
    {
        std::shared_ptr<Device> device;
        BusHandler handler;
        {
            std::lock_guard lock(_mutex);
            auto it = _known.find(raw);
            // A departure of a device that was not known, or was already taken out, is not
            // reported.
            if (it == _known.end())
                return;
            // This reference keeps the device object alive for the handler after the map has let
            // go of it.
            device = it->second;
            _known.erase(it);
            handler = _handler;
        }
        if (handler)
            handler(BusEvent::Removed, device);
    }

    std::shared_ptr<Context> _context;
    std::mutex _mutex;
    BusHandler _handler;
    // Keyed by the libusb device, which each entry keeps referenced.
    std::map<libusb_device*, std::shared_ptr<LibusbDevice>> _known;
    std::vector<std::shared_ptr<Device>>* _enumerating = nullptr;
    libusb_hotplug_callback_handle _hotplugHandle = 0;
    bool _hotplug = false;
    // Atomic because one thread sets it while the bus thread reads it without the lock.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace

// The result is not null even when libusb failed to start; such a bus simply finds no devices.
std::shared_ptr<Bus> openLibusbBus()
{
    return std::make_shared<LibusbBus>();
}

} // namespace usb
