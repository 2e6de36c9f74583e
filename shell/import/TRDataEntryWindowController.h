#pragma once
// The record entry sheet ("EditDataWindow"): the document's merge records one
// at a time, as a table of field names and values, with a slider and next and
// previous buttons, and Add and Remove. Every edit goes straight into the
// document as one undoable step; the sheet keeps no copy, and the record
// shown is the document's current record.

#include "NotificationCenter.h"
#include "SharedInstance.h"
#include "TRSheet.h"
#include "TRShellHooks.h"

#include <QObject>

#include <memory>

namespace Ui {
class EditDataWindow;
}

class TRDataEntryWindowController : public QObject, public TRRecordEntrySheet {
    Q_OBJECT
public:
    static TRDataEntryWindowController& sharedController();
    static QString windowNibName() { return QStringLiteral("EditDataWindow"); }

    ~TRDataEntryWindowController() override;

    // setLabelDocument, then the sheet on window.
    void beginSheet(QWidget* window, const std::shared_ptr<TRDocument>& document) override;

    // Fixes the rows to the document's field names; a document without
    // records gets a blank one to start on.
    void setLabelDocument(const std::shared_ptr<TRDocument>& document);
    const std::shared_ptr<TRDocument>& labelDocument() const { return _labelDocument; }
    void setCurrentRecordIndex(int index);
    // fromSlider: the slider picked the record; else the slider follows it.
    void updateRecordDisplay(bool fromSlider);
    void nextRecord();
    void previousRecord();
    void addRecord();
    void removeRecord();
    // The button that closes the sheet; the edits are already in the document.
    void dialogFinished(int tag);

    QDialog* window();
    const QStringList& dataFields() const { return _dataFields; }

private:
    friend class fnd::SharedInstance<TRDataEntryWindowController>;
    TRDataEntryWindowController();
    void loadWindow();
    void sheetDidEnd();
    // An open edit goes into the record it was begun on before anything moves.
    void commitEdit();
    void valueEdited(int row, const QString& text);
    void beginEditing(int row);
    void reloadTable();
    bool hasRecords() const;

    std::shared_ptr<TRDocument> _labelDocument;
    QStringList _dataFields;
    QString _editedRecordID; // the record an open edit belongs to
    std::vector<fnd::ScopedObserver> _observers;
    bool _reloading = false;
    bool _committing = false;
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::EditDataWindow> _sheet;
};
