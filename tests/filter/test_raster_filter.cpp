// The filter program on raster files made with libcups' writer: set-up bytes,
// label streams per copy, messages, and the input it must refuse.
#include "FilterTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the filter's output to its end, closes it and reaps the filter;
// answers its wait status.
int drainAndReap(int fd, pid_t pid, std::vector<UInt8>& out)
{
    UInt8 buffer[4096];
    ssize_t n;
    // The loop ends at end of file, which comes only once every write end of the pipe is closed,
    // so the caller must have closed its own copy first or this read waits for ever.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    close(fd);
    // The filter is reaped only after its output is drained: a filter blocked on a full pipe could
    // not exit, and waiting for it first would hang both sides.
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The copies argument stays "1" here; tests that want more copies put them in the page header. An
// empty file name drops the sixth argument, which makes the filter read its standard input.
std::vector<std::string> Args(const std::string& options, const std::string& file)
{
    std::vector<std::string> a = {"1", "user", "title", "1", options};
    if (!file.empty())
        a.push_back(file);
    return a;
}

// The range is clipped to the bytes present, so output that is too short gives a shorter text and
// a failed comparison instead of a read past the end. The four-byte buffer holds a space, two
// digits and the terminator.
std::string Hex(const std::vector<UInt8>& bytes, std::size_t from, std::size_t count)
{
    std::string text;
    char b[4];
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i > from ? " %02X" : "%02X", bytes[i]);
        text += b;
    }
    return text;
}

// The label holds the page turned a quarter clockwise: label line i is page
// column i, read from the bottom row up, placed at the label's margin.
void ExpectLabelIsPage(const KVXTRVDecodedLabel& label, const RasterPage& page, long headDots)
{
    // A page taller than the room beside the margin loses its top rows. With 500 rows, a head of
    // 384 dots and margin 0, across is 384: dot 0 shows row 499, dot 383 shows row 116, and rows 0
    // to 115 are cut off.
    const long across = std::min<long>(page.height, headDots - label.marginDots);
    for (long i = 0; i < static_cast<long>(page.width); ++i) {
        // Negative j covers the margin and j from across upwards the far side of the head, so the
        // whole width of the head is compared and must be white outside the page.
        for (long j = -label.marginDots; j < headDots - label.marginDots; ++j) {
            // The range tests come first because the row index is unsigned: a j beyond the page
            // would wrap round to a huge row number in Get.
            const bool expected = j >= 0 && j < across && page.Get(static_cast<unsigned>(i), page.height - 1 - j);
            // A failed ASSERT leaves only this function, so the first wrong dot is reported once
            // and the calling test carries on.
            ASSERT_EQ(label.Dot(label.marginDots + j, i), expected) << "line " << i << " dot " << j;
        }
    }
}

class RasterFilter : public testing::Test {
protected:
    std::string Raster(const std::vector<RasterPage>& pages, cups_mode_t mode = CUPS_RASTER_WRITE)
    {
        // The counter gives each raster of a test its own file name. The framework builds a new
        // fixture for each test, so both the directory and the numbering start afresh.
        const std::string path = dir.file("job" + std::to_string(++files) + ".ras");
        WriteRaster(path, pages, mode);
        return path;
    }
    TempDir dir;
    int files = 0;
};

TEST_F(RasterFilter, OnePageThreeCopiesOnM2)
{
    // The three copies come from the page header, as Args passes "1" on the command line.
    RasterPage page(300, 228, 3);
    page.Draw(5);
    const FilterRun run = RunFilter(Args("", Raster({page})), PPDPath(2));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GT(run.out.size(), 6u);
    EXPECT_EQ(Hex(run.out, 0, 6), "06 0A 0E 06 17 01");

    // The division drops any remainder, so the next assertion is what proves that the bytes after
    // the six of set-up split evenly into three labels. Without it the comparison of copies could
    // run at wrong offsets.
    const std::size_t labelBytes = (run.out.size() - 6) / 3;
    ASSERT_EQ(run.out.size(), 6 + 3 * labelBytes);
    for (int copy = 1; copy < 3; ++copy)
        EXPECT_TRUE(std::equal(run.out.begin() + 6, run.out.begin() + 6 + static_cast<long>(labelBytes),
                               run.out.begin() + 6 + copy * static_cast<long>(labelBytes)));

    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM2, run.out.data(), run.out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), 3u);
    EXPECT_EQ(decoded.labels[0].density, 6);
    EXPECT_TRUE(decoded.labels[0].fineMode);
    ExpectLabelIsPage(decoded.labels[0], page, 384);

    // Three copies give one PAGE line carrying the count, not one line per copy.
    EXPECT_EQ(Lines(run.err, "PAGE:"), std::vector<std::string>{"PAGE: 1 3"});
    EXPECT_EQ(Lines(run.err, "INFO: TRV"), std::vector<std::string>{"INFO: TRVM2 is ready to print."});
    EXPECT_EQ(Lines(run.err, "J5: ").size() > 5, true);
    // The search is for the three lines as one string, so they must count down in this order with
    // no other message between them.
    EXPECT_TRUE(run.err.find("J5: 3 Copies remaining\nJ5: 2 Copies remaining\nJ5: 1 Copies remaining\n")
                != std::string::npos);
    EXPECT_EQ(run.err.back(), '\n');
}

