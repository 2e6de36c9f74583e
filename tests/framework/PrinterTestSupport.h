// A simulated printer with the printer object over it, and label comparison.
#pragma once

#include "KovaroTRVLabelPrinter.h"
#include "SimulatedBus.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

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
