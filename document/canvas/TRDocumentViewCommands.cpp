// The canvas's item commands: create and edit through the inspector, delete,
// cut, copy, paste with its cascade, z-order, alignment and size, the text
// commands passed to the selection, drags into the canvas, zoom, lock and
// menu validation.
#include "TRDocumentView.h"

#include "TRCommandNames.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRAddressItem.h"
#include "TRBarcodeItem.h"
#include "TRDocument.h"
#include "TRFrameItem.h"
#include "TRImageItem.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"
#include "TRTextItem.h"
#include "UndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// One command, one undo step with its name.
class UndoStep {
public:
    // Closes whatever the automatic group has gathered first, so the step holds just this
    // command's changes. With a null manager both ends do nothing, and the command still runs.
    UndoStep(fnd::UndoManager* undo, QString name) : _undo(undo), _name(std::move(name))
    {
        if (_undo) {
            _undo->endAutomaticGroup();
            _undo->beginUndoGrouping();
        }
    }
    // Runs on every way out of the command's scope. The name is set while the group is still open.
    // In nested steps the outer destructor runs last, so a cut that also runs deleteSelection()
    // names its step "Cut" after the inner "Delete".
    ~UndoStep()
    {
        if (_undo) {
            _undo->setActionName(_name);
            _undo->endUndoGrouping();
        }
    }
    // A copy would close the same group a second time.
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    // Borrowed from the document and may be null; it must outlive the step.
    fnd::UndoManager* _undo;
    QString _name;
};

using ItemFactory = std::shared_ptr<TRLabelItem> (*)(const fnd::Rect&);

// Gives each item constructor the same function signature, so the table below can hold plain
// function pointers.
template <class T>
std::shared_ptr<TRLabelItem> makeItem(const fnd::Rect& bounds)
{
    return std::make_shared<T>(bounds);
}

// The class names are also the keys of the "GraphicClassNames" table, whose
// entries are the names users read ("Create Frame").
ItemFactory itemFactory(const QString& className)
{
    // Built once, on the first call. QT_TRANSLATE_NOOP merely marks the literal for translation
    // and leaves it unchanged, so the keys stay the plain class names.
    static const std::map<QString, ItemFactory> factories = {
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRTextItem")), &makeItem<TRTextItem>},
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRReturnAddressItem")), &makeItem<TRReturnAddressItem>},
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRBarcodeItem")), &makeItem<TRBarcodeItem>},
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRAddressItem")), &makeItem<TRAddressItem>},
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRFrameItem")), &makeItem<TRFrameItem>},
        {QStringLiteral(QT_TRANSLATE_NOOP("GraphicClassNames", "TRImageItem")), &makeItem<TRImageItem>},
    };
    auto it = factories.find(className);
    // Null tells newItem() that the class is unknown.
    return it == factories.end() ? nullptr : it->second;
}

QString graphicClassName(const TRLabelItem& item)
{
    return fnd::localizedString("GraphicClassNames", item.className());
}

// Double-precision centre rounded to a float, as the comparison expects.
float horizontalCenter(const fnd::Rect& r) { return float(double(r.origin.x) + double(r.size.width) * 0.5); }
// Adding and halving in double leaves one rounding, at the end: y 10 with height 5 gives 12.5.
float verticalCenter(const fnd::Rect& r) { return float(double(r.origin.y) + double(r.size.height) * 0.5); }

} // namespace

// ---- Creating and editing

