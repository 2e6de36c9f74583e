/*
 * Holds one document and keeps the canvas, tabs, lock button and record drawer in step with it.
 * The constructor wires the parts in a fixed order through windowDidLoad; after that setDocument
 * stores a document, hands it to the views in setUpDocumentView and picks a tab, and tabDidSelect
 * switches between editing the layout and previewing records. A single canvas pane serves both
 * tabs and is moved between them. Sheets and alerts deliver their answers through callbacks, so
 * state is looked up again when they end. Notifications reload the folder lists or raise an alert,
 * and closing first asks the document controller.
 */
#include "TRWindowController.h"

#include "SCCenteringClipView.h"
#include "TRAlert.h"
#include "TRCanvasScrollView.h"
#include "TRDocument.h"
#include "TRDocumentView.h"
#include "TRFolderOperations.h"
#include "TRNotifications.h"
#include "TRPrintInfo.h"
#include "TRWindowFrame.h"
#include "LocalizedStrings.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_TRNewFolder.h"
#include "ui_TRWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// Object name that tabDidSelect uses to recognise the layout tab, so the test does not depend on
// the translated title.
const QString kLayoutTab = QStringLiteral("Layout");

// "~" as the user's home, as the folder defaults are written.
QString expandedPath(const QString& path)
{
    // mid(1) drops just the tilde: "~/Labels" becomes the home path plus "/Labels", and "~" alone
    // becomes the home path. A form such as "~name/x" matches neither test and comes back
    // unchanged.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Reduces a path to a form that can be compared as text. The canonical path resolves symbolic
// links and "..", but Qt returns it empty for a file that does not exist; then the cleaned
// absolute path stands in, with links unresolved.
QString samePathForm(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A padlock, shut when the button is on.
QIcon lockIcon()
{
    QIcon icon;
    // One pixmap is drawn for each state and both go into the same icon, so the checkable button
    // swaps them itself.
    for (bool shut : {false, true}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(70, 70, 70), 3));
        QPainterPath shackle;
        // The open shackle is drawn 5 units higher. Its left leg then ends at y = 10 and its right
        // leg at y = 9, both above the body, whose top edge is at y = 14; shut, both legs reach y
        // = 15 and run into the body.
        const qreal lift = shut ? 0 : 5;
        shackle.moveTo(10, 15 - lift);
        // The negative sweep goes clockwise from the left side over the top to the right side.
        // arcTo also draws the line from the starting point up to the arc, which makes the left
        // leg.
        shackle.arcTo(QRectF(10, 4 - lift, 12, 12), 180, -180);
        shackle.lineTo(22, shut ? 15 : 9);
        p.drawPath(shackle);
        p.setPen(Qt::NoPen);
        p.setBrush(shut ? QColor(70, 70, 70) : QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(7, 14, 18, 14), 2.5, 2.5);
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap, QIcon::Normal, shut ? QIcon::On : QIcon::Off);
    }
    return icon;
}

} // namespace

TRWindowController::TRWindowController(QWidget* parent)
    : QMainWindow(parent)
    , _ui(std::make_unique<Ui::TRWindow>())
    , _newFolderUi(std::make_unique<Ui::TRNewFolder>())
{
    // setupUi creates the widgets that windowDidLoad picks up, so it must come first. The window
    // is published as the shared one after loading has finished.
    _ui->setupUi(this);
    windowDidLoad();
    TRDocumentWindow::setShared(this);
}

TRWindowController::~TRWindowController()
{
    // Needs a live application object, which the deleter in TRInstallDocumentWindow checks before
    // it deletes the window.
    qApp->removeEventFilter(this);
    // Another window may have been made the shared one since; that registration is left in place.
    if (TRDocumentWindow::shared() == this)
        TRDocumentWindow::setShared(nullptr);
    // The observers capture this window and reach into its folder lists, so they go before the
    // members are destroyed.
    _observers.clear();
}

// ---- Loading

