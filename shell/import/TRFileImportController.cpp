/*
 * Runs one import from file choice to did-end. runModalForWindow asks for a path, openPanelDidEnd
 * reads and parses the file and opens the preview sheet, and the sheet's finish passes through
 * sheetDidEnd to endImport, which calls the caller back. Cancelling the panel or failing to read
 * records goes straight to endImport. The preview edits _fields and _records in place, and
 * importedRecords() builds its answer from them, so choices and edits made in the sheet are in the
 * result. _reloading marks changes the code makes to the widgets itself.
 */
#include "TRFileImportController.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "SharedInstance.h"
#include "TextDecoding.h"
#include "TRDocument.h"
#include "TRFileImport.h"
#include "TRNotifications.h"
#include "TRRecordPosition.h"
#include "ui_FileImport.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>
#include <QFileSystemModel>

namespace {

// Past this a file is refused before it is read: the preview keeps every cell.
constexpr qint64 kMaxImportFileSize = qint64(64) << 20;

// Folders to walk through, and the files the importer takes.
class ImportFileFilter : public QSortFilterProxyModel {
protected:
    // Folders must pass, or the user could not walk down to a file inside them.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* files = static_cast<QFileSystemModel*>(sourceModel());
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || TRFileImportController::acceptsFile(files->filePath(index));
    }
};

std::optional<QString> runOpenPanel(QWidget* parent)
{
    QFileDialog panel(parent);
    // The proxy model works in Qt's own dialog; a native panel would not use it.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setProxyModel(new ImportFileFilter);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().front();
}

TRFileImportController::OpenPanel& openPanel()
{
    // Made on first use and handed out by reference, so setOpenPanel can replace it in place.
    static TRFileImportController::OpenPanel panel = &runOpenPanel;
    return panel;
}

std::shared_ptr<TRDocument> currentDocument()
{
    TRDocumentController* documents = TRDocumentController::shared();
    return documents ? documents->currentDocument() : nullptr;
}

} // namespace

TRFileImportController& TRFileImportController::sharedController()
{
    return fnd::SharedInstance<TRFileImportController>::get();
}

void TRFileImportController::setOpenPanel(OpenPanel panel)
{
    // An empty function brings back the built-in panel.
    openPanel() = panel ? std::move(panel) : OpenPanel(&runOpenPanel);
}

bool TRFileImportController::acceptsFile(const QString& path)
{
    static const QStringList extensions = {QStringLiteral("txt"), QStringLiteral("text"), QStringLiteral("rtf"),
                                           QStringLiteral("rtfd")};
    const QFileInfo info(path);
    if (extensions.contains(info.suffix(), Qt::CaseInsensitive))
        return true;
    if (info.isDir())
        return false;
    // Decided by kind where the suffix is not listed: a .csv file passes, because text/csv
    // inherits text/plain.
    return QMimeDatabase().mimeTypeForFile(info).inherits(QStringLiteral("text/plain"));
}

TRFileImportController::TRFileImportController()
{
    loadWindow();
}

TRFileImportController::~TRFileImportController() = default;

void TRFileImportController::loadWindow()
{
    _sheet.make(windowNibName());
    _sheet->_list->setColumnWidth(0, 200);
    connect(_sheet->_okButton, &QPushButton::clicked, this, [this] { dialogFinished(1); });
    connect(_sheet->_cancelButton, &QPushButton::clicked, this, [this] { dialogFinished(0); });
    connect(_sheet->_forwardButton, &QPushButton::clicked, this, &TRFileImportController::nextRecord);
    connect(_sheet->_backButton, &QPushButton::clicked, this, &TRFileImportController::previousRecord);
    connect(_sheet->_recordSlider, &QSlider::valueChanged, this, [this] {
        if (!_reloading)
            updateRecordDisplay(true);
    });
    // reloadTable fills the cells with setText, which raises this signal as typing does. Without
    // the _reloading test, merely showing a short row would write empty cells into its record.
    connect(_sheet->_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!_reloading && item->column() == 1)
            setValueForColumn(item->row(), item->text());
    });
    // Escape and the close box end the sheet as Cancel does.
    connect(_sheet.dialog(), &QDialog::finished, this, &TRFileImportController::sheetDidEnd);
    // The document window takes the sheet down with it when it goes, and the caller with it.
    connect(_sheet.dialog(), &QObject::destroyed, this, [this] {
        _completion = nullptr;
    });
}

QDialog* TRFileImportController::window()
{
    // While open, the sheet is a child of the document window and may be destroyed with it, so the
    // form is built anew when it is gone.
    if (!_sheet.dialog())
        loadWindow();
    return _sheet.dialog();
}

