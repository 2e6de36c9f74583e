// The real cameras through Qt Multimedia. Qt knows no inputs within a device,
// so every camera is one device with one input named after it. Frames arrive
// through a video sink and are handed on from idle(), so the caller sees them
// on its own timer as with any grabber.

#include "QtCameraStart.h"
#include "SequenceGrabber.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <optional>

namespace cam {
namespace {

// How long a start may take to say that the device is busy.
constexpr std::chrono::milliseconds kStartLimit{3000};

class QtGrabber final : public SequenceGrabber {
public:
    OSErr initialize() override { return noErr; }

    OSErr newVideoChannel() override
    {
        const auto inputs = QMediaDevices::videoInputs();
        if (inputs.isEmpty())
            return noDeviceForChannel;
        device_ = QMediaDevices::defaultVideoInput();
        if (device_.isNull())
            device_ = inputs.first();
        return noErr;
    }

    QList<DeviceEntry> deviceList() override
    {
        QList<DeviceEntry> list;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            list.append(DeviceEntry{device.description(), {device.description()}});
        return list;
    }

    OSErr setChannelDevice(const QString& deviceName) override
    {
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            if (device.description() == deviceName) {
                device_ = device;
                return noErr;
            }
        }
        return paramErr;
    }

    OSErr setChannelDeviceInput(int inputNumber) override { return inputNumber == 0 ? noErr : paramErr; }
    OSErr setChannelBounds(QSize bounds) override { return bounds.isEmpty() ? paramErr : noErr; }
    OSErr setDataProc(DataProc proc) override { proc_ = std::move(proc); return noErr; }
    OSErr prepare() override { return device_.isNull() ? paramErr : noErr; }

    OSErr startRecord() override
    {
        camera_ = std::make_unique<QCamera>(device_);
        sink_ = std::make_unique<QVideoSink>();
        session_ = std::make_unique<QMediaCaptureSession>();
        session_->setCamera(camera_.get());
        session_->setVideoSink(sink_.get());
        QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(), [this](const QVideoFrame& frame) {
            pending_ = frame;
        });
        // A device held by another program refuses to start.
        if (startCameraAndWait(*camera_, kStartLimit) == CameraStart::Refused) {
            stop();
            return couldntGetRequiredComponent;
        }
        return noErr;
    }

    OSErr idle() override
    {
        if (!pending_ || !proc_)
            return noErr;
        QVideoFrame frame = *pending_;
        pending_.reset();
        const QImage image = frame.toImage();
        if (image.isNull())
            return codecErr;
        return proc_(image, static_cast<int32_t>(frame.startTime() / 1000));
    }

    OSErr channelTimeScale(int32_t* scale) override
    {
        *scale = 1000; // frame times are kept in milliseconds
        return noErr;
    }

    OSErr channelSampleSize(QSize* size) override
    {
        if (pending_ && pending_->isValid())
            *size = pending_->size();
        else
            *size = QSize(640, 480);
        return noErr;
    }

    void stop() override
    {
        if (camera_)
            camera_->stop();
        session_.reset();
        sink_.reset();
        camera_.reset();
        pending_.reset();
    }

    ~QtGrabber() override { stop(); }

private:
    QCameraDevice device_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::optional<QVideoFrame> pending_;
    DataProc proc_;
};

} // namespace

std::unique_ptr<SequenceGrabber> makeQtGrabber()
{
    return std::make_unique<QtGrabber>();
}

} // namespace cam
