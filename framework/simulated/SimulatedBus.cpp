#include "SimulatedBus.h"

#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace usb {

namespace {

constexpr std::uint8_t kGetDeviceID = 0;
constexpr std::uint8_t kUnsolicitedBit = 0x40;

const KVXTRVModel* modelNamed(const std::string& model)
{
    for (const auto& m : KVXTRVAllModels()) {
        std::string name = m.name;
        if (name.size() >= model.size() && name.compare(name.size() - model.size(), model.size(), model) == 0)
            return &m;
    }
    return nullptr;
}

// Written under a temporary name first, so a reader never sees half a file.
std::string savePBM(const std::string& folder, const std::string& stem, const SimulatedLabel& label)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + "/" + stem + ".pbm";
    std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return {};
        out << "P4\n" << label.width << ' ' << label.lines << '\n';
        long bytes = (label.width + 7) / 8;
        for (long y = 0; y < label.lines; ++y)
            out.write(reinterpret_cast<const char*>(label.bits.data() + y * label.rowBytes), bytes);
        if (!out)
            return {};
    }
    std::filesystem::rename(partial, path, ec);
    return ec ? std::string() : path;
}

bool isStatusKind(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::Busy || k == SimulatedCondition::NoLabels || k == SimulatedCondition::Jam
        || k == SimulatedCondition::CoverOpen;
}

bool isSilence(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::Silent;
}

bool isFailingWrites(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::FailWrites;
}

bool readCount(const std::string& word, std::size_t& value)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9)
        return false;
    value = std::stoul(word);
    return true;
}

// One line: what, its numbers, then "after N labels" and "for T ms" in any order.
bool parseLine(const std::vector<std::string>& w, SimulatedCondition& c, std::string& error)
{
    static const std::pair<const char*, SimulatedCondition::Kind> kinds[] = {
        {"busy", SimulatedCondition::Busy},           {"no-labels", SimulatedCondition::NoLabels},
        {"jam", SimulatedCondition::Jam},             {"cover-open", SimulatedCondition::CoverOpen},
        {"silent", SimulatedCondition::Silent},       {"fail-writes", SimulatedCondition::FailWrites},
        {"unplug", SimulatedCondition::Unplug}};
    auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](auto& k) { return w[0] == k.first; });
    if (kind == std::end(kinds)) {
        error = "unknown condition \"" + w[0] + "\"";
        return false;
    }
    c = SimulatedCondition{};
    c.kind = kind->second;
    std::size_t i = 1;
    if (c.kind == SimulatedCondition::FailWrites) {
        if (i >= w.size() || !readCount(w[i], c.count)) {
            error = "fail-writes needs the number of writes";
            return false;
        }
        ++i;
        if (i + 1 < w.size() && w[i] == "code") {
            char* end = nullptr;
            unsigned long code = std::strtoul(w[i + 1].c_str(), &end, 0);
            if (!end || *end || code > 0xFFFFFFFFul || code == 0) {
                error = "bad code \"" + w[i + 1] + "\"";
                return false;
            }
            c.code = Status(std::uint32_t(code));
            i += 2;
        }
    }
    if (c.kind == SimulatedCondition::Unplug) {
        if (w.size() != 4 || w[1] != "after" || !readCount(w[2], c.count) || c.count == 0 || w[3] != "bytes") {
            error = "unplug takes \"after N bytes\"";
            return false;
        }
        return true;
    }
    while (i < w.size()) {
        std::size_t n = 0;
        if (w[i] == "after" && i + 2 < w.size() && readCount(w[i + 1], n)
            && (w[i + 2] == "labels" || w[i + 2] == "label")) {
            c.afterLabels = n;
        } else if (w[i] == "for" && i + 2 < w.size() && readCount(w[i + 1], n) && w[i + 2] == "ms"
                   && c.kind != SimulatedCondition::FailWrites) {
            c.forMs = unsigned(n);
        } else {
            error = "unexpected \"" + w[i] + "\"";
            return false;
        }
        i += 3;
    }
    return true;
}

} // namespace

