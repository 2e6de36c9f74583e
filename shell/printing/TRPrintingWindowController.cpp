/*
 * Runs the printing sheet and follows one print run on a document window through three windows:
 * the sheet with the print settings, the preparing window and the progress sheet. The sheet's
 * answer goes to the callback given to beginSheet; the printing code then calls beginRun,
 * showProcessingWithValue between labels, setExpectedCopies and endPreparing, in that order. From
 * there the queue's notices drive the count, the error alert and the closing of the progress
 * sheet. The printer ID ties notices to the run, and a serial number lets an alert answered late
 * tell whether its run is still the current one. The windows hang on the document window and are
 * built again once it has taken them with it.
 */
#include "TRPrintingWindowController.h"

#include "DisplayUnits.h"
#include "LocalizedStrings.h"
#include "SharedInstance.h"
#include "TRAlert.h"
#include "TRPrintDensity.h"
#include "TRPrintingNotifications.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_PrintingWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A small window of a text, a bar and buttons at the right.
void layOutBarWindow(QDialog* window, QLabel*& text, QProgressBar*& bar, std::initializer_list<QPushButton**> buttons,
                     std::initializer_list<QString> titles)
{
    auto* layout = new QVBoxLayout(window);
    text = new QLabel(window);
    text->setMinimumWidth(320);
    bar = new QProgressBar(window);
    bar->setTextVisible(false);
    layout->addWidget(text);
    layout->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Titles are read in step with the buttons, so a caller must give at least as many titles as
    // buttons. Auto default is off so that Enter does not press one of them.
    auto title = titles.begin();
    for (QPushButton** button : buttons) {
        *button = new QPushButton(*title++, window);
        (*button)->setAutoDefault(false);
        row->addWidget(*button);
    }
    layout->addLayout(row);
}

// Closes the document window once the events now queued have run (closing it quits).
void closeSoon(const QPointer<QWidget>& window)
{
    if (window)
        QTimer::singleShot(0, window.data(), [window] {
            // The window is also the timer's context, so the call is dropped if the window is
            // destroyed before the timer fires.
            if (window)
                window->close();
        });
}

} // namespace

// Has setupUi and plain widget fields, like a form generated from a .ui file, so its window is
// made and replaced in the same way as the sheet's.
struct TRPreparingForm {
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    void setupUi(QDialog* window)
    {
        layOutBarWindow(window, text, bar, {&cancel}, {fnd::localizedString("Localizable", "Cancel")});
    }
};

struct TRProgressForm {
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* pauseResume = nullptr;
    void setupUi(QDialog* window)
    {
        layOutBarWindow(window, text, bar, {&cancel, &pauseResume},
                        {fnd::localizedString("Localizable", "Cancel"), fnd::localizedString("Localizable", "Pause")});
    }
};

TRPrintingWindowController& TRPrintingWindowController::sharedController()
{
    return fnd::SharedInstance<TRPrintingWindowController>::get();
}

TRPrintingWindowController::TRPrintingWindowController()
{
    // A configuration change refills the printer menu, while a change of selection just moves its
    // current row. The run's notices share one handler, which sorts them by name.
    auto& center = fnd::NotificationCenter::defaultCenter();
    _observers.push_back(center.addObserver(TRPrinterConfigurationChangedNotification, [this](const fnd::Notification&) {
        fillPrinterMenu(true);
        followStoredDensity();
    }));
    _observers.push_back(center.addObserver(TRSelectedPrinterChangedNotification,
                                            [this](const fnd::Notification&) { fillPrinterMenu(false); }));
    for (const QString& name : {TRPrintingStartedNotification, TRPrintingLabelStartedNotification, TRPrintingLabelFinishedNotification,
                                TRPrintingFinishedNotification, TRPrintingErrorNotification})
        _observers.push_back(center.addObserver(name, [this](const fnd::Notification& note) { printerStatusChanged(&note); }));
    loadWindow();
}

