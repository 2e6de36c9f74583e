/*
 * Edits a document's merge records one at a time in a modal sheet and writes each value straight
 * back into the document. A cell edit begins through ValueDelegate, which notes the record's
 * unique ID; closing the editor raises itemChanged, and valueEdited stores the text in the record
 * with that ID. The document's notifications then redraw slider, count and table through
 * updateRecordDisplay. While _reloading is set, signals the code raises itself are not taken for
 * the user's. commitEdit has to run before the current record or the document changes, so that
 * text still in an editor is stored first.
 */
#include "TRDataEntryWindowController.h"

#include "SharedInstance.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRRecordPosition.h"
#include "ui_EditDataWindow.h"

#include <QDialog>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// Tells the sheet when an edit begins, so the edit keeps to its record, and
// lets Tab and Shift-Tab step from value to value past the name cells.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(std::function<void()> began, std::function<void(int)> step, QObject* parent)
        : QStyledItemDelegate(parent), _began(std::move(began)), _step(std::move(step))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Noted before the editor exists, so the edit belongs to the record current when typing
        // starts, even if another becomes current later.
        _began();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

protected:
    // The view installs the delegate as event filter on its editors. The stock handling of Tab
    // would ask the view for the neighbouring cell, which can be a field name; here the key is
    // used up and _step picks the row.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                _step(key == Qt::Key_Tab ? 1 : -1);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> _began;
    std::function<void(int)> _step;
};

} // namespace

TRDataEntryWindowController& TRDataEntryWindowController::sharedController()
{
    return fnd::SharedInstance<TRDataEntryWindowController>::get();
}

TRDataEntryWindowController::TRDataEntryWindowController()
{
    loadWindow();
}

TRDataEntryWindowController::~TRDataEntryWindowController()
{
    _observers.clear();
}

// Builds the dialog and connects its widgets. It runs in the constructor and again from window()
// when the dialog is gone; as the widgets are new each time, no connection is made twice.
void TRDataEntryWindowController::loadWindow()
{
    _sheet.make(windowNibName());
    QTableWidget* table = _sheet->_tableView;
    table->setColumnWidth(0, 150);
    table->setItemDelegateForColumn(1, new ValueDelegate(
                                           [this] {
                                               const int i = _labelDocument ? _labelDocument->currentRecordIndex() : -1;
                                               _editedRecordID = hasRecords() ? _labelDocument->labelData()[i]
                                                                                    .value(TRDocument::kRecordUUIDKey)
                                                                                    .toString()
                                                                              : QString();
                                           },
                                           [this](int step) {
                                               // Past either end nothing opens: with 5 rows, Tab on
                                               // row 4 gives 5 and the edit just ends, without
                                               // wrapping.
                                               const int row = _sheet->_tableView->currentRow() + step;
                                               if (row >= 0 && row < _sheet->_tableView->rowCount())
                                                   _sheet->_tableView->selectRow(row); // which begins its edit
                                           },
                                           table));
    connect(_sheet->_forward, &QPushButton::clicked, this, &TRDataEntryWindowController::nextRecord);
    connect(_sheet->_backward, &QPushButton::clicked, this, &TRDataEntryWindowController::previousRecord);
    connect(_sheet->_add, &QPushButton::clicked, this, &TRDataEntryWindowController::addRecord);
    connect(_sheet->_remove, &QPushButton::clicked, this, &TRDataEntryWindowController::removeRecord);
    connect(_sheet->_doneButton, &QPushButton::clicked, this, [this] { dialogFinished(1); });
    connect(_sheet->_recordSlider, &QSlider::valueChanged, this, [this] {
        if (!_reloading) {
            commitEdit();
            updateRecordDisplay(true);
        }
    });
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!_reloading && item->column() == 1)
            valueEdited(item->row(), item->text());
    });
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!_reloading)
            beginEditing(_sheet->_tableView->currentRow());
    });
    // A click on the row already selected edits it too.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int) { beginEditing(row); });
    // Escape and the close box close the sheet as its button does.
    connect(_sheet.dialog(), &QDialog::finished, this, &TRDataEntryWindowController::sheetDidEnd);
    // The document window takes the sheet down with it when it goes.
    connect(_sheet.dialog(), &QObject::destroyed, this, [this] {
        _observers.clear();
    });
}

