// The printer list: IDs, names, resolutions and a print queue per printer,
// rebuilt from the printer library at launch and whenever a printer comes
// or goes; the selection, the printer settings and the queue facade.
#include "TRApplicationController.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRPrintQueue.h"
#include "TRPrintingNotifications.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QCoreApplication>
#include <QHash>

#include <cstring>
#include <map>

namespace {

// The library fills fixed buffers; read no further than they reach, as UTF-8.
template <std::size_t N>
QString textOfBuffer(const char (&buffer)[N])
{
    // N is deduced from the array itself, so a bare pointer does not compile. A buffer filled to
    // the end without a terminator yields all N bytes.
    return QString::fromUtf8(buffer, qsizetype(strnlen(buffer, N)));
}

} // namespace

KVXTRV_LabelPrinterRef TRApplicationController::labelPrinterRefFromID(const QString& printerID)
{
    // The library's own look-up only: print tasks call this, and the lists
    // here belong to the main thread.
    return TRLabelPrinterRefFromID(printerID);
}

// Refills four parallel lists: index i in IDs, names, resolutions and queues means the same
// printer, so an entry must be added to all of them or to none. The selection is settled after
// that, and observers are told last.
void TRApplicationController::rebuildPrinterList()
{
    // A queue stays with its printer while anything holds it, across an
    // unplug too, so that pause, resume and cancel still reach the run and
    // no second queue for the same printer opens or closes it.
    std::vector<std::shared_ptr<TRPrintQueueInterface>> oldQueues;
    // The swap keeps the old queues alive during the loop. Clearing the member directly would
    // destroy idle queues, and the weak pointers in _queuesByID would then find nothing to reuse.
    oldQueues.swap(_printerQueues);
    _printers.clear();
    _printerNames.clear();
    _printerQueues.clear();
    _printerResolutions.clear();

    KVXTRV_LabelPrinterRef printer = nullptr;
    // The reference is both input and output: null asks for the first printer, and each later call
    // continues from the one before.
    while (KVXTRV_FindNext(&printer) == 0 && printer) {
        UInt16 dpi = 0;
        if (KVXTRV_GetDotsPerInch(printer, &dpi) != 0)
            dpi = 0;
        char name[256] = {};
        // KVXTRV_GetIDFromReference is told no length, so this array must not be made smaller
        // without checking what the library writes.
        char id[142] = {};
        if (KVXTRV_GetTextDescription(printer, name, sizeof name) != 0 || KVXTRV_GetIDFromReference(printer, id) != 0)
            break;
        QString printerID = textOfBuffer(id);
        if (printerID.isEmpty())
            continue;
        // An ID not seen before gets an empty weak pointer from operator[], whose lock() is null,
        // so new printers and expired queues both take the branch below.
        std::shared_ptr<TRPrintQueueInterface> queue = _queuesByID[printerID].lock();
        if (!queue) {
            queue = makePrintQueue(printerID);
            _queuesByID[printerID] = queue;
        }
        _printers << printerID;
        _printerNames << textOfBuffer(name);
        _printerResolutions.push_back(dpi);
        _printerQueues.push_back(std::move(queue));
    }
    // Must come before the erase: releasing the old references is what lets the queue of an
    // unplugged printer expire. If a run still holds that queue, its entry stays and is found
    // again when the printer returns.
    oldQueues.clear();
    std::erase_if(_queuesByID, [](const auto& known) { return known.second.expired(); });

    // Names are counted in full before any is changed, so the first of several equal names is
    // numbered too. Two printers called "A" and one called "B" become "A (1)", "A (2)" and "B".
    QHash<QString, int> occurrences;
    for (const QString& name : _printerNames)
        ++occurrences[name];
    QHash<QString, int> running;
    for (QString& name : _printerNames)
        if (occurrences.value(name) > 1)
            name = QStringLiteral("%1 (%2)").arg(name).arg(++running[name]);

    // Prefers the stored printer, then the first in the list. With no printers the selection
    // becomes empty but the stored ID is kept, so that printer is selected again once a later
    // rebuild lists it. When the first try fails, observers get two selection notices, the first
    // without an ID.
    if (!selectPrinterByID(fnd::UserDefaults::standard().stringForKey(kPrinterID)))
        selectPrinterByID(_printers.isEmpty() ? QString() : _printers.first());
    fnd::NotificationCenter::defaultCenter().post(TRPrinterConfigurationChangedNotification, QVariant(_printers));
}

QString TRApplicationController::selectedPrinterName() const
{
    int index = selectedPrinterIndex();
    return index < 0 ? QString() : _printerNames.value(index);
}

int TRApplicationController::selectedPrinterIndex() const
{
    if (_selectedPrinter.isEmpty())
        return -1;
    return int(_printers.indexOf(_selectedPrinter));
}

// An ID that is not listed clears the selection instead of keeping the previous one. The notice is
// posted on every call, even if nothing changed, and carries an empty value when nothing is
// selected.
bool TRApplicationController::selectPrinterByID(const QString& printerID)
{
    bool listed = !printerID.isEmpty() && _printers.contains(printerID);
    _selectedPrinter = listed ? printerID : QString();
    // Only a listed printer is stored, so clearing the selection does not overwrite the user's
    // default.
    if (listed)
        fnd::UserDefaults::standard().setString(kPrinterID, printerID);
    fnd::NotificationCenter::defaultCenter().post(TRSelectedPrinterChangedNotification,
                                                  listed ? QVariant(printerID) : QVariant());
    return listed;
}

