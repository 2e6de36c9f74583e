// The stream decoder: labels with their settings, streams in pieces, and the
// streams it must refuse.
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-written hex streams to the stream decoder and checks the labels, commands or error
// text that come back. This helper decodes a whole stream in one call; the tests of split input
// and of the state after an error drive KVXTRVStreamDecoder themselves, with Feed first, Finish
// where the end of the stream matters, and the Take calls last. Dot positions include the margin,
// so expected values add margin, skip and place in the line. Refused streams sit in one table that
// a parameterised test runs through.
KVXTRVDecodeResult Decode(UInt16 model, const std::string& hex)
{
    const std::vector<UInt8> bytes = Bytes(hex);
    return KVXTRVDecodeStream(model, bytes.data(), bytes.size());
}

TEST(StreamDecoder, RebuildsLabelsWithTheirSettings)
{
    // Set-up, then a label with a raw line, a feed and a skipped coded line,
    // then an empty label after a new margin.
    KVXTRVDecodeResult r = Decode(kKVXTRVProductM2,
        "0F 06 02 0E FA 17 01 06 01 04 01 C0 0B 02 09 80 05 02 43 A0 0C 06 03 0C");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.labels.size(), 2u);
    const KVXTRVDecodedLabel& a = r.labels[0];
    EXPECT_EQ(a.width, 384);
    // One raw line, a feed of 2 and one coded line make 4.
    EXPECT_EQ(a.lines, 4);
    // The margin of 2 mm set first is replaced by 06 01 before a line is printed, so 1 mm at 8
    // dots per mm counts.
    EXPECT_EQ(a.marginDots, 8);
    EXPECT_EQ(a.marginCommand, 0x06);
    EXPECT_TRUE(a.hasDensity);
    // The density byte is signed: FA is -6.
    EXPECT_EQ(a.density, -6);
    EXPECT_TRUE(a.hasFineMode && a.fineMode);
    EXPECT_TRUE(a.Dot(8, 0) && a.Dot(9, 0) && !a.Dot(10, 0) && !a.Dot(7, 0));
    for (long x = 0; x < 384; ++x) {
        EXPECT_FALSE(a.Dot(x, 1));
        EXPECT_FALSE(a.Dot(x, 2));
        // 128 skipped, 3 black, literal 0100000: black at 128..130 and 132
        const bool black = x == 136 || x == 137 || x == 138 || x == 140;
        EXPECT_EQ(a.Dot(x, 3), black) << x;
    }
    EXPECT_EQ(r.labels[1].lines, 0);
    EXPECT_EQ(r.labels[1].marginDots, 24);
    EXPECT_FALSE(r.unfinishedLabel);
}

TEST(StreamDecoder, MarginsFollowTheModelsResolution)
{
    KVXTRVDecodeResult r = Decode(kKVXTRVProductM4, "06 17 04 01 80 0C 16 21 04 01 80 0C 0D 02 0C");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.labels.size(), 3u);
    EXPECT_EQ(r.labels[0].marginDots, 272);  // 23 mm at 11.81 dots per mm
    EXPECT_TRUE(r.labels[0].Dot(272, 0));
    // Command 16 gives the margin in dots, so 0x21 is taken as 33 without scaling.
    EXPECT_EQ(r.labels[1].marginDots, 0x21);
    EXPECT_TRUE(r.labels[2].hasFineMode && r.labels[2].fineMode);
}

TEST(StreamDecoder, DotsBeyondTheHeadAreDropped)
{
    // 24 mm margin on the 192-dot head leaves 0 dots: the line prints white.
    KVXTRVDecodeResult r = Decode(kKVXTRVProductM1, "06 18 04 01 FF 0C");
    ASSERT_TRUE(r.ok) << r.error;
    for (long x = 0; x < 192; ++x)
        EXPECT_FALSE(r.labels[0].Dot(x, 0));
}

TEST(StreamDecoder, BytesInPiecesDecodeAsAWhole)
{
    const std::vector<UInt8> bytes = Bytes("06 02 04 02 F0 0F 0B 03 09 FF 05 03 3F 41 81 0C 01");
    KVXTRVStreamDecoder decoder(kKVXTRVProductM2);
    // Single bytes split commands from their operands, so Feed must accept an incomplete command
    // and keep it until the rest arrives.
    for (UInt8 b : bytes)
        ASSERT_TRUE(decoder.Feed(&b, 1)) << decoder.Error();
    EXPECT_TRUE(decoder.Finish());
    const auto commands = decoder.TakeCommands();
    ASSERT_EQ(commands.size(), 7u);
    // Offsets count from the start of the stream, not of the piece: 2 + 4 + 2 + 2 + 5 bytes come
    // before the form feed.
    EXPECT_EQ(commands[5].offset, 15u);
    EXPECT_EQ(KVXTRVDescribeCommand(commands[3]), "skip 255 dots");
    EXPECT_EQ(KVXTRVDescribeCommand(commands[6]), "status request");
    const auto labels = decoder.TakeLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].lines, 5);
    // 3F is 63 white dots, 41 is one black dot and 81 is seven literal dots with the last one
    // black. After the margin of 16 and the skip of 255, black falls at 334 and 341.
    EXPECT_TRUE(labels[0].Dot(16 + 255 + 63, 4));
    EXPECT_TRUE(labels[0].Dot(16 + 255 + 64 + 6, 4));
    EXPECT_FALSE(labels[0].Dot(16 + 255 + 64 + 5, 4));
}

