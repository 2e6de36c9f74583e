/*
 * Runs one inspector sheet from the choice of a controller for the item's class to the end of the
 * edit. setLabelItemBeingEdited saves the item defaults, makes a copy through an archive and shows
 * it in the preview. From then on control signals go through handleItemAction to the copy, while
 * dialogFinished applies the controls to the item itself after a nonzero code. The saved defaults
 * are shared state: Cancel, or destruction before an end, writes them back, and OK drops them.
 * windowDidLoad has to run before setLabelItemBeingEdited for the copy to appear in a preview.
 */
#include "TREditItemWindowController.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TREditItemBarcode.h"
#include "TREditItemFrameImage.h"
#include "TREditItemText.h"
#include "TRLabelItem.h"
#include "TRLabelView.h"
#include "TRSheetControls.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <map>

namespace {

template <class Controller>
std::unique_ptr<TREditItemWindowController> make()
{
    return std::make_unique<Controller>();
}

using ControllerMaker = std::unique_ptr<TREditItemWindowController> (*)();

// One class name serves three lookups: it picks the controller, answers hasLayout and is the
// prefix that marks a defaults key as an item's. A class left out here loses all three.
const std::map<QString, ControllerMaker>& kinds()
{
    static const std::map<QString, ControllerMaker> table = {
        {QStringLiteral("TRTextItem"), &make<TREditTextItemController>},
        {QStringLiteral("TRReturnAddressItem"), &make<TREditReturnAddressItemController>},
        {QStringLiteral("TRAddressItem"), &make<TREditAddressItemController>},
        {QStringLiteral("TRBarcodeItem"), &make<TREditBarcodeItemController>},
        {QStringLiteral("TRFrameItem"), &make<TREditFrameItemController>},
        {QStringLiteral("TRImageItem"), &make<TREditImageItemController>},
    };
    return table;
}

// The keys of per-class item defaults start with the class names.
bool isItemDefaultsKey(const QString& key)
{
    const auto& table = kinds();
    return std::any_of(table.begin(), table.end(), [&key](const auto& kind) { return key.startsWith(kind.first); });
}

// Escape and the close box end a sheet as its Cancel button does.
class TRInspectorDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Empty until connectSheetButtons sets it; before that, reject closes the dialog in the plain
    // Qt way.
    std::function<void()> cancel;
    void reject() override
    {
        if (cancel)
            cancel();
        else
            QDialog::reject();
    }
};

} // namespace

// ---- Loading

std::unique_ptr<TREditItemWindowController> TREditItemWindowController::controllerForClass(const QString& className)
{
    const auto kind = kinds().find(className);
    return kind == kinds().end() ? nullptr : kind->second();
}

bool TREditItemWindowController::hasLayout(const QString& windowNibName)
{
    return kinds().count(windowNibName) != 0;
}

TREditItemWindowController::TREditItemWindowController(const QString& windowNibName)
    : _nibName(windowNibName)
    , _window(new TRInspectorDialog)
{
}

// An edit dropped without OK or Cancel still puts the defaults back. Once dialogFinished has ended
// the inspector, _storedDefaults is empty and nothing is restored here.
TREditItemWindowController::~TREditItemWindowController()
{
    if (!_finished && _storedDefaults)
        restoreItemDefaults();
    deleteWindow();
}

