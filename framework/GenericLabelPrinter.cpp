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
} // namespace

struct GenericLabelPrinter::Task {
    struct Message {
        UInt32 kind;
        AsyncPrintRequest request;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Message> queue;
    bool ended = false;
    std::thread thread;

    void post(Message m)
    {
        std::lock_guard lock(mutex);
        queue.push_back(m);
        changed.notify_all();
    }
};

GenericLabelPrinter::GenericLabelPrinter() = default;

GenericLabelPrinter::~GenericLabelPrinter()
{
    std::shared_ptr<Task> t;
    {
        std::lock_guard lock(_state);
        t = std::move(task);
    }
    if (t && t->thread.joinable()) {
        // The task holds a reference to the printer, so the last one can be
        // dropped on the task itself, which then must not wait for itself.
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
}

GenericLabelPrinter::Access::Access(GenericLabelPrinter& printer) : _semaphore(printer.Semaphore())
{
    if (_semaphore)
        _semaphore->acquire();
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
    OSStatus err = interface->Open();
    if (!err) {
        {
            std::lock_guard lock(_state);
            // A second open keeps the semaphore a running print may hold.
            if (!access)
                access = std::make_shared<std::binary_semaphore>(1);
        }
        err = RestoreDefaults();
    }
    pending = 0;
    return err;
}

OSStatus GenericLabelPrinter::Close()
{
    if (!interface)
        return kKVXTRVErrNoInterface;
    std::shared_ptr<Task> t;
    {
        std::lock_guard lock(_state);
        t = task;
    }
    if (t) {
        if (t->thread.get_id() == std::this_thread::get_id()) {
            // Closed from a completion callback: the task ends when the
            // callback returns; requests still queued are dropped.
            {
                std::lock_guard lock(t->mutex);
                pending.fetch_sub(SInt32(std::count_if(t->queue.begin(), t->queue.end(),
                    [](const Task::Message& m) { return m.kind == kAsyncPrintMessage; })));
                t->queue.clear();
                t->queue.push_back({kAsyncQuitMessage, {}});
            }
            t->thread.detach();
        } else {
            t->post({kAsyncQuitMessage, {}});
            std::unique_lock lock(t->mutex);
            if (!t->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [&] { return t->ended; })) {
                // Still printing: it keeps the quit, the semaphore and the
                // open transport, and ends after the prints queued before it.
                return kKVXTRVTimeoutErr;
            }
            lock.unlock();
            t->thread.join();
        }
        std::lock_guard lock(_state);
        task.reset();
    }
    {
        std::lock_guard lock(_state);
        access.reset();
    }
    return interface->Close();
}

void GenericLabelPrinter::Remove()
{
    removed = true;
    if (!interface)
        return;
    interface->Abort();
    std::shared_ptr<Task> t;
    {
        std::lock_guard lock(_state);
        t = std::move(task);
    }
    if (t) {
        // Prints still queued run at once and report the cancel to their callbacks.
        t->post({kAsyncQuitMessage, {}});
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
    {
        std::lock_guard lock(_state);
        access.reset();
    }
    interface->Close();
}

OSStatus GenericLabelPrinter::PrintAsync(BitMap* bitmap, KVXTRV_PrintCallback callback, long refCon)
{
    std::shared_ptr<Task> t, finished;
    {
        std::lock_guard lock(_state);
        if (task) {
            std::lock_guard taskLock(task->mutex);
            if (task->ended) {
                finished = std::move(task);
            } else {
                // A quit left by a Close that timed out is taken back.
                std::erase_if(task->queue, [](const Task::Message& m) { return m.kind == kAsyncQuitMessage; });
            }
        }
        if (!task) {
            auto fresh = std::make_shared<Task>();
            try {
                fresh->thread = std::thread(&GenericLabelPrinter::PrintAsyncTask, shared_from_this(), fresh);
            } catch (const std::exception&) {
                return kKVXTRVMemFullErr;
            }
            task = fresh;
        }
        t = task;
    }
    // A task that ended on a quit is joined outside the locks it may still need.
    if (finished && finished->thread.joinable())
        finished->thread.join();
    pending.fetch_add(1);
    t->post({kAsyncPrintMessage, {bitmap, callback, refCon}});
    return 0;
}

void GenericLabelPrinter::PrintAsyncTask(std::shared_ptr<GenericLabelPrinter> printer, std::shared_ptr<Task> task)
{
    for (;;) {
        Task::Message message;
        {
            std::unique_lock lock(task->mutex);
            task->changed.wait(lock, [&] { return !task->queue.empty(); });
            message = task->queue.front();
            task->queue.pop_front();
            if (message.kind == kAsyncQuitMessage) {
                task->ended = true;
                task->changed.notify_all();
                break;
            }
        }
        if (message.kind != kAsyncPrintMessage)
            continue;
        const AsyncPrintRequest& r = message.request;
        OSStatus result = printer->Print(r.bitmap);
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
    if (Cancelled())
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
