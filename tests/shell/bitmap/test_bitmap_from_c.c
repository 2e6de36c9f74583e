/* The printer library's C header takes BitMap*: the record must compile as C99. */
#include "QuickDrawTypes.h"

int BitMapRecordSizeFromC(void);

int BitMapRecordSizeFromC(void)
{
    BitMap bitmap = kEmptyBitMap;
    bitmap.bounds.bottom = 1;
    return (int)sizeof bitmap + bitmap.bounds.top;
}
