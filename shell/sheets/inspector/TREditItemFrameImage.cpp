/*
 * Fills each form from an item and writes the form's state back to whichever item it is handed,
 * the working copy included. Frame settings live in the controls alone. The image inspector also
 * keeps the picture and the two slider values in members, because a button cannot hold a picture
 * and a slider would round the values. An import changes the copy and then the kept picture, and
 * applySettingsToItem writes the kept picture out, so a picture set on the copy alone would be
 * overwritten by the next apply.
 */
#include "TREditItemFrameImage.h"

#include "TRFrameItem.h"
#include "TRImageItem.h"
#include "TRLabelView.h"
#include "TRSheetControls.h"
#include "ui_TRFrameItem.h"
#include "ui_TRImageItem.h"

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

// The two widths lie on either side of the 1.5 limit used when reading, so a width written here
// selects the same button again.
constexpr float kThinLine = 0.9f;
constexpr float kThickLine = 2.0f;
// The line type buttons hold frame styles and this one extra tag in a single group, so no frame
// style may use the number 4.
constexpr int kDoubleLineTag = 4;

// Both ends are excluded: 0 and 1000 are refused, while 0.5 and 999 pass.
bool percentAccepted(const QString& text)
{
    const double percent = numberFromText(text);
    return percent > 0 && percent < 1000;
}

// Asks Qt at run time, so the panel offers the formats whose image plugins are installed.
QStringList imageFileTypes()
{
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types << QString::fromLatin1(format);
    return types;
}

} // namespace

// ---- Frame

TREditFrameItemController::TREditFrameItemController()
    : TREditItemWindowController(QStringLiteral("TRFrameItem"))
    , _ui(std::make_unique<Ui::TRFrameItem>())
{
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    watch({_ui->_lineWidth, _ui->_lineType, _ui->_leftBorder, _ui->_topBorder, _ui->_rightBorder, _ui->_bottomBorder});
}

TREditFrameItemController::~TREditFrameItemController() = default;

void TREditFrameItemController::getSettingsFromItem(TRLabelItem& item)
{
    auto& frame = static_cast<TRFrameItem&>(item);
    // Any width has to land on one of two buttons: 1.2 shows as button 1, and applying then writes
    // 0.9.
    selectButtonWithTag(_ui->_lineWidth, frame.frameLineWidth() >= 1.5f ? 2 : 1);
    // Double wins over the style, since the group can show only one choice.
    selectButtonWithTag(_ui->_lineType, frame.frameType() == TRFrameTypeDouble ? kDoubleLineTag : frame.frameStyle());
    // The place in this array is the edge number, 0 for left to 3 for bottom. applySettingsToItem
    // must list the boxes in the same order.
    QCheckBox* const boxes[] = {_ui->_leftBorder, _ui->_topBorder, _ui->_rightBorder, _ui->_bottomBorder};
    for (int edge = 0; edge < 4; ++edge)
        boxes[edge]->setChecked(frame.frameVisibleForEdge(edge));
}

void TREditFrameItemController::applySettingsToItem(TRLabelItem& item)
{
    auto& frame = static_cast<TRFrameItem&>(item);
    // A button group answers -1 when nothing is checked, and the item then keeps its own value.
    // The line type below follows the same rule.
    if (_ui->_lineWidth->checkedId() >= 0)
        frame.setFrameLineWidth(_ui->_lineWidth->checkedId() == 1 ? kThinLine : kThickLine);
    if (_ui->_lineType->checkedId() >= 0) {
        const int type = _ui->_lineType->checkedId();
        frame.setFrameType(type == kDoubleLineTag ? TRFrameTypeDouble : TRFrameTypeSingle);
        // A double line is stored as solid; for a single line the tag is itself the style number.
        frame.setFrameStyle(type == kDoubleLineTag ? TRFrameStyleSolid : type);
    }
    QCheckBox* const boxes[] = {_ui->_leftBorder, _ui->_topBorder, _ui->_rightBorder, _ui->_bottomBorder};
    for (int edge = 0; edge < 4; ++edge)
        frame.setFrameVisible(boxes[edge]->isChecked(), edge);
}

// ---- Image

TREditImageItemController::TREditImageItemController()
    : TREditItemWindowController(QStringLiteral("TRImageItem"))
    , _ui(std::make_unique<Ui::TRImageItem>())
{
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    watch({_ui->_importSource, _ui->_scalingMethod, _ui->_importButton, _ui->_scalingFactor});
    for (QSlider* slider : {_ui->_brightness, _ui->_contrast}) {
        // Sliders count in thousandths, so 1250 becomes 1.25. The guard matters because setValue
        // also fires this signal: without it, loading an item would replace the exact value with
        // the slider's rounded one.
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            if (_readingSettings)
                return;
            (slider == _ui->_brightness ? _brightnessValue : _contrastValue) = float(value) / 1000.0f;
            handleItemAction(slider);
        });
    }
}

TREditImageItemController::~TREditImageItemController() = default;