bool TRDocumentView::newItem(const QString& className)
{
    // Checked before endEditing(), so an unknown class leaves an edit in progress alone.
    ItemFactory factory = itemFactory(className);
    if (!factory || !_document)
        return false;
    // A provisional size: the callback replaces it with the natural size once the sheet is
    // accepted.
    std::shared_ptr<TRLabelItem> item = factory(fnd::makeRect(0, 0, 100, 100));
    endEditing();
    item->setDocument(_document);
    TRItemInspector* inspector = TRItemInspector::shared();
    // Having no inspector also answers false, but editing has already ended by then.
    if (!inspector)
        return false;
    // The sheet may end after the canvas has been destroyed, so the callback tests this guarded
    // pointer first. The callback's own shared pointer keeps the item alive while nothing else
    // owns it.
    QPointer<TRDocumentView> self(this);
    inspector->beginSheet(window(), item, true, [self, item](int returnCode) {
        if (!self)
            return;
        // Done before the return code is looked at, so cancelling the sheet gives the focus back
        // too.
        self->focusOnceTheSheetHasGone();
        if (returnCode == 0 || !self->_document)
            return; // a cancelled item goes with the sheet
        // Shaping an item not yet on the label is no undo step of its own.
        fnd::UndoManager& undo = self->_document->undoManager();
        // Must be matched by the enable call below; an early return added between the two would
        // leave undo switched off for the document.
        undo.disableUndoRegistration();
        item->makeNaturalSize();
        fnd::Rect b = item->bounds();
        fnd::Rect u = self->_document->documentUsableBounds();
        // Cuts the size to what is left right of and below the item's origin: with a usable width
        // of 200 and an origin at 150, a width of 100 becomes 50. The origin itself is not moved.
        b.size.width = std::min(u.size.width - b.origin.x, b.size.width);
        b.size.height = std::min(u.size.height - b.origin.y, b.size.height);
        item->setBounds(b);
        undo.enableUndoRegistration();
        self->_document->setItemsLocked(false); // the new item can be moved at once
        // If the button was checked, this fires toggled and changeLockMode() sets the same
        // unlocked state again, which agrees with the line above. The document is unlocked
        // directly because there may be no button.
        if (self->_lockFieldsButton)
            self->_lockFieldsButton->setChecked(false);
        // Registration is on again here, so the insertion becomes the single "Create" step.
        self->addLabelItem(item);
    });
    // Means that the sheet was begun, not that an item was made; a cancelled sheet has answered
    // true as well.
    return true;
}

// Inserts at index 0, the front, and leaves the new item as the whole selection. A null item or a
// missing document changes nothing and opens no undo step.
void TRDocumentView::addLabelItem(const std::shared_ptr<TRLabelItem>& item)
{
    if (!_document || !item)
        return;
    UndoStep step(undo(),
                  fnd::localizedString("UndoStrings", "Create %@").replace(QStringLiteral("%@"), graphicClassName(*item)));
    clearSelection();
    _document->insertLabelItem(item, 0);
    selectLabelItem(item);
}

// Each item goes through its own "Create" step, and each call clears the selection, so just the
// last item ends up selected. As each goes in at index 0, the list A, B ends with B in front of A.
void TRDocumentView::addLabelItems(const TRLabelItemList& items)
{
    for (const auto& item : items)
        addLabelItem(item);
}

// Takes the item selected first, not the frontmost one. Menu validation offers the command for
// exactly one selected item.
void TRDocumentView::editItem()
{
    if (_selectedLabelItems.empty())
        return;
    endEditing();
    openInspector(_selectedLabelItems.front());
}

// ---- Removing, copying, pasting

void TRDocumentView::deleteSelection()
{
    if (_selectedLabelItems.empty() || !_document)
        return;
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Delete"));
    // A copy, so that changes to the selection during removal cannot disturb the loop. Its shared
    // pointers also keep the items alive until the loop is done.
    TRLabelItemList doomed = _selectedLabelItems;
    for (const auto& item : doomed)
        _document->removeLabelItem(item.get());
}

void TRDocumentView::cut()
{
    if (_selectedLabelItems.empty())
        return;
    // Opened around both calls so that the removal falls inside the "Cut" step.
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Cut"));
    // Items that did not reach the clipboard stay on the label.
    if (copy())
        deleteSelection();
}

// Writes the selection in document order rather than selection order, so that pasting can rebuild
// the same stacking. The clipboard and the cascade are changed only after the data has been made;
// a failure leaves both as they were and makes cut() keep the items.
bool TRDocumentView::copy()
{
    if (_selectedLabelItems.empty() || !_document)
        return false;
    QString error;
    QByteArray data = _document->dataFromLabelItems(orderedSelectedLabelItems(), &error);
    // Empty data is the sign of failure; the error text only supplies the details of the
    // notification.
    if (data.isEmpty()) {
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification, fnd::localizedString("Localizable", "The items could not be copied."),
            {{QStringLiteral("Details"), error}});
        return false;
    }
    auto* mime = new QMimeData;
    mime->setData(TRLabelDocumentPboardType, data);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    // Read after the clipboard was set, so this copy's own change counts as already seen and
    // paste() does not restart the cascade.
    _pasteboardChangeCount = TRGeneralPasteboardChangeCount();
    // The originals still lie at the copied positions, so the first paste is moved one step, 10
    // points right and down by default.
    _pasteCascadeNumber = 1;
    resetCascadeDelta();
    return true;
}

