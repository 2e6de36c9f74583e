// A simulated USB bus of Tavrel printers. Each printer speaks the command
// stream on its bulk pipes: it answers status, firmware and hardware queries,
// keeps density and fine mode, sends the 300-dpi models' status of its own
// accord after a label, and keeps the labels it receives, decoded (and saved
// as a PBM file when the bus has an output folder); a long batch keeps only
// its latest labels, bytes and writes, and counts them all. Tests script
// failures: status sequences, busy periods, silence, failing writes,
// unplugging; the environment reaches the same through a script file per
// printer (README).
#pragma once

#include "UsbDevice.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>

class KVXTRVStreamDecoder;

namespace usb {

class SimulatedBus;

struct SimulatedLabel {
    long width = 0;     // the head's dots
    long lines = 0;
    long rowBytes = 0;
    std::vector<std::uint8_t> bits;  // most significant bit leftmost, 1 black
    long marginDots = 0;
    std::string path;   // the PBM file, when saved
};

// One line of a printer's script: a condition that applies once the printer
// has reported the end of `afterLabels` labels. A status condition or silence
// lasts `forMs` from the first time it is met (0: for good); failing writes
// fail the next `count` writes; unplugging happens after `count` more bytes.
struct SimulatedCondition {
    enum Kind { Busy, NoLabels, Jam, CoverOpen, Silent, FailWrites, Unplug };
    Kind kind = Busy;
    std::size_t count = 0;
    Status code = kErrIOError;
    std::size_t afterLabels = 0;
    unsigned forMs = 0;
};

// Reads a script's lines; false with "line N: reason" for the first bad one.
bool parseSimulatedScript(const std::string& text, std::vector<SimulatedCondition>& out, std::string& error);

class SimulatedPrinter final : public Device {
public:
    static constexpr std::uint8_t kReady = 0x90;
    static constexpr std::uint8_t kBusy = 0x00;
    static constexpr std::uint8_t kOutEndpoint = 0x01;
    static constexpr std::uint8_t kInEndpoint = 0x82;

    SimulatedPrinter(std::uint16_t vendor, std::uint16_t product, std::uint32_t location, std::string serial);
    ~SimulatedPrinter() override;

    // Scripting. Status requests take the queued answers first, then the steady one.
    void setStatus(std::uint8_t steady);
    void queueStatus(std::initializer_list<std::uint8_t> answers);
    // After each label: a 203-dpi model answers busy to this many status
    // requests; a 300-dpi model sends this many busy bytes (0x40) before its
    // end status (0xD0 unless set).
    void setBusyAfterLabel(int count);
    void setEndOfLabelStatus(std::uint8_t status);
    // Bytes a 300-dpi model sends after each label before its status bytes.
    void setNoiseAfterLabel(std::vector<std::uint8_t> bytes);
    void setFirmwareReply(std::vector<std::uint8_t> firmware, std::vector<std::uint8_t> hardware);
    // Never answers: reads wait for their time-out.
    void setSilent(bool silent);
    // The next `times` bulk writes fail with `code` and deliver nothing.
    void failWrites(Status code, int times);
    void setHeldByOtherClient(bool held);
    void setOutEndpointType(TransferType type);
    void setSerialNumber(std::string serial);  // empty: the device has none
    // Pulls the plug once this many more bytes have arrived.
    void unplugAfterBytes(std::size_t count);
    // Conditions that follow the printer's labels, in order: the first that
    // applies answers a status request.
    void setScript(std::vector<SimulatedCondition> conditions);

    // Observation: the latest kKeptBytes bytes (at least) and kKeptWrites
    // write sizes since clearLog, the latest kKeptLabels labels; the counts
    // take every byte and label.
    static constexpr std::size_t kKeptBytes = std::size_t(1) << 20;
    static constexpr std::size_t kKeptWrites = std::size_t(1) << 16;
    static constexpr std::size_t kKeptLabels = 256;
    std::vector<std::uint8_t> received() const;
    std::size_t receivedCount() const;
    std::vector<std::size_t> writeSizes() const;
    std::vector<SimulatedLabel> labels() const;
    std::size_t labelCount() const;
    std::size_t bulkReads() const;
    std::size_t stallClears() const;
    unsigned lastControlTimeout() const;
    int density() const;          // the last step received, 0 before any
    bool fineMode() const;
    bool isOpen() const;
    bool isPlugged() const;
    std::string streamError() const;  // what the printer refused, if anything
    void clearLog();

