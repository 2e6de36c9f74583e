/*
 * Shows a document's merge records in a panel beside a main window, with print ticks, and follows
 * a print run through them. RecordModel reads the document's own list and keeps just a row count,
 * so changes have to reach it through the document's notifications or a reload. Selecting a row
 * sets the document's current record, and a current record changed elsewhere selects its row;
 * comparing the two keeps that from going round. During a run, records are found by unique ID
 * through a cached index, ticks are cleared as labels finish, and the earlier record is shown
 * again at the end.
 */
#include "TRDocumentDrawer.h"

#include "FieldSubstitution.h"
#include "LocalizedStrings.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRPrintingNotifications.h"
#include "TRTickListModel.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_RecordDrawer.h"

#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// One row per merge record: its print tick and its summary.
class RecordModel : public TRTickListModel {
public:
    RecordModel(const std::shared_ptr<TRDocument>& document, QObject* parent)
        : TRTickListModel(fnd::localizedString("Localizable", "Print"), fnd::localizedString("Localizable", "Record"),
                          parent),
          _document(document)
    {
    }

    const QList<QVariantMap>* records() const { return _document ? &_document->labelData() : nullptr; }
    // _rows, not the size of the list: the document changes first and notifies after, while a view
    // must see the count change between the begin and end calls of the model.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QList<QVariantMap>* all = records();
        if (!all || !index.isValid() || index.row() >= all->size())
            return {};
        const QVariantMap& record = all->at(index.row());
        if (index.column() == 0 && role == Qt::CheckStateRole)
            return record.value(TRDocument::kRecordPrintKey).toBool() ? Qt::Checked : Qt::Unchecked;
        if (index.column() == 1 && role == Qt::DisplayRole)
            return TRDocumentDrawer::summaryOfRecord(record);
        return {};
    }

    // Writes the tick through the document. No dataChanged is emitted here: it comes from
    // recordChanged, once the document reports the replaced record.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const QList<QVariantMap>* all = records();
        if (!all || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= all->size())
            return false;
        QVariantMap record = all->at(index.row());
        record.insert(TRDocument::kRecordPrintKey, value.toInt() == Qt::Checked);
        _document->replaceLabelDataRecord(record, index.row());
        return true;
    }

    void setDocument(const std::shared_ptr<TRDocument>& document)
    {
        beginResetModel();
        _document = document;
        _rows = records() ? int(records()->size()) : 0;
        endResetModel();
    }
    void reload() { setDocument(_document); }

    // One record added, replaced or removed at index: only that row changes.
    void recordChanged(int index)
    {
        // The kind of change is read from the counts, as the document has already changed. With
        // _rows at 5, a count of 6 is an insertion (index 5 appends), 4 a removal and 5 a
        // replacement; anything else is more than one row's worth and resets the model.
        const int count = records() ? int(records()->size()) : 0;
        if (index < 0 || index > _rows) {
            reload();
        } else if (count == _rows + 1) {
            beginInsertRows({}, index, index);
            _rows = count;
            endInsertRows();
        } else if (count == _rows - 1 && index < _rows) {
            beginRemoveRows({}, index, index);
            _rows = count;
            endRemoveRows();
        } else if (count == _rows && index < _rows) {
            emit dataChanged(this->index(index, 0), this->index(index, 1));
        } else {
            reload();
        }
    }

private:
    std::shared_ptr<TRDocument> _document;
    int _rows = 0;
};

// The cast holds for _model, which the constructor creates as a RecordModel.
RecordModel* model(QAbstractTableModel* m) { return static_cast<RecordModel*>(m); }

// Where the window goes when a panel of the content width d opens beside
// it: moved or narrowed to fit the screen, then widened by the panel on the
// side with more room, and kept on the screen (also when it stood partly off
// it before).
struct DrawerFit {
    QRect window;
    bool panelOnLeft;
};

// Moved left until its right edge is on the screen, then right until its left edge is.
QRect keptOnScreen(QRect frame, const QRect& screen)
{
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    // Last, so a frame wider than the screen has its left edge visible and runs over on the right.
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    return frame;
}

