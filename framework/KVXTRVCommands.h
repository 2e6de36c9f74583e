// Command bytes of the Tavrel printers' stream.
#pragma once

#include "KVXTRVTypes.h"

enum : UInt8 {
    kCmdStatusRequest = 0x01,  // reply: one status byte
    kCmdFirmwareQuery = 0x02,  // reply: bytes up to one with bit 7 set
    kCmdRawLine = 0x04,        // n, n data bytes
    kCmdCodedLine = 0x05,      // n, n run-length code bytes
    kCmdMarginMM = 0x06,       // m: left margin in millimetres
    kCmdSkipDots = 0x09,       // k: white dots before the coded line that follows
    kCmdFeedLine = 0x0A,       // one blank line
    kCmdFeedLines = 0x0B,      // n (2 to 255) blank lines
    kCmdFormFeed = 0x0C,       // end of label
    kCmdFineMode300 = 0x0D,    // b: 2 on, 0 off
    kCmdDensity = 0x0E,        // s: signed step -6 to 6
    kCmdReset = 0x0F,          // printer reset (the raster filter sends it to M1)
    kCmdHardwareQuery = 0x12,  // reply: bytes up to one of 0xE0 to 0xEF
    kCmdMarginDots = 0x16,     // d: left margin in dots (300-dpi models)
    kCmdFineMode203 = 0x17,    // b: 1 on, 0 off
};

// Parameter bytes after a command byte: a fixed number, -1 for a line (a
// count, then that many bytes), -2 for a byte that is no command.
inline int KVXTRVParameterCount(UInt8 code)
{
    switch (code) {
    case kCmdStatusRequest:
    case kCmdFirmwareQuery:
    case kCmdFeedLine:
    case kCmdFormFeed:
    case kCmdReset:
    case kCmdHardwareQuery:
        return 0;
    case kCmdMarginMM:
    case kCmdSkipDots:
    case kCmdFeedLines:
    case kCmdFineMode300:
    case kCmdDensity:
    case kCmdMarginDots:
    case kCmdFineMode203:
        return 1;
    case kCmdRawLine:
    case kCmdCodedLine:
        return -1;
    default:
        return -2;
    }
}
