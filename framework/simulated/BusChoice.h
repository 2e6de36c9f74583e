// Which USB bus the printer library talks through: a bus set by a test, the
// simulated bus that TRV_SIMULATED_USB describes ("M1,M4@script.txt:/path/out"), or
// libusb, so the whole system can be driven without hardware.
#pragma once

#include "UsbDevice.h"

#include <memory>

namespace usb {

// The bus set by setBusOverride(), else the simulated bus that
// TRV_SIMULATED_USB describes, else libusb (an empty bus when libusb cannot
// start, as on a machine without USB).
std::shared_ptr<Bus> openBus();
void setBusOverride(std::shared_ptr<Bus> bus);

} // namespace usb
