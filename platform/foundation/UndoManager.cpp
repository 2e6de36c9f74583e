/*
 * Registrations collect in the innermost open group, and a top-level group that closes becomes one
 * step on the undo or redo stack. runGroup() runs a step inside a new group, so the inverses its
 * actions register arrive by the same path. The flags _undoing and _redoing pick the stack, so
 * they stay set until that group has closed.
 */
#include "UndoManager.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace fnd {

const QString UndoManager::DidCloseUndoGroupNotification = QStringLiteral("UndoManagerDidCloseUndoGroup");
const QString UndoManager::DidUndoChangeNotification = QStringLiteral("UndoManagerDidUndoChange");
const QString UndoManager::DidRedoChangeNotification = QStringLiteral("UndoManagerDidRedoChange");

UndoManager::UndoManager() : _loopContext(std::make_unique<QObject>()) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Action action)
{
    if (!isUndoRegistrationEnabled() || !action)
        return;
    // Inverses registered during a redo must not clear the stack: of three redo steps, redoing one
    // has to leave the other two.
    if (!_undoing && !_redoing)
        _redo.clear(); // a new change makes the redo steps meaningless
    if (_open.empty()) {
        beginUndoGrouping();
        if (_groupsByEvent && !_undoing && !_redoing) {
            _automaticOpen = true;
            // Without an application object no close is queued; the group then stays open until
            // undo(), redo() or an explicit end closes it.
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(_loopContext.get(), [this] { endAutomaticGroup(); }, Qt::QueuedConnection);
        } else if (!_groupsByEvent) {
            // No grouping at all: the action is a step of its own.
            _open.back().actions.push_back(std::move(action));
            endUndoGrouping();
            return;
        }
    }
    _open.back().actions.push_back(std::move(action));
}

void UndoManager::beginUndoGrouping()
{
    _open.emplace_back();
}

void UndoManager::endUndoGrouping()
{
    if (_open.empty())
        return;
    Group group = std::move(_open.back());
    _open.pop_back();
    if (!_open.empty()) {
        // A nested group folds into its outer group, after what is there.
        Group& outer = _open.back();
        // Registration order is kept for the reverse run: A and B outside, then C nested, are
        // undone as C, B, A.
        for (Action& a : group.actions)
            outer.actions.push_back(std::move(a));
        if (!group.name.isEmpty())
            outer.name = group.name;
        return;
    }
    // Cleared so that a close still queued cannot end an explicit group opened later.
    _automaticOpen = false;
    closeTopLevel(std::move(group));
}

void UndoManager::endAutomaticGroup()
{
    if (_automaticOpen && _open.size() == 1)
        endUndoGrouping();
}

void UndoManager::closeTopLevel(Group group)
{
    if (group.actions.empty())
        return;
    if (_undoing) {
        _redo.push_back(std::move(group));
        return;
    }
    _undo.push_back(std::move(group));
    if (!_redoing)
        NotificationCenter::defaultCenter().post(DidCloseUndoGroupNotification, objectVariant(this));
}

bool UndoManager::canUndo() const
{
    if (!_undo.empty())
        return true;
    return _automaticOpen && _open.size() == 1 && !_open.back().actions.empty();
}

void UndoManager::runGroup(std::vector<Group>& from, bool undoing)
{
    if (_undoing || _redoing)
        return;
    // Closing comes before the empty test, since it may push the very step to be undone.
    endAutomaticGroup();
    if (!_open.empty() || from.empty())
        return;
    // Held locally while it runs, so an action calling removeAllActions() cannot destroy it.
    Group group = std::move(from.back());
    from.pop_back();
    (undoing ? _undoing : _redoing) = true;
    beginUndoGrouping();
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    // The inverse group keeps the name of the step it reverses.
    _open.back().name = group.name;
    endUndoGrouping();
    (undoing ? _undoing : _redoing) = false;
    NotificationCenter::defaultCenter().post(undoing ? DidUndoChangeNotification : DidRedoChangeNotification, objectVariant(this));
}

void UndoManager::undo()
{
    runGroup(_undo, true);
}

void UndoManager::redo()
{
    runGroup(_redo, false);
}

void UndoManager::setActionName(const QString& name)
{
    if (!_open.empty())
        _open.front().name = name;
    else if (!_undo.empty())
        _undo.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (_automaticOpen && _open.size() == 1 && !_open.front().actions.empty())
        return _open.front().name;
    return _undo.empty() ? QString() : _undo.back().name;
}

QString UndoManager::redoActionName() const
{
    return _redo.empty() ? QString() : _redo.back().name;
}

void UndoManager::removeAllActions()
{
    _undo.clear();
    _redo.clear();
    // Open groups are emptied but stay open, so the end calls still to come find their match.
    for (Group& g : _open)
        g.actions.clear();
    _disabled = 0;
}

} // namespace fnd
