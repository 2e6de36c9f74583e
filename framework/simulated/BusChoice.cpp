/*
 * Picks the USB bus in a fixed order: override, simulated bus, libusb, empty bus. Callers thus get
 * a usable object even where USB is missing.
 */
#include "BusChoice.h"

#include "SimulatedBus.h"

#include <cstdlib>
#include <mutex>

namespace usb {

namespace {
std::mutex gOverrideMutex;
std::shared_ptr<Bus> gOverride;

// A bus that never has devices, for a machine where USB cannot be used.
class EmptyBus final : public Bus {
public:
    std::vector<std::shared_ptr<Device>> watch(BusHandler) override { return {}; }
    void unwatch() override {}
};
} // namespace

void setBusOverride(std::shared_ptr<Bus> bus)
{
    std::lock_guard lock(gOverrideMutex);
    gOverride = std::move(bus);
}

std::shared_ptr<Bus> openBus()
{
    {
        std::lock_guard lock(gOverrideMutex);
        // All callers share this one bus; setting a null override brings back the other choices.
        if (gOverride)
            return gOverride;
    }
    // Read at each call, which builds a new simulated bus.
    if (const char* description = std::getenv("TRV_SIMULATED_USB"); description && *description)
        return SimulatedBus::fromDescription(description);
    if (auto bus = openLibusbBus())
        return bus;
    return std::make_shared<EmptyBus>();
}

} // namespace usb
