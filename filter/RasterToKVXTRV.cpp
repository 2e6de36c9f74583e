#include "RasterToKVXTRV.h"

#include "BitMap.h"
#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"

#include <cups/ppd.h>
#include <cups/raster.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Settings of the job.
int gPrinterModel = 0;
double gDotsPerLine = 0.0;
int gFineMode = 1;
int gPrintDensity = 6;

// Set by SIGTERM; the page loop stops at the next row or copy.
volatile std::sig_atomic_t gCancelled = 0;

constexpr unsigned kMaxPageDots = kBitMapMaxDots;
// The print service's own default limit of copies per job.
constexpr unsigned kMaxCopies = 9999;

void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug(const char* format, ...)
{
    // One write per line: the error stream is unbuffered.
    char line[512] = "J5: ";
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line + 4, sizeof line - 4, format, args);
    va_end(args);
    std::fputs(line, stderr);
}

void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

extern "C" void CancelJob(int)
{
    gCancelled = 1;
}

// The handler stays for the whole job, so a cancel between pages is kept too.
// Interrupted reads and writes restart: a cancel that arrives while the
// output pipe is full ends the job as a cancel, not as a failed write.
void SetSignal()
{
    struct sigaction action {};
    action.sa_handler = CancelJob;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void ResetSignal()
{
    std::signal(SIGTERM, SIG_IGN);
}

// False when the print service's pipe is gone.
bool SendBytes(const UInt8* bytes, std::size_t count)
{
    return std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0;
}

bool SendPrinterCommand(UInt8 command)
{
    return SendBytes(&command, 1);
}

bool SendPrinterReset()
{
    const bool sent = SendPrinterCommand(kCmdReset);
    sleep(3);
    return sent;
}

const KVXTRVModel* Model()
{
    return KVXTRVFindModel(static_cast<UInt16>(gPrinterModel));
}

// The lines the print service shows the user.
enum class MessageKind {
    Progress,  // a page's rows read so far: page a, b per cent
    NoPages,
    Ready,     // the job's end, with the printer's short name
};

void OutputStringToCUPS(MessageKind kind, long a, long b)
{
    // Formatted once and written whole: the error stream is unbuffered.
    char text[257];
    int length = 0;
    switch (kind) {
    case MessageKind::Progress:
        length = std::snprintf(text, sizeof text, "INFO: Printing page %ld, %ld%% complete...\n", a, b);
        break;
    case MessageKind::NoPages:
        length = std::snprintf(text, sizeof text, "ERROR: No pages found!\n");
        break;
    case MessageKind::Ready: {
        const KVXTRVModel* model = Model();
        length = std::snprintf(text, sizeof text, "INFO: %s is ready to print.\n", model ? model->shortName : "Unknown");
        break;
    }
    }
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text)
        std::fputs(text, stderr);
}

void DumpArgs()
{
    const UInt8 bytes[4] = {1, 2, 3, 4};
    UInt32 flag;
    std::memcpy(&flag, bytes, sizeof flag);
    Debug("endian flag 0x%0x\n", flag);
}

void ParseSelectedUserOptions(const char* options)
{
    gFineMode = std::strstr(options, "noFinePrint") ? 0 : 1;
    Debug("gFineMode = %d\n", gFineMode);
    if (std::strstr(options, "Density=LowQuality")) {
        gPrintDensity = 250;
        Debug("Low Quality\n");
    } else if (std::strstr(options, "Density=MediumQuality")) {
        gPrintDensity = 0;
        Debug("Medium Quality\n");
    } else {
        gPrintDensity = 6;
        Debug("High Quality\n");
    }
}

bool PreparePrinter()
{
    static const char* const kFunction = "void PreparePrinter()";
    Debug("%s\n", kFunction);
    const char* path = std::getenv("PPD");
    ppd_file_t* ppd = path ? ppdOpenFile(path) : nullptr;
    if (!ppd) {
        Debug("%s line %d, %s\n", kFunction, 196, "Can't find PPD file.");
        Message("ERROR: Unable to open the printer's PPD file\n");
        return false;
    }
    gPrinterModel = ppd->model_number;
    Debug("%s line %d, model_number is %d\n", kFunction, 204, gPrinterModel);
    ppdClose(ppd);

    const KVXTRVModel* model = Model();
    if (!model) {
        Debug("%s line %d, %s\n", kFunction, 222, "Unknown printer!");
        Message("ERROR: Unknown printer model %d in the PPD file\n", gPrinterModel);
        return false;
    }
    gDotsPerLine = static_cast<double>(model->dotsPerLine);
    if (model->productID == kKVXTRVProductM1 && !SendPrinterReset()) {
        Message("ERROR: Unable to send print data\n");
        return false;
    }
    return true;
}