void TRDocumentView::paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!_document || !mime || !mime->hasFormat(TRLabelDocumentPboardType))
        return;
    // The clipboard is outside input: the document's archive reader checks
    // classes, kinds and sizes, and bad data pastes nothing.
    QString error;
    // Decoded before the undo step is opened, so bad data leaves no step behind.
    TRLabelItemList items = _document->labelItemsFromData(mime->data(TRLabelDocumentPboardType), &error);
    if (!error.isEmpty()) {
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification, fnd::localizedString("Localizable", "The clipboard's items could not be pasted."),
            {{QStringLiteral("Details"), error}});
        return;
    }
    const int changeCount = TRGeneralPasteboardChangeCount();
    // Other content has arrived since the last copy or paste. The cascade restarts at 0, so the
    // first paste lands at the stored positions and the second is one step away.
    if (changeCount != _pasteboardChangeCount) {
        _pasteboardChangeCount = changeCount;
        _pasteCascadeNumber = 0;
        resetCascadeDelta();
    }
    if (items.empty())
        return;
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Paste"));
    const fnd::Point d = _pasteCascadeDelta; // the selection changes below reset it
    clearSelection();
    // Walks backwards because each insertion goes to index 0: for A, B the loop inserts B and then
    // A, which leaves A in front as in the data. The items are moved before they join the label.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (_pasteCascadeNumber > 0)
            (*it)->moveBy({_pasteCascadeNumber * d.x, _pasteCascadeNumber * d.y});
        _document->insertLabelItem(*it, 0);
        selectLabelItem(*it);
    }
    // The next paste of the same content goes one step further: with a delta of 10, number 1 moves
    // by 10 and number 2 by 20.
    ++_pasteCascadeNumber;
    // Puts back the delta in use before the selection changes, so that the cascade keeps its
    // direction and distance.
    _pasteCascadeDelta = d;
}

// ---- Order

void TRDocumentView::bringToFront()
{
    // Goes by document order, so that the order in which items were clicked has no effect on the
    // stacking.
    TRLabelItemList ordered = orderedSelectedLabelItems();
    if (ordered.empty() || !_document)
        return;
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Bring To Front"));
    // Back to front, so that the selected items keep their order among themselves: for A in front
    // of B, B moves to index 0 first and A then goes before it.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        _document->moveLabelItem(*it, 0);
}

void TRDocumentView::sendToBack()
{
    TRLabelItemList ordered = orderedSelectedLabelItems();
    if (ordered.empty() || !_document)
        return;
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Send To Back"));
    // The index just past the last item. Moving items does not change how many there are, so one
    // reading serves the whole loop.
    const int count = int(_document->labelItems().size());
    // Front to back here, the reverse of bringToFront(): A goes to the end, then B goes behind it,
    // so A stays in front of B.
    for (const auto& item : ordered)
        _document->moveLabelItem(item, count);
}

// ---- Alignment and size

void TRDocumentView::alignSelection(const QString& actionName, float (*compared)(const fnd::Rect&),
                                    fnd::Rect (*aligned)(const fnd::Rect&, const fnd::Rect&))
{
    // Shared by the alignment and same-size commands. The item selected first is the reference and
    // keeps its bounds; compared picks the value to match and aligned builds the new rectangle for
    // another item. With fewer than two items there is nothing to match and no undo step is
    // opened.
    if (_selectedLabelItems.size() < 2)
        return;
    UndoStep step(undo(), actionName);
    const fnd::Rect reference = _selectedLabelItems.front()->bounds();
    // A separate list, so the loop does not depend on the selection staying unchanged while bounds
    // are set.
    TRLabelItemList others(_selectedLabelItems.begin() + 1, _selectedLabelItems.end());
    for (const auto& item : others) {
        const fnd::Rect b = item->bounds();
        // Items that already match are left alone and so add no change to the undo step. The
        // comparison is exact, without a tolerance.
        if (compared(b) != compared(reference))
            item->setBounds(aligned(b, reference));
    }
}