// Compares with the names as numbered by rebuildPrinterList: with two printers called "A", "A (2)"
// matches and plain "A" does not. A name without a match clears the selection.
bool TRApplicationController::selectPrinterByName(const QString& name)
{
    qsizetype index = _printerNames.indexOf(name);
    return selectPrinterByID(index < 0 ? QString() : _printers.value(index));
}

// Answers from the values read at the last rebuild, without asking the library. Zero means an
// unknown printer or one whose resolution could not be read.
int TRApplicationController::printerDPI(const QString& printerID) const
{
    qsizetype index = printerID.isEmpty() ? -1 : _printers.indexOf(printerID);
    if (index < 0 || std::size_t(index) >= _printerResolutions.size())
        return 0;
    return _printerResolutions[std::size_t(index)] & 0xFFFF;
}

// Unlike printerDPI this asks the library each time, so it does not depend on the printer list.
// The result is in dots per line, with 0 for no printer or a failed call.
int TRApplicationController::printerMaxSize(const QString& printerID) const
{
    KVXTRV_LabelPrinterRef printer = labelPrinterRefFromID(printerID);
    SInt32 dots = 0;
    if (!printer || KVXTRV_GetMaxDotsPerLine(printer, &dots) != 0)
        return 0;
    return dots;
}

// Tries the setting first and opens the printer only if the library says it is not open. Close is
// therefore reached only after an open made here, and the result of the second attempt is what the
// caller gets.
OSStatus TRApplicationController::sendPrinterSetting(const QString& printerID,
                                                     const std::function<OSStatus(KVXTRV_LabelPrinterRef)>& send)
{
    KVXTRV_LabelPrinterRef printer = labelPrinterRefFromID(printerID);
    if (!printer)
        return kKVXTRVErrNoPrinter;
    // A printer that is printing is open already: the setting goes in between
    // its labels. Opening it a second time would let our close shut it under
    // the running queue.
    OSStatus err = send(printer);
    if (err == kKVXTRVErrNotOpen) {
        if (OSStatus openErr = KVXTRV_Open(printer)) {
            qWarning("Could not open printer.  Error 0x%x", unsigned(openErr));
            return openErr;
        }
        err = send(printer);
        KVXTRV_Close(printer);
    }
    if (err != 0)
        qWarning("The printer setting was not taken.  Error %d", int(err));
    return err;
}

OSStatus TRApplicationController::setPrintDensity(int density, const QString& printerID)
{
    return sendPrinterSetting(printerID, [density](KVXTRV_LabelPrinterRef printer) { return KVXTRV_SetDensity(printer, UInt16(density)); });
}

OSStatus TRApplicationController::setFineMode(int fine, const QString& printerID)
{
    return sendPrinterSetting(printerID, [fine](KVXTRV_LabelPrinterRef printer) { return KVXTRV_SetGraphicsMode(printer, fine); });
}

// Finalize has to precede Initialize, which registers the callback again. The printer lists are
// not touched here; rebuildPrinterList refreshes them.
void TRApplicationController::resetPrinters()
{
    KVXTRV_Finalize();
    KVXTRV_Initialize(KVXTRV_FrameworkCallback, 0);
    _finalized = false;
}

// The caller shares ownership: a queue held from here outlives an unplug, and rebuildPrinterList
// finds it again by ID.
std::shared_ptr<TRPrintQueueInterface> TRApplicationController::queueForPrinter(const QString& printerID) const
{
    qsizetype index = printerID.isEmpty() ? -1 : _printers.indexOf(printerID);
    if (index < 0 || std::size_t(index) >= _printerQueues.size())
        return nullptr;
    return _printerQueues[std::size_t(index)];
}

// The raw pointer is kept alive by _printerQueues, not by the caller, so use it at once and do not
// store it across a rebuild. It is null when nothing is selected.
TRPrintQueueInterface* TRApplicationController::selectedQueue() const
{
    return queueForPrinter(_selectedPrinter).get();
}

// The one queue call that reports a missing printer to the user. The others below quietly do
// nothing or return false, zero or an empty list.
bool TRApplicationController::addToQueue(const TRPrintEntry& entry)
{
    TRPrintQueueInterface* queue = selectedQueue();
    if (!queue) {
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification, fnd::localizedString("Localizable", "The label cannot be printed."),
            {{QStringLiteral("Details"), fnd::localizedString("Localizable", "The selected printer cannot be found.")}});
        return false;
    }
    return queue->addToQueue(entry);
}

bool TRApplicationController::removeFromQueue(const QString& reference)
{
    TRPrintQueueInterface* queue = selectedQueue();
    return queue && queue->removeFromQueue(reference);
}

QList<TRPrintEntry> TRApplicationController::itemsInQueue() const
{
    TRPrintQueueInterface* queue = selectedQueue();
    return queue ? queue->contentsOfQueue() : QList<TRPrintEntry>();
}

int TRApplicationController::totalCopiesInQueue() const
{
    TRPrintQueueInterface* queue = selectedQueue();
    return queue ? queue->totalCopiesInQueue() : 0;
}

void TRApplicationController::pauseQueue()
{
    if (TRPrintQueueInterface* queue = selectedQueue())
        queue->pauseQueue();
}

// False also when no printer is selected, so it does not prove that a queue is running.
bool TRApplicationController::isQueuePaused() const
{
    TRPrintQueueInterface* queue = selectedQueue();
    return queue && queue->isQueuePaused();
}

void TRApplicationController::resumeQueue()
{
    if (TRPrintQueueInterface* queue = selectedQueue())
        queue->resumeQueue();
}

void TRApplicationController::clearQueue()
{
    if (TRPrintQueueInterface* queue = selectedQueue())
        queue->clearQueue();
}