void TRPrintingWindowController::ensureWindows()
{
    // The sheets hang on the document window and go with it; the next
    // showing builds them anew.
    if (_sheet && _processingWindow && _progressWindow)
        return;
    // The old run lost its progress sheet with the windows, so it is forgotten: with an empty ID
    // its later notices are ignored, and a cleared alert mark lets a new error show its alert. The
    // serial number is not reset, so it stays different for the next run.
    _runPrinterID.clear();
    _runQueue.reset();
    _alertRun = 0;
    loadWindow();
}

TRPrintingWindowController::~TRPrintingWindowController()
{
    // The observers capture this object, so they must be gone before it is.
    for (fnd::ObserverToken token : _observers)
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

void TRPrintingWindowController::loadWindow()
{
    // Each make() ends the window it replaces.
    Ui::TRPrintingSheet& ui = _sheet.make();
    QDialog* sheet = _sheet.dialog();
    const int side = sheet->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, sheet);
    ui.headWidthIcon->setPixmap(sheet->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, sheet).pixmap(side, side));
    ui.headWidthIcon->hide();
    ui.headWidthWarning->hide();
    // Connected before the menu is filled, so filling it also brings the width warning up to date.
    connect(ui.printerMenu, &QComboBox::currentIndexChanged, this, [this] { showHeadWidthWarning(); });
    // A count outside 1 to 9999 would print one label and hide the progress.
    ui.copies->setValidator(new QIntValidator(1, kMaxCopies, ui.copies));
    connect(ui.copies, &QLineEdit::textChanged, this, [this] { _sheet->okButton->setEnabled(_sheet->copies->hasAcceptableInput()); });
    // The result 1 starts the printing and 0 leaves it; both reach the callback through the
    // finished signal below. The count is tested here again, so a count out of range cannot get
    // through even if the button is pressed.
    connect(ui.okButton, &QPushButton::clicked, this, [this] {
        if (_sheet->copies->hasAcceptableInput())
            _sheet.dialog()->done(1);
    });
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { _sheet.dialog()->done(0); });
    // The callback is moved out before it is called. It may call closeSheet, which empties the
    // field, and that must not destroy the function while it runs; it also means one showing of
    // the sheet is answered once.
    connect(sheet, &QDialog::finished, this, [this](int result) {
        if (auto didEnd = std::exchange(_didEnd, {}))
            didEnd(result);
    });

    fillPrinterMenu(true);
    // The starting point for followStoredDensity, which touches the menu when the stored value
    // differs from this one.
    _storedDensity = fnd::UserDefaults::standard().stringForKey(kDefaultPrintDensity);
    TRFillPrintDensityMenu(*ui.quality);
    ui.fineModeCheckbox->setChecked(fnd::UserDefaults::standard().integerForKey(kDefaultFineMode) != 0);

    TRPreparingForm& preparing = _processingWindow.make();
    _processingWindow.dialog()->setWindowModality(Qt::ApplicationModal);
    connect(preparing.cancel, &QPushButton::clicked, this, [this] { cancelPrinting(); });

    TRProgressForm& progress = _progressWindow.make();
    connect(progress.pauseResume, &QPushButton::clicked, this, [this] { pauseResumePrinting(); });
    // The sheet has the keys while it is up: Quit and Close ask here.
    _progressWindow.dialog()->installEventFilter(this);
    connect(progress.cancel, &QPushButton::clicked, this, [this] { cancelPrinting(); });
    // Escape and the close box are Cancel (the dialog has hidden itself by then).
    connect(_processingWindow.dialog(), &QDialog::rejected, this, [this] { _processingCancelled = true; });
    // Hiding a dialog does not emit rejected, so a run that closes its own progress sheet does not
    // come through here and empty the queue.
    connect(_progressWindow.dialog(), &QDialog::rejected, this, [this] {
        // The queue has to be fetched and cleared first, as closeProgressWindow lets go of it.
        if (auto queue = runQueue())
            queue->clearQueue();
        closeProgressWindow();
    });
}

