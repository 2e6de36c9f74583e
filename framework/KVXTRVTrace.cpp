/*
 * Builds each trace line as one string, then writes and flushes it under a lock; asking whether
 * tracing is on is left to the caller.
 */
#include "KVXTRVTrace.h"

#include <cstdio>
#include <mutex>

std::atomic<long> gLPFTraceLevel{0};

namespace trv {

namespace {
std::mutex gTraceMutex;  // keeps lines of two threads apart
}

// The space at the end parts this value from whatever follows it on the line.
std::string TraceValue::hex(unsigned long long v)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx ", v);
    return text;
}

void traceLine(const char* prototype, const char* marker, std::initializer_list<TraceValue> values,
               OSStatus result)
{
    std::string line = std::string(prototype) + " ";
    if (marker)
        line += std::string(marker) + " ";
    for (const auto& v : values)
        line += v.text;
    line += "return=" + std::to_string(result) + "\n";
    std::lock_guard lock(gTraceMutex);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void traceLine(const char* prototype, std::initializer_list<TraceValue> values, OSStatus result)
{
    traceLine(prototype, nullptr, values, result);
}

} // namespace trv
