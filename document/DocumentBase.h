// The small document base under TRDocument: file name and type, display name,
// change count, the undo manager, the window controllers, and reading and
// atomic writing of the file through the subclass's data representation.
// No widgets: window controllers are reached through an interface.
#pragma once

#include "NotificationCenter.h"
#include "UndoManager.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TRLabelItem;

// What the document needs of a window showing it (the shell's TRWindowController).
class DocumentWindowController {
public:
    virtual ~DocumentWindowController() = default;
    virtual void invalidateLabelItem(TRLabelItem* item) = 0;
    virtual void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items) = 0;
    // The label's size, margins or options changed (also by undo and redo).
    virtual void labelSetupDidChange() {}
};

enum SaveOperation : int {
    SaveOperationSave = 0,
    SaveOperationSaveAs = 1,
    SaveOperationSaveTo = 2,
};

enum DocumentChange : int {
    ChangeDone = 0,
    ChangeUndone = 1,
    ChangeCleared = 2,
    ChangeRedone = 5,
};

class DocumentBase {
public:
    DocumentBase();
    virtual ~DocumentBase();
    DocumentBase(const DocumentBase&) = delete;
    DocumentBase& operator=(const DocumentBase&) = delete;

    const QString& fileName() const { return _fileName; }
    void setFileName(const QString& path) { _fileName = path; }
    const QString& fileType() const { return _fileType; }
    void setFileType(const QString& type) { _fileType = type; }
    // The file's name without its folder and extension, else "Untitled".
    QString displayName() const;

    // Done and redone changes count up, undone ones down; cleared sets 0.
    // Every undo step closed on the undo manager counts as done.
    void updateChangeCount(DocumentChange change);
    bool isDocumentEdited() const { return _changeCount != 0; }

    fnd::UndoManager& undoManager() { return _undoManager; }

    void addWindowController(const std::shared_ptr<DocumentWindowController>& controller);
    const std::vector<std::shared_ptr<DocumentWindowController>>& windowControllers() const { return _windowControllers; }

    // The file's bytes, or false with a message.
    virtual bool dataRepresentationOfType(const QString& type, QByteArray& data, QString& error);
    // Takes the document's contents from the bytes, or false with a message
    // and the document as it was.
    virtual bool loadDataRepresentation(const QByteArray& data, const QString& type, QString& error);

    // Written to a temporary file beside the target and renamed over it, so
    // a failed write leaves the old file as it was.
    virtual bool writeWithBackupToFile(const QString& path, const QString& type, SaveOperation operation, QString& error);
    virtual bool readFromFile(const QString& path, const QString& type, QString& error);

    // The document's own save to its file name and type; clears the change count.
    bool saveToOwnFile(QString& error);

private:
    QString _fileName;
    QString _fileType;
    int _changeCount = 0;
    fnd::UndoManager _undoManager;
    std::vector<fnd::ScopedObserver> _undoObservers;
    std::vector<std::shared_ptr<DocumentWindowController>> _windowControllers;
};
