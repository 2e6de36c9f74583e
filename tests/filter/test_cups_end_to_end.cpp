// A real CUPS scheduler of the test's own, on 127.0.0.1 with a private
// configuration, a queue with our PPD and a backend that captures the job:
// a PDF label printed with lp arrives as the page's dots, turned as the
// filter turns them, at the PPD's resolution.
#include "FilterTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kCupsServerBin = "/usr/lib/cups";

int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool Listening(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Tail(const std::string& text, std::size_t n = 3000)
{
    return text.size() > n ? text.substr(text.size() - n) : text;
}

class CupsEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        root = dir.path();
        // When the scheduler runs as root its filters run as its user: they
        // must reach the tree (the tree holds nothing secret).
        chmod(root.c_str(), 0755);
        for (const char* d : {"conf", "logs", "spool/tmp", "cache", "state", "bin/filter", "bin/backend", "capture"})
            fs::create_directories(root / d);
        for (const char* d : {"daemon", "notifier", "monitor", "cgi-bin", "driver"}) {
            if (fs::exists(fs::path(kCupsServerBin) / d))
                fs::create_symlink(fs::path(kCupsServerBin) / d, root / "bin" / d);
        }
        for (const auto& f : fs::directory_iterator(fs::path(kCupsServerBin) / "filter"))
            fs::create_symlink(f.path(), root / "bin/filter" / f.path().filename());
        fs::create_symlink(FilterPath(), root / "bin/filter/rastertokvxtrv");

        // The backend keeps each job's bytes, written whole before they appear.
        const fs::path backend = root / "bin/backend/capture";
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                                  "out='" << (root / "capture").string() << "'\n"
                                  "cat ${6:--} > \"$out/job.tmp\" && mv \"$out/job.tmp\" \"$out/job-$1.bin\"\n";
        chmod(backend.c_str(), 0700);  // run as the scheduler's own user

        port = FreePort();
        std::ofstream(root / "conf/cupsd.conf")
            << "Listen 127.0.0.1:" << port << "\n"
            << "LogLevel debug\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(root / "conf/cups-files.conf")
            << "ServerBin " << (root / "bin").string() << "\n"
            << "DataDir /usr/share/cups\n"
            << "RequestRoot " << (root / "spool").string() << "\n"
            << "CacheDir " << (root / "cache").string() << "\n"
            << "StateDir " << (root / "state").string() << "\n"
            << "TempDir " << (root / "spool/tmp").string() << "\n"
            << "AccessLog " << (root / "logs/access_log").string() << "\n"
            << "ErrorLog " << (root / "logs/error_log").string() << "\n"
            << "PageLog " << (root / "logs/page_log").string() << "\n"
            << "FileDevice No\n";
    }

    void TearDown() override
    {
        if (cupsd > 0) {
            kill(cupsd, SIGTERM);
            int status;
            waitpid(cupsd, &status, 0);
        }
    }

    // Empty when the scheduler runs; else why it does not.
    std::string StartCupsd()
    {
        if (access(kCupsd, X_OK) != 0)
            return std::string(kCupsd) + " is not installed";
        const std::string conf = (root / "conf/cupsd.conf").string(), files = (root / "conf/cups-files.conf").string();
        const std::string out = (root / "logs/cupsd.out").string();
        std::vector<std::string> args = {kCupsd, "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&cupsd, kCupsd, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            cupsd = 0;
            return "cannot run cupsd";
        }
        for (int i = 0; i < 150; ++i) {
            if (Listening(port))
                return {};
            int status;
            if (waitpid(cupsd, &status, WNOHANG) == cupsd) {
                cupsd = 0;
                return "cupsd exited: " + Tail(ReadText(out)) + Tail(ReadText(root / "logs/error_log"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "cupsd does not listen on 127.0.0.1:" + std::to_string(port) + ": " + Tail(ReadText(out));
    }

    FilterRun Client(const std::string& program, std::vector<std::string> args)
    {
        const std::string sbin = "/usr/sbin/" + program;
        args.insert(args.begin(), access(sbin.c_str(), X_OK) == 0 ? sbin : "/usr/bin/" + program);
        return RunProgram(args, {"CUPS_SERVER=127.0.0.1:" + std::to_string(port), "HOME=" + root.string()});
    }

    fs::path WaitForCapture(int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            for (const auto& f : fs::directory_iterator(root / "capture")) {
                if (f.path().extension() == ".bin")
                    return f.path();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    TempDir dir;
    fs::path root;
    int port = 0;
    pid_t cupsd = 0;
};

TEST_F(CupsEndToEnd, PrintedPdfArrivesAsThePagesDots)
{
    if (const std::string why = StartCupsd(); !why.empty())
        GTEST_SKIP() << "CUPS end-to-end test skipped: " << why;

    const KVXTRVModel& model = *KVXTRVFindModel(kKVXTRVProductM2);
    const std::string ppd = PPDPath(2);
    const std::string pdf = std::string(TRV_FIXTURES_DIR) + "/cups/label.pdf";
    FilterRun r = Client("lpadmin", {"-p", "trv", "-v", "capture:/label", "-P", ppd, "-E"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Client("lp", {"-d", "trv", "-o", "PageSize=Address", pdf});
    ASSERT_EQ(r.status, 0) << r.err;

    const fs::path captured = WaitForCapture(90);
    ASSERT_FALSE(captured.empty()) << "no job arrived at the backend\n" << Tail(ReadText(root / "logs/error_log"), 6000);
    const std::string stream = ReadText(captured);

    // The page's dots: the raster that CUPS's own rasteriser makes of the
    // label for this PPD.
    const std::string raster = dir.file("expected.ras");
    r = RunProgram({std::string(kCupsServerBin) + "/filter/gstoraster", "1", "u", "t", "1", "PageSize=Address", pdf},
                   {"PPD=" + ppd}, "", raster);
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned dpi = 0;
    const std::vector<RasterPage> pages = ReadRaster(raster, &dpi);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(dpi, model.dotsPerInch);
    const RasterPage& page = pages[0];
    EXPECT_EQ(page.width, 710u);   // 3-1/2 in along the label
    EXPECT_EQ(page.height, 228u);  // 1-1/8 in across the head

    KVXTRVDecodeResult decoded = KVXTRVDecodeStream(model.productID, reinterpret_cast<const UInt8*>(stream.data()),
                                                    stream.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), 1u);
    const KVXTRVDecodedLabel& label = decoded.labels[0];
    EXPECT_EQ(label.density, 6);
    EXPECT_TRUE(label.fineMode);
    long black = 0;
    for (unsigned i = 0; i < page.width; ++i) {
        for (unsigned j = 0; j < page.height; ++j) {
            const bool expected = page.Get(i, page.height - 1 - j);
            black += expected;
            ASSERT_EQ(label.Dot(label.marginDots + static_cast<long>(j), i), expected) << "line " << i << " dot " << j;
        }
    }
    EXPECT_GT(black, 1000);  // the label is not blank
}

} // namespace
