// The shared library as programs see it: what it exports, and a run over the
// simulated bus that TRV_SIMULATED_USB describes.
#include "KVXTavrelPrinter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const char* kLibrary = TRV_BINARY_DIR "/lib/libKVXTavrelPrinter.so";

// If nm cannot be started the set stays empty, so the comparison in the test fails instead of
// passing unnoticed.
std::set<std::string> exportedSymbols()
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only ") + kLibrary;
    FILE* nm = ::popen(command.c_str(), "r");
    if (!nm)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::string text = line;
        auto space = text.rfind(' ');
        // The name runs from the last space to the last character before the newline. In "1139 T
        // KVXTRV_Open" the space is at 6 and the final letter at 17, so 11 characters are taken.
        if (space != std::string::npos)
            names.insert(text.substr(space + 1, text.find_last_not_of("\n") - space));
    }
    ::pclose(nm);
    return names;
}

long blackDots(const std::filesystem::path& pbm, long& width)
{
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    long height = 0;
    in >> magic >> width >> height;
    // A single whitespace byte ends the header. Left unread, a newline (0x0A, two bits set) would
    // add two dots to the count.
    in.get();
    long black = 0;
    for (char c; in.get(c);)
        black += long(std::bitset<8>(static_cast<unsigned char>(c)).count());
    return magic == "P4" ? black : -1;
}

} // namespace

TEST(Library, ExportsTheInterfaceAndNothingElse)
{
    std::set<std::string> want = {
        "KVXTRV_Initialize", "KVXTRV_Finalize", "KVXTRV_FindNext", "KVXTRV_GetReferenceFromID",
        "KVXTRV_GetIDFromReference", "KVXTRV_GetTextDescription", "KVXTRV_GetDotsPerInch",
        "KVXTRV_GetMaxDotsPerLine", "KVXTRV_Open", "KVXTRV_Close", "KVXTRV_GetStatus", "KVXTRV_SetDensity",
        "KVXTRV_SetGraphicsMode", "KVXTRV_GetFirmwareVersion", "KVXTRV_Print", "KVXTRV_PrintAsync",
        "KVXTRV_CancelAllAsync", "KVXTRV_CancelWaitingAsync", "KVXTRV_TopOfForm", "KVXTRV_SendBuffer", "KVXTRV_SendFile",
        "KVXTRV_SetUSBOutputLogFile", "KVXTRV_GetLabelTypes", "KVXTRV_SetTraceLevel"};
    EXPECT_EQ(exportedSymbols(), want);
}

TEST(Library, PrintsOnTheSimulatedPrintersTheEnvironmentNames)
{
    auto folder = std::filesystem::temp_directory_path() / ("trv-lib-" + std::to_string(::getpid()));
    // Files from an earlier run with the same process id would otherwise be counted below.
    std::filesystem::remove_all(folder);
    std::string description = "M2,M4:" + folder.string();
    ::setenv("TRV_SIMULATED_USB", description.c_str(), 1);
    int argc = 1;
    char name[] = "framework_library_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_EQ(KVXTRV_Initialize(nullptr, 0), 0);

    // An 8 x 3 block of black dots.
    std::vector<unsigned char> rows = {0xFF, 0xFF, 0xFF};
    BitMap bitmap{reinterpret_cast<char*>(rows.data()), 1, {0, 0, 3, 8}};
    KVXTRV_LabelPrinterRef ref = nullptr;
    std::vector<std::string> names;
    while (KVXTRV_FindNext(&ref) == 0) {
        char text[64];
        ASSERT_EQ(KVXTRV_GetTextDescription(ref, text, sizeof text), 0);
        names.push_back(text);
        ASSERT_EQ(KVXTRV_Open(ref), 0);
        EXPECT_EQ(KVXTRV_Print(ref, &bitmap), 0);
        EXPECT_EQ(KVXTRV_Close(ref), 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"KVX Tavrel Printer M2", "KVX Tavrel Printer M4"}));
    EXPECT_EQ(KVXTRV_Finalize(), 0);
    ::unsetenv("TRV_SIMULATED_USB");

    std::set<long> widths;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        long width = 0;
        // Three rows of eight dots make 24. A file that does not start with P4 yields -1 and fails
        // here too.
        EXPECT_EQ(blackDots(entry.path(), width), 24) << entry.path();
        widths.insert(width);
        ++files;
    }
    EXPECT_EQ(files, 2);
    // Directory order is unspecified, so the widths go into a set. Two files showing two different
    // widths mean one from each printer.
    EXPECT_EQ(widths, (std::set<long>{384, 576}));
    std::filesystem::remove_all(folder);
}
