// A simulated printer with the printer object over it, and label comparison.
#pragma once

#include "KovaroTRVLabelPrinter.h"
#include "SimulatedBus.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct SimulatedSetup {
    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    std::shared_ptr<usb::SimulatedPrinter> device;
    std::shared_ptr<KovaroTRVLabelPrinter> printer;

    explicit SimulatedSetup(const std::string& model, bool open = true);
};

// A BitMap over a test image's rows.
BitMap AsBitMap(TestImage& image);
// A small label with a frame, a diagonal and a filled block, width not a multiple of 8.
TestImage SampleImage(long width, long lines);

// The image as the printer received it: at the label's margin, the rest white.
::testing::AssertionResult LabelMatches(const usb::SimulatedLabel& label, const TestImage& image);

// A simulated printer behind a hook that runs before every bulk write; a
// non-zero result fails that write. It counts the opens of its transport.
class HookedDevice final : public usb::Device {
public:
    explicit HookedDevice(std::shared_ptr<usb::SimulatedPrinter> device) : _d(std::move(device)) {}
    std::function<usb::Status(std::size_t length)> beforeWrite;
    std::atomic<int> opens{0};

    std::uint16_t vendorID() const override { return _d->vendorID(); }
    std::uint16_t productID() const override { return _d->productID(); }
    std::uint32_t locationID() const override { return _d->locationID(); }
    usb::Status serialNumber(std::string& out) override { return _d->serialNumber(out); }
    usb::Status productName(std::string& out) override { return _d->productName(out); }
    usb::Status open() override
    {
        ++opens;
        return _d->open();
    }
    usb::Status close() override { return _d->close(); }
    usb::Status endpoints(std::vector<usb::Endpoint>& out) override { return _d->endpoints(out); }
    usb::Status controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                          std::uint8_t* data, std::uint16_t length, unsigned timeoutMs,
                          std::size_t& transferred) override
    {
        return _d->controlIn(requestType, request, value, index, data, length, timeoutMs, transferred);
    }
    usb::Status bulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                          std::size_t& transferred) override
    {
        if (beforeWrite)
            if (usb::Status failed = beforeWrite(length))
                return failed;
        return _d->bulkWrite(endpoint, data, length, timeoutMs, transferred);
    }
    usb::Status bulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                         std::size_t& transferred) override
    {
        return _d->bulkRead(endpoint, data, length, timeoutMs, transferred);
    }
    usb::Status clearStall(std::uint8_t endpoint) override { return _d->clearStall(endpoint); }
    usb::Status abort(std::uint8_t endpoint) override { return _d->abort(endpoint); }

private:
    std::shared_ptr<usb::SimulatedPrinter> _d;
};
