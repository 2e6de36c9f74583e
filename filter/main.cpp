/*
 * Passes the command line to the filter and returns its exit status.
 */
#include "RasterToKVXTRV.h"

int main(int argc, char** argv)
{
    return RasterToKVXTRVMain(argc, argv);
}