// The windows and their controls, built again when the document window they
// hung on has gone.
QDialog* TRPrintingWindowController::sheet() { ensureWindows(); return _sheet.dialog(); }
QDialog* TRPrintingWindowController::processingWindow() { ensureWindows(); return _processingWindow.dialog(); }
QDialog* TRPrintingWindowController::progressWindow() { ensureWindows(); return _progressWindow.dialog(); }
QLabel* TRPrintingWindowController::processingText() { ensureWindows(); return _processingWindow->text; }
QLabel* TRPrintingWindowController::progressText() { ensureWindows(); return _progressWindow->text; }
QPushButton* TRPrintingWindowController::pauseResumeButton() { ensureWindows(); return _progressWindow->pauseResume; }
QPushButton* TRPrintingWindowController::progressCancelButton() { ensureWindows(); return _progressWindow->cancel; }
QPushButton* TRPrintingWindowController::processingCancelButton() { ensureWindows(); return _processingWindow->cancel; }
QComboBox* TRPrintingWindowController::printerMenu() { ensureWindows(); return _sheet->printerMenu; }
QLineEdit* TRPrintingWindowController::copiesField() { ensureWindows(); return _sheet->copies; }
QComboBox* TRPrintingWindowController::qualityMenu() { ensureWindows(); return _sheet->quality; }
QCheckBox* TRPrintingWindowController::fineModeCheckbox() { ensureWindows(); return _sheet->fineModeCheckbox; }
QPushButton* TRPrintingWindowController::okButton() { ensureWindows(); return _sheet->okButton; }

void TRPrintingWindowController::fillPrinterMenu(bool rebuild)
{
    // Rows of the menu are positions in the printer list, and printerID turns the row back into an
    // ID by that position. The names must therefore stay in the list's order, with no extra
    // entries.
    if (!_sheet)
        return;
    TRPrinterList* list = TRPrinterList::shared();
    if (rebuild) {
        _sheet->printerMenu->clear();
        if (list)
            _sheet->printerMenu->addItems(list->printerNames());
    }
    // With no valid selection in the list, the menu keeps the row it has.
    const int index = list ? list->selectedPrinterIndex() : -1;
    if (index >= 0 && index < _sheet->printerMenu->count())
        _sheet->printerMenu->setCurrentIndex(index);
}

void TRPrintingWindowController::followStoredDensity()
{
    // A density chosen in the preferences is the next print's; one chosen
    // here stays until the preferences choose another.
    const QString stored = fnd::UserDefaults::standard().stringForKey(kDefaultPrintDensity);
    // The comparison is with the value last read, not with the menu's row, so a notice that leaves
    // the stored density alone does not undo a choice made in the sheet.
    if (!_sheet || stored == _storedDensity)
        return;
    _storedDensity = stored;
    _sheet->quality->setCurrentIndex(_sheet->quality->findData(TRNearestPrintDensity(stored)));
}

void TRPrintingWindowController::setLabelDotsAcross(std::function<int(int dpi)> dotsAcross)
{
    // The width is asked for again at each check because it depends on the resolution of the
    // printer chosen in the menu. A result of 0, as for a document that is gone, gives no warning.
    _labelDotsAcross = std::move(dotsAcross);
    showHeadWidthWarning();
}

