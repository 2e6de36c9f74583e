/*
 * Runs a printer's label queue as a chain of asynchronous copies. addToQueue stores a label and
 * calls startPrinting, which opens the printer; printNextImage sends one copy, and finishPrinting
 * counts it off and calls printNextImage again. When nothing is left the queue posts
 * TRPrintingFinishedNotification, which it also observes itself: printingCleanup then polls until
 * the printer is idle and closes it. An error pauses the queue and closes the printer through the
 * main loop, with the unprinted entries kept until resumeQueue starts a new run.
 */
#include "TRPrintQueue.h"

#include "BMPFile.h"
#include "BitMapQt.h"
#include "LocalizedStrings.h"
#include "MainThreadNotificationCategory.h"
#include "TRModifierKeys.h"
#include "TRPrintingNotifications.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// No two queues open or close printers at the same time.
std::mutex& printerOpenCloseLock()
{
    // Not recursive: a thread that holds it must release it before calling anything that opens or
    // closes a printer.
    static std::mutex lock;
    return lock;
}

KVXTRV_LabelPrinterRef printerFromID(const QString& printerID)
{
    return TRLabelPrinterRefFromID(printerID);
}


// What a copy in flight carries to its completion: the queue, kept alive,
// and the entry the copy belongs to.
struct Flight {
    std::shared_ptr<TRPrintQueue> queue;
    // A number, not a pointer: removeFromQueue may erase the entry while its copy is still
    // printing.
    std::uint64_t serial;
};

bool onMainThread()
{
    // Before the application object exists no thread counts as the main one, and
    // printerDisplayName falls back to the ID.
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Codes of failures found before the library is asked.
constexpr int kNoImageError = kKVXTRVParamErr;
constexpr int kNoMemoryError = kKVXTRVMemFullErr;

// The title of a printer that answered but is not ready: its condition.
QString notReadyTitle(KVXTRV_Status status, const QString& name)
{
    switch (status) {
    case kKVXTRVStatusBusy:
        return fnd::localizedString("Localizable", "The printer %1 is busy.").arg(name);
    case kKVXTRVStatusNoLabels:
        return fnd::localizedString("Localizable", "The printer %1 has no labels.").arg(name);
    case kKVXTRVStatusPaperJam:
        return fnd::localizedString("Localizable", "The printer %1 has a paper jam.").arg(name);
    case kKVXTRVStatusCoverOpen:
        return fnd::localizedString("Localizable", "The cover of the printer %1 is open.").arg(name);
    case kKVXTRVStatusHardwareError:
        return fnd::localizedString("Localizable", "The printer %1 has a hardware error.").arg(name);
    case kKVXTRVStatusNoConnection:
        return fnd::localizedString("Localizable", "Cannot communicate with the printer %1.").arg(name);
    default:
        return fnd::localizedString("Localizable", "The printer %1 is not ready.").arg(name);
    }
}

} // namespace

KVXTRV_LabelPrinterRef TRLabelPrinterRefFromID(const QString& printerID)
{
    if (printerID.isEmpty())
        return nullptr;
    // Kept in a variable so that the pointer handed to the library stays valid for the whole call.
    QByteArray id = printerID.toUtf8();
    KVXTRV_LabelPrinterRef printer = nullptr;
    if (KVXTRV_GetReferenceFromID(id.data(), &printer) != 0)
        return nullptr;
    return printer;
}

std::shared_ptr<TRPrintQueue> TRPrintQueue::create(const QString& printerID)
{
    // The constructor is private, out of reach of std::make_shared.
    std::shared_ptr<TRPrintQueue> queue(new TRPrintQueue(printerID));
    // The last copy's completion may release the queue on the print task
    // while the main thread delivers a notification: the observer holds it
    // only weakly.
    std::weak_ptr<TRPrintQueue> weak = queue;
    // Registered here and not in the constructor, where no shared_ptr owns the queue yet and a
    // weak reference to it could not be had.
    queue->_observer = fnd::NotificationCenter::defaultCenter().addObserver(
        TRPrintingFinishedNotification, [weak](const fnd::Notification& note) {
            if (auto self = weak.lock())
                self->printingCleanup(note);
        });
    return queue;
}

