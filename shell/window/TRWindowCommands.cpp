// The document window's menus and how a command finds its receiver: the
// focused widget and the views around it first (a text field, the in-place
// text editor, the canvas), then the window, then the application. The first
// that takes the command validates it and performs it.
#include "TRWindowController.h"

#include "TRAlert.h"
#include "TRDocument.h"
#include "TRDocumentView.h"
#include "TRTextEditor.h"
#include "TRTextItem.h"
#include "LocalizedStrings.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

struct TRWindowController::Responder {
    std::function<bool()> validate;
    std::function<void()> perform;
};

namespace {

QString command(const QAction* action)
{
    return action ? action->property("command").toString() : QString();
}

// What a text field or text editor takes of the menu commands.
template <class Edit>
bool textEditResponds(Edit* edit, const QString& cmd, bool* valid, std::function<void()>* perform)
{
    const bool writable = !edit->isReadOnly();
    if (cmd == QLatin1String("copy:")) {
        *valid = true;
        *perform = [edit] { edit->copy(); };
    } else if (cmd == QLatin1String("cut:")) {
        *valid = writable;
        *perform = [edit] { edit->cut(); };
    } else if (cmd == QLatin1String("paste:")) {
        // Only what the field takes: a clipboard nobody owns offers nothing.
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && !QGuiApplication::clipboard()->text().isEmpty();
        else
            *valid = writable && edit->canPaste();
        *perform = [edit] { edit->paste(); };
    } else if (cmd == QLatin1String("selectAll:")) {
        *valid = true;
        *perform = [edit] { edit->selectAll(); };
    } else if (cmd == QLatin1String("undo:")) {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && edit->isUndoAvailable();
        else
            *valid = writable && edit->document()->isUndoAvailable();
        *perform = [edit] { edit->undo(); };
    } else if (cmd == QLatin1String("redo:")) {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && edit->isRedoAvailable();
        else
            *valid = writable && edit->document()->isRedoAvailable();
        *perform = [edit] { edit->redo(); };
    } else {
        return false;
    }
    return true;
}

// The canvas's commands without arguments.
const QHash<QString, void (TRDocumentView::*)()>& canvasCommands()
{
    static const QHash<QString, void (TRDocumentView::*)()> commands = {
        {QStringLiteral("cut:"), &TRDocumentView::cut},
        {QStringLiteral("paste:"), &TRDocumentView::paste},
        {QStringLiteral("delete:"), &TRDocumentView::deleteSelection},
        {QStringLiteral("selectAll:"), &TRDocumentView::selectAll},
        {QStringLiteral("editItem:"), &TRDocumentView::editItem},
        {QStringLiteral("bringToFront:"), &TRDocumentView::bringToFront},
        {QStringLiteral("sendToBack:"), &TRDocumentView::sendToBack},
        {QStringLiteral("alignLeftEdges:"), &TRDocumentView::alignLeftEdges},
        {QStringLiteral("alignRightEdges:"), &TRDocumentView::alignRightEdges},
        {QStringLiteral("alignTopEdges:"), &TRDocumentView::alignTopEdges},
        {QStringLiteral("alignBottomEdges:"), &TRDocumentView::alignBottomEdges},
        {QStringLiteral("alignHorizontalCenters:"), &TRDocumentView::alignHorizontalCenters},
        {QStringLiteral("alignVerticalCenters:"), &TRDocumentView::alignVerticalCenters},
        {QStringLiteral("makeSameWidth:"), &TRDocumentView::makeSameWidth},
        {QStringLiteral("makeSameHeight:"), &TRDocumentView::makeSameHeight},
        {QStringLiteral("makeNaturalSize:"), &TRDocumentView::makeNaturalSize},
        {QStringLiteral("alignLeft:"), &TRDocumentView::alignLeft},
        {QStringLiteral("alignCenter:"), &TRDocumentView::alignCenter},
        {QStringLiteral("alignRight:"), &TRDocumentView::alignRight},
        {QStringLiteral("alignTop:"), &TRDocumentView::alignTop},
        {QStringLiteral("alignMiddle:"), &TRDocumentView::alignMiddle},
        {QStringLiteral("alignBottom:"), &TRDocumentView::alignBottom},
        {QStringLiteral("underline:"), &TRDocumentView::underline},
    };
    return commands;
}

// The platform theme's keys for a standard command, or the usual ones where
// the theme has none (Save As has none on a plain X11 desktop).
QKeySequence standardKeys(QKeySequence::StandardKey key)
{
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
    const QKeySequence keys(key);
    return keys.isEmpty() ? usual.value(int(key)) : keys;
}

// Commands of the window itself.
const QStringList& windowCommands()
{
    static const QStringList commands = {
        "editDocument:", "fill:",           "import:",         "preferences:",   "delete:",
        "openDocument:", "undo:",           "redo:",           "saveDocument:",  "saveDocumentAs:",
        "saveDocumentTo:", "performClose:", "terminate:",      "runPageLayout:", "newDocument:",
    };
    return commands;
}

} // namespace

