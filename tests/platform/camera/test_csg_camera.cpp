/*
 * Exercises CSGCamera against a synthetic device whose behaviour is picked by the TRV_CAMERA
 * environment variable. Each camera test sets a mode first, then builds a camera, attaches a
 * collector as its delegate and starts it at a size. Frames are pulled by calling
 * sequenceGrabberIdle() directly, so counts are exact, except in the timer test, which lets the
 * event loop deliver them. The last test needs no camera and checks the dictionary form of a
 * camera description.
 */
#include "CSGCamera.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The variable belongs to the whole process, so only one mode can hold at a time. Declared before
// the camera, it is destroyed after it, and the mode stays set for the camera's whole life.
struct CameraMode {
    explicit CameraMode(const char* mode) { qputenv("TRV_CAMERA", mode); }
    ~CameraMode() { qunsetenv("TRV_CAMERA"); }
};

struct FrameCollector : CSGCameraDelegate {
    void cameraDidReceiveFrame(CSGCamera& camera, const CSGImage& image) override
    {
        frames.push_back(image);
        // The frame is stored before stop() runs, so the one that triggers the stop is still
        // counted.
        if (stopOnFrame)
            camera.stop();
    }
    std::vector<CSGImage> frames;
    bool stopOnFrame = false;
};

// Puts the wall clock on the scale of sampleTime(), so that the two can be compared.
double nowSinceReferenceDate()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0;
}

// Returns the exception's reason, or "started" when nothing was thrown, so an unexpected success
// shows up as a text mismatch in the caller.
std::string startFailure(QSizeF size)
{
    CSGCamera camera;
    try {
        camera.startWithSize(size);
    } catch (const CSGCameraException& e) {
        EXPECT_EQ(CSGCameraException::name(), "SequenceGrabber Error");
        EXPECT_FALSE(camera.started());
        return e.reason().toStdString();
    }
    return "started";
}

TEST(CSGCamera, ListsEveryInputOfEveryDevice)
{
    struct Row {
        const char* mode;
        bool hasCamera;
        QList<CSGCameraDescription> list;
    };
    const Row rows[] = {
        {"none", false, {}},
        {"busy", false, {}},
        {"one", true, {{"Synthetic Camera", "Synthetic Input", 0}}},
        {"two-inputs", true, {{"Synthetic Camera", "Synthetic Input A", 0}, {"Synthetic Camera", "Synthetic Input B", 1}}},
    };
    for (const Row& row : rows) {
        // Lives for one pass of the loop, so each row's mode is unset before the next is set.
        CameraMode mode(row.mode);
        EXPECT_EQ(CSGCamera::hasCamera(), row.hasCamera) << row.mode;
        EXPECT_EQ(CSGCamera::cameraList(), row.list) << row.mode;
    }
}

TEST(CSGCamera, StartFailuresNameTheFailingStep)
{
    {
        CameraMode mode("busy");
        EXPECT_EQ(startFailure({336, 256}), "The camera is already in use.");
    }
    {
        CameraMode mode("none");
        EXPECT_EQ(startFailure({336, 256}), "SGNewChannel() returned -9400");
    }
    {
        CameraMode mode("one");
        // Sizes lose their fraction, as 320.9 becomes 320 in the frame test, so a width of 0.5
        // leaves no whole pixel.
        EXPECT_EQ(startFailure({0.5, 240}), "QTNewGWorld() returned -50");
    }
}

