#pragma once
// The sequence grabber behind CSGCamera: one video channel from one capture
// device input, recording frames that are handed to a data procedure from
// inside idle(). Two backends: Qt Multimedia, and a synthetic one for tests,
// chosen by the environment variable TRV_CAMERA ("none", "busy", "one",
// "two-inputs"; unset or "qt" for the real cameras).

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace cam {

using OSErr = long;
inline constexpr OSErr noErr = 0;
inline constexpr OSErr noDeviceForChannel = -9400;
inline constexpr OSErr couldntGetRequiredComponent = -9405;
inline constexpr OSErr codecErr = -8960;
inline constexpr OSErr paramErr = -50;

struct DeviceEntry {
    QString name;
    QStringList inputs;
    bool hasInputList = true;
};

// Called for each recorded frame with the frame and its time value in the
// channel's time units.
using DataProc = std::function<OSErr(const QImage& frame, int32_t timeValue)>;

class SequenceGrabber {
public:
    virtual ~SequenceGrabber() = default;
    virtual OSErr initialize() = 0;
    virtual OSErr newVideoChannel() = 0;
    virtual QList<DeviceEntry> deviceList() = 0;
    virtual OSErr setChannelDevice(const QString& deviceName) = 0;
    virtual OSErr setChannelDeviceInput(int inputNumber) = 0;
    virtual OSErr setChannelBounds(QSize bounds) = 0;
    virtual OSErr setDataProc(DataProc proc) = 0;
    virtual OSErr prepare() = 0;
    virtual OSErr startRecord() = 0;
    virtual OSErr idle() = 0;
    virtual OSErr channelTimeScale(int32_t* scale) = 0;
    virtual OSErr channelSampleSize(QSize* size) = 0;
    virtual void stop() = 0;
};

// The default grabber of the backend TRV_CAMERA selects; null when none can be opened.
std::unique_ptr<SequenceGrabber> openDefaultSequenceGrabber();

std::unique_ptr<SequenceGrabber> makeSyntheticGrabber(const QString& mode);
std::unique_ptr<SequenceGrabber> makeQtGrabber();

} // namespace cam
