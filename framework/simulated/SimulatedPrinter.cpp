// A simulated Tavrel printer on its pipes: what tests set and observe, the
// device interface with its failures, and the firmware that runs the
// command stream, answers and keeps the labels it receives.
#include "SimulatedBus.h"

#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace usb {

namespace {

// Class request a printer answers with its IEEE 1284 device ID; controlIn() stalls on anything
// else.
constexpr std::uint8_t kGetDeviceID = 0;
// Set in status bytes that a wide model sends unasked at the end of a label, see finishLabels().
constexpr std::uint8_t kUnsolicitedBit = 0x40;

// Written under a temporary name first, so a reader never sees half a file.
std::string savePBM(const std::string& folder, const std::string& stem, const SimulatedLabel& label)
{
    // A failure here is not checked: without the folder the open below fails, and the empty path
    // returned tells it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = folder + "/" + stem + ".pbm";
    std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return {};
        out << "P4\n" << label.width << ' ' << label.lines << '\n';
        // P4 rows are padded to whole bytes: a width of 101 dots gives (101 + 7) / 8 = 13 bytes.
        // Rows in memory lie rowBytes apart, which may be more, so they are written one at a time.
        long bytes = (label.width + 7) / 8;
        for (long y = 0; y < label.lines; ++y)
            out.write(reinterpret_cast<const char*>(label.bits.data() + y * label.rowBytes), bytes);
        if (!out)
            return {};
    }
    // The block above has closed the file by now, so what was buffered is on its way to disk
    // before the final name appears.
    std::filesystem::rename(partial, path, ec);
    return ec ? std::string() : path;
}

bool isFailingWrites(SimulatedCondition::Kind k)
{
    return k == SimulatedCondition::FailWrites;
}

} // namespace

SimulatedPrinter::SimulatedPrinter(std::uint16_t vendor, std::uint16_t product, std::uint32_t location,
                                   std::string serial)
    : _vendor(vendor), _product(product), _location(location), _serial(std::move(serial))
{
    // _wide selects how the end of a label is told: a 300 dpi model sends a status by itself, the
    // others wait to be asked.
    if (const KVXTRVModel* model = KVXTRVFindModel(product); model && vendor == kKVXTRVVendorID)
        _wide = model->dotsPerInch == 300;
    _decoder = std::make_unique<KVXTRVStreamDecoder>(product);
}

SimulatedPrinter::~SimulatedPrinter() = default;

// A null bus leaves the printer unplugged. A timeoutCap of zero means no cap, otherwise it
// shortens the waits of controlIn() and bulkRead() so that tests of timeouts run fast.
void SimulatedPrinter::attach(SimulatedBus* bus, std::string folder, unsigned timeoutCap)
{
    std::lock_guard lock(_mutex);
    _bus = bus;
    _folder = std::move(folder);
    _timeoutCap = timeoutCap;
    _plugged = bus != nullptr;
}

// Takes _mutex itself, so the caller must not hold it. Settings, logs and labels survive; the
// wake-up at the end lets a blocked bulkRead() return kErrNoDevice.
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

// The steady status is the last choice: answer() uses it once queued answers, busy answers and
// script conditions have nothing to give.
void SimulatedPrinter::setStatus(std::uint8_t steady)
{
    std::lock_guard lock(_mutex);
    _steady = steady;
}

// Each status request takes one answer from the front, ahead of any other source, and these
// answers do not move _reported on.
void SimulatedPrinter::queueStatus(std::initializer_list<std::uint8_t> answers)
{
    std::lock_guard lock(_mutex);
    _script.insert(_script.end(), answers.begin(), answers.end());
}

// On a wide model this is the number of unsolicited bytes sent before the end status, on the
// others the number of status requests answered with kBusy. It must not be negative, as
// finishLabels() turns it into a size.
void SimulatedPrinter::setBusyAfterLabel(int count)
{
    std::lock_guard lock(_mutex);
    _busyAfterLabel = count;
}

// Has an effect on wide models only; finishLabels() adds kUnsolicitedBit to it.
void SimulatedPrinter::setEndOfLabelStatus(std::uint8_t status)
{
    std::lock_guard lock(_mutex);
    _endStatus = status;
}

// Sent on wide models ahead of the busy and end bytes of each label, so a host must find the
// status behind it.
void SimulatedPrinter::setNoiseAfterLabel(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(_mutex);
    _noise = std::move(bytes);
}

// Both replies are queued byte for byte. An empty one means the query gets no answer and the
// host's read times out.
void SimulatedPrinter::setFirmwareReply(std::vector<std::uint8_t> firmware, std::vector<std::uint8_t> hardware)
{
    std::lock_guard lock(_mutex);
    _firmware = std::move(firmware);
    _hardware = std::move(hardware);
}

