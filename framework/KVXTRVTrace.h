// Trace lines of the flat interface: "<prototype> 0x<value> ... return=<n>",
// written to the standard error stream when the trace level is not 0.
#pragma once

#include "KVXTRVTypes.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

extern std::atomic<long> gLPFTraceLevel;

namespace trv {

inline bool tracing() { return gLPFTraceLevel.load(std::memory_order_relaxed) != 0; }

// One traced value: a number or a pointer in hexadecimal, or a ready text.
struct TraceValue {
    TraceValue(unsigned long long v) : text(hex(v)) {}
    TraceValue(long v) : text(hex((unsigned long)v)) {}
    TraceValue(int v) : text(hex((unsigned)v)) {}
    TraceValue(unsigned v) : text(hex(v)) {}
    TraceValue(unsigned long v) : text(hex(v)) {}
    TraceValue(const void* p) : text(hex(reinterpret_cast<std::uintptr_t>(p))) {}
    static TraceValue raw(std::string t) { TraceValue v(0u); v.text = std::move(t); return v; }
    static std::string hex(unsigned long long v);
    std::string text;  // written as it stands, followed by nothing
};

// Writes "<prototype> " and each value's text, then "return=<result>\n", and flushes.
void traceLine(const char* prototype, std::initializer_list<TraceValue> values, OSStatus result);
// Same, with a marker after the prototype (the callback frames).
void traceLine(const char* prototype, const char* marker, std::initializer_list<TraceValue> values,
               OSStatus result);

} // namespace trv
