/*
 * Checks on reading and writing BMP files through LoadDIBitmap and SaveDIBitmap. For reading,
 * makeBMP builds a well-formed one-bit file in memory, a test damages or adjusts its bytes, and
 * the fixture writes it to a folder of its own and loads it back. The loader returns dots and
 * header as two separate heap buffers, plus a reason when it fails, and Loaded frees both. For
 * writing, the saved bytes are read back raw as well as through the loader, so that a mistake
 * shared by both sides still shows.
 */
#include "BMPFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// BMP numbers are stored low byte first: 0x4D42 becomes 0x42, 0x4D, the letters "BM".
void put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A well-formed 1-bit BMP: width x height dots, the given two colours
// (red of each; green and blue follow red), padded rows filled with pattern.
Bytes makeBMP(int width, int height, unsigned char colour0, unsigned char colour1, unsigned char pattern = 0xA5)
{
    // Rows are padded to whole 32-bit words: 9 dots take (9 + 31) / 32 * 4 = 4 bytes.
    const uint32_t rowBytes = (uint32_t(width) + 31) / 32 * 4;
    // A negative height marks rows stored from the top down; the amount of data depends on its
    // size alone.
    const uint32_t dataSize = rowBytes * uint32_t(std::abs(height));
    // 62 = 14 bytes of file header + 40 of info header + two colours of 4 bytes. Fields not set
    // below stay 0, among them the compression at 30 and the number of colours used at 46.
    Bytes b(62 + dataSize, 0);
    put16(b, 0, 0x4D42);
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, 62);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, 1);
    put32(b, 34, dataSize);
    // Each colour is blue, green, red and a reserved byte, which stays 0.
    for (int c = 0; c < 3; ++c) {
        b[54 + c] = colour0;
        b[58 + c] = colour1;
    }
    for (uint32_t i = 0; i < dataSize; ++i)
        b[62 + i] = pattern;
    return b;
}

class BMPFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("trv-bmp-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const Bytes& bytes, const std::string& name = "in.bmp")
    {
        const fs::path path = dir / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Both buffers are released with std::free, so the loader has to allocate them with malloc or
    // its kin, each on its own.
    struct Loaded {
        std::unique_ptr<unsigned char, decltype(&std::free)> data{ nullptr, &std::free };
        std::unique_ptr<BITMAPINFO, decltype(&std::free)> info{ nullptr, &std::free };
        std::string error;
    };

    static Loaded load(const std::string& path)
    {
        Loaded loaded;
        // Neither start value is a valid result. A loader that returned without setting info would
        // leave address 1 to be freed, and one that forgot the reason would leave "unset", which
        // no test accepts.
        BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(1);
        const char* error = "unset";
        loaded.data.reset(LoadDIBitmap(path.c_str(), &info, &error));
        loaded.info.reset(info);
        // Success is reported as a null reason, kept here as an empty string.
        loaded.error = error ? error : "";
        return loaded;
    }

    fs::path dir;
};

TEST_F(BMPFile, ReadsPaddedRowsAndKeepsAWhiteFirstPalette)
{
    // 9 dots wide: each stored row takes 4 bytes, not 2.
    Bytes file = makeBMP(9, 3, 0xFF, 0x00);
    // Marks the first byte of each row, at 62, 66 and 70, with 0x10, 0x20 and 0x30; the other
    // three keep the pattern 0xA5.
    for (int row = 0; row < 3; ++row)
        file[62 + 4 * row] = uint8_t(0x10 * (row + 1));
    Loaded loaded = load(write(file));
    ASSERT_TRUE(loaded.data) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.info->bmiHeader.biWidth, 9);
    EXPECT_EQ(loaded.info->bmiHeader.biHeight, 3);
    for (int row = 0; row < 3; ++row) {
        // Rows come back in file order, with their padding: row 1 starts at byte 4, not 2.
        EXPECT_EQ(loaded.data.get()[4 * row], 0x10 * (row + 1));
        EXPECT_EQ(loaded.data.get()[4 * row + 1], 0xA5);
    }
    EXPECT_EQ(loaded.info->bmiColors[0].rgbRed, 0xFF);
    EXPECT_EQ(loaded.info->bmiColors[1].rgbRed, 0x00);
}