TRPrintQueue::TRPrintQueue(QString printerID) : _printerID(std::move(printerID))
{
    // The USB log is chosen once, when the queue is made. Process ID and second name the file:
    // process 412 at second 1700000000 writes "412.1700000000.usbLog" on the desktop.
    if (TRTraceKeysHeld(GetCurrentKeyModifiers())) {
        if (KVXTRV_LabelPrinterRef printer = printerFromID(_printerID)) {
            QString path = QDir::homePath() + QStringLiteral("/Desktop/%1.%2.usbLog")
                                                  .arg(::getpid())
                                                  .arg(QDateTime::currentSecsSinceEpoch());
            QByteArray local = QFile::encodeName(path);
            KVXTRV_SetUSBOutputLogFile(printer, local.data());
        }
    }
}

TRPrintQueue::~TRPrintQueue()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(_observer);
    BitMapDispose(_bitmap);
}

void TRPrintQueue::post(const QString& name, const QVariantMap& info) const
{
    fnd::postMainThreadNotification(name, QVariant(_printerID), info);
}

// Call with _lock held. A copy still with the printer is included, since finishPrinting takes it
// off only when it is reported: entries with 3 and 2 copies left give 5.
int TRPrintQueue::totalCopiesLocked() const
{
    int total = 0;
    for (const Entry& entry : _queue)
        total += entry.copies;
    return total;
}

bool TRPrintQueue::addToQueue(const QVariantMap& entry, const QString& reference)
{
    bool ok = false;
    // A missing or non-numeric "Copies" clears ok, so it is refused like a zero, before any work
    // goes into the image.
    int copies = entry.value(QStringLiteral("Copies")).toInt(&ok);
    if (!ok || copies < 1) {
        qWarning("A label with %s copies is not queued.", qPrintable(entry.value(QStringLiteral("Copies")).toString()));
        return false;
    }
    Entry item;
    item.reference = reference;
    item.copies = copies;
    item.dither = entry.value(QStringLiteral("Dither")).toInt();
    const QVariant orientation = entry.value(QStringLiteral("Orientation"));
    // An entry that names no orientation is landscape and gets turned; a text other than exactly
    // "Landscape" leaves it upright.
    item.turned = !orientation.isValid() || orientation.toString() == QLatin1String("Landscape");

    // Held 1-bit: a batch of a thousand labels would otherwise hold a
    // thousand full-colour images. An image that cannot be converted stays
    // without bits, and its copy takes the error path when its turn comes.
    const QImage image = entry.value(QStringLiteral("Image")).value<QImage>();
    if (!image.isNull()) {
        BitMap bitmap{};
        Rect bounds{};
        GWorldPtr world = CreateGWorldFromNSImage(image, &bounds);
        bool converted = world && GWorldToBitMap(world, bitmap, bounds, item.dither != 0);
        world.reset();
        // The world keeps a 32-bit stride, too wide for a BitMap from 8192 dots on.
        if (!converted)
            converted = NSImageToBitMap(image, bitmap);
        if (converted && bitmap.baseAddr) {
            // Keep only the label's own bytes of each row.
            const int height = bitmap.bounds.bottom - bitmap.bounds.top;
            const int width = bitmap.bounds.right - bitmap.bounds.left;
            // Rounded up to whole bytes: a label 100 dots wide takes 13 bytes a row, whatever
            // stride the converted bitmap has.
            item.rowBytes = (width + 7) / 8;
            item.bounds = Rect{0, 0, SInt16(height), SInt16(width)};
            item.bits.resize(qsizetype(item.rowBytes) * height);
            // Copied row by row because source and destination strides can differ; one block copy
            // would carry the padding along and shear the image.
            for (int y = 0; y < height; ++y)
                std::memcpy(item.bits.data() + qsizetype(y) * item.rowBytes,
                            bitmap.baseAddr + qsizetype(y) * bitmap.rowBytes, size_t(item.rowBytes));
            // A bitmap without width or height counts as no image, so printNextImage reports it
            // instead of sending it.
            item.hasImage = height > 0 && width > 0;
        }
        BitMapDispose(bitmap);
    }

    // Taken only now, so that converting a large image does not hold up the completion of a copy
    // that is printing.
    std::lock_guard guard(_lock);
    item.serial = _nextSerial++;
    _queue.push_back(std::move(item));
    // A parked run still has its printer open and goes straight to the next copy. Otherwise
    // startPrinting decides, and returns at once if a run is already going. Either way a paused
    // queue just keeps the entry.
    if (_parked)
        printNextImage();
    else
        startPrinting();
    return true;
}