// The dialog can be destroyed with the window it was opened on. The sheet built in its place gets
// its field rows from setLabelDocument, which beginSheet calls next.
QDialog* TRDataEntryWindowController::window()
{
    if (!_sheet.dialog())
        loadWindow();
    return _sheet.dialog();
}

void TRDataEntryWindowController::beginSheet(QWidget* window, const std::shared_ptr<TRDocument>& document)
{
    QDialog* sheet = this->window();
    setLabelDocument(document);
    // setParent without flags would turn the dialog into a plain child widget inside the window,
    // so its own flags are handed back with Qt::Sheet added.
    if (window)
        sheet->setParent(window, sheet->windowFlags() | Qt::Sheet);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    // beginEditing refuses while the dialog is hidden, so a row selected earlier gets its editor
    // here, after open().
    if (_sheet->_tableView->currentRow() >= 0)
        beginEditing(_sheet->_tableView->currentRow());
}

// True only if the current index names an existing record; an index of -1 gives false even when
// there are records.
bool TRDataEntryWindowController::hasRecords() const
{
    if (!_labelDocument)
        return false;
    const int i = _labelDocument->currentRecordIndex();
    return i >= 0 && i < _labelDocument->labelData().size();
}

void TRDataEntryWindowController::setLabelDocument(const std::shared_ptr<TRDocument>& document)
{
    window();
    // An open edit still belongs to the old document, so it is committed before _labelDocument
    // changes.
    commitEdit();
    _observers.clear();
    _labelDocument = document;
    _dataFields.clear();
    if (document) {
        // The mode is read once, before endPreviewMode: the names are gathered outside preview,
        // and only a document that was in preview goes back to it.
        const bool previewing = document->editMode() == TREditModePreview;
        if (previewing)
            document->endPreviewMode();
        _dataFields = document->allFieldNames();
        if (previewing)
            document->beginPreviewMode();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // The record shown can change under the sheet (a label being printed):
        // an open edit goes into its own record first.
        const QVariant object = fnd::objectVariant(document.get());
        _observers.emplace_back(center, center.addObserver(TRLabelDocumentRecordSelectedNotification, object,
                                                           [this](const fnd::Notification&) {
                                                               if (_reloading)
                                                                   return;
                                                               commitEdit();
                                                               updateRecordDisplay(false);
                                                           }));
        _observers.emplace_back(center, center.addObserver(TRLabelDocumentRecordUpdatedNotification, object,
                                                           [this](const fnd::Notification&) {
                                                               if (!_reloading)
                                                                   updateRecordDisplay(false);
                                                           }));
    }
    {
        _reloading = true;
        QTableWidget* table = _sheet->_tableView;
        table->clearContents();
        table->setRowCount(int(_dataFields.size()));
        for (int row = 0; row < _dataFields.size(); ++row) {
            // Row n stands for _dataFields[n] here, in valueEdited and in reloadTable, so sorting
            // or inserting rows would store values under the wrong field.
            auto* name = new QTableWidgetItem(_dataFields[row]);
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            table->setItem(row, 0, name);
            table->setItem(row, 1, new QTableWidgetItem);
        }
        _reloading = false;
    }
    if (document && document->labelData().isEmpty())
        addRecord();
    else
        updateRecordDisplay(false);
}

// The index goes to the document without a range check: on the last of 3 records nextRecord passes
// 3, on the first previousRecord passes -1. Both then call updateRecordDisplay(false), which shows
// whatever index the document reports.
void TRDataEntryWindowController::setCurrentRecordIndex(int index)
{
    reloadTable();
    if (_labelDocument)
        _labelDocument->setCurrentRecordIndex(index);
}

