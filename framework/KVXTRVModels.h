// The five Tavrel printer models, known by their USB product ID. Every part
// that needs a model's head width, resolution or commands looks it up here.
#pragma once

#include "KVXTRVTypes.h"

#include <span>

// Our own USB vendor ID and product IDs; no real maker's numbers.
constexpr UInt16 kKVXTRVVendorID = 0xF7A5;
constexpr UInt16 kKVXTRVProductM1 = 0x0101;
constexpr UInt16 kKVXTRVProductM2 = 0x0102;
constexpr UInt16 kKVXTRVProductM3 = 0x0103;
constexpr UInt16 kKVXTRVProductM4 = 0x0104;
constexpr UInt16 kKVXTRVProductM5 = 0x0105;

struct KVXTRVModel {
    const char* name;        // "KVX Tavrel Printer M1", GetTextDescription
    const char* shortName;   // "TRVM1", the raster filter's ready message
    UInt16 productID;
    long dotsPerLine;        // head width
    UInt16 dotsPerInch;      // 203 or 300
    bool serialNumberID;     // printer ID from the USB serial number (else location)
    UInt8 fineModeCommand;   // 0x17 (203 dpi) or 0x0D (300 dpi)
    UInt8 fineModeOn;        // parameter that turns fine mode on: 1 or 2
};

// All five rows, M1 first.
std::span<const KVXTRVModel> KVXTRVAllModels();

// The row of a product ID, or nullptr for a product that is not ours.
const KVXTRVModel* KVXTRVFindModel(UInt16 productID);
