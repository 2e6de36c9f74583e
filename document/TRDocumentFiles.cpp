// Label and template files, the pasteboard archive of items, and saving
// through the save sheet.
#include "TRDocument.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LocalizedStrings.h"
#include "MainThreadNotificationCategory.h"
#include "NotificationCenter.h"
#include "TRItemClasses.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"
#include "TRPrintInfo.h"
#include "TRTextItem.h"

#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

// These names are compared exactly; both writing and reading refuse any other type.
const QString kLabelType = QStringLiteral("Label");
const QString kTemplateType = QStringLiteral("Template");

// A plain pointer that is never deleted here: whoever sets the sheet keeps it alive, or sets null
// before it goes.
TRSaveSheet*& saveSheet()
{
    static TRSaveSheet* sheet = nullptr;
    return sheet;
}

fnd::Value recordToValue(const QVariantMap& record)
{
    fnd::ValueDictionary out;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const QVariant& v = it.value();
        // The print flag must stay a boolean. Every other value is written as text, so a number 7
        // held in a record is saved as "7" and comes back as a text.
        if (v.metaType() == QMetaType::fromType<bool>())
            out.emplace(it.key(), v.toBool());
        else
            out.emplace(it.key(), v.toString());
    }
    return out;
}

// Records hold texts, plus the print flag; anything else is no record of ours.
QString recordFromValue(const fnd::Value& value, QVariantMap& record)
{
    // The answer is the reason for refusing, and an empty string means success. On failure the
    // record may already hold the fields read before the bad one, so the caller must drop it.
    if (!value.is(fnd::Value::Kind::Dictionary))
        return fnd::localizedString("Localizable", "trLabelData holds %1 where a record belongs").arg(fnd::Value::kindName(value.kind()));
    for (const auto& [key, v] : value.toDictionary()) {
        switch (v.kind()) {
        case fnd::Value::Kind::String: record.insert(key, v.toString()); break;
        case fnd::Value::Kind::Bool: record.insert(key, v.toBool()); break;
        // Numbers are accepted on reading although recordToValue does not write them.
        case fnd::Value::Kind::Integer: record.insert(key, QVariant::fromValue(qint64(v.toInteger()))); break;
        case fnd::Value::Kind::Real: record.insert(key, v.toReal()); break;
        default:
            return fnd::localizedString("Localizable", "the record field \"%1\" in trLabelData holds %2, not a text")
                .arg(key, fnd::Value::kindName(v.kind()));
        }
    }
    return QString();
}

bool validLabelSize(fnd::Size s)
{
    // Infinity would pass the comparisons with zero, hence the finite test. The upper limit is
    // checked separately when loading.
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

} // namespace

void TRDocument::registerArchiveClasses()
{
    static std::once_flag once;
    // Every document's constructor comes through here; the flag makes the registration happen
    // once, even when several threads arrive together.
    std::call_once(once, [] {
        TRLabelItem::registerArchiveClass<TRLabelItem>(QStringLiteral("TRLabelItem"), {});
        TRPrintInfo::registerArchiveClass();
        TRRegisterItemArchiveClasses();
    });
}

void TRDocument::setPrintInfo(std::shared_ptr<TRPrintInfo> info)
{
    // Null is ignored and the present settings stay, so the archive always has print settings to
    // encode.
    if (info)
        _printInfo = std::move(info);
}

