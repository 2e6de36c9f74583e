#include "GenericLabelPrinter.h"

#include "KVXTRVProcessBitmap.h"
#include "KVXTRVTrace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

namespace {
constexpr const char* kTaskPrototype = "OSStatus GenericLabelPrinter::PrintAsyncTask()";
constexpr long kMaxGenericDots = 1031;
// CancelAllAsync gives up after this long; every print ends far sooner once cancelled.
constexpr auto kCancelWaitLimit = std::chrono::seconds(30);
// How long closing waits for an exchange in progress on another thread.
constexpr auto kExchangeWaitLimit = std::chrono::milliseconds(GenericLabelPrinter::kCloseWaitMs);
// Removal waits longer: the exchange in progress ends on its own once its transfer is aborted.
constexpr auto kRemoveExchangeWaitLimit = std::chrono::seconds(6);

// The asynchronous print running on this thread: its printer and the count
// of waiting cancels when it was asked for.
thread_local const GenericLabelPrinter* tPrinting = nullptr;
thread_local unsigned tAskedUnder = 0;
} // namespace

// One print task: its thread and its requests. Quitting is a state: once set,
// the task takes no new request and ends when its queue is empty; a print
// posted after that goes to a new task.
struct GenericLabelPrinter::Task {
    struct Request {
        AsyncPrintRequest print;
        bool cancelled = false;
        unsigned askedUnder = 0;  // the printer's waitingCancels when it was asked for
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Request> queue;
    bool quitting = false;
    bool ended = false;
    std::shared_ptr<Task> predecessor;  // read by this task's thread only
    std::thread::id id;                 // set before the task is published
    std::mutex joining;                 // one joiner at a time
    std::thread thread;

    ~Task()
    {
        // The last reference can be the task's own, on its own thread.
        if (thread.joinable()) {
            if (OnIt())
                thread.detach();
            else
                thread.join();
        }
    }

    bool OnIt() const { return id == std::this_thread::get_id(); }

    bool Post(const AsyncPrintRequest& request, unsigned askedUnder)
    {
        std::lock_guard lock(mutex);
        if (quitting)
            return false;
        queue.push_back({request, false, askedUnder});
        changed.notify_all();
        return true;
    }

    void Quit()
    {
        std::lock_guard lock(mutex);
        quitting = true;
        changed.notify_all();
    }

    // Quits at once: the requests still queued are dropped without callbacks.
    SInt32 Drop()
    {
        std::lock_guard lock(mutex);
        auto dropped = SInt32(queue.size());
        queue.clear();
        quitting = true;
        changed.notify_all();
        return dropped;
    }

    void CancelQueued()
    {
        std::lock_guard lock(mutex);
        for (auto& r : queue)
            r.cancelled = true;
    }

    bool Ended()
    {
        std::lock_guard lock(mutex);
        return ended;
    }

    bool WaitEnded(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, deadline, [&] { return ended; });
    }

    // Waits for the thread, unless called on it.
    void Join()
    {
        if (OnIt())
            return;
        std::lock_guard lock(joining);
        if (thread.joinable())
            thread.join();
    }
};

GenericLabelPrinter::GenericLabelPrinter() = default;

GenericLabelPrinter::~GenericLabelPrinter()
{
    std::vector<std::shared_ptr<Task>> tasks;
    {
        std::lock_guard lock(_state);
        tasks.swap(_tasks);
    }
    for (const auto& t : tasks)
        t->Quit();
    for (const auto& t : tasks)
        t->Join();
}

GenericLabelPrinter::Access::Access(GenericLabelPrinter& printer) : _semaphore(printer.Semaphore())
{
    if (!_semaphore)
        return;
    _semaphore->acquire();
    // The printer may have been closed, and opened again, while this exchange
    // waited: it then finds the printer closed rather than run beside the
    // exchanges of the new opening.
    if (printer.Semaphore() != _semaphore) {
        _semaphore->release();
        _semaphore.reset();
    }
}

GenericLabelPrinter::Access::~Access()
{
    if (_semaphore)
        _semaphore->release();
}