void TRPrintingWindowController::showHeadWidthWarning()
{
    if (!_sheet)
        return;
    // The head prints its own width of each line; the rest of a wider label
    // would be cut without a word.
    QString warning;
    // Each step falls to 0 when the one before it has no answer: no list, no printer, no
    // resolution or no head width means no warning. For example, a label of 722 dots on a head of
    // 672 is 50 dots over.
    TRPrinterList* list = TRPrinterList::shared();
    const QString id = printerID();
    const int dpi = list && !id.isEmpty() ? list->printerDPI(id) : 0;
    const int head = dpi > 0 ? list->printerMaxSize(id) : 0;
    const int over = head > 0 && _labelDotsAcross ? _labelDotsAcross(dpi) - head : 0;
    if (over > 0) {
        const bool inches = GetDisplayUnits() == TRDisplayUnitsInches;
        // Rounded to what is shown, but never to nothing.
        const int decimals = inches ? 2 : 1;
        // 50 dots over at 300 dpi are 50 / 300 * 25.4 = 4.23, shown as 4.2 mm, or 0.17 in. A
        // single dot is 0.08 mm, which would round to 0.1 anyway, but in inches it is 0.003 and is
        // raised to 0.01.
        const double step = inches ? 0.01 : 0.1;
        const double length = std::max(step, double(over) / dpi * (inches ? 1.0 : 25.4));
        const QString amount = QString::number(length, 'f', decimals);
        warning = (inches ? fnd::localizedString("Localizable", "%1 in of each label will not print on %2")
                          : fnd::localizedString("Localizable", "%1 mm of each label will not print on %2"))
                      .arg(amount, _sheet->printerMenu->currentText());
    }
    // Leaves the sheet's size alone when nothing changes. isHidden is asked because a label in a
    // sheet not yet on screen counts as not visible even when it is meant to show.
    if (warning == _sheet->headWidthWarning->text() && _sheet->headWidthWarning->isHidden() == warning.isEmpty())
        return;
    _sheet->headWidthWarning->setText(warning);
    _sheet->headWidthWarning->setVisible(!warning.isEmpty());
    _sheet->headWidthIcon->setVisible(!warning.isEmpty());
    _sheet.dialog()->adjustSize();
}

void TRPrintingWindowController::beginSheet(QWidget* window, std::function<void(int)> didEnd)
{
    // Must come before the windows are used, since the previous document window may have taken
    // them with it. Giving a widget a new parent hides it, which is why a progress sheet on screen
    // is not moved below.
    ensureWindows();
    _documentWindow = window;
    _didEnd = std::move(didEnd);
    // The whole set hangs on the window it serves and goes with it; left
    // unparented, hidden windows would outlive every document window.
    if (_sheet.dialog()->parentWidget() != window)
        _sheet.dialog()->setParent(window, Qt::Sheet | Qt::Dialog);
    if (_processingWindow.dialog()->parentWidget() != window) {
        _processingWindow.dialog()->setParent(window, Qt::Dialog);
        _processingWindow.dialog()->setWindowModality(Qt::ApplicationModal);
    }
    // A run still going elsewhere keeps its sheet until the next run takes it.
    if (_progressWindow.dialog()->parentWidget() != window && !_progressWindow.dialog()->isVisible())
        _progressWindow.dialog()->setParent(window, Qt::Sheet | Qt::Dialog);
    _sheet.dialog()->setWindowModality(Qt::WindowModal);
    _sheet->okButton->setEnabled(_sheet->copies->hasAcceptableInput());
    showHeadWidthWarning();
    // Returns at once; the answer comes later through finished and the stored callback.
    _sheet.dialog()->open();
}

void TRPrintingWindowController::closeSheet()
{
    // Dropped first, so a sheet closed from code reports no answer. Hiding alone does not emit
    // finished either.
    _didEnd = {};
    if (_sheet)
        _sheet.dialog()->hide();
}

QString TRPrintingWindowController::printerID() const
{
    // An empty string stands for no choice: no list, no current row, or a row past the end of a
    // list that has become shorter. The caller reports that as no printer selected.
    TRPrinterList* list = TRPrinterList::shared();
    const QStringList ids = list ? list->printers() : QStringList();
    const int index = _sheet->printerMenu->currentIndex();
    return index >= 0 && index < ids.size() ? ids.at(index) : QString();
}

int TRPrintingWindowController::numCopies() const
{
    // Empty text, text that is no number, 0 and 10000 all give 1, so the run's arithmetic never
    // sees a count out of range.
    bool ok = false;
    const int copies = _sheet->copies->text().toInt(&ok);
    return ok && copies >= 1 && copies <= kMaxCopies ? copies : 1;
}

int TRPrintingWindowController::printDensity() const
{
    return TRSelectedPrintDensity(*_sheet->quality);
}

bool TRPrintingWindowController::fineMode() const
{
    return _sheet->fineModeCheckbox->isChecked();
}