// On a screen 1440 wide starting at 0, with d = 250, need is 270. A window at x 500, 900 wide, has
// 500 free on the left and 40 on the right: the panel opens on the left and the result is x 230,
// width 1170, so the right edge stays at 1400. One at x 100, 1300 wide, is narrowed to 1170, moved
// to x 0 and fills the screen together with a panel on the right.
DrawerFit fitWindowForDrawer(const QRect& w, const QRect& screen, int d)
{
    const int need = d + 20;
    int width = w.width();
    if (need > screen.width() - width)
        width = screen.width() - need;
    const int leftRoom = w.x() - screen.x();
    const int rightRoom = (screen.x() + screen.width()) - (w.x() + width);
    int x = w.x();
    const bool onLeft = leftRoom > rightRoom;
    if (onLeft && need > leftRoom)
        x = screen.x() + need;
    else if (!onLeft && need > rightRoom)
        x = screen.x() + screen.width() - need - width;
    return {keptOnScreen(QRect(onLeft ? x - need : x, w.y(), width + need, w.height()), screen), onLeft};
}

bool directPrinting()
{
    return fnd::UserDefaults::standard().integerForKey(kUseDirectPrinting) != 0;
}

} // namespace

TRDocumentDrawer::TRDocumentDrawer(QMainWindow* window, std::function<void()> fill)
    : _window(window), _fill(std::move(fill))
{
    _drawer = new QDockWidget(window);
    _drawer->setObjectName(QStringLiteral("RecordDrawer"));
    _drawer->setFeatures(QDockWidget::NoDockWidgetFeatures);
    _drawer->setTitleBarWidget(new QWidget(_drawer));
    auto* contents = new QWidget(_drawer);
    _ui = std::make_unique<Ui::RecordDrawer>();
    _ui->setupUi(contents);
    _drawer->setWidget(contents);
    _drawer->hide();
    // The window takes the panel down with it when it goes first: nothing
    // may reach the gone widgets after that.
    connect(_drawer.data(), &QObject::destroyed, this, [this] {
        _observers.clear();
        _documentObservers.clear();
        _ui.reset();
    });
    setContentWidth(_contentWidth);
    // Owned by the drawer object, not the panel, so it outlives a panel the window has destroyed.
    _model = new RecordModel(nullptr, this);
    _followTimer = new QTimer(this);
    _followTimer->setSingleShot(true);
    connect(_followTimer, &QTimer::timeout, this, &TRDocumentDrawer::showPendingRecord);
    awakeFromNib();
}

TRDocumentDrawer::~TRDocumentDrawer()
{
    _observers.clear();
    _documentObservers.clear();
    if (_window)
        _window->removeEventFilter(this);
    // Deleting the panel raises destroyed, whose handler clears _observers and _ui; that is done
    // here, while those members still exist. A null pointer is ignored.
    delete _drawer.data();
}

void TRDocumentDrawer::awakeFromNib()
{
    QTableView* list = _ui->_list;
    list->setModel(_model);
    // The tick column is as wide as its title or a check box: sized to its
    // contents, every tick cleared during a run would measure every row again.
    QStyle* style = list->style();
    const int tickWidth = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list)
        + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    list->horizontalHeader()->resizeSection(0, std::max(tickWidth, list->horizontalHeader()->sectionSizeHint(0)));
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!_selecting)
            selectionChanged();
    });
    connect(list, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != 0)
            editEntry();
    });
    connect(_ui->_addButton, &QPushButton::clicked, this, &TRDocumentDrawer::addEntry);
    connect(_ui->_editButton, &QPushButton::clicked, this, &TRDocumentDrawer::editEntry);
    connect(_ui->_removeButton, &QPushButton::clicked, this, &TRDocumentDrawer::removeEntry);
    connect(_ui->_selectAllButton, &QPushButton::clicked, this, &TRDocumentDrawer::selectAll);
    connect(_ui->_selectNoneButton, &QPushButton::clicked, this, &TRDocumentDrawer::selectNone);
    // activated comes from the user's choice alone, not from clear() or setCurrentIndex(), so
    // refilling the menu selects no printer.
    connect(_ui->_printerMenu, &QComboBox::activated, this, &TRDocumentDrawer::choosePrinter);
    _ui->_removeButton->setEnabled(false);

    auto& center = fnd::NotificationCenter::defaultCenter();
    auto observe = [&](const QString& name, void (TRDocumentDrawer::*handler)(const fnd::Notification&)) {
        _observers.emplace_back(center, center.addObserver(name, [this, handler](const fnd::Notification& note) {
                                    (this->*handler)(note);
                                }));
    };
    observe(TRSelectedPrinterChangedNotification, &TRDocumentDrawer::printerConfigChanged);
    observe(TRPrinterConfigurationChangedNotification, &TRDocumentDrawer::printerConfigChanged);
    for (const QString& name : {TRPrintingStartedNotification, TRPrintingLabelStartedNotification,
                                TRPrintingLabelFinishedNotification, TRPrintingFinishedNotification})
        observe(name, &TRDocumentDrawer::printerStatusChanged);
    if (_window)
        _window->installEventFilter(this);
    // No notification has come yet, so the menu is filled by hand; the configuration name is
    // needed, as the other one just moves the selection.
    printerConfigChanged({TRPrinterConfigurationChangedNotification, {}, {}});
}

