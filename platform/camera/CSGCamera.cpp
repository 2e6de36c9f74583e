/*
 * Runs a camera through a cam::SequenceGrabber and hands each frame to a delegate as a grey image
 * with a time. Starting sets up the grabber step by step, then a zero-interval timer keeps calling
 * idle(), during which frames reach dataProc(). That scales the frame into the buffer gWorld_, and
 * didUpdate() converts it and calls the delegate. stop() takes all of this down: it begins each
 * start, cleans up after a failed one, and may be called by the delegate in the middle of a frame.
 */
#include "CSGCamera.h"

#include "LocalizedStrings.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QtDebug>

namespace {

// Seconds from the Unix epoch to the reference date, 1 January 2001 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

double secondsSinceReferenceDate()
{
    // Dividing by 1000.0 keeps the milliseconds as a fraction.
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceDateOffset;
}

// The format must hold one %ld and no other conversion, as error is the only argument.
QString step(const char* format, cam::OSErr error)
{
    return QString::asprintf(format, error);
}

// A device held by another program refuses its channel (or, with Qt, its start).
QString acquisitionFailure(const char* format, cam::OSErr error)
{
    if (error == cam::couldntGetRequiredComponent)
        return fnd::localizedString("Localizable", "The camera is already in use.");
    return step(format, error);
}

// Device and input names travel as length-prefixed strings: at most 255 bytes of UTF-8.
QString truncatedName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= 255)
        return name;
    // For 254 ASCII letters and an é (C3 A9), the cut leaves a lone C3 at the end. The loop finds
    // no continuation byte, the test after it drops the C3, and 254 bytes remain.
    bytes.truncate(255);
    // Drop a broken trailing sequence rather than send half a character.
    while (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80)
        bytes.chop(1);
    if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0x80))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

QVariantMap CSGCameraDescription::toDictionary() const
{
    return {{QString::fromLatin1(kCSGDeviceNameKey), deviceName},
            {QString::fromLatin1(kCSGInputNameKey), inputName},
            {QString::fromLatin1(kCSGInputNumberKey), inputNumber}};
}

std::optional<CSGCameraDescription> CSGCameraDescription::fromDictionary(const QVariantMap& dictionary)
{
    const QVariant device = dictionary.value(QString::fromLatin1(kCSGDeviceNameKey));
    const QVariant input = dictionary.value(QString::fromLatin1(kCSGInputNameKey));
    const QVariant number = dictionary.value(QString::fromLatin1(kCSGInputNumberKey));
    bool ok = false;
    // A missing number is an invalid QVariant, for which toInt() clears ok, so this one check
    // covers both a missing and an unreadable number.
    const int inputNumber = number.toInt(&ok);
    if (!device.isValid() || !input.isValid() || !ok)
        return std::nullopt;
    return CSGCameraDescription{device.toString(), input.toString(), inputNumber};
}

// what_ is built from reason_, since the argument has been moved from; reason_ must therefore be
// declared before it.
CSGCameraException::CSGCameraException(QString reason) : reason_(std::move(reason)), what_(reason_.toUtf8()) {}

CSGCamera::CSGCamera() = default;

CSGCamera::~CSGCamera()
{
    stop();
}

// Opens a grabber of its own and tries for a video channel, so a camera that refuses its channel
// counts as absent.
bool CSGCamera::hasCamera()
{
    auto grabber = cam::openDefaultSequenceGrabber();
    if (!grabber || grabber->initialize() != cam::noErr)
        return false;
    return grabber->newVideoChannel() == cam::noErr;
}

// Gives one entry per input, with inputNumber as its index within the device. Any failure gives an
// empty list rather than an error.
QList<CSGCameraDescription> CSGCamera::cameraList()
{
    QList<CSGCameraDescription> list;
    auto grabber = cam::openDefaultSequenceGrabber();
    if (!grabber || grabber->initialize() != cam::noErr)
        return list;
    if (grabber->newVideoChannel() != cam::noErr)
        return list;
    for (const cam::DeviceEntry& device : grabber->deviceList()) {
        if (!device.hasInputList)
            continue;
        for (int i = 0; i < device.inputs.size(); ++i)
            list.append(CSGCameraDescription{device.name, device.inputs.at(i), i});
    }
    grabber->stop();
    return list;
}

