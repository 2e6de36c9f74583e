// SerialOverUSBBulk over a simulated printer: opening, pipe writes, the read
// buffer, printer IDs and the byte log.
#include "KVXTRVModels.h"
#include "PrinterTestSupport.h"
#include "PrivateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using usb::SimulatedBus;

namespace {

// Runs SerialOverUSBBulk against a simulated printer and checks both ends: the status codes the
// caller gets, and the transfers, bytes and stall clears the device records. This fixture plugs a
// printer into its own bus and initialises a transport with a capacity of 64 bytes, but leaves
// Open to the test, so faults can be set on the device beforehand. Reads and writes follow a
// successful Open. The log tests read the file back through a separate stream and compare it with
// what was sent.
struct Transport {
    std::shared_ptr<SimulatedBus> bus = std::make_shared<SimulatedBus>();
    std::shared_ptr<usb::SimulatedPrinter> device;
    // Declared last, so it is destroyed first, while the device and the bus still exist.
    std::unique_ptr<SerialOverUSBBulk> transport;

    explicit Transport(const std::string& model = "M4")
    {
        bus->setTimeoutCap(50);
        device = bus->makePrinter(model);
        bus->plug(device);
        transport = std::make_unique<SerialOverUSBBulk>(device, true, 64);
        transport->SetOpenRetryDelay(10);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(transport->Initialize(), 0);
    }
};

// The process ID keeps test runs at the same time from sharing a file. Nothing is created here,
// and the same name gives the same path again within a run.
std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string();
}

} // namespace

TEST(SerialOverUSBBulk, OpenFailsCleanly)
{
    // With no device, Initialize fails, and Open and Write then report that nothing is open.
    SerialOverUSBBulk uninitialised(nullptr, true, 64);
    EXPECT_EQ(uninitialised.Initialize(), kKVXTRVCoreFoundationUnknownErr);
    EXPECT_EQ(uninitialised.Open(), kKVXTRVErrNotOpen);
    UInt8 byte = 0;
    EXPECT_EQ(uninitialised.Write(&byte, 1), kKVXTRVErrNotOpen);

    Transport held;
    // Set after the fixture has initialised the transport, so the refusal shows up in Open.
    held.device->setHeldByOtherClient(true);
    EXPECT_EQ(held.transport->Open(), OSStatus(usb::kErrExclusiveAccess));

    Transport interrupt;
    interrupt.device->setOutEndpointType(usb::TransferType::Interrupt);
    EXPECT_EQ(interrupt.transport->Open(), kKVXTRVErrPipeNotBulk);

    // The device-ID request is bounded like every other transfer.
    Transport silent;
    silent.device->setSilent(true);
    EXPECT_EQ(silent.transport->Open(), OSStatus(usb::kErrTransactionTimeout));
    EXPECT_EQ(silent.device->lastControlTimeout(), SerialOverUSBBulk::kTimeoutMs);
}

TEST(SerialOverUSBBulk, WritesGoOutInPipeWritesOfTheCapacity)
{
    Transport t;
    ASSERT_EQ(t.transport->Open(), 0);
    std::vector<UInt8> bytes(150, 0x0A);
    ASSERT_EQ(t.transport->Write(bytes.data(), 150), 0);
    // Without the write buffer the short tail goes out at once: 150 is 64 + 64 + 22.
    EXPECT_EQ(t.device->writeSizes(), (std::vector<std::size_t>{64, 64, 22}));

    // This empties the received bytes as well as the write sizes; otherwise the last count below
    // would be 250.
    t.device->clearLog();
    t.transport->EnableWriteBuffer();
    ASSERT_EQ(t.transport->Write(bytes.data(), 100), 0);
    // With the buffer on, one full pipe write leaves and 36 bytes wait until DisableWriteBuffer
    // sends them.
    EXPECT_EQ(t.device->writeSizes(), (std::vector<std::size_t>{64}));
    ASSERT_EQ(t.transport->DisableWriteBuffer(), 0);
    EXPECT_EQ(t.device->writeSizes(), (std::vector<std::size_t>{64, 36}));
    EXPECT_EQ(t.device->received().size(), 100u);
}