void TRDocumentView::alignLeftEdges()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Left Edges"),
                   [](const fnd::Rect& r) { return r.origin.x; },
                   [](const fnd::Rect& b, const fnd::Rect& r) { return fnd::makeRect(r.origin.x, b.origin.y, b.size.width, b.size.height); });
}

void TRDocumentView::alignRightEdges()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Right Edges"),
                   [](const fnd::Rect& r) { return r.origin.x + r.size.width; },
                   [](const fnd::Rect& b, const fnd::Rect& r) {
                       // The width stays and x is worked back from the shared edge: a reference at
                       // x 10 with width 50 ends at 60, so an item 20 wide moves to x 40.
                       return fnd::makeRect((r.origin.x + r.size.width) - b.size.width, b.origin.y, b.size.width, b.size.height);
                   });
}

void TRDocumentView::alignTopEdges()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Top Edges"),
                   [](const fnd::Rect& r) { return r.origin.y; },
                   [](const fnd::Rect& b, const fnd::Rect& r) { return fnd::makeRect(b.origin.x, r.origin.y, b.size.width, b.size.height); });
}

void TRDocumentView::alignBottomEdges()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Bottom Edges"),
                   [](const fnd::Rect& r) { return r.origin.y + r.size.height; },
                   [](const fnd::Rect& b, const fnd::Rect& r) {
                       // As y grows downwards, the bottom edge is y plus height: a reference at y
                       // 20 with height 30 ends at 50, so an item 10 high moves to y 40.
                       return fnd::makeRect(b.origin.x, (r.origin.y + r.size.height) - b.size.height, b.size.width, b.size.height);
                   });
}

void TRDocumentView::alignHorizontalCenters()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Horizontal Centers"), &horizontalCenter,
                   [](const fnd::Rect& b, const fnd::Rect& r) {
                       // Half the item's own width is taken off the reference's centre: for x 10
                       // and width 50 the centre is 35, so an item 20 wide moves to x 25.
                       return fnd::makeRect(float(double(horizontalCenter(r)) - double(b.size.width) * 0.5), b.origin.y, b.size.width, b.size.height);
                   });
}

void TRDocumentView::alignVerticalCenters()
{
    alignSelection(fnd::localizedString("UndoStrings", "Align Vertical Centers"), &verticalCenter,
                   [](const fnd::Rect& b, const fnd::Rect& r) {
                       return fnd::makeRect(b.origin.x, float(double(verticalCenter(r)) - double(b.size.height) * 0.5), b.size.width, b.size.height);
                   });
}

// The origin stays, so the item grows or shrinks at its right edge.
void TRDocumentView::makeSameWidth()
{
    alignSelection(fnd::localizedString("UndoStrings", "Make Same Width"),
                   [](const fnd::Rect& r) { return r.size.width; },
                   [](const fnd::Rect& b, const fnd::Rect& r) { return fnd::makeRect(b.origin.x, b.origin.y, r.size.width, b.size.height); });
}

// The top edge stays, so the change in height shows at the bottom edge.
void TRDocumentView::makeSameHeight()
{
    alignSelection(fnd::localizedString("UndoStrings", "Make Same Height"),
                   [](const fnd::Rect& r) { return r.size.height; },
                   [](const fnd::Rect& b, const fnd::Rect& r) { return fnd::makeRect(b.origin.x, b.origin.y, b.size.width, r.size.height); });
}

// Every selected item is asked, whatever its kind, within one undo step. Validation needs just one
// item with a natural size to enable the command.
void TRDocumentView::makeNaturalSize()
{
    if (_selectedLabelItems.empty())
        return;
    UndoStep step(undo(), fnd::localizedString("UndoStrings", "Make Natural Size"));
    TRLabelItemList items = _selectedLabelItems;
    for (const auto& item : items)
        item->makeNaturalSize();
}

// ---- Text commands

