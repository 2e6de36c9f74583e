/*
 * Keeps a picture in a label item and draws it at the output's resolution, dithered except on the
 * system print road. Drawing runs in stages: pictureRect places the picture, scaledImageForView
 * renders the part inside the bounds, and drawInView dithers that rendering and paints it. Both
 * results are cached in the item, and the setters discard whatever their change makes stale. New
 * pictures from a file, the pasteboard, the camera or an archive all pass through setImage. The
 * panel, camera and pasteboard are reached through one shared services pointer, which may be null.
 */
#include "TRImageItem.h"

#include "GeometryQt.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LocalizedStrings.h"
#include "ShareFolder.h"
#include "NotificationCenter.h"
#include "NSImageCreateDithered.h"
#include "TRNotifications.h"
#include "TRView.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Not owned: whoever installs the services keeps them alive while they are set, and clears or
// replaces the pointer before destroying them.
TRImageItemServices* gServices = nullptr;

// The button pictures ship in the application's share folder.
const QImage& buttonPicture(const QString& name)
{
    // Each name is loaded once. A file that cannot be read is kept as a null image and not tried
    // again. Use the returned reference before asking for another name, since inserting into the
    // hash may move its values.
    static QHash<QString, QImage> pictures;
    auto found = pictures.find(name);
    if (found == pictures.end()) {
        found = pictures.insert(name, QImage(fnd::shareFolderPath(QStringLiteral("Images/") + name)));
    }
    return *found;
}

// The hot spot keeps working without the artwork.
QSizeF buttonSize(const QImage& picture)
{
    return picture.isNull() ? QSizeF(36, 36) : QSizeF(picture.size());
}

// The system print road draws pictures as they are and lets the print
// service dither; every other drawing shows the printer's black and white.
bool drawsUndithered(const TRView& view)
{
    if (!view.isBeingPrinted())
        return false;
    // The setting has to be present and 0. When it was never set, printing is dithered like the
    // screen.
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    return defaults.hasValueForKey(kUseDirectPrinting)
           && defaults.integerForKey(kUseDirectPrinting) == 0;
}

// Called inside the base constructor's argument list, so the defaults are registered before
// TRFrameItem reads them. Registering in the constructor body would be too late.
QString registeredDefaultsClass()
{
    TRImageItem::registerDefaults();
    return QStringLiteral("TRImageItem");
}

} // namespace

TRImageItemServices* TRImageItemServices::shared()
{
    return gServices;
}

void TRImageItemServices::setShared(TRImageItemServices* services)
{
    gServices = services;
}

void TRImageItem::registerDefaults()
{
    QMap<QString, QVariant> values = {
        {QStringLiteral("TRImageItem") + kItemDefaultType, 0},
        {QStringLiteral("TRImageItem") + kItemDefaultStyle, 1},
        {QStringLiteral("TRImageItem") + kItemDefaultWidth, QStringLiteral("0.9")},
    };
    // Every edge starts hidden, unlike the frame item's own defaults, so a new picture has no
    // frame until one is asked for.
    for (const QString& suffix : kItemDefaultVisible)
        values.insert(QStringLiteral("TRImageItem") + suffix, QStringLiteral("NO"));
    fnd::UserDefaults::standard().registerDefaults(values);
}

TRImageItem::TRImageItem() : TRImageItem(fnd::makeRect(10, 10, 100, 100)) {}

// The base has already read the picture's own defaults at this point, and the calls below override
// the type and style it found. Line width and edge visibility stay as read.
TRImageItem::TRImageItem(const fnd::Rect& bounds) : TRFrameItem(bounds, registeredDefaultsClass())
{
    setScaleMethod(TRScaleMethodFit);
    // New frame items start single and solid from now on.
    setFrameType(0);
    setFrameStyle(0);
}

TRImageItem::TRImageItem(DecodingTag tag) : TRFrameItem(tag)
{
    registerDefaults();
}

// The rendered and dithered images are left out, as they can be rebuilt from the picture and these
// settings.
void TRImageItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    TRFrameItem::encodeWithCoder(coder);
    coder.encodeFloat(_contrast, "trItemImageContrast");
    coder.encodeFloat(_brightness, "trItemImageBrightness");
    coder.encodeInt32(_captureMethod, "trItemImageCaptureMethod");
    coder.encodeObject(_image.get(), "trItemImage");
}

void TRImageItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    TRFrameItem::initWithCoder(coder);
    // Going through setImage restores the flipped and scaling flags, which the picture's archive
    // does not hold, and applies the size limit to archived pictures too.
    setImage(coder.decodeObjectOfClass<TRImage>("trItemImage"));
    // The keys below may be absent. The fallbacks equal the values a new item starts with, so such
    // an archive does not end up with a brightness or contrast of 0.
    setCaptureMethod(coder.containsValueForKey("trItemImageCaptureMethod")
                         ? coder.decodeInt32ForKey("trItemImageCaptureMethod")
                         : TRCaptureMethodFile);
    setBrightness(coder.containsValueForKey("trItemImageBrightness") ? coder.decodeFloatForKey("trItemImageBrightness")
                                                                      : 1.0f);
    setContrast(coder.containsValueForKey("trItemImageContrast") ? coder.decodeFloatForKey("trItemImageContrast")
                                                                  : 1.0f);
}

void TRImageItem::setImage(std::shared_ptr<TRImage> image)
{
    // Compares the objects, not their pixels: setting the same object again records no undo step
    // and keeps the caches.
    if (image == _image)
        return;
    if (image) {
        image->setFlipped(true);
        image->setScalesWhenResized(true);
        const fnd::Size size = image->size();
        // Both sides shrink by one factor, so the proportions stay. A picture of 9000 x 6000
        // points becomes 6750 x 4500, while 9000 x 4000 is left alone because its shorter side is
        // within the limit. Only the size in points changes, never the pixels, and it changes on
        // the object passed in.
        const double shorter = std::min(size.width, size.height);
        if (shorter > kMaximumPictureSide)
            image->setSize({float(size.width * double(kMaximumPictureSide) / shorter),
                            float(size.height * double(kMaximumPictureSide) / shorter)});
    }
    // The closure shares ownership of the old picture and so keeps it alive for the undo. It has
    // to be made before _image is overwritten.
    registerUndo(this, [old = _image](TRImageItem& item) { item.setImage(old); });
    _image = std::move(image);
    dropCaches();
    didChange();
}

bool TRImageItem::setImageFromFile(const QString& path)
{
    QString error;
    auto image = TRImage::imageWithContentsOfFile(path, &error);
    if (!image) {
        reportError(fnd::localizedString("Localizable", "The picture could not be opened."),
                    QFileInfo(path).fileName() + QStringLiteral(": ") + error);
        return false;
    }
    setImage(std::move(image));
    return true;
}

bool TRImageItem::setImageFromPasteboard()
{
    // Missing services give a null image and so end in the same message as an empty pasteboard.
    const QImage picture = gServices ? gServices->pasteboardImage() : QImage();
    if (picture.isNull()) {
        reportError(fnd::localizedString("Localizable", "There is no picture on the pasteboard."),
                    fnd::localizedString("Localizable", "Copy a picture in another application first."));
        return false;
    }
    setImage(TRImage::imageWithBitmap(picture));
    return true;
}

void TRImageItem::setCaptureMethod(int method)
{
    _captureMethod = method;
    didChange();
}

void TRImageItem::setBrightness(float brightness)
{
    // Brightness and contrast enter only at the dithering, so the scaled rendering stays valid and
    // just the dithered copy is made again. Neither setter registers an undo.
    _brightness = brightness;
    _ditheredImage.reset();
    didChange();
}

void TRImageItem::setContrast(float contrast)
{
    _contrast = contrast;
    _ditheredImage.reset();
    didChange();
}

// The five fields describe one rendering and are cleared together. A dithered image left behind
// would show the old picture, since drawInView reuses it whenever it exists.
void TRImageItem::dropCaches()
{
    _scaledImage.reset();
    _ditheredImage.reset();
    _scaledImageSize = {};
    _scaledPixelRect = {};
    _scaledImageRect = {};
}

fnd::Rect TRImageItem::scaledRect() const
{
    const fnd::Rect& b = bounds();
    // Without a picture, or with a side that is zero or NaN, the answer is an empty rectangle at
    // the origin of the bounds, which also keeps the divisions below from dividing by zero.
    if (!_image || !(_image->size().width > 0) || !(_image->size().height > 0))
        return {b.origin, {0, 0}};
    const float iw = _image->size().width, ih = _image->size().height;
    // The smaller ratio makes the whole picture fit. A 200 x 100 picture in bounds of 100 x 100
    // gets 0.5, becomes 100 x 50 and sits 25 points from the top.
    const float f = std::min(b.size.width / iw, b.size.height / ih);
    const float w = iw * f, h = ih * f;
    return {{float(b.origin.x + (double(b.size.width) - w) * 0.5), float(b.origin.y + (double(b.size.height) - h) * 0.5)},
            {w, h}};
}

