// A real CUPS scheduler of the test's own, on 127.0.0.1 with a private
// configuration in a temporary tree, our raster filter among its filters and
// a backend "capture" that keeps each job's bytes as capture/job-<id>.bin.
#pragma once

#include "FilterTestSupport.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class CupsScheduler {
public:
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Empty when the scheduler runs; else why it does not.
    std::string Start();
    int port() const { return mPort; }
    std::string server() const { return "127.0.0.1:" + std::to_string(mPort); }
    const std::filesystem::path& root() const { return mRoot; }
    // Runs a CUPS client program (lpadmin, lp, cupsreject, ...) against it.
    FilterRun Client(const std::string& program, std::vector<std::string> args) const;
    // The jobs captured so far, in the order of their IDs.
    std::vector<std::filesystem::path> Captures() const;
    // Waits until count jobs have arrived; the captures then.
    std::vector<std::filesystem::path> WaitForCaptures(std::size_t count, int seconds) const;
    std::string ErrorLog(std::size_t tail = 6000) const;

private:
    TempDir mDir;
    std::filesystem::path mRoot;
    int mPort = 0;
    pid_t mCupsd = 0;
};

std::string ReadText(const std::filesystem::path& path);
std::string Tail(const std::string& text, std::size_t n = 3000);