void TRWindowController::windowDidLoad()
{
    // These pointers are shortcuts to widgets made by setupUi; the window does not delete them
    // through these members.
    _tabView = _ui->tabView;
    _scrollView = _ui->scrollView;
    _documentView = _ui->documentView;
    _canvasPane = _ui->canvasPane;
    _zoomSlider = _ui->zoomSlider;
    _lockFieldsButton = _ui->lockFieldsButton;
    _addToListButton = _ui->addToListButton;
    _removeFromListButton = _ui->removeFromListButton;
    _tabView->setTabText(0, fnd::localizedString("Localizable", "Layout"));
    _tabView->setTabText(1, fnd::localizedString("Localizable", "Advanced"));
    _ui->layoutTab->setObjectName(kLayoutTab);

    fillReturnAddress();
    // buildCanvas comes before setUpDocumentView, which uses the clip view made there.
    buildCanvas();
    // The drawer gets a callback that opens the record entry sheet. It is made before
    // setUpDocumentView so that it receives the document there too.
    _documentDrawer = TRRecordDrawer::make(this, [this] { fill(); });
    setUpDocumentView();
    setUpInitialTabView();
    // Errors are heard before the lists are rooted: a folder that cannot be
    // made says so instead of leaving its list empty.
    auto& center = fnd::NotificationCenter::defaultCenter();
    _observers.emplace_back(center, center.addObserver(TRLabelDocumentSavedNotification, [this](const fnd::Notification& n) {
        documentSaveHandler(n);
    }));
    _observers.emplace_back(center, center.addObserver(TRErrorNotification, [this](const fnd::Notification& n) {
        documentErrorHandler(n);
    }));
    buildFolderLists();

    // Connected after the first tab has been chosen, so loading itself does not come through this
    // signal.
    connect(_tabView, &QTabWidget::currentChanged, this, &TRWindowController::tabDidSelect);
    connect(_addToListButton, &QAbstractButton::clicked, this, &TRWindowController::addToList);
    connect(_removeFromListButton, &QAbstractButton::clicked, this, &TRWindowController::removeFromList);
    // The application's "did update": after the events it handled.
    qApp->installEventFilter(this);

    buildMenus();
    restoreFrame();
    _documentView->setFocus();
    _documentView->selectAndEditFirstTextItem();
    applicationDidUpdate();
}

// Seeds the return address default from the preferences sheet's card. A stored address is never
// overwritten, but one that has been emptied is filled again the next time a window loads.
void TRWindowController::fillReturnAddress()
{
    auto& defaults = fnd::UserDefaults::standard();
    const QString key = kLabelReturnAddress;
    if (!defaults.stringForKey(key).isEmpty())
        return;
    if (TRPreferencesSheet* prefs = TRPreferencesSheet::shared()) {
        const QString address = prefs->meCardAddress();
        if (!address.isEmpty())
            defaults.setString(key, address);
    }
}

void TRWindowController::buildCanvas()
{
    // The clip view the scroll view came with gives way to the canvas's own.
    _clipView = new TRDocumentClipView;
    _clipView->setBackgroundRole(QPalette::Window);
    _clipView->setAutoFillBackground(true);

    _infoButtonView = new QWidget;
    _infoButtonView->resize(20, 20);
    auto* info = new QToolButton(_infoButtonView);
    info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    info->setIconSize(QSize(14, 14));
    info->setToolTip(fnd::localizedString("Localizable", "Label Setup"));
    // Without focus of its own, a click on the button leaves the keyboard focus, and a text edit
    // in progress, where it was.
    info->setFocusPolicy(Qt::NoFocus);
    info->setAutoRaise(true);
    info->setGeometry(0, 0, 20, 20);
    connect(info, &QToolButton::clicked, this, &TRWindowController::editDocument);
    _clipView->setInfoButtonView(_infoButtonView);

    _clipView->setDocumentView(_documentView);
    _scrollView->setClipView(_clipView);

    _documentView->setZoomControls(_zoomSlider, _ui->zoomText);
    _lockFieldsButton->setIcon(lockIcon());
    _lockFieldsButton->setIconSize(QSize(20, 20));
    _documentView->setLockFieldsButton(_lockFieldsButton);
}