TEST_F(RasterFilter, ProgressLinesEveryFifteenRows)
{
    // With 31 rows, progress falls at rows 0, 15 and 30: 15 * 100 / 31 gives 48 and 30 * 100 / 31
    // gives 96, both rounded down. The page is left undrawn because only the messages matter here.
    RasterPage page(40, 31);
    const FilterRun run = RunFilter(Args("", Raster({page})), PPDPath(3));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err, "INFO: Printing"),
              (std::vector<std::string>{"INFO: Printing page 1, 0% complete...", "INFO: Printing page 1, 48% complete...",
                                        "INFO: Printing page 1, 96% complete..."}));
}

// The model number from 1 to 5 picks both the PPD and the entry in the model table; the height is
// varied because the second set-up byte depends on it.
struct SetupCase {
    int model;
    const char* options;
    unsigned height;
    const char* setup;
};

class RasterFilterSetup : public RasterFilter, public testing::WithParamInterface<SetupCase> {};

TEST_P(RasterFilterSetup, WritesTheSetupCommands)
{
    const SetupCase& c = GetParam();
    RasterPage page(64, c.height);
    page.Draw(1);
    // These pages are written compressed, so the cases also take the filter through compressed
    // raster input, which the single-page test on M2 does not.
    const FilterRun run = RunFilter(Args(c.options, Raster({page}, CUPS_RASTER_WRITE_COMPRESSED)), PPDPath(c.model));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Hex(run.out, 0, 6), c.setup);
    // Model n is taken from entry n - 1, so the table must stay in the same order as the PPD
    // numbers.
    const KVXTRVModel& model = KVXTRVAllModels()[static_cast<std::size_t>(c.model - 1)];
    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(model.productID, run.out.data(), run.out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), 1u);
    ExpectLabelIsPage(decoded.labels[0], page, model.dotsPerLine);
}

// Across the cases the fourth byte follows the density (FA for low, 00 for medium, 06 for high or
// no option), and the last is 00 when fine print is turned off. The option is tried both as a bare
// noFinePrint and as FineMode=noFinePrint, and both forms must work. The fifth byte is 17 for
// models 2 and 3, and 0D for models 4 and 5.
INSTANTIATE_TEST_SUITE_P(Cases, RasterFilterSetup, testing::Values(
    SetupCase{4, "Density=LowQuality noFinePrint", 300, "06 0B 0E FA 0D 00"},
    SetupCase{5, "", 576, "06 00 0E 06 0D 02"},
    SetupCase{3, "Density=MediumQuality FineMode=noFinePrint", 228, "06 0A 0E 00 17 00"},
    SetupCase{2, "", 500, "06 00 0E 06 17 01"},   // taller than the head: margin 0, the rest cut off
    SetupCase{4, "Density=HighQuality", 700, "06 00 0E 06 0D 02"}));

TEST_F(RasterFilter, M1JobStartsWithAReset)
{
    RasterPage page(20, 100);
    page.Draw(2);
    const FilterRun run = RunFilter(Args("", Raster({page})), PPDPath(1));
    ASSERT_EQ(run.status, 0) << run.err;
    // Seven bytes are compared because the leading 0F moves the usual six set-up bytes along by
    // one.
    EXPECT_EQ(Hex(run.out, 0, 7), "0F 06 06 0E 06 17 01");
    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM1, run.out.data(), run.out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // at() throws when no label was decoded, which the framework reports as a failure, where an
    // index would read outside the vector.
    ExpectLabelIsPage(decoded.labels.at(0), page, 192);
}

