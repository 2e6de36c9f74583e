// A real CUPS scheduler of the test's own, on 127.0.0.1 with a private
// configuration, a queue with our PPD and a backend that captures the job:
// a PDF label printed with lp arrives as the page's dots, turned as the
// filter turns them, at the PPD's resolution.
#include "CupsTestSupport.h"
#include "FilterTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kCupsServerBin = "/usr/lib/cups";

class CupsEndToEnd : public testing::Test {
protected:
    std::string StartCupsd() { return cups.Start(); }
    FilterRun Client(const std::string& program, std::vector<std::string> args) { return cups.Client(program, std::move(args)); }
    fs::path WaitForCapture(int seconds)
    {
        auto found = cups.WaitForCaptures(1, seconds);
        return found.empty() ? fs::path() : found.front();
    }

    CupsScheduler cups;
    TempDir dir;
    const fs::path& root = cups.root();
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
