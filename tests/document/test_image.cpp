/*
 * Reads small picture files, checks that their size in points follows from pixels and resolution,
 * and sends pictures through keyed archives and back. Archiving and unarchiving share one registry
 * that is filled on first use. The last test damages the archived picture data while leaving the
 * surrounding XML intact, so the failure has to come from reading the picture.
 */
#include "TRImage.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(TRV_FIXTURES_DIR "/image/") + QLatin1String(name);
}

// Both statics are initialised on the first call only, registry before done. The comma expression
// turns the registration into an initialiser, so the classes are registered once however many
// tests call this.
fnd::ArchiveRegistry& imageRegistry()
{
    static fnd::ArchiveRegistry registry;
    static const bool done = (registerImageArchiveClasses(registry), true);
    (void)done;
    return registry;
}

QByteArray archive(const std::shared_ptr<TRImage>& image, fnd::KeyedArchiver::Format format)
{
    fnd::KeyedArchiver archiver(imageRegistry());
    archiver.setOutputFormat(format);
    archiver.encodeObject(image, "root");
    return archiver.encodedData();
}

// Every pixel differs from the others, and the channels change in different directions, so swapped
// channels and mirrored or shifted rows would be noticed. Values stay in range: the last pixel is
// (200, 200, 95).
QImage pattern()
{
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 40));
    return image;
}

// Converting both sides first makes the comparison independent of the pixel format a picture was
// decoded into.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// The size in points is pixels * 72 / dpi: 4 pixels give 3 at 96 dpi and 0.96 at 300 dpi. PNG and
// BMP record whole pixels per metre, so 96 dpi is stored as 3780, or about 96.01 dpi, which is why
// the sizes are compared with a tolerance.
TEST(TRImage, SizeFollowsTheRecordedResolutionAnd72DpiWithoutOne)
{
    struct Row {
        const char* file;
        float width, height;
    };
    const Row rows[] = {
        {"grey-no-resolution.png", 4, 2},
        {"grey-96dpi.png", 3, 1.5},
        {"grey-300dpi.png", 0.96f, 0.48f},
        {"grey-no-resolution.bmp", 4, 2},
        {"grey-96dpi.bmp", 3, 1.5},
    };
    for (const Row& row : rows) {
        QString error;
        auto image = TRImage::imageWithContentsOfFile(fixture(row.file), &error);
        ASSERT_TRUE(image) << row.file << " " << error.toStdString();
        // The resolution affects only the size in points; the bitmap keeps its 4 x 2 pixels.
        EXPECT_EQ(image->bitmap().size(), QSize(4, 2)) << row.file;
        EXPECT_NEAR(image->size().width, row.width, 0.001) << row.file;
        EXPECT_NEAR(image->size().height, row.height, 0.001) << row.file;
    }
}

TEST(TRImage, UnreadableFilesGiveAReason)
{
    for (const char* name : {"truncated.png", "truncated.jpg", "truncated.bmp", "truncated.gif", "enormous.png",
                             "not-a-picture.png", "missing.png"}) {
        // Declared inside the loop, so the reason given for one file cannot pass for that of the
        // next.
        QString error;
        EXPECT_FALSE(TRImage::imageWithContentsOfFile(fixture(name), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    QString error;
    EXPECT_FALSE(TRImage::imageWithContentsOfFile(fixture("enormous.png"), &error));
    EXPECT_EQ(error, "The picture is too large: 60000 x 60000 pixels.");
    EXPECT_FALSE(TRImage::imageWithData(QByteArray(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TRImage, ArchivesAsABitmapRepresentationWithTiffData)
{
    // Colour pictures from files and grey camera frames alike.
    QImage grey(7, 2, QImage::Format_Grayscale8);
    // Rows are padded to four bytes, so seven grey pixels occupy eight. Asking for the scan line
    // in each row keeps the writes aligned.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            grey.scanLine(y)[x] = uchar(x * 40 + y);
    for (const QImage& bitmap : {pattern(), grey}) {
        // The size in points matches neither bitmap's pixel size, so it can only be right after
        // decoding if the archive carried it.
        auto original = std::make_shared<TRImage>(bitmap, fnd::Size{3.5f, 2.25f});
        for (auto format : {fnd::KeyedArchiver::Format::Binary, fnd::KeyedArchiver::Format::XML}) {
            const QByteArray data = archive(original, format);
            ASSERT_FALSE(data.isEmpty());
            fnd::KeyedUnarchiver unarchiver(data, imageRegistry());
            auto decoded = unarchiver.decodeObjectOfClass<TRImage>("root");
            ASSERT_FALSE(unarchiver.failed()) << unarchiver.errorMessage().toStdString();
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->size(), original->size());
            EXPECT_TRUE(samePixels(decoded->bitmap(), original->bitmap())) << bitmap.format();
        }
    }
    auto image = std::make_shared<TRImage>(pattern(), fnd::Size{3.5f, 2.25f});

    // The platform's shape: NSImage { NSSize, NSReps = [[0, NSBitmapImageRep { NSTIFFRepresentation }]] }.
    const QString xml = QString::fromUtf8(archive(image, fnd::KeyedArchiver::Format::XML));
    for (const char* text : {"NSImage", "NSBitmapImageRep", "NSImageRep", "NSReps", "NSTIFFRepresentation",
                             "{3.5, 2.25}"})
        EXPECT_TRUE(xml.contains(QLatin1String(text))) << text;
    // A TIFF file opens with its byte order: II for little-endian, followed by the number 42,
    // which is the asterisk, or MM for big-endian. Either is accepted.
    EXPECT_TRUE(image->TIFFRepresentation().startsWith("II*") || image->TIFFRepresentation().startsWith("MM"));
}

TEST(TRImage, ArchivedPictureThatCannotBeReadFailsTheArchive)
{
    // A TIFF representation cut short: the reader says why and nothing is built.
    auto image = std::make_shared<TRImage>(pattern(), fnd::Size{5, 3});
    QByteArray data = archive(image, fnd::KeyedArchiver::Format::XML);
    const QByteArray tiff = image->TIFFRepresentation();
    const QByteArray encoded = tiff.toBase64();
    // Finds the picture by the first 40 characters of its base64 text, which encode 30 bytes.
    const qsizetype at = data.indexOf(encoded.left(40));
    ASSERT_GE(at, 0);
    // Replace the data with the base64 of its first 16 bytes.
    const qsizetype end = data.indexOf("</data>", at);
    // Sixteen bytes keep the 8-byte TIFF header, so the data still looks like a TIFF but lacks
    // most of its content. The XML around it stays well-formed.
    data.replace(at, end - at, tiff.left(16).toBase64());

    fnd::KeyedUnarchiver unarchiver(data, imageRegistry());
    auto decoded = unarchiver.decodeObjectOfClass<TRImage>("root");
    EXPECT_TRUE(unarchiver.failed());
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(unarchiver.errorMessage().contains("picture")) << unarchiver.errorMessage().toStdString();
}

} // namespace