QTableView* TRDocumentDrawer::list() const { return _ui ? _ui->_list : nullptr; }
QComboBox* TRDocumentDrawer::printerMenu() const { return _ui ? _ui->_printerMenu : nullptr; }
QWidget* TRDocumentDrawer::panel() const { return _drawer; }

void TRDocumentDrawer::setContentWidth(int width)
{
    _contentWidth = width;
    // The 20 is the same as in fitWindowForDrawer; they must change together, or the window grows
    // by a different width than the panel takes.
    if (_drawer)
        _drawer->setFixedWidth(width + 20);
}

void TRDocumentDrawer::setLabelDocument(const std::shared_ptr<TRDocument>& document)
{
    _documentObservers.clear();
    _labelDocument = document;
    // -1 marks the ID index as out of date, since no list has that size. The record to return to
    // after a run belonged to the former document and is forgotten too.
    _indexedCount = -1;
    _recordBeforeRun.clear();
    if (document) {
        auto& center = fnd::NotificationCenter::defaultCenter();
        const QVariant object = fnd::objectVariant(document.get());
        _documentObservers.emplace_back(
            center, center.addObserver(TRLabelDocumentRecordUpdatedNotification, object,
                                       [this](const fnd::Notification& note) { recordDataChanged(note); }));
        _documentObservers.emplace_back(
            center, center.addObserver(TRLabelDocumentRecordSelectedNotification, object,
                                       [this](const fnd::Notification&) { currentRecordChanged(); }));
    }
    _selecting = true;
    model(_model)->setDocument(document);
    _selecting = false;
    reloadData();
}

// The selected row is read before the reset drops it. With _selecting muting the signals in
// between, selectionChanged is called once by hand at the end, so the Remove button and the
// document learn the final state.
void TRDocumentDrawer::reloadData()
{
    if (!_ui)
        return;
    // A reload keeps the selected row when it is still there.
    const int selected = selectedIndex();
    _selecting = true;
    model(_model)->reload();
    if (selected >= 0 && selected < _model->rowCount())
        _ui->_list->selectRow(selected);
    _selecting = false;
    selectionChanged();
}

int TRDocumentDrawer::selectedIndex() const
{
    if (!_ui)
        return -1;
    const QModelIndexList rows = _ui->_list->selectionModel()->selectedRows();
    // Checked against the document, not the model: a row whose record is already removed counts as
    // not selected. A result of 0 or more thus also means there is a document.
    if (rows.isEmpty() || !_labelDocument || rows.front().row() >= _labelDocument->labelData().size())
        return -1;
    return rows.front().row();
}

void TRDocumentDrawer::setSelectedIndex(int index)
{
    if (!_ui)
        return;
    if (index < 0 || index >= _model->rowCount())
        _ui->_list->clearSelection();
    else
        _ui->_list->selectRow(index);
}

void TRDocumentDrawer::selectionChanged()
{
    if (!_ui)
        return;
    const int row = selectedIndex();
    _ui->_removeButton->setEnabled(row >= 0);
    if (!_labelDocument)
        return;
    if (row >= 0) {
        // The document's notification leads back to currentRecordChanged, which finds the row
        // already selected and stops.
        _labelDocument->setCurrentRecordIndex(row);
    } else if (_labelDocument->editMode() == TREditModePreview) {
        // The label shows its unfilled text.
        _labelDocument->endPreviewMode();
        _labelDocument->beginPreviewMode();
    }
}

void TRDocumentDrawer::currentRecordChanged()
{
    if (!_ui)
        return;
    if (!_labelDocument)
        return;
    const int current = _labelDocument->currentRecordIndex();
    if (current < 0 || current >= _model->rowCount() || current == selectedIndex())
        return;
    _ui->_list->selectRow(current);
    _ui->_list->scrollTo(_model->index(current, 0));
}