TEST_F(RasterFilter, TwoPagesFromStandardInput)
{
    RasterPage first(50, 200), second(70, 120, 0);  // NumCopies 0 prints one copy
    first.Draw(3);
    second.Draw(7);
    // The empty file name leaves the file argument out, and the raster is given as standard input
    // instead.
    const FilterRun run = RunFilter(Args("", ""), PPDPath(2), Raster({first, second}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err, "PAGE:"), (std::vector<std::string>{"PAGE: 1 1", "PAGE: 2 1"}));
    // The decoder is used directly here because the test needs the list of commands as well as the
    // labels.
    KVXTRVStreamDecoder decoder(kKVXTRVProductM2);
    ASSERT_TRUE(decoder.Feed(run.out.data(), run.out.size()) && decoder.Finish()) << decoder.Error();
    const auto labels = decoder.TakeLabels();
    ASSERT_EQ(labels.size(), 2u);
    ExpectLabelIsPage(labels[0], first, 384);
    ExpectLabelIsPage(labels[1], second, 384);
    // Code 0x17 is the fifth set-up byte on this model. Finding it twice shows that the set-up is
    // sent again for the second page and not just once for the job.
    long setups = 0;
    for (const auto& c : decoder.TakeCommands())
        setups += c.code == 0x17;
    EXPECT_EQ(setups, 2);
}

TEST_F(RasterFilter, TruncatedPagePrintsTheRowsThatArrived)
{
    RasterPage page(64, 100);
    page.Draw(4);
    // The header still promises 100 rows, but the data stops after 40.
    page.rowsWritten = 40;
    const FilterRun run = RunFilter(Args("", Raster({page})), PPDPath(2));
    ASSERT_EQ(run.status, 0) << run.err;
    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM2, run.out.data(), run.out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), 1u);
    // The expected page has just the 40 rows that arrived. Both pages are 64 dots wide, so their
    // rows are 8 bytes long and the first 320 bytes can be copied as they are. Row 39 must then
    // lie at the margin, and the dots beyond the 40 rows must be white.
    RasterPage arrived(64, 40);
    std::copy_n(page.bits.begin(), arrived.bits.size(), arrived.bits.begin());
    ExpectLabelIsPage(decoded.labels[0], arrived, 384);
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;  // "@" is replaced by the raster file
    int ppdModel;                   // 0: no PPD
    RasterPage page;
    const char* error;              // expected line on standard error
};

class RasterFilterRefuses : public RasterFilter, public testing::WithParamInterface<RefusedCase> {};

// Builds an all-black page of 8 rows in a format the RasterPage constructor does not offer. The
// row length follows from the depth: 16 dots take 2 bytes at 1 bit per pixel and 48 bytes at 24
// bits. It has to be set before the bits are filled, since it sizes them.
RasterPage Page(unsigned bpp, cups_cspace_t space, unsigned width = 16, unsigned bitsPerColor = 0)
{
    RasterPage p(width, 8);
    p.bitsPerPixel = bpp;
    p.bitsPerColor = bitsPerColor;
    p.colorSpace = space;
    p.bytesPerLine = (width * bpp + 7) / 8;
    p.bits.assign(p.bytesPerLine * 8, 0xFF);
    return p;
}

TEST_P(RasterFilterRefuses, WithAnErrorAndExit1)
{
    const RefusedCase& c = GetParam();
    const std::string raster = Raster({c.page});
    std::vector<std::string> args = c.args;
    // The raster's path is known only once the fixture has its directory, while the parameters are
    // built before any test runs, so the cases carry a placeholder.
    for (auto& a : args) {
        if (a == "@")
            a = raster;
    }
    std::string ppd = c.ppdModel ? PPDPath(c.ppdModel) : "";
    // A negative model asks for a copy of M2's PPD with only the model number changed to 77. Both
    // streams close at the end of this block, so the copy is completely written before the filter
    // opens it.
    if (c.ppdModel < 0) {
        ppd = dir.file("other.ppd");
        std::ifstream in(PPDPath(2));
        std::ofstream out(ppd);
        std::string line;
        while (std::getline(in, line))
            out << (line.rfind("*cupsModelNumber:", 0) == 0 ? "*cupsModelNumber: 77" : line) << "\n";
    }
    const FilterRun run = RunFilter(args, ppd);
    EXPECT_EQ(run.status, 1);
    // The newline on each side makes the match a whole line, and the one in front also means that
    // some other message must come before the error.
    EXPECT_NE(run.err.find(std::string("\n") + c.error + "\n"), std::string::npos) << run.err;
    // Only the cases with no PPD or an unknown model are held to empty output; the cases with M2's
    // PPD are not checked for it.
    if (c.ppdModel <= 0) {
        EXPECT_TRUE(run.out.empty());
    }
}