std::shared_ptr<std::binary_semaphore> GenericLabelPrinter::Semaphore()
{
    std::lock_guard lock(_state);
    return access;
}

std::vector<std::shared_ptr<GenericLabelPrinter::Task>> GenericLabelPrinter::Tasks()
{
    std::lock_guard lock(_state);
    return _tasks;
}

OSStatus GenericLabelPrinter::Initialize()
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    if (auto service = interface->GetUSBInterfaceRef())
        locationID = service->locationID();
    return interface->Initialize();
}

OSStatus GenericLabelPrinter::GetTextDescription(char* buffer, unsigned long size)
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    return interface->GetTextDescription(buffer, size);
}

OSStatus GenericLabelPrinter::Open()
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    // Opening an open printer again waits, as closing does, for the exchange
    // in progress: the transport forgets its buffered bytes when it opens.
    std::shared_ptr<std::binary_semaphore> held = Semaphore();
    if (held && !held->try_acquire_for(kExchangeWaitLimit))
        return kKVXTRVTimeoutErr;
    OSStatus err = interface->Open();
    {
        std::lock_guard lock(_state);
        // Even a failed open may hold the interface: Close gives it back.
        _link = Link::Open;
        // A second open keeps the semaphore a running print may hold.
        if (!err && !access)
            access = std::make_shared<std::binary_semaphore>(1);
    }
    if (held)
        held->release();
    if (!err)
        err = RestoreDefaults();
    // Prints still queued on an open printer stay counted: a cancel waits for them.
    if (!held)
        pending = 0;
    return err;
}

// Closes the transport once: a second closer waits for the first and learns
// that it is done. The exchange in progress, if any, is waited for first.
OSStatus GenericLabelPrinter::CloseTransport(std::chrono::milliseconds bound)
{
    std::shared_ptr<std::binary_semaphore> semaphore;
    {
        std::unique_lock lock(_state);
        _linkChanged.wait(lock, [&] { return _link != Link::Closing; });
        if (_link == Link::Closed)
            return 0;
        _link = Link::Closing;
        semaphore = access;
    }
    if (semaphore && !semaphore->try_acquire_for(bound)) {
        std::lock_guard lock(_state);
        _link = Link::Open;
        _linkChanged.notify_all();
        return kKVXTRVTimeoutErr;
    }
    OSStatus result = interface->Close();
    {
        std::lock_guard lock(_state);
        access.reset();
        _link = Link::Closed;
        _linkChanged.notify_all();
    }
    if (semaphore)
        semaphore->release();
    return result;
}

OSStatus GenericLabelPrinter::Close()
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    std::vector<std::shared_ptr<Task>> tasks = Tasks();
    auto own = std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t->OnIt(); });
    if (own != tasks.end()) {
        // Closed from a completion callback: the task ends when the callback
        // returns, and whoever waits for tasks next waits for it.
        pending.fetch_sub((*own)->Drop());
    } else if (!tasks.empty()) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
        for (const auto& t : tasks)
            t->Quit();
        for (const auto& t : tasks) {
            // Still printing: the printer stays open; the task ends after the
            // prints queued before the close, and a later print starts another.
            if (!t->WaitEnded(deadline))
                return kKVXTRVTimeoutErr;
        }
        for (const auto& t : tasks)
            t->Join();
        std::lock_guard lock(_state);
        std::erase_if(_tasks, [&](const auto& t) { return std::find(tasks.begin(), tasks.end(), t) != tasks.end(); });
    }
    return CloseTransport(kExchangeWaitLimit);
}

void GenericLabelPrinter::Remove()
{
    std::vector<std::shared_ptr<Task>> tasks;
    {
        std::lock_guard lock(_state);
        removed = true;
        tasks.swap(_tasks);
    }
    // Prints still queued run at once and report the cancel to their callbacks.
    for (const auto& t : tasks)
        t->Quit();
    if (!interface)
        return;
    interface->Abort();
    for (const auto& t : tasks)
        t->Join();
    CloseTransport(std::chrono::duration_cast<std::chrono::milliseconds>(kRemoveExchangeWaitLimit));
}