    // Device
    std::uint16_t vendorID() const override { return _vendor; }
    std::uint16_t productID() const override { return _product; }
    std::uint32_t locationID() const override { return _location; }
    Status serialNumber(std::string& out) override;
    Status productName(std::string& out) override;
    Status open() override;
    Status close() override;
    Status endpoints(std::vector<Endpoint>& out) override;
    Status controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                     std::uint8_t* data, std::uint16_t length, unsigned timeoutMs,
                     std::size_t& transferred) override;
    Status bulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                     std::size_t& transferred) override;
    Status bulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                    std::size_t& transferred) override;
    Status clearStall(std::uint8_t endpoint) override;
    Status abort(std::uint8_t endpoint) override;

private:
    friend class SimulatedBus;
    void attach(SimulatedBus* bus, std::string folder, unsigned timeoutCap);
    void pulled();
    void consume(const std::uint8_t* data, std::size_t length);
    void answer(std::uint8_t code);
    void finishLabels();
    bool waitFor(std::unique_lock<std::mutex>& lock, unsigned timeoutMs);
    Status ready() const;
    struct Condition {
        SimulatedCondition line;
        bool met = false;
        std::chrono::steady_clock::time_point since;
        std::size_t used = 0;
    };
    Condition* applying(bool (*kind)(SimulatedCondition::Kind));
    bool silentNow();
    bool scriptedStatus(std::uint8_t& status);

    const std::uint16_t _vendor, _product;
    const std::uint32_t _location;
    bool _wide = false;   // a 300-dpi model

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    SimulatedBus* _bus = nullptr;
    std::string _folder;
    unsigned _timeoutCap = 0;
    std::string _serial;
    bool _open = false, _plugged = false, _held = false, _silent = false;
    TransferType _outType = TransferType::Bulk;
    std::uint8_t _steady = kReady;
    std::deque<std::uint8_t> _script;
    int _busyAfterLabel = 0, _busyLeft = 0;
    std::uint8_t _endStatus = 0xD0;
    std::vector<std::uint8_t> _noise;
    std::vector<std::uint8_t> _firmware{0x83}, _hardware{0xE2};
    Status _failCode = kSuccess;
    int _failTimes = 0;
    std::size_t _unplugAfter = 0;
    bool _aborted = false;
    std::vector<Condition> _conditions;
    std::size_t _reported = 0;  // labels whose end the printer has reported

    std::unique_ptr<KVXTRVStreamDecoder> _decoder;
    std::string _streamError;
    std::deque<std::uint8_t> _in;
    std::vector<std::uint8_t> _received;
    std::size_t _receivedDropped = 0;  // since clearLog
    std::size_t _receivedTotal = 0;    // ever
    std::vector<std::size_t> _writeSizes;
    std::deque<SimulatedLabel> _labels;
    std::size_t _labelCount = 0;
    std::size_t _bulkReads = 0, _stallClears = 0;
    unsigned _controlTimeout = 0;
    int _density = 0;
    bool _fine = false;
};

class SimulatedBus final : public Bus {
public:
    // Labels are saved as PBM files in outputFolder when it is not empty.
    explicit SimulatedBus(std::string outputFolder = {});
    ~SimulatedBus() override;

    // "M1,M4@script.txt:/path/out": the models present from the start, each
    // with an optional script file, and the folder.
    static std::shared_ptr<SimulatedBus> fromDescription(const std::string& description);

    // A printer of a model ("M1" to "M5") on the next free port.
    std::shared_ptr<SimulatedPrinter> makePrinter(const std::string& model);
    // Any device at all, for vendors and products that are not ours.
    std::shared_ptr<SimulatedPrinter> makeDevice(std::uint16_t vendor, std::uint16_t product);
    void plug(const std::shared_ptr<SimulatedPrinter>& printer);
    void unplug(const std::shared_ptr<SimulatedPrinter>& printer);
    std::vector<std::shared_ptr<SimulatedPrinter>> printers() const;

    // Caps every wait of the simulated pipes, so that tests of silent
    // printers need not wait the full time-outs.
    void setTimeoutCap(unsigned ms);

    std::vector<std::shared_ptr<Device>> watch(BusHandler handler) override;
    void unwatch() override;

private:
    friend class SimulatedPrinter;
    void pulled(SimulatedPrinter* printer);

    const std::string _folder;
    std::mutex _callMutex;  // held while the handler runs; guards _handler
    BusHandler _handler;
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<SimulatedPrinter>> _printers;
    std::uint8_t _nextPort = 1;
    unsigned _timeoutCap = 0;
};

} // namespace usb