// While stopped, the choice is only stored for the next start. A running camera is restarted at
// the same size, which can throw; it then stays stopped with the new choice kept.
void CSGCamera::setCamera(const std::optional<CSGCameraDescription>& description)
{
    cameraInfo_ = description;
    if (started()) {
        const QSizeF size(bounds_.width(), bounds_.height());
        stop();
        startWithSize(size);
    }
}

// Failure is told by an exception, not by false. The half-built state is released before the
// exception goes on, so the object can be started again.
bool CSGCamera::startWithSize(QSizeF size)
{
    try {
        startOrThrow(size);
    } catch (...) {
        stop();
        throw;
    }
    return true;
}

void CSGCamera::startOrThrow(QSizeF size)
{
    using namespace cam;
    stop();
    // Zero makes dataProc() ask the new channel for its time scale at the first frame.
    timeScale_ = 0;
    lastTime_ = 0;

    component_ = openDefaultSequenceGrabber();
    if (!component_)
        throw CSGCameraException(QStringLiteral("Could not open sequence grabber component."));
    if (OSErr err = component_->initialize())
        throw CSGCameraException(step("SGInitialize() returned %ld", err));
    if (OSErr err = component_->newVideoChannel())
        throw CSGCameraException(acquisitionFailure("SGNewChannel() returned %ld", err));

    // Fractions are cut off, so 0.9 becomes 0 and is refused below.
    bounds_ = QSize(static_cast<int>(size.width()), static_cast<int>(size.height()));

    // A device or input that cannot be set is only logged, and the start goes on with what the
    // channel has.
    if (cameraInfo_) {
        if (component_->setChannelDevice(truncatedName(cameraInfo_->deviceName)) != noErr) {
            qWarning().noquote() << QStringLiteral("There was an error in SGSetChannelDevice - setting device with name %1")
                                        .arg(cameraInfo_->deviceName);
        } else if (component_->setChannelDeviceInput(cameraInfo_->inputNumber) != noErr) {
            qWarning().noquote() << QString::asprintf("There was an error in SGSetChannelDeviceInput - setting input %d with name ",
                                                      cameraInfo_->inputNumber)
                                        + cameraInfo_->inputName;
        }
    }

    if (bounds_.width() <= 0 || bounds_.height() <= 0)
        throw CSGCameraException(step("QTNewGWorld() returned %ld", paramErr));
    gWorld_ = std::make_unique<QImage>(bounds_, QImage::Format_ARGB32_Premultiplied);
    if (gWorld_->isNull())
        throw CSGCameraException(step("QTNewGWorld() returned %ld", -108L)); // memFullErr
    // A new QImage holds undefined pixels until it is filled.
    gWorld_->fill(Qt::black);

    if (OSErr err = component_->setChannelBounds(bounds_))
        throw CSGCameraException(step("SGSetChannelBounds(2) returned %ld", err));
    // The callback holds a bare this pointer, which is why stop() has to stop the grabber before
    // the object goes away.
    if (OSErr err = component_->setDataProc([this](const QImage& frame, int32_t timeValue) { return dataProc(frame, timeValue); }))
        throw CSGCameraException(step("SGSetDataProc() returned %ld", err));
    if (OSErr err = component_->prepare())
        throw CSGCameraException(step("SGPrepare() returned %ld", err));
    if (OSErr err = component_->startRecord())
        throw CSGCameraException(acquisitionFailure("SGStartRecord() returned %ld", err));

    // Frame times count from here, so this is taken right after recording starts.
    startTime_ = secondsSinceReferenceDate();
    // A failure does not end the start: decompressionSequence_ stays 0, and dataProc() refuses
    // each frame with codecErr.
    setupDecompression();
    frameTimer_ = std::make_unique<QTimer>();
    // Interval 0 fires each time the event loop has dealt with its pending events, so the starting
    // thread must run one.
    frameTimer_->setInterval(0);
    QObject::connect(frameTimer_.get(), &QTimer::timeout, [this] { sequenceGrabberIdle(); });
    frameTimer_->start();
}

