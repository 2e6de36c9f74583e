// The document window's menus and how a command finds its receiver: the
// focused widget and the views around it first (a text field, the in-place
// text editor, the canvas), then the window, then the application. The first
// that takes the command validates it and performs it.
#include "TRWindowCommandTable.h"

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

// Turns the command table into menu and tool bar actions, each carrying its command's name as a
// property and its tag or class as data. A triggered action goes to performCommand, which
// validates it and then looks for the receiver: responders walks up from the focused widget and
// returns at most one of these pairs, and if there is none the row's window functions or an
// installed handler answer. The pairs hold plain pointers to widgets, so they are used at once and
// not kept. Changes of state end in scheduleUpdate, which gathers them into one later pass over
// all actions.
struct TRWindowController::Responder {
    std::function<bool()> validate;
    std::function<void()> perform;
};

namespace {

// Empty for no action and for one without the property, such as a separator; the menus use that to
// skip them.
QString command(const QAction* action)
{
    return action ? action->property("command").toString() : QString();
}

// What a text field or text editor takes of the menu commands.
template <class Edit>
bool textEditResponds(Edit* edit, const QString& cmd, bool* valid, std::function<void()>* perform)
{
    // A read-only field still offers Copy and Select All; the commands that change text need it
    // writable.
    const bool writable = !edit->isReadOnly();
    if (cmd == TRCommand::Copy) {
        *valid = true;
        *perform = [edit] { edit->copy(); };
    } else if (cmd == TRCommand::Cut) {
        *valid = writable;
        *perform = [edit] { edit->cut(); };
    } else if (cmd == TRCommand::Paste) {
        // Only what the field takes: a clipboard nobody owns offers nothing.
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && !QGuiApplication::clipboard()->text().isEmpty();
        else
            *valid = writable && edit->canPaste();
        *perform = [edit] { edit->paste(); };
    } else if (cmd == TRCommand::SelectAll) {
        *valid = true;
        *perform = [edit] { edit->selectAll(); };
    } else if (cmd == TRCommand::Undo) {
        // The line edit knows its undo state itself, the text edit asks its document. The choice
        // is made at compile time because neither class has the other's call.
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && edit->isUndoAvailable();
        else
            *valid = writable && edit->document()->isUndoAvailable();
        *perform = [edit] { edit->undo(); };
    } else if (cmd == TRCommand::Redo) {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            *valid = writable && edit->isRedoAvailable();
        else
            *valid = writable && edit->document()->isRedoAvailable();
        *perform = [edit] { edit->redo(); };
    } else {
        // Not a command for text: valid and perform are untouched, and the walk goes on to the
        // parent.
        return false;
    }
    // True means taken, not enabled. A read-only field takes Paste and refuses it, so the paste
    // does not go on to the canvas behind it.
    return true;
}

} // namespace

// ---- Menus

QAction* TRWindowController::addCommand(QWidget* container, const QString& title, const QString& cmd, const QKeySequence& keys,
                                        const QVariant& data)
{
    auto* action = new QAction(title, container);
    container->addAction(action);
    action->setProperty("command", cmd);
    action->setData(data);
    // Tool bar copies come with no keys: the same shortcut on two actions of a window would be
    // ambiguous, and Qt would trigger neither.
    if (!keys.isEmpty())
        action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, action] { performCommand(command(action), action); });
    _commandActions.push_back(action);
    return action;
}

