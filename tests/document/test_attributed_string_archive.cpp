/*
 * Writes styled text into a keyed archive, reads it back and checks that the letters, the runs and
 * their attributes survive. The fixture's archive() and unarchive() form the round trip: both use
 * one registry, which SetUp fills with the text classes first, and both name the object "text", so
 * the keys have to match. The tests of the two formats and of damaged run tables go through this
 * pair, while the one on short-lived wrappers drives the archiver itself to store two objects.
 */
#include "AttributedStringArchiving.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

class AttributedStringArchive : public ::testing::Test {
protected:
    void SetUp() override { registerTextArchiveClasses(&registry); }

    QByteArray archive(const TextStorage& text, fnd::KeyedArchiver::Format format)
    {
        fnd::KeyedArchiver a(registry);
        a.setOutputFormat(format);
        a.encodeObject(std::make_shared<ArchivedAttributedString>(text), "text");
        return a.encodedData();
    }

    std::shared_ptr<ArchivedAttributedString> unarchive(const QByteArray& data, QString* error = nullptr)
    {
        fnd::KeyedUnarchiver u(data, registry);
        auto out = u.decodeObjectOfClass<ArchivedAttributedString>("text");
        // The message is copied out before the return, as a failed read hands back null and the
        // unarchiver dies with this call.
        if (error)
            *error = u.errorMessage();
        return u.failed() ? nullptr : out;
    }

    fnd::ArchiveRegistry registry;
};

TextAttributes attrs(const char* family, double size, bool bold, int alignment)
{
    TextAttributes a;
    a.font = QFont(QString::fromLatin1(family));
    a.font->setPointSizeF(size);
    a.font->setBold(bold);
    a.alignment = alignment;
    return a;
}

} // namespace

TEST_F(AttributedStringArchive, TwoFontsAlignmentColourAndUnderlineRoundTrip)
{
    TextStorage text;
    TextAttributes first = attrs("DejaVu Sans", 14, true, TRTextAlignmentCenter);
    TextAttributes second = attrs("DejaVu Serif", 9.5, false, TRTextAlignmentCenter);
    second.underline = 1;
    second.color = QColor::fromRgbF(1, 0, 0);
    text.append(QStringLiteral("Bold name\n"), first);
    // The letters ü and ï make this run 18 characters but 20 bytes in UTF-8, so a length counted
    // in bytes would show up below. Going back to the first attributes afterwards gives three runs
    // with two distinct sets.
    text.append(QStringLiteral("serif line ünïcode"), second);
    text.append(QStringLiteral(" again bold"), first);

    for (auto format : {fnd::KeyedArchiver::Format::Binary, fnd::KeyedArchiver::Format::XML}) {
        const QByteArray data = archive(text, format);
        ASSERT_FALSE(data.isEmpty());
        auto back = unarchive(data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text.string(), text.string());
        const QList<TextRun> want = text.runs(), got = back->text.runs();
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].length, want[i].length) << "run " << i;
            EXPECT_TRUE(got[i].attributes == want[i].attributes)
                << "run " << i << ": " << got[i].attributes.font->toString().toStdString() << " vs "
                << want[i].attributes.font->toString().toStdString();
        }
    }
}

TEST_F(AttributedStringArchive, TemporariesInOneArchiveStayApart)
{
    // Wrappers made for the archive die right after their key is written.
    fnd::KeyedArchiver a(registry);
    a.encodeObject(std::make_shared<ArchivedAttributedString>(TextStorage("one", attrs("DejaVu Sans", 10, false, 0))), "a");
    // The second wrapper may be allocated at the address the first one just freed, so an archiver
    // that recognised objects by address alone would store "b" as another reference to "one".
    a.encodeObject(std::make_shared<ArchivedAttributedString>(TextStorage("two", attrs("DejaVu Serif", 20, true, 1))), "b");
    fnd::KeyedUnarchiver u(a.encodedData(), registry);
    auto one = u.decodeObjectOfClass<ArchivedAttributedString>("a");
    auto two = u.decodeObjectOfClass<ArchivedAttributedString>("b");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->text.string(), QStringLiteral("one"));
    EXPECT_EQ(two->text.string(), QStringLiteral("two"));
    EXPECT_EQ(two->text.attributesAt(0).font->pointSizeF(), 20);
}

TEST_F(AttributedStringArchive, FontNamesCarryFamilyAndStyle)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setItalic(true);
    EXPECT_EQ(archivedFontName(f), QStringLiteral("DejaVuSans-BoldItalic"));
    const QFont back = fontFromArchivedName(QStringLiteral("DejaVuSans-BoldItalic"), 11);
    EXPECT_EQ(back.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());
    EXPECT_EQ(back.pointSizeF(), 11);
    // A family this machine lacks keeps its name.
    EXPECT_EQ(fontFromArchivedName(QStringLiteral("Helvetica"), 12).family(), QStringLiteral("Helvetica"));
}

TEST_F(AttributedStringArchive, BadRunTablesFailCleanly)
{
    TextStorage text;
    text.append(QStringLiteral("ab"), attrs("DejaVu Sans", 10, false, 0));
    text.append(QStringLiteral("cd"), attrs("DejaVu Sans", 12, false, 0));
    // XML keeps the run table as base64 text, so one replacement can damage it and leave the rest
    // of the archive as it was.
    const QByteArray good = archive(text, fnd::KeyedArchiver::Format::XML);
    ASSERT_TRUE(unarchive(good));
    // The run table is the NSAttributeInfo data: 02 00 02 01 (base64 AgACAQ==).
    ASSERT_TRUE(good.contains("AgACAQ=="));
    // A table is pairs of run length and attribute index: the good one gives two characters
    // attributes 0 and two characters attributes 1. Against four characters and two sets of
    // attributes, the bad ones reach 2 + 4 = 6, point to 5, stop at 2, or end on a byte whose high
    // bit calls for another.
    const struct {
        const char* what;
        const char* table;
    } bad[] = {
        {"runs longer than the text", "AgAEAQ=="},   // 02 00 04 01
        {"index past the attributes", "AgACBQ=="},   // 02 00 02 05
        {"runs short of the text", "AgA="},          // 02 00
        {"number never ends", "AoA="},               // 02 80
    };
    for (const auto& b : bad) {
        QByteArray data = good;
        data.replace("AgACAQ==", b.table);
        QString error;
        EXPECT_FALSE(unarchive(data, &error)) << b.what;
        EXPECT_FALSE(error.isEmpty()) << b.what;
    }
}
