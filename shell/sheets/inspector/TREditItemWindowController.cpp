#include "TREditItemWindowController.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TRBarcodeItem.h"
#include "TRLabelItem.h"
#include "TRLabelView.h"
#include "TRSheetControls.h"
#include "TRTextItem.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "ui_TRAddressItem.h"
#include "ui_TRBarcodeItem.h"
#include "ui_TRBarcodeOptionsWindow.h"
#include "ui_TRFrameItem.h"
#include "ui_TRImageItem.h"
#include "ui_TRReturnAddressItem.h"
#include "ui_TRSerializationWindow.h"
#include "ui_TRTextItem.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include <algorithm>
#include <map>

namespace {

template <class Ui>
void setUp(QDialog* dialog)
{
    Ui ui;
    ui.setupUi(dialog);
}

using LayoutLoader = void (*)(QDialog*);

const std::map<QString, LayoutLoader>& layouts()
{
    static const std::map<QString, LayoutLoader> table = {
        {QStringLiteral("TRTextItem"), &setUp<Ui::TRTextItem>},
        {QStringLiteral("TRReturnAddressItem"), &setUp<Ui::TRReturnAddressItem>},
        {QStringLiteral("TRAddressItem"), &setUp<Ui::TRAddressItem>},
        {QStringLiteral("TRBarcodeItem"), &setUp<Ui::TRBarcodeItem>},
        {QStringLiteral("TRFrameItem"), &setUp<Ui::TRFrameItem>},
        {QStringLiteral("TRImageItem"), &setUp<Ui::TRImageItem>},
        {QStringLiteral("TRSerializationWindow"), &setUp<Ui::TRSerializationWindow>},
        {QStringLiteral("TRBarcodeOptionsWindow"), &setUp<Ui::TRBarcodeOptionsWindow>},
    };
    return table;
}

// The keys of per-class item defaults start with the class names.
const QStringList kItemDefaultsPrefixes = {
    QStringLiteral("TRTextItem"), QStringLiteral("TRReturnAddressItem"), QStringLiteral("TRAddressItem"),
    QStringLiteral("TRBarcodeItem"), QStringLiteral("TRFrameItem"), QStringLiteral("TRImageItem"),
};

// Escape and the close box end a sheet as its Cancel button does.
class TRInspectorDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> cancel;
    void reject() override
    {
        if (cancel)
            cancel();
        else
            QDialog::reject();
    }
};

QPushButton* cancelButtonOf(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->window() == dialog && button->objectName().endsWith(QLatin1String("cancelbutton"), Qt::CaseInsensitive))
            return button;
    }
    return nullptr;
}

bool isItemDefaultsKey(const QString& key)
{
    return std::any_of(kItemDefaultsPrefixes.begin(), kItemDefaultsPrefixes.end(),
                       [&key](const QString& prefix) { return key.startsWith(prefix); });
}

} // namespace

// ---- Loading

bool TREditItemWindowController::hasLayout(const QString& windowNibName)
{
    return windowNibName != QLatin1String("TRSerializationWindow") && windowNibName != QLatin1String("TRBarcodeOptionsWindow")
           && layouts().count(windowNibName) != 0;
}

TREditItemWindowController::TREditItemWindowController(const QString& windowNibName)
    : _nibName(windowNibName)
{
    if (!hasLayout(windowNibName))
        return;
    _window = new TRInspectorDialog;
    layouts().at(windowNibName)(_window);
    takeButtonTags(_window);
    if (isSerialKind())
        _serializationWindow = loadSubSheet(QStringLiteral("TRSerializationWindow"));
    if (_nibName == QLatin1String("TRBarcodeItem"))
        _barcodeOptionsWindow = loadSubSheet(QStringLiteral("TRBarcodeOptionsWindow"));
    loadOutlets();
    connectControls();
    windowDidLoad();
}

TREditItemWindowController::~TREditItemWindowController()
{
    if (!_finished && _storedDefaults)
        restoreItemDefaults();
    // The text view shows our storage's document: the view goes first.
    delete _window.data();
}

QDialog* TREditItemWindowController::loadSubSheet(const QString& name)
{
    auto* sheet = new TRInspectorDialog(_window, Qt::Sheet);
    layouts().at(name)(sheet);
    takeButtonTags(sheet);
    return sheet;
}