void TRFileImportController::runModalForWindow(QWidget* window, DidEnd didEnd)
{
    _parentWindow = window;
    _completion = std::move(didEnd);
    const std::optional<QString> path = openPanel()(window);
    // The panel runs its own event loop, in which the window may be destroyed. _parentWindow then
    // turns null while the plain pointer keeps its old value, which tells this case from a call
    // made without a window.
    if (window && !_parentWindow) {
        _completion = nullptr; // the caller went with its window while the panel ran
        return;
    }
    openPanelDidEnd(path);
}

void TRFileImportController::openPanelDidEnd(const std::optional<QString>& path)
{
    if (!path) {
        endImport(0);
        return;
    }
    // The general message, for a file that was read but gave no records; readFile replaces the
    // texts where it knows a closer reason.
    QString message = fnd::localizedString("Localizable", "No data records could be read from the file.");
    QString details = fnd::localizedString("Localizable",
                                           "Files must contain data separated by tab characters.  The first line "
                                           "should contain the names of the data fields, and subsequent lines should "
                                           "hold the data, one record per line.");
    const std::optional<QString> text = readFile(*path, message, details);
    _fields.clear();
    _records.clear();
    _maxFields = 0;
    if (text) {
        _currentRecordIndex = 0;
        parseFileContents(*text);
    }
    // A file with nothing but a header line ends here too.
    if (_records.isEmpty()) {
        // Nothing of an earlier import is offered again.
        _fields.clear();
        fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message, {{"Details", details}});
        endImport(0);
        return;
    }
    // Called for its effect: it makes sure that the form exists before _sheet is used below.
    window();
    // The menus must exist before updateRecordDisplay, since reloadTable selects in those it finds
    // and makes none.
    for (int row = 0; row < _fields.size(); ++row)
        buildMenuForRow(row);
    _sheet->_recordSlider->setMinimum(1);
    // The slider counts from 1 and takes an int, while _currentRecordIndex counts from 0.
    _sheet->_recordSlider->setMaximum(int(std::min<qsizetype>(_records.size(), INT_MAX)));
    updateRecordDisplay(false);
    beginSheet(_sheet.dialog(), _parentWindow);
}

std::optional<QString> TRFileImportController::readFile(const QString& path, QString& message, QString& details)
{
    // Folders and devices hold no records (a device may never end); a file
    // gone since the panel, or not ours to read, is said so below.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        details = fnd::localizedString("Localizable", "The file \"%1\" could not be opened: %2.")
                      .arg(info.fileName(), file.errorString());
        return std::nullopt;
    }
    // The size is read, not asked for: a file may grow while it is read.
    const QByteArray bytes = file.read(kMaxImportFileSize + 1);
    // One byte more than the limit was asked for, so a file of exactly 67108864 bytes passes and
    // one with a single byte more is refused.
    if (bytes.size() > kMaxImportFileSize) {
        message = fnd::localizedString("Localizable", "The file is too large to import.");
        details = fnd::localizedString("Localizable", "The file \"%1\" is larger than 64 MB.")
                      .arg(info.fileName());
        return std::nullopt;
    }
    return decodeTextBytes(bytes);
}

bool TRFileImportController::parseFileContents(const QString& text)
{
    fileimport::Table table = fileimport::parseTable(text);
    _records = std::move(table.records);
    _maxFields = table.maxFields;
    _fields = std::move(table.fields);
    const auto document = currentDocument();
    // Without a document there are no field names, and mapFields then turns the columns into
    // "none".
    _fieldNames = document ? document->labelFieldNames() : QStringList();
    if (!_fields.isEmpty())
        _fields = fileimport::mapFields(_fields, _fieldNames);
    return true;
}

void TRFileImportController::dialogFinished(int tag)
{
    // done() emits finished(), which leads to sheetDidEnd. The visibility test keeps a call that
    // comes after the sheet has closed from ending it again.
    if (_sheet.dialog() && _sheet.dialog()->isVisible())
        _sheet.dialog()->done(tag);
}

void TRFileImportController::sheetDidEnd(int returnCode)
{
    // The sheet is detached before the callback runs, so it survives if the callback destroys the
    // document window.
    endSheet(_sheet.dialog());
    endImport(returnCode);
}

void TRFileImportController::endImport(int returnCode)
{
    // The callback is moved out and cleared before it is called. It may therefore start another
    // import, which stores a new one, and a second end finds nothing to call.
    DidEnd completion = std::move(_completion);
    _completion = nullptr;
    if (completion)
        completion(nullptr, returnCode);
}