template <class F>
void TRDocumentView::performOnTextItems(F f)
{
    // While a text is edited in place its editor takes the command, once.
    TRTextEditorService* editor = TRTextEditorService::shared();
    // Needs both an edited text item and a shared editor in use; otherwise the command goes to the
    // selected text items and skips other kinds. The return matters when the edited item is also
    // selected, since it would receive the command twice. No undo step is opened here.
    if (auto* edited = dynamic_cast<TRTextItem*>(_editingLabelItem.get()); edited && editor && editor->sharedEditorInUse()) {
        f(*edited);
        return;
    }
    TRLabelItemList items = _selectedLabelItems;
    for (const auto& item : items)
        if (auto* text = dynamic_cast<TRTextItem*>(item.get()))
            f(*text);
}

// This and the commands down to alignBottom() place text within its item; the ones named after
// edges and centres move whole items.
void TRDocumentView::alignLeft() { performOnTextItems([](TRTextItem& t) { t.alignLeft(); }); }
void TRDocumentView::alignCenter() { performOnTextItems([](TRTextItem& t) { t.alignCenter(); }); }
void TRDocumentView::alignRight() { performOnTextItems([](TRTextItem& t) { t.alignRight(); }); }
void TRDocumentView::alignTop() { performOnTextItems([](TRTextItem& t) { t.alignTop(); }); }
void TRDocumentView::alignMiddle() { performOnTextItems([](TRTextItem& t) { t.alignMiddle(); }); }
void TRDocumentView::alignBottom() { performOnTextItems([](TRTextItem& t) { t.alignBottom(); }); }
void TRDocumentView::underline() { performOnTextItems([](TRTextItem& t) { t.underline(); }); }

void TRDocumentView::addFontTrait(int trait, bool checked)
{
    performOnTextItems([trait, checked](TRTextItem& t) { t.addFontTrait(trait, checked); });
}

void TRDocumentView::changeFont(const std::function<QFont(const QFont&)>& convert)
{
    // Capturing by reference is enough because the function runs on the items before
    // performOnTextItems() returns.
    performOnTextItems([&convert](TRTextItem& t) { t.changeFont(convert); });
}

void TRDocumentView::changeAttributes()
{
    QPointer<TRDocumentView> self(this);
    // Holds the canvas through a guarded pointer: if the conversion runs when the canvas is gone,
    // the attributes come back unchanged.
    auto convert = [self](const TextAttributes& attributes) { return self ? self->convertAttributes(attributes) : attributes; };
    performOnTextItems([&convert](TRTextItem& t) { t.changeAttributes(convert); });
}

// Looks at the first selected item alone. If a barcode was selected before a text item, the result
// is null even though a text item is in the selection.
TRTextItem* TRDocumentView::firstSelectedEditableTextItem() const
{
    if (_selectedLabelItems.empty())
        return nullptr;
    auto* text = dynamic_cast<TRTextItem*>(_selectedLabelItems.front().get());
    return text && text->isEditable() ? text : nullptr;
}

// ---- Menu validation

