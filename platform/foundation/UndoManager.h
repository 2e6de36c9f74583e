// Undo manager in the register-the-inverse style: a change registers the
// action that reverses it, before changing anything. What is registered while
// undoing becomes the redo, and what is registered while redoing becomes the
// undo again. Actions are grouped; nested groups fold into their outer group.
// Without an open group, the first registration opens an automatic group that
// closes on the next pass of the event loop (one step per user event); a
// gesture spanning several events opens an explicit group instead.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace fnd {

class UndoManager {
public:
    using Action = std::function<void()>;

    // Posted on the default centre with the manager as object (objectVariant).
    static const QString DidCloseUndoGroupNotification; // a top-level group with actions was closed
    static const QString DidUndoChangeNotification;
    static const QString DidRedoChangeNotification;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Closures may hold std::shared_ptr to their target to keep it alive.
    void registerUndo(Action action);

    void beginUndoGrouping();
    void endUndoGrouping(); // without an open group: ignored
    int groupingLevel() const { return int(_open.size()); }
    bool groupsByEvent() const { return _groupsByEvent; }
    void setGroupsByEvent(bool on) { _groupsByEvent = on; }
    // Closes the automatic group now, as the end of the event-loop pass does.
    void endAutomaticGroup();

    void disableUndoRegistration() { ++_disabled; }
    void enableUndoRegistration()
    {
        if (_disabled > 0)
            --_disabled;
    }
    bool isUndoRegistrationEnabled() const { return _disabled == 0; }

    bool canUndo() const;
    bool canRedo() const { return !_redo.empty(); }
    bool isUndoing() const { return _undoing; }
    bool isRedoing() const { return _redoing; }

    // Both close an automatic group that is still open first. With an
    // explicit group open they do nothing (a gesture is under way).
    void undo();
    void redo();

    // The name of the group being built, or of the last closed one.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // Empties both stacks and the open groups and re-enables registration.
    void removeAllActions();

private:
    struct Group {
        QString name;
        std::vector<Action> actions; // run last to first
    };
    void closeTopLevel(Group group);
    void runGroup(std::vector<Group>& from, bool undoing);

    std::vector<Group> _undo;
    std::vector<Group> _redo;
    std::vector<Group> _open; // innermost last
    bool _automaticOpen = false;
    bool _groupsByEvent = true;
    bool _undoing = false;
    bool _redoing = false;
    int _disabled = 0;
    std::unique_ptr<QObject> _loopContext; // drops a pending close when the manager goes
};

// Undo registration off for the life of the object, when there is a manager.
class UndoRegistrationPause {
public:
    explicit UndoRegistrationPause(UndoManager* undo) : _undo(undo)
    {
        if (_undo)
            _undo->disableUndoRegistration();
    }
    ~UndoRegistrationPause()
    {
        if (_undo)
            _undo->enableUndoRegistration();
    }
    UndoRegistrationPause(const UndoRegistrationPause&) = delete;
    UndoRegistrationPause& operator=(const UndoRegistrationPause&) = delete;

private:
    UndoManager* _undo;
};

} // namespace fnd