QList<QVariantMap> TRFileImportController::importedRecords()
{
    return fileimport::buildRecords(_fields, _records);
}

void TRFileImportController::updateRecordDisplay(bool fromSlider)
{
    if (!_sheet)
        return;
    // Slider value 3 shows index 2. The inner max keeps the upper bound at 0 when there are no
    // records, as clamp needs bounds in order.
    if (fromSlider)
        _currentRecordIndex = std::clamp<qsizetype>(_sheet->_recordSlider->value() - 1, 0,
                                                    std::max<qsizetype>(_records.size() - 1, 0));
    else {
        // setValue raises valueChanged, whose handler would call this method again with fromSlider
        // true.
        _reloading = true;
        _sheet->_recordSlider->setValue(int(_currentRecordIndex + 1));
        _reloading = false;
    }
    _sheet->_recordNumberText->setText(
        recordPositionText(_records.isEmpty() ? 0 : _currentRecordIndex + 1, _records.size()));
    reloadTable();
}

void TRFileImportController::nextRecord()
{
    // Stops at the last record instead of wrapping round, and stays at 0 when there are none.
    _currentRecordIndex = std::min(_currentRecordIndex + 1, std::max<qsizetype>(_records.size() - 1, 0));
    updateRecordDisplay(false);
}

void TRFileImportController::previousRecord()
{
    _currentRecordIndex = std::max<qsizetype>(_currentRecordIndex - 1, 0);
    updateRecordDisplay(false);
}

void TRFileImportController::setFieldForColumn(qsizetype column, const QString& name)
{
    if (column < 0 || column >= _fields.size())
        return;
    const QString none = fileimport::noneName();
    // With columns Name and City, choosing Name for the second gives "none" and Name. "none"
    // itself may stand in several columns, so it is not taken from another.
    if (name != none)
        if (const qsizetype other = _fields.indexOf(name); other >= 0 && other != column)
            _fields[other] = none;
    _fields[column] = name;
    reloadTable();
}

void TRFileImportController::setValueForColumn(qsizetype column, const QString& value)
{
    if (column < 0 || column >= _fields.size() || _currentRecordIndex >= _records.size())
        return;
    QStringList& record = _records[_currentRecordIndex];
    // Setting column 3 in a row of two cells pads it to four, so that the index below exists.
    while (record.size() <= column)
        record.push_back(QString());
    record[column] = value;
}

void TRFileImportController::buildMenuForRow(int row)
{
    if (!_sheet)
        return;
    // The table has one row per column of the file, so its height changes with the file and not
    // with the record shown.
    if (_sheet->_list->rowCount() != _fields.size()) {
        _sheet->_list->clearContents();
        _sheet->_list->setRowCount(int(_fields.size()));
    }
    // A menu already in the row is refilled rather than replaced. Its connection stays right,
    // because it captured the column's position and not a field name.
    auto* menu = qobject_cast<QComboBox*>(_sheet->_list->cellWidget(row, 0));
    if (!menu) {
        menu = new QComboBox;
        // activated comes from the user's choice and not from setCurrentIndex, so reloadTable can
        // set the menus without calling setFieldForColumn.
        connect(menu, &QComboBox::activated, this,
                [this, menu, row](int index) { setFieldForColumn(row, menu->itemText(index)); });
        _sheet->_list->setCellWidget(row, 0, menu);
    }
    const QSignalBlocker block(menu);
    menu->clear();
    menu->addItems(_fieldNames);
    menu->insertSeparator(menu->count());
    menu->addItem(fileimport::noneName());
    // Looked up by text, because the separator takes an index of its own between the field names
    // and "none".
    menu->setCurrentIndex(menu->findText(_fields.value(row)));
}

void TRFileImportController::reloadTable()
{
    if (!_sheet)
        return;
    _reloading = true;
    const QStringList empty;
    // The named empty list gives the reference something that outlives this line when there is no
    // current record.
    const QStringList& record = _currentRecordIndex < _records.size() ? _records[_currentRecordIndex] : empty;
    for (int row = 0; row < _sheet->_list->rowCount() && row < _fields.size(); ++row) {
        if (auto* menu = qobject_cast<QComboBox*>(_sheet->_list->cellWidget(row, 0))) {
            const QSignalBlocker block(menu);
            menu->setCurrentIndex(menu->findText(_fields[row]));
        }
        QTableWidgetItem* item = _sheet->_list->item(row, 1);
        if (!item) {
            item = new QTableWidgetItem;
            _sheet->_list->setItem(row, 1, item);
        }
        // value() gives an empty string past the end of a short row, so showing the row does not
        // lengthen it.
        item->setText(record.value(row));
    }
    _reloading = false;
}