TEST_F(BMPFile, ABlackFirstPaletteIsSwappedAndTheDotsInverted)
{
    // Two rows of 4 bytes, top down. Swapping the colours alone would turn the picture negative,
    // so each byte is inverted with them, 0x0F to 0xF0, padding included.
    Loaded loaded = load(write(makeBMP(16, -2, 0x00, 0xFF, 0x0F)));
    ASSERT_TRUE(loaded.data) << loaded.error;
    EXPECT_EQ(loaded.info->bmiColors[0].rgbRed, 0xFF);
    EXPECT_EQ(loaded.info->bmiColors[0].rgbBlue, 0xFF);
    EXPECT_EQ(loaded.info->bmiColors[1].rgbRed, 0x00);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.data.get()[i], 0xF0) << i;
}

TEST_F(BMPFile, MalformedFilesFailWithTheirReason)
{
    const std::string header = "Error reading the BMP header";
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string error;
    };
    // The intact file is 9 x 4 dots: 62 + 4 * 4 = 78 bytes. An offset of 58 leaves room for one
    // colour, 54 + 1028 for 257. 54 + 1024 is a full table of 256, but the file ends inside it, so
    // that is a header error and not a missing row. The huge image would need 4096 * 32767 bytes,
    // about 134 million, and must still end in a plain error.
    const std::vector<Case> cases = {
        { "empty file", [](Bytes& b) { b.clear(); }, "Not a BMP file" },
        { "shorter than the file header", [](Bytes& b) { b.resize(10); }, "Not a BMP file" },
        { "wrong type", [](Bytes& b) { b[0] = 'P'; }, "Not a BMP file" },
        { "info header cut short", [](Bytes& b) { b.resize(40); }, header },
        { "colour table cut short", [](Bytes& b) { b.resize(58); }, header },
        { "8 bits per pixel", [](Bytes& b) { put16(b, 28, 8); }, header },
        { "24 bits per pixel", [](Bytes& b) { put16(b, 28, 24); }, header },
        { "compressed", [](Bytes& b) { put32(b, 30, BI_RLE8); }, header },
        { "larger info header", [](Bytes& b) { put32(b, 14, 108); }, header },
        { "zero width", [](Bytes& b) { put32(b, 18, 0); }, header },
        { "negative width", [](Bytes& b) { put32(b, 18, uint32_t(-5)); }, header },
        { "zero height", [](Bytes& b) { put32(b, 22, 0); }, header },
        { "width over 32767", [](Bytes& b) { put32(b, 18, 32768); }, header },
        { "height of INT32_MIN", [](Bytes& b) { put32(b, 22, 0x80000000u); }, header },
        { "data before the headers end", [](Bytes& b) { put32(b, 10, 50); }, header },
        { "no room for two colours", [](Bytes& b) { put32(b, 10, 58); }, header },
        { "colour table over 256 entries", [](Bytes& b) { put32(b, 10, 54 + 1028); }, header },
        { "more than two colours", [](Bytes& b) { put32(b, 46, 3); }, header },
        { "image size smaller than the rows", [](Bytes& b) { put32(b, 34, 4); }, header },
        { "rows cut short", [](Bytes& b) { b.pop_back(); }, "End of file error" },
        { "unpadded rows", [](Bytes& b) { b.resize(62 + 2 * 4); }, "End of file error" },
        { "huge height, tiny file", [](Bytes& b) { put32(b, 18, 32767); put32(b, 22, 32767); put32(b, 34, 0); },
          "End of file error" },
        { "data offset past the end", [](Bytes& b) { put32(b, 10, 54 + 1024); }, header },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so no damage carries over to the next.
        Bytes file = makeBMP(9, 4, 0xFF, 0x00);
        c.damage(file);
        Loaded loaded = load(write(file));
        // After a failure neither buffer may be handed out, not even a header that was read before
        // the rows fell short.
        EXPECT_EQ(loaded.data, nullptr);
        EXPECT_EQ(loaded.info, nullptr);
        EXPECT_EQ(loaded.error, c.error);
    }

    Loaded missing = load((dir / "absent.bmp").string());
    EXPECT_EQ(missing.error, "Could not open file");
    // On Linux fopen can open a folder for reading and only the read fails, yet the reason has to
    // be the one for opening.
    Loaded folder = load(dir.string());
    EXPECT_EQ(folder.error, "Could not open file");
}

TEST_F(BMPFile, EveryKeptFixtureLoadsOrFailsWithAReason)
{
    // The loader's full set of reasons as far as this test accepts them; "unset" is not among
    // them.
    const std::vector<std::string> reasons = {
        "Could not open file", "Not a BMP file", "Out of memory", "Error reading the BMP header", "End of file error",
    };
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TRV_FIXTURES_DIR) / "bmp")) {
        if (entry.path().filename() == "README.md")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        Loaded loaded = load(entry.path().string());
        if (loaded.data)
            EXPECT_EQ(loaded.error, "");
        else
            EXPECT_NE(std::find(reasons.begin(), reasons.end(), loaded.error), reasons.end()) << loaded.error;
    }
    // Without this, an empty fixture folder would pass unnoticed.
    EXPECT_GT(count, 0);
}