bool TRPrintingWindowController::showProcessingWithValue(int value, int maximum)
{
    // The value is the record's position among all records, not the number of labels made: with
    // records 2 and 5 of 8 marked, the bar shows 2 and then 5.
    ensureWindows();
    _processingWindow->text->setText(fnd::localizedString("Localizable", "Preparing label %1 of %2").arg(value).arg(maximum));
    _processingWindow->bar->setMaximum(maximum);
    _processingWindow->bar->setValue(value);
    if (!_processingWindow.dialog()->isVisible()) {
        // Reset just as the window appears, so a cancel from an earlier run does not stop this
        // one, while a cancel during this run lasts until the loop has read it.
        _processingCancelled = false;
        _processingWindow.dialog()->show();
    }
    // One pass of the events, so Cancel can be pressed between labels.
    QCoreApplication::processEvents();
    return !_processingCancelled;
}

void TRPrintingWindowController::closeProcessingWindow()
{
    if (_processingWindow)
        _processingWindow.dialog()->hide();
}

std::shared_ptr<TRPrintQueueInterface> TRPrintingWindowController::runQueue() const
{
    // The queue taken at the start of the run is preferred, so Pause and Cancel reach the same
    // queue even if the printer list has been rebuilt since.
    if (_runQueue)
        return _runQueue;
    TRPrinterList* list = TRPrinterList::shared();
    return list ? list->queueForPrinter(_runPrinterID) : nullptr;
}

void TRPrintingWindowController::beginRun(const QString& printerID, int expectedCopies)
{
    // Has to come first: rebuilding the windows clears the run's printer and queue, which are set
    // next.
    ensureWindows();
    _runPrinterID = printerID;
    // Sets this run apart from earlier ones, also on the same printer, for alerts that are still
    // open.
    ++_runSerial;
    TRPrinterList* list = TRPrinterList::shared();
    _runQueue = list ? list->queueForPrinter(printerID) : nullptr;
    // An estimate from the labels marked for printing; setExpectedCopies replaces it once it is
    // known how many the queue took.
    _expectedCopies = expectedCopies;
    _progressCount = 0;
    // From here until endPreparing an error is kept back instead of shown.
    _preparing = true;
    _pendingError.reset();
    _progressWindow->pauseResume->setText(fnd::localizedString("Localizable", "Pause"));
    showProgress();
}

void TRPrintingWindowController::setExpectedCopies(int copies)
{
    // For example, 3 labels taken by the queue with 2 copies each make 6, even if 10 were expected
    // at first.
    _expectedCopies = copies;
    showProgress();
}

void TRPrintingWindowController::showProgress()
{
    // The copies still queued come with each notice: read later, the queue
    // may already have moved on.
    const int total = std::max(_expectedCopies, _progressCount);
    _progressWindow->bar->setMaximum(total);
    _progressWindow->bar->setValue(_progressCount);
    _progressWindow->text->setText(fnd::localizedString("Localizable", "Printing label %1 of %2").arg(std::max(1, _progressCount)).arg(total));
}

bool TRPrintingWindowController::endPreparing(bool showProgress)
{
    // Cleared before handleError, which would otherwise keep the error back again. The progress
    // sheet is opened first so that the alert can hang on it.
    _preparing = false;
    if (showProgress)
        showProgressWindow();
    if (!_pendingError)
        return false;
    // Copied out before the reset, since the alert still needs both texts. The true result tells
    // the caller not to resume a paused queue: that is left to the answer to the alert.
    const auto [error, details] = *_pendingError;
    _pendingError.reset();
    handleError(error, details);
    return true;
}

void TRPrintingWindowController::showProgressWindow()
{
    ensureWindows();
    // An empty ID means the run is already over, so there is nothing to follow.
    if (_runPrinterID.isEmpty())
        return;
    if (_documentWindow && _progressWindow.dialog()->parentWidget() != _documentWindow)
        _progressWindow.dialog()->setParent(_documentWindow, Qt::Sheet | Qt::Dialog);
    _progressWindow.dialog()->setWindowModality(Qt::WindowModal);
    _progressWindow.dialog()->open();
    // Installing the same filter again does not add a second one, so repeated runs on one window
    // are fine.
    if (_documentWindow)
        _documentWindow->installEventFilter(this);
}

