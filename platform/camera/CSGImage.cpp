/*
 * Describes a frame by its address and its time to four decimals.
 */
#include "CSGImage.h"

QString CSGImage::description() const
{
    return QString::asprintf("<%s: %p> (sampleTime=%.4f)", "CSGImage", static_cast<const void*>(this), sampleTime_);
}