OSStatus GenericLabelPrinter::PrintAsync(BitMap* bitmap, KVXTRV_PrintCallback callback, long refCon)
{
    AsyncPrintRequest request{bitmap, callback, refCon};
    std::vector<std::shared_ptr<Task>> finished;
    OSStatus result = 0;
    {
        std::lock_guard lock(_state);
        if (removed)
            return kKVXTRVErrNotOpen;
        // Tasks that have ended are waited for below, outside the lock.
        for (auto it = _tasks.begin(); it != _tasks.end();) {
            if ((*it)->Ended()) {
                finished.push_back(*it);
                it = _tasks.erase(it);
            } else {
                ++it;
            }
        }
        pending.fetch_add(1);
        const unsigned askedUnder = waitingCancels.load();
        std::shared_ptr<Task> current = _tasks.empty() ? nullptr : _tasks.back();
        if (!current || !current->Post(request, askedUnder)) {
            try {
                auto fresh = std::make_shared<Task>();
                fresh->predecessor = current;
                std::lock_guard taskLock(fresh->mutex);
                fresh->thread = std::thread(&GenericLabelPrinter::PrintAsyncTask, shared_from_this(), fresh);
                fresh->id = fresh->thread.get_id();
                fresh->queue.push_back({request, false, askedUnder});
                _tasks.push_back(fresh);
            } catch (const std::exception&) {
                pending.fetch_sub(1);
                result = kKVXTRVMemFullErr;
            }
        }
    }
    for (const auto& t : finished)
        t->Join();
    return result;
}

void GenericLabelPrinter::PrintAsyncTask(std::shared_ptr<GenericLabelPrinter> printer, std::shared_ptr<Task> task)
{
    std::shared_ptr<Task> predecessor;
    {
        // Taken once the task is set up.
        std::lock_guard lock(task->mutex);
        predecessor = std::move(task->predecessor);
    }
    // Prints run in the order they were posted, across tasks too.
    if (predecessor) {
        predecessor->Join();
        predecessor.reset();
    }
    for (;;) {
        Task::Request request;
        {
            std::unique_lock lock(task->mutex);
            task->changed.wait(lock, [&] { return !task->queue.empty() || task->quitting; });
            if (task->queue.empty()) {
                task->ended = true;
                task->changed.notify_all();
                break;
            }
            request = task->queue.front();
            task->queue.pop_front();
        }
        const AsyncPrintRequest& r = request.print;
        tPrinting = printer.get();
        tAskedUnder = request.askedUnder;
        OSStatus result = request.cancelled ? kKVXTRVUserCanceledErr : printer->Print(r.bitmap);
        tPrinting = nullptr;
        printer->pending.fetch_sub(1);
        if (r.callback) {
            auto ref = reinterpret_cast<KVXTRV_LabelPrinterRef>(printer.get());
            if (trv::tracing())
                trv::traceLine(kTaskPrototype, "BEFORE finished callback ( ( ( ( (", {ref, r.refCon}, result);
            r.callback(ref, result, r.refCon);
            if (trv::tracing())
                trv::traceLine(kTaskPrototype, "AFTER finished callback  ) ) ) ) )", {ref, r.refCon}, result);
        }
    }
}