// Makes the two folder lists. Either may stay null when the factory returns none, which is why the
// other methods test the pointers before use.
void TRWindowController::buildFolderLists()
{
    auto& defaults = fnd::UserDefaults::standard();
    auto place = [this](std::unique_ptr<TRFolderList>& list, QWidget* holder) {
        list = TRFolderList::make(holder);
        if (!list)
            return false;
        // The layout takes the list's view into the holder widget, while the list object stays
        // owned by the unique_ptr member.
        holder->layout()->addWidget(list->listView());
        // The callback keeps the plain pointer to tell openDocumentFromList which list was
        // double-clicked; it is valid for as long as the member holds that list.
        TRFolderList* raw = list.get();
        list->setDoubleAction([this, raw] { openDocumentFromList(raw); });
        return true;
    };
    if (place(_templateListController, _ui->templateListHolder)) {
        _templateListController->setLocalizationTableName(QStringLiteral("Templates"));
        _templateListController->setVisibleTypes({QStringLiteral("trvTemplate")});
        _templateListController->setRootPath(expandedPath(defaults.stringForKey(kLabelTemplateFolder)));
    }
    if (place(_recentListController, _ui->recentListHolder)) {
        _recentListController->setVisibleTypes({QStringLiteral("trvLabel")});
        _recentListController->setRootPath(expandedPath(defaults.stringForKey(kLabelDocumentFolder)));
    }
}

// ---- The frame between runs

void TRWindowController::restoreFrame()
{
    // The current screens are passed along with the stored text, so a frame is judged against the
    // displays connected now. If none can be made from it, the window is centred on the primary
    // screen.
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    const QString kept = fnd::UserDefaults::standard().stringForKey(kWindowFrame);
    if (auto frame = TRWindowFrameFromString(kept, screens, minimumSize())) {
        setGeometry(*frame);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The order lets the minimum size win. A 1200 by 900 window on a 1024 by 768 area shrinks
        // to 1024 by 768, but with a minimum width of 1100 it would stay 1100 wide and overhang
        // the area.
        const QSize wanted = size().boundedTo(area.size()).expandedTo(minimumSize());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, wanted, area));
    }
    // From here on saveFrame may write. Moves and resizes during loading come earlier and so
    // cannot replace the stored frame.
    _frameRestored = true;
}

void TRWindowController::saveFrame()
{
    // Frames from before the restore, from a hidden window or from a minimized one do not describe
    // where the user put the window.
    if (!_frameRestored || !isVisible() || isMinimized())
        return;
    // The record drawer widens the window while it is open: the frame kept is
    // the window's own, so that each start does not widen it once more.
    for (const QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (dock->isVisible() && !dock->isFloating())
            return;
    QScreen* screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Stored along with the available area of the window's screen; without a screen an empty
    // rectangle is passed.
    fnd::UserDefaults::standard().setString(kWindowFrame, TRWindowFrameString(geometry(), area));
}

void TRWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    saveFrame();
}

void TRWindowController::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void TRWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The zoom fits the clip view as laid out on screen, not as loaded; an
    // editor in place follows the zoom.
    if (!_fittedOnShow && _document) {
        // Set when a document is present at the time of showing. A window first shown empty
        // therefore still gets its fit on a later show, and after that the user's zoom is left
        // alone when the window is hidden and shown again.
        _fittedOnShow = true;
        _documentView->fitToWindow();
    }
}

// ---- Documents

void TRWindowController::setDocument(const std::shared_ptr<TRDocument>& document)
{
    // Stored first, because both set-up calls below read _document rather than take a parameter.
    // Null is accepted and leaves an empty window on the layout tab.
    _document = document;
    setUpDocumentView();
    setUpInitialTabView();
    _documentView->selectAndEditFirstTextItem();
    applicationDidUpdate();
}

fnd::Size TRWindowController::documentSizeInPoints() const
{
    if (_document)
        return _document->documentSizeInPoints();
    // For example, paper of 612 by 792 points with margins of 72 on all sides gives 468 by 648.
    const TRPrintInfo paper;
    return {paper.paperSize().width - paper.leftMargin() - paper.rightMargin(),
            paper.paperSize().height - paper.topMargin() - paper.bottomMargin()};
}

// Points the canvas, clip view, drawer and lock button at the current document.
// labelSetupDidChange runs it as well, so a changed label size also ends text editing and refits
// the zoom, while the selected tab stays.
void TRWindowController::setUpDocumentView()
{
    _clipView->setDocument(_document);
    _documentView->endEditing();
    _documentView->hideButtonPalette();
    // The canvas gets a plain pointer; this window's shared_ptr is what keeps the document alive
    // for it.
    _documentView->setDocument(_document.get());
    _documentView->fitToWindow();
    _documentView->update();
    if (_documentDrawer)
        _documentDrawer->setLabelDocument(_document);
    // setChecked would emit toggled, and listeners could not tell that from the user pressing the
    // lock. The blocker lets the button show the document's state without acting on it.
    const QSignalBlocker block(_lockFieldsButton);
    _lockFieldsButton->setChecked(_document && _document->itemsLocked());
}

