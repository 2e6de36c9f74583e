// The simulated bus: its printers by model, the description the
// environment gives, plugging and unplugging, and the watcher it tells.
#include "SimulatedBus.h"

#include "KVXTRVModels.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace usb {

namespace {

// Matches the end of the name, so "M4" finds the first model whose name ends in M4. An empty text
// would match any name, which is why makePrinter refuses it.
const KVXTRVModel* modelNamed(const std::string& model)
{
    for (const auto& m : KVXTRVAllModels()) {
        std::string name = m.name;
        if (name.size() >= model.size() && name.compare(name.size() - model.size(), model.size(), model) == 0)
            return &m;
    }
    return nullptr;
}

} // namespace

SimulatedBus::SimulatedBus(std::string outputFolder) : _folder(std::move(outputFolder)) {}

SimulatedBus::~SimulatedBus()
{
    std::lock_guard lock(_mutex);
    // Printers are shared and may outlive the bus, so they must not keep a pointer to it.
    for (auto& p : _printers)
        p->attach(nullptr, {}, 0);
}

std::shared_ptr<SimulatedBus> SimulatedBus::fromDescription(const std::string& description)
{
    std::string models = description, folder;
    // The first colon ends the models, so the folder may contain colons but a script path may not.
    if (auto colon = description.find(':'); colon != std::string::npos) {
        models = description.substr(0, colon);
        folder = description.substr(colon + 1);
    }
    auto bus = std::make_shared<SimulatedBus>(folder);
    std::size_t start = 0;
    // An empty entry, as after a trailing comma, or an unknown model is skipped and the rest still
    // count.
    while (start <= models.size()) {
        std::size_t comma = models.find(',', start);
        std::string model = models.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::string script;
        if (auto at = model.find('@'); at != std::string::npos) {
            script = model.substr(at + 1);
            model.erase(at);
        }
        if (auto printer = model.empty() ? nullptr : bus->makePrinter(model)) {
            if (!script.empty()) {
                std::error_code ec;
                std::ifstream in(script);
                std::stringstream text;
                // Opening a folder as a stream can succeed, hence the check for a regular file.
                if (in && std::filesystem::is_regular_file(script, ec))
                    text << in.rdbuf();
                std::vector<SimulatedCondition> conditions;
                std::string error = in && std::filesystem::is_regular_file(script, ec) && !in.bad() ? "" : "cannot be read";
                if (error.empty() && parseSimulatedScript(text.str(), conditions, error))
                    printer->setScript(std::move(conditions));
                else
                    // A test that names a script expects it: say why it is not used.
                    std::fprintf(stderr, "TRV_SIMULATED_USB: %s: %s\n", script.c_str(), error.c_str());
            }
            // Plugged in even when its script was refused; it then runs without one.
            bus->plug(printer);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return bus;
}

std::shared_ptr<SimulatedPrinter> SimulatedBus::makePrinter(const std::string& model)
{
    const KVXTRVModel* row = modelNamed(model);
    if (!row || model.empty())
        return nullptr;
    return makeDevice(kKVXTRVVendorID, row->productID);
}

std::shared_ptr<SimulatedPrinter> SimulatedBus::makeDevice(std::uint16_t vendor, std::uint16_t product)
{
    std::lock_guard lock(_mutex);
    // The port goes into both location and serial, so two printers of one model differ: product
    // 0x1234 on port 1 has the serial "SIM123401".
    std::uint8_t port = _nextPort++;
    char serial[32];
    std::snprintf(serial, sizeof serial, "SIM%04X%02X", unsigned(product), unsigned(port));
    return std::make_shared<SimulatedPrinter>(vendor, product, makeLocationID(1, &port, 1), serial);
}

void SimulatedBus::plug(const std::shared_ptr<SimulatedPrinter>& printer)
{
    // Lock order is _callMutex, then _mutex. The handler runs under _callMutex alone, so it may
    // call printers(), but plug, unplug, watch or unwatch from inside it would lock _callMutex
    // twice.
    std::lock_guard call(_callMutex);
    {
        std::lock_guard lock(_mutex);
        if (std::find(_printers.begin(), _printers.end(), printer) != _printers.end())
            return;
        printer->attach(this, _folder, _timeoutCap);
        _printers.push_back(printer);
    }
    if (_handler)
        _handler(BusEvent::Arrived, printer);
}

void SimulatedBus::unplug(const std::shared_ptr<SimulatedPrinter>& printer)
{
    pulled(printer.get());
}

void SimulatedBus::pulled(SimulatedPrinter* printer)
{
    std::lock_guard call(_callMutex);
    std::shared_ptr<SimulatedPrinter> gone;
    {
        std::lock_guard lock(_mutex);
        auto it = std::find_if(_printers.begin(), _printers.end(), [&](auto& p) { return p.get() == printer; });
        // A printer not on the bus gives no event, so each plugging in has at most one removal.
        if (it == _printers.end())
            return;
        // Keeps the printer alive through the handler once the list has let go of it.
        gone = *it;
        _printers.erase(it);
    }
    gone->pulled();
    if (_handler)
        _handler(BusEvent::Removed, gone);
}

std::vector<std::shared_ptr<SimulatedPrinter>> SimulatedBus::printers() const
{
    std::lock_guard lock(_mutex);
    return _printers;
}

void SimulatedBus::setTimeoutCap(unsigned ms)
{
    std::lock_guard lock(_mutex);
    // Kept for printers plugged in later; those already present are given it below.
    _timeoutCap = ms;
    for (auto& p : _printers)
        p->attach(this, _folder, ms);
}

std::vector<std::shared_ptr<Device>> SimulatedBus::watch(BusHandler handler)
{
    // Holding _callMutex across both steps means a printer is either in the returned list or
    // announced to the handler, never both or neither.
    std::lock_guard call(_callMutex);
    std::lock_guard lock(_mutex);
    _handler = std::move(handler);
    return {_printers.begin(), _printers.end()};
}

void SimulatedBus::unwatch()
{
    // Waits for a running handler to finish, so none is running once this returns.
    std::lock_guard call(_callMutex);
    _handler = nullptr;
}

} // namespace usb