bool TRPrintQueue::removeFromQueue(const QString& reference)
{
    std::lock_guard guard(_lock);
    // Only the first entry with this reference goes. If its copy is with the printer, that copy is
    // not stopped; finishPrinting then finds no entry with its serial, counts nothing off and
    // posts no label-finished notification.
    for (auto it = _queue.begin(); it != _queue.end(); ++it) {
        if (it->reference == reference) {
            _queue.erase(it);
            return true;
        }
    }
    return false;
}

QList<QVariantMap> TRPrintQueue::contentsOfQueue() const
{
    std::lock_guard guard(_lock);
    QList<QVariantMap> contents;
    for (const Entry& entry : _queue)
        contents << QVariantMap{{QStringLiteral("Reference"), entry.reference},
                                {QStringLiteral("Copies"), entry.copies},
                                {QStringLiteral("Dither"), entry.dither},
                                {QStringLiteral("Orientation"), entry.turned ? QStringLiteral("Landscape") : QStringLiteral("Portrait")}};
    return contents;
}

int TRPrintQueue::totalCopiesInQueue() const
{
    std::lock_guard guard(_lock);
    return totalCopiesLocked();
}

void TRPrintQueue::pauseQueue()
{
    // Takes only _pausedMutex and stops nothing by itself: a copy in flight runs on, and the flag
    // is read before the next copy or run begins. handlePrintingError calls this with _lock held,
    // which fits the lock order.
    std::lock_guard paused(_pausedMutex);
    _pausedCondition = 1;
}

bool TRPrintQueue::isQueuePaused() const
{
    std::lock_guard paused(_pausedMutex);
    return _pausedCondition == 1;
}

void TRPrintQueue::resumeQueue()
{
    {
        // Released before _lock is taken. Keeping it would reverse the lock order, and
        // isQueuePaused, called further down, would lock this non-recursive mutex a second time.
        std::lock_guard paused(_pausedMutex);
        _pausedCondition = 0;
    }
    std::lock_guard guard(_lock);
    // With nothing queued and no run going, startPrinting still posts the finished notification,
    // so a resume on an idle queue is answered too.
    if (_parked)
        printNextImage();
    else
        startPrinting();
}

void TRPrintQueue::clearQueue()
{
    {
        std::lock_guard guard(_lock);
        // The copy with the printer keeps its entry until the printer reports
        // it, so that its record's mark tells whether it printed. The library
        // ends it at once if it still waits for the printer.
        std::erase_if(_queue, [this](Entry& entry) {
            // Compared by serial, as two entries may share a reference.
            if (!_inFlight || entry.serial != _flightSerial)
                return true;
            // Only the first clear may decide finishesEntry. An entry with 3 copies left gets
            // false and is cut to 1 copy; a second clear would see that 1 and wrongly turn the
            // flag to true.
            if (!entry.cancelled) {
                entry.cancelled = true;
                entry.finishesEntry = entry.copies <= 1;
                entry.copies = 1;
            }
            return false;
        });
        if (_inFlight)
            if (KVXTRV_LabelPrinterRef printer = printerFromID(_printerID))
                KVXTRV_CancelWaitingAsync(printer);
    }
    // Lifts a pause as well. A parked run that is now empty ends through printNextImage, unless it
    // is held; with a copy in flight startPrinting does nothing and the completion carries on.
    resumeQueue();
}

void TRPrintQueue::holdRun(bool held)
{
    std::lock_guard guard(_lock);
    _holding = held;
    // Ends a run that printNextImage had parked for want of entries, by posting the notification
    // withheld then. _parked must be cleared first, because pollBeforeClose leaves the printer
    // open for a parked run. With entries left or a copy in flight, the run comes to its own end.
    if (!held && _parked && _queue.empty()) {
        _parked = false;
        post(TRPrintingFinishedNotification, {{QStringLiteral("Status"), 0}, {QStringLiteral("Error"), QString()}});
    }
}