// Where the whole picture lies, in label points, for the scale method.
fnd::Rect TRImageItem::pictureRect() const
{
    if (scaleMethod() == TRScaleMethodFit)
        return scaledRect();
    // From here on a picture must exist, which scaledImageForView has checked. The result may
    // reach beyond the bounds: 200 points at 50 percent are 100, and in bounds 80 wide they start
    // 10 points left of them.
    const fnd::Rect& b = bounds();
    double w = _image->size().width, h = _image->size().height;
    if (scaleMethod() == TRScaleMethodPercent) {
        w = w * scaleFactor() / 100.0;
        h = h * scaleFactor() / 100.0;
    }
    return {{float(b.origin.x + (b.size.width - w) * 0.5), float(b.origin.y + (b.size.height - h) * 0.5)},
            {float(w), float(h)}};
}

// The returned pointer refers to the item's own cache and is valid until the caches are next
// dropped, for instance by setImage or by a call that renders anew.
const QImage* TRImageItem::scaledImageForView(const TRView& view)
{
    if (!_image)
        return _scaledImage ? &*_scaledImage : nullptr;
    // Paper uses the device resolution and ignores the view's zoom; the screen uses 72 dpi times
    // the zoom. A picture 100 points wide becomes 282 pixels at 203 dpi, and 200 on a screen at
    // scale 2.
    const bool printing = view.isBeingPrinted();
    const double dpi = printing ? view.DPIResolution() : 72.0;
    const double zoom = printing ? 1.0 : view.scale();

    const fnd::Rect placed = pictureRect();
    const double sw = placed.size.width, sh = placed.size.height;
    const double pw = std::rint(zoom * sw * dpi / 72.0);
    const double ph = std::rint(zoom * sh * dpi / 72.0);

    // Only the part inside the bounds is rendered: the clip hides the rest.
    const fnd::Rect& b = bounds();
    const double left = std::max<double>(placed.origin.x, b.origin.x);
    const double top = std::max<double>(placed.origin.y, b.origin.y);
    const double right = std::min<double>(double(placed.origin.x) + sw, double(b.origin.x) + b.size.width);
    const double bottom = std::min<double>(double(placed.origin.y) + sh, double(b.origin.y) + b.size.height);
    // The negated form also catches NaN. The upper limit keeps the conversions to int further down
    // within range.
    if (!(pw >= 1 && ph >= 1 && sw > 0 && sh > 0 && right > left && bottom > top)
        || !(pw < 1e9 && ph < 1e9)) {
        dropCaches();
        return nullptr;
    }
    const auto pixel = [](double at, double extent) { return std::clamp(at, 0.0, extent); };
    // The near edges round down and the far edges up, so a pixel that is partly visible is
    // included. Take bounds from 10 to 110 and a picture 200 points wide placed at -40: at one
    // pixel per point, x0 is 50 and x1 is 150, so 100 of the 200 pixels are rendered.
    const int x0 = int(pixel(std::floor((left - placed.origin.x) * pw / sw), pw));
    const int y0 = int(pixel(std::floor((top - placed.origin.y) * ph / sh), ph));
    const int x1 = int(pixel(std::ceil((right - placed.origin.x) * pw / sw), pw));
    const int y1 = int(pixel(std::ceil((bottom - placed.origin.y) * ph / sh), ph));
    const QRect part(x0, y0, x1 - x0, y1 - y0);
    const fnd::Size pixelSize{float(pw), float(ph)};

    if (_scaledImage && _scaledImageSize == pixelSize && _scaledPixelRect == part)
        return &*_scaledImage;

    dropCaches();
    // Compared in 64 bits, as the product can exceed an int. The limit is 33,554,432 pixels, about
    // 128 MB at four bytes each: 8000 x 4000 passes, 6000 x 6000 does not.
    if (part.isEmpty() || qint64(part.width()) * part.height() > kMaximumRenderedPixels)
        return nullptr;
    QImage rendering(part.size(), QImage::Format_RGB32);
    if (rendering.isNull())
        return nullptr; // out of memory: the item draws nothing rather than fail
    // Transparent parts of the picture come out white, like the paper.
    rendering.fill(Qt::white);
    {
        QPainter painter(&rendering);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The picture is drawn at its full rendered size but shifted, so that the wanted part
        // lands on this smaller image.
        painter.translate(-part.x(), -part.y());
        painter.drawImage(QRectF(0, 0, pw, ph), _image->bitmap());
    }
    _scaledImage = std::move(rendering);
    _scaledImageSize = pixelSize;
    _scaledPixelRect = part;
    // A fully visible picture takes its placement unchanged. Otherwise the pixel edges are
    // converted back to points, because rounding outwards may have made the part slightly larger
    // than the visible area.
    if (part == QRect(0, 0, int(pw), int(ph)))
        _scaledImageRect = placed;
    else
        _scaledImageRect = {{float(placed.origin.x + x0 * sw / pw), float(placed.origin.y + y0 * sh / ph)},
                            {float(part.width() * sw / pw), float(part.height() * sh / ph)}};
    return &*_scaledImage;
}

