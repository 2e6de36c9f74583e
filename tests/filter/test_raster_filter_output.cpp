// The filter's exact output on a spread of pages: every byte of the stream
// and every message line, held as checksums of the output the filter has
// always written. A faster page path must not move a single byte.
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>

namespace {

// Each fill is a pure function of the recipe and the seed. The checksums below depend on them, so
// any change to a pattern changes the expected values of the cases that use it.
enum class Fill { Noise, Text, Blank, Black, Stripes };

struct PageRecipe {
    unsigned width, height, copies;
    Fill fill;
    // M3ShortPages stops after 40 of 100 rows, 29 of 31 and 0 of 50, so a page with no rows at all
    // must also end with status 0.
    unsigned rowsWritten = ~0u;  // fewer: the page ends early
    unsigned padding = 0;        // bytes per line beyond the dots, filled too
};

struct OutputCase {
    const char* name;
    int model;
    cups_mode_t mode;
    std::vector<PageRecipe> pages;
    const char* options;
    const char* outHash;  // of the stream on standard output
    const char* errHash;  // of the message lines
};

// A 64-bit FNV-1a hash: each byte is XORed in before the multiplication, whose overflow is meant
// to wrap. The result is padded to 16 hex digits, so leading zeros are kept and the text always
// matches the length of the stored ones.
std::string Fnv1a(const void* data, std::size_t size)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

RasterPage MakePage(const PageRecipe& recipe, unsigned seed)
{
    RasterPage page(recipe.width, recipe.height, recipe.copies);
    // The padding lengthens the stored row but not the width: 203 dots with 5 bytes of padding
    // make rows of 26 + 5 = 31 bytes.
    page.bytesPerLine = (recipe.width + 7) / 8 + recipe.padding;
    page.bits.assign(static_cast<std::size_t>(page.RowBytes()) * recipe.height, 0);
    page.rowsWritten = recipe.rowsWritten;
    // The C++ standard fixes the sequence of mt19937 for a given seed, so the pages are the same
    // with any library. The raw numbers are used because the standard's distributions carry no
    // such promise.
    std::mt19937 random(seed);
    const unsigned rowBytes = page.RowBytes();
    for (unsigned y = 0; y < recipe.height; ++y) {
        UInt8* row = page.bits.data() + static_cast<std::size_t>(y) * rowBytes;
        for (unsigned b = 0; b < rowBytes; ++b) {
            // One number is drawn for every byte, even where the fill ignores it. Drawing only
            // when needed would shift the sequence for later bytes and change the checksums.
            const unsigned r = static_cast<unsigned>(random());
            switch (recipe.fill) {
            case Fill::Noise:
                row[b] = static_cast<UInt8>(r);
                break;
            case Fill::Text:  // sparse marks in bands, blank rows between
                // In each 27 rows the last 9 are blank, starting with rows 18 to 26. ANDing three
                // random bytes leaves each bit set about one time in eight.
                row[b] = (y / 9) % 3 == 2 ? 0 : static_cast<UInt8>(r & (r >> 8) & (r >> 16));
                break;
            case Fill::Blank:
                row[b] = b >= (recipe.width + 7) / 8 ? static_cast<UInt8>(r) : 0;  // noise in the padding only
                break;
            case Fill::Black:
                row[b] = 0xFF;
                break;
            case Fill::Stripes:
                // No random numbers here. At y = 6 and b = 4, y / 4 + b is 5, so the byte is 0xF0
                // >> 1 = 0x78; at y = 0 and b = 11 the first test fails, but 407 divides by 11 and
                // the byte is 0xFF.
                row[b] = static_cast<UInt8>((y / 4 + b) % 5 == 0 ? 0xF0 >> (y % 5) : (b * 37 + y) % 11 == 0 ? 0xFF : 0);
                break;
            }
        }
    }
    return page;
}

// The test framework finds this by the argument's type, so it must stay in the same namespace as
// OutputCase. Without it a failing case would be shown as the raw bytes of the structure.
void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class RasterFilterOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(RasterFilterOutput, IsTheStreamAndMessagesItAlwaysWrote)
{
    const OutputCase& c = GetParam();
    TempDir dir;
    std::vector<RasterPage> pages;
    // Seeds count from 1 by position, so moving a page within a case changes its random dots and
    // with them the checksums.
    for (std::size_t i = 0; i < c.pages.size(); ++i)
        pages.push_back(MakePage(c.pages[i], static_cast<unsigned>(i + 1)));
    const std::string raster = dir.file("job.ras");
    WriteRaster(raster, pages, c.mode);
    const FilterRun run = RunFilter({"7", "user", "title", "1", c.options, raster}, PPDPath(c.model));
    EXPECT_EQ(run.status, 0) << run.err;
    // These are EXPECTs so that one run reports both checksums. The stream is hashed undecoded: a
    // different encoding of the same dots fails too.
    EXPECT_EQ(Fnv1a(run.out.data(), run.out.size()), c.outHash) << run.out.size() << " bytes";
    EXPECT_EQ(Fnv1a(run.err.data(), run.err.size()), c.errHash) << run.err;
}

constexpr cups_mode_t kPlain = CUPS_RASTER_WRITE;
constexpr cups_mode_t kCompressed = CUPS_RASTER_WRITE_COMPRESSED;

// One M1 case only: its reset costs three seconds.
INSTANTIATE_TEST_SUITE_P(Pages, RasterFilterOutput, testing::Values(
    OutputCase{"M1Text", 1, kPlain, {{500, 150, 1, Fill::Text}}, "", "79d797eb334396de", "41939814e48549f2"},
    OutputCase{"M2NoiseTwoCopies", 2, kPlain, {{333, 97, 2, Fill::Noise}}, "Density=LowQuality", "85f12a32a7a1978d", "b25248c32b020195"},
    OutputCase{"M2TallerThanTheHead", 2, kCompressed, {{120, 700, 1, Fill::Stripes}}, "", "8c36ac65e1b2eea2", "df09dd9ab06905b7"},
    OutputCase{"M3ShortPages", 3, kPlain,
               {{64, 100, 1, Fill::Noise, 40}, {71, 31, 1, Fill::Text, 29}, {90, 50, 1, Fill::Black, 0}}, "", "8a2924ff284635ab", "e300e17a4ccfcb71"},
    OutputCase{"M3PaddedLines", 3, kCompressed, {{203, 57, 1, Fill::Noise, ~0u, 5}, {100, 16, 1, Fill::Blank, ~0u, 3}},
               "noFinePrint", "55ba27f1d40f51b8", "b7f9c84e7a5c24c2"},
    OutputCase{"M4Labels", 4, kCompressed,
               {{1050, 338, 1, Fill::Text}, {1050, 338, 3, Fill::Stripes}, {1, 1, 1, Fill::Black}, {7, 9, 1, Fill::Noise}},
               "Density=MediumQuality", "736506dc10c5248b", "78fe0976dc095753"},
    OutputCase{"M5WideAndOdd", 5, kPlain, {{2401, 577, 1, Fill::Stripes}, {15, 600, 2, Fill::Noise, 333}}, "", "d1049f42d6e12f65", "e3538dee9d8c41fb"},
    OutputCase{"M5Blank", 5, kCompressed, {{800, 560, 1, Fill::Blank}, {17, 8, 1, Fill::Blank, ~0u, 1}}, "", "bc6861148f8ab49b", "3022984f63eadf31"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

} // namespace