bool TRDocumentView::validateMenuItem(const QString& command, QAction* item, int tag) const
{
    using namespace TRCommand;
    static const QStringList anySelected = {Delete, BringToFront, SendToBack, Cut, Copy};
    static const QStringList twoSelected = {AlignLeftEdges,         AlignRightEdges,      AlignTopEdges, AlignBottomEdges,
                                            AlignHorizontalCenters, AlignVerticalCenters, MakeSameWidth, MakeSameHeight};
    static const QStringList textCommands = {AlignLeft, AlignCenter, AlignRight, AlignTop, AlignMiddle, AlignBottom, ChangeFont};
    const size_t count = _selectedLabelItems.size();
    if (command == MakeNaturalSize)
        return std::any_of(_selectedLabelItems.begin(), _selectedLabelItems.end(), [](const auto& i) { return i->hasNaturalSize(); });
    if (anySelected.contains(command))
        return count >= 1;
    if (command == EditItem)
        return count == 1;
    if (twoSelected.contains(command))
        return count >= 2;
    // One text item anywhere in the selection is enough, matching performOnTextItems(), which
    // skips the others.
    if (textCommands.contains(command))
        return std::any_of(_selectedLabelItems.begin(), _selectedLabelItems.end(),
                           [](const auto& i) { return dynamic_cast<TRTextItem*>(i.get()) != nullptr; });
    if (command == Underline) {
        TRTextItem* text = firstSelectedEditableTextItem();
        if (text && item)
            item->setChecked(text->isUnderlined());
        return text != nullptr;
    }
    if (command == AddFontTrait) {
        TRTextItem* text = firstSelectedEditableTextItem();
        if (!text)
            return false;
        // A text item may report no font; the application's default font then stands in.
        const QFont font = text->font().value_or(QFont());
        // A trait that is already on stays enabled without a look at the font's faces, so that it
        // can be switched off again.
        if (fontTraits(font) & tag) {
            if (item)
                item->setChecked(true);
            return true;
        }
        if (item)
            item->setChecked(false);
        // Enabled only when the family has a face with the trait.
        const QString family = font.family();
        const QStringList styles = QFontDatabase::styles(family);
        const bool wantBold = tag & TRBoldFontMask, wantItalic = tag & TRItalicFontMask;
        // One face must have all the wanted traits: separate bold and italic faces do not satisfy
        // a tag that asks for both. Weights above bold count as bold.
        const bool hasFace = std::any_of(styles.begin(), styles.end(), [&](const QString& style) {
            const bool bold = QFontDatabase::weight(family, style) >= QFont::Bold;
            const bool italic = QFontDatabase::italic(family, style);
            return (!wantBold || bold) && (!wantItalic || italic);
        });
        // Qt reports a point size of -1 for a font sized in pixels, so such a font disables the
        // command.
        return hasFace && font.pointSizeF() > 0;
    }
    // Commands not handled above do not depend on the selection here and stay enabled.
    return true;
}

// ---- Drags

Qt::DropAction TRDocumentView::dragOperationForFormats(const QStringList& formats, fnd::Point point) const
{
    const bool colour = formats.contains(QStringLiteral("application/x-color"));
    const bool files = formats.contains(QStringLiteral("text/uri-list"));
    if (colour && labelItemUnderPoint(point))
        return Qt::LinkAction; // the generic operation
    if (!colour && files)
        return Qt::CopyAction;
    for (const QString& format : formats)
        if (format.startsWith(QStringLiteral("image/")))
            return Qt::CopyAction;
    return Qt::IgnoreAction;
}

void TRDocumentView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends move events only after the enter event was accepted, so entering gets the same
    // answer as moving.
    dragMoveEvent(event);
}