KVXTRV_Status TRPrintQueue::statusOfPrinter(KVXTRV_LabelPrinterRef printer)
{
    if (!printer)
        return kKVXTRVStatusNoConnection;
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    KVXTRV_GetStatus(printer, &status);
    if (KVXTRV_GetStatus(printer, &status) != 0)
        return kKVXTRVStatusUnknown;
    return status;
}

QString TRPrintQueue::errorMessageForError(int code)
{
    // Codes 1 to 6 are printer conditions. Other codes, library errors among them, appear as a
    // number: -50 reads "An unknown error -50 occurred."
    switch (code) {
    case 1:
        return fnd::localizedString("Localizable", "The printer is busy.");
    case 2:
        return fnd::localizedString("Localizable", "There are no labels in the printer.");
    case 3:
        return fnd::localizedString("Localizable", "There is a paper jam.  Please reload your labels and try again.");
    case 4:
        return fnd::localizedString("Localizable", "The cover of the printer is open.  Please close it and try again.");
    case 5:
        return fnd::localizedString("Localizable", "There was a hardware error.");
    case 6:
        return fnd::localizedString("Localizable", "Cannot communicate with the printer.  Please make sure it is turned on and the cables are connected.");
    default:
        return fnd::localizedString("Localizable", "An unknown error %1 occurred.").arg(code);
    }
}

QString TRPrintQueue::printerDisplayName() const
{
    // The printer list belongs to the main thread.
    if (TRPrinterList* list = onMainThread() ? TRPrinterList::shared() : nullptr) {
        // An ID that is not listed gives -1, and the name list might be shorter than the ID list;
        // both cases fall back to the ID.
        qsizetype index = list->printers().indexOf(_printerID);
        if (index >= 0 && index < list->printerNames().size())
            return list->printerNames().at(index);
    }
    return _printerID;
}

void TRPrintQueue::startPrinting()
{
    // Callers such as addToQueue already hold _lock, which works because the mutex is recursive.
    std::lock_guard guard(_lock);
    // _printing stays true from the open until the close, the polling after the last label
    // included. Entries added in that time wait for pollBeforeClose to start a new run.
    if (_printing || isQueuePaused())
        return;
    // Nothing was opened, so printingCleanup sees _printing false and closes nothing when this
    // notification arrives.
    if (_queue.empty()) {
        post(TRPrintingFinishedNotification, {{QStringLiteral("Status"), 0}, {QStringLiteral("Error"), QString()}});
        return;
    }
    KVXTRV_LabelPrinterRef printer = printerFromID(_printerID);
    if (!printer) {
        // Paused with the entries kept, so that resumeQueue tries again from the same label.
        pauseQueue();
        post(TRPrintingErrorNotification, {{QStringLiteral("Reference"), _queue.front().reference},
                                           {QStringLiteral("Status"), int(kKVXTRVStatusNoConnection)},
                                           {QStringLiteral("Error"), fnd::localizedString("Localizable", "Cannot connect to the selected printer.")},
                                           {QStringLiteral("Details"), fnd::localizedString("Localizable", "The printer cannot be found.")}});
        return;
    }
    std::unique_lock shared(printerOpenCloseLock());
    OSStatus openError = KVXTRV_Open(printer);
    // After a failed open the status is set to Ready without asking. The code passed on below is
    // the status unless that is 0, so an open error of -5 is reported as -5, and an open printer
    // with status 4 as 4.
    KVXTRV_Status status = openError ? kKVXTRVStatusReady : statusOfPrinter(printer);
    shared.unlock();
    if (openError || status != kKVXTRVStatusReady) {
        // A printer that answered is titled by its condition.
        const QString message = openError
            ? fnd::localizedString("Localizable", "Could not connect to the printer %1.").arg(printerDisplayName())
            : notReadyTitle(status, printerDisplayName());
        if (!openError)
            _printing = true; // open for this queue until the error's close
        handlePrintingError(status ? int(status) : int(openError), !openError, &_queue.front(), message);
        return;
    }
    // Set before the first copy, since handlePrintingError closes the printer only while this is
    // true.
    _printing = true;
    post(TRPrintingStartedNotification, {{QStringLiteral("Count"), int(_queue.size())},
                                         {QStringLiteral("CopiesInQueue"), totalCopiesLocked()}});
    printNextImage();
}

