// One printer's queue of labels on the direct printing road. Entries hold
// their label as a 1-bit image; each copy is turned, handed to the printer
// library's asynchronous print and counted off by its completion, which then
// prepares the next copy on the printer's print task. Progress and errors go
// out as notifications on the main thread, with the printer ID as object.
//
// Lock order: _lock, then _pausedMutex, then the process-wide print lock,
// then the library's own access lock. The printer is never closed while
// _lock is held: a close waits for the print task, which may want _lock.
#pragma once

#include "BitMapOwner.h"
#include "KVXTavrelPrinter.h"
#include "NotificationCenter.h"
#include "TRPrintEntry.h"
#include "TRShellHooks.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class QTimer;

class TRPrintQueue final : public TRPrintQueueInterface, public std::enable_shared_from_this<TRPrintQueue> {
public:
    // Held by shared_ptr only: each copy in flight keeps the queue alive.
    static std::shared_ptr<TRPrintQueue> create(const QString& printerID);
    ~TRPrintQueue() override;

    QString printerID() const override { return _printerID; }
    // Refuses an entry with fewer than one copy. The image is made 1-bit
    // here, plainly or dithered as the entry asks.
    bool addToQueue(const TRPrintEntry& entry) override;
    bool removeFromQueue(const QString& reference) override;
    // Each entry in order, without its image: the copies still to print.
    QList<TRPrintEntry> contentsOfQueue() const override;
    int totalCopiesInQueue() const override;
    void pauseQueue() override;
    bool isQueuePaused() const override;
    void resumeQueue() override;
    // Drops every entry but that of a copy with the printer: the library ends
    // that copy if it still waits for the printer; one whose bytes have begun
    // to go out keeps its entry until the printer reports it, and counts.
    void clearQueue() override;
    void holdRun(bool held) override;

    // The printer's status, asked twice (the second answer counts): 6
    // without a printer, 8 when the library cannot tell.
    static KVXTRV_Status statusOfPrinter(KVXTRV_LabelPrinterRef printer);
    static QString errorMessageForError(int code);

    // The bitmap of the copy last prepared, as a 1-bit BMP file; refused
    // while a copy is in flight. Reading replaces it.
    bool writeBitmapToFile(const QString& path);
    bool readBitmapFromFile(const QString& path);

    // Waits between busy polls before the printer is closed after a run.
    static constexpr int kCleanupPollMs = 50;
    static constexpr int kCleanupPolls = 1000;

private:
    struct Entry {
        std::uint64_t serial = 0;
        QString reference;
        int copies = 1;
        bool dither = false;
        bool turned = true;
        bool hasImage = false;
        // Cleared while its copy was with the printer: that copy is the
        // entry's last; the label counts as printed only if it was the
        // entry's last copy anyway.
        bool cancelled = false;
        bool finishesEntry = false;
        // The label as BitMap rows, top row first.
        QByteArray bits;
        long rowBytes = 0;
        Rect bounds{};
    };

    explicit TRPrintQueue(QString printerID);
    void startPrinting();
    void printNextImage();
    static void printFinishedCallback(KVXTRV_LabelPrinterRef printer, OSStatus result, long refCon);
    void finishPrinting(KVXTRV_LabelPrinterRef printer, OSStatus result, std::uint64_t serial);
    void handlePrintingError(int code, bool closePrinter, const Entry* entry, const QString& message,
                             const QString& details = QString());
    void closeAfterError();
    void printingCleanup(const fnd::Notification& note);
    void pollBeforeClose();
    void post(const QString& name, const QVariantMap& info) const;
    int totalCopiesLocked() const;
    bool prepareBitmap(const Entry& entry);
    QString printerDisplayName() const;

    const QString _printerID;
    mutable std::recursive_mutex _lock; // _queue, _printing, _parked, _bitmap
    std::deque<Entry> _queue;
    std::uint64_t _nextSerial = 1;
    bool _printing = false; // a run is going and the printer is open for it
    // The run stopped before a copy because the queue was paused (or ran
    // empty while held); resuming or adding prepares that copy on the main
    // thread instead of a waiting print task.
    bool _parked = false;
    bool _inFlight = false;
    std::uint64_t _flightSerial = 0; // the entry of the copy in flight
    bool _holding = false; // an empty run waits for more entries

    mutable std::mutex _pausedMutex;
    int _pausedCondition = 0; // 1 while paused

    BitMapOwner _bitmap; // the copy last prepared
    fnd::ObserverToken _observer = 0;
    QTimer* _cleanupTimer = nullptr; // main thread only
    int _cleanupPolls = 0;
};

// A printer's library reference by ID, or null for an empty or unlisted ID.
// The library's own look-up: safe on a print task, and a printer that was
// unplugged is simply not found.
KVXTRV_LabelPrinterRef TRLabelPrinterRefFromID(const QString& printerID);

// Installs TRPrintQueue as the application's print-queue factory.
void TRInstallPrintQueues();
