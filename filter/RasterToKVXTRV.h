// rastertokvxtrv: the print service's filter from 1-bit CUPS raster pages to
// the Tavrel printers' command stream.
#pragma once

// The whole filter: argv as the print service gives it (job-id user title
// copies options [file]), the PPD named by the environment variable "PPD",
// the stream on standard output and messages on standard error. Returns the
// exit status.
int RasterToKVXTRVMain(int argc, char** argv);
