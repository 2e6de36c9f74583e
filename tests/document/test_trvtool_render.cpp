// trvtool render: the print view of a label written as a 1-bit PNG.
#include "DocumentTestSupport.h"

#include "TRDocument.h"
#include "TRPrintView.h"

#include <QImage>
#include <QProcess>

namespace {

const QString kFixture = QStringLiteral(TRV_FIXTURES_DIR "/text/address-label.trvLabel");

class TrvtoolRender : public ::testing::Test {
protected:
    // The defaults are written out while their folder is still there: a
    // write at exit would make the removed folder again.
    ~TrvtoolRender() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override { fnd::UserDefaults::setStandardSettingsPath(dir.filePath("defaults.ini")); }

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

    QTemporaryDir dir;
};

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

TEST_F(TrvtoolRender, FlipTurnsThePictureHalfATurnAndRecordsDiffer)
{
    const QString up = dir.filePath("up.png"), turned = dir.filePath("turned.png"), other = dir.filePath("other.png");
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "0", "--out", up}), 0);
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "0", "--flip", "--out", turned}), 0);
    ASSERT_EQ(run({kFixture, "--dpi", "203", "--record", "1", "--out", other}), 0);
    const QImage a(up), b(turned), c(other);
    EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32), a.mirrored(true, true).convertToFormat(QImage::Format_RGB32));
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
