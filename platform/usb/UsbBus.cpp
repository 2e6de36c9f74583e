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

std::uint32_t makeLocationID(std::uint8_t bus, const std::uint8_t* ports, int count)
{
    std::uint32_t id = std::uint32_t(bus) << 24;
    for (int i = 0; i < count && i < 6; ++i)
        id |= std::uint32_t(ports[i] > 15 ? 15 : ports[i]) << (20 - 4 * i);
    return id;
}

void setBusOverride(std::shared_ptr<Bus> bus)
{
    std::lock_guard lock(gOverrideMutex);
    gOverride = std::move(bus);
}

std::shared_ptr<Bus> openBus()
{
    {
        std::lock_guard lock(gOverrideMutex);
        if (gOverride)
            return gOverride;
    }
    if (const char* description = std::getenv("TRV_SIMULATED_USB"); description && *description)
        return SimulatedBus::fromDescription(description);
    if (auto bus = openLibusbBus())
        return bus;
    return std::make_shared<EmptyBus>();
}

} // namespace usb