// The expected messages also fix the order of the checks. The 8-bit page is 8 bits per colour too,
// and the RGB page has the wrong colour space as well, yet both must be reported for their bits
// per pixel. The copies case is one above the limit of 9999.
INSTANTIATE_TEST_SUITE_P(Cases, RasterFilterRefuses, testing::Values(
    RefusedCase{"usage", {"1", "u", "t"}, 2, RasterPage(8, 8),
                "ERROR: rastertokvxtrv job-id user title copies options [file]"},
    RefusedCase{"missing_file", {"1", "u", "t", "1", "", "/nonexistent/job.ras"}, 2, RasterPage(8, 8),
                "ERROR: Unable to open raster file - /nonexistent/job.ras"},
    RefusedCase{"no_ppd", {"1", "u", "t", "1", "", "@"}, 0, RasterPage(8, 8),
                "ERROR: Unable to open the printer's PPD file"},
    RefusedCase{"unknown_model", {"1", "u", "t", "1", "", "@"}, -1, RasterPage(8, 8),
                "ERROR: Unknown printer model 77 in the PPD file"},
    RefusedCase{"eight_bits", {"1", "u", "t", "1", "", "@"}, 2, Page(8, CUPS_CSPACE_K),
                "ERROR: Page 1 has 8 bits per pixel; the printer prints 1-bit black and white"},
    // One bit per pixel but eight per colour: the colour depth is what is wrong.
    RefusedCase{"eight_bits_per_colour", {"1", "u", "t", "1", "", "@"}, 2, Page(1, CUPS_CSPACE_K, 16, 8),
                "ERROR: Page 1 has 8 bits per colour; the printer prints 1-bit black and white"},
    RefusedCase{"white_space", {"1", "u", "t", "1", "", "@"}, 2, Page(1, CUPS_CSPACE_W),
                "ERROR: Page 1 is in colour space 0; the printer prints black (colour space 3)"},
    RefusedCase{"rgb", {"1", "u", "t", "1", "", "@"}, 2, Page(24, CUPS_CSPACE_RGB),
                "ERROR: Page 1 has 24 bits per pixel; the printer prints 1-bit black and white"},
    RefusedCase{"too_many_copies", {"1", "u", "t", "1", "", "@"}, 2, RasterPage(8, 8, 10000),
                "ERROR: Page 1 asks for 10000 copies, at most 9999"},
    RefusedCase{"too_wide", {"1", "u", "t", "1", "", "@"}, 2, Page(1, CUPS_CSPACE_K, 40000),
                "ERROR: Page 1 is too large: 40000 x 8 dots, at most 32767 each"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RasterFilter, NoPagesIsAnError)
{
    const std::string path = dir.file("empty.ras");
    WriteRaster(path, {});
    const FilterRun run = RunFilter(Args("", path), PPDPath(2));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err, "ERROR:"), std::vector<std::string>{"ERROR: No pages found!"});
    EXPECT_TRUE(run.out.empty());

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // filter runs. Data that is not raster must give a different message from a raster file that
    // merely has no pages.
    std::ofstream(dir.file("junk.ras")) << "this is not raster data";
    const FilterRun junk = RunFilter(Args("", dir.file("junk.ras")), PPDPath(2));
    EXPECT_EQ(junk.status, 1);
    EXPECT_EQ(Lines(junk.err, "ERROR:"), std::vector<std::string>{"ERROR: Unable to read raster data"});
}