TEST(StreamDecoder, LabelWithoutFormFeedIsReportedUnfinished)
{
    KVXTRVDecodeResult r = Decode(kKVXTRVProductM2, "06 02 04 01 80");
    // A missing form feed is no error; the label is flagged and kept out of the list.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.labels.empty());
    EXPECT_TRUE(r.unfinishedLabel);
}

struct RefusedCase {
    UInt16 model;
    const char* stream;
    const char* error;
};

// GoogleTest calls this to print a parameter, so a failing case is named by its stream.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.stream;
}

class StreamDecoderRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(StreamDecoderRefuses, WithAClearError)
{
    const RefusedCase& c = GetParam();
    KVXTRVDecodeResult r = Decode(c.model, c.stream);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
}

// Several cases sit just past a limit: 25 raw bytes are 200 dots on a 192-dot head, and runs of 63
// + 63 + 63 + 4 make 193. A skip with no coded line after it is reported at the byte where that
// line should have started.
INSTANTIATE_TEST_SUITE_P(Cases, StreamDecoderRefuses, testing::Values(
    RefusedCase{kKVXTRVProductM2, "06 00 42 0C", "unknown command 0x42 at byte 2"},
    RefusedCase{kKVXTRVProductM2, "06", "truncated command 0x06 at byte 0"},
    RefusedCase{kKVXTRVProductM2, "06 00 04 05 FF FF", "truncated command 0x04 at byte 2"},
    RefusedCase{kKVXTRVProductM2, "05", "truncated command 0x05 at byte 0"},
    RefusedCase{kKVXTRVProductM2, "09 80 04 01 80", "white-dot skip not followed by a coded line at byte 2"},
    RefusedCase{kKVXTRVProductM2, "09 80", "white-dot skip without its coded line at byte 2"},
    RefusedCase{kKVXTRVProductM2, "09 00 05 01 41", "white-dot skip of 0 dots at byte 0"},
    RefusedCase{kKVXTRVProductM2, "0B 01", "feed of 1 lines at byte 0"},
    RefusedCase{kKVXTRVProductM2, "0E 07", "density step 0x07 out of range at byte 0"},
    RefusedCase{kKVXTRVProductM2, "0D 02", "fine-mode command 0x0D is not this model's at byte 0"},
    RefusedCase{kKVXTRVProductM4, "17 01", "fine-mode command 0x17 is not this model's at byte 0"},
    RefusedCase{kKVXTRVProductM4, "0D 01", "fine-mode value 1 at byte 0"},
    RefusedCase{kKVXTRVProductM2, "16 00", "margin in dots sent to a 203-dpi model at byte 0"},
    RefusedCase{kKVXTRVProductM1, "04 19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                "raw line of 25 bytes is wider than the head at byte 0"},
    RefusedCase{kKVXTRVProductM1, "05 04 7F 7F 7F 44", "coded line is wider than the head at byte 0"},
    RefusedCase{kKVXTRVProductM1, "05 01 00", "coded line holds a run of no dots at byte 0"},
    RefusedCase{0x4242, "0C", "unknown printer model 0x4242"}));

TEST(StreamDecoder, RefusesALabelLongerThanItsLimit)
{
    std::string stream;
    // The <= adds one feed beyond the limit: 257 feeds of 255 lines make exactly 65535, and the
    // 258th goes over.
    for (long n = 0; n <= KVXTRVStreamDecoder::kMaxLines / 255; ++n)
        stream += "0B FF ";
    KVXTRVDecodeResult r = Decode(kKVXTRVProductM2, stream);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("label longer than 65535 lines"), std::string::npos) << r.error;
}

TEST(StreamDecoder, StopsAtTheFirstError)
{
    KVXTRVStreamDecoder decoder(kKVXTRVProductM2);
    const std::vector<UInt8> bad = Bytes("0C 77 0C");
    EXPECT_FALSE(decoder.Feed(bad.data(), bad.size()));
    const std::vector<UInt8> good = Bytes("0C");
    EXPECT_FALSE(decoder.Feed(good.data(), good.size()));
    // The label finished before the bad byte is kept, while the form feeds after it, in the same
    // piece and in the next, add none.
    EXPECT_EQ(decoder.TakeLabels().size(), 1u);
    EXPECT_EQ(decoder.Error(), "unknown command 0x77 at byte 1");
}

} // namespace
