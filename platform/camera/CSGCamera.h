#pragma once
// A camera that records into a buffer of a given size and hands every frame,
// turned to 8-bit grey, to its delegate. Runs on the thread that starts it,
// idling its grabber on every pass of that thread's event loop.

#include "CSGImage.h"
#include "SequenceGrabber.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>

class QTimer;
class CSGCamera;

// A capture device input; stored as a dictionary under "lastCameraUsed".
struct CSGCameraDescription {
    QString deviceName;
    QString inputName;
    int inputNumber = 0;

    QVariantMap toDictionary() const;
    static std::optional<CSGCameraDescription> fromDictionary(const QVariantMap& dictionary);
    bool operator==(const CSGCameraDescription&) const = default;
};

inline constexpr const char* kCSGDeviceNameKey = "DeviceName";
inline constexpr const char* kCSGInputNameKey = "InputName";
inline constexpr const char* kCSGInputNumberKey = "InputNumber";

// Raised by startWithSize; name() is "SequenceGrabber Error", reason() the failing step.
class CSGCameraException : public std::exception {
public:
    explicit CSGCameraException(QString reason);
    static QString name() { return QStringLiteral("SequenceGrabber Error"); }
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString reason_;
    QByteArray what_;
};

class CSGCameraDelegate {
public:
    virtual ~CSGCameraDelegate() = default;
    virtual void cameraDidReceiveFrame(CSGCamera& camera, const CSGImage& image) = 0;
};

class CSGCamera {
public:
    CSGCamera();
    ~CSGCamera();
    CSGCamera(const CSGCamera&) = delete;
    CSGCamera& operator=(const CSGCamera&) = delete;

    // Whether a video channel can be opened now.
    static bool hasCamera();
    // Every input of every attached device, in device order.
    static QList<CSGCameraDescription> cameraList();

    void setDelegate(CSGCameraDelegate* delegate) { delegate_ = delegate; }
    CSGCameraDelegate* delegate() const { return delegate_; }

    // Kept for the next start; a running camera restarts on it at the same size.
    void setCamera(const std::optional<CSGCameraDescription>& description);
    const std::optional<CSGCameraDescription>& camera() const { return cameraInfo_; }

    // Starts recording into a buffer of the size (in points, truncated to
    // whole pixels). Throws CSGCameraException on any failure, leaving the
    // camera stopped.
    bool startWithSize(QSizeF size);
    bool started() const { return frameTimer_ != nullptr; }
    bool stop();

    // Gives the grabber time once; the frame timer calls it on every pass.
    void sequenceGrabberIdle();

private:
    void startOrThrow(QSizeF size);
    bool setupDecompression();
    void didUpdate();
    QImage imageFromGWorld() const;
    cam::OSErr dataProc(const QImage& frame, int32_t timeValue);

    CSGCameraDelegate* delegate_ = nullptr;
    std::shared_ptr<cam::SequenceGrabber> component_;
    std::unique_ptr<QImage> gWorld_;
    QSize bounds_;
    int32_t decompressionSequence_ = 0;
    int32_t timeScale_ = 0;
    int32_t lastTime_ = 0;
    double startTime_ = 0;
    std::unique_ptr<QTimer> frameTimer_;
    bool inIdle_ = false;
    std::optional<CSGCameraDescription> cameraInfo_;
};
