// Result codes shared by the printer library, its encoder and the raster
// filter, over the platform's integer types. Plain C so the flat interface
// can use it.
#ifndef KVXTRV_TYPES_H
#define KVXTRV_TYPES_H

#include "QuickDrawTypes.h"

enum {
    kKVXTRVNoErr = 0,
    kKVXTRVUnimpErr = -4,          /* unimpErr: the stream did not fit its buffer */
    kKVXTRVMemFullErr = -108,      /* memFullErr */
    kKVXTRVErrUnknownModel = -6998
};

#endif
