/*
 * Drives the camera sheet through the shared TRCameraWindowController, with synthetic cameras
 * chosen by an environment variable. A test calls run(), lets the event loop deliver frames, then
 * presses a button or closes the sheet, and reads the result code its callback stored. The
 * controller outlives each test, so the fixture closes a sheet left open and unsets the variable,
 * while the defaults go to a temporary folder.
 */
#include "TRCameraWindowController.h"

#include "UserDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Alert {
    QString title;
    QString message;
};

class CameraSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        fnd::UserDefaults::setStandardSettingsPath(dir_.filePath("defaults.ini"));
        // Alerts are collected in place of being shown, since a real one would wait for a click.
        TRCameraWindowController::setAlertPresenter([this](QWidget*, const QString& title, const QString& message) {
            alerts_.push_back({title, message});
        });
    }
    void TearDown() override
    {
        // Done while codes_ still exists, because closing the sheet may call back into this
        // fixture.
        if (controller().window()->isVisible())
            controller().window()->done(0);
        qunsetenv("TRV_CAMERA");
    }

    static TRCameraWindowController& controller() { return TRCameraWindowController::sharedController(); }
    // The widgets are found by object name, so renaming one makes these return null.
    static QComboBox* menu() { return controller().window()->findChild<QComboBox*>("_cameraMenu"); }
    static QPushButton* button(const char* name) { return controller().window()->findChild<QPushButton*>(name); }

    void run(const char* mode)
    {
        qputenv("TRV_CAMERA", mode);
        // Returns with the sheet still open, which lets the test go on to press its buttons. The
        // result code arrives later through the callback.
        controller().runModalForWindow(&parent_, [this](int code) { codes_.push_back(code); });
    }

    static void remember(const CSGCameraDescription& description)
    {
        fnd::UserDefaults::standard().setObject(kLastCameraUsedKey, description.toDictionary());
    }

    // With nothing stored, toMap() gives an empty map, so the result depends on what
    // fromDictionary() makes of that.
    static std::optional<CSGCameraDescription> remembered()
    {
        return CSGCameraDescription::fromDictionary(
            fnd::UserDefaults::standard().objectForKey(kLastCameraUsedKey).toMap());
    }

    QTemporaryDir dir_;
    QWidget parent_;
    std::vector<Alert> alerts_;
    std::vector<int> codes_;
};

const CSGCameraDescription kInputA{"Synthetic Camera", "Synthetic Input A", 0};
const CSGCameraDescription kInputB{"Synthetic Camera", "Synthetic Input B", 1};

TEST_F(CameraSheetTest, BusyCameraShowsTheAlertAndNeverEnds)
{
    run("busy");
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Could not connect to your video camera.");
    EXPECT_EQ(alerts_[0].message, "The camera is already in use.");
    EXPECT_FALSE(controller().window()->isVisible());
    EXPECT_FALSE(controller().camera().started());
    // A camera that fails to start gives no result code at all, not a cancel code.
    EXPECT_TRUE(codes_.empty());
}

TEST_F(CameraSheetTest, RemembersTheInputAndOkHandsBackTheLastGreyFrame)
{
    remember(kInputB);
    run("two-inputs");
    ASSERT_TRUE(alerts_.empty());
    EXPECT_TRUE(controller().window()->isVisible());
    ASSERT_EQ(menu()->count(), 2);
    EXPECT_EQ(menu()->itemText(0), "Synthetic Input A");
    EXPECT_EQ(menu()->itemText(1), "Synthetic Input B");
    EXPECT_EQ(menu()->currentIndex(), 1);
    EXPECT_EQ(controller().camera().camera(), kInputB);

    // Frames arrive through the event loop, so it has to run until the first one is there.
    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    button("_okButton")->click();
    EXPECT_EQ(codes_, std::vector<int>{1});
    EXPECT_FALSE(controller().camera().started());
    EXPECT_FALSE(controller().window()->isVisible());

    // A preview of 336 x 256 points gives frames of 320 x 240 grey pixels; input B is white on the left.
    const QImage& frame = controller().image().image();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(frame.constScanLine(0)[0], 255);
    // The last pixel of the last row, 319 in row 239, is on the black right side.
    EXPECT_EQ(frame.constScanLine(239)[319], 0);
}

TEST_F(CameraSheetTest, UnknownRememberedInputShowsTheFirstAndKeepsTheCamerasChoice)
{
    // The remembered input matches neither menu entry, so the menu falls back to its first entry
    // while the camera keeps this one. The two differ on purpose.
    controller().camera().setCamera(kInputB);
    remember({"Other Camera", "Other Input", 0});
    run("two-inputs");
    EXPECT_EQ(menu()->currentIndex(), 0);
    EXPECT_EQ(controller().camera().camera(), kInputB);
    button("_cancelButton")->click();
    EXPECT_EQ(codes_, std::vector<int>{0});
}

TEST_F(CameraSheetTest, ChoosingAnInputIsRememberedAtOnceEvenOnCancel)
{
    remember(kInputB);
    run("two-inputs");
    menu()->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test sends it.
    emit menu()->activated(0);
    EXPECT_EQ(remembered(), kInputA);
    EXPECT_EQ(controller().camera().camera(), kInputA);
    EXPECT_TRUE(controller().camera().started());

    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    EXPECT_EQ(controller().image().image().constScanLine(0)[0], 0);
    controller().window()->reject(); // Escape
    EXPECT_EQ(codes_, std::vector<int>{0});
    EXPECT_FALSE(controller().camera().started());
    EXPECT_EQ(remembered(), kInputA);
}

TEST_F(CameraSheetTest, EachShowingStartsWithoutAFrame)
{
    run("one");
    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    button("_okButton")->click();
    run("one");
    // Checked before the event loop runs again, so this frame could only be left over from the
    // first showing.
    EXPECT_TRUE(controller().image().isNull());
    // OK reports 1 even when no frame has come.
    button("_okButton")->click();
    EXPECT_EQ(codes_, (std::vector<int>{1, 1}));
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform as it is constructed. A platform
    // set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
