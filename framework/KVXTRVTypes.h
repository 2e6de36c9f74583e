// Fixed-width integer names and result codes shared by the printer library,
// its encoder and the raster filter. Plain C so the flat interface can use it.
#ifndef KVXTRV_TYPES_H
#define KVXTRV_TYPES_H

#include <stdint.h>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef int32_t OSStatus;

enum {
    kKVXTRVNoErr = 0,
    kKVXTRVUnimpErr = -4,          /* unimpErr: the stream did not fit its buffer */
    kKVXTRVMemFullErr = -108,      /* memFullErr */
    kKVXTRVErrUnknownModel = -6998
};

#endif
