// The table of the document window's menu commands, in menu order.
#include "TRWindowCommandTable.h"

#include "TRDocument.h"
#include "TRDocumentView.h"
#include "TRTextItem.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QHash>

namespace {

using Command = TRWindowController::Command;

// Wraps a canvas method in an ordinary function, so that its address fits the row's canvas
// pointer, which can carry no captured state. The method is fixed when the template is
// instantiated: onCanvas<&TRDocumentView::cut> is a function that calls cut on the view it is
// given. The action is dropped, so a command that reads its tag or class off the action, such as
// AddFontTrait or NewItem, needs a lambda of its own instead.
template <void (TRDocumentView::*perform)()> void onCanvas(TRDocumentView& view, QAction*) { (view.*perform)(); }

// The number an item of the table put into its action's data. Without an action, or with data that
// does not convert to a number, the answer is 0, so a row that tells its items apart by tag should
// not give 0 to one of them. Import uses 1 to 3.
int tagOf(const QAction* sender) { return sender ? sender->data().toInt() : 0; }

} // namespace

// The usual keys where the platform theme has none (Save As has none on a plain X11 desktop).
QKeySequence TRWindowController::Command::Keys::sequence() const
{
    // Built on the first call and kept for the rest of the run. It has an entry for each standard
    // key the command table uses; a new row with a standard key missing here would have no
    // shortcut wherever the theme has none either.
    static const QHash<int, QKeySequence> usual = {
        {QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {QKeySequence::Cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {QKeySequence::Paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {QKeySequence::Delete, QKeySequence(Qt::Key_Delete)},
        {QKeySequence::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {QKeySequence::Bold, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {QKeySequence::Italic, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {QKeySequence::Underline, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)},
    };
    // No standard key was given, so the combination decides. A default-made combination stands for
    // no keys at all and must become an empty sequence: turned into a QKeySequence directly it
    // would count as a shortcut, and addCommand would set it. Save As Template gives neither and
    // ends up empty, while Close gives Ctrl+W and gets just that.
    if (standard == QKeySequence::UnknownKey)
        return combination == QKeyCombination() ? QKeySequence() : QKeySequence(combination);
    // Made from a standard key, a sequence holds only the first binding the platform theme lists
    // for it; further bindings are not offered. The theme is asked here, so this needs the
    // application object to exist already.
    const QKeySequence keys(standard);
    // The theme wins, and the list above only fills its gaps: with no theme binding for
    // HelpContents the result is F1. A standard key in neither place gives an empty sequence,
    // which addCommand takes as no shortcut.
    return keys.isEmpty() ? usual.value(int(standard)) : keys;
}

// One table serves every window, so a row holds no window's state: its functions are handed the
// window or the canvas they work on. They are written inside this member function because that
// gives them the class's own access to members such as _document and _handlers.
const std::vector<TRWindowController::Command>& TRWindowController::commandTable()
{
    using namespace TRCommand;
    using W = TRWindowController;
    // The rows are built on the first call and stay constant, so pointers into the table remain
    // valid. Fields must be named in the order Command declares them, and one left out keeps its
    // default. The functions must capture nothing, or they would not convert to the plain
    // pointers. A row with windowPerforms needs windowValidates too, since without it
    // validateCommand never asks the window. Titles are only marked for translation here;
    // buildMenus looks them up.
    static const std::vector<Command> table = {
        // File
        {.name = NewDocument,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "New"), QKeySequence::New}},
            .windowValidates = [](const W&, QAction*) { return TRDocumentController::shared() != nullptr; },
            .windowPerforms = [](W&, QAction*) { TRDocumentController::shared()->newDocument(); }},
        {.name = OpenDocument,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Open..."), QKeySequence::Open}},
            .windowValidates = [](const W&, QAction*) { return TRDocumentController::shared() != nullptr; },
            .windowPerforms = [](W& w, QAction*) { w.openDocument(); }},
        // Closing the window asks about an edited document, then quits.
        {.name = PerformClose,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Close"), Qt::CTRL | Qt::Key_W}},
            .separatorBefore = true,
            .windowValidates = [](const W&, QAction*) { return true; },
            .windowPerforms = [](W& w, QAction*) { w.close(); }},
        {.name = SaveDocument,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Save"), QKeySequence::Save}},
            .windowValidates = [](const W& w, QAction*) { return w._document != nullptr; },
            .windowPerforms = [](W& w, QAction*) { w._document->saveDocument(); }},
        {.name = SaveDocumentAs,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Save As..."), QKeySequence::SaveAs}},
            .windowValidates = [](const W& w, QAction*) { return w._document != nullptr; },
            .windowPerforms = [](W& w, QAction*) { w._document->saveDocumentAs(); }},
        {.name = SaveDocumentTo,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Save As Template...")}},
            .windowValidates = [](const W& w, QAction*) { return w._document != nullptr; },
            .windowPerforms = [](W& w, QAction*) { w._document->saveDocumentTo(); }},
        {.name = EditDocument,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Label Setup..."), Qt::CTRL | Qt::Key_L}},
            .separatorBefore = true,
            .windowValidates = [](const W& w, QAction*) { return w._document && TRLabelSetupSheet::shared(); },
            .windowPerforms = [](W& w, QAction*) { w.editDocument(); }},
        // Page setup belongs to printing through the system: off while printing directly.
        {.name = RunPageLayout,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Page Setup..."), Qt::CTRL | Qt::SHIFT | Qt::Key_P}},
            .separatorBefore = true,
            .windowValidates =
                [](const W& w, QAction*) {
                    // Since this row has a windowValidates, validateCommand returns its answer and
                    // never gets to its own handler test, so the row looks up the installed
                    // handler itself. The perform function below relies on this: it calls the
                    // handler without a test, and performCommand has always validated first. The
                    // row still sets byHandler, because setCommandHandler refuses a command
                    // without it.
                    const auto handler = w._handlers.constFind(RunPageLayout);
                    // The order of the tests matters: the handler is compared with constEnd before
                    // it is read. A handler installed without a validate function counts as
                    // willing. With the setting at 0 and such a handler the item is enabled; with
                    // the setting at 1 it is disabled whatever the handler would say.
                    return fnd::UserDefaults::standard().integerForKey(kUseDirectPrinting) == 0
                        && handler != w._handlers.constEnd() && (!handler->validate || handler->validate());
                },
            .windowPerforms = [](W& w, QAction*) { w._handlers.value(RunPageLayout).perform(); },
            .byHandler = true},
        {.name = PrintDocument,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Print..."), QKeySequence::Print}},
            .byHandler = true},
        {.name = Terminate,
            .menu = Command::File,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Quit"), Qt::CTRL | Qt::Key_Q}},
            .separatorBefore = true,
            .windowValidates = [](const W&, QAction*) { return true; },
            .windowPerforms = [](W& w, QAction*) { w.close(); }},

        // Edit
        {.name = Undo,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Undo"), QKeySequence::Undo}},
            .windowValidates = [](const W& w, QAction*) { return w._document && w._document->undoManager().canUndo(); },
            .windowPerforms =
                [](W& w, QAction*) {
                    // Comes before the undo so that the document does not change beneath an edit
                    // in progress on the canvas. A focused text field or editor in place never
                    // gets here, as it takes Undo for itself; the row has no canvas function, so a
                    // focused canvas is passed over and the window answers.
                    w._documentView->endEditing();
                    // The document is not tested again: windowValidates has checked it, and
                    // performCommand calls this only after a yes. This is the document's own undo
                    // history, apart from the one a text field keeps for its typing.
                    w._document->undoManager().undo();
                }},
        {.name = Redo,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Redo"), QKeySequence::Redo}},
            .windowValidates = [](const W& w, QAction*) { return w._document && w._document->undoManager().canRedo(); },
            .windowPerforms =
                [](W& w, QAction*) {
                    // The same order as for Undo: editing on the canvas ends first, then the
                    // document's history moves.
                    w._documentView->endEditing();
                    // Uses the same undo manager as Undo, which is also the one
                    // applicationDidUpdate asks for the name shown in the menu title.
                    w._document->undoManager().redo();
                }},
        {.name = Cut,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Cut"), QKeySequence::Cut}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::cut>},
        {.name = Copy,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Copy"), QKeySequence::Copy}},
            .canvas = [](TRDocumentView& view, QAction*) { view.copy(); }},
        {.name = Paste,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Paste"), QKeySequence::Paste}},
            .canvas = onCanvas<&TRDocumentView::paste>},
        // The canvas deletes its selection; a focused folder list its selected files.
        {.name = Delete,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Delete"), QKeySequence::Delete}},
            .canvas = onCanvas<&TRDocumentView::deleteSelection>,
            .windowValidates = [](const W& w, QAction*) { return w.focusedListHasSelection(); },
            .windowPerforms = [](W& w, QAction*) { w.removeFromList(); }},
        {.name = SelectAll,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Select All"), QKeySequence::SelectAll}},
            .canvas = onCanvas<&TRDocumentView::selectAll>},
        {.name = Preferences,
            .menu = Command::Edit,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Preferences..."), Qt::CTRL | Qt::Key_Comma}},
            .separatorBefore = true,
            .windowValidates = [](const W&, QAction*) { return TRPreferencesSheet::shared() != nullptr; },
            .windowPerforms = [](W& w, QAction*) { w.preferences(); }},

        // Items: new items go onto the window's canvas wherever the focus is.
        {.name = NewItem,
            .menu = Command::Items,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "New Text"), {}, QStringLiteral("TRTextItem"),
                          QT_TRANSLATE_NOOP("Localizable", "Text")},
                {QT_TRANSLATE_NOOP("Localizable", "New Address"), {}, QStringLiteral("TRAddressItem"),
                    QT_TRANSLATE_NOOP("Localizable", "Address")},
                {QT_TRANSLATE_NOOP("Localizable", "New Return Address"), {}, QStringLiteral("TRReturnAddressItem"),
                    QT_TRANSLATE_NOOP("Localizable", "Return Address")},
                {QT_TRANSLATE_NOOP("Localizable", "New Barcode"), {}, QStringLiteral("TRBarcodeItem"),
                    QT_TRANSLATE_NOOP("Localizable", "Barcode")},
                {QT_TRANSLATE_NOOP("Localizable", "New Frame"), {}, QStringLiteral("TRFrameItem"),
                    QT_TRANSLATE_NOOP("Localizable", "Frame")},
                {QT_TRANSLATE_NOOP("Localizable", "New Image"), {}, QStringLiteral("TRImageItem"),
                    QT_TRANSLATE_NOOP("Localizable", "Image")}},
            .canvas = [](TRDocumentView& view, QAction* sender) { view.newItem(sender ? sender->data().toString() : QString()); },
            .windowValidates = [](const W& w, QAction* sender) { return w._documentView->validateMenuItem(NewItem, sender); },
            .windowPerforms =
                [](W& w, QAction* sender) {
                    // Reached only when the canvas is not in the focus chain, as otherwise the
                    // row's canvas function takes the command. With the focus moved there, the
                    // commands that follow, such as Cut or Bold, find the canvas. It has to come
                    // before newItem: done afterwards, it would take back any focus that call had
                    // given to something else.
                    w._documentView->setFocus();
                    // The data is the class name from the table's item, and the tool bar's action
                    // carries the same one as the menu's: New Barcode in the menu and Barcode on
                    // the bar both pass TRBarcodeItem. Without an action the name is an empty
                    // string.
                    w._documentView->newItem(sender ? sender->data().toString() : QString());
                }},
        {.name = EditItem,
            .menu = Command::Items,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Edit Item..."), Qt::CTRL | Qt::SHIFT | Qt::Key_I}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::editItem>},
        {.name = MakeNaturalSize,
            .menu = Command::Items,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Make Natural Size")}},
            .canvas = onCanvas<&TRDocumentView::makeNaturalSize>},

        // Arrange
        {.name = BringToFront,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Bring To Front"), Qt::CTRL | Qt::SHIFT | Qt::Key_F}},
            .canvas = onCanvas<&TRDocumentView::bringToFront>},
        {.name = SendToBack,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Send To Back"), Qt::CTRL | Qt::SHIFT | Qt::Key_B}},
            .canvas = onCanvas<&TRDocumentView::sendToBack>},
        {.name = AlignLeftEdges,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Left Edges")}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::alignLeftEdges>},
        {.name = AlignRightEdges,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Right Edges")}},
            .canvas = onCanvas<&TRDocumentView::alignRightEdges>},
        {.name = AlignTopEdges,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Top Edges")}},
            .canvas = onCanvas<&TRDocumentView::alignTopEdges>},
        {.name = AlignBottomEdges,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Bottom Edges")}},
            .canvas = onCanvas<&TRDocumentView::alignBottomEdges>},
        {.name = AlignHorizontalCenters,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Horizontal Centers")}},
            .canvas = onCanvas<&TRDocumentView::alignHorizontalCenters>},
        {.name = AlignVerticalCenters,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Vertical Centers")}},
            .canvas = onCanvas<&TRDocumentView::alignVerticalCenters>},
        {.name = MakeSameWidth,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Make Same Width")}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::makeSameWidth>},
        {.name = MakeSameHeight,
            .menu = Command::Arrange,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Make Same Height")}},
            .canvas = onCanvas<&TRDocumentView::makeSameHeight>},

        // Format
        {.name = AddFontTrait,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Bold"), QKeySequence::Bold, int(TRBoldFontMask)},
                {QT_TRANSLATE_NOOP("Localizable", "Italic"), QKeySequence::Italic, int(TRItalicFontMask)}},
            .checkable = true,
            // The action was toggled on the way here: its state before is the opposite.
            .canvas =
                [](TRDocumentView& view, QAction* sender) {
                    // Bold and Italic share this row and this function; the font mask in the
                    // action's data tells them apart. The second argument is the check mark
                    // negated, so a checked action passes false and an unchecked one true. Without
                    // an action, or with one that cannot be checked, it is false, and without an
                    // action the mask is 0 as well.
                    view.addFontTrait(tagOf(sender), sender && sender->isCheckable() ? !sender->isChecked() : false);
                }},
        {.name = Underline,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Underline"), QKeySequence::Underline}},
            .checkable = true,
            .canvas = onCanvas<&TRDocumentView::underline>},
        {.name = AlignLeft,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Left")}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::alignLeft>},
        {.name = AlignCenter,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Center")}},
            .canvas = onCanvas<&TRDocumentView::alignCenter>},
        {.name = AlignRight,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Align Right")}},
            .canvas = onCanvas<&TRDocumentView::alignRight>},
        {.name = AlignTop,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Top")}},
            .separatorBefore = true,
            .canvas = onCanvas<&TRDocumentView::alignTop>},
        {.name = AlignMiddle,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Middle")}},
            .canvas = onCanvas<&TRDocumentView::alignMiddle>},
        {.name = AlignBottom,
            .menu = Command::Format,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Bottom")}},
            .canvas = onCanvas<&TRDocumentView::alignBottom>},

        // Records
        {.name = Fill,
            .menu = Command::Records,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Enter Records..."), Qt::CTRL | Qt::Key_E}},
            .windowValidates = [](const W& w, QAction*) { return w._document && TRRecordEntrySheet::shared(); },
            .windowPerforms = [](W& w, QAction*) { w.fill(); }},
        {.name = Import,
            .menu = Command::Records,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Import From File..."), {}, 1},
                {QT_TRANSLATE_NOOP("Localizable", "Import From Address Book..."), {}, 2},
                {QT_TRANSLATE_NOOP("Localizable", "Import From Entourage..."), {}, 3}},
            .separatorBefore = true,
            .windowValidates = [](const W& w, QAction* sender) { return w._document && TRImporter::shared(tagOf(sender)); },
            .windowPerforms = [](W& w, QAction* sender) { w.import(tagOf(sender)); }},

        // Help
        {.name = ShowHelp,
            .menu = Command::Help,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "TavrelDesigner Help"), QKeySequence::HelpContents}},
            .byHandler = true},
        {.name = BuyLabels,
            .menu = Command::Help,
            .items = {{QT_TRANSLATE_NOOP("Localizable", "Buy Labels...")}},
            .byHandler = true},
    };
    // Handed out by reference, not copied: commandNamed returns the address of a row, which would
    // dangle if each call made a table of its own.
    return table;
}

// Finds a command's row by its exact name, upper and lower case told apart. The row belongs to the
// table and stays valid, so callers may keep the pointer and must not delete it. A walk through a
// few dozen rows is cheap enough to repeat for each action whenever the actions are validated.
const TRWindowController::Command* TRWindowController::commandNamed(const QString& name)
{
    // The first match wins, so a name must have one row only. A second row of the same name would
    // still get its menu items from buildMenus, but they would be validated and performed by the
    // first. Variants of a command belong in one row as several items, as with the three kinds of
    // Import.
    for (const Command& command : commandTable())
        if (command.name == name)
            return &command;
    // A name without a row is an ordinary answer that callers have to expect: validateCommand
    // turns it into false, and setCommandHandler logs it and installs nothing.
    return nullptr;
}
