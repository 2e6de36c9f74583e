// Feeds arbitrary bytes to the BMP reader through an in-memory file.
#include "BMPFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("bmp-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    BITMAPINFO* info = nullptr;
    const char* error = nullptr;
    unsigned char* bits = LoadDIBitmap(path.c_str(), &info, &error);
    if (bits) {
        // Touch every byte the reader claims to have given us.
        const BITMAPINFOHEADER& h = info->bmiHeader;
        const size_t rows = size_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
        volatile unsigned sum = 0;
        for (size_t i = 0; i < BMPRowBytes(h.biWidth, 1) * rows; ++i)
            sum = sum + bits[i];
    } else if (!error) {
        std::abort();
    }
    std::free(bits);
    std::free(info);
    return 0;
}