void TRWindowController::setUpInitialTabView()
{
    // A document that already carries merge records opens on the records tab (1), others on the
    // layout tab (0).
    const int index = _document && !_document->labelData().isEmpty() ? 1 : 0;
    // QTabWidget emits currentChanged just when the index really changes, so for the same tab the
    // handler has to be called directly.
    if (_tabView->currentIndex() == index)
        tabDidSelect(index); // the new document takes this tab's mode too
    else
        _tabView->setCurrentIndex(index);
}

bool TRWindowController::recordsTabSelected() const
{
    return _tabView->currentIndex() == 1;
}

// A change to one item can alter whether the document counts as locked, so the button is brought
// up to date along with the redraw.
void TRWindowController::invalidateLabelItem(TRLabelItem* item)
{
    _documentView->invalidateLabelItem(item);
    const QSignalBlocker block(_lockFieldsButton);
    _lockFieldsButton->setChecked(_document && _document->itemsLocked());
}

void TRWindowController::invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items)
{
    _documentView->invalidateLabelItems(items);
}

void TRWindowController::labelSetupDidChange()
{
    setUpDocumentView();
}

// Reloads the list that matches the kind of file saved. Other types, and a list that was never
// made, are ignored.
void TRWindowController::documentSaveHandler(const fnd::Notification& note)
{
    const QString type = note.userInfo.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("Label") && _recentListController)
        _recentListController->reload();
    else if (type == QLatin1String("Template") && _templateListController)
        _templateListController->reload();
}

void TRWindowController::documentErrorHandler(const fnd::Notification& note)
{
    // The notification's object is the headline and its "Details" entry the smaller text; a
    // missing entry gives an empty string.
    TRAlert alert;
    alert.message = note.object.toString();
    alert.informativeText = note.userInfo.value(QStringLiteral("Details")).toString();
    alert.buttons = {fnd::localizedString("Localizable", "OK")};
    // A second sheet cannot hang on the window: then the alert is application-modal.
    const bool asSheet = isVisible() && !TRWindowHasSheet(this);
    TRAlertPresenter::shared().present(this, asSheet, alert, {});
}

// ---- Tabs

void TRWindowController::placeCanvasPane(int index)
{
    // Moves the one canvas pane into the holder of the chosen tab. When it is already there
    // nothing happens, so repeated calls do not disturb the focus.
    QWidget* holder = index == 0 ? _ui->layoutCanvasHolder : _ui->recordsTab;
    if (_canvasPane->parentWidget() != holder) {
        // Read before the move, because changing a widget's parent hides it and takes its focus
        // away. Afterwards the canvas gets the focus back if it had it, or if no other widget has
        // it.
        const bool hadFocus = _documentView->hasFocus();
        holder->layout()->addWidget(_canvasPane);
        _canvasPane->show();
        if (hadFocus || !QApplication::focusWidget())
            _documentView->setFocus();
    }
}

// Puts the canvas, document and drawer into the mode of the given tab. It can safely run again for
// the tab already shown, as setUpInitialTabView and importSheetDidEnd do.
void TRWindowController::tabDidSelect(int index)
{
    _documentView->clearSelection();
    if (_tabView->widget(index) && _tabView->widget(index)->objectName() == kLayoutTab) {
        placeCanvasPane(index);
        if (_document)
            _document->endPreviewMode();
        _lockFieldsButton->setEnabled(true);
        if (_documentDrawer)
            _documentDrawer->closeDrawer();
        _documentView->update();
        return;
    }
    // A document without merge fields has nothing to preview. This test comes before the pane is
    // moved or preview begins, so there is nothing to undo.
    if (_document && _document->labelFieldNames().isEmpty()) {
        TRAlert alert;
        alert.message = fnd::localizedString("Localizable", "Your label contains no custom fields.");
        alert.informativeText = fnd::localizedString("Localizable", 
            "The advanced tab lets you set up data to merge into labels that have custom fields.  Before you can do "
            "this, you must add at least one custom field.\n\nTo create a custom field, add a text item that contains "
            "\"<<FieldName>>\".  FieldName can be any word you want to use, but must be between pairs of '<' and '>' "
            "characters.");
        alert.buttons = {fnd::localizedString("Localizable", "OK")};
        TRAlertPresenter::shared().present(this, false, alert, {});
        // Emits currentChanged, which runs this method again with index 0 and completes the return
        // to the layout tab before the return below.
        _tabView->setCurrentIndex(0);
        return;
    }
    placeCanvasPane(index);
    if (_document)
        _document->beginPreviewMode();
    // Preview turns the lock button off; the layout branch turns it on again.
    _lockFieldsButton->setEnabled(false);
    if (_documentDrawer)
        _documentDrawer->openDrawer();
    _documentView->update();
}