// Half the head width the page leaves free, in whole millimetres.
int ComputeIndent(const cups_page_header2_t& header)
{
    const KVXTRVModel* model = Model();
    const double diff = gDotsPerLine - static_cast<double>(header.cupsHeight);
    double margin = 0.0;
    if (model && model->dotsPerInch == 203)
        margin = (diff + 7.0) * 0.0625;
    else if (model)
        margin = (diff + 7.0) / 23.622;
    int margInInMM = static_cast<int>(margin);
    Debug("gDotsPerLine %f, cupsHeight %d, margInInMM %d (Negative will be 0)\n", gDotsPerLine,
          static_cast<int>(header.cupsHeight), margInInMM);
    if (margInInMM < 0)
        margInInMM = 0;
    return margInInMM;
}

bool StartPage(const cups_page_header2_t& header)
{
    Debug("%s\n", "void StartPage(cups_page_header_t&)");
    const KVXTRVModel* model = Model();
    const UInt8 indent = static_cast<UInt8>(ComputeIndent(header));
    const UInt8 fine = gFineMode ? model->fineModeOn : 0;
    // The page's three set-up commands in one write.
    const UInt8 commands[6] = {kCmdMarginMM, indent, kCmdDensity, static_cast<UInt8>(gPrintDensity & 0xFF),
                               model->fineModeCommand, fine};
    return SendBytes(commands, sizeof commands);
}

void EndPage()
{
    Debug("%s\n", "void EndPage()");
}

// The error text for a page header the printers cannot take, or nullptr.
const char* CheckPageHeader(const cups_page_header2_t& h, char* text, std::size_t size, int page)
{
    // The file may hold any number where the enumeration is.
    unsigned space;
    std::memcpy(&space, &h.cupsColorSpace, sizeof space);
    if (h.cupsBitsPerPixel != 1) {
        std::snprintf(text, size, "ERROR: Page %d has %u bits per pixel; the printer prints 1-bit black and white\n",
                      page, h.cupsBitsPerPixel);
    } else if (h.cupsBitsPerColor != 1) {
        std::snprintf(text, size, "ERROR: Page %d has %u bits per colour; the printer prints 1-bit black and white\n",
                      page, h.cupsBitsPerColor);
    } else if (space != CUPS_CSPACE_K) {
        std::snprintf(text, size, "ERROR: Page %d is in colour space %u; the printer prints black (colour space %u)\n",
                      page, space, static_cast<unsigned>(CUPS_CSPACE_K));
    } else if (h.cupsWidth > kMaxPageDots || h.cupsHeight > kMaxPageDots) {
        std::snprintf(text, size, "ERROR: Page %d is too large: %u x %u dots, at most %u each\n", page, h.cupsWidth,
                      h.cupsHeight, kMaxPageDots);
    } else if (h.cupsBytesPerLine == 0 || h.cupsBytesPerLine < (h.cupsWidth + 7) / 8
               || h.cupsBytesPerLine > kMaxPageDots) {
        std::snprintf(text, size, "ERROR: Page %d has %u bytes per line for %u dots\n", page, h.cupsBytesPerLine,
                      h.cupsWidth);
    } else if (h.NumCopies > kMaxCopies) {
        std::snprintf(text, size, "ERROR: Page %d asks for %u copies, at most %u\n", page, h.NumCopies, kMaxCopies);
    } else {
        return nullptr;
    }
    return text;
}

// The raster input, read through a buffer of our own: libcups fetches each
// row of an uncompressed page (as the print service's own filters write
// them) with a system call of its own.
class RasterInput {
public:
    ~RasterInput()
    {
        if (raster)
            cupsRasterClose(raster);
        if (fd > 0)
            close(fd);
    }
    bool Open()
    {
        raster = cupsRasterOpenIO(&RasterInput::Read, this, CUPS_RASTER_READ);
        return raster != nullptr;
    }
    // Rows of such a page are handed over whole, straight from the stream,
    // so several can be read in one call.
    bool Uncompressed() const
    {
        return !std::memcmp(mSync, "RaSt", 4) || !std::memcmp(mSync, "tSaR", 4) || !std::memcmp(mSync, "RaS3", 4)
            || !std::memcmp(mSync, "3SaR", 4);
    }
    // True when the stream's next `bytes` are here (reading on as needed),
    // so a read of them cannot end short.
    bool Holds(std::size_t bytes)
    {
        if (bytes > kBufferSize)
            return false;
        while (mEnd - mStart < bytes) {
            if (mStart + bytes > kBufferSize) {
                std::memmove(mBuffer.get(), mBuffer.get() + mStart, mEnd - mStart);
                mEnd -= mStart;
                mStart = 0;
            }
            if (Fill(mBuffer.get() + mEnd, kBufferSize - mEnd) <= 0)
                return false;
        }
        return true;
    }

