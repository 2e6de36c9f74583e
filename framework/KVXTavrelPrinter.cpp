// The flat interface: printer discovery over the USB layer, the printer list,
// the change callback on the initialising thread's event loop, and one
// function per printer operation, each with its trace line.
#include "KVXTavrelPrinter.h"

#include "BusChoice.h"
#include "KVXTRVModels.h"
#include "KVXTRVTrace.h"
#include "KovaroTRVLabelPrinter.h"
#include "PrivateFile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iterator>
#include <new>
#include <mutex>
#include <string>
#include <vector>

namespace {

using PrinterPtr = std::shared_ptr<KovaroTRVLabelPrinter>;

constexpr OSStatus kIOErr = -36;
// These two stand in the trace lines around the change callback, which is reached from a bus event
// and not from an interface function of its own.
constexpr const char* kAddedPrototype = "OSStatus InterfaceAdded(io_service_t, UInt16, UInt16)";
constexpr const char* kRemovedPrototype = "void InterfaceRemovedCallback(void*, io_iterator_t)";

// The printer list is changed on the initialising thread only, but print
// tasks look printers up too, so it is guarded; nothing calls out with the
// lock held.
struct Framework {
    std::mutex mutex;
    // Order of arrival, which is also the order KVXTRV_FindNext walks. Shared ownership lets a
    // call in progress finish on a printer that has just left the list.
    std::vector<PrinterPtr> printers;
    KVXTRV_ChangeCallback callback = nullptr;
    long refCon = 0;
    // Doubles as the mark of being initialised: KVXTRV_Initialize opens and watches the bus only
    // while this is null, and KVXTRV_Finalize makes it null again.
    std::shared_ptr<usb::Bus> bus;
    QObject* notifier = nullptr;  // lives on the initialising thread
    // Stays true after KVXTRV_Finalize, so that initialising again does not register the exit
    // handler twice.
    bool exitHook = false;
};

// Built on first use. KVXTRV_Initialize calls this before it registers the exit handler, and exit
// work runs in reverse order, so the handler still finds the object alive.
Framework& fw()
{
    static Framework framework;
    return framework;
}

// A reference is the printer object's bare address and owns nothing; it stands for a printer just
// as long as that printer is listed.
KVXTRV_LabelPrinterRef refOf(const PrinterPtr& p)
{
    return reinterpret_cast<KVXTRV_LabelPrinterRef>(p.get());
}

// The listed printer behind a reference, kept alive for the call.
PrinterPtr lookUp(KVXTRV_LabelPrinterRef ref)
{
    // Compares addresses without following ref, so a reference to a printer that has gone is
    // simply not found. The returned pointer is copied under the lock, before a removal could drop
    // the last owner.
    std::lock_guard lock(fw().mutex);
    for (const auto& p : fw().printers)
        if (refOf(p) == ref)
            return p;
    return nullptr;
}

// Resolves a reference for a call: -50 for null, -6990 when it is no longer listed.
OSStatus resolve(KVXTRV_LabelPrinterRef ref, PrinterPtr& printer)
{
    if (!ref)
        return kKVXTRVParamErr;
    printer = lookUp(ref);
    return printer ? 0 : kKVXTRVErrNoPrinter;
}

void announce(const char* prototype, const PrinterPtr& printer, KVXTRV_ChangeType change)
{
    // Callback and refCon are copied together so that they belong to the same KVXTRV_Initialize
    // call. The lock is released before the callback runs, because the callback may well call
    // KVXTRV_FindNext or another function that takes this non-recursive mutex.
    KVXTRV_ChangeCallback callback;
    long refCon;
    {
        std::lock_guard lock(fw().mutex);
        callback = fw().callback;
        refCon = fw().refCon;
    }
    if (!callback)
        return;
    KVXTRV_LabelPrinterRef ref = refOf(printer);
    if (trv::tracing())
        trv::traceLine(prototype, "BEFORE change callback ( ( ( ( (", {ref, change, refCon}, 0);
    callback(ref, change, refCon);
    if (trv::tracing())
        trv::traceLine(prototype, "AFTER change callback  ) ) ) ) )", {ref, change, refCon}, 0);
}

OSStatus interfaceAdded(const std::shared_ptr<usb::Device>& service, UInt16 vendor, UInt16 product)
{
    // Other devices on the bus are no error; they are passed over with 0.
    if (vendor != kKVXTRVVendorID || !KVXTRVFindModel(product))
        return 0;
    PrinterPtr printer;
    try {
        printer = std::make_shared<KovaroTRVLabelPrinter>(service);
    } catch (const std::bad_alloc&) {
        return kKVXTRVMemFullErr;
    }
    // Initialised before it is listed, so no other thread can look up a printer that is half set
    // up; one that fails here is dropped and not announced.
    if (OSStatus err = printer->Initialize())
        return err;
    {
        std::lock_guard lock(fw().mutex);
        fw().printers.push_back(printer);
    }
    // Announced after listing, so the callback can use the reference at once.
    announce(kAddedPrototype, printer, kKVXTRVPrinterAdded);
    return 0;
}

void interfaceRemoved(const std::shared_ptr<usb::Device>& service)
{
    UInt32 location = service->locationID();
    // Holds the removed printers until this function ends. Without it, erasing could destroy an
    // object whose address is about to be given to the callback.
    std::vector<PrinterPtr> gone;
    {
        std::lock_guard lock(fw().mutex);
        auto& list = fw().printers;
        for (auto it = list.begin(); it != list.end();) {
            // Matches the same device object or, failing that, the same place on the bus. The scan
            // does not stop at a match, so several entries can go at once.
            if ((*it)->GetUSBInterfaceRef() == service || (*it)->GetLocationID() == location) {
                gone.push_back(*it);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    // By now the printers are off the list, so a call the callback makes with the reference gets
    // kKVXTRVErrNoPrinter. Remove comes after the callback and, like it, runs without the lock.
    for (const auto& printer : gone) {
        announce(kRemovedPrototype, printer, kKVXTRVPrinterRemoved);
        printer->Remove();
    }
}

// Runs on the initialising thread's event loop.
void busEvent(usb::BusEvent event, const std::shared_ptr<usb::Device>& device)
{
    // The result is dropped: a printer that could not be set up shows itself by its absence from
    // the list.
    if (event == usb::BusEvent::Arrived)
        interfaceAdded(device, device->vendorID(), device->productID());
    else
        interfaceRemoved(device);
}

// The whole file: -43 when it cannot be opened, -36 when it cannot be read
// (a folder, a file the system refuses to read), -108 when it does not fit.
OSStatus readWholeFile(const char* path, std::vector<UInt8>& data)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kKVXTRVFileNotFoundErr;
    OSStatus result = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        result = kIOErr;
    // Running out of memory is caught in here, so that the descriptor is still closed below.
    try {
        // Files of the system report no size: those are read to their end.
        if (!result && S_ISREG(st.st_mode) && st.st_size > 0)
            data.reserve(std::size_t(st.st_size));
        UInt8 block[65536];
        while (!result) {
            ssize_t n = ::read(fd, block, sizeof block);
            // A signal interrupted the read before it delivered anything, so the read is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                result = kIOErr;
            else if (n == 0)
                break;
            else
                data.insert(data.end(), block, block + n);
        }
    } catch (const std::bad_alloc&) {
        result = kKVXTRVMemFullErr;
    }
    ::close(fd);
    // A failed read leaves no partial content behind for the caller to send or parse.
    if (result)
        data.clear();
    return result;
}

void atexitLPFFinalize()
{
    KVXTRV_Finalize();
}

std::string shareFolder()
{
    // The environment variable wins if it is set and not empty.
    if (const char* dir = std::getenv("TRV_SHARE_DIR"); dir && *dir)
        return dir;
    // Installed beside the library: lib/libKVXTavrelPrinter.so and share/tavrel/
    // (a multiarch lib/ folder lies one level deeper).
    Dl_info info{};
    // dladdr names the file that holds this very function: /usr/lib/libKVXTavrelPrinter.so gives
    // /usr/lib, to which the relative path is added. A name without a slash counts from the
    // current folder.
    if (dladdr(reinterpret_cast<void*>(&KVXTRV_GetLabelTypes), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        auto slash = lib.rfind('/');
        std::string dir = slash == std::string::npos ? "." : lib.substr(0, slash);
        return dir + "/" TRV_SHARE_FROM_LIB;
    }
    return {};
}

void traceBitmap(const char* prototype, KVXTRV_LabelPrinterRef ref, BitMap* bitmap,
                 std::initializer_list<trv::TraceValue> more, OSStatus result)
{
    char bounds[64];
    // A null bitmap is traced with zero bounds and a row size of 0, since a call refused for that
    // reason is traced too.
    Rect r = bitmap ? bitmap->bounds : Rect{0, 0, 0, 0};
    std::snprintf(bounds, sizeof bounds, "T%d, L%d, B%d, R%d", r.top, r.left, r.bottom, r.right);
    std::vector<trv::TraceValue> values{ref, trv::TraceValue::raw(bounds), int(bitmap ? bitmap->rowBytes : 0),
                                        static_cast<const void*>(bitmap)};
    values.insert(values.end(), more.begin(), more.end());
    // An initializer_list cannot be built from a vector, so the values are joined to the prototype
    // here and go out as one text. The final space is cut off because traceLine adds its own.
    std::string line = std::string(prototype) + " ";
    for (const auto& v : values)
        line += v.text;
    trv::traceLine(line.substr(0, line.size() - 1).c_str(), {}, result);
}

// No exception crosses the C interface: it becomes a result code.
template <typename Operation>
OSStatus guarded(Operation operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kKVXTRVMemFullErr;
    } catch (...) {
        return kKVXTRVCoreFoundationUnknownErr;
    }
}

// Hands result back unchanged, so an interface function can trace and return in one statement. The
// values are turned into text only when tracing is on.
template <typename... Values>
OSStatus traced(const char* prototype, OSStatus result, Values... values)
{
    if (trv::tracing())
        trv::traceLine(prototype, {trv::TraceValue(values)...}, result);
    return result;
}

// The common shape of a printer call: check the reference, run the
// operation on the listed printer, trace the reference and the arguments.
template <typename Operation, typename... Values>
OSStatus forward(const char* prototype, KVXTRV_LabelPrinterRef ref, Operation operation, Values... values)
{
    // p keeps the printer alive until the call is traced, even if it is unplugged meanwhile. The
    // list lock is already free while the operation runs, so a slow printer does not hold up
    // lookups of the others.
    PrinterPtr p;
    OSStatus result = resolve(ref, p);
    if (!result)
        result = guarded([&] { return operation(*p); });
    return traced(prototype, result, static_cast<const void*>(ref), values...);
}

// The same for a call that answers a value: traced after the reference,
// written through the out pointer only on success.
template <typename T, typename Operation>
OSStatus forwardValue(const char* prototype, KVXTRV_LabelPrinterRef ref, T* out, Operation operation)
{
    PrinterPtr p;
    OSStatus result = resolve(ref, p);
    // Starts at zero because it is traced after a failure too; the caller's variable is then left
    // untouched.
    T value{};
    // The reference is judged first: a bad reference together with a null out pointer reports the
    // reference's error.
    if (!result)
        result = out ? guarded([&] { return operation(*p, value); }) : kKVXTRVParamErr;
    if (!result)
        *out = value;
    return traced(prototype, result, static_cast<const void*>(ref), (long)value);
}

} // namespace

extern "C" {

KVXTRV_EXPORT OSStatus KVXTRV_Initialize(KVXTRV_ChangeCallback callback, long refCon)
{
    Framework& f = fw();
    // Registered ahead of the real work, so the handler is in place even if opening the bus fails.
    if (!f.exitHook) {
        f.exitHook = true;
        std::atexit(atexitLPFFinalize);
    }
    // With the bus already open this does nothing, so a second call merely replaces the callback
    // and refCon below.
    OSStatus result = guarded([&f] {
        if (!f.bus) {
            // A program without Qt gets the application object that gives this
            // thread its event loop (GLib's default main context on Linux).
            if (!QCoreApplication::instance()) {
                // QCoreApplication keeps references to argc and argv for as long as it lives,
                // hence the statics. The application object is not deleted by this library.
                static int argc = 1;
                static char name[] = "KVXTavrelPrinter";
                static char* argv[] = {name, nullptr};
                static QCoreApplication* application = new QCoreApplication(argc, argv);
                (void)application;
            }
            f.bus = usb::openBus();
            // A QObject belongs to the thread that creates it, which makes the caller of
            // KVXTRV_Initialize the thread that handles bus events.
            f.notifier = new QObject;
            QObject* notifier = f.notifier;
            // Whatever thread the bus reports on, the queued call moves the event to the
            // notifier's thread. The inner lambda holds its own device pointer, because the event
            // is handled later; deleting the notifier discards events still in its queue.
            auto present = f.bus->watch([notifier](usb::BusEvent event, const std::shared_ptr<usb::Device>& device) {
                QMetaObject::invokeMethod(notifier, [event, device] { busEvent(event, device); }, Qt::QueuedConnection);
            });
            // Printers already plugged in are listed before this function returns. The callback is
            // stored further down, so on a first call they are not announced; the caller finds
            // them with KVXTRV_FindNext.
            for (const auto& device : present)
                interfaceAdded(device, device->vendorID(), device->productID());
        }
        return OSStatus(0);
    });
    {
        // Stored as a pair under the lock, for announce to copy; this happens even when opening
        // the bus failed.
        std::lock_guard lock(f.mutex);
        f.callback = callback;
        f.refCon = refCon;
    }
    return traced("OSStatus KVXTRV_Initialize(void (*)(KVXTRV_LabelPrinterRef, KVXTRV_ChangeType, long int), long int)",
                  result, reinterpret_cast<const void*>(callback), refCon);
}

// Can be called twice or without KVXTRV_Initialize: list, notifier and bus are then empty and the
// steps are passed over. This matters because the exit handler calls it again after a program has
// done so itself.
KVXTRV_EXPORT OSStatus KVXTRV_Finalize(void)
{
    Framework& f = fw();
    std::vector<PrinterPtr> printers;
    {
        // Emptying the list and clearing the callback in one locked step makes references invalid
        // at once and keeps the removals below from being announced.
        std::lock_guard lock(f.mutex);
        f.callback = nullptr;
        printers.swap(f.printers);
    }
    // Watching ends before the notifier goes, because the watch function holds a bare pointer to
    // it.
    if (f.bus)
        f.bus->unwatch();
    for (const auto& printer : printers)
        printer->Remove();
    printers.clear();
    if (f.notifier) {
        // A QObject may be deleted directly only on its own thread; from another one the deletion
        // is queued to that thread's event loop.
        if (f.notifier->thread() == QThread::currentThread())
            delete f.notifier;
        else
            f.notifier->deleteLater();
        f.notifier = nullptr;
    }
    f.bus.reset();
    return traced("OSStatus KVXTRV_Finalize()", 0);
}

// Start with a null reference and pass each answer back in. With printers A and B: null gives A, A
// gives B, and B gives null with kKVXTRVErrNoPrinter, which ends the loop. A reference that has
// left the list ends it the same way.
KVXTRV_EXPORT OSStatus KVXTRV_FindNext(KVXTRV_LabelPrinterRef* printer)
{
    OSStatus result = kKVXTRVErrNoPrinter;
    if (!printer)
        return traced("OSStatus KVXTRV_FindNext(KVXTRV_LabelPrinterRef*)", kKVXTRVParamErr, nullptr);
    KVXTRV_LabelPrinterRef next = nullptr;
    {
        std::lock_guard lock(fw().mutex);
        auto& list = fw().printers;
        if (!*printer) {
            if (!list.empty())
                next = refOf(list.front());
        } else {
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return refOf(p) == *printer; });
            if (it != list.end() && std::next(it) != list.end())
                next = refOf(*std::next(it));
        }
    }
    *printer = next;
    if (next)
        result = 0;
    return traced("OSStatus KVXTRV_FindNext(KVXTRV_LabelPrinterRef*)", result, static_cast<const void*>(next));
}

KVXTRV_EXPORT OSStatus KVXTRV_GetReferenceFromID(char* id, KVXTRV_LabelPrinterRef* printer)
{
    const char* prototype = "OSStatus KVXTRV_GetReferenceFromID(char*, KVXTRV_LabelPrinterRef*)";
    if (!id || !printer)
        return traced(prototype, kKVXTRVParamErr, static_cast<const void*>(id), static_cast<const void*>(printer));
    std::vector<PrinterPtr> list;
    {
        std::lock_guard lock(fw().mutex);
        // Works on a copy, so GetID is called on the printers without the lock, and the copy keeps
        // them alive for the comparison.
        list = fw().printers;
    }
    KVXTRV_LabelPrinterRef found = nullptr;
    for (const auto& p : list) {
        char candidate[KVXTRV_PRINTER_ID_SIZE];
        // The search goes on after a match, so of two printers with the same ID the one listed
        // later is returned.
        if (p->GetID(candidate) == 0 && std::strcmp(candidate, id) == 0)
            found = refOf(p);
    }
    *printer = found;
    return traced(prototype, found ? 0 : kKVXTRVErrNoPrinter, static_cast<const void*>(id),
                  static_cast<const void*>(printer));
}

KVXTRV_EXPORT OSStatus KVXTRV_GetIDFromReference(KVXTRV_LabelPrinterRef ref, char* buffer)
{
    // No size is passed, so the buffer has to hold KVXTRV_PRINTER_ID_SIZE bytes, as the one
    // KVXTRV_GetReferenceFromID gives to the same GetID does.
    return forward("OSStatus KVXTRV_GetIDFromReference(KVXTRV_LabelPrinterRef, char*)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return buffer ? p.GetID(buffer) : kKVXTRVParamErr; },
                   static_cast<const void*>(buffer));
}

KVXTRV_EXPORT OSStatus KVXTRV_GetTextDescription(KVXTRV_LabelPrinterRef ref, char* buffer, size_t size)
{
    return forward("OSStatus KVXTRV_GetTextDescription(KVXTRV_LabelPrinterRef, char*, size_t)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return p.GetTextDescription(buffer, size); },
                   static_cast<const void*>(buffer), (unsigned long)size);
}

KVXTRV_EXPORT OSStatus KVXTRV_GetDotsPerInch(KVXTRV_LabelPrinterRef ref, UInt16* dpi)
{
    return forwardValue("OSStatus KVXTRV_GetDotsPerInch(KVXTRV_LabelPrinterRef, UInt16*)", ref, dpi,
                        [](KovaroTRVLabelPrinter& p, UInt16& v) { return p.GetDotsPerInch(v); });
}

KVXTRV_EXPORT OSStatus KVXTRV_GetMaxDotsPerLine(KVXTRV_LabelPrinterRef ref, SInt32* dots)
{
    return forwardValue("OSStatus KVXTRV_GetMaxDotsPerLine(KVXTRV_LabelPrinterRef, SInt32*)", ref, dots,
                        [](KovaroTRVLabelPrinter& p, SInt32& v) { return p.GetMaxDotsPerLine(v); });
}

KVXTRV_EXPORT OSStatus KVXTRV_Open(KVXTRV_LabelPrinterRef ref)
{
    // Starting the log goes back through the interface and leaves a trace line of its own. Its
    // result is dropped, so a log that cannot be opened does not make the printer fail to open.
    return forward("OSStatus KVXTRV_Open(KVXTRV_LabelPrinterRef)", ref, [&](KovaroTRVLabelPrinter& p) {
        OSStatus result = p.Open();
        // The byte log holds every address printed: only when asked for, and private.
        if (std::string log = trv::usbLogPath(); !result && !log.empty())
            KVXTRV_SetUSBOutputLogFile(ref, log.data());
        return result;
    });
}

KVXTRV_EXPORT OSStatus KVXTRV_Close(KVXTRV_LabelPrinterRef ref)
{
    return forward("OSStatus KVXTRV_Close(KVXTRV_LabelPrinterRef)", ref,
                   [](KovaroTRVLabelPrinter& p) { return p.Close(); });
}

KVXTRV_EXPORT OSStatus KVXTRV_GetStatus(KVXTRV_LabelPrinterRef ref, KVXTRV_Status* status)
{
    return forwardValue("OSStatus KVXTRV_GetStatus(KVXTRV_LabelPrinterRef, KVXTRV_Status*)", ref, status,
                        [](KovaroTRVLabelPrinter& p, KVXTRV_Status& v) { return p.GetStatus(v); });
}

KVXTRV_EXPORT OSStatus KVXTRV_SetDensity(KVXTRV_LabelPrinterRef ref, UInt16 density)
{
    return forward("OSStatus KVXTRV_SetDensity(KVXTRV_LabelPrinterRef, UInt16)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return p.SetDensity(density); }, unsigned(density));
}

KVXTRV_EXPORT OSStatus KVXTRV_SetGraphicsMode(KVXTRV_LabelPrinterRef ref, int fine)
{
    // Any value other than 0 means fine; the trace shows the number as the caller gave it.
    return forward("OSStatus KVXTRV_SetGraphicsMode(KVXTRV_LabelPrinterRef, int)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return p.SetGraphicsMode(fine != 0); }, fine);
}

KVXTRV_EXPORT OSStatus KVXTRV_GetFirmwareVersion(KVXTRV_LabelPrinterRef ref, char* buffer, size_t size)
{
    return forward("OSStatus KVXTRV_GetFirmwareVersion(KVXTRV_LabelPrinterRef, char*, size_t)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return p.GetFirmwareVersion(buffer, size); },
                   static_cast<const void*>(buffer), (unsigned long)size);
}

KVXTRV_EXPORT OSStatus KVXTRV_Print(KVXTRV_LabelPrinterRef ref, BitMap* bitmap)
{
    // Spelled out instead of using forward, because the trace line shows the bitmap's bounds and
    // row size and not just its address.
    PrinterPtr p;
    OSStatus result = resolve(ref, p);
    if (!result)
        result = guarded([&] { return p->Print(bitmap); });
    if (trv::tracing())
        traceBitmap("OSStatus KVXTRV_Print(KVXTRV_LabelPrinterRef, BitMap*)", ref, bitmap, {}, result);
    return result;
}

KVXTRV_EXPORT OSStatus KVXTRV_PrintAsync(KVXTRV_LabelPrinterRef ref, BitMap* bitmap, KVXTRV_PrintCallback callback,
                                         long refCon)
{
    PrinterPtr p;
    OSStatus result = resolve(ref, p);
    // The result tells whether the job was taken on; callback and refCon go to the printer as they
    // are.
    if (!result)
        result = guarded([&] { return p->PrintAsync(bitmap, callback, refCon); });
    if (trv::tracing())
        traceBitmap("OSStatus KVXTRV_PrintAsync(KVXTRV_LabelPrinterRef, BitMap*, void (*)(KVXTRV_LabelPrinterRef, "
                    "OSStatus, long int), long int)",
                    ref, bitmap, {reinterpret_cast<const void*>(callback), refCon}, result);
    return result;
}

KVXTRV_EXPORT OSStatus KVXTRV_CancelAllAsync(KVXTRV_LabelPrinterRef ref)
{
    return forward("OSStatus KVXTRV_CancelAllAsync(KVXTRV_LabelPrinterRef)", ref,
                   [](KovaroTRVLabelPrinter& p) { return p.CancelAllAsync(); });
}

KVXTRV_EXPORT OSStatus KVXTRV_CancelWaitingAsync(KVXTRV_LabelPrinterRef ref)
{
    return forward("OSStatus KVXTRV_CancelWaitingAsync(KVXTRV_LabelPrinterRef)", ref,
                   [](KovaroTRVLabelPrinter& p) { return p.CancelWaitingAsync(); });
}

KVXTRV_EXPORT OSStatus KVXTRV_TopOfForm(KVXTRV_LabelPrinterRef ref)
{
    return forward("OSStatus KVXTRV_TopOfForm(KVXTRV_LabelPrinterRef)", ref,
                   [](KovaroTRVLabelPrinter& p) { return p.TopOfForm(); });
}

KVXTRV_EXPORT OSStatus KVXTRV_SendBuffer(KVXTRV_LabelPrinterRef ref, UInt8* bytes, size_t size)
{
    // A null pointer is accepted for 0 bytes, which KVXTRV_SendFile relies on: the data of an
    // empty vector may be null.
    return forward("OSStatus KVXTRV_SendBuffer(KVXTRV_LabelPrinterRef, UInt8*, size_t)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return bytes || size == 0 ? p.SendBuffer(bytes, size) : kKVXTRVParamErr; },
                   static_cast<const void*>(bytes), (unsigned long)size);
}

KVXTRV_EXPORT OSStatus KVXTRV_SendFile(KVXTRV_LabelPrinterRef ref, char* path)
{
    OSStatus result = 0;
    std::vector<UInt8> data;
    // The file is read before the reference is looked up, so with an unlisted printer and a
    // missing file the file's error is the one returned.
    if (!ref || !path)
        result = kKVXTRVParamErr;
    else
        result = readWholeFile(path, data);
    // Sent through the interface function, which traces itself, so a traced call shows a
    // KVXTRV_SendBuffer line ahead of its own.
    if (!result)
        result = KVXTRV_SendBuffer(ref, data.data(), data.size());
    return traced("OSStatus KVXTRV_SendFile(KVXTRV_LabelPrinterRef, char*)", result, static_cast<const void*>(ref),
                  static_cast<const void*>(path));
}

KVXTRV_EXPORT OSStatus KVXTRV_SetUSBOutputLogFile(KVXTRV_LabelPrinterRef ref, char* path)
{
    return forward("OSStatus KVXTRV_SetUSBOutputLogFile(KVXTRV_LabelPrinterRef, char*)", ref,
                   [&](KovaroTRVLabelPrinter& p) { return p.SetUSBOutputLogFile(path); },
                   static_cast<const void*>(path));
}

KVXTRV_EXPORT OSStatus KVXTRV_GetLabelTypes(const void** labelTypes)
{
    const char* prototype = "OSStatus KVXTRV_GetLabelTypes(const void**)";
    if (!labelTypes)
        return traced(prototype, kKVXTRVParamErr);
    *labelTypes = nullptr;
    std::string folder = shareFolder();
    std::vector<UInt8> data;
    OSStatus read = folder.empty() ? kKVXTRVFileNotFoundErr : readWholeFile((folder + "/Labels.KVX").c_str(), data);
    // A file without content counts as missing. The caller's pointer was set to null above and
    // stays so on each error path.
    if (read == kKVXTRVFileNotFoundErr || (!read && data.empty()))
        return traced(prototype, kKVXTRVFileNotFoundErr);
    // A resource that cannot be read is as bad as a damaged one.
    if (read)
        return traced(prototype, kKVXTRVCoreFoundationUnknownErr);
    // Parsed afresh at each call. The list is neither kept nor freed here, so it passes to the
    // caller.
    plist_t list = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()), uint32_t(data.size()), &list);
    // A damaged list is an error, not an empty success.
    if (!list)
        return traced(prototype, kKVXTRVCoreFoundationUnknownErr);
    *labelTypes = list;
    return traced(prototype, 0);
}

KVXTRV_EXPORT void KVXTRV_SetTraceLevel(long level)
{
    // The level is atomic, so it may be changed while other threads are tracing; any value but 0
    // turns the trace on.
    gLPFTraceLevel = level;
}

} // extern "C"