bool TRPrintQueue::prepareBitmap(const Entry& entry)
{
    // Every copy is built anew from the entry, because finishPrinting disposes of the bitmap after
    // each one.
    BitMapDispose(_bitmap);
    Rect bounds = entry.bounds;
    if (!BitMapCreate(_bitmap, const_cast<char*>(entry.bits.constData()), entry.rowBytes, bounds))
        return false;
    // A quarter turn swaps the sides: 300 by 100 dots become 100 by 300. If it fails, the unturned
    // bitmap is dropped so that it cannot be taken for a prepared copy.
    if (entry.turned && !BitMapRotate90(_bitmap, _bitmap)) {
        BitMapDispose(_bitmap);
        return false;
    }
    return true;
}

void TRPrintQueue::printNextImage()
{
    // Expects an open printer. It runs on the print task when finishPrinting calls it, and on the
    // caller's thread after an add or a resume.
    std::lock_guard guard(_lock);
    if (isQueuePaused()) {
        // Park the run rather than hold the print task: an unplug or a quit
        // must be able to end that task at once.
        _parked = true;
        return;
    }
    _parked = false;
    // While held, an empty run stays open without a finished notification; the next addToQueue or
    // holdRun(false) picks it up.
    if (_queue.empty() && _holding) {
        _parked = true;
        return;
    }
    if (_queue.empty()) {
        // _printing is left true here: the printer is still open, and pollBeforeClose clears the
        // flag after closing it.
        post(TRPrintingFinishedNotification, {{QStringLiteral("Status"), 0}, {QStringLiteral("Error"), QString()}});
        return;
    }
    Entry& entry = _queue.front();
    KVXTRV_LabelPrinterRef printer = printerFromID(_printerID);
    KVXTRV_Status status = statusOfPrinter(printer);
    // Busy is let through, as the printer may still be working on the copy before this one.
    if (status != kKVXTRVStatusReady && status != kKVXTRVStatusBusy) {
        handlePrintingError(int(status), true, &entry, fnd::localizedString("Localizable", "The label could not be printed (bad status)."));
        return;
    }
    const QString failed = fnd::localizedString("Localizable", "The label could not be printed (print failed).");
    // The entry stays at the front, so a resume comes to it again unless it has been removed or
    // cleared.
    if (!entry.hasImage) {
        handlePrintingError(kNoImageError, true, &entry, failed);
        return;
    }
    if (!prepareBitmap(entry)) {
        handlePrintingError(kNoMemoryError, true, &entry, failed);
        return;
    }
    // Both counts still include the copy about to go: an entry of 3 copies announces 3, then 2,
    // then 1.
    const int copiesBefore = entry.copies;
    const int copiesInQueue = totalCopiesLocked();
    // Ownership passes through the library as a plain number, and printFinishedCallback takes it
    // back.
    auto* flight = new Flight{shared_from_this(), entry.serial};
    // While this is true _bitmap belongs to the copy being printed: readBitmapFromFile leaves it
    // alone, and pollBeforeClose does not close the printer.
    _inFlight = true;
    _flightSerial = entry.serial;
    // The completion waits for _lock, held here, so LabelStarted goes out first.
    OSStatus err = KVXTRV_PrintAsync(printer, &_bitmap, &TRPrintQueue::printFinishedCallback, long(flight));
    if (err != 0) {
        // After a refused call no completion is expected, so what it would have undone and freed
        // is undone and freed here.
        _inFlight = false;
        BitMapDispose(_bitmap);
        delete flight;
        handlePrintingError(int(err), true, &entry, failed);
        return;
    }
    post(TRPrintingLabelStartedNotification, {{QStringLiteral("Reference"), entry.reference},
                                              {QStringLiteral("Copies"), copiesBefore},
                                              {QStringLiteral("CopiesInQueue"), copiesInQueue}});
}

void TRPrintQueue::printFinishedCallback(KVXTRV_LabelPrinterRef, OSStatus result, long refCon)
{
    std::unique_ptr<Flight> flight(reinterpret_cast<Flight*>(refCon));
    // This reference lasts until the function returns, so the queue outlives finishPrinting even
    // if all its other owners have let go.
    std::shared_ptr<TRPrintQueue> queue = std::move(flight->queue);
    // Looked up afresh by ID. A printer unplugged meanwhile gives null, which finishPrinting reads
    // as no connection and reports as an error.
    queue->finishPrinting(printerFromID(queue->_printerID), result, flight->serial);
}

