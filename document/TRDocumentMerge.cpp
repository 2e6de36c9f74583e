// Merge records, field tokens and substitution of the document.
#include "TRDocument.h"

#include "FieldSubstitution.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRTextItem.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

// Both keys sit in the same map as the field values, so code that lists fields has to leave them
// out, as labelDataFieldNames does.
const QString TRDocument::kRecordUUIDKey = QStringLiteral("__TRLABELDATAUUID");
const QString TRDocument::kRecordPrintKey = QStringLiteral("__TRLABELDATAPRINT");

namespace {

void post(const QString& name, const TRDocument* doc, const QVariantMap& info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, fnd::objectVariant(doc), info);
}

// Values are flattened with QVariant::toString, so a value that has no string form becomes empty
// text.
FieldData fieldData(const QVariantMap& record)
{
    FieldData d;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        d.insert(it.key(), it.value().toString());
    return d;
}

// Standard names to their localized forms, or back; empty when they agree.
FieldData fieldNameMap(bool toLocalized)
{
    FieldData map;
    const QStringList& standard = merge::standardFieldNames();
    const QStringList& local = merge::localizedStandardFieldNames();
    // The two lists are paired by position, so the localized list needs an entry for each standard
    // name, in the same order.
    for (qsizetype i = 0; i < standard.size(); ++i) {
        if (standard[i] != local[i])
            map.insert(toLocalized ? standard[i] : local[i], toLocalized ? local[i] : standard[i]);
    }
    return map;
}

// TRTextItem is handed a pointer to this map, so it is static and outlives the call that fills it.
// There is one map for the whole process, and a new fill replaces the old.
FieldData& archiveNames()
{
    static FieldData names;
    return names;
}

template <class F> void forEachTextItem(const TRLabelItemList& items, F f)
{
    for (const auto& item : items)
        if (auto* text = dynamic_cast<TRTextItem*>(item.get()))
            f(*text);
}

} // namespace

void TRDocument::unlocalizeFieldNames()
{
    // Only the archive's copy of the text is renamed: the live items, and
    // with them the loaded record, stay as they are.
    archiveNames() = fieldNameMap(false);
    // Set even when the map is empty, so that the next localizeFieldNames ends the archiving state
    // and leaves the live tokens alone.
    _archivingTokens = true;
    TRTextItem::setArchiveFieldNameMap(archiveNames().isEmpty() ? nullptr : &archiveNames());
}

void TRDocument::localizeFieldNames()
{
    // After unlocalizeFieldNames this call only takes the archive map away. Without that earlier
    // call it goes on to rename the tokens in the live items.
    if (_archivingTokens) {
        _archivingTokens = false;
        TRTextItem::setArchiveFieldNameMap(nullptr);
        return;
    }
    const FieldData map = fieldNameMap(true);
    if (map.isEmpty())
        return;
    // substituteFieldData sets _recordLoaded, so the earlier value is kept here and put back
    // afterwards.
    const bool loaded = _recordLoaded;
    QVariantMap record;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        record.insert(it.key(), it.value());
    substituteFieldData(record, true);
    _recordLoaded = loaded; // renaming tokens loads no record
}

void TRDocument::substituteFieldData(const QVariantMap& record, bool asNewTokens)
{
    // The names are gathered before the loop because the loop rewrites the very contents they may
    // be scanned from.
    const QStringList list = labelFieldNames();
    const QSet<QString> names(list.cbegin(), list.cend());
    const FieldData data = fieldData(record);
    forEachTextItem(labelItems(), [&](TRTextItem& item) {
        merge::substituteFieldData(item.contents(), names, data, asNewTokens);
    });
    _recordLoaded = true;
}

// A record without the print key counts as not printable, since an absent value reads as false;
// prepareRecord adds the key as true.
QList<QVariantMap> TRDocument::labelDataToPrint() const
{
    QList<QVariantMap> out;
    for (const QVariantMap& r : _data)
        if (r.value(kRecordPrintKey).toBool())
            out.push_back(r);
    return out;
}

// The union over the records, as they need not share the same keys. It is sorted because a QSet
// has no stable order.
QStringList TRDocument::labelDataFieldNames() const
{
    QSet<QString> names;
    for (const QVariantMap& r : _data)
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            if (it.key() != kRecordUUIDKey && it.key() != kRecordPrintKey)
                names.insert(it.key());
    QStringList out(names.cbegin(), names.cend());
    out.sort();
    return out;
}

// Values already present are kept, so a record that comes back through undo has its old identifier
// and print mark.
QVariantMap TRDocument::prepareRecord(const QVariantMap& record)
{
    QVariantMap r = record;
    // Identifiers come from the UUID generator only: a time stamp repeats.
    if (!r.contains(kRecordUUIDKey))
        r.insert(kRecordUUIDKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!r.contains(kRecordPrintKey))
        r.insert(kRecordPrintKey, true);
    return r;
}

void TRDocument::addLabelDataRecord(const std::optional<QVariantMap>& record)
{
    addLabelDataRecord(record, int(_data.size()));
}

void TRDocument::addLabelDataRecord(const std::optional<QVariantMap>& record, int index)
{
    // Clamping comes before the undo step captures the index, so undo removes the row really used.
    // With 3 records, 7 becomes 3 and -1 becomes 0.
    index = std::clamp(index, 0, int(_data.size()));
    QVariantMap r;
    if (record) {
        r = *record;
    } else {
        // No record given means a blank one, with an empty value for each name known from the
        // label or the data.
        for (const QString& name : allFieldNames())
            r.insert(name, QString());
    }
    r = prepareRecord(r);
    undoManager().registerUndo([this, index] { removeLabelDataRecordAtIndex(index); });
    _data.insert(index, r);
    post(TRLabelDocumentRecordUpdatedNotification, this, {{"Record", r}, {"Index", index}});
}

