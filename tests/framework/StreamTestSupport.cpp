/*
 * Packs black dots as set bits, the leftmost in a byte's top bit, and turns byte strings into hex
 * text and back, so tests can state streams readably.
 */
#include "StreamTestSupport.h"

#include <cstdio>
#include <sstream>

// A stride of 0 means the fewest whole bytes, so 100 dots take 13; a larger one leaves padding
// after the dots.
TestImage::TestImage(long w, long h, long stride)
    : width(w), lines(h), rowBytes(stride ? stride : (w + 7) / 8)
{
    bits.assign(static_cast<std::size_t>(lines * rowBytes), 0);
}

void TestImage::Set(long x, long y, bool black)
{
    // No range check: x and y must lie inside the image. Dot 10 is mask 0x20 in the row's second
    // byte.
    UInt8& byte = bits[static_cast<std::size_t>(y * rowBytes + x / 8)];
    const UInt8 bit = static_cast<UInt8>(0x80 >> (x % 8));
    byte = black ? (byte | bit) : (byte & ~bit);
}

bool TestImage::Get(long x, long y) const
{
    return (bits[static_cast<std::size_t>(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
}

// Runs {black, 3}, {white, 5} give one line of 8 dots, 0xE0.
TestImage TestImage::FromRuns(std::vector<std::pair<bool, long>> runs)
{
    long w = 0;
    for (const auto& r : runs)
        w += r.second;
    TestImage image(w, 1);
    long x = 0;
    for (const auto& [black, count] : runs) {
        for (long i = 0; i < count; ++i, ++x)
            image.Set(x, 0, black);
    }
    return image;
}

std::string Hex(const UInt8* bytes, std::size_t count)
{
    std::string text;
    char b[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        text += b;
    }
    return text;
}

std::string Hex(const std::vector<UInt8>& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

// Words are split at white space; one that doesn't start as a number makes stoul throw.
std::vector<UInt8> Bytes(const std::string& hex)
{
    std::vector<UInt8> bytes;
    std::istringstream in(hex);
    std::string word;
    while (in >> word)
        bytes.push_back(static_cast<UInt8>(std::stoul(word, nullptr, 16)));
    return bytes;
}
