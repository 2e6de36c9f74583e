/* The printer library's flat interface. Every function returns an OSStatus
 * (0 on success, negative codes below, USB codes passed through) except
 * KVXTRV_SetTraceLevel. A null printer reference gives paramErr (-50). */
#ifndef KVXTAVRELPRINTER_H
#define KVXTAVRELPRINTER_H

#include <stddef.h>

#include "QuickDrawTypes.h"
#include "KVXTRVTypes.h"

#if defined(KVXTRV_BUILDING_LIBRARY)
#define KVXTRV_EXPORT __attribute__((visibility("default")))
#else
#define KVXTRV_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One printer on USB; valid until it is removed or the library is finalised. */
typedef struct KVXTRV_LabelPrinter* KVXTRV_LabelPrinterRef;

typedef SInt32 KVXTRV_Status;
enum {
    kKVXTRVStatusReady = 0,
    kKVXTRVStatusBusy = 1,
    kKVXTRVStatusNoLabels = 2,
    kKVXTRVStatusPaperJam = 3,
    kKVXTRVStatusCoverOpen = 4,
    kKVXTRVStatusHardwareError = 5,
    kKVXTRVStatusNoConnection = 6,
    kKVXTRVStatusUnknown = 8,
    /* A print that ends on a status other than ready returns status + this. */
    kKVXTRVStatusErrorBase = -5601
};

typedef UInt32 KVXTRV_ChangeType;
enum { kKVXTRVPrinterAdded = 0, kKVXTRVPrinterRemoved = 1 };

typedef void (*KVXTRV_ChangeCallback)(KVXTRV_LabelPrinterRef printer, KVXTRV_ChangeType change, long refCon);
typedef void (*KVXTRV_PrintCallback)(KVXTRV_LabelPrinterRef printer, OSStatus result, long refCon);

/* Result codes. */
enum {
    kKVXTRVParamErr = -50,
    kKVXTRVFileNotFoundErr = -43,
    /* permErr: a file that may not be written (a link, a folder, another user's) */
    kKVXTRVPermErr = -54,
    kKVXTRVUserCanceledErr = -128,
    kKVXTRVErrNotOpen = -603,
    kKVXTRVErrNotSupported = -2053,
    kKVXTRVCoreFoundationUnknownErr = -4960,
    kKVXTRVErrNoPrinter = -6990,
    kKVXTRVErrPipeNotBulk = -6997,
    kKVXTRVErrNoInterface = -6999,
    /* A task that did not end within a second of being asked to. */
    kKVXTRVTimeoutErr = -29296
};

/* A printer ID is at most this many bytes, its terminating zero included. */
#define KVXTRV_PRINTER_ID_SIZE 138

/* Arms printer discovery. Printers present now are listed without being
 * announced; later arrivals and removals reach the list, and the callback,
 * only while the calling thread runs its event loop: in a Qt program the Qt
 * event loop (make the application object before this call); in a program
 * without Qt, the library makes that object and the loop to run is GLib's
 * default main context, for example by calling
 * g_main_context_iteration(NULL, FALSE) now and then. Without a running loop
 * an unplugged printer stays listed and its calls fail. */
KVXTRV_EXPORT OSStatus KVXTRV_Initialize(KVXTRV_ChangeCallback callback, long refCon);
/* Closes and forgets every printer; returns once no completion callback runs. */
KVXTRV_EXPORT OSStatus KVXTRV_Finalize(void);

KVXTRV_EXPORT OSStatus KVXTRV_FindNext(KVXTRV_LabelPrinterRef* printer);
KVXTRV_EXPORT OSStatus KVXTRV_GetReferenceFromID(char* id, KVXTRV_LabelPrinterRef* printer);
/* buffer holds at least KVXTRV_PRINTER_ID_SIZE bytes. */
KVXTRV_EXPORT OSStatus KVXTRV_GetIDFromReference(KVXTRV_LabelPrinterRef printer, char* buffer);
KVXTRV_EXPORT OSStatus KVXTRV_GetTextDescription(KVXTRV_LabelPrinterRef printer, char* buffer, size_t size);
KVXTRV_EXPORT OSStatus KVXTRV_GetDotsPerInch(KVXTRV_LabelPrinterRef printer, UInt16* dpi);
KVXTRV_EXPORT OSStatus KVXTRV_GetMaxDotsPerLine(KVXTRV_LabelPrinterRef printer, SInt32* dots);