TEST(SerialOverUSBBulk, FailedPipeWritesAreRetriedOnce)
{
    // The device fails the given number of writes with the code. One failure is hidden by the
    // retry; with two, the retry fails as well and its code is returned. A stall is cleared once
    // before the retry, and a second stall is not cleared again.
    struct Case {
        usb::Status code;
        int times;
        OSStatus result;
        std::size_t clears;
    } cases[] = {
        {usb::kErrPipeStalled, 1, 0, 1},
        {usb::kErrPipeStalled, 2, OSStatus(usb::kErrPipeStalled), 1},
        {usb::kErrNotResponding, 1, 0, 0},
        {usb::kErrNotResponding, 2, OSStatus(usb::kErrNotResponding), 0},
        // A time-out is reported as it is, without a retry.
        {usb::kErrTransactionTimeout, 1, OSStatus(usb::kErrTransactionTimeout), 0},
    };
    for (const auto& c : cases) {
        // A new printer for every case starts the count of stall clears at zero.
        Transport t;
        ASSERT_EQ(t.transport->Open(), 0);
        // Set after Open, so the failures are left for the write under test.
        t.device->failWrites(c.code, c.times);
        UInt8 byte = 0x0C;
        EXPECT_EQ(t.transport->Write(&byte, 1), c.result) << std::hex << c.code << " x" << c.times;
        EXPECT_EQ(t.device->stallClears(), c.clears);
    }
}

TEST(SerialOverUSBBulk, ReadsDeliverFromOneTransferUntilCleared)
{
    Transport t;
    ASSERT_EQ(t.transport->Open(), 0);
    t.device->setFirmwareReply({0x11, 0x22, 0x83}, {0xE2});
    UInt8 query = 0x02;
    ASSERT_EQ(t.transport->Write(&query, 1), 0);
    for (UInt8 want : {0x11, 0x22}) {
        UInt8 byte = 0;
        // The count goes in as the number of bytes wanted and comes back as the number read, so it
        // is set anew for each read.
        unsigned long count = 1;
        ASSERT_EQ(t.transport->Read(&byte, count), 0);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(byte, want);
    }
    EXPECT_EQ(t.device->bulkReads(), 1u);
    // Drops 0x83, which is still buffered from the first transfer. The next read must therefore
    // start a second transfer, which times out and gives 0 bytes.
    t.transport->ClearReadQueue();
    UInt8 byte = 0;
    unsigned long count = 1;
    EXPECT_EQ(t.transport->Read(&byte, count), OSStatus(usb::kErrTransactionTimeout));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(t.device->bulkReads(), 2u);
}

TEST(SerialOverUSBBulk, PrinterIDsTakeTheSerialOrTheLocationForm)
{
    Transport t;
    char id[KVXTRV_PRINTER_ID_SIZE];
    // The ID can be read without opening the transport.
    ASSERT_EQ(t.transport->GetID(id), 0);
    char want[KVXTRV_PRINTER_ID_SIZE];
    std::snprintf(want, sizeof want, "S%04X%04X-SIM%04X01", kKVXTRVVendorID, kKVXTRVProductM4, kKVXTRVProductM4);
    EXPECT_STREQ(id, want);

    t.device->setSerialNumber("");
    ASSERT_EQ(t.transport->GetID(id), 0);
    std::snprintf(want, sizeof want, "N%04X%04X-%08X", kKVXTRVVendorID, kKVXTRVProductM4, t.device->locationID());
    EXPECT_STREQ(id, want);
    // One letter, two groups of four hex digits, a dash and eight more digits make 18.
    EXPECT_EQ(std::strlen(id), 18u);

    // A 203-dpi model always takes the location form, serial number or not.
    SimulatedSetup m1("M1", false);
    ASSERT_EQ(m1.printer->GetID(id), 0);
    EXPECT_EQ(id[0], 'N');
}

TEST(SerialOverUSBBulk, ByteLogHoldsExactlyTheBytesSentAndIsPrivate)
{
    std::string path = tempPath("trv-usb-log");
    // An old file could bring its own contents and mode into the checks below.
    std::filesystem::remove(path);
    Transport t;
    ASSERT_EQ(t.transport->Open(), 0);
    ASSERT_EQ(t.transport->SetUSBOutputLogFile(path.c_str()), 0);
    std::vector<UInt8> bytes;
    for (int i = 0; i < 100; ++i)
        bytes.push_back(UInt8(i));
    // 100 bytes need two pipe writes, 64 and 36. The first stalls and is sent again, and since the
    // byte values all differ, a piece logged twice would show.
    t.device->failWrites(usb::kErrPipeStalled, 1);  // a retried write is logged once
    ASSERT_EQ(t.transport->Write(bytes.data(), bytes.size()), 0);
    // A null path closes the log.
    ASSERT_EQ(t.transport->SetUSBOutputLogFile(nullptr), 0);

    std::ifstream in(path, std::ios::binary);
    std::vector<UInt8> logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged, bytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::filesystem::remove(path);
}