void TRDocument::addLabelDataRecords(const QList<QVariantMap>& records)
{
    // The group makes the whole batch a single undo step, though each record registers its own
    // removal.
    undoManager().beginUndoGrouping();
    for (const QVariantMap& r : records)
        addLabelDataRecord(r);
    undoManager().endUndoGrouping();
}

void TRDocument::replaceLabelDataRecord(const QVariantMap& record, int index)
{
    if (index < 0 || index >= _data.size())
        return;
    const QVariantMap old = _data[index];
    const QVariantMap r = prepareRecord(record);
    undoManager().registerUndo([this, old, index] { replaceLabelDataRecord(old, index); });
    _data[index] = r;
    post(TRLabelDocumentRecordUpdatedNotification, this, {{"Record", r}, {"Index", index}});
}

void TRDocument::removeLabelDataRecordAtIndex(int index)
{
    if (index < 0 || index >= _data.size())
        return;
    // Copied before the removal, because undo needs the full record to insert it again at this
    // index.
    const QVariantMap old = _data[index];
    undoManager().registerUndo([this, old, index] { addLabelDataRecord(old, index); });
    _data.removeAt(index);
    // Needed when the current index has fallen off the end: with 3 records and the last one
    // current, removal leaves 2, so index 1 is selected and loaded.
    if (_currentRecord >= _data.size())
        setCurrentRecordIndex(int(_data.size()) - 1);
    post(TRLabelDocumentRecordUpdatedNotification, this, {{"Index", index}});
}

// Returns false, with nothing changed, only for an index outside the data. Choosing the current
// record again posts no selection, but still loads it if _recordLoaded is false.
bool TRDocument::setCurrentRecordIndex(int index)
{
    if (index < 0 || index >= _data.size())
        return false;
    if (index != _currentRecord) {
        // Cleared first so that the load below runs for the new record. The selection is posted
        // before that load, so its observers run while the label does not yet show the record.
        _recordLoaded = false;
        _currentRecord = index;
        post(TRLabelDocumentRecordSelectedNotification, this, {{"Record", _data[index]}, {"Index", index}});
    }
    if (!_recordLoaded)
        loadRecordAtIndex(index);
    return true;
}

// Walks forward from the current record without wrapping, and selects and loads the skipped
// records on its way. With print marks true, false, true and record 0 current, it stops at 2. On
// false, the last record reached stays current.
bool TRDocument::setCurrentRecordToNextPrintableRecord()
{
    while (true) {
        if (!setCurrentRecordIndex(_currentRecord + 1))
            return false;
        if (_data[_currentRecord].value(kRecordPrintKey).toBool())
            return true;
    }
}

void TRDocument::loadRecordAtIndex(int index)
{
    if (index < 0 || index >= _data.size())
        return;
    const QVariantMap record = _data[index];
    // Leaving and re-entering preview brings the template's tokens back. Without it the previous
    // record's values would still stand in the text, and there would be no tokens to fill.
    endPreviewMode();
    beginPreviewMode();
    substituteFieldData(record, false);
    post(TRLabelDocumentDataUpdatedNotification, this);
}

QStringList TRDocument::labelFieldNames() const
{
    // In preview the contents hold a record's values in place of tokens, so the names are read
    // from the backed-up text.
    const bool previewing = editMode() == TREditModePreview;
    QSet<QString> names;
    forEachTextItem(labelItems(), [&](TRTextItem& item) {
        merge::scanFieldNames(previewing ? item.backedUpContents().string() : item.contents().string(), names);
    });
    QStringList out(names.cbegin(), names.cend());
    out.sort();
    return out;
}

// The label's names come first, then those found only in the data. Label names City and Name with
// data names Age and City give City, Name, Age.
QStringList TRDocument::allFieldNames() const
{
    QStringList out = labelFieldNames();
    for (const QString& name : labelDataFieldNames())
        if (!out.contains(name))
            out.push_back(name);
    return out;
}

void TRDocument::insertTextIntoLabel(const QString& text)
{
    TRTextItem* target = nullptr;
    for (const auto& item : labelItems()) // an address item first
        if (item->className() == QLatin1String("TRAddressItem")) {
            target = dynamic_cast<TRTextItem*>(item.get());
            break;
        }
    // Reached when no address item was found or it is not a text item. The helper cannot stop
    // early, so the inner test keeps the first match.
    if (!target)
        forEachTextItem(labelItems(), [&](TRTextItem& item) {
            if (!target)
                target = &item;
        });
    if (!target) {
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification,
            fnd::localizedString("Localizable", "Cannot find an item on the label to hold the text you imported."),
            {{"Details", fnd::localizedString("Localizable",
                                              "Please create an address item or text item on this label, "
                                              "then try using the Tavrel Printer text service again.")}});
        return;
    }
    // The text goes into the template, not a previewed record, as one step.
    endPreviewMode();
    undoManager().beginUndoGrouping();
    target->takeServiceText(text);
    undoManager().endUndoGrouping();
    // The redraw waits for the event loop, and the item may be deleted or taken off its document
    // by then; the weak pointer and the document test cover both.
    std::weak_ptr<TRLabelItem> weak = target->shared_from_this();
    QTimer::singleShot(0, [weak] {
        if (auto item = weak.lock(); item && item->document())
            item->document()->invalidateLabelItem(item.get());
    });
}
