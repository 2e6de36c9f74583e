// Parts of the USB layer that every backend shares.
#include "UsbDevice.h"

namespace usb {

std::uint32_t makeLocationID(std::uint8_t bus, const std::uint8_t* ports, int count)
{
    std::uint32_t id = std::uint32_t(bus) << 24;
    for (int i = 0; i < count && i < 6; ++i)
        id |= std::uint32_t(ports[i] > 15 ? 15 : ports[i]) << (20 - 4 * i);
    return id;
}

} // namespace usb