bool TRDocument::dataRepresentationOfType(const QString& type, QByteArray& data, QString& error)
{
    // A reason left from an earlier attempt would otherwise be shown by postSaveFailure for an
    // unrelated failure.
    _saveRefusal.clear();
    if (type != kLabelType && type != kTemplateType) {
        error = fnd::localizedString("Localizable", "Unknown type");
        return false;
    }
    // The file holds the editing text with its tokens, not a previewed record.
    bool wasPreviewing = editMode() == TREditModePreview;
    // A preview that shows the fields (no record chosen) shows them again afterwards.
    const bool recordWasLoaded = wasPreviewing && _recordLoaded;
    // Leaving preview puts the backed-up text back into the items. It also clears _recordLoaded,
    // which is why that flag was read beforehand.
    if (wasPreviewing)
        endPreviewMode();

    fnd::KeyedArchiver archiver;
    if (type == kTemplateType) {
        archiver.setOutputFormat(fnd::KeyedArchiver::Format::XML);
        archiver.encodeBool(true, "trTemplateModified");
    }
    // Sizes go in as oriented points, not inches. They are read back together with the options, so
    // no conversion is needed on loading.
    archiver.encodeSize(_size, "trLabelSize");
    archiver.encodeSize(_margins, "trLabelMargins");
    archiver.encodeInt32(_options, "trLabelOptions");
    // The items are archived with canonical token names and then turned back to the localized
    // ones, so the file does not depend on the user's language. The two calls must stay paired
    // around the encoding.
    unlocalizeFieldNames();
    archiver.encodeArray(_items, "trLabelItems");
    localizeFieldNames();
    // A template carries the layout without the merge records. Without this key, loading leaves
    // the document's records alone.
    if (type == kLabelType) {
        fnd::ValueArray records;
        for (const QVariantMap& record : _data)
            records.push_back(recordToValue(record));
        archiver.encodeValue(fnd::Value(std::move(records)), "trLabelData");
    }
    archiver.encodeObject(_printInfo.get(), "trLabelPrintInfo");
    data = archiver.encodedData();

    // Preview is set up again before the outcome is checked, so a failed save also leaves the user
    // in the mode they were in.
    if (wasPreviewing) {
        beginPreviewMode();
        // The index is tested against the record list before use, since a label may have no
        // records at all.
        if (recordWasLoaded && _currentRecord >= 0 && _currentRecord < _data.size())
            substituteFieldData(_data[_currentRecord], false);
    }
    if (archiver.failed() || data.isEmpty()) {
        error = fnd::localizedString("Localizable", "The label could not be archived: %1").arg(archiver.errorMessage());
        return false;
    }
    // What the reader would refuse is not written, so the old file stays.
    if (auto why = fnd::checkArchiveBytes(data)) {
        // Kept in the document as well as in error, because postSaveFailure takes no argument and
        // shows this reason instead of the general advice about disk space.
        _saveRefusal = fnd::localizedString("Localizable",
                                            "This label is too large to be saved as a file that opens again (%1). "
                                            "Please remove some records or pictures, then save again.")
                           .arg(*why);
        error = _saveRefusal;
        // Emptied so that bytes the reader would refuse cannot be taken for a usable archive.
        data.clear();
        return false;
    }
    return true;
}

bool TRDocument::loadDataRepresentation(const QByteArray& data, const QString& type, QString& error)
{
    if (type != kLabelType && type != kTemplateType) {
        error = fnd::localizedString("Localizable", "Unknown type");
        return false;
    }
    fnd::KeyedUnarchiver coder(data);
    // Always answers false, so that each check can set the message and leave in one statement.
    auto fail = [&error](const QString& why) {
        error = fnd::localizedString("Localizable", "The file is not a readable label: %1").arg(why);
        return false;
    };
    if (coder.failed())
        return fail(coder.errorMessage());
    if (!coder.containsValueForKey("trLabelSize"))
        return fail(fnd::localizedString("Localizable", "it has no label size (trLabelSize)."));

    // Everything is read aside first, so that a bad file leaves the document as it was.
    int options = coder.decodeInt32ForKey("trLabelOptions");
    // Decoding errors gather in the coder and are tested once after the last read, so the values
    // are not used before that test.
    fnd::Size size = coder.decodeSizeForKey("trLabelSize");
    fnd::Size margins = coder.decodeSizeForKey("trLabelMargins");
    TRLabelItemList items = coder.decodeArrayOf<TRLabelItem>("trLabelItems");
    // Tells a file without records from one with an empty list: the first keeps the present
    // records, the second clears them.
    bool hasRecords = coder.containsValueForKey("trLabelData");
    QList<QVariantMap> records;
    for (const fnd::Value& v : coder.decodeArrayForKey("trLabelData")) {
        QVariantMap record;
        QString why = recordFromValue(v, record);
        if (!why.isEmpty()) {
            // Handing the reason to the coder sends a bad record down the same failure path as a
            // damaged archive, before anything in the document has changed.
            coder.failWithError(why);
            break;
        }
        records.push_back(record);
    }
    std::shared_ptr<TRPrintInfo> printInfo = coder.decodeObjectOfClass<TRPrintInfo>("trLabelPrintInfo");
    if (coder.failed())
        return fail(coder.errorMessage());
    if (!validLabelSize(size))
        return fail(fnd::localizedString("Localizable", "the label size %1 is not a positive size.").arg(QString::fromStdString(fnd::toString(size))));
    // A size can be finite and still too large. Each side is tested, so 100 points by one more
    // than the maximum is refused.
    if (size.width > TRMaximumLabelCoordinate || size.height > TRMaximumLabelCoordinate)
        return fail(fnd::localizedString("Localizable", "the label size %1 is larger than %2 points.")
                        .arg(QString::fromStdString(fnd::toString(size)))
                        .arg(double(TRMaximumLabelCoordinate)));
    if (!std::isfinite(margins.width) || !std::isfinite(margins.height))
        return fail(fnd::localizedString("Localizable", "the label margins are not finite."));
    // The limit applies to the magnitude, so negative margins are held to it too.
    if (std::fabs(margins.width) > TRMaximumLabelCoordinate || std::fabs(margins.height) > TRMaximumLabelCoordinate)
        return fail(fnd::localizedString("Localizable", "the label margins %1 are larger than %2 points.")
                        .arg(QString::fromStdString(fnd::toString(margins)))
                        .arg(double(TRMaximumLabelCoordinate)));

    // From here on nothing can fail. The old items may be held elsewhere and must not keep
    // pointing here; one that already belongs to another document is left alone.
    for (const auto& old : _items)
        if (old->document() == this)
            old->setDocument(nullptr);
    _options = options;
    _size = size;
    _margins = margins;
    _items = std::move(items);
    // The file holds canonical token names, while the open document works with localized ones.
    localizeFieldNames();
    for (const auto& item : _items)
        item->setDocument(this);
    if (hasRecords)
        _data = std::move(records);
    if (printInfo)
        _printInfo = std::move(printInfo);
    // Older steps hold indexes and items of the replaced list; running one now would change the
    // wrong item or bring back one from the previous label.
    undoManager().removeAllActions();
    bool textCut = false;
    // The |= calls takeTextCutWhenDecoded on every text item, even after one has answered true. A
    // short-circuiting test would leave the later items unasked. However many texts were cut, one
    // notice is posted.
    for (const auto& item : _items)
        if (auto* text = dynamic_cast<TRTextItem*>(item.get()))
            textCut |= text->takeTextCutWhenDecoded();
    if (textCut) // told once the label is open and its window shows
        fnd::postMainThreadNotification(
            TRErrorNotification, fnd::localizedString("Localizable", "Some text on this label was too long and has been cut."),
            {{QStringLiteral("Details"),
              fnd::localizedString("Localizable", "A text item holds at most %1 characters; the label shows the "
                                                  "beginning of each longer text, and saving keeps only that.")
                  .arg(textlayout::kMaximumTextLength)}});
    return true;
}

