// trvtool render: the print view of a label written as a 1-bit PNG.
#include "DocumentTestSupport.h"

#include "TRDocument.h"
#include "TRPrintView.h"

#include <QImage>
#include <QProcess>

namespace {

const QString kFixture = QStringLiteral(TRV_FIXTURES_DIR "/text/address-label.trvLabel");

class TrvtoolRender : public DocumentTest {
protected:
    int run(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(TRV_BINARY_DIR "/bin/trvtool"), QStringList{"render"} + args);
        p.waitForFinished(60000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QSize printViewSize(int dpi)
    {
        TRDocument doc;
        QString error;
        EXPECT_TRUE(doc.readFromFile(kFixture, "Label", error)) << error.toStdString();
        auto view = doc.openAndInitializePrintView(false, float(dpi) / 72.0f, dpi, false);
        return view ? view->pixelSize() : QSize();
    }

    // The label drawn here as the tool should: through the print view, turned by
    // the view itself when flipped.
    QImage renderHere(int dpi, int record, bool flipped)
    {
        TRDocument doc;
        QString error;
        EXPECT_TRUE(doc.readFromFile(kFixture, "Label", error)) << error.toStdString();
        auto view = doc.openAndInitializePrintView(false, float(dpi) / 72.0f, dpi, flipped);
        if (!view || !doc.setCurrentRecordIndex(record))
            return {};
        view->setShouldAntiAlias(false);
        doc.serializeBarcodes();
        const QImage image = view->render().convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
        doc.closePrintView(std::move(view));
        return image;
    }

    QTemporaryDir dir;
};

bool black(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

// Black dots of a that have no black dot of b within one dot: a turn drawn by
// the painter may fall one dot off the same turn made on the finished pixels.
int dotsAwayFrom(const QImage& a, const QImage& b)
{
    int away = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (black(a, x, y)) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = black(b, x + dx, y + dy);
                away += !near;
            }
    return away;
}

int blackDots(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += black(image, x, y);
    return n;
}

bool onlyBlackAndWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

TEST_F(TrvtoolRender, WritesThePrintViewAtEachResolution)
{
    for (int dpi : {203, 300}) {
        const QString out = dir.filePath(QStringLiteral("label-%1.png").arg(dpi));
        ASSERT_EQ(run({kFixture, "--dpi", QString::number(dpi), "--record", "0", "--out", out}), 0) << dpi;
        const QImage image(out);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), printViewSize(dpi)) << dpi;
        EXPECT_TRUE(onlyBlackAndWhite(image)) << dpi;
    }
}

TEST_F(TrvtoolRender, FlipDrawsThroughThePrintViewsTurnAndRecordsDiffer)
{
    const QString up = dir.filePath("up.png"), turned = dir.filePath("turned.png"), other = dir.filePath("other.png");
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "0", "--out", up}), 0);
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "0", "--flip", "--out", turned}), 0);
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "1", "--out", other}), 0);
    const QImage a(up), b(turned), c(other);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());

    // The tool's flipped picture is the print view's own turn, dot for dot.
    EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32),
              renderHere(203, 0, true).convertToFormat(QImage::Format_RGB32));

    // And that turn is the upright label turned half a turn: the same dots,
    // each where the turn puts it, give or take the one dot a painter's
    // rounding moves an edge.
    const QImage byHand = a.mirrored(true, true);
    ASSERT_EQ(b.size(), byHand.size());
    const int dots = blackDots(byHand);
    ASSERT_GT(dots, 1000);
    EXPECT_NEAR(blackDots(b), dots, dots / 50);
    EXPECT_EQ(dotsAwayFrom(b, byHand), 0);
    EXPECT_EQ(dotsAwayFrom(byHand, b), 0);
    EXPECT_NE(b.convertToFormat(QImage::Format_RGB32), a.convertToFormat(QImage::Format_RGB32));

    EXPECT_NE(a, c);
}

TEST_F(TrvtoolRender, BadArgumentsAndRecordsFailWithAMessage)
{
    QString err;
    EXPECT_EQ(run({kFixture, "--dpi", "203", "--record", "9", "--out", dir.filePath("x.png")}, &err), 1);
    EXPECT_TRUE(err.contains("no such record")) << err.toStdString();
    EXPECT_EQ(run({kFixture, "--dpi", "zero", "--out", dir.filePath("x.png")}, &err), 1);
    EXPECT_EQ(run({dir.filePath("missing.trvLabel"), "--dpi", "203", "--out", dir.filePath("x.png")}, &err), 1);
    EXPECT_TRUE(err.contains("cannot open")) << err.toStdString();
}
