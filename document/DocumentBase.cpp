/*
 * Holds what a document needs whatever its format: its file and type, its window controllers and a
 * count of changes since the last load or save. File contents pass through
 * dataRepresentationOfType and loadDataRepresentation, whose versions here only report an unknown
 * type, so real formats have to supply their own. Undo notifications move the count, and a
 * successful load or save to the document's own file sets it to zero.
 */
#include "DocumentBase.h"

#include "KeyedUnarchiver.h"
#include "LocalizedStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

DocumentBase::DocumentBase()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Names this document's undo manager as the sender to listen to, so that the edits of other
    // documents do not change this count. The callbacks capture this, so the observers must not
    // outlive the document.
    QVariant me = fnd::objectVariant(&_undoManager);
    _undoObservers.emplace_back(center, center.addObserver(fnd::UndoManager::DidCloseUndoGroupNotification, me, [this](const fnd::Notification&) { updateChangeCount(ChangeDone); }));
    _undoObservers.emplace_back(center, center.addObserver(fnd::UndoManager::DidUndoChangeNotification, me, [this](const fnd::Notification&) { updateChangeCount(ChangeUndone); }));
    _undoObservers.emplace_back(center, center.addObserver(fnd::UndoManager::DidRedoChangeNotification, me, [this](const fnd::Notification&) { updateChangeCount(ChangeRedone); }));
}

DocumentBase::~DocumentBase() = default;

QString DocumentBase::displayName() const
{
    if (_fileName.isEmpty())
        return fnd::localizedString("Localizable", "Untitled");
    // Drops the folder and the last suffix only: "/tmp/my.label.xml" shows as "my.label".
    return QFileInfo(_fileName).completeBaseName();
}

void DocumentBase::updateChangeCount(DocumentChange change)
{
    switch (change) {
    case ChangeDone:
    case ChangeRedone: ++_changeCount; break;
    // Undo takes back what a change or redo added, so two changes followed by two undos return the
    // count to where it was.
    case ChangeUndone: --_changeCount; break;
    case ChangeCleared: _changeCount = 0; break;
    }
}

void DocumentBase::addWindowController(const std::shared_ptr<DocumentWindowController>& controller)
{
    // Null and controllers already in the list are ignored; two count as the same when they point
    // to the same object.
    if (controller && std::find(_windowControllers.begin(), _windowControllers.end(), controller) == _windowControllers.end())
        _windowControllers.push_back(controller);
}

bool DocumentBase::dataRepresentationOfType(const QString&, QByteArray&, QString& error)
{
    error = fnd::localizedString("Localizable", "Unknown type");
    return false;
}

bool DocumentBase::loadDataRepresentation(const QByteArray&, const QString&, QString& error)
{
    error = fnd::localizedString("Localizable", "Unknown type");
    return false;
}

bool DocumentBase::writeWithBackupToFile(const QString& path, const QString& type, SaveOperation, QString& error)
{
    QByteArray data;
    // The bytes are made before the file is opened, so a failure to encode leaves the disk alone.
    if (!dataRepresentationOfType(type, data, error))
        return false;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // keeps the old contents.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = fnd::localizedString("Localizable", "Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool DocumentBase::readFromFile(const QString& path, const QString& type, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = fnd::localizedString("Localizable", "Cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // No document is larger than an archive may be: read no further, so that
    // a huge file (or a device that never ends) costs no memory.
    const qint64 limit = qint64(fnd::ArchiveLimits{}.maxBytes);
    const QString tooLarge = fnd::localizedString("Localizable", "Cannot read \"%1\": the file is larger than %2 bytes, too large for a label.")
                                 .arg(path)
                                 .arg(limit);
    // A sequential device has no usable size, so it is left to the check after reading.
    if (!file.isSequential() && file.size() > limit) {
        error = tooLarge;
        return false;
    }
    // One byte beyond the limit is enough to tell "too large" from "just fits"; the check below
    // also catches a regular file that grew after its size was taken.
    QByteArray data = file.isSequential() ? file.read(limit + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = fnd::localizedString("Localizable", "Cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    if (data.size() > limit) {
        error = tooLarge;
        return false;
    }
    if (!loadDataRepresentation(data, type, error))
        return false;
    // Set only after loading succeeded, so a failed read keeps the old name and type. The count is
    // cleared last, which also wipes changes counted during loading.
    _fileName = path;
    _fileType = type;
    updateChangeCount(ChangeCleared);
    return true;
}

bool DocumentBase::saveToOwnFile(QString& error)
{
    // Relies on the name and type already recorded, as readFromFile does. On failure the count
    // stays, so the document still has its unsaved changes on record.
    if (!writeWithBackupToFile(_fileName, _fileType, SaveOperationSave, error))
        return false;
    updateChangeCount(ChangeCleared);
    return true;
}
