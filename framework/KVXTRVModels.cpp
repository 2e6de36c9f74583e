/*
 * Holds the constants of each model in one read-only table, handed out whole or searched by USB
 * product ID.
 */
#include "KVXTRVModels.h"

namespace {

// Values are matched to KVXTRVModel's fields by position, so reordering either one alone mixes
// them up.
constexpr KVXTRVModel kModels[] = {
    {"KVX Tavrel Printer M1", "TRVM1", kKVXTRVProductM1, 192, 203, false, 0x17, 1},
    {"KVX Tavrel Printer M2", "TRVM2", kKVXTRVProductM2, 384, 203, false, 0x17, 1},
    {"KVX Tavrel Printer M3", "TRVM3", kKVXTRVProductM3, 384, 203, false, 0x17, 1},
    {"KVX Tavrel Printer M4", "TRVM4", kKVXTRVProductM4, 576, 300, true, 0x0D, 2},
    {"KVX Tavrel Printer M5", "TRVM5", kKVXTRVProductM5, 576, 300, true, 0x0D, 2},
};

} // namespace

std::span<const KVXTRVModel> KVXTRVAllModels()
{
    // The table is static, so the span and row pointers never dangle.
    return kModels;
}

const KVXTRVModel* KVXTRVFindModel(UInt16 productID)
{
    for (const KVXTRVModel& m : kModels) {
        if (m.productID == productID)
            return &m;
    }
    return nullptr;
}