bool TREditItemWindowController::isTextKind() const
{
    return _nibName == QLatin1String("TRTextItem") || _nibName == QLatin1String("TRAddressItem")
           || _nibName == QLatin1String("TRReturnAddressItem");
}

bool TREditItemWindowController::isSerialKind() const
{
    return _nibName == QLatin1String("TRTextItem") || _nibName == QLatin1String("TRBarcodeItem");
}

void TREditItemWindowController::loadOutlets()
{
    QDialog* w = _window;
    _customView = outlet<TRLabelView>(w, "_customView");
    _textView = outlet<QTextEdit>(w, "_textView");
    _okButton = outlet<QPushButton>(w, "_okButton");
    _lineWidth = outlet<QButtonGroup>(w, "_lineWidth");
    _lineType = outlet<QButtonGroup>(w, "_lineType");
    _leftBorder = outlet<QCheckBox>(w, "_leftBorder");
    _topBorder = outlet<QCheckBox>(w, "_topBorder");
    _rightBorder = outlet<QCheckBox>(w, "_rightBorder");
    _bottomBorder = outlet<QCheckBox>(w, "_bottomBorder");
    _fontMenu = outlet<QComboBox>(w, "_fontMenu");
    _fontSizeMenu = outlet<QComboBox>(w, "_fontSizeMenu");
    _fontStyleMenu = outlet<QPushButton>(w, "_fontStyleMenu");
    _horizontalAlignment = outlet<QButtonGroup>(w, "_horizontalAlignment");
    _verticalAlignment = outlet<QButtonGroup>(w, "_verticalAlignment");
    _shrinksToFit = outlet<QCheckBox>(w, "_shrinksToFit");
    _wraps = outlet<QCheckBox>(w, "_wraps");
    _importButton = outlet<QPushButton>(w, "_importButton");
    _importSource = outlet<QButtonGroup>(w, "_importSource");
    _scalingMethod = outlet<QButtonGroup>(w, "_scalingMethod");
    _scalingFactor = outlet<QLineEdit>(w, "_scalingFactor");
    _brightness = outlet<QSlider>(w, "_brightness");
    _contrast = outlet<QSlider>(w, "_contrast");
    _barcodeLocation = outlet<QButtonGroup>(w, "_barcodeLocation");
    _symbologyMenu = outlet<QComboBox>(w, "_symbologyMenu");
    _barcodeError = outlet<QLabel>(w, "_barcodeError");
    _autoChecksum = outlet<QCheckBox>(w, "_autoChecksum");
    _barcodeOptionsButton = outlet<QPushButton>(w, "_barcodeOptionsButton");
    _barcodeTextDisplay = outlet<QButtonGroup>(w, "_barcodeTextDisplay");
    _barWidthRatio = outlet<QComboBox>(w, "_barWidthRatio");
    _barWidthMinimum = outlet<QComboBox>(w, "_barWidthMinimum");
    _revertToDefaultOptions = outlet<QPushButton>(w, "_revertToDefaultOptions");
    _serialization = outlet<QCheckBox>(w, "_serialization");
    _serializationSetup = outlet<QPushButton>(w, "_serializationSetup");
    _serializationString = outlet<QLineEdit>(w, "_serializationString");
    _serializationStart = outlet<QLineEdit>(w, "_serializationStart");
    _serializationIncrement = outlet<QLineEdit>(w, "_serializationIncrement");
    _serializationZeroPadding = outlet<QCheckBox>(w, "_serializationZeroPadding");
    _serializationNumDigits = outlet<QLineEdit>(w, "_serializationNumDigits");
    _serialOKButton = outlet<QPushButton>(w, "serialOKButton");
}