namespace {
// Reads the whole file through its own stream, so it works while the log is still open. A file
// that cannot be opened gives an empty result.
std::vector<UInt8> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// What a crash would leave: the log holds each write as soon as it is sent.
TEST(SerialOverUSBBulk, ByteLogHoldsEachWriteAtOnce)
{
    std::string path = tempPath("trv-usb-log-now");
    Transport t;
    ASSERT_EQ(t.transport->Open(), 0);
    ASSERT_EQ(t.transport->SetUSBOutputLogFile(path.c_str()), 0);
    std::vector<UInt8> bytes(150);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i);
    ASSERT_EQ(t.transport->Write(bytes.data(), 100), 0);
    // The log has not been closed yet, so these bytes must already have left the transport's own
    // buffers.
    EXPECT_EQ(fileBytes(path), std::vector<UInt8>(bytes.begin(), bytes.begin() + 100));
    ASSERT_EQ(t.transport->EnableWriteBuffer(), 0);
    // 50 bytes are less than the capacity, so they stay in the write buffer until it is disabled,
    // and the log must then hold them too.
    ASSERT_EQ(t.transport->Write(bytes.data() + 100, 50), 0);
    ASSERT_EQ(t.transport->DisableWriteBuffer(), 0);
    EXPECT_EQ(fileBytes(path), bytes);
    std::filesystem::remove(path);
}

// A log that cannot be written is said once, and the bytes still go out.
TEST(SerialOverUSBBulk, ByteLogPathsThatCannotBeWrittenAreRefusedAloud)
{
    const std::string victim = tempPath("trv-log-victim");
    const std::string link = tempPath("trv-log-link");
    const std::string folder = tempPath("trv-log-folder");
    // The parent folder does not exist, so the file cannot be created.
    const std::string missing = tempPath("trv-log-missing") + "/usb.output";
    const std::string earlier = tempPath("trv-log-earlier");
    std::filesystem::remove_all(folder);
    // create_symlink throws if the name is already taken, for example by a run that was cut short.
    std::filesystem::remove(link);
    { std::ofstream(victim) << "keep"; }
    std::filesystem::create_symlink(victim, link);
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        OSStatus result;
        const char* why;
    };
    for (const Case& c : {Case{link, kKVXTRVPermErr, "symbolic link"}, Case{folder, kKVXTRVPermErr, "folder"},
                          Case{missing, kKVXTRVFileNotFoundErr, "No such file"}}) {
        SCOPED_TRACE(c.path);
        Transport t;
        ASSERT_EQ(t.transport->Open(), 0);
        // The cases share this path, yet each expects just its own three bytes below, so opening a
        // log must start the file afresh.
        ASSERT_EQ(t.transport->SetUSBOutputLogFile(earlier.c_str()), 0);
        UInt8 first[3] = {1, 2, 3};
        ASSERT_EQ(t.transport->Write(first, 3), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(t.transport->SetUSBOutputLogFile(c.path.c_str()), c.result);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // One newline means the refusal is reported in a single line, which must name the path and
        // the reason.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        // The earlier log is closed with what it had; the printer still gets every byte.
        UInt8 second[2] = {4, 5};
        ASSERT_EQ(t.transport->Write(second, 2), 0);
        EXPECT_EQ(fileBytes(earlier), (std::vector<UInt8>{1, 2, 3}));
        EXPECT_EQ(t.device->received(), (std::vector<UInt8>{1, 2, 3, 4, 5}));
    }
    // The file behind the link keeps its contents, and nothing was created inside the folder.
    EXPECT_EQ(fileBytes(victim), (std::vector<UInt8>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // remove_all takes files and folders alike, and deletes a link without following it.
    for (const std::string& p : {victim, link, folder, earlier})
        std::filesystem::remove_all(p);
}

TEST(PrivateFile, RefusesLinksAndOtherKindsOfFile)
{
    std::string target = tempPath("trv-victim");
    std::string link = tempPath("trv-link");
    std::filesystem::remove(target);
    std::filesystem::remove(link);
    { std::ofstream(target) << "keep"; }
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(trv::openPrivateFile(link.c_str()), nullptr);
    // A folder is refused just as the link is, with a null result.
    EXPECT_EQ(trv::openPrivateFile(std::filesystem::temp_directory_path().c_str()), nullptr);
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    // Opening through the link for writing would have emptied or changed the target.
    EXPECT_EQ(kept, "keep");
    std::filesystem::remove(target);
    std::filesystem::remove(link);
}