// The slider counts from 1 and the document from 0: with 3 records the range is 1 to 3 and slider
// value 2 is index 1. Without records the range is 0 to 0.
void TRDataEntryWindowController::updateRecordDisplay(bool fromSlider)
{
    if (!_sheet)
        return;
    const int count = _labelDocument ? int(_labelDocument->labelData().size()) : 0;
    QSlider* slider = _sheet->_recordSlider;
    _reloading = true;
    // A shrinking range clamps the value and raises valueChanged: from 5 records to 4, a slider at
    // 5 jumps to 4. That must not pass for a choice of the user.
    slider->setRange(count > 0 ? 1 : 0, count);
    _reloading = false;
    if (fromSlider && _labelDocument) {
        _labelDocument->setCurrentRecordIndex(slider->value() - 1);
    } else {
        _reloading = true;
        slider->setValue(_labelDocument ? _labelDocument->currentRecordIndex() + 1 : 0);
        _reloading = false;
    }
    const int current = _labelDocument ? _labelDocument->currentRecordIndex() : 0;
    _sheet->_recordCount->setText(recordPositionText(count > 0 ? current + 1 : 0, count));
    reloadTable();
}

void TRDataEntryWindowController::nextRecord()
{
    commitEdit();
    if (_labelDocument)
        setCurrentRecordIndex(_labelDocument->currentRecordIndex() + 1);
    updateRecordDisplay(false);
}

void TRDataEntryWindowController::previousRecord()
{
    commitEdit();
    if (_labelDocument)
        setCurrentRecordIndex(_labelDocument->currentRecordIndex() - 1);
    updateRecordDisplay(false);
}

void TRDataEntryWindowController::addRecord()
{
    if (!_labelDocument)
        return;
    commitEdit();
    _labelDocument->addLabelDataRecord(std::nullopt);
    _labelDocument->setCurrentRecordIndex(int(_labelDocument->labelData().size()) - 1);
    updateRecordDisplay(false);
}

void TRDataEntryWindowController::removeRecord()
{
    if (!_labelDocument)
        return;
    commitEdit();
    reloadTable();
    if (_sheet)
        _sheet->_tableView->clearSelection();
    // The document refuses an index out of range (no records at all).
    _labelDocument->removeLabelDataRecordAtIndex(_labelDocument->currentRecordIndex());
    updateRecordDisplay(false);
}

// done() raises finished and so runs sheetDidEnd, whose own commitEdit finds no editor left.
// Escape and the close box reach sheetDidEnd without passing here, which is why both methods
// commit.
void TRDataEntryWindowController::dialogFinished(int tag)
{
    commitEdit();
    if (_sheet.dialog() && _sheet.dialog()->isVisible())
        _sheet.dialog()->done(tag);
}

void TRDataEntryWindowController::sheetDidEnd()
{
    commitEdit();
    if (_labelDocument && _labelDocument->editMode() == TREditModePreview) {
        // The preview shows the edited values.
        _labelDocument->endPreviewMode();
        _labelDocument->beginPreviewMode();
        // Restarting the preview leaves no record filled in; choosing the current one again fills
        // the label.
        setCurrentRecordIndex(_labelDocument->currentRecordIndex());
    }
    // Detached from the window, the shared dialog is not destroyed with it and can be opened on
    // another; the flags keep it a dialog.
    if (_sheet.dialog() && _sheet.dialog()->parentWidget())
        _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags());
}

