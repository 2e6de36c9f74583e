// A camera without hardware: "none" has no device, "busy" one device that is
// in use elsewhere, "one" one device with one input, "two-inputs" one device
// with two inputs. Every idle records one frame of 640 x 480: the left half
// black and the right half white, swapped on input 1, so a test can tell the
// inputs apart after scaling and grey conversion.

#include "SequenceGrabber.h"

#include <QColor>
#include <QPainter>

namespace cam {
namespace {

const QString kDeviceName = QStringLiteral("Synthetic Camera");

// newVideoChannel() has to succeed first: until it sets channel_, choosing a device or input,
// setting bounds, preparing and recording all answer paramErr. Frames flow only once startRecord()
// has run and a data procedure is set; before that idle() does nothing and still reports noErr.
class SyntheticGrabber final : public SequenceGrabber {
public:
    explicit SyntheticGrabber(QString mode) : mode_(std::move(mode)) {}

    OSErr initialize() override { return noErr; }

    OSErr newVideoChannel() override
    {
        // Tested before the list, because a busy camera is still listed by deviceList() and would
        // otherwise open.
        if (mode_ == QLatin1String("busy"))
            return couldntGetRequiredComponent;
        if (deviceList().isEmpty())
            return noDeviceForChannel;
        channel_ = true;
        return noErr;
    }

    QList<DeviceEntry> deviceList() override
    {
        if (mode_ == QLatin1String("busy") || mode_ == QLatin1String("one"))
            return {DeviceEntry{kDeviceName, {QStringLiteral("Synthetic Input")}}};
        if (mode_ == QLatin1String("two-inputs"))
            return {DeviceEntry{kDeviceName, {QStringLiteral("Synthetic Input A"), QStringLiteral("Synthetic Input B")}}};
        // "none" ends here, and so does any mode not named above, which makes a mistyped mode act
        // as a machine without a camera.
        return {};
    }

    OSErr setChannelDevice(const QString& deviceName) override
    {
        return channel_ && deviceName == kDeviceName ? noErr : paramErr;
    }

    OSErr setChannelDeviceInput(int inputNumber) override
    {
        // With "one" only input 0 passes; with "two-inputs" 0 and 1 do. A refused number leaves
        // the earlier input in place.
        if (!channel_ || inputNumber < 0 || inputNumber >= deviceList().value(0).inputs.size())
            return paramErr;
        input_ = inputNumber;
        return noErr;
    }

    OSErr setChannelBounds(QSize bounds) override { return channel_ && !bounds.isEmpty() ? noErr : paramErr; }
    OSErr setDataProc(DataProc proc) override { proc_ = std::move(proc); return noErr; }
    OSErr prepare() override { return channel_ ? noErr : paramErr; }

    OSErr startRecord() override
    {
        if (!channel_)
            return paramErr;
        recording_ = true;
        return noErr;
    }

    OSErr idle() override
    {
        if (!recording_ || !proc_)
            return noErr;
        QImage frame(kSampleSize, QImage::Format_RGB32);
        // The input is looked up for each frame, so a change shows in the next one even while
        // recording.
        const QColor left = input_ == 0 ? Qt::black : Qt::white;
        const QColor right = input_ == 0 ? Qt::white : Qt::black;
        QPainter painter(&frame);
        painter.fillRect(0, 0, kSampleSize.width() / 2, kSampleSize.height(), left);
        painter.fillRect(kSampleSize.width() / 2, 0, kSampleSize.width() / 2, kSampleSize.height(), right);
        // Painting must be over before the image is handed on, since an active painter still holds
        // it as its device.
        painter.end();
        // Time counts idle calls, not the clock: the first frame carries 20, the second 40, and
        // thirty frames make 600 units, one second at kTimeScale.
        time_ += kFrameDuration;
        return proc_(frame, time_);
    }

    OSErr channelTimeScale(int32_t* scale) override
    {
        if (!channel_)
            return paramErr;
        *scale = kTimeScale;
        return noErr;
    }

    OSErr channelSampleSize(QSize* size) override
    {
        if (!channel_)
            return paramErr;
        *size = kSampleSize;
        return noErr;
    }

    // Channel, input, procedure and time all stay, so a later startRecord() goes on from the last
    // time value.
    void stop() override { recording_ = false; }

private:
    static constexpr int32_t kTimeScale = 600;
    static constexpr int32_t kFrameDuration = 20;
    inline static const QSize kSampleSize{640, 480};

    QString mode_;
    bool channel_ = false;
    bool recording_ = false;
    int input_ = 0;
    int32_t time_ = 0;
    DataProc proc_;
};

} // namespace

std::unique_ptr<SequenceGrabber> makeSyntheticGrabber(const QString& mode)
{
    return std::make_unique<SyntheticGrabber>(mode);
}

} // namespace cam