// ---- Menus

QAction* TRWindowController::addCommand(QMenu* menu, const QString& title, const QString& cmd, const QKeySequence& keys,
                                        const QVariant& data)
{
    auto* action = menu->addAction(title);
    action->setProperty("command", cmd);
    action->setData(data);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, action] { performCommand(command(action), action); });
    _commandActions.push_back(action);
    return action;
}

void TRWindowController::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto validateOnShow = [this](QMenu* menu) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* action : menu->actions())
                if (!command(action).isEmpty())
                    action->setEnabled(validateCommand(command(action), action));
        });
    };

    QMenu* file = bar->addMenu(fnd::localizedString("Localizable", "&File"));
    addCommand(file, fnd::localizedString("Localizable", "New"), "newDocument:", standardKeys(QKeySequence::New));
    addCommand(file, fnd::localizedString("Localizable", "Open..."), "openDocument:", standardKeys(QKeySequence::Open));
    file->addSeparator();
    addCommand(file, fnd::localizedString("Localizable", "Close"), "performClose:", QKeySequence(Qt::CTRL | Qt::Key_W));
    addCommand(file, fnd::localizedString("Localizable", "Save"), "saveDocument:", standardKeys(QKeySequence::Save));
    addCommand(file, fnd::localizedString("Localizable", "Save As..."), "saveDocumentAs:", standardKeys(QKeySequence::SaveAs));
    addCommand(file, fnd::localizedString("Localizable", "Save As Template..."), "saveDocumentTo:");
    file->addSeparator();
    addCommand(file, fnd::localizedString("Localizable", "Label Setup..."), "editDocument:", QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    addCommand(file, fnd::localizedString("Localizable", "Page Setup..."), "runPageLayout:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addCommand(file, fnd::localizedString("Localizable", "Print..."), "printDocument:", standardKeys(QKeySequence::Print));
    file->addSeparator();
    addCommand(file, fnd::localizedString("Localizable", "Quit"), "terminate:", QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = bar->addMenu(fnd::localizedString("Localizable", "&Edit"));
    addCommand(edit, fnd::localizedString("Localizable", "Undo"), "undo:", standardKeys(QKeySequence::Undo));
    addCommand(edit, fnd::localizedString("Localizable", "Redo"), "redo:", standardKeys(QKeySequence::Redo));
    edit->addSeparator();
    addCommand(edit, fnd::localizedString("Localizable", "Cut"), "cut:", standardKeys(QKeySequence::Cut));
    addCommand(edit, fnd::localizedString("Localizable", "Copy"), "copy:", standardKeys(QKeySequence::Copy));
    addCommand(edit, fnd::localizedString("Localizable", "Paste"), "paste:", standardKeys(QKeySequence::Paste));
    addCommand(edit, fnd::localizedString("Localizable", "Delete"), "delete:", standardKeys(QKeySequence::Delete));
    addCommand(edit, fnd::localizedString("Localizable", "Select All"), "selectAll:", standardKeys(QKeySequence::SelectAll));
    edit->addSeparator();
    addCommand(edit, fnd::localizedString("Localizable", "Preferences..."), "preferences:", QKeySequence(Qt::CTRL | Qt::Key_Comma));

    QMenu* items = bar->addMenu(fnd::localizedString("Localizable", "&Items"));
    struct Kind {
        QString menuTitle, toolTitle;
        const char* className;
    };
    const Kind kinds[] = {
        {fnd::localizedString("Localizable", "New Text"), fnd::localizedString("Localizable", "Text"), "TRTextItem"},
        {fnd::localizedString("Localizable", "New Address"), fnd::localizedString("Localizable", "Address"), "TRAddressItem"},
        {fnd::localizedString("Localizable", "New Return Address"), fnd::localizedString("Localizable", "Return Address"),
         "TRReturnAddressItem"},
        {fnd::localizedString("Localizable", "New Barcode"), fnd::localizedString("Localizable", "Barcode"), "TRBarcodeItem"},
        {fnd::localizedString("Localizable", "New Frame"), fnd::localizedString("Localizable", "Frame"), "TRFrameItem"},
        {fnd::localizedString("Localizable", "New Image"), fnd::localizedString("Localizable", "Image"), "TRImageItem"},
    };
    for (const Kind& kind : kinds) {
        QAction* action = addCommand(items, kind.menuTitle, "newItem:", {}, QString::fromLatin1(kind.className));
        action->setProperty("toolTitle", kind.toolTitle);
    }
    items->addSeparator();
    addCommand(items, fnd::localizedString("Localizable", "Edit Item..."), "editItem:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    addCommand(items, fnd::localizedString("Localizable", "Make Natural Size"), "makeNaturalSize:");

    QMenu* arrange = bar->addMenu(fnd::localizedString("Localizable", "&Arrange"));
    addCommand(arrange, fnd::localizedString("Localizable", "Bring To Front"), "bringToFront:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    addCommand(arrange, fnd::localizedString("Localizable", "Send To Back"), "sendToBack:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    arrange->addSeparator();
    addCommand(arrange, fnd::localizedString("Localizable", "Align Left Edges"), "alignLeftEdges:");
    addCommand(arrange, fnd::localizedString("Localizable", "Align Right Edges"), "alignRightEdges:");
    addCommand(arrange, fnd::localizedString("Localizable", "Align Top Edges"), "alignTopEdges:");
    addCommand(arrange, fnd::localizedString("Localizable", "Align Bottom Edges"), "alignBottomEdges:");
    addCommand(arrange, fnd::localizedString("Localizable", "Align Horizontal Centers"), "alignHorizontalCenters:");
    addCommand(arrange, fnd::localizedString("Localizable", "Align Vertical Centers"), "alignVerticalCenters:");
    arrange->addSeparator();
    addCommand(arrange, fnd::localizedString("Localizable", "Make Same Width"), "makeSameWidth:");
    addCommand(arrange, fnd::localizedString("Localizable", "Make Same Height"), "makeSameHeight:");

    QMenu* format = bar->addMenu(fnd::localizedString("Localizable", "F&ormat"));
    addCommand(format, fnd::localizedString("Localizable", "Bold"), "addFontTrait:", standardKeys(QKeySequence::Bold), int(TRBoldFontMask))->setCheckable(true);
    addCommand(format, fnd::localizedString("Localizable", "Italic"), "addFontTrait:", standardKeys(QKeySequence::Italic), int(TRItalicFontMask))->setCheckable(true);
    addCommand(format, fnd::localizedString("Localizable", "Underline"), "underline:", standardKeys(QKeySequence::Underline))->setCheckable(true);
    format->addSeparator();
    addCommand(format, fnd::localizedString("Localizable", "Align Left"), "alignLeft:");
    addCommand(format, fnd::localizedString("Localizable", "Center"), "alignCenter:");
    addCommand(format, fnd::localizedString("Localizable", "Align Right"), "alignRight:");
    format->addSeparator();
    addCommand(format, fnd::localizedString("Localizable", "Top"), "alignTop:");
    addCommand(format, fnd::localizedString("Localizable", "Middle"), "alignMiddle:");
    addCommand(format, fnd::localizedString("Localizable", "Bottom"), "alignBottom:");

    QMenu* records = bar->addMenu(fnd::localizedString("Localizable", "&Records"));
    addCommand(records, fnd::localizedString("Localizable", "Enter Records..."), "fill:", QKeySequence(Qt::CTRL | Qt::Key_E));
    records->addSeparator();
    addCommand(records, fnd::localizedString("Localizable", "Import From File..."), "import:", {}, 1);
    addCommand(records, fnd::localizedString("Localizable", "Import From Address Book..."), "import:", {}, 2);
    addCommand(records, fnd::localizedString("Localizable", "Import From Entourage..."), "import:", {}, 3);

    QMenu* help = bar->addMenu(fnd::localizedString("Localizable", "&Help"));
    addCommand(help, fnd::localizedString("Localizable", "TavrelDesigner Help"), "showHelp:", standardKeys(QKeySequence::HelpContents));
    addCommand(help, fnd::localizedString("Localizable", "Buy Labels..."), "buyLabels:");

    for (QMenu* menu : {file, edit, items, arrange, format, records, help})
        validateOnShow(menu);

    // The items and the label's commands within reach.
    QToolBar* tools = addToolBar(fnd::localizedString("Localizable", "Items"));
    tools->setObjectName(QStringLiteral("itemsToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : items->actions())
        if (command(action) == QLatin1String("newItem:")) {
            QAction* shown = tools->addAction(action->property("toolTitle").toString());
            shown->setProperty("command", command(action));
            shown->setData(action->data());
            connect(shown, &QAction::triggered, this, [this, shown] { performCommand(command(shown), shown); });
            _commandActions.push_back(shown);
        }
    tools->addSeparator();
    tools->addAction(commandAction("editDocument:"));
    tools->addAction(commandAction("printDocument:"));
}

QAction* TRWindowController::commandAction(const QString& cmd, int tag) const
{
    for (QAction* action : _commandActions)
        if (command(action) == cmd && (tag == 0 || action->data().toInt() == tag))
            return action;
    return nullptr;
}

void TRWindowController::setCommandHandler(const QString& cmd, std::function<void()> perform, std::function<bool()> validate)
{
    if (perform)
        _handlers.insert(cmd, Handler{std::move(perform), std::move(validate)});
    else
        _handlers.remove(cmd);
    scheduleUpdate();
}

// ---- Finding the receiver

// The first responder: the focused widget, or the widget focused inside a
// view's scene (the in-place text editor stands in one).
QWidget* TRWindowController::firstResponder() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return nullptr;
    if (auto* view = qobject_cast<QGraphicsView*>(focus); view && view->scene()) {
        QGraphicsItem* item = view->scene()->focusItem();
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget()) {
            QWidget* inner = proxy->widget()->focusWidget();
            return inner ? inner : proxy->widget();
        }
        // An open menu takes the focus from the scene while it shows; the
        // canvas's editor in place gets it back and answers meanwhile.
        if (!item && _documentView && _documentView->isAncestorOf(view))
            if (auto* text = dynamic_cast<TRTextItem*>(_documentView->editingLabelItem()))
                if (TRTextView* editor = TRTextEditorFor(*text))
                    return editor;
    }
    return focus;
}

std::vector<TRWindowController::Responder> TRWindowController::responders(const QString& cmd) const
{
    std::vector<Responder> found;
    QWidget* focus = firstResponder();
    // Up the views to the window; a widget inside a scene continues at the view showing it.
    auto next = [](QWidget* w) -> QWidget* {
        if (w->parentWidget())
            return w->parentWidget();
        if (QGraphicsProxyWidget* proxy = w->graphicsProxyWidget(); proxy && proxy->scene() && !proxy->scene()->views().isEmpty())
            return proxy->scene()->views().front();
        return nullptr;
    };
    for (QWidget* w = focus; w && w != this && found.empty(); w = next(w)) {
        bool valid = false;
        std::function<void()> perform;
        bool responds = false;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            responds = textEditResponds(line, cmd, &valid, &perform);
        else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            responds = textEditResponds(text, cmd, &valid, &perform);
            if (!responds && cmd == QLatin1String("underline:"))
                if (auto* editor = qobject_cast<TRTextView*>(w)) {
                    responds = valid = true;
                    perform = [editor] { editor->underline(); };
                }
        } else if (qobject_cast<TRDocumentView*>(w)) {
            if (canvasCommands().contains(cmd) || cmd == QLatin1String("copy:") || cmd == QLatin1String("newItem:")
                || cmd == QLatin1String("addFontTrait:")) {
                found.push_back({[] { return true; }, {}});
                break;
            }
        }
        if (responds)
            found.push_back({[valid] { return valid; }, perform});
    }
    return found;
}

bool TRWindowController::validateCommand(const QString& cmd, QAction* sender)
{
    const auto taken = responders(cmd);
    if (!taken.empty()) {
        if (taken.front().perform)
            return taken.front().validate();
        // The canvas validates its own commands; some set a check mark.
        return _documentView->validateMenuItem(cmd, sender, sender ? sender->data().toInt() : 0);
    }
    if (windowCommands().contains(cmd))
        return windowValidates(cmd, sender);
    // New items go onto the window's canvas wherever the focus is.
    if (cmd == QLatin1String("newItem:"))
        return _documentView->validateMenuItem(cmd, sender);
    if (auto handler = _handlers.constFind(cmd); handler != _handlers.constEnd())
        return !handler->validate || handler->validate();
    return false;
}

bool TRWindowController::performCommand(const QString& cmd, QAction* sender)
{
    // A command reached while its validation is stale (a key equivalent) still does nothing.
    if (!validateCommand(cmd, sender))
        return false;
    const auto taken = responders(cmd);
    if (!taken.empty()) {
        if (taken.front().perform) {
            taken.front().perform();
        } else {
            TRDocumentView* canvas = _documentView;
            if (cmd == QLatin1String("copy:"))
                canvas->copy();
            else if (cmd == QLatin1String("newItem:"))
                canvas->newItem(sender ? sender->data().toString() : QString());
            else if (cmd == QLatin1String("addFontTrait:"))
                // The action was toggled on the way here: its state before is the opposite.
                canvas->addFontTrait(sender ? sender->data().toInt() : 0, sender && sender->isCheckable() ? !sender->isChecked() : false);
            else
                (canvas->*canvasCommands().value(cmd))();
        }
    } else if (windowCommands().contains(cmd)) {
        windowPerforms(cmd, sender);
    } else if (cmd == QLatin1String("newItem:")) {
        _documentView->setFocus();
        _documentView->newItem(sender ? sender->data().toString() : QString());
    } else if (auto handler = _handlers.constFind(cmd); handler != _handlers.constEnd()) {
        const auto perform = handler->perform; // a handler may replace itself
        perform();
    }
    scheduleUpdate();
    return true;
}

bool TRWindowController::windowValidates(const QString& cmd, QAction* sender) const
{
    if (cmd == QLatin1String("runPageLayout:")) {
        const auto handler = _handlers.constFind(cmd);
        return fnd::UserDefaults::standard().integerForKey(QStringLiteral("UseDirectPrinting")) == 0
            && handler != _handlers.constEnd() && (!handler->validate || handler->validate());
    }
    if (cmd == QLatin1String("delete:"))
        return focusedListHasSelection();
    if (cmd == QLatin1String("undo:"))
        return _document && _document->undoManager().canUndo();
    if (cmd == QLatin1String("redo:"))
        return _document && _document->undoManager().canRedo();
    if (cmd == QLatin1String("editDocument:"))
        return _document && TRLabelSetupSheet::shared();
    if (cmd == QLatin1String("fill:"))
        return _document && TRRecordEntrySheet::shared();
    if (cmd == QLatin1String("import:"))
        return _document && TRImporter::shared(sender ? sender->data().toInt() : 0);
    if (cmd == QLatin1String("preferences:"))
        return TRPreferencesSheet::shared() != nullptr;
    if (cmd == QLatin1String("newDocument:") || cmd == QLatin1String("openDocument:"))
        return TRDocumentController::shared() != nullptr;
    if (cmd.startsWith(QLatin1String("saveDocument")))
        return _document != nullptr;
    return true;
}

bool TRWindowController::windowPerforms(const QString& cmd, QAction* sender)
{
    if (cmd == QLatin1String("runPageLayout:")) {
        _handlers.value(cmd).perform();
    } else if (cmd == QLatin1String("delete:")) {
        removeFromList();
    } else if (cmd == QLatin1String("undo:") || cmd == QLatin1String("redo:")) {
        fnd::UndoManager& undo = _document->undoManager();
        _documentView->endEditing();
        cmd == QLatin1String("undo:") ? undo.undo() : undo.redo();
    } else if (cmd == QLatin1String("editDocument:")) {
        editDocument();
    } else if (cmd == QLatin1String("fill:")) {
        fill();
    } else if (cmd == QLatin1String("import:")) {
        import(sender ? sender->data().toInt() : 0);
    } else if (cmd == QLatin1String("preferences:")) {
        preferences();
    } else if (cmd == QLatin1String("openDocument:")) {
        openDocument();
    } else if (cmd == QLatin1String("newDocument:")) {
        TRDocumentController::shared()->newDocument();
    } else if (cmd == QLatin1String("saveDocument:")) {
        _document->saveDocument();
    } else if (cmd == QLatin1String("saveDocumentAs:")) {
        _document->saveDocumentAs();
    } else if (cmd == QLatin1String("saveDocumentTo:")) {
        _document->saveDocumentTo();
    } else if (cmd == QLatin1String("performClose:") || cmd == QLatin1String("terminate:")) {
        close(); // asks about an edited document, then quits
    } else {
        return false;
    }
    return true;
}

// ---- After every event

void TRWindowController::scheduleUpdate()
{
    if (_updateScheduled)
        return;
    _updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _updateScheduled = false;
        applicationDidUpdate();
    });
}

void TRWindowController::applicationDidUpdate()
{
    tableViewFocusDidChange();
    for (QAction* action : _commandActions)
        action->setEnabled(validateCommand(command(action), action));
    if (QAction* undo = commandAction("undo:")) {
        const QString name = _document ? _document->undoManager().undoActionName() : QString();
        undo->setText(name.isEmpty() ? fnd::localizedString("Localizable", "Undo") : fnd::localizedString("Localizable", "Undo %1").arg(name));
    }
    if (QAction* redo = commandAction("redo:")) {
        const QString name = _document ? _document->undoManager().redoActionName() : QString();
        redo->setText(name.isEmpty() ? fnd::localizedString("Localizable", "Redo") : fnd::localizedString("Localizable", "Redo %1").arg(name));
    }
    setWindowTitle((_document ? _document->displayName() : QCoreApplication::applicationName()) + QStringLiteral("[*]"));
    setWindowModified(_document && _document->isDocumentEdited());
}

// The commands answer the focused view: once the last sheet has gone, the
// focus goes back where it was when the first came, else to the canvas. An
// editor in place that the sheet's end started (a new label) keeps it.
void TRWindowController::focusOnceTheSheetsHaveGone()
{
    QTimer::singleShot(0, this, [this] {
        if (TRWindowHasSheet(this))
            return;
        QWidget* back = _focusBeforeSheet;
        _focusBeforeSheet = nullptr;
        _sheetsUp = false;
        if (!isVisible())
            return;
        auto usable = [this](QWidget* w) {
            return w && w->window() == this && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
        };
        if (QWidget* now = focusWidget(); usable(now) && _documentView->isAncestorOf(now))
            back = now;
        else if (!usable(back))
            back = _documentView;
        if (!isActiveWindow())
            activateWindow();
        back->setFocus(Qt::OtherFocusReason);
        scheduleUpdate();
    });
}

bool TRWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()
        && TRIsSheetOfWindow(static_cast<QWidget*>(watched), this)) {
        if (event->type() == QEvent::Show && !_sheetsUp && isVisible()) {
            _sheetsUp = true;
            _focusBeforeSheet = focusWidget();
        } else if (event->type() == QEvent::Hide && _sheetsUp) {
            focusOnceTheSheetsHaveGone();
        }
    }
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
        scheduleUpdate();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
