// The encoder against hand-worked streams, and random images of every width
// through the decoder and back.
#include "KVXTRVCommands.h"
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"
#include "KVXTRVStreamDecoder.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// Returns the stream as hex text, so that a failed comparison shows the bytes themselves. A caller
// that passes no status has the result checked against 0 here. That check does not stop the test,
// so the stream is still compared afterwards.
std::string Encode(UInt16 model, const TestImage& image, bool compression = true, OSStatus* status = nullptr)
{
    KVXTRVProcessBitmap encoder(model);
    encoder.SetCompression(compression);
    const OSStatus err = encoder.ProcessBitmap(image.lines, image.width, image.rowBytes, image.bits.data());
    if (status)
        *status = err;
    else
        EXPECT_EQ(err, 0);
    return Hex(encoder.GetProcessedBytes(), encoder.GetProcessedBytesSize());
}

// Two inked lines with n blank lines between them.
TestImage Gap(long n)
{
    // The image has n + 2 lines with dot 0 inked on the first and the last. Between them lie
    // exactly n blank lines, so Gap(255) is 257 lines high and must feed 255.
    TestImage image(16, n + 2);
    image.Set(0, 0);
    image.Set(0, n + 1);
    return image;
}

TestImage Runs(std::vector<std::pair<bool, long>> runs)
{
    return TestImage::FromRuns(std::move(runs));
}

// True stands for ink, as in the colour flag of ReferenceLine, so {B, 3} is a run of three black
// dots.
constexpr bool B = true;
constexpr bool W = false;

// One row of the table: a model, an image and the whole stream expected for it, from the margin
// command to the closing 0C. The name also becomes the test's name, so names must stay distinct
// after their punctuation is replaced.
struct StreamCase {
    const char* name;
    UInt16 model;
    // A function rather than an image, so that the bitmap is built when its case runs and not
    // during static initialisation.
    std::function<TestImage()> image;
    // Must be spelled as Hex spells it, upper case with single spaces, because the comparison is
    // between strings.
    const char* stream;
};