void TREditImageItemController::updateImportButton()
{
    TRImageItemServices* services = TRImageItemServices::shared();
    const bool camera = services && services->hasCamera();
    // Only the camera choice can disable the button, and missing services count as having no
    // camera.
    _ui->_importButton->setEnabled(_ui->_importSource->checkedId() != TRCaptureMethodCamera || camera);
}

void TREditImageItemController::updateOKForPercent()
{
    okButton()->setEnabled(percentAccepted(_ui->_scalingFactor->text()));
}

void TREditImageItemController::controlTextDidChange(QObject* field)
{
    if (field == _ui->_scalingFactor)
        updateOKForPercent();
    TREditItemWindowController::controlTextDidChange(field);
}

void TREditImageItemController::getSettingsFromItem(TRLabelItem& item)
{
    auto& image = static_cast<TRImageItem&>(item);
    _image = image.image();
    selectButtonWithTag(_ui->_scalingMethod, image.scaleMethod());
    selectButtonWithTag(_ui->_importSource, image.captureMethod());
    // Read from the buttons just set. In the other scaling modes the factor field keeps its text
    // and is disabled.
    const bool percent = _ui->_scalingMethod->checkedId() == TRScaleMethodPercent;
    if (percent)
        _ui->_scalingFactor->setText(QString::number(double(image.scaleFactor())));
    _brightnessValue = image.brightness();
    _contrastValue = image.contrast();
    {
        // The old flag is put back rather than cleared, so a read inside another read stays
        // guarded. A brightness of 0.7504 puts the slider at 750 while the member keeps 0.7504,
        // which is what an apply writes.
        const bool reading = std::exchange(_readingSettings, true);
        _ui->_brightness->setValue(int(std::lround(_brightnessValue * 1000.0f)));
        _ui->_contrast->setValue(int(std::lround(_contrastValue * 1000.0f)));
        _readingSettings = reading;
    }
    _ui->_scalingFactor->setEnabled(percent);
    updateImportButton();
}

void TREditImageItemController::applySettingsToItem(TRLabelItem& item)
{
    auto& image = static_cast<TRImageItem&>(item);
    image.setImage(_image);
    if (_ui->_importSource->checkedId() >= 0)
        image.setCaptureMethod(_ui->_importSource->checkedId());
    if (_ui->_scalingMethod->checkedId() >= 0)
        image.setScaleMethod(_ui->_scalingMethod->checkedId());
    // A percent that is not accepted leaves the item's factor alone, so half-typed text never
    // reaches it.
    if (_ui->_scalingMethod->checkedId() == TRScaleMethodPercent && percentAccepted(_ui->_scalingFactor->text()))
        image.setScaleFactor(float(numberFromText(_ui->_scalingFactor->text())));
    image.setBrightness(_brightnessValue);
    image.setContrast(_contrastValue);
}

void TREditImageItemController::importImage()
{
    auto* copy = static_cast<TRImageItem*>(labelItemCopy().get());
    TRImageItemServices* services = TRImageItemServices::shared();
    if (!copy)
        return;
    // The kept picture changes only after the copy has taken the new one. A cancelled panel or a
    // failed load leaves the earlier picture in place.
    switch (_ui->_importSource->checkedId()) {
    case TRCaptureMethodFile:
        if (services) {
            if (std::optional<QString> path = services->runOpenPanel(*preview(), imageFileTypes());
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
            QPointer<TREditImageItemController> self(this);
            // The answer may come after the inspector is gone; the guarded pointer is then null
            // and the picture is dropped.
            services->runCameraSheet(*preview(), [self](int returnCode, const QImage& picture) {
                if (self)
                    self->cameraSheetDidEnd(returnCode, picture);
            });
        }
        break;
    default:
        break;
    }
}

void TREditImageItemController::itemAction(QObject* sender)
{
    if (sender == _ui->_importButton)
        importImage();
    if (sender == _ui->_importSource)
        updateImportButton();
    if (sender == _ui->_scalingMethod) {
        const bool percent = _ui->_scalingMethod->checkedId() == TRScaleMethodPercent;
        _ui->_scalingFactor->setEnabled(percent);
        // A percent that is not taken stands in the way of OK only while percent scaling is chosen.
        if (percent)
            updateOKForPercent();
        else
            okButton()->setEnabled(true);
    }
}

void TREditImageItemController::cameraSheetDidEnd(int returnCode, const QImage& image)
{
    // The copy is looked up again because it may have changed or gone while the camera sheet was
    // open. The cast gives null for a missing copy or another kind of item.
    auto* copy = dynamic_cast<TRImageItem*>(labelItemCopy().get());
    if (returnCode != 1 || !copy)
        return;
    // A sheet ended before any frame came in brings no picture.
    const std::shared_ptr<TRImage> before = copy->image();
    copy->cameraSheetDidEnd(returnCode, image);
    // An unchanged pointer means the copy took no new picture, so the kept one stands.
    if (copy->image() != before)
        _image = copy->image();
    // This runs from a callback and not from a control's action, so it applies and redraws by
    // itself. The kept picture must be updated first, or this call would put the old one back on
    // the copy.
    applySettingsToItem(*copy);
    redrawCopy();
}