void TRImageItem::drawInView(TRView& view, bool selected)
{
    QPainter* painter = view.painter();
    if (_image && painter) {
        const fnd::Rect& b = bounds();
        // Must come before _ditheredImage is examined: a new rendering drops the dithered copy of
        // the old one, and the test below relies on that.
        const QImage* drawn = scaledImageForView(view);
        if (drawn && !drawsUndithered(view)) {
            if (!_ditheredImage) {
                QImage dithered = NSImageCreateDithered(*drawn, TRDitherBurkes, _brightness, _contrast);
                if (!dithered.isNull())
                    _ditheredImage = std::move(dithered);
            }
            // If dithering gives nothing, no picture is painted; the undithered one does not take
            // its place.
            drawn = _ditheredImage ? &*_ditheredImage : nullptr;
        }
        painter->save();
        // Smoothing would blend neighbouring black and white dots into grey, so it is off for the
        // picture and turned on again just for the button.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setClipRect(fnd::toQRectF(b), Qt::IntersectClip);
        if (drawn)
            painter->drawImage(fnd::toQRectF(_scaledImageRect), *drawn);

        const bool camera = _captureMethod == TRCaptureMethodCamera;
        // The button is never printed. A camera item shows it only while a camera is available,
        // and an item set to the pasteboard shows none.
        if (!view.isBeingPrinted() && selected
            && (_captureMethod == TRCaptureMethodFile || (camera && gServices && gServices->hasCamera()))) {
            const QImage& button = buttonPicture(camera ? QStringLiteral("CameraButton.png") : QStringLiteral("FileButton.png"));
            const double s = view.scale();
            // Dividing by the scale keeps the button the same size on screen at any zoom: 36
            // pixels give 24 points at scale 1 and 12 at scale 2. The 6-unit gap at the bottom
            // follows the same rule.
            const double w = button.width() / s / 1.5, h = button.height() / s / 1.5;
            const QRectF target(b.origin.x + (b.size.width - w) * 0.5, b.origin.y + b.size.height - h - 6 / s, w, h);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, button);
        }
        painter->restore();
    }
    // Comes after restore, so the clip set for the picture does not cut the frame's lines.
    if (selected || isManipulatingBounds())
        TRFrameItem::drawInView(view, selected);
}

// Repeats the placement of the button in drawInView, so the two must change together. With the
// artwork missing, the fallback of 36 x 36 gives an area of 24 x 24 points at scale 1.
fnd::Rect TRImageItem::hotSpotRectInView(TRView& view) const
{
    const QSizeF picture = buttonSize(buttonPicture(QStringLiteral("CameraButton.png")));
    const double s = view.scale();
    const fnd::Rect& b = bounds();
    const double w = picture.width() / (1.5 * s), h = picture.height() / (1.5 * s);
    return {{float(b.origin.x + (b.size.width - w) * 0.5), float(b.origin.y + b.size.height - h - 6 / s)},
            {float(w), float(h)}};
}

void TRImageItem::doHotSpotInView(TRView& view)
{
    if (!gServices)
        return;
    // Every method other than the camera leads to the open panel. Cancel returns no path and
    // leaves the item as it was.
    if (_captureMethod != TRCaptureMethodCamera) {
        if (const auto path = gServices->runOpenPanel(view, TRImage::imageFileTypes()))
            setImageFromFile(*path);
        return;
    }
    // The item stays alive until the sheet ends.
    auto self = std::static_pointer_cast<TRImageItem>(weak_from_this().lock());
    if (!self)
        return;
    gServices->runCameraSheet(view, [self](int returnCode, const QImage& image) {
        self->cameraSheetDidEnd(returnCode, image);
    });
}

void TRImageItem::cameraSheetDidEnd(int returnCode, const QImage& image)
{
    // Any code other than 1 keeps the current picture without a message.
    if (returnCode != 1)
        return;
    if (image.isNull()) {
        reportError(fnd::localizedString("Localizable", "No picture was taken."),
                    fnd::localizedString("Localizable", "The camera had not sent a picture yet."));
        return;
    }
    setImage(TRImage::imageWithBitmap(image));
}

// Only posts the notification; showing it is left to whoever observes it. The item itself is
// unchanged.
void TRImageItem::reportError(const QString& message, const QString& details) const
{
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message,
                                                  {{QStringLiteral("Details"), details}});
}
