// Feeds arbitrary bytes to the raster filter as its raster file, for an M2
// queue; The filter must end with 0 or
// 1 and never crash, hang or allocate without bound.
#include "RasterToKVXTRV.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("PPD", TRV_FUZZ_PPD, 1);
    // Run with -close_fd_mask=3 to silence the filter's own output.
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("raster-fuzz", 0);
    static std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    char a0[] = "rastertokvxtrv", a1[] = "1", a2[] = "user", a3[] = "title", a4[] = "1", a5[] = "";
    char* argv[] = {a0, a1, a2, a3, a4, a5, path.data(), nullptr};
    const int status = RasterToKVXTRVMain(7, argv);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
