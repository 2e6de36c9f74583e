/*
 * Reads TRV_CAMERA at each call; any value but empty or "qt" goes unchecked to the synthetic
 * grabber.
 */
#include "SequenceGrabber.h"

#include <QByteArray>

namespace cam {

std::unique_ptr<SequenceGrabber> openDefaultSequenceGrabber()
{
    const QString mode = QString::fromLocal8Bit(qgetenv("TRV_CAMERA"));
    if (mode.isEmpty() || mode == QLatin1String("qt"))
        return makeQtGrabber();
    return makeSyntheticGrabber(mode);
}

} // namespace cam