TEST(CSGCamera, FrameIsGreyImageOfTheBufferSizeWithItsSampleTime)
{
    CameraMode mode("two-inputs");
    CSGCamera camera;
    FrameCollector collector;
    camera.setDelegate(&collector);
    camera.setCamera(CSGCameraDescription{"Synthetic Camera", "Synthetic Input B", 1});

    // The start falls between these two clock readings, which gives the first sample time a lower
    // and an upper bound.
    const double before = nowSinceReferenceDate();
    ASSERT_TRUE(camera.startWithSize({320.9, 240.2}));
    const double after = nowSinceReferenceDate();
    EXPECT_TRUE(camera.started());
    camera.sequenceGrabberIdle();
    camera.sequenceGrabberIdle();
    ASSERT_EQ(collector.frames.size(), 2u);

    const QImage& image = collector.frames[0].image();
    // The fraction is cut, not rounded: 320.9 would round to 321.
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    // Input 1 of the synthetic camera is white on the left, black on the right.
    EXPECT_EQ(qGray(image.pixel(0, 0)), 255);
    // Columns 159 and 160 lie on either side of the middle of a 320-pixel row, so the edge must
    // fall exactly between them.
    EXPECT_EQ(qGray(image.pixel(159, 239)), 255);
    EXPECT_EQ(qGray(image.pixel(160, 0)), 0);
    EXPECT_EQ(qGray(image.pixel(319, 239)), 0);

    // Time values of 20 and 40 in units of 1/600 s after the start.
    const double t0 = collector.frames[0].sampleTime();
    EXPECT_GE(t0, before + 20.0 / 600);
    EXPECT_LE(t0, after + 20.0 / 600);
    EXPECT_NEAR(collector.frames[1].sampleTime() - t0, 20.0 / 600, 1e-6);
    EXPECT_TRUE(collector.frames[0].description().startsWith("<CSGImage: 0x"));
    EXPECT_TRUE(collector.frames[0].description().endsWith(QString::asprintf("(sampleTime=%.4f)", t0)));
}

TEST(CSGCamera, SwitchingInputRestartsAtTheSameSizeAndStopIsFinal)
{
    CameraMode mode("two-inputs");
    CSGCamera camera;
    FrameCollector collector;
    camera.setDelegate(&collector);
    camera.startWithSize({64, 48});
    camera.sequenceGrabberIdle();
    // Changing the input of a running camera needs no second startWithSize(): it keeps running,
    // and the next frame has the new input's white left side at the old 64 by 48.
    camera.setCamera(CSGCameraDescription{"Synthetic Camera", "Synthetic Input B", 1});
    EXPECT_TRUE(camera.started());
    camera.sequenceGrabberIdle();
    ASSERT_EQ(collector.frames.size(), 2u);
    EXPECT_EQ(qGray(collector.frames[0].image().pixel(0, 0)), 0);
    EXPECT_EQ(qGray(collector.frames[1].image().pixel(0, 0)), 255);
    EXPECT_EQ(collector.frames[1].image().size(), QSize(64, 48));

    EXPECT_TRUE(camera.stop());
    EXPECT_FALSE(camera.started());
    camera.sequenceGrabberIdle();
    // Stopping twice is allowed and still reports true.
    EXPECT_TRUE(camera.stop());
    EXPECT_EQ(collector.frames.size(), 2u);

    // A stopped camera starts again from nothing.
    camera.startWithSize({32, 32});
    camera.sequenceGrabberIdle();
    EXPECT_EQ(collector.frames.size(), 3u);
}

TEST(CSGCamera, FrameTimerDeliversOnTheEventLoopAndDelegateMayStop)
{
    CameraMode mode("one");
    CSGCamera camera;
    FrameCollector collector;
    collector.stopOnFrame = true;
    camera.setDelegate(&collector);
    camera.startWithSize({16, 16});
    // Nothing here calls sequenceGrabberIdle(): qWaitFor() runs the event loop until the first
    // frame has arrived or its time is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !collector.frames.empty(); }));
    EXPECT_FALSE(camera.started());
    // Runs pending deleteLater() deletions while the camera still exists. Neither they nor the
    // stop made inside the callback may bring a second frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(collector.frames.size(), 1u);
}

TEST(CSGCameraDescription, RoundTripsThroughItsDictionary)
{
    const CSGCameraDescription description{"Cam", "Input", 1};
    const QVariantMap dictionary = description.toDictionary();
    EXPECT_EQ(dictionary.value("DeviceName").toString(), "Cam");
    EXPECT_EQ(dictionary.value("InputName").toString(), "Input");
    EXPECT_EQ(dictionary.value("InputNumber").toInt(), 1);
    EXPECT_EQ(CSGCameraDescription::fromDictionary(dictionary), description);

    QVariantMap partial = dictionary;
    partial.remove("InputNumber");
    // The input number is required: a dictionary without it yields no description instead of input
    // 0.
    EXPECT_FALSE(CSGCameraDescription::fromDictionary(partial));
}

} // namespace