// Passes a changed record on to the model and decides whether the ID index survives. It does if
// the count is unchanged and the record at Index still maps to its own row, as when a printed
// label clears its tick; otherwise each finished label would index all records again. A missing
// Index becomes -1, which reloads the model.
void TRDocumentDrawer::recordDataChanged(const fnd::Notification& note)
{
    const QVariant index = note.userInfo.value(QStringLiteral("Index"));
    model(_model)->recordChanged(index.isValid() ? index.toInt() : -1);
    // A replaced record keeps its row; one added or removed moves the rows after it.
    if (!_labelDocument || !index.isValid() || _indexedCount != _labelDocument->labelData().size())
        _indexedCount = -1;
    else if (const int row = index.toInt(); row >= 0 && row < _labelDocument->labelData().size()
             && _recordIndex.value(_labelDocument->labelData()[row].value(TRDocument::kRecordUUIDKey).toString(), -1) != row)
        _indexedCount = -1;
    // The label shows the selected record filled in: an edit of it, its undo
    // or its redo shows there at once.
    if (_labelDocument && index.isValid() && _labelDocument->editMode() == TREditModePreview
        && index.toInt() == _labelDocument->currentRecordIndex() && index.toInt() == selectedIndex())
        _labelDocument->loadRecordAtIndex(index.toInt());
}

void TRDocumentDrawer::openDrawerIfNecessary()
{
    if (_labelDocument && !_labelDocument->labelData().isEmpty())
        openDrawer();
}

bool TRDocumentDrawer::isOpen() const
{
    // isHidden() is the panel's own state: a panel in a window not yet shown still counts as open,
    // where isVisible() would say no.
    return _drawer && !_drawer->isHidden();
}

void TRDocumentDrawer::openDrawer()
{
    if (!_window || !_drawer)
        return;
    // Going through the opening twice would save the widened frame as the one to return to.
    if (isOpen()) {
        reloadData();
        return;
    }
    const QRect frame = _window->geometry();
    QScreen* screen = _window->screen();
    const QRect screenFrame = screen ? screen->availableGeometry() : frame;
    const DrawerFit fit = fitWindowForDrawer(frame, screenFrame, _contentWidth);
    _oldWindowFrame = frame;
    // Keeps eventFilter from taking the moves and resizes made here for the user's and forgetting
    // _oldWindowFrame.
    _drawerOpening = true;
    // Taken out first, so the panel can change sides; removeDockWidget hides it, hence show().
    _window->removeDockWidget(_drawer);
    _window->addDockWidget(fit.panelOnLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, _drawer);
    _drawer->show();
    setWindowGeometry(fit.window);
    _drawerOpening = false;
    reloadData();
}

void TRDocumentDrawer::closeDrawer()
{
    if (!_drawer || !isOpen())
        return;
    _drawerOpening = true;
    _drawer->hide();
    // An empty frame means the user moved or resized the window since the drawer opened; it then
    // stays as it is.
    if (_window && _oldWindowFrame.width() > 0)
        setWindowGeometry(_oldWindowFrame);
    _drawerOpening = false;
    _oldWindowFrame = QRect();
}

// The frame is noted before setGeometry, since the move and resize events may arrive during the
// call as well as later.
void TRDocumentDrawer::setWindowGeometry(const QRect& frame)
{
    _drawerWindowFrame = frame;
    _window->setGeometry(frame);
}

bool TRDocumentDrawer::eventFilter(QObject* watched, QEvent* event)
{
    // Other events come also while the window is being taken down.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && _window && watched == _window.data()) {
        // The user moved or resized the window: closing leaves it there. A
        // window manager may report the drawer's own move late; it is known
        // by its rectangle.
        if (!_drawerOpening && _window->geometry() != _drawerWindowFrame)
            _oldWindowFrame = QRect();
    }
    return QObject::eventFilter(watched, event);
}

void TRDocumentDrawer::addEntry()
{
    if (!_labelDocument)
        return;
    _labelDocument->addLabelDataRecord(std::nullopt);
    // The new record is made current before _fill runs, so that the callback finds it there.
    _labelDocument->setCurrentRecordIndex(int(_labelDocument->labelData().size()) - 1);
    if (_fill)
        _fill();
}