void TRWindowController::buildMenus()
{
    // In the order of Command::Menu, whose values index the menus made from it: File is 0, Format
    // 4, Help 6.
    const char* titles[] = {QT_TRANSLATE_NOOP("Localizable", "&File"),    QT_TRANSLATE_NOOP("Localizable", "&Edit"),
                            QT_TRANSLATE_NOOP("Localizable", "&Items"),   QT_TRANSLATE_NOOP("Localizable", "&Arrange"),
                            QT_TRANSLATE_NOOP("Localizable", "F&ormat"),  QT_TRANSLATE_NOOP("Localizable", "&Records"),
                            QT_TRANSLATE_NOOP("Localizable", "&Help")};
    std::vector<QMenu*> menus;
    for (const char* title : titles) {
        QMenu* menu = menuBar()->addMenu(fnd::localizedString("Localizable", title));
        // Validates once more as the menu opens, since things may have changed without an event
        // that schedules an update.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* action : menu->actions())
                if (!command(action).isEmpty())
                    action->setEnabled(validateCommand(command(action), action));
        });
        menus.push_back(menu);
    }

    // The items and the label's commands within reach.
    QToolBar* tools = addToolBar(fnd::localizedString("Localizable", "Items"));
    tools->setObjectName(QStringLiteral("itemsToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);

    for (const Command& row : commandTable()) {
        QMenu* menu = menus[row.menu];
        if (row.separatorBefore)
            menu->addSeparator();
        // The items of a row become separate actions with the same name, told apart by their data:
        // Import makes three, with tags 1, 2 and 3.
        for (const Command::Item& item : row.items) {
            const QString title = fnd::localizedString("Localizable", item.title);
            QAction* action = addCommand(menu, title, row.name, item.keys.sequence(), item.data);
            action->setCheckable(row.checkable);
            // A second action with the same name and data. It is added after the menu's, so
            // commandAction finds the menu's first.
            if (item.toolTitle)
                addCommand(tools, fnd::localizedString("Localizable", item.toolTitle), row.name, {}, item.data);
        }
    }
    tools->addSeparator();
    // These two share the menu's own actions, so they must come after the loop has made them.
    tools->addAction(commandAction(TRCommand::EditDocument));
    tools->addAction(commandAction(TRCommand::PrintDocument));
}

QAction* TRWindowController::commandAction(const QString& cmd, int tag) const
{
    // Tag 0 accepts any action of that name, so the first one made is returned; Import with tag 2
    // finds the address book's item.
    for (QAction* action : _commandActions)
        if (command(action) == cmd && (tag == 0 || action->data().toInt() == tag))
            return action;
    return nullptr;
}

void TRWindowController::setCommandHandler(const QString& cmd, std::function<void()> perform, std::function<bool()> validate)
{
    // Only rows marked byHandler accept one; for any other name the call is logged and changes
    // nothing. An empty perform removes the handler, which disables the command again.
    const Command* row = commandNamed(cmd);
    if (!row || !row->byHandler) {
        qCritical("No menu command takes a handler named %s", qPrintable(cmd));
        return;
    }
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
    // With the focus in another window, a sheet for example, there is no first responder, and
    // commands go straight to the window's own functions.
    if (!focus || focus->window() != this)
        return nullptr;
    if (auto* view = qobject_cast<QGraphicsView*>(focus); view && view->scene()) {
        QGraphicsItem* item = view->scene()->focusItem();
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget()) {
            // The embedded widget may have children of its own: the one focused inside it answers,
            // or else the embedded widget itself.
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

std::vector<TRWindowController::Responder> TRWindowController::responders(const Command& row, QAction* sender) const
{
    const QString cmd = row.name;
    std::vector<Responder> found;
    QWidget* focus = firstResponder();
    // Up the views to the window; a widget inside a scene continues at the view showing it.
    auto next = [](QWidget* w) -> QWidget* {
        if (w->parentWidget())
            return w->parentWidget();
        // A widget embedded in a scene has no parent widget, so the walk would end there; it goes
        // on at the scene's first view.
        if (QGraphicsProxyWidget* proxy = w->graphicsProxyWidget(); proxy && proxy->scene() && !proxy->scene()->views().isEmpty())
            return proxy->scene()->views().front();
        return nullptr;
    };
    // Stops at the first taker and before the window itself, whose functions the callers try when
    // nothing was found.
    for (QWidget* w = focus; w && w != this && found.empty(); w = next(w)) {
        bool valid = false;
        std::function<void()> perform;
        bool responds = false;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            responds = textEditResponds(line, cmd, &valid, &perform);
        else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            responds = textEditResponds(text, cmd, &valid, &perform);
            // Underline is no command of a plain text edit; only the canvas's own text editor
            // takes it, and always as valid.
            if (!responds && cmd == TRCommand::Underline)
                if (auto* editor = qobject_cast<TRTextView*>(w)) {
                    responds = valid = true;
                    perform = [editor] { editor->underline(); };
                }
        } else if (qobject_cast<TRDocumentView*>(w) && row.canvas) {
            // The canvas validates its own commands; some set a check mark.
            TRDocumentView* canvas = _documentView;
            const int tag = sender ? sender->data().toInt() : 0;
            // Asked when called, not during the walk, so validating also lets the canvas set the
            // check mark on the action passed in.
            found.push_back({[canvas, cmd, sender, tag] { return canvas->validateMenuItem(cmd, sender, tag); },
                             [canvas, perform = row.canvas, sender] { perform(*canvas, sender); }});
            break;
        }
        if (responds)
            found.push_back({[valid] { return valid; }, perform});
    }
    return found;
}

bool TRWindowController::validateCommand(const QString& cmd, QAction* sender)
{
    const Command* row = commandNamed(cmd);
    if (!row)
        return false;
    // The first taker's answer is final, even a no: when the canvas refuses Delete, the files
    // selected in a folder list are not deleted in its place.
    if (const auto taken = responders(*row, sender); !taken.empty())
        return taken.front().validate();
    if (row->windowValidates)
        return row->windowValidates(*this, sender);
    if (auto handler = _handlers.constFind(cmd); row->byHandler && handler != _handlers.constEnd())
        return !handler->validate || handler->validate();
    return false;
}

bool TRWindowController::performCommand(const QString& cmd, QAction* sender)
{
    // A command reached while its validation is stale (a key equivalent) still does nothing.
    if (!validateCommand(cmd, sender))
        return false;
    // Not null: an unknown name has already failed validation.
    const Command& row = *commandNamed(cmd);
    if (const auto taken = responders(row, sender); !taken.empty()) {
        taken.front().perform();
    } else if (row.windowPerforms) {
        row.windowPerforms(*this, sender);
    } else if (auto handler = _handlers.constFind(cmd); handler != _handlers.constEnd()) {
        const auto perform = handler->perform; // a handler may replace itself
        perform();
    }
    scheduleUpdate();
    return true;
}

// ---- After every event

void TRWindowController::scheduleUpdate()
{
    // Many events may ask before the event loop runs again; one pass serves them all.
    if (_updateScheduled)
        return;
    _updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so that a request made during it schedules another pass and
        // is not lost.
        _updateScheduled = false;
        applicationDidUpdate();
    });
}

