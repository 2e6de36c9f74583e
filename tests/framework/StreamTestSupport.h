// Small helpers for tests of the command stream: 1-bit images built from
// text rows or runs, and hex text of byte strings.
#pragma once

#include "KVXTRVTypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct TestImage {
    long width = 0;
    long lines = 0;
    long rowBytes = 0;
    std::vector<UInt8> bits;

    TestImage(long width, long lines, long rowBytes = 0);
    void Set(long x, long y, bool black = true);
    bool Get(long x, long y) const;
    // Appends a line of runs: {black?, count}, ...
    static TestImage FromRuns(std::vector<std::pair<bool, long>> runs);
};

std::string Hex(const UInt8* bytes, std::size_t count);
std::string Hex(const std::vector<UInt8>& bytes);
std::vector<UInt8> Bytes(const std::string& hex);
