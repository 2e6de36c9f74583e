/* A C client of the installed library: finds the simulated printer that
 * TRV_SIMULATED_USB names, prints one label the width of the head, checks
 * that the PBM the printer saved holds exactly that bitmap, then runs the
 * smallest event loop that delivers the printer's removal (its script
 * unplugs it during a second, longer label). It also reads the label stock
 * list installed beside the library. Usage: client <label folder>. */
#define _DEFAULT_SOURCE
#include <KVXTavrelPrinter.h>

#include <dirent.h>
#include <glib.h>
#include <plist/plist.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kLines = 24 };

static int gRemoved = 0;

static void onChange(KVXTRV_LabelPrinterRef printer, KVXTRV_ChangeType change, long refCon)
{
    (void)printer;
    (void)refCon;
    if (change == kKVXTRVPrinterRemoved)
        gRemoved = 1;
}

static int fail(const char* what, long value)
{
    fprintf(stderr, "client: %s (%ld)\n", what, value);
    return 1;
}

/* The single PBM file in folder, read whole into buffer. */
static long readLabel(const char* folder, char* buffer, long size)
{
    DIR* dir = opendir(folder);
    struct dirent* entry;
    long n = -1;
    if (!dir)
        return -1;
    while ((entry = readdir(dir)) != NULL) {
        char path[4096];
        FILE* file;
        if (!strstr(entry->d_name, ".pbm"))
            continue;
        snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        file = fopen(path, "rb");
        if (file) {
            n = (long)fread(buffer, 1, (size_t)size, file);
            fclose(file);
        }
    }
    closedir(dir);
    return n;
}

int main(int argc, char** argv)
{
    KVXTRV_LabelPrinterRef printer = NULL;
    SInt32 dots = 0;
    OSStatus err;
    BitMap bitmap;
    char* rows;
    char header[32];
    char saved[8192];
    long headerSize, savedSize, y, x, rowBytes, waits;
    const void* labelTypes = NULL;

    if (argc != 2)
        return fail("usage: client <label folder>", argc);
    /* The label stock list installs with the library. */
    if ((err = KVXTRV_GetLabelTypes(&labelTypes)) != 0 || !labelTypes
        || plist_array_get_size((plist_t)labelTypes) == 0)
        return fail("KVXTRV_GetLabelTypes", err);
    plist_free((plist_t)labelTypes);
    if ((err = KVXTRV_Initialize(onChange, 0)) != 0)
        return fail("KVXTRV_Initialize", err);
    if ((err = KVXTRV_FindNext(&printer)) != 0)
        return fail("KVXTRV_FindNext", err);
    if ((err = KVXTRV_GetMaxDotsPerLine(printer, &dots)) != 0)
        return fail("KVXTRV_GetMaxDotsPerLine", err);
    if ((err = KVXTRV_Open(printer)) != 0)
        return fail("KVXTRV_Open", err);

    /* A frame and a diagonal across the whole head, so no margin is added. */
    rowBytes = (dots + 7) / 8;
    rows = calloc((size_t)(rowBytes * kLines), 1);
    if (!rows)
        return fail("out of memory", 0);
    for (y = 0; y < kLines; ++y)
        for (x = 0; x < dots; ++x)
            if (y == 0 || y == kLines - 1 || x == 0 || x == dots - 1 || x == y * (dots - 1) / (kLines - 1))
                rows[y * rowBytes + x / 8] |= (char)(0x80 >> (x % 8));
    bitmap.baseAddr = rows;
    bitmap.rowBytes = (SInt16)rowBytes;
    bitmap.bounds.top = 0;
    bitmap.bounds.left = 0;
    bitmap.bounds.bottom = kLines;
    bitmap.bounds.right = (SInt16)dots;
    if ((err = KVXTRV_Print(printer, &bitmap)) != 0)
        return fail("KVXTRV_Print", err);

    headerSize = snprintf(header, sizeof header, "P4\n%ld %d\n", (long)dots, kLines);
    savedSize = readLabel(argv[1], saved, sizeof saved);
    if (savedSize != headerSize + rowBytes * kLines || memcmp(saved, header, (size_t)headerSize) != 0
        || memcmp(saved + headerSize, rows, (size_t)(rowBytes * kLines)) != 0)
        return fail("the saved label differs from the bitmap", savedSize);

    /* The printer's script pulls its plug during this longer label. */
    free(rows);
    rows = malloc((size_t)(rowBytes * kLines * 10));
    if (!rows)
        return fail("out of memory", 0);
    memset(rows, 0xAA, (size_t)(rowBytes * kLines * 10));
    bitmap.baseAddr = rows;
    bitmap.bounds.bottom = kLines * 10;
    if (KVXTRV_Print(printer, &bitmap) == 0)
        return fail("the second label printed on an unplugged printer", 0);
    for (waits = 0; !gRemoved && waits < 500; ++waits) {
        g_main_context_iteration(NULL, FALSE);
        g_usleep(10000);
    }
    if (!gRemoved)
        return fail("the removal never arrived", 0);
    printer = NULL;
    if ((err = KVXTRV_FindNext(&printer)) != kKVXTRVErrNoPrinter)
        return fail("the unplugged printer is still listed", err);

    free(rows);
    if ((err = KVXTRV_Finalize()) != 0)
        return fail("KVXTRV_Finalize", err);
    printf("client: printed, compared, removal delivered\n");
    return 0;
}