void TRDocumentDrawer::editEntry()
{
    if (!_ui)
        return;
    const int row = selectedIndex();
    if (row < 0)
        return;
    _labelDocument->setCurrentRecordIndex(row);
    if (_fill)
        _fill();
}

void TRDocumentDrawer::removeEntry()
{
    if (!_ui)
        return;
    const int row = selectedIndex();
    if (row < 0)
        return;
    _ui->_list->clearSelection();
    _labelDocument->removeLabelDataRecordAtIndex(row);
    reloadData();
    const int count = int(_labelDocument->labelData().size());
    // The record that moved up takes the selection: after removing row 1 of 5 it is row 1 again,
    // after removing row 4 it is min(4, 3) = 3.
    if (count > 0)
        _ui->_list->selectRow(std::min(row, count - 1));
}

void TRDocumentDrawer::selectAll()
{
    setAllPrintFlagsTo(true);
}

void TRDocumentDrawer::selectNone()
{
    setAllPrintFlagsTo(false);
}

void TRDocumentDrawer::setAllPrintFlagsTo(bool print)
{
    if (!_labelDocument)
        return;
    fnd::UndoManager& undo = _labelDocument->undoManager();
    undo.beginUndoGrouping(); // one step however many records
    // The list is read anew on each pass and just a copy is changed, as replacing goes through the
    // document. A return between begin and end would leave the undo group open.
    for (int i = int(_labelDocument->labelData().size()) - 1; i >= 0; --i) {
        QVariantMap record = _labelDocument->labelData()[i];
        record.insert(TRDocument::kRecordPrintKey, print);
        _labelDocument->replaceLabelDataRecord(record, i);
    }
    undo.endUndoGrouping();
    if (_ui)
        _ui->_list->viewport()->update();
}

// Maps each unique ID to its row in the current list. It is const so that lookups can build it
// when needed; _indexedCount remembers the size it was built for.
void TRDocumentDrawer::indexRecords() const
{
    _recordIndex.clear();
    _indexedCount = 0;
    if (!_labelDocument)
        return;
    const QList<QVariantMap>& data = _labelDocument->labelData();
    _recordIndex.reserve(data.size());
    // The first record of an identifier answers, as a search from the start would.
    for (int i = int(data.size()) - 1; i >= 0; --i)
        _recordIndex.insert(data[i].value(TRDocument::kRecordUUIDKey).toString(), i);
    _indexedCount = data.size();
}

int TRDocumentDrawer::indexOfDataWithReference(const QString& reference) const
{
    if (!_labelDocument || reference.isEmpty())
        return -1;
    const QList<QVariantMap>& data = _labelDocument->labelData();
    // A different size means the index is out of date, and -1 differs from every size. With equal
    // sizes the row found is in range, so its record can be compared with the reference below.
    if (_indexedCount != data.size())
        indexRecords();
    auto found = _recordIndex.constFind(reference);
    if (found != _recordIndex.cend() && data[*found].value(TRDocument::kRecordUUIDKey).toString() != reference) {
        // The records were replaced without a word: index them anew.
        indexRecords();
        found = _recordIndex.constFind(reference);
    }
    return found == _recordIndex.cend() ? -1 : *found;
}

void TRDocumentDrawer::printerConfigChanged(const fnd::Notification& note)
{
    if (!_ui)
        return;
    if (note.name == TRPrinterConfigurationChangedNotification) {
        QComboBox* menu = _ui->_printerMenu;
        menu->clear();
        if (!directPrinting()) {
            menu->addItem(fnd::localizedString("Localizable", "Print via the system print service"));
            return;
        }
        if (TRPrinterList* printers = TRPrinterList::shared())
            menu->addItems(printers->printerNames());
    }
    selectPrinterInMenu();
}

void TRDocumentDrawer::selectPrinterInMenu()
{
    if (!_ui)
        return;
    TRPrinterList* printers = TRPrinterList::shared();
    if (!printers || !directPrinting())
        return;
    const int selected = printers->selectedPrinterIndex();
    if (selected >= 0 && selected < _ui->_printerMenu->count())
        _ui->_printerMenu->setCurrentIndex(selected);
}

void TRDocumentDrawer::choosePrinter(int index)
{
    // The one item of the system print service names no printer.
    if (!directPrinting())
        return;
    TRPrinterList* printers = TRPrinterList::shared();
    if (!printers)
        return;
    // The menu was filled from printerNames(), so this relies on printers() having the same order:
    // item 2 stands for ids[2].
    const QStringList ids = printers->printers();
    if (index >= 0 && index < ids.size())
        printers->selectPrinterByID(ids[index]);
}