void TREditItemWindowController::connectControls()
{
    // OK and Cancel of the inspector and of both sub-sheets.
    for (QPushButton* button : _window->findChildren<QPushButton*>()) {
        const QString name = button->objectName();
        if (name.endsWith(QLatin1String("okbutton"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String("cancelbutton"), Qt::CaseInsensitive))
            connect(button, &QPushButton::clicked, this, [this, button] { dialogFinished(button); });
    }
    for (QButtonGroup* group : _window->findChildren<QButtonGroup*>())
        connect(group, &QButtonGroup::idClicked, this, [this, group] { handleItemAction(group); });
    for (QCheckBox* box : {_leftBorder, _topBorder, _rightBorder, _bottomBorder, _shrinksToFit, _wraps, _autoChecksum,
                           _serialization, _serializationZeroPadding}) {
        if (box)
            connect(box, &QCheckBox::clicked, this, [this, box] { handleItemAction(box); });
    }
    for (QPushButton* button : {_importButton, _revertToDefaultOptions}) {
        if (button)
            connect(button, &QPushButton::clicked, this, [this, button] { handleItemAction(button); });
    }
    for (QComboBox* menu : {_symbologyMenu, _barWidthRatio, _barWidthMinimum}) {
        if (menu)
            connect(menu, &QComboBox::activated, this, [this, menu] { handleItemAction(menu); });
    }
    for (QLineEdit* field : {_scalingFactor, _serializationString, _serializationStart, _serializationIncrement,
                             _serializationNumDigits}) {
        if (field)
            connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
    for (QSlider* slider : {_brightness, _contrast}) {
        if (!slider)
            continue;
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            if (_readingSettings)
                return;
            (slider == _brightness ? _brightnessValue : _contrastValue) = float(value) / 1000.0f;
            handleItemAction(slider);
        });
    }
    if (_serializationSetup)
        connect(_serializationSetup, &QPushButton::clicked, this, [this] { setUpSerialization(); });
    if (_barcodeOptionsButton)
        connect(_barcodeOptionsButton, &QPushButton::clicked, this, [this] { setUpBarcodeOptions(); });
}

void TREditItemWindowController::windowDidLoad()
{
    for (QDialog* dialog : {_window.data(), _serializationWindow.data(), _barcodeOptionsWindow.data()}) {
        if (QPushButton* cancel = dialog ? cancelButtonOf(dialog) : nullptr)
            static_cast<TRInspectorDialog*>(dialog)->cancel = [this, cancel] { dialogFinished(cancel); };
    }
    if (isTextKind())
        textWindowDidLoad();
    else if (_nibName == QLatin1String("TRBarcodeItem"))
        barcodeWindowDidLoad();
}

// ---- Copying and opening

std::shared_ptr<TRLabelItem> TREditItemWindowController::copyItem(const TRLabelItem& item)
{
    fnd::KeyedArchiver archiver;
    archiver.encodeObject(&item, "item");
    const QByteArray data = archiver.encodedData();
    if (archiver.failed() || data.isEmpty())
        return nullptr;
    fnd::KeyedUnarchiver unarchiver(data);
    std::shared_ptr<TRLabelItem> copy = unarchiver.decodeObjectOfClass<TRLabelItem>("item");
    if (unarchiver.failed() || !copy || copy->className() != item.className())
        return nullptr;
    return copy;
}

bool TREditItemWindowController::setLabelItemBeingEdited(const std::shared_ptr<TRLabelItem>& item)
{
    if (!item || !_window)
        return false;
    // Reading the copy back runs the item's setters, which remember their values as defaults.
    if (!_storedDefaults)
        rememberItemDefaults();
    std::shared_ptr<TRLabelItem> copy = copyItem(*item);
    if (!copy) {
        restoreItemDefaults();
        return false;
    }
    _labelItem = item;
    _labelItemCopy = copy;
    _image.reset();
    getSettingsFromItem(*_labelItem);
    if (_customView) {
        const fnd::Rect b = _labelItem->bounds();
        const float fw = float(_customView->width());
        const float fh = float(_customView->height());
        // The copy fills the preview; a side of length 0 leaves the other to decide.
        float s = 1.0f;
        if (b.size.width > 0 && b.size.height > 0)
            s = std::min(b.size.height / fh, b.size.width / fw);
        else if (b.size.width > 0)
            s = b.size.width / fw;
        else if (b.size.height > 0)
            s = b.size.height / fh;
        const fnd::Rect previewBounds = fnd::makeRect(0, 0, fw * s, fh * s);
        _customView->setBoundsRect(previewBounds);
        _labelItemCopy->setBounds(previewBounds);
        _customView->addLabelItem(_labelItemCopy);
    }
    getSettingsFromItem(*_labelItem);
    return true;
}

void TREditItemWindowController::rememberItemDefaults()
{
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    QMap<QString, QVariant> stored;
    for (const QString& key : defaults.storedKeys()) {
        if (isItemDefaultsKey(key))
            stored.insert(key, defaults.storedObjectForKey(key));
    }
    _storedDefaults = stored;
}

