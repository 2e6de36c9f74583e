/*
 * Makes and reads CUPS raster files and runs programs with a controlled environment and captured
 * output. A test typically draws a RasterPage, writes it with WriteRaster, passes the file to
 * RunFilter and picks messages from the result with Lines. RunFilter is a thin layer over
 * RunProgram, which does the spawning and keeps its output in a TempDir that vanishes on return.
 */
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

RasterPage::RasterPage(unsigned w, unsigned h, unsigned c)
    : width(w), height(h), copies(c)
{
    // The page starts with no bit set. Changing the pixel format later doesn't resize this buffer,
    // which is why ReadRaster assigns it again.
    bits.assign(static_cast<std::size_t>(RowBytes()) * height, 0);
}

void RasterPage::Set(unsigned x, unsigned y)
{
    // The leftmost dot is the highest bit: x = 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
    // The coordinates must lie inside the page, and one bit per pixel is assumed.
    bits[static_cast<std::size_t>(y) * RowBytes() + x / 8] |= static_cast<UInt8>(0x80 >> (x % 8));
}

bool RasterPage::Get(unsigned x, unsigned y) const
{
    return (bits[static_cast<std::size_t>(y) * RowBytes() + x / 8] >> (7 - x % 8)) & 1;
}

// The top row and left column are solid, the bottom row has every third dot, and a slanted line
// and a block fill the inside. The seed tells pages apart: 4 puts bottom dots at 1, 4, 7 and
// starts the slant at x = 4. The slant stops at the last column.
void RasterPage::Draw(unsigned seed)
{
    for (unsigned x = 0; x < width; ++x) {
        Set(x, 0);
        if (x % 3 == seed % 3)
            Set(x, height - 1);
    }
    for (unsigned y = 0; y < height; ++y) {
        Set(0, y);
        Set(std::min(width - 1, y + seed), y);
    }
    for (unsigned y = height / 4; y < height / 2; ++y)
        for (unsigned x = width / 3; x < width / 2; ++x)
            Set(x, y);
}

// Returns nothing because the ASSERT macros need a void function; a failed one leaves only this
// function, and the caller goes on.
void WriteRaster(const std::string& path, const std::vector<RasterPage>& pages, cups_mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    cups_raster_t* raster = cupsRasterOpen(fd, mode);
    ASSERT_NE(raster, nullptr);
    for (const RasterPage& p : pages) {
        cups_page_header2_t h;
        std::memset(&h, 0, sizeof h);
        h.HWResolution[0] = h.HWResolution[1] = 203;
        h.cupsWidth = p.width;
        h.cupsHeight = p.height;
        h.NumCopies = p.copies;
        // Zero means the depth follows from the pixel size: 1 for one-bit pixels, otherwise 8.
        h.cupsBitsPerColor = p.bitsPerColor ? p.bitsPerColor : p.bitsPerPixel == 1 ? 1 : 8;
        h.cupsBitsPerPixel = p.bitsPerPixel;
        h.cupsBytesPerLine = p.RowBytes();
        h.cupsColorSpace = p.colorSpace;
        h.cupsColorOrder = CUPS_ORDER_CHUNKED;
        h.cupsNumColors = 1;
        // Converts dots to whole points, rounding down: 812 dots give 288, 100 give 35.
        h.PageSize[0] = p.width * 72 / 203;
        h.PageSize[1] = p.height * 72 / 203;
        ASSERT_TRUE(cupsRasterWriteHeader2(raster, &h));
        // Fewer rows than the header promises make a page that is cut short; the cap at height
        // keeps the write inside the buffer.
        const unsigned rows = std::min(p.rowsWritten, p.height);
        if (rows)
            cupsRasterWritePixels(raster, const_cast<UInt8*>(p.bits.data()), rows * p.RowBytes());
    }
    cupsRasterClose(raster);
    close(fd);
}

TempDir::TempDir()
{
    // mkdtemp fills in the X's, so this must be a writable array. On failure the path stays empty
    // and the destructor removes nothing.
    char pattern[] = "/tmp/trv-filter-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made)
        mPath = made;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!mPath.empty())
        std::filesystem::remove_all(mPath, ec);
}

std::string FilterPath()
{
    return std::string(TRV_BINARY_DIR) + "/bin/rastertokvxtrv";
}

std::string PPDPath(int model)
{
    return std::string(TRV_BINARY_DIR) + "/share/tavrel/ppd/TRVM" + std::to_string(model) + ".ppd";
}

static std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output goes to files instead of pipes, so the child can't block on a full pipe while the parent
// waits. An environment entry replaces the inherited variable of that name, and "NAME=" with no
// value removes it. The first argument must be a path to the program.
FilterRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                     const std::string& stdinPath, const std::string& stdoutPath)
{
    TempDir dir;
    const std::string outPath = stdoutPath.empty() ? dir.file("out") : stdoutPath, errPath = dir.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // The comparison includes the "=", so "PPD=" doesn't match a variable whose name merely
        // starts with PPD.
        for (const std::string& entry : environment)
            replaced |= std::strncmp(*e, entry.c_str(), entry.find('=') + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    for (const std::string& entry : environment) {
        if (entry.back() != '=')
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    FilterRun run;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as a shell does it, as 128 plus the signal number: 139 for
        // signal 11.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutPath.empty()) {
        const std::string out = ReadFile(outPath);
        run.out.assign(out.begin(), out.end());
    }
    run.err = ReadFile(errPath);
    return run;
}

// An empty ppd gives the entry "PPD=", so the filter then runs with no PPD variable at all.
FilterRun RunFilter(const std::vector<std::string>& args, const std::string& ppd, const std::string& stdinPath)
{
    std::vector<std::string> all = {FilterPath()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all, {"PPD=" + ppd}, stdinPath);
}

std::vector<RasterPage> ReadRaster(const std::string& path, unsigned* dpi)
{
    std::vector<RasterPage> pages;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return pages;
    if (cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ)) {
        cups_page_header2_t h;
        while (cupsRasterReadHeader2(raster, &h)) {
            // The resolution comes from the first page only and stays untouched when there is
            // none.
            if (pages.empty() && dpi)
                *dpi = h.HWResolution[0];
            RasterPage page(h.cupsWidth, h.cupsHeight, h.NumCopies);
            page.bitsPerPixel = h.cupsBitsPerPixel;
            page.colorSpace = h.cupsColorSpace;
            page.bytesPerLine = h.cupsBytesPerLine;
            // The constructor sized the buffer before the file's format was set, so it is sized
            // again from the header's own line length.
            page.bits.assign(static_cast<std::size_t>(h.cupsBytesPerLine) * h.cupsHeight, 0);
            if (!page.bits.empty())
                cupsRasterReadPixels(raster, page.bits.data(), static_cast<unsigned>(page.bits.size()));
            pages.push_back(std::move(page));
        }
        cupsRasterClose(raster);
    }
    close(fd);
    return pages;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line; an empty
        // prefix keeps all lines.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}
