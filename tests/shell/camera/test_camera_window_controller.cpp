/*
 * Tests the camera sheet on its own and then as one of the picture sources of an image item, next
 * to the open panel and the clipboard. CameraSheetTest runs the shared controller with synthetic
 * cameras and collects alerts and result codes. ImageItemSourcesTest builds on it: a hot spot
 * click on the item goes through the shared services to the sheet or the panel, and the picture
 * chosen ends up in the item. Controller, services and notification centre outlive a test, so
 * TearDown undoes what SetUp registered.
 */
#include "TRCameraWindowController.h"

#include "NotificationCenter.h"
#include "TRImageItemShellServices.h"
#include "TRNotifications.h"
#include "TRView.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QClipboard>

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
    // The defaults are written out while their folder is still there: a
    // write at exit would make the removed folder again.
    ~CameraSheetTest() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        fnd::UserDefaults::setStandardSettingsPath(dir_.filePath("defaults.ini"));
        TRCameraWindowController::setAlertPresenter([this](QWidget*, const QString& title, const QString& message) {
            alerts_.push_back({title, message});
        });
    }
    void TearDown() override
    {
        // The window can be null here: a test may have deleted the parent, and the sheet with it.
        if (controller().window() && controller().window()->isVisible())
            controller().window()->done(0);
        qunsetenv("TRV_CAMERA");
    }

    static TRCameraWindowController& controller() { return TRCameraWindowController::sharedController(); }
    static QComboBox* menu() { return controller().window()->findChild<QComboBox*>("_cameraMenu"); }
    static QPushButton* button(const char* name) { return controller().window()->findChild<QPushButton*>(name); }

    // Uses the fixture's own parent widget unless a test passes one that it means to destroy.
    void run(const char* mode, QWidget* parent = nullptr)
    {
        // Set before the sheet is run, so that this showing gets the camera the test asked for.
        qputenv("TRV_CAMERA", mode);
        controller().runModalForWindow(parent ? parent : &parent_, [this](int code) { codes_.push_back(code); });
    }

    static void remember(const CSGCameraDescription& description)
    {
        fnd::UserDefaults::standard().setObject(kLastCameraUsed, description.toDictionary());
    }

    static std::optional<CSGCameraDescription> remembered()
    {
        return CSGCameraDescription::fromDictionary(
            fnd::UserDefaults::standard().objectForKey(kLastCameraUsed).toMap());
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
    // The callback is for a sheet that was shown and then ended. When the camera cannot start, the
    // alert is the whole answer.
    EXPECT_TRUE(codes_.empty());
}

TEST_F(CameraSheetTest, RemembersTheInputAndOkHandsBackTheLastGreyFrame)
{
    // Stored before the sheet runs, so that it opens with the second entry chosen and not the
    // first.
    remember(kInputB);
    run("two-inputs");
    ASSERT_TRUE(alerts_.empty());
    EXPECT_TRUE(controller().window()->isVisible());
    ASSERT_EQ(menu()->count(), 2);
    EXPECT_EQ(menu()->itemText(0), "Synthetic Input A");
    EXPECT_EQ(menu()->itemText(1), "Synthetic Input B");
    EXPECT_EQ(menu()->currentIndex(), 1);
    EXPECT_EQ(controller().camera().camera(), kInputB);

    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    button("_okButton")->click();
    EXPECT_EQ(codes_, std::vector<int>{1});
    // OK stops the camera but keeps the last frame, which is read from the controller below after
    // the sheet has closed.
    EXPECT_FALSE(controller().camera().started());
    EXPECT_FALSE(controller().window()->isVisible());

    // A preview of 336 x 256 points gives frames of 320 x 240 grey pixels; input B is white on the left.
    const QImage& frame = controller().image().image();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(frame.constScanLine(0)[0], 255);
    EXPECT_EQ(frame.constScanLine(239)[319], 0);
}

TEST_F(CameraSheetTest, UnknownRememberedInputShowsTheFirstAndKeepsTheCamerasChoice)
{
    controller().camera().setCamera(kInputB);
    remember({"Other Camera", "Other Input", 0});
    run("two-inputs");
    EXPECT_EQ(menu()->currentIndex(), 0);
    // Falling back to the first menu entry must not switch the camera: only a choice by the user
    // does that.
    EXPECT_EQ(controller().camera().camera(), kInputB);
    button("_cancelButton")->click();
    EXPECT_EQ(codes_, std::vector<int>{0});
}

TEST_F(CameraSheetTest, ChoosingAnInputIsRememberedAtOnceEvenOnCancel)
{
    remember(kInputB);
    run("two-inputs");
    menu()->setCurrentIndex(0);
    emit menu()->activated(0);
    // Stored as soon as the entry is chosen, so the cancel further down does not bring input B
    // back.
    EXPECT_EQ(remembered(), kInputA);
    EXPECT_EQ(controller().camera().camera(), kInputA);
    EXPECT_TRUE(controller().camera().started());

    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    // Input A is black at the left edge where input B has 255, so this pixel shows which input the
    // frame came from.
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
    // No event has been handled since run(), so a frame here would be the one from the first
    // showing.
    EXPECT_TRUE(controller().image().isNull());
    button("_okButton")->click();
    EXPECT_EQ(codes_, (std::vector<int>{1, 1}));
}