// A silent printer still takes writes and keeps labels, but answers nothing; requests made
// meanwhile are dropped, not postponed.
void SimulatedPrinter::setSilent(bool silent)
{
    std::lock_guard lock(_mutex);
    _silent = silent;
}

// The next writes, as many as given, return the code and take no bytes. Failures from the script
// come first and do not use these up.
void SimulatedPrinter::failWrites(Status code, int times)
{
    std::lock_guard lock(_mutex);
    _failCode = code;
    _failTimes = times;
}

// Looked at by open() only, so an interface that is already open stays usable.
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

// Counts from the bytes taken so far: with 1000 received, a count of 500 sets the mark at 1500. A
// mark of zero means that no unplug is planned.
void SimulatedPrinter::unplugAfterBytes(std::size_t count)
{
    std::lock_guard lock(_mutex);
    _unplugAfter = _receivedTotal + count;
}

std::vector<std::uint8_t> SimulatedPrinter::received() const
{
    std::lock_guard lock(_mutex);
    return _received;
}

// Includes bytes already trimmed from _received, so it can exceed the size of received().
std::size_t SimulatedPrinter::receivedCount() const
{
    std::lock_guard lock(_mutex);
    return _receivedDropped + _received.size();
}

// Holds the lengths asked for, even for a write that an unplug cut short.
std::vector<std::size_t> SimulatedPrinter::writeSizes() const
{
    std::lock_guard lock(_mutex);
    return _writeSizes;
}

// Only the latest kKeptLabels are here; labelCount() counts the older ones too.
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

// The timeout as the caller gave it, before the cap, and recorded even when the request then
// failed.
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

// The first error is kept; later refused streams do not replace it.
std::string SimulatedPrinter::streamError() const
{
    std::lock_guard lock(_mutex);
    return _streamError;
}

// _receivedTotal is left alone, because the mark of a planned unplug is measured against it.
// Labels, stall clears and the stream error stay as well.
void SimulatedPrinter::clearLog()
{
    std::lock_guard lock(_mutex);
    _received.clear();
    _receivedDropped = 0;
    _writeSizes.clear();
    _bulkReads = 0;
}

// Needs the printer plugged but not open, and out is written on success only.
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
    // The caller holds _mutex. The order decides which error is told: a pulled printer reports
    // kErrNoDevice even though pulled() has closed it too.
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
    // This is the one place that ends an abort. Answers still in _in are kept and go to the next
    // reader.
    _aborted = false;
    return kSuccess;
}

Status SimulatedPrinter::close()
{
    std::lock_guard lock(_mutex);
    _open = false;
    // Wakes a blocked bulkRead(), which then finds the interface closed and returns.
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
    // The lock is released during the wait. Any notification ends it, so true does not mean that
    // something particular happened.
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
    // 0xA1 is a class request to the interface, device to host.
    if (requestType != 0xA1 || request != kGetDeviceID)
        return kErrPipeStalled;
    // Uses up the time a real timeout would take; what the wait returns makes no difference.
    if (silentNow()) {
        waitFor(lock, timeoutMs);
        return kErrTransactionTimeout;
    }
    const KVXTRVModel* model = KVXTRVFindModel(_product);
    std::string id = std::string("MFG:KVX;CMD:KVXTRV;CLS:PRINTER;MDL:") + (model ? model->name : "unknown") + ";";
    // The two leading bytes give the full length, themselves included, high byte first: an ID of
    // 70 characters gives 72, sent as 00 48. A short buffer gets the beginning only, but can read
    // from it how much to ask for.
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
        // A failing write takes no bytes and leaves no entry in the log. The use is counted here,
        // since applying() only looks.
        if (Condition* failing = applying(isFailingWrites)) {
            ++failing->used;
            return failing->line.code;
        }
        if (_failTimes > 0) {
            --_failTimes;
            return _failCode;
        }
        std::size_t take = length;
        // With the mark at 1500 and 1400 received, a write of 200 takes 100 and then unplugs. A
        // write that ends exactly on the mark unplugs too.
        if (_unplugAfter && _receivedTotal + take >= _unplugAfter) {
            take = _unplugAfter - _receivedTotal;
            // Cleared so that the printer, once plugged back, is not pulled again by the same
            // mark.
            _unplugAfter = 0;
            unplug = true;
            bus = _bus;
        }
        _receivedTotal += take;
        _writeSizes.push_back(length);
        _received.insert(_received.end(), data, data + take);
        // A long batch keeps only its latest bytes and writes.
        if (_received.size() > 2 * kKeptBytes) {
            // Trimming waits for twice the kept size, so the costly erase at the front happens now
            // and then instead of on each write.
            const std::size_t drop = _received.size() - kKeptBytes;
            _received.erase(_received.begin(), _received.begin() + std::ptrdiff_t(drop));
            _receivedDropped += drop;
        }
        if (_writeSizes.size() > 2 * kKeptWrites)
            _writeSizes.erase(_writeSizes.begin(), _writeSizes.end() - std::ptrdiff_t(kKeptWrites));
        // Runs under the lock, so answers are queued before the write returns.
        consume(data, take);
        transferred = take;
    }
    if (!unplug)
        return kSuccess;
    // Must come after the block above has released _mutex, because pulled() locks it again. The
    // caller gets kErrNoDevice, while transferred still tells the bytes taken before the pull.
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
    // One deadline for the whole read, so wake-ups that bring no data do not stretch the timeout.
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(_timeoutCap && timeoutMs > _timeoutCap ? _timeoutCap : timeoutMs);
    while (_in.empty()) {
        if (Status s = ready())
            return s;
        if (_aborted)
            return kErrAborted;
        // Data that came in just as the time ran out is still delivered. A pull, close or abort
        // goes before the timeout error.
        if (_changed.wait_until(lock, deadline) == std::cv_status::timeout && _in.empty())
            return ready() ? ready() : kErrTransactionTimeout;
    }
    // Hands over what is there, up to length, without waiting to fill the buffer; the rest stays
    // for the next read.
    while (transferred < length && !_in.empty()) {
        data[transferred++] = _in.front();
        _in.pop_front();
    }
    return kSuccess;
}