bool parseSimulatedScript(const std::string& text, std::vector<SimulatedCondition>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        SimulatedCondition c;
        if (!parseLine(w, c, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        out.push_back(c);
    }
    return true;
}

SimulatedPrinter::SimulatedPrinter(std::uint16_t vendor, std::uint16_t product, std::uint32_t location,
                                   std::string serial)
    : _vendor(vendor), _product(product), _location(location), _serial(std::move(serial))
{
    if (const KVXTRVModel* model = KVXTRVFindModel(product); model && vendor == kKVXTRVVendorID)
        _wide = model->dotsPerInch == 300;
    _decoder = std::make_unique<KVXTRVStreamDecoder>(product);
}

SimulatedPrinter::~SimulatedPrinter() = default;

void SimulatedPrinter::attach(SimulatedBus* bus, std::string folder, unsigned timeoutCap)
{
    std::lock_guard lock(_mutex);
    _bus = bus;
    _folder = std::move(folder);
    _timeoutCap = timeoutCap;
    _plugged = bus != nullptr;
}

void SimulatedPrinter::pulled()
{
    std::lock_guard lock(_mutex);
    _plugged = false;
    _open = false;
    // Without power the printer forgets the label it was taking in and what
    // it had still to answer: plugged back, it starts as a fresh printer.
    _decoder = std::make_unique<KVXTRVStreamDecoder>(_product);
    _in.clear();
    _busyLeft = 0;
    _changed.notify_all();
}

void SimulatedPrinter::setStatus(std::uint8_t steady)
{
    std::lock_guard lock(_mutex);
    _steady = steady;
}

void SimulatedPrinter::queueStatus(std::initializer_list<std::uint8_t> answers)
{
    std::lock_guard lock(_mutex);
    _script.insert(_script.end(), answers.begin(), answers.end());
}

void SimulatedPrinter::setBusyAfterLabel(int count)
{
    std::lock_guard lock(_mutex);
    _busyAfterLabel = count;
}

void SimulatedPrinter::setEndOfLabelStatus(std::uint8_t status)
{
    std::lock_guard lock(_mutex);
    _endStatus = status;
}

void SimulatedPrinter::setNoiseAfterLabel(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(_mutex);
    _noise = std::move(bytes);
}

void SimulatedPrinter::setFirmwareReply(std::vector<std::uint8_t> firmware, std::vector<std::uint8_t> hardware)
{
    std::lock_guard lock(_mutex);
    _firmware = std::move(firmware);
    _hardware = std::move(hardware);
}

void SimulatedPrinter::setSilent(bool silent)
{
    std::lock_guard lock(_mutex);
    _silent = silent;
}

void SimulatedPrinter::failWrites(Status code, int times)
{
    std::lock_guard lock(_mutex);
    _failCode = code;
    _failTimes = times;
}

void SimulatedPrinter::setHeldByOtherClient(bool held)
{
    std::lock_guard lock(_mutex);
    _held = held;
}

void SimulatedPrinter::setOutEndpointType(TransferType type)
{
    std::lock_guard lock(_mutex);
    _outType = type;
}

void SimulatedPrinter::setSerialNumber(std::string serial)
{
    std::lock_guard lock(_mutex);
    _serial = std::move(serial);
}

void SimulatedPrinter::unplugAfterBytes(std::size_t count)
{
    std::lock_guard lock(_mutex);
    _unplugAfter = _receivedTotal + count;
}

void SimulatedPrinter::setScript(std::vector<SimulatedCondition> conditions)
{
    std::lock_guard lock(_mutex);
    _conditions.clear();
    for (const auto& c : conditions) {
        if (c.kind == SimulatedCondition::Unplug)
            _unplugAfter = _receivedTotal + c.count;
        else
            _conditions.push_back({c});
    }
}

// The first condition of the kinds asked for that applies now.
SimulatedPrinter::Condition* SimulatedPrinter::applying(bool (*kind)(SimulatedCondition::Kind))
{
    auto now = std::chrono::steady_clock::now();
    for (auto& c : _conditions) {
        if (!kind(c.line.kind) || _reported < c.line.afterLabels)
            continue;
        if (c.line.kind == SimulatedCondition::FailWrites) {
            if (c.used < c.line.count)
                return &c;
            continue;
        }
        if (!c.met) {
            c.met = true;
            c.since = now;
        }
        if (c.line.forMs && now - c.since >= std::chrono::milliseconds(c.line.forMs))
            continue;
        return &c;
    }
    return nullptr;
}

bool SimulatedPrinter::silentNow()
{
    return _silent || applying(isSilence);
}

bool SimulatedPrinter::scriptedStatus(std::uint8_t& status)
{
    Condition* c = applying(isStatusKind);
    if (!c)
        return false;
    switch (c->line.kind) {
    case SimulatedCondition::Busy: status = kBusy; break;
    case SimulatedCondition::NoLabels: status = kReady | 0x01; break;
    case SimulatedCondition::Jam: status = kReady | 0x02; break;
    default: status = kReady | 0x20; break;
    }
    return true;
}

std::vector<std::uint8_t> SimulatedPrinter::received() const
{
    std::lock_guard lock(_mutex);
    return _received;
}

std::size_t SimulatedPrinter::receivedCount() const
{
    std::lock_guard lock(_mutex);
    return _receivedDropped + _received.size();
}

std::vector<std::size_t> SimulatedPrinter::writeSizes() const
{
    std::lock_guard lock(_mutex);
    return _writeSizes;
}

std::vector<SimulatedLabel> SimulatedPrinter::labels() const
{
    std::lock_guard lock(_mutex);
    return {_labels.begin(), _labels.end()};
}

std::size_t SimulatedPrinter::labelCount() const
{
    std::lock_guard lock(_mutex);
    return _labelCount;
}

std::size_t SimulatedPrinter::bulkReads() const
{
    std::lock_guard lock(_mutex);
    return _bulkReads;
}

std::size_t SimulatedPrinter::stallClears() const
{
    std::lock_guard lock(_mutex);
    return _stallClears;
}

unsigned SimulatedPrinter::lastControlTimeout() const
{
    std::lock_guard lock(_mutex);
    return _controlTimeout;
}

int SimulatedPrinter::density() const
{
    std::lock_guard lock(_mutex);
    return _density;
}

bool SimulatedPrinter::fineMode() const
{
    std::lock_guard lock(_mutex);
    return _fine;
}

bool SimulatedPrinter::isOpen() const
{
    std::lock_guard lock(_mutex);
    return _open;
}

bool SimulatedPrinter::isPlugged() const
{
    std::lock_guard lock(_mutex);
    return _plugged;
}

std::string SimulatedPrinter::streamError() const
{
    std::lock_guard lock(_mutex);
    return _streamError;
}

void SimulatedPrinter::clearLog()
{
    std::lock_guard lock(_mutex);
    _received.clear();
    _receivedDropped = 0;
    _writeSizes.clear();
    _bulkReads = 0;
}

Status SimulatedPrinter::serialNumber(std::string& out)
{
    std::lock_guard lock(_mutex);
    if (!_plugged)
        return kErrNoDevice;
    if (_serial.empty())
        return kErrNotFound;
    out = _serial;
    return kSuccess;
}

Status SimulatedPrinter::productName(std::string& out)
{
    const KVXTRVModel* model = KVXTRVFindModel(_product);
    if (!model || _vendor != kKVXTRVVendorID)
        return kErrNotFound;
    out = model->name;
    return kSuccess;
}

// Like a real interface, an abort takes back every transfer until the next open.
Status SimulatedPrinter::ready() const
{
    if (!_plugged)
        return kErrNoDevice;
    if (!_open)
        return kErrNotOpen;
    return _aborted ? kErrAborted : kSuccess;
}

Status SimulatedPrinter::open()
{
    std::lock_guard lock(_mutex);
    if (!_plugged)
        return kErrNoDevice;
    if (_held)
        return kErrExclusiveAccess;
    _open = true;
    _aborted = false;
    return kSuccess;
}

Status SimulatedPrinter::close()
{
    std::lock_guard lock(_mutex);
    _open = false;
    _changed.notify_all();
    return _plugged ? kSuccess : kErrNoDevice;
}

Status SimulatedPrinter::endpoints(std::vector<Endpoint>& out)
{
    std::lock_guard lock(_mutex);
    if (Status s = ready())
        return s;
    out = {{kOutEndpoint, Direction::Out, _outType}, {kInEndpoint, Direction::In, TransferType::Bulk}};
    return kSuccess;
}

// Waits for a change; false when the wait ran out.
bool SimulatedPrinter::waitFor(std::unique_lock<std::mutex>& lock, unsigned timeoutMs)
{
    if (_timeoutCap && timeoutMs > _timeoutCap)
        timeoutMs = _timeoutCap;
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
}

Status SimulatedPrinter::controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t, std::uint16_t,
                                   std::uint8_t* data, std::uint16_t length, unsigned timeoutMs,
                                   std::size_t& transferred)
{
    std::unique_lock lock(_mutex);
    transferred = 0;
    _controlTimeout = timeoutMs;
    if (Status s = ready())
        return s;
    if (requestType != 0xA1 || request != kGetDeviceID)
        return kErrPipeStalled;
    if (silentNow()) {
        waitFor(lock, timeoutMs);
        return kErrTransactionTimeout;
    }
    const KVXTRVModel* model = KVXTRVFindModel(_product);
    std::string id = std::string("MFG:KVX;CMD:KVXTRV;CLS:PRINTER;MDL:") + (model ? model->name : "unknown") + ";";
    std::size_t total = std::min<std::size_t>(id.size() + 2, length);
    std::string reply;
    reply.push_back(char((id.size() + 2) >> 8));
    reply.push_back(char((id.size() + 2) & 0xFF));
    reply += id;
    std::copy_n(reply.begin(), total, data);
    transferred = total;
    return kSuccess;
}