// ---- Folder lists

TRFolderList* TRWindowController::focusedList() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    for (TRFolderList* list : {_templateListController.get(), _recentListController.get()}) {
        QWidget* view = list ? list->listView() : nullptr;
        // The focus often sits in a child of the view, such as its viewport or a name editor, so
        // descendants count as well.
        if (view && (view == focus || view->isAncestorOf(focus)))
            return list;
    }
    return nullptr;
}

bool TRWindowController::focusedListHasSelection() const
{
    TRFolderList* list = focusedList();
    return list && list->selectedItem().has_value();
}

void TRWindowController::tableViewFocusDidChange()
{
    // Adding needs just a focused list, while removing also needs a selected item in it.
    _addToListButton->setEnabled(focusedList() != nullptr);
    _removeFromListButton->setEnabled(focusedListHasSelection());
}

void TRWindowController::addToList()
{
    TRFolderList* list = focusedList();
    if (!list)
        return;
    // The dialog is built on first use and kept as a child of the window, so its connections are
    // made once.
    if (!_newFolderWindow) {
        _newFolderWindow = new QDialog(this);
        _newFolderUi->setupUi(_newFolderWindow);
        _newFolderName = _newFolderUi->newFolderName;
        _newFolderPrompt = _newFolderUi->newFolderPrompt;
        _newFolderUi->okButton->setText(fnd::localizedString("Localizable", "OK"));
        _newFolderUi->cancelButton->setText(fnd::localizedString("Localizable", "Cancel"));
        connect(_newFolderUi->okButton, &QPushButton::clicked, this, [this] { dialogFinished(1); });
        connect(_newFolderUi->cancelButton, &QPushButton::clicked, this, [this] { dialogFinished(0); });
        // QDialog::done(0) emits rejected too, so the Cancel button also ends up here. By then
        // dialogFinished has cleared _newFolderList, and the test stops a second pass.
        connect(_newFolderWindow, &QDialog::rejected, this, [this] {
            if (_newFolderList)
                dialogFinished(0); // Escape and the close box
        });
    }
    // Remembered now, since the dialog takes the focus and focusedList would no longer find the
    // list when OK is pressed.
    _newFolderList = list;
    _newFolderPrompt->setText(list == _templateListController.get() ? fnd::localizedString("Localizable", "Create a new folder for templates:")
                                                                      : fnd::localizedString("Localizable", "Create a new folder for saved labels:"));
    _newFolderName->clear();
    _newFolderUi->newFolderError->clear();
    _newFolderWindow->open();
    _newFolderName->setFocus();
}

// Ends the new folder dialog: 0 is Cancel, anything else OK. A null _newFolderList means no
// request is open. OK with an empty name closes the dialog without making a folder.
void TRWindowController::dialogFinished(int tag)
{
    TRFolderList* list = _newFolderList;
    if (!list)
        return;
    const QString name = _newFolderName->text();
    if (tag != 0 && !name.isEmpty()) {
        if (!TRIsUsableFolderName(name)) {
            // The sheet stays for another name.
            _newFolderUi->newFolderError->setText(fnd::localizedString("Localizable", "The folder name \"%1\" cannot be used.").arg(name));
            _newFolderName->selectAll();
            _newFolderName->setFocus();
            return;
        }
        // Beside the selected item, not inside it.
        const auto item = list->selectedItem();
        // With an item selected in "/Labels/Work", the new folder goes into "/Labels/Work";
        // without a selection, or without a parent path, it goes into the list's root.
        const QString base = item && !item->parentPath.isEmpty() ? item->parentPath : list->rootPath();
        TRCreateFolder(base, name);
        list->reload();
    }
    // Must be cleared before done, whose rejected signal would otherwise call this method again.
    _newFolderList = nullptr;
    _newFolderWindow->done(tag);
    if (QWidget* view = list->listView())
        view->setFocus();
}