TEST_F(BMPFile, SavesAOneBitImageWithATwoColourTableAndReadsItBack)
{
    BITMAPINFO info{};
    // The image size is left at 0, which is allowed for uncompressed data, so the saver has to
    // work out the 8 bytes from 10 x 2 dots.
    info.bmiHeader = BITMAPINFOHEADER{ 40, 10, 2, 1, 1, BI_RGB, 0, 2835, 2835, 0, 0 };
    info.bmiColors[0] = RGBQUAD{ 255, 255, 255, 0 };
    const unsigned char bits[8] = { 0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0 };
    const std::string path = (dir / "out.bmp").string();
    ASSERT_EQ(SaveDIBitmap(path.c_str(), &info, bits), 0);

    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    // Headers and two colours, then two rows of 4 bytes. The total of 70 also stands in the size
    // field at byte 2.
    ASSERT_EQ(file.size(), 62u + 8u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[2], 70);
    EXPECT_EQ(file[10], 62); // data offset: 14 + 40 + two colours
    EXPECT_EQ(file[54], 255);
    EXPECT_EQ(file[58], 0);

    Loaded loaded = load(path);
    ASSERT_TRUE(loaded.data) << loaded.error;
    // The first colour is white, so the loader leaves the dots as they were saved and they can be
    // compared directly.
    EXPECT_EQ(std::memcmp(loaded.data.get(), bits, 8), 0);
    EXPECT_EQ(loaded.info->bmiHeader.biWidth, 10);
    EXPECT_EQ(loaded.info->bmiHeader.biXPelsPerMeter, 2835);
}

TEST_F(BMPFile, InfoSizeFollowsCompressionAndColourCount)
{
    struct Case {
        uint16_t bitCount;
        uint32_t compression;
        uint32_t coloursUsed;
        uint32_t offset;
    };
    // The offset is 54 plus the colour table. Eight bits without a count mean 256 colours, 1024
    // bytes; a count of 3 means 12 bytes, hence 66. BI_BITFIELDS adds three 4-byte masks, also 66,
    // and two colours on top make 74. 24 bits need no table.
    const Case cases[] = {
        { 1, BI_RGB, 0, 62 },       { 8, BI_RGB, 0, 54 + 1024 }, { 24, BI_RGB, 0, 54 },
        { 8, BI_RLE8, 0, 54 + 1024 }, { 16, BI_BITFIELDS, 0, 66 }, { 16, BI_BITFIELDS, 2, 74 },
        { 4, BI_RGB, 3, 66 },       { 1, 4, 0, 54 },
    };
    // More than any case needs: at 2 x 2 dots the largest, 24 bits, takes two rows of 8 bytes.
    const std::vector<unsigned char> bits(64, 0);
    const std::string path = (dir / "out.bmp").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, compression " << c.compression);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{ 40, 2, 2, 1, c.bitCount, c.compression, 0, 0, 0, c.coloursUsed, 0 };
        ASSERT_EQ(SaveDIBitmap(path.c_str(), &info, bits.data()), 0);
        FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        // Byte 10 of the file header holds the offset of the dots.
        std::fseek(fp, 10, SEEK_SET);
        EXPECT_EQ(read_dword(fp), c.offset);
        std::fclose(fp);
    }
}

TEST_F(BMPFile, AFailedSaveKeepsTheEarlierFile)
{
    // One row of 4 bytes after the 62 of headers and colours: the 66 bytes looked for below.
    const std::string path = write(makeBMP(8, 1, 0xFF, 0x00), "kept.bmp");
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{ 40, 8, 1, 1, 8, BI_RGB, 0, 0, 0, 300, 0 }; // 300 colours: no room
    const unsigned char bits[4] = {};
    EXPECT_EQ(SaveDIBitmap(path.c_str(), &info, bits), -1);
    EXPECT_EQ(fs::file_size(path), 66u);
    EXPECT_EQ(SaveDIBitmap((dir / "no" / "such" / "dir.bmp").string().c_str(), &info, bits), -1);
    // Only kept.bmp may remain, so a failed save must not leave a partial or temporary file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

} // namespace
