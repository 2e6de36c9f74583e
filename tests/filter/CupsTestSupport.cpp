/*
 * Builds a private CUPS tree in a temporary directory, starts cupsd on it and collects what its
 * capture backend writes. The constructor only prepares directories, links and configuration;
 * Start() launches the process and waits until it accepts connections, and Client() is useful only
 * after that. Jobs pass from a client through the scheduler and its filters to the backend script,
 * whose files Captures() lists. The destructor stops cupsd before the tree is removed.
 */
#include "CupsTestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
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

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back.
// Returns 0 when either call fails.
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

// A connection that succeeds shows that something accepts on the port; it is closed at once with
// nothing sent.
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

} // namespace

// A file that can't be opened reads as an empty string, so a log can be asked for before it
// exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Tail(const std::string& text, std::size_t n)
{
    return text.size() > n ? text.substr(text.size() - n) : text;
}

CupsScheduler::CupsScheduler() : mRoot(mDir.path())
{
    // When the scheduler runs as root its filters run as its user: they
    // must reach the tree (the tree holds nothing secret).
    chmod(mRoot.c_str(), 0755);
    for (const char* d : {"conf", "logs", "spool/tmp", "cache", "state", "bin/filter", "bin/backend", "capture"})
        fs::create_directories(mRoot / d);
    // These are linked as whole directories, while filter and backend are real ones: our filter
    // and the capture script can then be added without touching the system's directories.
    for (const char* d : {"daemon", "notifier", "monitor", "cgi-bin", "driver"}) {
        if (fs::exists(fs::path(kCupsServerBin) / d))
            fs::create_symlink(fs::path(kCupsServerBin) / d, mRoot / "bin" / d);
    }
    if (fs::exists(fs::path(kCupsServerBin) / "filter"))
        for (const auto& f : fs::directory_iterator(fs::path(kCupsServerBin) / "filter"))
            fs::create_symlink(f.path(), mRoot / "bin/filter" / f.path().filename());
    fs::create_symlink(FilterPath(), mRoot / "bin/filter/rastertokvxtrv");

    // The backend keeps each job's bytes, written whole before they appear.
    const fs::path backend = mRoot / "bin/backend/capture";
    // Run without arguments, a backend lists its devices. For a job, $1 is the job ID and $6 the
    // file, if there is one; otherwise ${6:--} becomes "-" and cat reads standard input. Job 12
    // ends up as job-12.bin.
    std::ofstream(backend) << "#!/bin/sh\n"
                              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                              "out='" << (mRoot / "capture").string() << "'\n"
                              "cat ${6:--} > \"$out/job.tmp\" && mv \"$out/job.tmp\" \"$out/job-$1.bin\"\n";
    chmod(backend.c_str(), 0700);  // run as the scheduler's own user

    mPort = FreePort();
    // With "Order deny,allow" and no Deny line the policy allows every operation, so lpadmin works
    // without a password; the Location block limits clients to 127.0.0.1.
    std::ofstream(mRoot / "conf/cupsd.conf")
        << "Listen 127.0.0.1:" << mPort << "\n"
        << "LogLevel debug\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
           "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(mRoot / "conf/cups-files.conf")
        << "ServerBin " << (mRoot / "bin").string() << "\n"
        << "DataDir /usr/share/cups\n"
        << "RequestRoot " << (mRoot / "spool").string() << "\n"
        << "CacheDir " << (mRoot / "cache").string() << "\n"
        << "StateDir " << (mRoot / "state").string() << "\n"
        << "TempDir " << (mRoot / "spool/tmp").string() << "\n"
        << "AccessLog " << (mRoot / "logs/access_log").string() << "\n"
        << "ErrorLog " << (mRoot / "logs/error_log").string() << "\n"
        << "PageLog " << (mRoot / "logs/page_log").string() << "\n"
        << "FileDevice No\n";
}

CupsScheduler::~CupsScheduler()
{
    // Zero means there is no child, and kill(0) would signal the test's own process group. Waiting
    // ensures that cupsd has ended before mDir deletes the files it uses.
    if (mCupsd > 0) {
        kill(mCupsd, SIGTERM);
        int status;
        waitpid(mCupsd, &status, 0);
    }
}

std::string CupsScheduler::Start()
{
    if (access(kCupsd, X_OK) != 0)
        return std::string(kCupsd) + " is not installed";
    const std::string conf = (mRoot / "conf/cupsd.conf").string(), files = (mRoot / "conf/cups-files.conf").string();
    const std::string out = (mRoot / "logs/cupsd.out").string();
    std::vector<std::string> args = {kCupsd, "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // argv points into the strings of args, so args must not change or go away before the spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of descriptor 1, so that errors land in the same file as the output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&mCupsd, kCupsd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; zero keeps the destructor from signalling
        // it.
        mCupsd = 0;
        return "cannot run cupsd";
    }
    // Up to 150 tries 100 ms apart, about 15 seconds. An early exit is noticed between tries and
    // ends the wait with the logs; mCupsd is cleared then because the reaped pid may be reused.
    for (int i = 0; i < 150; ++i) {
        if (Listening(mPort))
            return {};
        int status;
        if (waitpid(mCupsd, &status, WNOHANG) == mCupsd) {
            mCupsd = 0;
            return "cupsd exited: " + Tail(ReadText(out)) + Tail(ReadText(mRoot / "logs/error_log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "cupsd does not listen on 127.0.0.1:" + std::to_string(mPort) + ": " + Tail(ReadText(out));
}

FilterRun CupsScheduler::Client(const std::string& program, std::vector<std::string> args) const
{
    const std::string sbin = "/usr/sbin/" + program;
    // RunProgram needs a full path, as posix_spawn doesn't search PATH; administration tools are
    // looked for in /usr/sbin first.
    args.insert(args.begin(), access(sbin.c_str(), X_OK) == 0 ? sbin : "/usr/bin/" + program);
    return RunProgram(args, {"CUPS_SERVER=" + server(), "HOME=" + mRoot.string()});
}

std::vector<fs::path> CupsScheduler::Captures() const
{
    std::vector<std::pair<long, fs::path>> jobs;
    // Skips the job.tmp of a job still being written. Dropping the four characters of "job-"
    // leaves the number, so job-9 sorts before job-10, which sorting by name would reverse.
    for (const auto& f : fs::directory_iterator(mRoot / "capture"))
        if (f.path().extension() == ".bin")
            jobs.emplace_back(std::atol(f.path().stem().string().substr(4).c_str()), f.path());
    std::sort(jobs.begin(), jobs.end());
    std::vector<fs::path> paths;
    for (auto& job : jobs)
        paths.push_back(job.second);
    return paths;
}

// Polls ten times a second. When time runs out it returns whatever has arrived, so the caller must
// check the size.
std::vector<fs::path> CupsScheduler::WaitForCaptures(std::size_t count, int seconds) const
{
    for (int i = 0; i < seconds * 10; ++i) {
        auto found = Captures();
        if (found.size() >= count)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Captures();
}

std::string CupsScheduler::ErrorLog(std::size_t tail) const
{
    return Tail(ReadText(mRoot / "logs/error_log"), tail);
}