Status SimulatedPrinter::bulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length,
                                   unsigned, std::size_t& transferred)
{
    transferred = 0;
    bool unplug = false;
    SimulatedBus* bus = nullptr;
    {
        std::lock_guard lock(_mutex);
        if (Status s = ready())
            return s;
        if (endpoint != kOutEndpoint)
            return kErrGeneral;
        if (Condition* failing = applying(isFailingWrites)) {
            ++failing->used;
            return failing->line.code;
        }
        if (_failTimes > 0) {
            --_failTimes;
            return _failCode;
        }
        std::size_t take = length;
        if (_unplugAfter && _receivedTotal + take >= _unplugAfter) {
            take = _unplugAfter - _receivedTotal;
            _unplugAfter = 0;
            unplug = true;
            bus = _bus;
        }
        _receivedTotal += take;
        _writeSizes.push_back(length);
        _received.insert(_received.end(), data, data + take);
        // A long batch keeps only its latest bytes and writes.
        if (_received.size() > 2 * kKeptBytes) {
            const std::size_t drop = _received.size() - kKeptBytes;
            _received.erase(_received.begin(), _received.begin() + std::ptrdiff_t(drop));
            _receivedDropped += drop;
        }
        if (_writeSizes.size() > 2 * kKeptWrites)
            _writeSizes.erase(_writeSizes.begin(), _writeSizes.end() - std::ptrdiff_t(kKeptWrites));
        consume(data, take);
        transferred = take;
    }
    if (!unplug)
        return kSuccess;
    if (bus)
        bus->pulled(this);
    else
        pulled();
    return kErrNoDevice;
}