void TRPrintQueue::finishPrinting(KVXTRV_LabelPrinterRef printer, OSStatus result, std::uint64_t serial)
{
    // Asked before _lock is taken, so that waiting for the printer's answer does not block callers
    // of the queue.
    const KVXTRV_Status status = statusOfPrinter(printer);
    std::lock_guard guard(_lock);
    _inFlight = false;
    BitMapDispose(_bitmap);

    // A copy that went out is counted off before anything else, so that a
    // Retry after a bad status does not print it twice. It is counted off
    // the entry it came from, which the queue may no longer hold.
    auto it = std::find_if(_queue.begin(), _queue.end(), [serial](const Entry& e) { return e.serial == serial; });
    // Read now, because the erase below invalidates the iterator.
    const bool cancelled = it != _queue.end() && it->cancelled;
    // The order of the tests matters: the count drops only for a copy that succeeded and whose
    // entry is still queued. With 3 copies it falls to 2 and the entry stays; a cleared entry was
    // cut to 1 and leaves here.
    if (result == 0 && it != _queue.end() && --it->copies <= 0) {
        QString reference = it->reference;
        const bool finished = !it->cancelled || it->finishesEntry;
        _queue.erase(it);
        if (finished)
            post(TRPrintingLabelFinishedNotification, {{QStringLiteral("Reference"), reference},
                                                       {QStringLiteral("Status"), 0},
                                                       {QStringLiteral("Error"), QString()}});
    } else if (cancelled) {
        // A cleared entry goes even though its copy failed, so that a later resume does not print
        // it.
        _queue.erase(it);
    }
    // A cancelled copy that never reached the printer has nothing to ask or retry.
    const bool stoppedBeforeSending = cancelled && result == kKVXTRVUserCanceledErr;
    // A good copy can still end in an error. With result 0 and status 2 the label is counted off
    // first, then the run stops because the printer is out of labels.
    if (!stoppedBeforeSending && (result != 0 || status > kKVXTRVStatusBusy)) {
        int code = int(status);
        QString message = fnd::localizedString("Localizable", "The label could not be printed (completion failed).");
        QString details;
        if (result == 0 && status == kKVXTRVStatusUnknown) {
            // The label printed; only the printer's answer after it is missing.
            code = 0;
            message = fnd::localizedString("Localizable", "The label was printed, but the printer's status could not be read.");
            // Given explicitly, because code 0 would otherwise be described as an unknown error.
            details = errorMessageForError(kKVXTRVStatusNoConnection);
        } else if (result != 0 && (status == kKVXTRVStatusReady || status == kKVXTRVStatusUnknown)) {
            // The library's error is used only when the printer names no condition: -50 with a
            // ready printer gives -50, but -50 with status 4 keeps 4, the open cover.
            code = int(result);
        }
        // The front is read after the erase, so once an entry is finished the report names the
        // label that comes next, or none if the queue is empty.
        handlePrintingError(code, true, _queue.empty() ? nullptr : &_queue.front(), message, details);
        return;
    }
    // A held run goes on even when empty, so that printNextImage can park it.
    if (!_queue.empty() || _holding)
        printNextImage();
    else
        post(TRPrintingFinishedNotification, {{QStringLiteral("Status"), 0}, {QStringLiteral("Error"), QString()}});
}

