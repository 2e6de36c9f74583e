// The frame and image part of the inspector: a frame's line, style and
// edges; an image's picture (from a file, the clipboard or the camera), its
// scaling and the brightness and contrast of its printed look. A picture
// brought in goes to the copy first and reaches the item only on OK.
#include "TREditItemWindowController.h"

#include "TRFrameItem.h"
#include "TRImageItem.h"
#include "TRLabelView.h"
#include "TRSheetControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

constexpr float kThinLine = 0.9f;
constexpr float kThickLine = 2.0f;
constexpr int kDoubleLineTag = 4;

QList<QCheckBox*> edgeBoxes(QCheckBox* left, QCheckBox* top, QCheckBox* right, QCheckBox* bottom)
{
    return {left, top, right, bottom};
}

bool percentAccepted(const QString& text)
{
    const double percent = numberFromText(text);
    return percent > 0 && percent < 1000;
}

QStringList imageFileTypes()
{
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types << QString::fromLatin1(format);
    return types;
}

} // namespace

// ---- Frame

void TREditItemWindowController::getFrameSettings(TRLabelItem& item)
{
    auto& frame = static_cast<TRFrameItem&>(item);
    selectButtonWithTag(_lineWidth, frame.frameLineWidth() >= 1.5f ? 2 : 1);
    selectButtonWithTag(_lineType, frame.frameType() == TRFrameTypeDouble ? kDoubleLineTag : frame.frameStyle());
    const QList<QCheckBox*> boxes = edgeBoxes(_leftBorder, _topBorder, _rightBorder, _bottomBorder);
    for (int edge = 0; edge < 4; ++edge) {
        if (boxes[edge])
            boxes[edge]->setChecked(frame.frameVisibleForEdge(edge));
    }
}

void TREditItemWindowController::applyFrameSettings(TRLabelItem& item)
{
    auto& frame = static_cast<TRFrameItem&>(item);
    if (_lineWidth && _lineWidth->checkedId() >= 0)
        frame.setFrameLineWidth(_lineWidth->checkedId() == 1 ? kThinLine : kThickLine);
    if (_lineType && _lineType->checkedId() >= 0) {
        const int type = _lineType->checkedId();
        frame.setFrameType(type == kDoubleLineTag ? TRFrameTypeDouble : TRFrameTypeSingle);
        frame.setFrameStyle(type == kDoubleLineTag ? TRFrameStyleSolid : type);
    }
    const QList<QCheckBox*> boxes = edgeBoxes(_leftBorder, _topBorder, _rightBorder, _bottomBorder);
    for (int edge = 0; edge < 4; ++edge) {
        if (boxes[edge])
            frame.setFrameVisible(boxes[edge]->isChecked(), edge);
    }
}

// ---- Image

void TREditItemWindowController::updateImportButton()
{
    if (!_importButton || !_importSource)
        return;
    TRImageItemServices* services = TRImageItemServices::shared();
    const bool camera = services && services->hasCamera();
    _importButton->setEnabled(_importSource->checkedId() != TRCaptureMethodCamera || camera);
}

void TREditItemWindowController::updateOKForPercent()
{
    if (_okButton && _scalingFactor)
        _okButton->setEnabled(percentAccepted(_scalingFactor->text()));
}

void TREditItemWindowController::getImageSettings(TRLabelItem& item)
{
    auto& image = static_cast<TRImageItem&>(item);
    _image = image.image();
    selectButtonWithTag(_scalingMethod, image.scaleMethod());
    selectButtonWithTag(_importSource, image.captureMethod());
    const bool percent = _scalingMethod && _scalingMethod->checkedId() == TRScaleMethodPercent;
    if (percent && _scalingFactor)
        _scalingFactor->setText(QString::number(double(image.scaleFactor())));
    _brightnessValue = image.brightness();
    _contrastValue = image.contrast();
    {
        const bool reading = std::exchange(_readingSettings, true);
        if (_brightness)
            _brightness->setValue(int(std::lround(_brightnessValue * 1000.0f)));
        if (_contrast)
            _contrast->setValue(int(std::lround(_contrastValue * 1000.0f)));
        _readingSettings = reading;
    }
    if (_scalingFactor)
        _scalingFactor->setEnabled(percent);
    updateImportButton();
}

void TREditItemWindowController::applyImageSettings(TRLabelItem& item)
{
    auto& image = static_cast<TRImageItem&>(item);
    image.setImage(_image);
    if (_importSource && _importSource->checkedId() >= 0)
        image.setCaptureMethod(_importSource->checkedId());
    if (_scalingMethod && _scalingMethod->checkedId() >= 0)
        image.setScaleMethod(_scalingMethod->checkedId());
    if (_scalingMethod && _scalingMethod->checkedId() == TRScaleMethodPercent && _scalingFactor
        && percentAccepted(_scalingFactor->text()))
        image.setScaleFactor(float(numberFromText(_scalingFactor->text())));
    image.setBrightness(_brightnessValue);
    image.setContrast(_contrastValue);
}

void TREditItemWindowController::imageAction(QObject* sender)
{
    auto* copy = static_cast<TRImageItem*>(_labelItemCopy.get());
    TRImageItemServices* services = TRImageItemServices::shared();
    if (sender == _importButton && copy && _importSource && _customView) {
        switch (_importSource->checkedId()) {
        case TRCaptureMethodFile:
            if (services) {
                if (std::optional<QString> path = services->runOpenPanel(*_customView, imageFileTypes());
                    path && copy->setImageFromFile(*path))
                    _image = copy->image();
            }
            break;
        case TRCaptureMethodPasteboard:
            if (copy->setImageFromPasteboard())
                _image = copy->image();
            break;
        case TRCaptureMethodCamera:
            if (services) {
                // The camera sheet goes on the window the inspector is attached to.
                QPointer<TREditItemWindowController> self(this);
                TRView& view = *_customView;
                services->runCameraSheet(view, [self](int returnCode, const QImage& picture) {
                    if (self)
                        self->cameraSheetDidEnd(returnCode, picture);
                });
            }
            break;
        default:
            break;
        }
    }
    if (sender == _importSource)
        updateImportButton();
    if (sender == _scalingMethod && _scalingFactor) {
        const bool percent = _scalingMethod->checkedId() == TRScaleMethodPercent;
        _scalingFactor->setEnabled(percent);
        // A percent that is not taken stands in the way of OK only while percent scaling is chosen.
        if (percent)
            updateOKForPercent();
        else if (_okButton)
            _okButton->setEnabled(true);
    }
}

void TREditItemWindowController::cameraSheetDidEnd(int returnCode, const QImage& image)
{
    auto* copy = dynamic_cast<TRImageItem*>(_labelItemCopy.get());
    if (returnCode != 1 || !copy)
        return;
    // A sheet ended before any frame came in brings no picture.
    const std::shared_ptr<TRImage> before = copy->image();
    copy->cameraSheetDidEnd(returnCode, image);
    if (copy->image() != before)
        _image = copy->image();
    applySettingsToItem(*copy);
    redrawCopy();
}
