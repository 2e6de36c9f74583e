#pragma once
// The image item: a picture fitted into its bounds, at a percentage of its
// size or at its own size, always centred and clipped to the bounds. It shows
// the picture as the printer prints it: rendered at the output's resolution
// and dithered to black and white after a brightness and contrast change.
// Selected, it offers a button that opens a file panel or the camera sheet.

#include "TRFrameItem.h"
#include "TRImage.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

enum TRCaptureMethod : int {
    TRCaptureMethodFile = 0,
    TRCaptureMethodPasteboard = 1,
    TRCaptureMethodCamera = 2,
};

// What the image item needs of the application: the open panel, the camera
// sheet and the pasteboard. The shell installs its own; without one there is
// no camera, no panel and an empty pasteboard.
class TRImageItemServices {
public:
    virtual ~TRImageItemServices() = default;
    virtual bool hasCamera() = 0;
    // The chosen path, or nullopt on Cancel.
    virtual std::optional<QString> runOpenPanel(TRView& view, const QStringList& fileTypes) = 0;
    // Runs the camera sheet on the view's window; didEnd gets 1 and the last
    // frame for OK, 0 for Cancel, and is not called when the camera cannot start.
    virtual void runCameraSheet(TRView& view, std::function<void(int returnCode, const QImage& image)> didEnd) = 0;
    virtual QImage pasteboardImage() = 0;

    static TRImageItemServices* shared();
    static void setShared(TRImageItemServices* services);
};

class TRImageItem : public TRFrameItem {
public:
    // Above this many pixels a rendering is refused rather than attempted.
    static constexpr qint64 kMaximumRenderedPixels = qint64(32) << 20;
    // The shorter side of a kept picture, in points.
    static constexpr float kMaximumPictureSide = 4500.0f;

    TRImageItem();
    explicit TRImageItem(const fnd::Rect& bounds);
    explicit TRImageItem(DecodingTag tag);

    QString className() const override { return QStringLiteral("TRImageItem"); }
    static void registerDefaults();

    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    const std::shared_ptr<TRImage>& image() const { return _image; }
    // Undoable; marks the picture flipped and scaling, bounds its shorter side.
    void setImage(std::shared_ptr<TRImage> image);
    // An unreadable file or an empty pasteboard keeps the picture and posts
    // TRErrorNotification saying why; both answer whether a picture was taken.
    bool setImageFromFile(const QString& path);
    bool setImageFromPasteboard();

    int captureMethod() const { return _captureMethod; }
    void setCaptureMethod(int method);
    float brightness() const { return _brightness; }
    void setBrightness(float brightness);
    float contrast() const { return _contrast; }
    void setContrast(float contrast);

    // The picture as large as fits in the bounds, centred.
    fnd::Rect scaledRect() const;
    // The rendering at the view's device resolution of the part of the
    // picture inside the bounds; null without a picture or when too large.
    const QImage* scaledImageForView(const TRView& view);
    // Where scaledImageForView's pixels go, in label points.
    fnd::Rect scaledImageRect() const { return _scaledImageRect; }
    fnd::Size scaledImageSize() const { return _scaledImageSize; }

    void drawInView(TRView& view, bool selected) override;

    bool hasHotSpot() const override { return true; }
    fnd::Rect hotSpotRectInView(TRView& view) const override;
    void doHotSpotInView(TRView& view) override;
    void cameraSheetDidEnd(int returnCode, const QImage& image);

private:
    void initImageItem();
    void dropCaches();
    fnd::Rect pictureRect() const;
    void reportError(const QString& message, const QString& details) const;

    std::shared_ptr<TRImage> _image;
    std::optional<QImage> _scaledImage;
    std::optional<QImage> _ditheredImage;
    fnd::Size _scaledImageSize;
    QRect _scaledPixelRect;      // the rendered part, in pixels of the whole rendering
    fnd::Rect _scaledImageRect;  // that part in label points
    int _captureMethod = TRCaptureMethodFile;
    float _brightness = 1.0f;
    float _contrast = 1.0f;
};