// Asks before removing the selected item of the focused list. The removal itself happens in
// shouldRemoveFromList once the alert has been answered.
void TRWindowController::removeFromList()
{
    TRFolderList* list = focusedList();
    if (!list)
        return;
    const auto item = list->selectedItem();
    if (!item)
        return;
    const QString question = list == _templateListController.get()
                                 ? fnd::localizedString("Localizable", "Are you sure you want to delete the template \"%@\"?")
                                 : fnd::localizedString("Localizable", "Are you sure you want to delete the label \"%@\"?");
    TRAlert alert;
    // The translated text marks the name with "%@", which QString::arg does not know, so it is
    // replaced by hand: a label named Shipping gives the question about "Shipping".
    alert.message = QString(question).replace(QLatin1String("%@"), item->displayName);
    alert.buttons = {fnd::localizedString("Localizable", "OK"), fnd::localizedString("Localizable", "Cancel")};
    // Button 1 is Cancel, so both Return and Escape keep the file.
    alert.defaultButton = 1;
    alert.cancelButton = 1;
    // Copied, so the answer applies to the item named in the question even if the selection
    // changes while the alert is up.
    const TRFolderList::Item chosen = *item;
    TRAlertPresenter::shared().present(this, true, alert,
                                       [this, list, chosen](int button) { shouldRemoveFromList(list, chosen, button); });
}

void TRWindowController::shouldRemoveFromList(TRFolderList* list, const TRFolderList::Item& item, int button)
{
    // Button 0 is OK; every other answer leaves the file and the list untouched.
    if (button != 0)
        return;
    TRRemoveItemAtPath(item.path);
    list->reload();
}

void TRWindowController::openDocument()
{
    if (TRDocumentController* controller = TRDocumentController::shared())
        controller->openDocument();
}

// Opens a double-clicked file, or folds and unfolds a folder. An item whose file has since
// disappeared from disk is ignored.
void TRWindowController::openDocumentFromList(TRFolderList* list)
{
    const auto item = list ? list->selectedItem() : std::nullopt;
    if (!item)
        return;
    const QFileInfo info(item->path);
    if (!info.exists())
        return;
    if (item->isFolder || info.isDir()) {
        list->toggleExpanded(item->path);
        return;
    }
    // A file that is already open, as document or as template, is not loaded again, so edits in
    // the window stay. Both sides go through samePathForm, so a link and its target count as one
    // file. Empty names are left out of the comparison.
    if (_document) {
        const QString path = samePathForm(item->path);
        if ((!_document->fileName().isEmpty() && samePathForm(_document->fileName()) == path)
            || (!_document->templateName().isEmpty() && samePathForm(_document->templateName()) == path))
            return;
    }
    if (TRDocumentController* controller = TRDocumentController::shared())
        controller->openDocumentWithContentsOfFile(item->path);
}

// ---- Sheets

void TRWindowController::editDocument()
{
    TRLabelSetupSheet* sheet = TRLabelSetupSheet::shared();
    if (!sheet || !_document)
        return;
    // The sheet is shared between uses, so it is filled from the document each time before it
    // opens.
    sheet->setLabelSize(_document->documentSize());
    sheet->setLabelMargins(_document->documentMargins());
    sheet->setLabelOptions(_document->options());
    // The callback does not keep the document alive. When the sheet ends, the settings apply just
    // if the document still exists and is still the one in this window.
    std::weak_ptr<TRDocument> target = _document;
    sheet->beginSheet(this, [this, sheet, target](int returnCode) {
        const std::shared_ptr<TRDocument> document = target.lock();
        if (returnCode != 0 && document && document == _document) {
            const fnd::Size size = sheet->labelSize(), margins = sheet->labelMargins();
            const int options = sheet->labelOptions();
            // OK without a change makes no undo step and does not mark the document as edited
            // through one.
            if (size != document->documentSize() || margins != document->documentMargins() || options != document->options()) {
                // The new stock and the items fitted to it are one step for Undo
                // (the closed step is also the edit asked about on closing).
                fnd::UndoManager& undo = document->undoManager();
                undo.endAutomaticGroup();
                undo.beginUndoGrouping();
                document->setLabelSetup(size, margins, options);
                document->fitLabelItemsToLabel();
                undo.setActionName(fnd::localizedString("UndoStrings", "Label Setup"));
                undo.endUndoGrouping();
            }
        }
        // Reached on OK and Cancel alike, also when the document has been replaced in the
        // meantime.
        sheet->closeSheet();
    });
}

