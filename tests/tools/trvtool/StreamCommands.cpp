// trvtool encode / decode: PBM images to the printers' command stream and back.
#include "commands.h"

#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"
#include "KVXTRVStreamDecoder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// "M1".."M5" or a product ID in decimal or 0x hex.
const KVXTRVModel* ParseModel(const char* text)
{
    // Names are tried before numbers. A model matches by its full short name or by what follows
    // the first three characters, so each short name must have at least three.
    for (const KVXTRVModel& m : KVXTRVAllModels()) {
        if (std::strcmp(text, m.shortName + 3) == 0 || std::strcmp(text, m.shortName) == 0)
            return &m;
    }
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and a leading zero
    // means octal, so "010" gives 8.
    const unsigned long id = std::strtoul(text, &end, 0);
    // Trailing characters, as in "12x", are refused. The range check has to come before the cast,
    // which would turn 0x10001 into 1.
    if (end && *end == 0 && id <= 0xFFFF)
        return KVXTRVFindModel(static_cast<UInt16>(id));
    return nullptr;
}

// Returns false only when the file cannot be opened. An empty file gives true and no bytes, and is
// left for the parser or decoder to judge.
bool ReadAll(const char* path, std::vector<UInt8>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators take every byte as it is, where formatted reading would skip white
    // space.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// argv[1] the model, argv[2] the input file; 0, or the exit status.
int LoadArguments(const char* command, char** argv, const KVXTRVModel*& model, std::vector<UInt8>& data)
{
    // The callers must have checked argc before this. An unknown model ends with status 2, like
    // wrong usage, and an unreadable file with 1.
    model = ParseModel(argv[1]);
    if (!model) {
        std::fprintf(stderr, "trvtool %s: unknown model \"%s\"\n", command, argv[1]);
        return 2;
    }
    if (!ReadAll(argv[2], data)) {
        std::fprintf(stderr, "trvtool %s: cannot read %s\n", command, argv[2]);
        return 1;
    }
    return 0;
}

// Rows are packed as in raw PBM: each starts on a new byte, rowBytes long, with the leftmost dot
// in the highest bit.
struct Pbm {
    long width = 0, height = 0, rowBytes = 0;
    std::vector<UInt8> bits;
};

// P4 (raw) or P1 (plain) bitmap; nullptr on success, else what is wrong.
const char* ParsePbm(const std::vector<UInt8>& data, Pbm& pbm)
{
    // The one read position, shared by both lambdas and moved on through the header and then the
    // pixels.
    std::size_t at = 0;
    auto skipSpace = [&] {
        while (at < data.size() && (std::isspace(data[at]) || data[at] == '#')) {
            // A comment is skipped up to its newline, which the next pass then takes as white
            // space.
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
    };
    // Reads at most six digits, so the value cannot overflow a long. A longer number is cut to its
    // first six digits: "1234567" gives 123456, which the size check refuses.
    auto number = [&](long& value) {
        skipSpace();
        value = 0;
        std::size_t digits = 0;
        while (at < data.size() && std::isdigit(data[at]) && digits < 6) {
            value = value * 10 + (data[at++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '4' && data[1] != '1'))
        return "not a PBM file (P1 or P4)";
    const bool raw = data[1] == '4';
    at = 2;
    // A height of 0 is accepted and gives an empty bitmap. The upper limits keep the buffer at no
    // more than 4096 * 32767 bytes, which fits a 32-bit long.
    if (!number(pbm.width) || !number(pbm.height) || pbm.width < 1 || pbm.height < 0 || pbm.width > 32767
        || pbm.height > 32767)
        return "bad PBM size";
    // Rounds up to whole bytes: 8 dots take 1 byte, 9 dots take 2.
    pbm.rowBytes = (pbm.width + 7) / 8;
    // The zeros matter for P1, where the loop below only sets bits and never clears them.
    pbm.bits.assign(static_cast<std::size_t>(pbm.rowBytes * pbm.height), 0);
    if (raw) {
        ++at;  // the single white-space byte after the height
        // The first test guards the subtraction: at may now be past the end, and the unsigned
        // difference would wrap to a huge number. Bytes after the bitmap are ignored.
        if (data.size() < at || data.size() - at < pbm.bits.size())
            return "PBM data ends early";
        std::memcpy(pbm.bits.data(), data.data() + at, pbm.bits.size());
        return nullptr;
    }
    for (long y = 0; y < pbm.height; ++y) {
        for (long x = 0; x < pbm.width; ++x) {
            // Plain pixels may stand without spaces, so "101" is three dots. They are read one
            // character at a time, not with number().
            skipSpace();
            if (at >= data.size() || (data[at] != '0' && data[at] != '1'))
                return "PBM data ends early";
            // With a width of 12, rowBytes is 2, so the dot at x 10, y 1 goes to byte 1 * 2 + 1 =
            // 3 with mask 0x80 >> 2 = 0x20.
            if (data[at++] == '1')
                pbm.bits[static_cast<std::size_t>(y * pbm.rowBytes + x / 8)] |= static_cast<UInt8>(0x80 >> (x % 8));
        }
    }
    return nullptr;
}

int Encode(int argc, char** argv)
{
    // argv[0] is the command name, so three arguments make 4.
    if (argc != 4) {
        std::fprintf(stderr, "usage: trvtool encode MODEL IN.pbm OUT.stream\n");
        return 2;
    }
    const KVXTRVModel* model = nullptr;
    std::vector<UInt8> data;
    if (const int status = LoadArguments("encode", argv, model, data))
        return status;
    Pbm pbm;
    if (const char* error = ParsePbm(data, pbm)) {
        std::fprintf(stderr, "trvtool encode: %s: %s\n", argv[2], error);
        return 1;
    }
    KVXTRVProcessBitmap encoder(model->productID);
    // The height goes before the width. Both are long, so the compiler would not notice a swap.
    const OSStatus err = encoder.ProcessBitmap(pbm.height, pbm.width, pbm.rowBytes, pbm.bits.data());
    if (err != 0) {
        std::fprintf(stderr, "trvtool encode: encoder error %d\n", static_cast<int>(err));
        return 1;
    }
    // Opened only after encoding has succeeded, so an earlier error leaves an existing output file
    // untouched.
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(encoder.GetProcessedBytes()), encoder.GetProcessedBytesSize());
    // Flushing brings out errors of buffered writes. A failed open is caught here too, because the
    // stream keeps its failed state.
    if (!out.flush()) {
        std::fprintf(stderr, "trvtool encode: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %ld x %ld dots, %u bytes\n", model->name, pbm.width, pbm.height, encoder.GetProcessedBytesSize());
    return 0;
}

// Lists and writes whatever the decoder returned before looking at r.ok, so a stream with an error
// still shows its decoded part and then ends with status 1.
int Decode(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: trvtool decode MODEL IN.stream [OUT.pbm]\n");
        return 2;
    }
    const KVXTRVModel* model = nullptr;
    std::vector<UInt8> data;
    if (const int status = LoadArguments("decode", argv, model, data))
        return status;
    const KVXTRVDecodeResult r = KVXTRVDecodeStream(model->productID, data.data(), data.size());
    // Runs of line commands are summed up; every other command gets its own line.
    std::size_t lineCommands = 0;
    auto flushLines = [&] {
        if (lineCommands)
            std::printf("  %zu line commands\n", lineCommands);
        lineCommands = 0;
    };
    for (const KVXTRVCommand& c : r.commands) {
        if (c.code == 0x04 || c.code == 0x05 || c.code == 0x09) {
            ++lineCommands;
            continue;
        }
        // The pending count goes out before the command that ended the run, which keeps the
        // listing in stream order.
        flushLines();
        std::printf("%6zu %s\n", c.offset, KVXTRVDescribeCommand(c).c_str());
    }
    // A run at the very end has no later command to print its count.
    flushLines();
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
        const KVXTRVDecodedLabel& l = r.labels[i];
        std::printf("label %zu: %ld lines, margin %ld dots", i + 1, l.lines, l.marginDots);
        if (l.hasDensity)
            std::printf(", density %d", l.density);
        if (l.hasFineMode)
            std::printf(", fine mode %s", l.fineMode ? "on" : "off");
        std::printf("\n");
    }
    if (r.unfinishedLabel)
        std::printf("unfinished label at the end\n");
    if (argc == 4) {
        std::ofstream out(argv[3], std::ios::binary);
        // The labels follow one another as raw PBM images in one file. ParsePbm reads only the
        // first of them, so encoding such a file again takes just that label.
        for (const KVXTRVDecodedLabel& l : r.labels) {
            out << "P4\n" << l.width << " " << l.lines << "\n";
            // Written without conversion, so the decoder's rows must already be packed as raw PBM
            // wants them.
            out.write(reinterpret_cast<const char*>(l.bits.data()), static_cast<std::streamsize>(l.bits.size()));
        }
        if (!out.flush()) {
            std::fprintf(stderr, "trvtool decode: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    if (!r.ok) {
        std::fprintf(stderr, "trvtool decode: %s\n", r.error.c_str());
        return 1;
    }
    return 0;
}

// These objects are constructed before main runs, which is what puts the commands in the table.
trvtool::Registration encodeCommand({"encode", "MODEL IN.pbm OUT.stream   encode a 1-bit image for M1..M5", Encode});
trvtool::Registration decodeCommand({"decode", "MODEL IN.stream [OUT.pbm]  list a stream's commands, write its labels",
                                     Decode});

} // namespace