// Ends the open edit as if the user had left the cell. commitData makes the delegate write the
// text into the item, which raises itemChanged and runs valueEdited; only then is the editor
// closed. Both are protected slots of the view, hence the calls by name.
void TRDataEntryWindowController::commitEdit()
{
    QTableWidget* table = _sheet ? _sheet->_tableView : nullptr;
    if (!table)
        return;
    // The table has no widgets of its own: a widget at the current cell is its open editor.
    QWidget* editor = table->indexWidget(table->currentIndex());
    if (!editor || _committing)
        return;
    // Storing the value can make the document send notifications whose handler calls commitEdit
    // again, with the editor still open; the flag turns that call away.
    _committing = true;
    QMetaObject::invokeMethod(table, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(table, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    // Cleared last, as valueEdited needs the ID during the commit.
    _editedRecordID.clear();
    _committing = false;
}

// The record is found by the ID noted when the edit began, not by the current index: begun on
// index 2 and committed after the document moved to 3, the text still goes to index 2, or wherever
// that record now stands.
void TRDataEntryWindowController::valueEdited(int row, const QString& text)
{
    if (!_labelDocument || row < 0 || row >= _dataFields.size())
        return;
    const QList<QVariantMap>& data = _labelDocument->labelData();
    qsizetype index = _labelDocument->currentRecordIndex();
    if (!_editedRecordID.isEmpty()) {
        index = -1;
        for (qsizetype i = 0; i < data.size() && index < 0; ++i)
            if (data[i].value(TRDocument::kRecordUUIDKey).toString() == _editedRecordID)
                index = i;
    }
    if (index < 0 || index >= data.size())
        return; // its record is gone
    QVariantMap record = data[index];
    const QString& field = _dataFields[row];
    // Unchanged text makes no undo step. A field the record lacks differs from one that is empty,
    // so it is written even with empty text.
    if (record.contains(field) && record.value(field).toString() == text)
        return;
    record.insert(field, text);
    _labelDocument->replaceLabelDataRecord(record, int(index));
}

void TRDataEntryWindowController::beginEditing(int row)
{
    if (!_sheet)
        return;
    if (!hasRecords() || row < 0 || row >= _dataFields.size() || !_sheet.dialog()->isVisible())
        return;
    QTableWidget* table = _sheet->_tableView;
    QTableWidgetItem* item = table->item(row, 1);
    // A click on another row calls this twice, from itemSelectionChanged and from cellClicked; the
    // second call finds the editor already open.
    if (!item || table->indexWidget(table->indexFromItem(item)))
        return;
    // The edited cell becomes the current one: commitEdit finds its editor there.
    table->selectionModel()->setCurrentIndex(table->indexFromItem(item), QItemSelectionModel::NoUpdate);
    table->editItem(item);
}

void TRDataEntryWindowController::reloadTable()
{
    if (!_sheet)
        return;
    // A plain flag, not a count: it is false on leaving, so reloadTable must not be called inside
    // another stretch that relies on it being set.
    _reloading = true;
    QTableWidget* table = _sheet->_tableView;
    const bool records = hasRecords();
    const QVariantMap empty;
    const QVariantMap& record = records ? _labelDocument->labelData()[_labelDocument->currentRecordIndex()] : empty;
    for (int row = 0; row < table->rowCount() && row < _dataFields.size(); ++row) {
        QTableWidgetItem* value = table->item(row, 1);
        // An open edit keeps its typing (any change of the item would reset
        // the editor): a move to another record commits it first, so only a
        // change of this record (its print tick) comes here under it.
        if (!value || table->indexWidget(table->indexFromItem(value)))
            continue;
        value->setText(record.value(_dataFields[row]).toString());
        const Qt::ItemFlags usable = Qt::ItemIsEditable | Qt::ItemIsSelectable;
        // Without a record the cells can be neither selected nor edited, so no edit starts that
        // has nowhere to go.
        value->setFlags(records ? value->flags() | usable : value->flags() & ~usable);
        QTableWidgetItem* name = table->item(row, 0);
        name->setFlags(records ? name->flags() | Qt::ItemIsSelectable : name->flags() & ~Qt::ItemIsSelectable);
    }
    _reloading = false;
}