void TREditItemWindowController::deleteWindow()
{
    if (!_window)
        return;
    // Children can emit signals while they are being destroyed, and the lambdas connected with
    // this as context would then run on a controller that is going away. The delete below also
    // clears the QPointer, so a second call returns at once.
    for (QObject* child : _window->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    delete _window.data();
}

void TREditItemWindowController::windowDidLoad(TRLabelView* preview, QPushButton* okButton, QPushButton* cancelButton)
{
    _customView = preview;
    _okButton = okButton;
    takeButtonTags(_window);
    connectSheetButtons(_window, okButton, cancelButton);
}

// connectSheetButtons casts its sheet to TRInspectorDialog without a check, so a sub-sheet has to
// be of this type.
QDialog* TREditItemWindowController::makeSubSheet()
{
    return new TRInspectorDialog(_window, Qt::Sheet);
}

void TREditItemWindowController::connectSheetButtons(QDialog* sheet, QPushButton* ok, QPushButton* cancel)
{
    takeButtonTags(sheet);
    for (QPushButton* button : {ok, cancel})
        connect(button, &QPushButton::clicked, this, [this, button] { dialogFinished(button); });
    // Escape passes the Cancel button itself as the sender, so dialogFinished reads the same tag
    // as for a click.
    static_cast<TRInspectorDialog*>(sheet)->cancel = [this, cancel] { dialogFinished(cancel); };
}

// These signals report what the user does, not calls such as setText or setCurrentIndex, so
// filling the controls that way does not write back to the copy. Objects of other types get no
// connection.
void TREditItemWindowController::watch(std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls) {
        if (auto* group = qobject_cast<QButtonGroup*>(control))
            connect(group, &QButtonGroup::idClicked, this, [this, group] { handleItemAction(group); });
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::clicked, this, [this, button] { handleItemAction(button); });
        else if (auto* menu = qobject_cast<QComboBox*>(control))
            connect(menu, &QComboBox::activated, this, [this, menu] { handleItemAction(menu); });
        else if (auto* field = qobject_cast<QLineEdit*>(control))
            connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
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
    // A copy that comes back as another class is refused, since the controller was chosen for the
    // item's own class.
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
    getSettingsFromItem(*_labelItem);
    if (_customView) {
        const fnd::Rect b = _labelItem->bounds();
        const float fw = float(_customView->width());
        const float fh = float(_customView->height());
        // The copy fills the preview; a side of length 0 leaves the other to decide.
        float s = 1.0f;
        // The smaller ratio keeps the preview's proportions while neither side exceeds the item's.
        // An item of 200 by 50 in a view of 400 by 200 gives min(0.25, 0.5) = 0.25, so the copy
        // gets bounds of 100 by 50. With both sides 0, s stays 1.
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
    _storedDefaults = fnd::UserDefaults::standard().storedValues(isItemDefaultsKey);
}

// Emptying the optional makes a second call do nothing, so defaults written after the restore are
// not overwritten.
void TREditItemWindowController::restoreItemDefaults()
{
    if (!_storedDefaults)
        return;
    fnd::UserDefaults::standard().restoreStoredValues(*_storedDefaults, isItemDefaultsKey);
    _storedDefaults.reset();
}

// ---- Reacting

void TREditItemWindowController::setEditsNewItem(bool isNew)
{
    // dialogFinished reads this flag to decide whether OK's changes stay out of the undo record.
    _editsNewItem = isNew;
    if (QTextEdit* text = textView(); isNew && text) {
        text->selectAll();
        text->setFocus(Qt::OtherFocusReason);
    }
}

void TREditItemWindowController::handleItemAction(QObject* sender)
{
    // The kind reacts first, so what it records in itemAction is in place when applySettingsToItem
    // runs. Before a copy exists, itemAction is all that happens.
    itemAction(sender);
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

// ---- Sub-sheets and finishing

void TREditItemWindowController::beginSubSheet(QDialog* sheet)
{
    if (!sheet || !_labelItemCopy)
        return;
    // What the copy holds now comes back if the sub-sheet is cancelled.
    _subSheetSnapshot = copyItem(*_labelItemCopy);
    sheet->open();
}

// OK of a sub-sheet changes the copy only; the item waits for the inspector's own OK. On Cancel
// the copy is reverted before the controls are read from it, or they would show the abandoned
// values.
void TREditItemWindowController::endSubSheet(QDialog* sheet, int code)
{
    const bool ok = code != 0;
    if (ok) {
        applySettingsToItem(*_labelItemCopy);
        redrawCopy();
    } else if (_subSheetSnapshot) {
        // What the fields put on the copy while the sub-sheet showed goes back.
        revertSubSheet(sheet, *_labelItemCopy, *_subSheetSnapshot);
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
    // done hides the sheet, so a late click or Escape on one that has already ended is ignored.
    if (!sheet || !sheet->isVisible())
        return;
    // Ending a sub-sheet leaves the inspector open, with the saved defaults and _didEnd untouched.
    if (sheet != _window) {
        if (_labelItemCopy)
            endSubSheet(sheet, code);
        return;
    }
    if (code != 0 && _labelItem && _labelItem->className() == _nibName) {
        // A new item is not on the label yet: its settings are part of its creation.
        fnd::UndoManager* undo = _editsNewItem ? _labelItem->undoManager() : nullptr;
        // The pause lasts to the end of this block, so it covers the whole apply. For an item
        // already on the label the pointer is null, and its undo manager is not handed over.
        fnd::UndoRegistrationPause pause(undo);
        applySettingsToItem(*_labelItem);
    }
    _finished = code != 0;
    if (!_finished)
        restoreItemDefaults();
    // After OK this drops the saved values, so the defaults the item's setters wrote remain and
    // the destructor has nothing to put back.
    _storedDefaults.reset();
    _window->done(code);
    // The callback is moved out of the member first, so it runs at most once and does not depend
    // on the member while it runs. No member is used after it.
    if (std::function<void(int)> didEnd = std::exchange(_didEnd, {}))
        didEnd(code);
}