Status SimulatedPrinter::bulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length,
                                  unsigned timeoutMs, std::size_t& transferred)
{
    std::unique_lock lock(_mutex);
    transferred = 0;
    if (Status s = ready())
        return s;
    if (endpoint != kInEndpoint)
        return kErrGeneral;
    ++_bulkReads;
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(_timeoutCap && timeoutMs > _timeoutCap ? _timeoutCap : timeoutMs);
    while (_in.empty()) {
        if (Status s = ready())
            return s;
        if (_aborted)
            return kErrAborted;
        if (_changed.wait_until(lock, deadline) == std::cv_status::timeout && _in.empty())
            return ready() ? ready() : kErrTransactionTimeout;
    }
    while (transferred < length && !_in.empty()) {
        data[transferred++] = _in.front();
        _in.pop_front();
    }
    return kSuccess;
}

Status SimulatedPrinter::clearStall(std::uint8_t)
{
    std::lock_guard lock(_mutex);
    ++_stallClears;
    return ready();
}

Status SimulatedPrinter::abort(std::uint8_t)
{
    std::lock_guard lock(_mutex);
    _aborted = true;
    _changed.notify_all();
    return kSuccess;
}

// Runs the commands of what arrived, as the printer's firmware would.
void SimulatedPrinter::consume(const std::uint8_t* data, std::size_t length)
{
    if (!_decoder->Feed(data, length)) {
        if (_streamError.empty())
            _streamError = _decoder->Error();
        // A refused stream leaves the printer waiting for the next label.
        _decoder = std::make_unique<KVXTRVStreamDecoder>(_product);
        return;
    }
    for (const auto& command : _decoder->TakeCommands()) {
        std::uint8_t p = command.parameters.empty() ? 0 : command.parameters[0];
        switch (command.code) {
        case kCmdStatusRequest:
        case kCmdFirmwareQuery:
        case kCmdHardwareQuery: answer(command.code); break;
        case kCmdDensity: _density = SInt8(p); break;
        case kCmdFineMode203:
        case kCmdFineMode300: _fine = p != 0; break;
        default: break;
        }
    }
    finishLabels();
}