void TRPrintQueue::handlePrintingError(int code, bool closePrinter, const Entry* entry, const QString& message,
                                       const QString& details)
{
    std::lock_guard guard(_lock);
    // Comes before the close is queued: closeAfterError calls startPrinting, which must find the
    // queue paused, or the failed label would be sent again unasked.
    pauseQueue();
    if (closePrinter && _printing) {
        // Never on the print task (the close waits for it) and never under
        // _lock; queued before the report, so a Retry finds it closed.
        std::weak_ptr<TRPrintQueue> weak = weak_from_this();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            if (auto self = weak.lock())
                self->closeAfterError();
        }, Qt::QueuedConnection);
    }
    // The reference is copied now, as the entry may be gone by the time the report is delivered.
    QVariantMap info{{QStringLiteral("Reference"), entry ? entry->reference : QString()},
                     {QStringLiteral("Status"), code},
                     {QStringLiteral("Error"), message},
                     {QStringLiteral("Details"), details.isEmpty() ? errorMessageForError(code) : details}};
    // A printer pulled out mid-label fails with a USB code before its removal
    // reaches the main thread, where the report is told: by then the removal
    // is known, and a printer that is gone is one we cannot communicate with.
    // A condition the printer itself reported stays as it was.
    const bool printerCondition = code >= kKVXTRVStatusBusy && code <= kKVXTRVStatusNoConnection;
    if (printerCondition) {
        post(TRPrintingErrorNotification, info);
        return;
    }
    // The lambda captures copies and not the queue, so the report goes out even if the queue is
    // destroyed first. A code of -50 becomes 6 if the printer is no longer found.
    const QString printerID = _printerID;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [printerID, info]() mutable {
        if (!TRLabelPrinterRefFromID(printerID)) {
            info.insert(QStringLiteral("Status"), int(kKVXTRVStatusNoConnection));
            info.insert(QStringLiteral("Details"), errorMessageForError(kKVXTRVStatusNoConnection));
        }
        fnd::NotificationCenter::defaultCenter().post(TRPrintingErrorNotification, printerID, info);
    }, Qt::QueuedConnection);
}

void TRPrintQueue::closeAfterError()
{
    {
        // The scope ends before _lock is taken, since _lock comes first in the lock order.
        std::lock_guard shared(printerOpenCloseLock());
        if (KVXTRV_LabelPrinterRef printer = printerFromID(_printerID))
            KVXTRV_Close(printer);
    }
    std::lock_guard guard(_lock);
    _printing = false;
    // The printer is closed now, so a later resume must go through startPrinting, which opens it,
    // and not straight to the next copy.
    _parked = false;
    // A resume that came before this close found _printing still true and did nothing; it takes
    // effect here. If the queue is still paused, startPrinting returns.
    if (!_queue.empty())
        startPrinting();
}

void TRPrintQueue::printingCleanup(const fnd::Notification& note)
{
    // Every queue observes the same notification name, so those of other printers are passed over.
    if (note.object.toString() != _printerID)
        return;
    {
        std::lock_guard guard(_lock);
        // Nothing to close without an open run, no second polling beside one under way, and no
        // close while a newly added label is printing. A non-zero _cleanupPolls marks polling as
        // under way.
        if (!_printing || _cleanupPolls > 0 || _inFlight)
            return;
        _cleanupPolls = 1;
    }
    pollBeforeClose();
}

void TRPrintQueue::pollBeforeClose()
{
    // Polled from the main loop, so the window stays live while the printer
    // finishes its last label.
    KVXTRV_LabelPrinterRef printer = printerFromID(_printerID);
    // The count starts at 1 and stops at 1000, which allows 999 waits of 50 ms, about 50 seconds.
    // After that the printer is closed even if it still says busy.
    if (statusOfPrinter(printer) == kKVXTRVStatusBusy && _cleanupPolls < kCleanupPolls) {
        ++_cleanupPolls;
        std::weak_ptr<TRPrintQueue> weak = weak_from_this();
        QTimer::singleShot(kCleanupPollMs, QCoreApplication::instance(), [weak] {
            if (auto self = weak.lock())
                self->pollBeforeClose();
        });
        return;
    }
    {
        std::lock_guard guard(_lock);
        // Entries added meanwhile started a copy only if the run went on.
        if (_inFlight || _parked) {
            // The run went on, so the printer stays open; the reset lets its next finished
            // notification start the polling again.
            _cleanupPolls = 0;
            return;
        }
    }
    {
        std::lock_guard shared(printerOpenCloseLock());
        // A printer that has vanished needs no close, but the flags below are reset all the same
        // so that a new run can start.
        if (printer)
            KVXTRV_Close(printer);
    }
    std::lock_guard guard(_lock);
    _printing = false;
    _cleanupPolls = 0;
    // Labels added during the polling were only queued, because _printing was still true; they get
    // a run of their own with a fresh open.
    if (!_queue.empty())
        startPrinting();
}