bool TRDocument::writeWithBackupToFile(const QString& path, const QString& type, SaveOperation operation, QString& error)
{
    if (!DocumentBase::writeWithBackupToFile(path, type, operation, error))
        return false;
    // Posted after the base class reports success, so observers can rely on the file being there.
    // A copy saved as a template is announced as well, with its own type.
    fnd::NotificationCenter::defaultCenter().post(TRLabelDocumentSavedNotification, fnd::objectVariant(this),
                                                  {{QStringLiteral("Path"), path}, {QStringLiteral("Type"), type}});
    return true;
}

bool TRDocument::readFromFile(const QString& path, const QString& type, QString& error)
{
    if (!DocumentBase::readFromFile(path, type, error))
        return false;
    if (type == kTemplateType) {
        // Without a file name the next saveDocument goes to the save sheet, so the template is not
        // overwritten by the label made from it.
        setFileName(QString());
        setFileType(kLabelType);
        _templateName = path;
    }
    // Carries the path and type that were opened, so a template is still announced as a template
    // although the document has just become a label.
    fnd::NotificationCenter::defaultCenter().post(TRLabelDocumentOpenedNotification, fnd::objectVariant(this),
                                                  {{QStringLiteral("Path"), path}, {QStringLiteral("Type"), type}});
    return true;
}

QByteArray TRDocument::dataFromLabelItems(const TRLabelItemList& items, QString* error) const
{
    fnd::KeyedArchiver archiver;
    // The token names are not made canonical here, unlike in a saved file, so the items are not
    // touched and the method can be const.
    archiver.encodeArray(items, "trLabelItems");
    QByteArray data = archiver.encodedData();
    // The error is optional and is written only on failure; callers can recognise failure by the
    // empty result.
    if (error && data.isEmpty())
        *error = archiver.errorMessage();
    return data;
}

TRLabelItemList TRDocument::labelItemsFromData(const QByteArray& data, QString* error)
{
    fnd::KeyedUnarchiver coder(data);
    TRLabelItemList items = coder.decodeArrayOf<TRLabelItem>("trLabelItems");
    // A missing key is checked separately because decoding it need not count as a failure. An
    // archive with an empty item list is valid and gives an empty list with no error.
    if (coder.failed() || !coder.containsValueForKey("trLabelItems")) {
        // A well-formed archive of something else holds no items either.
        if (error)
            *error = coder.failed() ? coder.errorMessage() : QStringLiteral("the data holds no label items (trLabelItems)");
        return {};
    }
    // The items now point to this document but are not in its list yet; the caller adds them with
    // insertLabelItem, which also registers the undo step.
    for (const auto& item : items)
        item->setDocument(this);
    return items;
}