OSStatus GenericLabelPrinter::CancelAllAsync()
{
    std::vector<std::shared_ptr<Task>> tasks = Tasks();
    // Every print queued now ends with the cancel; its callback still runs.
    for (const auto& t : tasks)
        t->CancelQueued();
    // On the task itself (from a completion callback) no print is in flight,
    // and the queued ones cannot run before this returns.
    if (std::any_of(tasks.begin(), tasks.end(), [](const auto& t) { return t->OnIt(); }))
        return 0;
    cancel = true;
    auto deadline = std::chrono::steady_clock::now() + kCancelWaitLimit;
    OSStatus result = 0;
    while (pending.load() > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result = kKVXTRVTimeoutErr;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel = false;
    return result;
}

OSStatus GenericLabelPrinter::CancelWaitingAsync()
{
    // Under the lock PrintAsync takes: a print is asked for either before
    // this cancel or after it.
    std::lock_guard lock(_state);
    waitingCancels.fetch_add(1);
    return 0;
}

bool GenericLabelPrinter::CancelledBeforeSending() const
{
    return Cancelled() || (tPrinting == this && tAskedUnder != waitingCancels.load());
}

OSStatus GenericLabelPrinter::SetDensity(UInt16)
{
    return kKVXTRVErrNotSupported;
}

OSStatus GenericLabelPrinter::SetGraphicsMode(bool)
{
    return kKVXTRVErrNotSupported;
}

OSStatus GenericLabelPrinter::PrintPrepare(BitMap*)
{
    return 0;
}

OSStatus GenericLabelPrinter::SetUSBOutputLogFile(const char* path)
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    return interface->SetUSBOutputLogFile(path);
}

OSStatus GenericLabelPrinter::GetID(char* buffer)
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    return interface->GetID(buffer);
}

std::shared_ptr<usb::Device> GenericLabelPrinter::GetUSBInterfaceRef() const
{
    return interface ? interface->GetUSBInterfaceRef() : nullptr;
}

OSStatus GenericLabelPrinter::GetMaxBytesPerLine(UInt8& bytes)
{
    SInt32 dots = 0;
    if (OSStatus err = GetMaxDotsPerLine(dots))
        return err;
    bytes = UInt8((dots + 7) / 8);
    return 0;
}

void GenericLabelPrinter::SetUSBOptions(bool first, bool writeBuffer)
{
    usbOption = first;
    useWriteBuffer = writeBuffer;
}

OSStatus GenericLabelPrinter::SendBuffer(const UInt8* bytes, unsigned long count)
{
    Access a(*this);
    if (OSStatus err = a.error())
        return err;
    return interface->Write(bytes, count);
}

OSStatus GenericLabelPrinter::Print(BitMap* bitmap)
{
    if (!bitmap || !BitMapIsValid(*bitmap))
        return kKVXTRVParamErr;
    long height = BitMapHeight(*bitmap);
    long width = BitMapWidth(*bitmap);
    SInt32 maximum = 0;
    if (OSStatus err = GetMaxDotsPerLine(maximum)) {
        std::printf("Error from GetMaxDotsPerLine %ld (0x%08X)\n", long(err), unsigned(err));
        return err;
    }
    width = std::min<long>(width, maximum);
    if (width > kMaxGenericDots)
        return kKVXTRVUnimpErr;
    if (CancelledBeforeSending())
        return kKVXTRVUserCanceledErr;

    OSStatus result = 0;
    {
        Access a(*this);
        if (OSStatus err = a.error())
            return err;
        if (useWriteBuffer)
            result = interface->EnableWriteBuffer();
        if (!result) {
            result = PrintPrepare(bitmap);
            unsigned long bytes = (unsigned long)(width + 7) / 8;
            UInt8 line[(kMaxGenericDots + 7) / 8];
            UInt16 blank = 0;
            for (long y = 0; y < height && !result; ++y) {
                std::memcpy(line, bitmap->baseAddr + y * bitmap->rowBytes, bytes);
                if (bytes)
                    line[bytes - 1] &= KVXTRVProcessBitmap::GetBitMask((unsigned long)width);
                bool inked = false;
                for (unsigned long i = 0; i < bytes; ++i)
                    inked = inked || line[i] != 0;
                if (!inked) {
                    ++blank;
                } else {
                    if (blank) {
                        result = AdvanceLine(blank);
                        blank = 0;
                    }
                    if (!result)
                        result = PrintLine(line, bytes);
                }
                if (!result && Cancelled())
                    result = kKVXTRVUserCanceledErr;
            }
            if (useWriteBuffer) {
                OSStatus flushed = interface->DisableWriteBuffer();
                if (!result)
                    result = flushed;
            }
        }
    }
    OSStatus formFeed = TopOfForm();
    return result ? result : formFeed;
}