void TRDocumentView::dragMoveEvent(QDragMoveEvent* event)
{
    // Hit testing works in label points, so the widget position has to be converted out of the
    // zoom first.
    Qt::DropAction action = dragOperationForFormats(event->mimeData()->formats(), canvasPointFromWidget(event->position()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Set explicitly because the answer may differ from the action the source proposed.
    event->setDropAction(action);
    event->accept();
}

void TRDocumentView::dropEvent(QDropEvent* event)
{
    // No kind of drop changes the label: refuse it rather than tell the
    // source it was taken.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

// ---- Zoom and lock

void TRDocumentView::setZoomControls(QSlider* slider, QLineEdit* text)
{
    // Both are kept as guarded pointers, so the canvas can outlive its controls; either may be
    // null.
    _zoomSlider = slider;
    _zoomText = text;
    if (slider)
        connect(slider, &QSlider::valueChanged, this, [this] { scaleSliderChanged(); });
    if (text) {
        text->setReadOnly(false);
        // The field takes the focus by a click, not through the Tab key.
        text->setFocusPolicy(Qt::ClickFocus);
        connect(text, &QLineEdit::returnPressed, this, [this] { zoomTextEntered(); });
        // Left without Return: the field shows the zoom in force again.
        connect(text, &QLineEdit::editingFinished, this, [this] {
            if (_zoomText && _zoomSlider)
                _zoomText->setText(QString::number(_zoomSlider->value()));
        });
    }
}

void TRDocumentView::zoomTextEntered()
{
    if (!_zoomText || !_zoomSlider)
        return;
    bool isNumber = false;
    // Accepts "150" and "150%" alike.
    const double typed = _zoomText->text().trimmed().remove(QLatin1Char('%')).toDouble(&isNumber);
    // Qt also parses "inf" and "nan" as numbers, which must not reach the conversion to int.
    if (isNumber && std::isfinite(typed)) {
        // Clamped while still a double, so a huge number cannot overflow the int. The fraction is
        // dropped, not rounded: 149.9 becomes 149.
        const int z = int(std::trunc(std::clamp(typed, double(_zoomSlider->minimum()), double(_zoomSlider->maximum()))));
        if (z != _zoomSlider->value())
            _zoomSlider->setValue(z); // its change sets the zoom
    }
    // Written back in all cases, so rejected or clamped text gives way to the value in force.
    _zoomText->setText(QString::number(_zoomSlider->value()));
    _zoomText->selectAll();
}

// The one path from the slider to the canvas: the slider's value is the zoom in percent, and the
// field follows it. Typing a zoom and fitting to the window also come through here when there is a
// slider.
void TRDocumentView::scaleSliderChanged()
{
    if (!_zoomSlider)
        return;
    const int z = _zoomSlider->value();
    setScalePercent(float(z));
    if (_zoomText)
        _zoomText->setText(QString::number(z));
}

void TRDocumentView::fitToWindow()
{
    if (!_document)
        return;
    // The canvas's parent is the visible area of the scroll view.
    QWidget* clip = parentWidget();
    fnd::Size label = _document->documentSizeInPoints();
    // Written as "not greater than zero" so that a NaN size is turned away as well as zero and
    // negative ones, before the divisions.
    if (!clip || !(label.width > 0) || !(label.height > 0))
        return;
    // The smaller ratio is the one at which both directions fit.
    const double f = std::min(clip->width() / double(label.width), clip->height() / double(label.height));
    // Ninety percent of the exact fit, leaving a margin: a 600 by 400 area and a 300 by 100 label
    // give ratios 2 and 4, so the zoom is 180 and the label is 540 wide.
    const double value = 90.0 * f;
    if (_zoomSlider) {
        // With signals blocked, the slider does not call back; the explicit call below applies the
        // zoom exactly once, even if the slider already stood at that value and would have sent no
        // signal.
        const QSignalBlocker block(_zoomSlider.data());
        _zoomSlider->setValue(int(std::trunc(std::clamp(value, double(_zoomSlider->minimum()), double(_zoomSlider->maximum())))));
        scaleSliderChanged();
    } else {
        // Without a slider there is no range to clamp to.
        setScalePercent(float(std::trunc(value)));
    }
}

void TRDocumentView::setLockFieldsButton(QAbstractButton* button)
{
    _lockFieldsButton = button;
    if (button) {
        button->setCheckable(true);
        // Toggled fires for clicks and for setChecked() alike, so the document follows the button
        // however it changes.
        connect(button, &QAbstractButton::toggled, this, [this] { changeLockMode(); });
        // Lines the button up at once instead of waiting for the next scroll or resize.
        canvasBoundsDidChange();
    }
}

// The button is the source of the state here: checked means the items are locked.
void TRDocumentView::changeLockMode()
{
    if (_document && _lockFieldsButton)
        _document->setItemsLocked(_lockFieldsButton->isChecked());
}

void TRDocumentView::canvasBoundsDidChange()
{
    // Moving the button can set off events that lead back here; the flag stops that recursion.
    if (_aligningLockButton || !_lockFieldsButton || !_lockFieldsButton->parentWidget())
        return;
    QWidget* clip = parentWidget();
    // The canvas sits in the clip view and that sits in the scroll view; without both levels there
    // is no edge to line up with.
    QWidget* scrollView = clip ? clip->parentWidget() : nullptr;
    if (!scrollView)
        return;
    _aligningLockButton = true;
    QWidget* holder = _lockFieldsButton->parentWidget();
    // Goes through global coordinates because the button's parent need not be related to the
    // scroll view.
    const QPoint origin = holder->mapFromGlobal(scrollView->mapToGlobal(QPoint(0, 0)));
    // Asks for a repaint of the old place, so it must come before the move changes the geometry.
    holder->update(_lockFieldsButton->geometry());
    // Only x follows the scroll view; the button keeps its height in the parent.
    _lockFieldsButton->move(origin.x(), _lockFieldsButton->y());
    _aligningLockButton = false;
}