bool TRPrintQueue::writeBitmapToFile(const QString& path)
{
    std::lock_guard guard(_lock);
    if (_inFlight || !_bitmap.baseAddr)
        return false;
    const int width = _bitmap.bounds.right - _bitmap.bounds.left;
    const int height = _bitmap.bounds.bottom - _bitmap.bounds.top;
    // BMP rows are padded to a multiple of 4 bytes: 100 dots use 13 bytes but are stored in 16,
    // and the zero-filled buffer supplies the other 3.
    const uint32_t stored = BMPRowBytes(width, 1);
    const int used = (width + 7) / 8;
    QByteArray rows(qsizetype(stored) * height, '\0');
    // A positive biHeight means the bottom row comes first, so in a label 50 rows high row 0 is
    // written as row 49.
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + qsizetype(height - 1 - y) * stored, _bitmap.baseAddr + qsizetype(y) * _bitmap.rowBytes,
                    size_t(used));
    BITMAPINFO info{};
    info.bmiHeader.biSize = kBMPInfoHeaderSize;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = stored * uint32_t(height);
    info.bmiHeader.biXPelsPerMeter = 7992;
    info.bmiHeader.biYPelsPerMeter = 7992;
    // Colour 0 is white and colour 1 black, so a set bit shows as a printed dot.
    info.bmiColors[0] = RGBQUAD{255, 255, 255, 0};
    info.bmiColors[1] = RGBQUAD{0, 0, 0, 0};
    QByteArray local = QFile::encodeName(path);
    return SaveDIBitmap(local.constData(), &info, rows.constData()) == 0;
}

bool TRPrintQueue::readBitmapFromFile(const QString& path)
{
    QByteArray local = QFile::encodeName(path);
    BITMAPINFO* info = nullptr;
    const char* errorText = nullptr;
    unsigned char* data = LoadDIBitmap(local.constData(), &info, &errorText);
    if (!data) {
        std::printf("Error: could not read input file \"%s\".  %s\n", local.constData(), errorText ? errorText : "");
        std::fflush(stdout);
        return false;
    }
    const int32_t width = info->bmiHeader.biWidth;
    const int32_t rawHeight = info->bmiHeader.biHeight;
    // A negative height marks a file stored top row first; the size is the same, and only the row
    // order in the copy below differs.
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const bool oneBit = info->bmiHeader.biBitCount == 1 && info->bmiHeader.biCompression == BI_RGB;
    bool ok = false;
    std::lock_guard guard(_lock);
    // Rect holds 16-bit values, hence the limit of 32767 on each side.
    if (oneBit && width > 0 && height > 0 && width <= 32767 && height <= 32767 && !_inFlight) {
        const uint32_t stored = BMPRowBytes(width, 1);
        const long rowBytes = (width + 7) / 8;
        Rect bounds{0, 0, SInt16(height), SInt16(width)};
        BitMap loaded{};
        if (BitMapCreate(loaded, nullptr, rowBytes, bounds)) {
            for (int32_t y = 0; y < height; ++y) {
                // In a file 50 rows high, row 0 comes from file row 49 if the height is positive,
                // and from file row 0 if it is negative.
                const int32_t fileRow = rawHeight > 0 ? height - 1 - y : y;
                std::memcpy(loaded.baseAddr + qsizetype(y) * rowBytes, data + qsizetype(fileRow) * stored, size_t(rowBytes));
            }
            // The old bitmap is given up only once the new one is complete, so a failed read
            // leaves it in place.
            BitMapDispose(_bitmap);
            _bitmap = loaded;
            ok = true;
        }
    }
    // A read refused because a copy is in flight returns false without a message, as the file is
    // not at fault.
    if (!ok && !_inFlight) {
        std::printf("Error: could not read input file \"%s\".  %s\n", local.constData(),
                    oneBit ? "Out of memory" : "Not a 1-bit BMP file");
        std::fflush(stdout);
    }
    // Both blocks came from LoadDIBitmap and are the caller's to free, whether or not the bitmap
    // was accepted.
    std::free(data);
    std::free(info);
    return ok;
}

void TRInstallPrintQueues()
{
    setPrintQueueFactory([](const QString& printerID) -> std::shared_ptr<TRPrintQueueInterface> {
        // Made through create, which also registers the observer that closes the printer after a
        // run.
        return TRPrintQueue::create(printerID);
    });
}