    int fd = 0;
    cups_raster_t* raster = nullptr;

private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    ssize_t Fill(UInt8* into, std::size_t size)
    {
        ssize_t n;
        do
            n = ::read(fd, into, size);
        while (n < 0 && errno == EINTR);
        if (n > 0 && into == mBuffer.get() + mEnd)
            mEnd += static_cast<std::size_t>(n);
        return n;
    }

    static ssize_t Read(void* context, unsigned char* buffer, std::size_t length)
    {
        auto* self = static_cast<RasterInput*>(context);
        if (self->mStart == self->mEnd) {
            self->mStart = self->mEnd = 0;
            // A long request goes straight into the caller's buffer.
            if (length >= kBufferSize)
                return self->Note(buffer, self->Fill(buffer, length));
            const ssize_t n = self->Fill(self->mBuffer.get(), kBufferSize);
            if (n <= 0)
                return n;
        }
        const std::size_t count = std::min(length, self->mEnd - self->mStart);
        std::memcpy(buffer, self->mBuffer.get() + self->mStart, count);
        self->mStart += count;
        return self->Note(buffer, static_cast<ssize_t>(count));
    }

    // Keeps the stream's first four bytes, its sync word.
    ssize_t Note(const unsigned char* bytes, ssize_t count)
    {
        for (ssize_t i = 0; i < count && mSyncSeen < sizeof mSync; ++i)
            mSync[mSyncSeen++] = bytes[i];
        return count;
    }

    std::unique_ptr<UInt8[]> mBuffer{new UInt8[kBufferSize]};
    std::size_t mStart = 0, mEnd = 0;
    unsigned char mSync[4] = {};
    std::size_t mSyncSeen = 0;
};

// A page's rows as they arrive, in one block kept from page to page and
// grown only for a page longer than any before.
class PageRows {
public:
    ~PageRows() { std::free(mRows); }
    // Room for `bytes` more after `used`, in a block of at most pageBytes
    // (a first one of 1024 rows holds every label at 300 dpi); false when
    // memory runs out.
    bool Reserve(std::size_t used, std::size_t bytes, std::size_t pageBytes, std::size_t bytesPerLine)
    {
        if (mCapacity - used >= bytes)
            return true;
        const std::size_t grown = std::min(pageBytes, std::max({used + bytes, 2 * mCapacity, 1024 * bytesPerLine}));
        auto* rows = static_cast<UInt8*>(std::realloc(mRows, grown));
        if (!rows)
            return false;
        mRows = rows;
        mCapacity = grown;
        return true;
    }
    UInt8* data() { return mRows; }

private:
    UInt8* mRows = nullptr;
    std::size_t mCapacity = 0;
};

// Reads the page's rows and turns them a quarter into bitmap, as the head
// prints them; a page that ends early keeps the rows that arrived. False on
// cancel or when memory runs out.
bool PageToBitmap(int page, RasterInput& input, const cups_page_header2_t& header, PageRows& rows, BitMap& bitmap,
                  bool& noMemory)
{
    const unsigned bytesPerLine = header.cupsBytesPerLine;
    const std::size_t pageBytes = static_cast<std::size_t>(bytesPerLine) * header.cupsHeight;
    const bool severalRows = input.Uncompressed();
    std::size_t used = 0;
    unsigned read = 0;
    // Rows are taken up to the next progress line at once when the stream
    // holds them all; otherwise one by one, so a page that ends early keeps
    // every row that arrived.
    while (read < header.cupsHeight) {
        if (gCancelled)
            return false;
        if (read % 15 == 0)
            OutputStringToCUPS(MessageKind::Progress, page, static_cast<long>(read) * 100 / header.cupsHeight);
        const unsigned span = std::min(15 - read % 15, header.cupsHeight - read);
        const std::size_t spanBytes = static_cast<std::size_t>(span) * bytesPerLine;
        const unsigned count = severalRows && span > 1 && input.Holds(spanBytes) ? span : 1;
        const std::size_t bytes = static_cast<std::size_t>(count) * bytesPerLine;
        // Grown as rows arrive, so a header that claims a huge page costs nothing.
        if (!rows.Reserve(used, bytes, pageBytes, bytesPerLine)) {
            noMemory = true;
            return false;
        }
        if (cupsRasterReadPixels(input.raster, rows.data() + used, static_cast<unsigned>(bytes)) == 0)
            break;
        used += bytes;
        read += count;
    }
    bitmap = kEmptyBitMap;
    if (read == 0)
        return true;
    BitMap rowsRead = {reinterpret_cast<char*>(rows.data()), static_cast<SInt16>(bytesPerLine),
                       {0, 0, static_cast<SInt16>(read), static_cast<SInt16>(header.cupsWidth)}};
    if (!BitMapRotate90(rowsRead, bitmap)) {
        noMemory = true;
        return false;
    }
    return true;
}

