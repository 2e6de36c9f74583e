// A BitMap whose buffer is freed when its owner goes or takes another one, so
// that no path through the code frees it twice or not at all.
#pragma once

#include "BitMap.h"

#include <utility>

class BitMapOwner {
public:
    BitMapOwner() = default;
    ~BitMapOwner() { BitMapDispose(_bitmap); }
    BitMapOwner(const BitMapOwner&) = delete;
    BitMapOwner& operator=(const BitMapOwner&) = delete;
    BitMapOwner(BitMapOwner&& other) noexcept : _bitmap(std::exchange(other._bitmap, kEmptyBitMap)) {}
    BitMapOwner& operator=(BitMapOwner&& other) noexcept
    {
        if (this != &other) {
            BitMapDispose(_bitmap);
            _bitmap = std::exchange(other._bitmap, kEmptyBitMap);
        }
        return *this;
    }

    // The record, to fill with BitMapCreate and the conversions or to hand to
    // the printer; what it holds is freed by this owner.
    BitMap& get() { return _bitmap; }
    const BitMap& get() const { return _bitmap; }
    BitMap* operator->() { return &_bitmap; }
    const BitMap* operator->() const { return &_bitmap; }
    // Frees the buffer now, leaving an empty record.
    void reset() { BitMapDispose(_bitmap); }

private:
    BitMap _bitmap = kEmptyBitMap;
};
