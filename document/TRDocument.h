// The label document: the stock's size, margins and option bits, the item
// list (index 0 front-most), the merge records, the edit modes, and the label
// and template files. Public size and margin calls are in inches and portrait
// terms; the document stores points as the label is oriented.
#pragma once

#include "DocumentBase.h"
#include "Geometry.h"
#include "TRView.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class TRLabelItem;
class TRPrintView;
class TRPrintInfo;
class TRDocument;

// What the document needs of the shared save sheet (the shell's TRSaveWindowController).
class TRSaveSheet {
public:
    virtual ~TRSaveSheet() = default;
    virtual void setOperationType(int operation) = 0;
    virtual void setFileType(const QString& type) = 0;
    virtual void setFileName(const QString& name) = 0;
    virtual int operationType() const = 0;
    virtual QString fileType() const = 0;
    virtual QString fileName() const = 0;
    // Shows the sheet on the document's window; didEnd gets the return code (0 Cancel).
    virtual void beginSheet(TRDocument& document, std::function<void(int returnCode)> didEnd) = 0;
    virtual void closeSheet() = 0;
};

enum TRLabelOption : int {
    TRLabelOptionFoldover = 1,
    TRLabelOptionLandscape = 2,
    TRLabelOptionPortrait = 4,
    TRLabelOptionFlip = 8,
    TRLabelOptionRound = 16,
};

using TRLabelItemList = std::vector<std::shared_ptr<TRLabelItem>>;

class TRDocument : public DocumentBase {
public:
    // A new label from the label defaults ("LabelDefaultSize",
    // "LabelDefaultMargins", "LabelDefaultOptions").
    TRDocument();
    // Size and margins in inches, portrait terms.
    TRDocument(fnd::Size size, fnd::Size margins, int options);
    ~TRDocument() override;

    // The first call makes the one shared window controller through the
    // factory the application sets; every call adds it to the document.
    static void setWindowControllerFactory(std::function<std::shared_ptr<DocumentWindowController>()> factory);
    void makeWindowControllers();

    // Geometry. The setters register no undo, mark nothing and redraw nothing.
    fnd::Size documentSize() const;
    void setDocumentSize(fnd::Size inches);
    fnd::Size documentMargins() const;
    void setDocumentMargins(fnd::Size inches);
    fnd::Size documentSizeInPoints() const { return _size; }
    fnd::Size documentMarginsInPoints() const { return _margins; }
    int options() const { return _options; }
    // Switching the landscape bit swaps the stored size and margins.
    void setOptions(int options);
    // Size, margins (inches, portrait terms) and options as one change that
    // registers its inverse and tells the window; the items are not re-fitted.
    void setLabelSetup(fnd::Size size, fnd::Size margins, int options);
    fnd::Rect documentUsableBounds() const;
    void fitLabelItemsToLabel();
    static fnd::Rect boundsForLabelItems(const TRLabelItemList& items);
    static fnd::Rect drawingBoundsForLabelItems(const TRLabelItemList& items, const TRView& view);

    // Items; each change registers its inverse on the undo manager.
    const TRLabelItemList& labelItems() const { return _items; }
    void insertLabelItem(const std::shared_ptr<TRLabelItem>& item, int index);
    void removeLabelItemAtIndex(int index);
    void removeLabelItem(const TRLabelItem* item);
    // The item ends up in front of the item that was at the index; index
    // counts positions before the removal (0 front, count back).
    void moveLabelItem(const std::shared_ptr<TRLabelItem>& item, int index);
    int indexOfLabelItem(const TRLabelItem* item) const;
    void invalidateLabelItem(TRLabelItem* item);
    void invalidateLabelItems(const TRLabelItemList& items);
    bool itemsLocked() const { return _itemsLocked; }
    void setItemsLocked(bool locked);

    // Modes.
    TREditMode editMode() const;
    void beginPreviewMode();
    void endPreviewMode();

    QString labelPartNumbers() const { return _partNumbers; }
    void setLabelPartNumbers(const QString& text) { _partNumbers = text; }
    const QString& templateName() const { return _templateName; }

    // Whether a record's values stand in the items (merge code).
    bool recordLoaded() const { return _recordLoaded; }

    // Print settings, archived under trLabelPrintInfo.
    const std::shared_ptr<TRPrintInfo>& printInfo() const { return _printInfo; }
    void setPrintInfo(std::shared_ptr<TRPrintInfo> info);