void TRDocument::setSaveSheet(TRSaveSheet* sheet)
{
    saveSheet() = sheet;
}

void TRDocument::saveDocument()
{
    saveDocumentWithDelegate({});
}

void TRDocument::saveDocumentAs()
{
    // Save As writes a label, and on success the new path becomes the document's own file.
    doCustomSave(kLabelType, SaveOperationSaveAs, {});
}

void TRDocument::saveDocumentTo()
{
    // Save To writes a template copy and leaves the document's file name, type and change state as
    // they were.
    doCustomSave(kTemplateType, SaveOperationSaveTo, {});
}

void TRDocument::saveDocumentWithDelegate(SaveCallback callback)
{
    // The file must still exist: one that was moved or deleted since the last save leads to the
    // sheet instead of being silently written again at the old place.
    if (!fileName().isEmpty() && QFileInfo::exists(fileName())) {
        QString error;
        bool saved = saveToOwnFile(error);
        if (!saved) {
            qWarning("Saving \"%s\" failed: %s", qPrintable(fileName()), qPrintable(error));
            postSaveFailure();
        }
        // On this path the callback runs before the method returns; with the sheet it runs when
        // the sheet ends. Callers must cope with both.
        if (callback)
            callback(*this, saved);
        return;
    }
    doCustomSave(kLabelType, SaveOperationSave, std::move(callback));
}

void TRDocument::doCustomSave(const QString& type, SaveOperation operation, SaveCallback callback)
{
    TRSaveSheet* sheet = saveSheet();
    if (!sheet) {
        qWarning("No save sheet to save \"%s\" with", qPrintable(displayName()));
        // The callback is told of the failure, so a caller waiting for the save, such as one about
        // to close the document, is not left without an answer.
        if (callback)
            callback(*this, false);
        return;
    }
    // The shared sheet may still hold the values of an earlier save, so all three are set before
    // it is shown.
    sheet->setOperationType(operation);
    sheet->setFileType(type);
    sheet->setFileName(fileName().isEmpty() ? displayName() : fileName());
    // The closure holds a plain pointer to the document, which must therefore live until the sheet
    // has ended. The callback is moved in, as this method returns before the answer comes.
    sheet->beginSheet(*this, [this, callback = std::move(callback)](int returnCode) { saveDocumentSheetDidEnd(returnCode, callback); });
}

void TRDocument::saveDocumentSheetDidEnd(int returnCode, const SaveCallback& callback)
{
    TRSaveSheet* sheet = saveSheet();
    bool saved = false;
    // Cancel skips the write and posts no error; the callback then gets false, the same as for a
    // failed save.
    if (returnCode != 0 && sheet) {
        // Path and type are read back from the sheet, since they may differ from what doCustomSave
        // put in.
        QString path = sheet->fileName();
        QString type = sheet->fileType();
        QString error;
        saved = writeWithBackupToFile(path, type, SaveOperation(sheet->operationType()), error);
        // The name, type and change mark are updated after a successful write only, so a failed
        // Save As leaves the document tied to its old file and still marked as changed.
        if (saved && SaveOperation(sheet->operationType()) != SaveOperationSaveTo) {
            setFileName(path);
            setFileType(type);
            updateChangeCount(ChangeCleared);
        } else if (saved) {
            // A copy saved as a template leaves the document its own file:
            // the next Save writes the label with its records, not the template.
        } else {
            qWarning("Saving \"%s\" failed: %s", qPrintable(path), qPrintable(error));
            postSaveFailure();
        }
    }
    // The sheet is closed before the callback runs, so the callback is free to start another save
    // or close the document.
    if (sheet)
        sheet->closeSheet();
    if (callback)
        callback(*this, saved);
}

void TRDocument::postSaveFailure() const
{
    // A recorded refusal names the real cause. Every other failure gets the general advice, while
    // the detailed error goes to the log in the callers.
    const QString details = !_saveRefusal.isEmpty()
        ? _saveRefusal
        : fnd::localizedString("Localizable",
                               "Please make sure that you have enough disk space and permission to write "
                               "files to the Tavrel Printer folder in your Documents folder.");
    fnd::NotificationCenter::defaultCenter().post(
        TRErrorNotification, fnd::localizedString("Localizable", "The label cannot be saved."),
        {{QStringLiteral("Details"), details}});
}