bool TRPrintingWindowController::runOnScreen() const
{
    return !_runPrinterID.isEmpty() && _progressWindow && _progressWindow.dialog()->isVisible();
}

bool TRPrintingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The modifiers must be exactly Control; with Shift added the key goes on to the sheet.
    if (event->type() == QEvent::KeyPress && watched == _progressWindow.dialog()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Q || key->key() == Qt::Key_W)) {
            askToStopPrintingAndQuit();
            return true;
        }
    }
    // Closing the document window quits: not with labels still printing.
    if (event->type() == QEvent::Close && watched == _documentWindow.data() && (runOnScreen() || _quitAfterRun)) {
        // Ignoring the event refuses the close, and returning true keeps it from the window's own
        // handler. While a quit is already waiting for the run's end, the question below returns
        // at once and the close is just refused.
        event->ignore();
        askToStopPrintingAndQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TRPrintingWindowController::askToStopPrintingAndQuit()
{
    // Asks once: not without a run on screen, not while the question is open, and not after it was
    // answered with yes.
    if (!runOnScreen() || _quitAsked || _quitAfterRun)
        return;
    _quitAsked = true;
    TRAlert alert;
    alert.message = fnd::localizedString("Localizable", "Do you want to stop printing and quit?");
    alert.informativeText = fnd::localizedString("Localizable", "The label being printed now is finished first. The labels still waiting are not printed.");
    alert.buttons = {fnd::localizedString("Localizable", "Cancel"), fnd::localizedString("Localizable", "Stop Printing and Quit")};
    alert.defaultButton = 1;
    alert.cancelButton = 0;
    // The answer comes later, when this run may have ended or another begun; the number shows
    // which run was asked about.
    const int run = _runSerial;
    TRAlertPresenter::shared().present(_progressWindow.dialog(), true, alert, [this, run](int button) {
        _quitAsked = false;
        if (button != 1)
            return;
        // The run ended meanwhile: nothing to stop.
        if (run != _runSerial || !runOnScreen()) {
            closeSoon(_documentWindow);
            return;
        }
        // Set before the queue is cleared, so that a notice caused by the clearing is already
        // taken as the signal to quit.
        _quitAfterRun = true;
        // The run's end (or the error of the label on its way) comes as a notice.
        if (auto queue = runQueue())
            queue->clearQueue();
        else
            quitAfterRun();
    });
}

void TRPrintingWindowController::quitAfterRun()
{
    // Must be cleared before the window is closed, because eventFilter refuses a close while it is
    // set.
    _quitAfterRun = false;
    closeProgressWindow();
    closeSoon(_documentWindow);
}

void TRPrintingWindowController::closeProgressWindow()
{
    // Forgets the run without touching the queue: callers that want the waiting labels gone clear
    // the queue first. The emptied ID makes later notices of this run go unheeded.
    _runPrinterID.clear();
    _runQueue.reset();
    _preparing = false;
    _pendingError.reset();
    if (_progressWindow)
        _progressWindow.dialog()->hide();
}

void TRPrintingWindowController::pauseResumePrinting()
{
    auto queue = runQueue();
    if (!queue)
        return;
    // The queue's own state decides, not the button's text, so the button still does the right
    // thing if something else paused the queue.
    if (queue->isQueuePaused()) {
        queue->resumeQueue();
        _progressWindow->pauseResume->setText(fnd::localizedString("Localizable", "Pause"));
    } else {
        queue->pauseQueue();
        _progressWindow->pauseResume->setText(fnd::localizedString("Localizable", "Resume"));
    }
}

void TRPrintingWindowController::cancelPrinting()
{
    // Serves both Cancel buttons. During preparing it just sets the flag: the loop ends after the
    // current label, and labels already queued still print, followed by the progress sheet. Later
    // it empties the queue and ends the run here.
    if (_processingWindow && _processingWindow.dialog()->isVisible()) {
        _processingCancelled = true;
    } else if (_progressWindow && _progressWindow.dialog()->isVisible()) {
        if (auto queue = runQueue())
            queue->clearQueue();
        closeProgressWindow();
    }
}

void TRPrintingWindowController::printerStatusChanged(const fnd::Notification* note)
{
    if (!_progressWindow)
        return;
    // Only the run this sheet follows; another printer's notices are its own.
    if (!note || _runPrinterID.isEmpty() || note->object.toString() != _runPrinterID)
        return;
    const QString name = note->name;
    // Tested before the other cases, so an error that arrives while quitting ends the run without
    // an alert.
    if (_quitAfterRun && (name == TRPrintingFinishedNotification || name == TRPrintingErrorNotification)) {
        quitAfterRun();
        return;
    }
    if (name == TRPrintingStartedNotification) {
        // A Retry starts the run again: the labels printed so far stay counted.
        _expectedCopies = std::max(_expectedCopies, _progressCount + note->userInfo.value(TRPrintingCopiesInQueueKey).toInt());
        showProgress();
    } else if (name == TRPrintingLabelStartedNotification) {
        // The count moves when a label starts, so a finished label needs no case here. The
        // starting copy is also among those in the queue, hence the minus one below: the third
        // label with 4 in the queue gives 3 - 1 + 4 = 6.
        ++_progressCount;
        // A run still being prepared may have more copies than were expected.
        _expectedCopies = std::max(_expectedCopies, _progressCount - 1 + note->userInfo.value(TRPrintingCopiesInQueueKey).toInt());
        showProgress();
    } else if (name == TRPrintingErrorNotification) {
        handleError(note->userInfo.value(TRPrintingErrorKey).toString(), note->userInfo.value(TRPrintingDetailsKey).toString());
    } else if (name == TRPrintingFinishedNotification) {
        closeProgressWindow();
    }
}

void TRPrintingWindowController::handleError(const QString& error, const QString& details)
{
    // One alert per run: its answer covers the errors that come meanwhile.
    if (_alertRun == _runSerial)
        return;
    // Shown now, the alert would sit under the application-modal preparing
    // window and then under the progress sheet, out of reach.
    if (_preparing) {
        // The first error is kept and later ones are dropped, as one alert answers for the run.
        if (!_pendingError)
            _pendingError.emplace(error, details);
        return;
    }
    // The alert hangs on the progress sheet when that is up, else on the document window; with
    // neither it is shown on its own.
    QWidget* window = _progressWindow && _progressWindow.dialog()->isVisible() ? static_cast<QWidget*>(_progressWindow.dialog()) : _documentWindow.data();
    TRAlert alert;
    alert.message = error;
    alert.informativeText = details;
    alert.buttons = {fnd::localizedString("Localizable", "Cancel"), fnd::localizedString("Localizable", "Retry")};
    alert.defaultButton = 1;
    alert.cancelButton = 0;
    const int run = _runSerial;
    _alertRun = run;
    // Held by the alert's answer, so Retry and Cancel reach the queue that failed even after the
    // sheet has moved on to another run.
    std::shared_ptr<TRPrintQueueInterface> queue = runQueue();
    TRAlertPresenter::shared().present(window, window != nullptr, alert, [this, run, queue](int button) {
        // A newer run may have its own alert open; its mark must stay.
        if (_alertRun == run)
            _alertRun = 0;
        if (button == 1) {
            if (queue)
                queue->resumeQueue();
            // The run goes on, also after a pause of the user's.
            if (run == _runSerial && _progressWindow)
                _progressWindow->pauseResume->setText(fnd::localizedString("Localizable", "Pause"));
            return;
        }
        if (queue)
            queue->clearQueue();
        // An older run's alert leaves the sheet to the run that owns it now.
        if (run != _runSerial || _runPrinterID.isEmpty())
            return;
        // Cancel ends the preparing too: no further label joins the run.
        _processingCancelled = true;
        closeProgressWindow();
    });
}