void TRWindowController::fill()
{
    if (TRRecordEntrySheet* sheet = TRRecordEntrySheet::shared(); sheet && _document)
        sheet->beginSheet(this, _document);
}

void TRWindowController::preferences()
{
    if (TRPreferencesSheet* sheet = TRPreferencesSheet::shared())
        sheet->beginSheet(this);
}

// Runs the importer chosen by the tag, either as a sheet on this window or through the importer's
// own modal run. Both ways finish in importSheetDidEnd.
void TRWindowController::import(int tag)
{
    TRImporter* importer = TRImporter::shared(tag);
    if (!importer || !_document)
        return;
    if (importer->showSheet()) {
        QDialog* sheet = importer->window();
        if (!sheet)
            return;
        // Hung on this window while it shows, then given back: the importer owns it.
        QPointer<QWidget> owner = sheet->parentWidget();
        // The original flags and parent are kept for giving the dialog back. The parent is held in
        // a QPointer, so if it is destroyed meanwhile the dialog returns to having no parent.
        const Qt::WindowFlags flags = sheet->windowFlags();
        // Qt::Dialog is added because a widget given a parent without a window flag would be
        // embedded in this window instead of floating above it.
        if (owner != this)
            sheet->setParent(this, flags | Qt::Dialog);
        // The dialog outlives one import, so the connection has to end after its first signal.
        // Otherwise a second import would run two handlers and add its records twice.
        connect(sheet, &QDialog::finished, this, [this, importer, sheet, owner, flags](int rc) {
            importSheetDidEnd(importer, sheet, rc);
            if (owner != this)
                sheet->setParent(owner, flags);
        }, Qt::SingleShotConnection);
        sheet->open();
    } else {
        importer->runModalForWindow(this, [this, importer](QDialog* sheet, int rc) { importSheetDidEnd(importer, sheet, rc); });
    }
}

// A return code of 0 is Cancel and adds nothing. The records go to the document that is current
// when the import ends.
void TRWindowController::importSheetDidEnd(TRImporter* importer, QDialog* sheet, int returnCode)
{
    if (returnCode != 0 && _document) {
        _document->addLabelDataRecords(importer->importedRecords());
        if (_documentDrawer)
            _documentDrawer->reloadData();
        // An import on the records tab enters preview with the new fields.
        tabDidSelect(_tabView->currentIndex());
    }
    // Hides the dialog on either outcome; the sheet may be null.
    if (sheet)
        sheet->hide();
}

// ---- Closing

void TRWindowController::closeEvent(QCloseEvent* event)
{
    TRDocumentController* controller = TRDocumentController::shared();
    if (controller && !controller->shouldCloseDocument()) {
        event->ignore(); // Cancel keeps the window and the document
        return;
    }
    // Saved while the window is still on screen, since saveFrame skips a hidden window.
    saveFrame();
    event->accept();
    // Put off to the next turn of the event loop, so the close event is fully handled before the
    // application starts to shut down.
    QTimer::singleShot(0, this, &TRWindowController::terminateApplication);
}

void TRWindowController::terminateApplication()
{
    if (TRDocumentController* controller = TRDocumentController::shared())
        controller->terminateApplication();
    else
        QCoreApplication::quit();
}

void TRInstallDocumentWindow()
{
    // The empty function is skipped by the factory's test, so the window is made without extra
    // set-up.
    TRInstallDocumentWindow({});
}

void TRInstallDocumentWindow(std::function<void(TRDocumentWindow& window)> made)
{
    // Nothing is built here: the window is made when TRDocument calls the factory. The callback is
    // captured by value, so it survives this call.
    TRDocument::setWindowControllerFactory([made]() -> std::shared_ptr<DocumentWindowController> {
        // Kept to the end of the run; a window outliving the application is left alone.
        auto window = std::shared_ptr<TRWindowController>(new TRWindowController, [](TRWindowController* window) {
            if (QCoreApplication::instance())
                delete window;
        });
        // Runs after the constructor, when the window is loaded and already registered as the
        // shared one.
        if (made)
            made(*window);
        // The pointer is returned as a base type, but the deleter above stays with it and still
        // deletes a TRWindowController.
        return window;
    });
}