void TRWindowController::applicationDidUpdate()
{
    tableViewFocusDidChange();
    // Shortcuts need this even while no menu is open, because a disabled action does not answer
    // its keys.
    for (QAction* action : _commandActions)
        action->setEnabled(validateCommand(command(action), action));
    if (QAction* undo = commandAction(TRCommand::Undo)) {
        const QString name = _document ? _document->undoManager().undoActionName() : QString();
        undo->setText(name.isEmpty() ? fnd::localizedString("Localizable", "Undo") : fnd::localizedString("Localizable", "Undo %1").arg(name));
    }
    if (QAction* redo = commandAction(TRCommand::Redo)) {
        const QString name = _document ? _document->undoManager().redoActionName() : QString();
        redo->setText(name.isEmpty() ? fnd::localizedString("Localizable", "Redo") : fnd::localizedString("Localizable", "Redo %1").arg(name));
    }
    // Qt replaces the [*] with its mark for a modified window, or with nothing, according to
    // setWindowModified.
    setWindowTitle((_document ? _document->displayName() : QCoreApplication::applicationName()) + QStringLiteral("[*]"));
    setWindowModified(_document && _document->isDocumentEdited());
}

// The commands answer the focused view: once the last sheet has gone, the
// focus goes back where it was when the first came, else to the canvas. An
// editor in place that the sheet's end started (a new label) keeps it.
void TRWindowController::focusOnceTheSheetsHaveGone()
{
    // Waits until the hide has been dealt with, by which time another sheet may have come up. In
    // that case the remembered focus stays for the pass that follows the last sheet.
    QTimer::singleShot(0, this, [this] {
        if (TRWindowHasSheet(this))
            return;
        QWidget* back = _focusBeforeSheet;
        // Cleared even when the window is hidden, so that the next sheet starts afresh.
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
        // Only the first sheet records the focus; one opened on top of it would otherwise
        // overwrite it with a later state.
        if (event->type() == QEvent::Show && !_sheetsUp && isVisible()) {
            _sheetsUp = true;
            _focusBeforeSheet = focusWidget();
        } else if (event->type() == QEvent::Hide && _sheetsUp) {
            focusOnceTheSheetsHaveGone();
        }
    }
    // After these, the focus, a selection or the text may have changed, and with them what the
    // commands allow.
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
    // The event is only watched here; whether it goes on to its receiver is left to the base
    // class.
    return QMainWindow::eventFilter(watched, event);
}