bool CSGCamera::setupDecompression()
{
    QSize sample;
    if (cam::OSErr err = component_->channelSampleSize(&sample)) {
        qWarning().noquote() << step("SGGetChannelSampleDescription() returned %ld", err);
        return false;
    }
    // The size serves as a check only; drawing takes the size from each frame.
    if (sample.isEmpty()) {
        qWarning().noquote() << step("DecompressionSequenceBegin() returned %ld", cam::paramErr);
        return false;
    }
    // Each frame is scaled onto the whole buffer, whatever its own size.
    decompressionSequence_ = 1;
    return true;
}

void CSGCamera::sequenceGrabberIdle()
{
    if (!component_)
        return;
    // The delegate may stop the camera from inside the frame callback.
    std::shared_ptr<cam::SequenceGrabber> grabber = component_;
    // The local copy keeps the grabber alive through idle() even if stop() resets component_. The
    // flag tells stop() that the timer is still in its own signal.
    inIdle_ = true;
    const cam::OSErr err = grabber->idle();
    inIdle_ = false;
    if (err)
        qWarning().noquote() << step("SGIdle returned %ld", err);
}

cam::OSErr CSGCamera::dataProc(const QImage& frame, int32_t timeValue)
{
    // Asked once per start. On an error it goes back to 0, so the next frame tries again.
    if (timeScale_ == 0) {
        if (cam::OSErr err = component_->channelTimeScale(&timeScale_)) {
            timeScale_ = 0;
            qWarning().noquote() << step("SGGetChannelTimeScale() returned %ld", err);
            return err;
        }
    }
    if (gWorld_) {
        if (decompressionSequence_ == 0 || frame.isNull()) {
            qWarning().noquote() << step("DecompressSequenceFrameS() returned %ld", cam::codecErr);
            return cam::codecErr;
        }
        // The painter ends with this block, before didUpdate() reads the buffer or a delegate's
        // stop() frees it.
        QPainter painter(gWorld_.get());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Source mode replaces the old pixels, alpha included, instead of blending the new frame
        // over the last one.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Fills the whole buffer, so a frame of other proportions is stretched.
        painter.drawImage(QRect(QPoint(0, 0), bounds_), frame);
    }
    lastTime_ = timeValue;
    didUpdate();
    return cam::noErr;
}

void CSGCamera::didUpdate()
{
    // Without a delegate the grey conversion is skipped.
    if (!delegate_)
        return;
    QImage grey = imageFromGWorld();
    if (grey.isNull())
        return;
    // Seconds since the reference date: at a time scale of 600, a lastTime_ of 300 lies 0.5 s
    // after startTime_. Without a scale the start time stands in, which avoids a division by zero.
    const double sampleTime = timeScale_ ? double(lastTime_) / double(timeScale_) + startTime_ : startTime_;
    CSGImage image(std::move(grey), sampleTime);
    delegate_->cameraDidReceiveFrame(*this, image);
}

QImage CSGCamera::imageFromGWorld() const
{
    Q_ASSERT_X(gWorld_ != nullptr, "CSGCamera", "Invalid parameter not satisfying: gworld != NULL");
    if (!gWorld_)
        return {};
    // The conversion makes a new image, so the delegate's copy is not changed by the next frame.
    return gWorld_->convertToFormat(QImage::Format_Grayscale8);
}

// Can be called when nothing is running. The chosen camera, the delegate and the size are kept for
// the next start.
bool CSGCamera::stop()
{
    if (frameTimer_) {
        frameTimer_->stop();
        // Deleting a QTimer during its own timeout signal would destroy the sender under the
        // running call, so then the deletion is left to the event loop.
        if (inIdle_)
            frameTimer_.release()->deleteLater(); // still inside its timeout
        else
            frameTimer_.reset();
    }
    // Stopped before gWorld_ is released, as frames are drawn into it.
    if (component_)
        component_->stop();
    decompressionSequence_ = 0;
    component_.reset();
    gWorld_.reset();
    return true;
}
