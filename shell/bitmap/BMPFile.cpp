// BMP reading and writing. Every size in a file is checked against the file
// before anything is allocated: BMP files come from outside.
#include "BMPFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const errors[] = {
    "Could not open file",
    "Not a BMP file",
    "Out of memory",
    "Error reading the BMP header",
    "End of file error",
};
// Indexes into errors, so both lists must keep the same order.
enum { kCouldNotOpen, kNotABMP, kOutOfMemory, kHeaderError, kEndOfFile };

struct FileCloser {
    void operator()(FILE* fp) const { std::fclose(fp); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct Freer {
    void operator()(void* block) const { std::free(block); }
};

// Reads field by field, so padding in the struct does not matter. The end-of-file and error flags
// stick, so one test after the last field covers them all.
bool readFileHeader(FILE* fp, BITMAPFILEHEADER& header)
{
    header.bfType = read_word(fp);
    header.bfSize = read_dword(fp);
    header.bfReserved1 = read_word(fp);
    header.bfReserved2 = read_word(fp);
    header.bfOffBits = read_dword(fp);
    return !std::feof(fp) && !std::ferror(fp);
}

bool readInfoHeader(FILE* fp, BITMAPINFOHEADER& header)
{
    header.biSize = read_dword(fp);
    header.biWidth = read_long(fp);
    header.biHeight = read_long(fp);
    header.biPlanes = read_word(fp);
    header.biBitCount = read_word(fp);
    header.biCompression = read_dword(fp);
    header.biSizeImage = read_dword(fp);
    header.biXPelsPerMeter = read_long(fp);
    header.biYPelsPerMeter = read_long(fp);
    header.biClrUsed = read_dword(fp);
    header.biClrImportant = read_dword(fp);
    return !std::feof(fp) && !std::ferror(fp);
}

// What this reader takes: an uncompressed 1-bit image of at most 32767 dots
// each way, with a 40-byte header and a colour table that holds its colours
// and fits the info block.
bool acceptable(const BITMAPINFOHEADER& header, uint32_t colourTableBytes)
{
    if (header.biSize != kBMPInfoHeaderSize || header.biBitCount != 1 || header.biCompression != BI_RGB)
        return false;
    if (header.biWidth < 1 || header.biWidth > kBitMapMaxDots)
        return false;
    // A negative height means rows stored from the top down. Bounding it here also makes the
    // negation in LoadDIBitmap unable to overflow.
    if (header.biHeight == 0 || header.biHeight < -kBitMapMaxDots || header.biHeight > kBitMapMaxDots)
        return false;
    if (header.biClrUsed > 2)
        return false;
    // A count of 0 stands for the full two colours, so the table needs 8 bytes; a count of 1 needs
    // 4. The upper bound keeps the later read inside bmiColors.
    const uint32_t colours = header.biClrUsed ? header.biClrUsed : 2;
    return colourTableBytes >= colours * sizeof(RGBQUAD)
        && colourTableBytes <= sizeof(BITMAPINFO::bmiColors);
}

// Copies the bit pattern, so 0xFFFFFFFF becomes -1.
int32_t longFrom(uint32_t bits)
{
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Rows are padded to whole 4-byte units: 33 dots at 1 bit give (33 + 31) / 32 * 4 = 8 bytes. A
// width of zero or less gives 0, and the 64-bit product cannot overflow.
uint32_t BMPRowBytes(int32_t width, uint16_t bitsPerPixel)
{
    const uint64_t bits = uint64_t(width > 0 ? width : 0) * bitsPerPixel;
    return uint32_t((bits + 31) / 32 * 4);
}

// On success the caller owns the returned bits and, if asked for, *info; both come from malloc or
// calloc and are released with free. On failure the result and *info are null and *errorText
// points to a constant text.
unsigned char* LoadDIBitmap(const char* path, BITMAPINFO** info, const char** errorText)
{
    const char* ignored = nullptr;
    if (!errorText)
        errorText = &ignored;
    *errorText = nullptr;
    if (info)
        *info = nullptr;
    auto fail = [&](int error) -> unsigned char* {
        *errorText = errors[error];
        return nullptr;
    };

    File fp(path ? std::fopen(path, "rb") : nullptr);
    if (!fp)
        return fail(kCouldNotOpen);
    // Only a regular file has a size that the data can be checked against.
    struct stat status;
    if (fstat(fileno(fp.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return fail(kCouldNotOpen);
    const uint64_t fileSize = uint64_t(status.st_size);

    BITMAPFILEHEADER fileHeader;
    if (!readFileHeader(fp.get(), fileHeader) || fileHeader.bfType != kBMPFileType)
        return fail(kNotABMP);

    // Zeroed, because a table with one colour leaves the second entry unread.
    std::unique_ptr<BITMAPINFO, Freer> block(static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFO))));
    if (!block)
        return fail(kOutOfMemory);
    BITMAPINFOHEADER& header = block->bmiHeader;
    const uint32_t headersSize = kBMPFileHeaderSize + kBMPInfoHeaderSize;
    // The offset must be tested before the subtraction below, which would wrap around for a
    // smaller value.
    if (!readInfoHeader(fp.get(), header) || fileHeader.bfOffBits < headersSize)
        return fail(kHeaderError);
    const uint32_t colourTableBytes = fileHeader.bfOffBits - headersSize;
    if (!acceptable(header, colourTableBytes))
        return fail(kHeaderError);
    // Reads everything between the headers and the pixels, so the file then stands at bfOffBits
    // and no seek is needed. With an offset of 62 that is 62 - 54 = 8 bytes, two colours.
    if (std::fread(block->bmiColors, 1, colourTableBytes, fp.get()) != colourTableBytes)
        return fail(kHeaderError);

    const uint32_t rowBytes = BMPRowBytes(header.biWidth, 1);
    const uint32_t rows = uint32_t(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    const size_t dataSize = size_t(rowBytes) * rows;
    // Zero is allowed for an uncompressed image. A larger value is accepted too, but only the
    // computed size is read.
    if (header.biSizeImage != 0 && header.biSizeImage < dataSize)
        return fail(kHeaderError);
    // Tested before the allocation, so a short file with large dimensions costs no memory.
    if (uint64_t(fileHeader.bfOffBits) + dataSize > fileSize)
        return fail(kEndOfFile);

    std::unique_ptr<unsigned char, Freer> data(static_cast<unsigned char*>(std::malloc(dataSize)));
    if (!data)
        return fail(kOutOfMemory);
    if (std::fread(data.get(), 1, dataSize, fp.get()) != dataSize)
        return fail(kEndOfFile);

    // A black first colour: swap the palette and the bits, so that a set bit
    // is black as in a BitMap.
    if (block->bmiColors[0].rgbRed == 0) {
        block->bmiColors[0] = RGBQUAD{ 255, 255, 255, 0 };
        block->bmiColors[1] = RGBQUAD{ 0, 0, 0, 0 };
        // Inverts each byte whole, so the padding at the end of a row is flipped as well.
        for (size_t i = 0; i < dataSize; ++i)
            data.get()[i] = static_cast<unsigned char>(~data.get()[i]);
    }

    // Without an info pointer the block is freed on return.
    if (info)
        *info = block.release();
    return data.release();
}

namespace {

// Bytes of the info block that go into the file: the header, then masks
// and colours as the compression and the colour count call for.
uint64_t infoSizeFor(const BITMAPINFOHEADER& header)
{
    const uint64_t colours = header.biClrUsed;
    if (header.biCompression > BI_BITFIELDS)
        return kBMPInfoHeaderSize;
    // The 12 bytes are three 32-bit colour masks, which stand before the colours.
    if (header.biCompression == BI_BITFIELDS)
        return kBMPInfoHeaderSize + 12 + 4 * colours;
    if (colours == 0) {
        // Without a colour count, depths above 8 bits have no table; lower ones have a full one,
        // so 1 bit gives 40 + 4 * 2 = 48 bytes.
        if (header.biBitCount > 8)
            return kBMPInfoHeaderSize;
        return kBMPInfoHeaderSize + 4 * (uint64_t(1) << header.biBitCount);
    }
    return kBMPInfoHeaderSize + 4 * colours;
}

bool writeHeaders(FILE* fp, const BITMAPINFO& info, uint32_t infoSize, uint32_t dataSize)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    write_word(fp, kBMPFileType);
    // For a 33 by 10 image at 1 bit with no colour count: 14 + 48 + 80 = 142 bytes in the file,
    // with the pixels starting at 62.
    write_dword(fp, kBMPFileHeaderSize + infoSize + dataSize);
    write_word(fp, 0);
    write_word(fp, 0);
    write_dword(fp, kBMPFileHeaderSize + infoSize);
    write_dword(fp, h.biSize);
    write_long(fp, h.biWidth);
    write_long(fp, h.biHeight);
    write_word(fp, h.biPlanes);
    write_word(fp, h.biBitCount);
    write_dword(fp, h.biCompression);
    write_dword(fp, h.biSizeImage);
    write_long(fp, h.biXPelsPerMeter);
    write_long(fp, h.biYPelsPerMeter);
    write_dword(fp, h.biClrUsed);
    write_dword(fp, h.biClrImportant);
    const size_t rest = infoSize - kBMPInfoHeaderSize;
    // The results of the single writes are ignored above because the stream's error flag keeps any
    // failure.
    return !std::ferror(fp) && std::fwrite(info.bmiColors, 1, rest, fp) == rest;
}

} // namespace

// Answers 0 when the file is in place and -1 on any failure.
int SaveDIBitmap(const char* path, BITMAPINFO* info, const void* bits)
{
    if (!path || !info || !bits)
        return -1;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biBitCount > 32)
        return -1;
    // Widened before the negation, so the lowest 32-bit height does not overflow.
    const uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    // A size given in the header wins over the computed one, so bits must hold at least that many
    // bytes.
    const uint64_t dataSize = header.biSizeImage ? header.biSizeImage
                                                 : uint64_t(BMPRowBytes(header.biWidth, header.biBitCount)) * rows;
    const uint64_t infoSize = infoSizeFor(header);
    // The rest of the header comes from the info block: it must hold it.
    if (infoSize > sizeof(BITMAPINFO) || kBMPFileHeaderSize + infoSize + dataSize > UINT32_MAX)
        return -1;

    // Write beside the target and rename over it, so a failed save leaves
    // any earlier file whole.
    std::string temporary = std::string(path) + ".XXXXXX";
    // mkstemp fills in the X's in place, so the string then holds the real name. Being in the
    // target's folder keeps the file on one file system, as rename needs.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return -1;
    // mkstemp creates the file readable by its owner alone.
    fchmod(fd, 0644);
    File fp(fdopen(fd, "wb"));
    if (!fp) {
        // A failed fdopen leaves the descriptor open.
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    bool written = writeHeaders(fp.get(), *info, uint32_t(infoSize), uint32_t(dataSize))
        && std::fwrite(bits, 1, size_t(dataSize), fp.get()) == dataSize;
    // Each call stands left of the &&, so it runs even after an earlier failure and the file is
    // closed in every case. Syncing before the rename puts the content on disk before it takes
    // over the name.
    written = std::fflush(fp.get()) == 0 && written;
    written = fsync(fileno(fp.get())) == 0 && written;
    // Released first, so that File does not close the stream a second time.
    written = std::fclose(fp.release()) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

// Low byte first: 42 4D gives 0x4D42. A failed read gives 0, just like a real zero, so callers
// must test the stream's flags.
uint16_t read_word(FILE* fp)
{
    const int low = std::getc(fp);
    const int high = std::getc(fp);
    if (low == EOF || high == EOF)
        return 0;
    return uint16_t(low | (high << 8));
}

uint32_t read_dword(FILE* fp)
{
    // Two separate statements fix the order of the reads; inside one expression it would be
    // unspecified.
    const uint32_t low = read_word(fp);
    const uint32_t high = read_word(fp);
    return low | (high << 16);
}

int32_t read_long(FILE* fp)
{
    return longFrom(read_dword(fp));
}

// The result covers only the high byte; a failure on the low one shows in ferror.
int write_word(FILE* fp, uint16_t value)
{
    std::putc(value & 0xFF, fp);
    return std::putc((value >> 8) & 0xFF, fp);
}

int write_dword(FILE* fp, uint32_t value)
{
    write_word(fp, uint16_t(value & 0xFFFF));
    return write_word(fp, uint16_t(value >> 16));
}

// Writes the bits unchanged, so -1 becomes four FF bytes and read_long gets it back.
int write_long(FILE* fp, int32_t value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return write_dword(fp, bits);
}