    // Files: "Label" (binary keyed archive) and "Template" (XML keyed archive).
    // Reading checks what it takes and changes nothing when the file is bad.
    bool dataRepresentationOfType(const QString& type, QByteArray& data, QString& error) override;
    bool loadDataRepresentation(const QByteArray& data, const QString& type, QString& error) override;
    // Post TRLabelDocumentSavedNotification / TRLabelDocumentOpenedNotification on success.
    bool writeWithBackupToFile(const QString& path, const QString& type, SaveOperation operation, QString& error) override;
    // An opened template becomes an untitled label that remembers the template's path.
    bool readFromFile(const QString& path, const QString& type, QString& error) override;

    // Pasteboard archive of items ("Tavrel Printer Document Format"): binary,
    // trLabelItems alone, tokens as they stand.
    QByteArray dataFromLabelItems(const TRLabelItemList& items, QString* error = nullptr) const;
    // Empty list and an error for data that is not such an archive.
    TRLabelItemList labelItemsFromData(const QByteArray& data, QString* error = nullptr);

    // Saving through the shared save sheet that the application sets.
    using SaveCallback = std::function<void(TRDocument& document, bool didSave)>;
    static void setSaveSheet(TRSaveSheet* sheet);
    void saveDocument();
    void saveDocumentAs();
    void saveDocumentTo();
    void saveDocumentWithDelegate(SaveCallback callback);
    void doCustomSave(const QString& type, SaveOperation operation, SaveCallback callback);
    void saveDocumentSheetDidEnd(int returnCode, const SaveCallback& callback);

    // Puts the document's classes (items, print settings) on the archive allow-list; idempotent.
    static void registerArchiveClasses();

    // ---- Field tokens and merge substitution (TRDocumentMerge.cpp, owned by the
    // merge code): token names to their canonical and localized forms, and a
    // record's values into the items.
    void unlocalizeFieldNames();
    void localizeFieldNames();
    void substituteFieldData(const QVariantMap& record, bool asNewTokens);

    // Merge records. Each record maps field names to texts and carries the
    // two private keys below; add, replace and remove are undoable.
    static const QString kRecordUUIDKey;  // "__TRLABELDATAUUID"
    static const QString kRecordPrintKey; // "__TRLABELDATAPRINT"
    const QList<QVariantMap>& labelData() const { return _data; }
    QList<QVariantMap> labelDataToPrint() const;
    QStringList labelDataFieldNames() const;
    void setLabelData(const QList<QVariantMap>& records) { _data = records; }
    static QVariantMap prepareRecord(const QVariantMap& record);
    // Without a record: a blank one holding every field name.
    void addLabelDataRecord(const std::optional<QVariantMap>& record = std::nullopt);
    void addLabelDataRecord(const std::optional<QVariantMap>& record, int index);
    void addLabelDataRecords(const QList<QVariantMap>& records);
    void replaceLabelDataRecord(const QVariantMap& record, int index);
    void removeLabelDataRecordAtIndex(int index);

    int currentRecordIndex() const { return _currentRecord; }
    bool setCurrentRecordIndex(int index);
    bool setCurrentRecordToNextPrintableRecord();
    void loadRecordAtIndex(int index);

    QStringList labelFieldNames() const;
    QStringList allFieldNames() const;

    // Text another application sends into the label: one undo step.
    void insertTextIntoLabel(const QString& text);

    // The print view: a view of the usable area at scale, drawing at the
    // resolution, in preview mode until closePrintView. With useRecords it
    // starts at the first record marked for printing, and answers none when
    // no record is marked.
    std::unique_ptr<TRPrintView> openAndInitializePrintView(bool useRecords, float scale, int resolution, bool flipped);
    void closePrintView(std::unique_ptr<TRPrintView> view);
    // Before each printed label: the next serial number into every serialized text kind.
    void serializeBarcodes();

protected:
    QString _templateName;
    int _currentRecord = 0;
    bool _recordLoaded = false;

private:
    fnd::Size toStored(fnd::Size inches) const;
    fnd::Size fromStored(fnd::Size points) const;
    // Points as stored, so that undo gives back exactly what was there.
    void setStoredSetup(fnd::Size size, fnd::Size margins, int options);

    TRLabelItemList _items;
    std::shared_ptr<TRPrintInfo> _printInfo;
    QList<QVariantMap> _data;
    fnd::Size _size;
    int _options = 0;
    fnd::Size _margins;
    QString _partNumbers;
    bool _itemsLocked = false;
    bool _inPreview = false;
    bool _archivingTokens = false; // the item archive is renaming tokens
    QString _saveRefusal; // why the last archive was not written: it would not open again
    void postSaveFailure() const;
};