void SimulatedPrinter::answer(std::uint8_t code)
{
    if (silentNow())
        return;
    std::uint8_t status = 0;
    if (code == kCmdFirmwareQuery) {
        _in.insert(_in.end(), _firmware.begin(), _firmware.end());
    } else if (code == kCmdHardwareQuery) {
        _in.insert(_in.end(), _hardware.begin(), _hardware.end());
    } else if (!_script.empty()) {
        _in.push_back(_script.front());
        _script.pop_front();
    } else if (_busyLeft > 0) {
        --_busyLeft;
        _in.push_back(kBusy);
    } else if (scriptedStatus(status)) {
        _in.push_back(status);
    } else {
        _in.push_back(_steady);
        // This answer tells the end of the labels received so far.
        _reported = _labelCount;
    }
    _changed.notify_all();
}

void SimulatedPrinter::finishLabels()
{
    for (auto& decoded : _decoder->TakeLabels()) {
        SimulatedLabel label;
        label.width = decoded.width;
        label.lines = decoded.lines;
        label.rowBytes = decoded.rowBytes;
        label.bits = std::move(decoded.bits);
        label.marginDots = decoded.marginDots;
        if (!_folder.empty()) {
            char stem[64];
            std::snprintf(stem, sizeof stem, "%04X-%08X-%04zu", unsigned(_product), unsigned(_location),
                          _labelCount + 1);
            label.path = savePBM(_folder, stem, label);
        }
        ++_labelCount;
        _labels.push_back(std::move(label));
        if (_labels.size() > kKeptLabels)
            _labels.pop_front();
        if (_wide) {
            if (!silentNow()) {
                // A busy condition holds off the next label, not the end of this one.
                std::uint8_t status = _endStatus, scripted = 0;
                if (scriptedStatus(scripted) && scripted != kBusy)
                    status = scripted;
                _in.insert(_in.end(), _noise.begin(), _noise.end());
                _in.insert(_in.end(), std::size_t(_busyAfterLabel), kUnsolicitedBit);
                _in.push_back(status | kUnsolicitedBit);
                _reported = _labelCount;
            }
        } else {
            _busyLeft = _busyAfterLabel;
        }
        _changed.notify_all();
    }
}

SimulatedBus::SimulatedBus(std::string outputFolder) : _folder(std::move(outputFolder)) {}

SimulatedBus::~SimulatedBus()
{
    std::lock_guard lock(_mutex);
    for (auto& p : _printers)
        p->attach(nullptr, {}, 0);
}

std::shared_ptr<SimulatedBus> SimulatedBus::fromDescription(const std::string& description)
{
    std::string models = description, folder;
    if (auto colon = description.find(':'); colon != std::string::npos) {
        models = description.substr(0, colon);
        folder = description.substr(colon + 1);
    }
    auto bus = std::make_shared<SimulatedBus>(folder);
    std::size_t start = 0;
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
    std::uint8_t port = _nextPort++;
    char serial[32];
    std::snprintf(serial, sizeof serial, "SIM%04X%02X", unsigned(product), unsigned(port));
    return std::make_shared<SimulatedPrinter>(vendor, product, makeLocationID(1, &port, 1), serial);
}

void SimulatedBus::plug(const std::shared_ptr<SimulatedPrinter>& printer)
{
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
        if (it == _printers.end())
            return;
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
    _timeoutCap = ms;
    for (auto& p : _printers)
        p->attach(this, _folder, ms);
}

std::vector<std::shared_ptr<Device>> SimulatedBus::watch(BusHandler handler)
{
    std::lock_guard call(_callMutex);
    std::lock_guard lock(_mutex);
    _handler = std::move(handler);
    return {_printers.begin(), _printers.end()};
}

void SimulatedBus::unwatch()
{
    std::lock_guard call(_callMutex);
    _handler = nullptr;
}

} // namespace usb