// A cancel that arrives between pages stops the job before the next page;
// the labels already sent stay whole.
TEST_F(RasterFilter, CancelBetweenPagesIsKept)
{
    RasterPage page(64, 100);
    page.Draw(6);
    const std::string one = Raster({page});
    std::ifstream in(one, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The sync word stands once at the start of a raster stream, so it is split off here and the
    // second page can be sent later without it.
    const std::string header = bytes.substr(0, 4);     // sync word
    const std::string pageBytes = bytes.substr(4);     // one header and its rows

    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        // If the child kept this write end, the filter would hold its own input open and never see
        // its end.
        close(input[1]);
        close(output[0]);
        setenv("PPD", PPDPath(2).c_str(), 1);
        execl(FilterPath().c_str(), "rastertokvxtrv", "1", "u", "t", "1", "", static_cast<char*>(nullptr));
        // Reached only if the exec fails. _exit leaves at once, so the child does not run on as a
        // second copy of the test or remove the temporary directory.
        _exit(127);
    }
    close(input[0]);
    // Without this close the parent would itself keep the output open, and the final drain would
    // never reach end of file.
    close(output[1]);
    const std::string first = header + pageBytes;
    ASSERT_EQ(write(input[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));

    // Wait for the first label's form feed, then cancel while the filter waits for more.
    std::vector<UInt8> out;
    UInt8 buffer[4096];
    KVXTRVStreamDecoder decoder(kKVXTRVProductM2);
    // The output is decoded as it arrives, because a read can end anywhere within a label. The
    // loop stops at the first whole label; if the filter exits before that, read returns 0 and the
    // test fails instead of hanging.
    while (true) {
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        out.insert(out.end(), buffer, buffer + n);
        ASSERT_TRUE(decoder.Feed(buffer, static_cast<std::size_t>(n)));
        if (!decoder.TakeLabels().empty())
            break;
    }
    // The pause lets the filter go back to waiting for input. The one after the signal lets the
    // cancel be noticed before the second page is there to be read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(input[1], pageBytes.data(), pageBytes.size());
    close(input[1]);
    const int status = drainAndReap(output[0], pid, out);
    // A normal exit is required: the filter has to handle SIGTERM itself, not be killed by it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM2, out.data(), out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // A complete second page was offered after the signal, so a count of one shows that the cancel
    // was remembered.
    EXPECT_EQ(decoded.labels.size(), 1u);
    EXPECT_FALSE(decoded.unfinishedLabel);
}

// A cancel that arrives while the output pipe is full (the backend reads
// slowly) ends the job as a cancel: whole labels only, no error, status 0.
TEST_F(RasterFilter, CancelWhileTheOutputIsBlockedIsACancel)
{
    // The largest number of copies the filter accepts keeps it writing long after the pipe is
    // full.
    RasterPage page(40, 200, 9999);
    page.Draw(8);
    const std::string raster = Raster({page});
    // Messages go to a file because nobody reads while the test waits: a second pipe could fill up
    // and block the filter on its messages instead of its output.
    const std::string errPath = dir.file("err.txt");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(output[1], 1);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(output[0]);
        setenv("PPD", PPDPath(2).c_str(), 1);
        execl(FilterPath().c_str(), "rastertokvxtrv", "1", "u", "t", "1", "", raster.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    // Nothing is read until the filter has filled the pipe and waits in a write.
    const int capacity = fcntl(output[0], F_GETPIPE_SZ);
    int queued = 0;
    // The pipe counts as full when less than 4096 bytes are free, since a writer can already block
    // with a little room left. With a capacity of 65536 that means 61440 bytes queued. The wait is
    // bounded at 2000 steps of 10 ms, about 20 seconds.
    for (int i = 0; i < 2000 && queued < capacity - 4096; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ioctl(output[0], FIONREAD, &queued);
    }
    ASSERT_GE(queued, capacity - 4096) << "the filter never filled its output";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    // Still not read for a while, so the signal finds the write waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<UInt8> out;
    // Draining at last frees the blocked write, so the filter can complete the label it was
    // sending and exit.
    const int status = drainAndReap(output[0], pid, out);
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_TRUE(Lines(err, "ERROR:").empty()) << err;
    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM2, out.data(), out.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_FALSE(decoded.unfinishedLabel);
    EXPECT_GE(decoded.labels.size(), 1u);
    // Fewer labels than copies proves that the job was cut short and did not simply run to its
    // end.
    EXPECT_LT(decoded.labels.size(), 9999u);
}

// Every raster fixture, the fuzzer's finds among them, ends with 0 or 1 and
// leaves only whole labels on the output.
TEST(RasterFixtures, EveryFixtureEndsCleanly)
{
    // The count guards against a directory that has lost its fixtures, where the loop would check
    // nothing and still pass.
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(std::string(TRV_FIXTURES_DIR) + "/raster")) {
        if (f.path().extension() != ".ras")
            continue;
        ++files;
        const FilterRun run = RunFilter(Args("", f.path().string()), PPDPath(2));
        EXPECT_TRUE(run.status == 0 || run.status == 1) << f.path() << " ended with " << run.status;
        EXPECT_EQ(run.err.back(), '\n') << f.path();
        // The output is decoded even when the filter refused the file, since whatever it sent
        // before the error must also be whole labels.
        KVXTRVDecodeResult decoded = KVXTRVDecodeStream(kKVXTRVProductM2, run.out.data(), run.out.size());
        EXPECT_TRUE(decoded.ok) << f.path() << ": " << decoded.error;
        EXPECT_FALSE(decoded.unfinishedLabel) << f.path();
    }
    EXPECT_GE(files, 5);
}

TEST(PPDs, InstalledBesideTheFilterPassCupstestppd)
{
    // Installed as a package would be, under a root of the test's own:
    // cupstestppd then finds the filter where the PPDs name it.
    TempDir root;
    const std::string install = "DESTDIR=" + root.path() + " cmake --install " TRV_BINARY_DIR
                                " --prefix /usr > /dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    ASSERT_TRUE(std::filesystem::exists(root.path() + "/usr/lib/cups/filter/rastertokvxtrv"));
    const bool asRoot = ::geteuid() == 0;
    for (int m = 1; m <= 5; ++m) {
        const std::string ppd = root.path() + "/usr/share/cups/model/tavrel/TRVM" + std::to_string(m) + ".ppd";
        ASSERT_TRUE(std::filesystem::exists(ppd)) << ppd;
        // With -R the program looks for the files a PPD names below the test's root and not in the
        // system's own directories. Its standard error is joined to the output because popen
        // captures only standard output.
        const std::string command = "cupstestppd -R " + root.path() + " " + ppd + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char text[512];
        std::string output, failures;
        while (std::fgets(text, sizeof text, p)) {
            output += text;
            // Only an install made by root passes the filter's ownership
            // check; for anyone else the filter found where the PPD names it
            // (reported as bad permissions, not as missing) is what counts.
            const std::string line = text;
            if (line.find("**FAIL**") != std::string::npos
                && (asRoot || line.find("Bad permissions on cupsFilter file") == std::string::npos))
                failures += line;
        }
        const int status = pclose(p);
        EXPECT_EQ(failures, "") << ppd << "\n" << output;
        // Without root, exit code 4 is accepted as well, because the ownership complaint filtered
        // out above still makes the program report a failed PPD. Other codes fail the test for
        // every user.
        EXPECT_TRUE(status == 0 || (!asRoot && WIFEXITED(status) && WEXITSTATUS(status) == 4)) << ppd << "\n" << output;
    }
}

TEST(PPDs, CarryTheModelTable)
{
    for (const KVXTRVModel& m : KVXTRVAllModels()) {
        // The fifth character of the short name is taken as the model's digit: '2' - '0' gives 2,
        // the number PPDPath expects.
        std::ifstream in(PPDPath(m.shortName[4] - '0'));
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The newline in the pattern ends the number, so a longer number that merely begins with
        // the same digits does not match. A PPD that could not be opened gives an empty text and
        // fails here too.
        EXPECT_NE(text.find("*cupsModelNumber: " + std::to_string(m.productID) + "\n"), std::string::npos);
        EXPECT_NE(text.find("*NickName: \"KVX TRV"), std::string::npos);
        EXPECT_NE(text.find("*DefaultResolution: " + std::to_string(m.dotsPerInch) + "dpi\n"), std::string::npos);
        EXPECT_NE(text.find("*DefaultDensity: HighQuality\n"), std::string::npos);
        EXPECT_NE(text.find("*DefaultFineMode: FinePrint\n"), std::string::npos);
    }
}

} // namespace