// The list is disabled between the start and the finish of a run, and the label notifications in
// between move the shown record and clear ticks.
void TRDocumentDrawer::printerStatusChanged(const fnd::Notification& note)
{
    if (!_ui)
        return;
    if (note.name == TRPrintingStartedNotification) {
        _ui->_list->setEnabled(false);
        // A Retry starts the run again: the record to go back to stays.
        if (!_followingRun) {
            _followingRun = true;
            const int current = _labelDocument ? _labelDocument->currentRecordIndex() : -1;
            // Kept as an ID, because the record's row can change before the run ends.
            _recordBeforeRun = current >= 0 && current < _labelDocument->labelData().size()
                ? _labelDocument->labelData()[current].value(TRDocument::kRecordUUIDKey).toString()
                : QString();
            indexRecords();
        }
    } else if (note.name == TRPrintingFinishedNotification) {
        _ui->_list->setEnabled(true);
        // A record still waiting to be shown would otherwise replace the one restored below.
        _followTimer->stop();
        // However the run ended (done, cancelled, an error cancelled), the
        // label shows the record chosen before it again.
        if (std::exchange(_followingRun, false) && _labelDocument) {
            const int before = indexOfDataWithReference(std::exchange(_recordBeforeRun, QString()));
            if (before >= 0 && before != _labelDocument->currentRecordIndex())
                _labelDocument->setCurrentRecordIndex(before);
        }
    } else if (_labelDocument) {
        // These notifications are observed for no particular document, so a label of another one
        // also arrives; its reference is not found and it is passed over.
        const int index = indexOfDataWithReference(note.userInfo.value(TRPrintingReferenceKey).toString());
        if (index < 0)
            return;
        if (note.name == TRPrintingLabelStartedNotification) {
            showPrintingRecord(note.userInfo.value(TRPrintingReferenceKey).toString());
        } else if (note.name == TRPrintingLabelFinishedNotification) {
            // The tick goes as each label finishes, so after a run broken off midway the records
            // not reported as finished keep theirs.
            QVariantMap record = _labelDocument->labelData()[index];
            record.insert(TRDocument::kRecordPrintKey, false);
            _labelDocument->replaceLabelDataRecord(record, index);
        }
    }
}

// Limits how often the label is redrawn in a fast run. If the last record was shown 40 ms ago, the
// timer waits for kFollowIntervalMs less 40; references arriving meanwhile just overwrite
// _printingRecord, so the latest is shown. The very first one is shown at once.
void TRDocumentDrawer::showPrintingRecord(const QString& reference)
{
    _printingRecord = reference;
    if (_followTimer->isActive())
        return;
    const qint64 since = _lastShown.isValid() ? _lastShown.elapsed() : kFollowIntervalMs;
    if (since < kFollowIntervalMs)
        _followTimer->start(int(kFollowIntervalMs - since));
    else
        showPendingRecord();
}

void TRDocumentDrawer::showPendingRecord()
{
    // Looked up now, not when it was queued: the records may have moved or gone in the meantime.
    const int index = indexOfDataWithReference(_printingRecord);
    if (_labelDocument && index >= 0)
        _labelDocument->setCurrentRecordIndex(index);
    // Restarted after the change of record, so the time spent on it does not count towards the
    // interval.
    _lastShown.restart();
}

// Builds the one-line text of a record: first and last name, else the company, else the remaining
// values in key order, as QVariantMap is sorted. A record with City Rome and Zip 00100 gives "Rome
// 00100"; one with a last name but no first name gives the last name alone. The unique ID and the
// print tick are left out, being no content of the label.
QString TRDocumentDrawer::summaryOfRecord(const QVariantMap& record)
{
    QStringList taken;
    for (const char* field : {"FirstName", "LastName"})
        if (QString value = record.value(merge::localizedNameForFieldName(QString::fromLatin1(field))).toString();
            !value.isEmpty())
            taken << value;
    if (taken.isEmpty())
        if (QString company = record.value(merge::localizedNameForFieldName(QStringLiteral("Company"))).toString();
            !company.isEmpty())
            taken << company;
    if (taken.isEmpty())
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            if (it.key() != TRDocument::kRecordUUIDKey && it.key() != TRDocument::kRecordPrintKey)
                taken << it.value().toString();
    return taken.join(u' ');
}