// M2's margin for 16 dots: d = 184, 23 mm (06 17); the raw 0x80 line of Gap is 04 01 80.
const StreamCase kStreamCases[] = {
    {"M2 margin of a 300-dot image", kKVXTRVProductM2, [] { return TestImage(300, 1); }, "06 05 0C"},
    {"M4 full-width margin in dots", kKVXTRVProductM4, [] { return TestImage(576, 1); }, "16 00 0C"},
    {"M4 margin over 255 dots in mm", kKVXTRVProductM4, [] { return TestImage(40, 1); }, "06 17 0C"},
    {"M1 narrow image margin", kKVXTRVProductM1, [] { return TestImage(16, 1); }, "06 0B 0C"},
    {"zero lines", kKVXTRVProductM2, [] { return TestImage(16, 0); }, "06 17 0C"},
    {"zero dots", kKVXTRVProductM2, [] { return TestImage(0, 5, 2); }, "06 18 0C"},
    {"all white", kKVXTRVProductM2, [] { return TestImage(16, 40); }, "06 17 0C"},
    {"feed 1", kKVXTRVProductM2, [] { return Gap(1); }, "06 17 04 01 80 0A 04 01 80 0C"},
    {"feed 2", kKVXTRVProductM2, [] { return Gap(2); }, "06 17 04 01 80 0B 02 04 01 80 0C"},
    {"feed 255", kKVXTRVProductM2, [] { return Gap(255); }, "06 17 04 01 80 0B FF 04 01 80 0C"},
    {"feed 256", kKVXTRVProductM2, [] { return Gap(256); }, "06 17 04 01 80 0B FF 0A 04 01 80 0C"},
    {"feed 510", kKVXTRVProductM2, [] { return Gap(510); }, "06 17 04 01 80 0B FF 0B FF 04 01 80 0C"},
    {"feed 600", kKVXTRVProductM2, [] { return Gap(600); }, "06 17 04 01 80 0B FF 0B FF 0B 5A 04 01 80 0C"},
    {"blank lines at the bottom are not fed", kKVXTRVProductM2,
     [] { TestImage i(16, 9); i.Set(0, 0); return i; }, "06 17 04 01 80 0C"},
    {"identical lines are both written", kKVXTRVProductM2,
     [] { TestImage i(16, 2); i.Set(0, 0); i.Set(0, 1); return i; }, "06 17 04 01 80 04 01 80 0C"},
    {"3 black 13 white stays raw", kKVXTRVProductM2, [] { return Runs({{B, 3}, {W, 13}}); }, "06 17 04 01 E0 0C"},
    {"one dot at 300 of 576", kKVXTRVProductM4, [] { return Runs({{W, 300}, {B, 1}, {W, 275}}); },
     "16 00 09 FF 05 02 2D C0 0C"},
    {"384 black", kKVXTRVProductM2, [] { return Runs({{B, 384}}); }, "06 00 05 07 7F 7F 7F 7F 7F 7F 46 0C"},
    {"126 white then 8 black", kKVXTRVProductM2, [] { return Runs({{W, 126}, {B, 8}, {W, 2}}); },
     "06 0F 05 03 3F 3F 48 0C"},
    {"127 white then 8 black", kKVXTRVProductM2, [] { return Runs({{W, 127}, {B, 8}, {W, 1}}); },
     "06 0F 09 7F 05 01 48 0C"},
    {"300 white then 8 black", kKVXTRVProductM4, [] { return Runs({{W, 300}, {B, 8}, {W, 276}}); },
     "16 00 09 FF 05 02 2D 48 0C"},
    {"64 black end the line", kKVXTRVProductM2, [] { return Runs({{B, 64}}); }, "06 14 05 02 7F 41 0C"},
    {"64 black then white", kKVXTRVProductM2, [] { return Runs({{B, 64}, {W, 64}}); }, "06 10 05 02 7F C0 0C"},
    {"wider than the head is cut", kKVXTRVProductM1, [] { return Runs({{W, 192}, {B, 100}}); }, "06 00 0C"},
    {"dots past the width are white", kKVXTRVProductM2,
     [] { TestImage i(3, 1); i.bits[0] = 0xBF; return i; }, "06 18 04 01 A0 0C"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StreamCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncoderStream : public testing::TestWithParam<StreamCase> {};

TEST_P(EncoderStream, WritesTheExpectedBytes)
{
    const StreamCase& c = GetParam();
    EXPECT_EQ(Encode(c.model, c.image()), c.stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderStream, testing::ValuesIn(kStreamCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // refuses duplicates. "feed 1" becomes "feed_1"; two names that
                             // differ only in punctuation would collide.
                             std::string name;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Encoder, UnknownModelGivesNoStream)
{
    KVXTRVProcessBitmap encoder(0x4242);
    TestImage image(16, 1);
    // An arbitrary starting value: the failed query must leave the caller's variable as it was.
    long dots = 7;
    EXPECT_EQ(encoder.GetMaxDotsPerLine(dots), kKVXTRVErrUnknownModel);
    EXPECT_EQ(dots, 7);
    EXPECT_EQ(encoder.ProcessBitmap(1, 16, 2, image.bits.data()), kKVXTRVErrUnknownModel);
    // A refused bitmap leaves an empty stream, without even a margin or a form feed.
    EXPECT_EQ(encoder.GetProcessedBytesSize(), 0u);
}

TEST(Encoder, WithoutCompressionEveryLineIsRaw)
{
    // The same image is 05 02 7F 41 in the table above. With compression off it has to be the raw
    // command with its eight bytes, although that is longer.
    EXPECT_EQ(Encode(kKVXTRVProductM2, Runs({{B, 64}}), false), "06 14 04 08 FF FF FF FF FF FF FF FF 0C");
}

TEST(Encoder, ReusedEncoderReplacesItsStream)
{
    KVXTRVProcessBitmap encoder(kKVXTRVProductM2);
    // The first image gives the longer stream of the two, so bytes left over from it would show up
    // behind the second one.
    TestImage big = Runs({{B, 384}});
    TestImage blank(16, 1);
    ASSERT_EQ(encoder.ProcessBitmap(big.lines, big.width, big.rowBytes, big.bits.data()), 0);
    ASSERT_EQ(encoder.ProcessBitmap(blank.lines, blank.width, blank.rowBytes, blank.bits.data()), 0);
    EXPECT_EQ(Hex(encoder.GetProcessedBytes(), encoder.GetProcessedBytesSize()), "06 17 0C");
}

TEST(Encoder, ModelTableRows)
{
    ASSERT_EQ(KVXTRVAllModels().size(), 5u);
    const long dots[] = {192, 384, 384, 576, 576};
    for (std::size_t i = 0; i < 5; ++i) {
        const KVXTRVModel& m = KVXTRVAllModels()[i];
        // Compares addresses: a lookup has to return the table's own entry, not an equal copy.
        EXPECT_EQ(KVXTRVFindModel(m.productID), &m);
        EXPECT_EQ(m.dotsPerLine, dots[i]);
        // The first three rows are the 203 dpi models and the last two the 300 dpi ones, in step
        // with the widths listed above.
        EXPECT_EQ(m.dotsPerInch, i < 3 ? 203 : 300);
        EXPECT_EQ(std::string(m.name), "KVX Tavrel Printer M" + std::to_string(i + 1));
    }
    EXPECT_EQ(KVXTRVFindModel(0), nullptr);
}

// The line coding done the slow way, one dot at a time, as an oracle for the
// encoder's byte-wise scanning. `line` is already masked; it holds ink.
std::vector<UInt8> ReferenceLine(const std::vector<UInt8>& line)
{
    const unsigned long n = 8 * line.size();
    // The leftmost dot is the top bit of a byte: dot 0 is 0x80 and dot 9 is 0x40 of the second
    // byte.
    auto dot = [&](unsigned long p) { return ((line[p / 8] >> (7 - p % 8)) & 1) != 0; };
    // The skip command is kept apart from the run command because the latter's count byte covers
    // its own codes only. They are joined at the end.
    std::vector<UInt8> skip, coded;
    bool start = true;
    // The next dot that no run has taken yet. The loop below advances it, and so does the literal
    // branch of code, which is why both share one variable.
    unsigned long p = 1;
    // Writes a run of r dots of colour c. It loops because one code holds at most 63 dots, and the
    // rest may go out in another form.
    auto code = [&](bool c, unsigned long r, bool literals) {
        while (r > 0) {
            if (start) {
                // A skip costs two bytes, as much as the two white codes that cover 126 dots, so
                // it is used from 127 on. Its count is one byte: 300 white dots become 09 FF and
                // 45 dots remain, written as 2D.
                if (!c && r > 126) {
                    const unsigned long k = std::min(r, 255ul);
                    skip = {0x09, static_cast<UInt8>(k)};
                    r -= k;
                }
                // Opened even when the skip has used up the run, as with 127 white dots, so that
                // the next run finds its two head bytes in place. The count is filled in at the
                // end.
                coded = {0x05, 0};
                start = false;
            } else if (r <= 7 && literals && n - p >= 7 - r) {
                // A literal: the top bit marks it and the other seven are dots. The r dots of the
                // run come first and the 7 - r dots after it fill up. A last black dot followed by
                // white gives 0x80 + 0x40 = C0. The condition above makes sure that enough dots
                // remain.
                UInt8 b = 0x80;
                for (unsigned long i = 0; i < r; ++i)
                    b |= c ? static_cast<UInt8>(0x40 >> i) : 0;
                // Takes the dots from the line itself and moves p past them, so the caller must
                // not count them again.
                for (unsigned long i = r; i < 7; ++i, ++p)
                    b |= dot(p) ? static_cast<UInt8>(0x40 >> i) : 0;
                coded.push_back(b);
                r = 0;
            } else {
                // White codes are 01 to 3F and black ones 41 to 7F. 384 black dots are six times
                // 63 and 6 more: six bytes of 7F and then 46.
                const unsigned long m = std::min(r, 63ul);
                coded.push_back(static_cast<UInt8>(c ? 0x40 + m : m));
                r -= m;
            }
        }
    };
    bool c = dot(0);
    unsigned long r = 1;
    while (p < n) {
        if (dot(p) == c) {
            ++r;
            ++p;
        } else {
            // May move p beyond the dot that ended the run, so the next run has to start from
            // whatever dot p now points to, in either colour.
            code(c, r, true);
            if (p < n) {
                c = dot(p);
                r = 1;
                ++p;
            } else {
                // The literal took the line's last dots, so no run is left for the code after the
                // loop.
                r = 0;
            }
        }
    }
    // A white run at the end is dropped, since paper is white anyway. A black one is written as a
    // plain run: nine white dots and seven black end in 47, where a literal would have been FF.
    if (c && r != 0)
        code(c, r, false);
    while (coded.size() > 3 && coded.back() <= 0x3F)
        coded.pop_back();
    // The count leaves out the command byte and itself: 384 black dots have seven codes, hence 05
    // 07.
    coded[1] = static_cast<UInt8>(coded.size() - 2);
    // Raw lines are cut after their last inked byte. The loop has no lower bound, so a blank line
    // must not get here; both callers filter those out first.
    std::size_t last = line.size();
    while (line[last - 1] == 0)
        --last;
    std::vector<UInt8> raw = {0x04, static_cast<UInt8>(last)};
    raw.insert(raw.end(), line.begin(), line.begin() + static_cast<long>(last));
    // The raw form wins a tie. Three black and 13 white dots are 05 01 F0 when coded and 04 01 E0
    // when raw, three bytes each, so the raw one is returned. The skip counts towards the coded
    // length.
    if (skip.size() + coded.size() < raw.size()) {
        skip.insert(skip.end(), coded.begin(), coded.end());
        return skip;
    }
    return raw;
}

// Lines of random runs, short and long, on every model: byte for byte what
// the dot-by-dot coding gives.
TEST(Encoder, LinesMatchTheDotByDotCoding)
{
    // A fixed seed, so that a failing trial comes back on the next run.
    std::mt19937 random(2101);
    for (int trial = 0; trial < 4000; ++trial) {
        const KVXTRVModel& model = KVXTRVAllModels()[static_cast<std::size_t>(trial % 5)];
        const long width = 1 + static_cast<long>(random() % static_cast<unsigned long>(model.dotsPerLine));
        TestImage image(width, 1);
        // Cycles through long, medium and very short runs. As 3 and 5 have no common factor, each
        // model meets each of the three lengths within 15 trials.
        const unsigned longest = trial % 3 == 0 ? 300 : (trial % 3 == 1 ? 12 : 3);
        bool black = random() % 2;
        for (long x = 0; x < width;) {
            const long run = 1 + static_cast<long>(random() % longest);
            for (long i = 0; i < run && x < width; ++i, ++x)
                image.Set(x, 0, black);
            black = !black;
        }
        std::vector<UInt8> line(image.bits.begin(), image.bits.begin() + (width + 7) / 8);
        // ReferenceLine expects a masked line: it would code stray bits beyond the width as ink.
        line.back() &= KVXTRVProcessBitmap::GetBitMask(static_cast<unsigned long>(width));
        KVXTRVProcessBitmap encoder(model.productID);
        ASSERT_EQ(encoder.ProcessBitmap(1, width, image.rowBytes, image.bits.data()), 0);
        // Cuts off the two margin bytes in front and the form feed at the end, leaving just the
        // coding of the line.
        std::vector<UInt8> got(encoder.GetProcessedBytes() + 2,
                               encoder.GetProcessedBytes() + encoder.GetProcessedBytesSize() - 1);
        const bool blank = std::all_of(line.begin(), line.end(), [](UInt8 b) { return b == 0; });
        // A blank line at the end of a label is not fed, so nothing may stand between the margin
        // and the form feed.
        const std::vector<UInt8> expected = blank ? std::vector<UInt8>{} : ReferenceLine(line);
        ASSERT_EQ(Hex(got), Hex(expected)) << model.name << " width " << width << " line " << Hex(line);
    }
}

// Random images of every width up to past the head, sparse and dense, with
// junk beyond the width in each row, decode back to the same dots.
TEST(Encoder, RandomImagesRoundTripOnEveryModel)
{
    std::mt19937 random(20261218);
    for (const KVXTRVModel& model : KVXTRVAllModels()) {
        // Goes 24 dots beyond the head, so that images which have to be cut are covered too.
        for (long width = 1; width <= model.dotsPerLine + 24; ++width) {
            const long lines = 6;
            // One byte more than the width needs, so an encoder that ignored rowBytes would drift
            // from row to row.
            const long rowBytes = (width + 7) / 8 + 1;
            TestImage image(width, lines, rowBytes);
            // Each OR adds ink and each AND removes it. The share of set bits is 1/8 for density
            // 0, 3/8 for 1, 7/8 for 2 and 15/16 for 3.
            const unsigned density = static_cast<unsigned>(width % 4);  // 0 sparse .. 3 dense
            for (auto& byte : image.bits) {
                UInt8 b = static_cast<UInt8>(random());
                for (unsigned i = 0; i < density; ++i)
                    b |= static_cast<UInt8>(random());
                for (unsigned i = density; i < 2; ++i)
                    b &= static_cast<UInt8>(random());
                byte = b;
            }
            for (long x = 0; x < width; ++x)
                image.Set(x, 2, false);  // a blank line in between
            for (bool compression : {true, false}) {
                KVXTRVProcessBitmap encoder(model.productID);
                encoder.SetCompression(compression);
                ASSERT_EQ(encoder.ProcessBitmap(lines, width, rowBytes, image.bits.data()), 0);
                KVXTRVDecodeResult decoded =
                    KVXTRVDecodeStream(model.productID, encoder.GetProcessedBytes(), encoder.GetProcessedBytesSize());
                ASSERT_TRUE(decoded.ok) << decoded.error << " width " << width;
                ASSERT_EQ(decoded.labels.size(), 1u);
                const KVXTRVDecodedLabel& label = decoded.labels[0];
                const long kept = std::min(width, model.dotsPerLine);
                for (long y = 0; y < lines; ++y) {
                    // Here x counts from the image's left edge and runs over the whole head, so
                    // the margins on both sides are checked for stray ink as well.
                    for (long x = -label.marginDots; x < model.dotsPerLine - label.marginDots; ++x) {
                        // The range checks come first so that Get is asked only for dots inside
                        // the image.
                        const bool expected = x >= 0 && x < kept && image.Get(x, y);
                        ASSERT_EQ(label.Dot(label.marginDots + x, y), expected)
                            << model.name << " width " << width << " compression " << compression
                            << " dot " << x << " line " << y;
                    }
                }
            }
        }
    }
}

// Lines that repeat (bars, strokes, frames), apart or with blank lines
// between, and lines that differ only past the width or only in their last
// dot: the stream is every line coded on its own, byte for byte.
TEST(Encoder, RepeatedLinesAreCodedAsEachAlone)
{
    std::mt19937 random(3110);
    for (const KVXTRVModel& model : KVXTRVAllModels()) {
        // Widths within a byte, just past one and just short of eight, then one a little narrower
        // than the head and one that gets cut.
        for (long width : {1L, 7L, 9L, 63L, 200L, static_cast<long>(model.dotsPerLine) - 3, static_cast<long>(model.dotsPerLine) + 9}) {
            const long lines = 60;
            const long rowBytes = (width + 7) / 8 + 2;
            TestImage image(width, lines, rowBytes);
            std::vector<UInt8> kinds[3];
            for (auto& kind : kinds) {
                kind.resize(static_cast<std::size_t>(rowBytes));
                for (auto& byte : kind)
                    byte = static_cast<UInt8>(random() & random());
            }
            for (long y = 0; y < lines; ++y) {
                // Six picks in eight use one of three patterns, so equal neighbours are frequent.
                // Pick 3 is pattern 0 with other padding and must code the same; pick 4 is pattern
                // 1 with its last dot flipped, which an encoder reusing the previous line must
                // notice.
                const unsigned pick = static_cast<unsigned>(random() % 8);
                UInt8* row = image.bits.data() + y * rowBytes;
                if (pick >= 6)
                    continue;  // blank
                std::copy(kinds[pick % 3].begin(), kinds[pick % 3].end(), row);
                if (pick == 3)
                    for (long b = width; b < 8 * rowBytes; ++b)
                        row[b / 8] ^= static_cast<UInt8>((random() & 1) << (7 - b % 8));  // junk past the width
                if (pick == 4)
                    row[(width - 1) / 8] ^= static_cast<UInt8>(0x80 >> ((width - 1) % 8));  // the last dot
            }
            const long dots = std::min(width, static_cast<long>(model.dotsPerLine));
            const std::size_t bytes = static_cast<std::size_t>((dots + 7) / 8);
            KVXTRVProcessBitmap encoder(model.productID);
            ASSERT_EQ(encoder.ProcessBitmap(lines, width, rowBytes, image.bits.data()), 0);
            const UInt8* stream = encoder.GetProcessedBytes();
            // Taken from the stream under test, so this test says nothing about the margin; the
            // table above does.
            std::vector<UInt8> expected(stream, stream + 2);  // the margin
            unsigned blank = 0;
            for (long y = 0; y < lines; ++y) {
                std::vector<UInt8> line(image.bits.begin() + y * rowBytes, image.bits.begin() + y * rowBytes + static_cast<long>(bytes));
                line.back() &= KVXTRVProcessBitmap::GetBitMask(static_cast<unsigned long>(dots));
                // Judged after masking, because a row with junk past the width still counts as
                // blank.
                if (std::all_of(line.begin(), line.end(), [](UInt8 b) { return b == 0; })) {
                    ++blank;
                    continue;
                }
                // One blank line is a single 0A and more are 0B with a count. With 60 lines the
                // count stays below 255, so it need not be split here.
                if (blank == 1)
                    expected.push_back(kCmdFeedLine);
                else if (blank > 1)
                    expected.insert(expected.end(), {kCmdFeedLines, static_cast<UInt8>(blank)});
                blank = 0;
                const std::vector<UInt8> coded = ReferenceLine(line);
                expected.insert(expected.end(), coded.begin(), coded.end());
            }
            // Blank lines still counted at this point are at the bottom and are dropped, not fed.
            expected.push_back(kCmdFormFeed);
            ASSERT_EQ(Hex(std::vector<UInt8>(stream, stream + encoder.GetProcessedBytesSize())), Hex(expected))
                << model.name << " width " << width;
        }
    }
}

} // namespace
