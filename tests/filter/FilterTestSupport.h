// Raster pages written with libcups' raster writer, and runs of the filter
// program with its output and messages captured.
#pragma once

#include "KVXTRVTypes.h"

#include <cups/raster.h>

#include <string>
#include <vector>

struct RasterPage {
    unsigned width = 0;    // cupsWidth: along the label
    unsigned height = 0;   // cupsHeight: across the head
    unsigned copies = 1;
    unsigned bitsPerPixel = 1;
    unsigned bitsPerColor = 0;  // 0: 1 for 1-bit pixels, else 8
    cups_cspace_t colorSpace = CUPS_CSPACE_K;
    unsigned bytesPerLine = 0;  // 0: (width + 7) / 8
    unsigned rowsWritten = ~0u; // fewer rows than height make a truncated page
    std::vector<UInt8> bits;    // height rows of bytesPerLine bytes

    RasterPage(unsigned width, unsigned height, unsigned copies = 1);
    unsigned RowBytes() const { return bytesPerLine ? bytesPerLine : (width + 7) / 8; }
    void Set(unsigned x, unsigned y);
    bool Get(unsigned x, unsigned y) const;
    // A pattern that shows turns and mirror images: a frame, a diagonal and a block.
    void Draw(unsigned seed);
};

// Writes the pages as a raster file; mode CUPS_RASTER_WRITE or _COMPRESSED.
void WriteRaster(const std::string& path, const std::vector<RasterPage>& pages,
                 cups_mode_t mode = CUPS_RASTER_WRITE);

struct FilterRun {
    int status = -1;
    std::vector<UInt8> out;
    std::string err;
};

// A private temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

std::string FilterPath();
std::string PPDPath(int model);  // 1 to 5

// Runs the filter with args (after argv[0]) and PPD in the environment
// (unset when empty); stdinPath, if given, is its standard input.
FilterRun RunFilter(const std::vector<std::string>& args, const std::string& ppd,
                    const std::string& stdinPath = "");

// Runs a program (argv[0] a path) with extra environment entries ("NAME=value";
// "NAME=" removes NAME); standard input from stdinPath (or /dev/null), standard
// output to stdoutPath (or captured in the result), standard error captured.
FilterRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                     const std::string& stdinPath = "", const std::string& stdoutPath = "");

// The pages of a raster file, with the resolution of the first.
std::vector<RasterPage> ReadRaster(const std::string& path, unsigned* dpi = nullptr);

std::vector<std::string> Lines(const std::string& text, const std::string& prefix);