/* On a printer already open, waits up to a second for the exchange in
 * progress (else kKVXTRVTimeoutErr, and the printer stays as it was). */
KVXTRV_EXPORT OSStatus KVXTRV_Open(KVXTRV_LabelPrinterRef printer);
/* Waits up to a second for the queued prints (else kKVXTRVTimeoutErr, and the
 * printer stays open). From a completion callback it does not wait: the
 * prints still queued are dropped without callbacks. */
KVXTRV_EXPORT OSStatus KVXTRV_Close(KVXTRV_LabelPrinterRef printer);
KVXTRV_EXPORT OSStatus KVXTRV_GetStatus(KVXTRV_LabelPrinterRef printer, KVXTRV_Status* status);
KVXTRV_EXPORT OSStatus KVXTRV_SetDensity(KVXTRV_LabelPrinterRef printer, UInt16 density);
KVXTRV_EXPORT OSStatus KVXTRV_SetGraphicsMode(KVXTRV_LabelPrinterRef printer, int fine);
KVXTRV_EXPORT OSStatus KVXTRV_GetFirmwareVersion(KVXTRV_LabelPrinterRef printer, char* buffer, size_t size);

/* Prints on the calling thread and returns when the label is done. */
KVXTRV_EXPORT OSStatus KVXTRV_Print(KVXTRV_LabelPrinterRef printer, BitMap* bitmap);
/* Queues the print on the printer's print task; the callback runs on that
 * task afterwards. The bitmap must stay unchanged until then. */
KVXTRV_EXPORT OSStatus KVXTRV_PrintAsync(KVXTRV_LabelPrinterRef printer, BitMap* bitmap,
                                         KVXTRV_PrintCallback callback, long refCon);
/* Every queued print ends with kKVXTRVUserCanceledErr, its callback still
 * run; a label cut short is ended so that the next one prints, while a label
 * already sent whole keeps the printer's result. Waits for the prints in
 * progress, except from a completion callback, where it returns at once. */
KVXTRV_EXPORT OSStatus KVXTRV_CancelAllAsync(KVXTRV_LabelPrinterRef printer);
/* The prints queued so far, and the one waiting for the printer to be ready,
 * end with kKVXTRVUserCanceledErr without sending anything, their callbacks
 * still run; a print whose bytes have begun to go out finishes and keeps the
 * printer's result. Returns at once. */
KVXTRV_EXPORT OSStatus KVXTRV_CancelWaitingAsync(KVXTRV_LabelPrinterRef printer);
KVXTRV_EXPORT OSStatus KVXTRV_TopOfForm(KVXTRV_LabelPrinterRef printer);
KVXTRV_EXPORT OSStatus KVXTRV_SendBuffer(KVXTRV_LabelPrinterRef printer, UInt8* bytes, size_t size);
KVXTRV_EXPORT OSStatus KVXTRV_SendFile(KVXTRV_LabelPrinterRef printer, char* path);
/* Copies every byte sent to the printer into path (created private, links not
 * followed), each write flushed at once; a null path ends the log. A path that
 * cannot be written gives kKVXTRVFileNotFoundErr (no such folder) or
 * kKVXTRVPermErr, and one line on standard error. */
KVXTRV_EXPORT OSStatus KVXTRV_SetUSBOutputLogFile(KVXTRV_LabelPrinterRef printer, char* path);

/* The label stock list: a libplist array the caller frees with plist_free. */
KVXTRV_EXPORT OSStatus KVXTRV_GetLabelTypes(const void** labelTypes);

KVXTRV_EXPORT void KVXTRV_SetTraceLevel(long level);

#ifdef __cplusplus
}
#endif

#endif /* KVXTAVRELPRINTER_H */