// The document window closing under a running sheet takes the sheet with it:
// the camera stops, no frame reaches the gone preview, and the caller, gone
// too, hears nothing. The next showing builds the sheet anew.
TEST_F(CameraSheetTest, ParentWindowGoneStopsTheCameraAndTheNextShowingStartsAfresh)
{
    // A plain pointer, because the test itself has to delete the window while the sheet is open.
    auto* window = new QWidget;
    window->show();
    run("one", window);
    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    delete window;
    EXPECT_FALSE(controller().camera().started());
    // The sheet was a child of the deleted window and went with it, so the controller must report
    // null and not a dangling pointer.
    EXPECT_EQ(controller().window(), nullptr);
    QTest::qWait(100); // frames would have come meanwhile
    EXPECT_TRUE(codes_.empty());

    run("one");
    ASSERT_TRUE(controller().window());
    EXPECT_TRUE(controller().window()->isVisible());
    // The frame taken before the window went away must not show up in the new sheet.
    EXPECT_TRUE(controller().image().isNull());
    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    button("_okButton")->click();
    EXPECT_EQ(codes_, std::vector<int>{1});
    EXPECT_FALSE(controller().camera().started());
}

// The least a TRView has to answer, at scale 1 and with unchanged rectangles. Its painter is null,
// so it serves for clicks on the item but not for drawing.
class PlainView : public TRView {
public:
    float scale() const override { return 1; }
    QPainter* painter() const override { return nullptr; }
    fnd::Rect centerScanRect(const fnd::Rect& rect) const override { return rect; }
    bool isBeingPrinted() const override { return false; }
    int DPIResolution() const override { return 72; }
    TREditMode labelDocumentEditMode() const override { return TREditModeNormal; }
    bool shouldAntiAlias() const override { return false; }
};

class ImageItemSourcesTest : public CameraSheetTest {
protected:
    void SetUp() override
    {
        // The base goes first: it sets up the temporary defaults and the alert presenter that the
        // sheet uses.
        CameraSheetTest::SetUp();
        TRImageItemServices::setShared(&services_);
        errorToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
            TRErrorNotification, {}, [this](const fnd::Notification& note) { errors_ << note.object.toString(); });
        qputenv("TRV_CAMERA", "one");
        // Starts with a 2 x 2 picture, so a test can tell a picture that was kept from one that
        // was replaced.
        item_->setImage(std::make_shared<TRImage>(QImage(2, 2, QImage::Format_RGB32), fnd::Size{2, 2}));
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(errorToken_);
        // The shared pointer refers to a member of this fixture, so it is cleared before that
        // member is destroyed.
        TRImageItemServices::setShared(nullptr);
        CameraSheetTest::TearDown();
    }

    // Left unset, it makes the panel below answer with no file.
    std::optional<QString> chosen_;
    QStringList offered_;
    // Takes the place of the open panel: it notes the types offered and returns chosen_. Both are
    // reached through this at the time of the call, so a test can set chosen_ after the fixture is
    // built.
    TRImageItemShellServices services_{[this](QWidget*, const QStringList& types) {
        offered_ = types;
        return chosen_;
    }};
    std::shared_ptr<TRImageItem> item_ = std::make_shared<TRImageItem>(fnd::makeRect(0, 0, 100, 100));
    PlainView view_;
    QStringList errors_;
    // decltype does not evaluate the call: it registers no observer and just names the token's
    // type.
    decltype(fnd::NotificationCenter::defaultCenter().addObserver({}, {}, {})) errorToken_{};
};

TEST_F(ImageItemSourcesTest, CameraSheetOkGivesTheItemTheLastFrame)
{
    EXPECT_TRUE(services_.hasCamera());
    item_->setCaptureMethod(TRCaptureMethodCamera);
    item_->doHotSpotInView(view_);
    ASSERT_TRUE(controller().window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return !controller().image().isNull(); }));
    button("_okButton")->click();
    ASSERT_TRUE(item_->image());
    // One pixel becomes one point, so the frame of 320 x 240 pixels gives a size of 320 x 240.
    EXPECT_EQ(item_->image()->size(), (fnd::Size{320, 240}));
    EXPECT_EQ(item_->image()->bitmap().format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ImageItemSourcesTest, OkBeforeTheFirstFrameKeepsThePicture)
{
    const auto before = item_->image();
    item_->setCaptureMethod(TRCaptureMethodCamera);
    item_->doHotSpotInView(view_);
    // Pressed before the event loop has run, so no frame has arrived. The item keeps its picture
    // and the user gets an error.
    button("_okButton")->click();
    EXPECT_EQ(item_->image(), before);
    EXPECT_EQ(errors_, QStringList{"No picture was taken."});
}

TEST_F(ImageItemSourcesTest, OpenPanelAndPasteboardFeedTheItem)
{
    chosen_ = QStringLiteral(TRV_FIXTURES_DIR "/image/grey-no-resolution.png");
    // No capture method is set here, and the click leads to the open panel.
    item_->doHotSpotInView(view_);
    EXPECT_TRUE(offered_.contains("png"));
    ASSERT_TRUE(item_->image());
    EXPECT_EQ(item_->image()->size(), (fnd::Size{4, 2}));

    // 12 x 6 differs from the 4 x 2 of the file above, so the size shows that the picture came
    // from the clipboard.
    QImage copied(12, 6, QImage::Format_RGB32);
    copied.fill(Qt::black);
    QGuiApplication::clipboard()->setImage(copied);
    EXPECT_TRUE(item_->setImageFromPasteboard());
    EXPECT_EQ(item_->image()->size(), (fnd::Size{12, 6}));
}

} // namespace