void TREditItemWindowController::restoreItemDefaults()
{
    if (!_storedDefaults)
        return;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const QString& key : defaults.storedKeys()) {
        if (isItemDefaultsKey(key) && !_storedDefaults->contains(key))
            defaults.removeObjectForKey(key);
    }
    for (auto it = _storedDefaults->begin(); it != _storedDefaults->end(); ++it) {
        if (defaults.storedObjectForKey(it.key()) != it.value())
            defaults.setObject(it.key(), it.value());
    }
    _storedDefaults.reset();
}

// ---- Reading, applying, reacting

void TREditItemWindowController::getSettingsFromItem(TRLabelItem& item)
{
    if (isSerialKind())
        getSerialSettings(item);
    if (isTextKind())
        getTextSettings(item);
    else if (_nibName == QLatin1String("TRBarcodeItem"))
        getBarcodeSettings(item);
    else if (_nibName == QLatin1String("TRFrameItem"))
        getFrameSettings(item);
    else if (_nibName == QLatin1String("TRImageItem"))
        getImageSettings(item);
}

void TREditItemWindowController::applySettingsToItem(TRLabelItem& item)
{
    if (isTextKind())
        applyTextSettings(item);
    else if (_nibName == QLatin1String("TRBarcodeItem"))
        applyBarcodeSettings(item);
    else if (_nibName == QLatin1String("TRFrameItem"))
        applyFrameSettings(item);
    else if (_nibName == QLatin1String("TRImageItem"))
        applyImageSettings(item);
    if (isSerialKind())
        applySerialSettings(item);
}

void TREditItemWindowController::setEditsNewItem(bool isNew)
{
    _editsNewItem = isNew;
    if (isNew && _textView) {
        _textView->selectAll();
        _textView->setFocus(Qt::OtherFocusReason);
    }
}

void TREditItemWindowController::handleItemAction(QObject* sender)
{
    if (isTextKind()) {
        if (_text && _horizontalAlignment && _horizontalAlignment->checkedId() >= 0)
            _text->setAlignment(_horizontalAlignment->checkedId());
    } else if (_nibName == QLatin1String("TRBarcodeItem")) {
        barcodeAction(sender);
    } else if (_nibName == QLatin1String("TRImageItem")) {
        imageAction(sender);
    }
    if (isSerialKind()) {
        if (_serializationSetup && _serialization)
            _serializationSetup->setEnabled(_serialization->isChecked());
        if (_serializationNumDigits && _serializationZeroPadding)
            _serializationNumDigits->setEnabled(_serializationZeroPadding->isChecked());
    }
    if (!_labelItemCopy)
        return;
    applySettingsToItem(*_labelItemCopy);
    redrawCopy();
}

void TREditItemWindowController::redrawCopy()
{
    if (_customView && _labelItemCopy)
        _customView->invalidateLabelItem(_labelItemCopy.get());
}

void TREditItemWindowController::controlTextDidChange(QObject* field)
{
    if (field == _scalingFactor)
        updateOKForPercent();
    if (_serialOKButton && (field == _serializationStart || field == _serializationIncrement || field == _serializationNumDigits)) {
        int start = 0, increment = 0, digits = 0;
        const bool valid = wholeNumberFromText(_serializationStart->text(), &start)
                           && wholeNumberFromText(_serializationIncrement->text(), &increment)
                           && wholeNumberFromText(_serializationNumDigits->text(), &digits) && digits >= 0 && digits <= 1000;
        _serialOKButton->setEnabled(valid);
    }
    handleItemAction(field);
}

// ---- Serial numbers

void TREditItemWindowController::getSerialSettings(TRLabelItem& item)
{
    auto* text = dynamic_cast<TRTextItem*>(&item);
    if (!text)
        return;
    if (_serialization)
        _serialization->setChecked(text->isSerialized());
    if (_serializationString && !text->serializationToken().isEmpty())
        _serializationString->setText(text->serializationToken());
    if (_serializationStart)
        _serializationStart->setText(QString::number(text->serializationStart()));
    if (_serializationIncrement)
        _serializationIncrement->setText(QString::number(text->serializationIncrement()));
    if (_serializationZeroPadding)
        _serializationZeroPadding->setChecked(text->serializationZeroPads());
    if (_serializationNumDigits)
        _serializationNumDigits->setText(QString::number(text->serializationDigitCount()));
    if (_serialOKButton)
        _serialOKButton->setEnabled(true);
}