enum class PageResult { Printed, Cancelled, Failed };

PageResult PrintPage(int page, RasterInput& input, PageRows& rows, const cups_page_header2_t& header)
{
    char text[256];
    if (const char* error = CheckPageHeader(header, text, sizeof text, page)) {
        Message("%s", error);
        return PageResult::Failed;
    }
    const unsigned copies = header.NumCopies ? header.NumCopies : 1;
    Message("PAGE: %d %u\n", page, copies);
    if (!StartPage(header)) {
        Message("ERROR: Unable to send print data\n");
        return PageResult::Failed;
    }

    BitMap bitmap = kEmptyBitMap;
    bool noMemory = false;
    const bool read = PageToBitmap(page, input, header, rows, bitmap, noMemory);
    PageResult result = PageResult::Printed;
    if (noMemory) {
        Message("ERROR: Out of memory on page %d\n", page);
        result = PageResult::Failed;
    } else if (!read) {
        result = PageResult::Cancelled;
    } else {
        KVXTRVProcessBitmap encoder(static_cast<UInt16>(gPrinterModel));
        const OSStatus err = encoder.ProcessBitmap(BitMapHeight(bitmap), BitMapWidth(bitmap), bitmap.rowBytes,
                                                   reinterpret_cast<const UInt8*>(bitmap.baseAddr));
        if (err != kKVXTRVNoErr) {
            Message("ERROR: Unable to encode page %d (error %d)\n", page, static_cast<int>(err));
            result = PageResult::Failed;
        }
        for (unsigned written = 0; result == PageResult::Printed && written < copies; ++written) {
            if (gCancelled) {
                result = PageResult::Cancelled;
                break;
            }
            Debug("%u Copies remaining\n", copies - written);
            if (!SendBytes(encoder.GetProcessedBytes(), encoder.GetProcessedBytesSize())) {
                Message("ERROR: Unable to send print data\n");
                result = PageResult::Failed;
            }
        }
    }
    BitMapDispose(bitmap);
    EndPage();
    return result;
}

} // namespace

int RasterToKVXTRVMain(int argc, char** argv)
{
    static const char* const kFunction = "int main(int, char**)";
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    gCancelled = 0;
    SetSignal();
    Debug("%s\n", kFunction);
    DumpArgs();

    if (argc != 6 && argc != 7) {
        Message("ERROR: rastertokvxtrv job-id user title copies options [file]\n");
        return 1;
    }
    ParseSelectedUserOptions(argv[5]);

    RasterInput input;
    if (argc == 7) {
        input.fd = open(argv[6], O_RDONLY | O_CLOEXEC);
        if (input.fd < 0) {
            Message("ERROR: Unable to open raster file - %s\n", argv[6]);
            return 1;
        }
    }
    if (!input.Open()) {
        Message("ERROR: Unable to read raster data\n");
        return 1;
    }
    if (!PreparePrinter())
        return 1;

    // The page buffers of one page are the next page's: kept by the heap
    // rather than handed back to the system and faulted in again each page.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    PageRows rows;
    int page = 0;
    int printed = 0;
    bool cancelled = false;
    cups_page_header2_t header;
    while (!gCancelled && cupsRasterReadHeader2(input.raster, &header) && !gCancelled) {
        const PageResult result = PrintPage(++page, input, rows, header);
        if (result == PageResult::Failed)
            return 1;
        if (result == PageResult::Cancelled)
            break;
        ++printed;
    }
    if (gCancelled) {
        cancelled = true;
        Debug("%s\n", "void CancelJob(int)");
        ResetSignal();
    }

    if (printed || !cancelled)
        OutputStringToCUPS(printed ? MessageKind::Ready : MessageKind::NoPages, 0, 0);
    Debug("Exit %s\n", kFunction);
    return printed || cancelled ? 0 : 1;
}