Status SimulatedPrinter::clearStall(std::uint8_t)
{
    std::lock_guard lock(_mutex);
    // Counted even when the call then fails for a closed or missing device.
    ++_stallClears;
    return ready();
}

Status SimulatedPrinter::abort(std::uint8_t)
{
    std::lock_guard lock(_mutex);
    // Holds for both directions, whichever endpoint was named.
    _aborted = true;
    _changed.notify_all();
    return kSuccess;
}

// Runs the commands of what arrived, as the printer's firmware would.
void SimulatedPrinter::consume(const std::uint8_t* data, std::size_t length)
{
    // Called with _mutex held. When the decoder refuses the data, this whole call stops here:
    // commands and labels not yet taken go with the old decoder.
    if (!_decoder->Feed(data, length)) {
        if (_streamError.empty())
            _streamError = _decoder->Error();
        // A refused stream leaves the printer waiting for the next label.
        _decoder = std::make_unique<KVXTRVStreamDecoder>(_product);
        return;
    }
    for (const auto& command : _decoder->TakeCommands()) {
        // A command without parameters reads as zero.
        std::uint8_t p = command.parameters.empty() ? 0 : command.parameters[0];
        switch (command.code) {
        case kCmdStatusRequest:
        case kCmdFirmwareQuery:
        case kCmdHardwareQuery: answer(command.code); break;
        // The byte is signed: 0xFE sets a density of -2.
        case kCmdDensity: _density = SInt8(p); break;
        case kCmdFineMode203:
        case kCmdFineMode300: _fine = p != 0; break;
        default: break;
        }
    }
    // Comes after the commands, so a status request in the same write is answered before these
    // labels are counted.
    finishLabels();
}

// Picks one source per status request: queued answers, then busy answers, then script conditions,
// then the steady status. Only the last moves _reported on, and conditions wait for that. With
// "jam after 2 labels", the request that reports the second label still gets the steady status,
// and the next one gets the jam.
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
            // Product, location and a number from 1, such as 0020-14100000-0001. Numbers above
            // 9999 just grow longer, and the buffer has room for the largest size_t.
            std::snprintf(stem, sizeof stem, "%04X-%08X-%04zu", unsigned(_product), unsigned(_location),
                          _labelCount + 1);
            label.path = savePBM(_folder, stem, label);
        }
        // Counted even if the file could not be written; the label then has an empty path.
        ++_labelCount;
        _labels.push_back(std::move(label));
        if (_labels.size() > kKeptLabels)
            _labels.pop_front();
        // A wide model tells the end of each label unasked. The others only prepare busy answers,
        // and the count is set, not added, so several labels in one write give one run of them.
        if (_wide) {
            if (!silentNow()) {
                // A busy condition holds off the next label, not the end of this one.
                std::uint8_t status = _endStatus, scripted = 0;
                // Tested before _reported moves on, so "jam after 1 label" leaves the end of the
                // first label alone and shows at the end of the second.
                if (scriptedStatus(scripted) && scripted != kBusy)
                    status = scripted;
                _in.insert(_in.end(), _noise.begin(), _noise.end());
                // With two busy bytes and an end status of 0x81 the host reads 40 40 C1, after any
                // noise.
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

} // namespace usb