void TREditItemWindowController::applySerialSettings(TRLabelItem& item)
{
    auto* text = dynamic_cast<TRTextItem*>(&item);
    if (!text || !_serialization)
        return;
    text->setIsSerialized(_serialization->isChecked());
    if (!text->isSerialized())
        return; // numbering off keeps its settings for later
    int number = 0;
    if (_serializationString)
        text->setSerializationToken(_serializationString->text());
    // A field that holds no whole number leaves its value as it was.
    if (_serializationStart && wholeNumberFromText(_serializationStart->text(), &number))
        text->setSerializationStart(number);
    if (_serializationIncrement && wholeNumberFromText(_serializationIncrement->text(), &number))
        text->setSerializationIncrement(number);
    if (_serializationZeroPadding)
        text->setSerializationZeroPads(_serializationZeroPadding->isChecked());
    if (_serializationNumDigits && wholeNumberFromText(_serializationNumDigits->text(), &number) && number >= 0
        && number <= 1000)
        text->setSerializationDigitCount(number);
}

// ---- Sub-sheets and finishing

void TREditItemWindowController::setUpSerialization()
{
    beginSubSheet(_serializationWindow);
}

void TREditItemWindowController::setUpBarcodeOptions()
{
    beginSubSheet(_barcodeOptionsWindow);
}

void TREditItemWindowController::beginSubSheet(QDialog* sheet)
{
    if (!sheet || !_labelItemCopy)
        return;
    // What the copy holds now comes back if the sub-sheet is cancelled.
    _subSheetSnapshot = copyItem(*_labelItemCopy);
    sheet->open();
}

void TREditItemWindowController::endSubSheet(QDialog* sheet, int code)
{
    const bool ok = code != 0;
    if (ok) {
        applySettingsToItem(*_labelItemCopy);
        redrawCopy();
    } else if (_subSheetSnapshot) {
        // What the fields put on the copy while the sub-sheet showed goes back.
        if (auto* before = dynamic_cast<TRTextItem*>(_subSheetSnapshot.get())) {
            auto* copy = static_cast<TRTextItem*>(_labelItemCopy.get());
            if (sheet == _serializationWindow) {
                copy->setIsSerialized(before->isSerialized());
                copy->setSerializationToken(before->serializationToken());
                copy->setSerializationStart(before->serializationStart());
                copy->setSerializationIncrement(before->serializationIncrement());
                copy->setSerializationZeroPads(before->serializationZeroPads());
                copy->setSerializationDigitCount(before->serializationDigitCount());
            }
            if (auto* barcode = dynamic_cast<TRBarcodeItem*>(before); barcode && sheet == _barcodeOptionsWindow) {
                auto* copyBarcode = static_cast<TRBarcodeItem*>(copy);
                copyBarcode->setBarWidthRatio(barcode->barWidthRatio());
                copyBarcode->setBarWidthMinimum(barcode->barWidthMinimum());
            }
        }
        getSettingsFromItem(*_labelItemCopy);
        redrawCopy();
    }
    _subSheetSnapshot.reset();
    sheet->done(code);
}

void TREditItemWindowController::dialogFinished(QObject* sender)
{
    auto* control = qobject_cast<QWidget*>(sender);
    if (!control || !_window)
        return;
    const int code = controlTag(sender);
    auto* sheet = qobject_cast<QDialog*>(control->window());
    if (!sheet || !sheet->isVisible())
        return;
    if (sheet != _window) {
        if (_labelItemCopy)
            endSubSheet(sheet, code);
        return;
    }
    if (code != 0 && _labelItem && _labelItem->className() == _nibName) {
        // A new item is not on the label yet: its settings are part of its creation.
        fnd::UndoManager* undo = _editsNewItem ? _labelItem->undoManager() : nullptr;
        fnd::UndoRegistrationPause pause(undo);
        applySettingsToItem(*_labelItem);
    }
    _finished = code != 0;
    if (!_finished)
        restoreItemDefaults();
    _storedDefaults.reset();
    _window->done(code);
    if (std::function<void(int)> didEnd = std::exchange(_didEnd, {}))
        didEnd(code);
}
