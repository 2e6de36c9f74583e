// The document window on its real widgets, driven with real events.
#include "WindowTestSupport.h"

#include "NotificationCenter.h"
#include "TRNotifications.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Scroll bars shown or hidden take a few passes to settle.
void settle()
{
    // A bar that appears makes the view smaller, which can change the layout again, so one pass is
    // not enough.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// The message travels as the object of the notification and the rest as its info. The window
// answers during the post, so callers can look for the alert straight afterwards.
void postError(const QString& message, const QVariantMap& info)
{
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message, info);
}

} // namespace

TEST_F(WindowTest, ClosingAsksFirstAndCancelKeepsEverything)
{
    auto text = addFieldItem(document);
    settle();
    // The document must have unsaved changes, or the question on closing would not be tested.
    ASSERT_TRUE(document->isDocumentEdited());

    controller.answer = false; // Cancel
    window->close();
    settle();
    EXPECT_EQ(controller.asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.terminated, 0);
    EXPECT_EQ(document->labelItems().size(), 1u);
    EXPECT_TRUE(document->isDocumentEdited());

    controller.answer = true; // Save or Don't Save
    // The second attempt comes from the keyboard, so the shortcut and close() are both shown to
    // ask the same question.
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(controller.asked, 2);
    EXPECT_EQ(controller.terminated, 0) << "the quit waits for the next pass";
    // The question was asked at once, but the quit comes only while events are processed, so the
    // count is 0 before this call and 1 after it.
    settle();
    EXPECT_EQ(controller.terminated, 1);
}

TEST_F(WindowTest, AZoomedLabelScrollsByBarAndWheel)
{
    TRCanvasScrollView* scroll = window->scrollView();
    SCCenteringClipView* clip = window->clipView();
    // Fitted: the label stands centred, no scroll bars.
    EXPECT_FALSE(clip->needsHorizontalScroller());
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A negative origin means that the view begins left of the label, which leaves the margin that
    // centres it.
    EXPECT_LT(clip->bounds().origin.x, 0);

    window->zoomSlider()->setValue(400);
    settle();
    ASSERT_TRUE(clip->needsHorizontalScroller());
    ASSERT_TRUE(clip->needsVerticalScroller());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // The scroll point kept from the centred label is brought back inside it.
    EXPECT_EQ(clip->bounds().origin.x, 0);
    EXPECT_EQ(clip->bounds().origin.y, 0);

    const fnd::Rect df = clip->documentFrame(), cb = clip->bounds();
    QScrollBar* h = scroll->horizontalScrollBar();
    // The bar counts in whole pixels, so the rest is rounded up to keep the far edge in reach.
    // With a label 1152 wide in a view of 600.5, the rest is 551.5 and the maximum 552.
    EXPECT_EQ(h->maximum(), int(std::ceil(df.size.width - cb.size.width)));
    h->setValue(h->maximum());
    EXPECT_EQ(clip->bounds().origin.x, clip->constrainScrollPoint({1e6f, 0}).x) << "the far edge, no further";
    // The canvas is moved the opposite way of the scroll point, so both must agree after the bar
    // has moved.
    EXPECT_EQ(window->documentView()->x(), -int(clip->bounds().origin.x));

    // A wheel turn over the canvas scrolls it down.
    TRDocumentView* canvas = window->documentView();
    const QPointF at = QRectF(canvas->rect()).center();
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel); // as from the window system: it reaches the views around
    qApp->notify(canvas, &wheel); // sendEvent would take the spontaneity away
    settle();
    EXPECT_GT(clip->bounds().origin.y, 0);
    EXPECT_LE(clip->bounds().origin.y, df.size.height - cb.size.height);

    // Zoomed out again: centred, bars gone.
    window->zoomSlider()->setValue(50);
    settle();
    EXPECT_FALSE(clip->needsHorizontalScroller());
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Applying the limits once more must change nothing, which shows that the zoom has already
    // brought the scroll point to its allowed place.
    EXPECT_EQ(clip->bounds().origin, clip->constrainScrollPoint(clip->bounds().origin));
    EXPECT_LT(clip->bounds().origin.x, 0);
}

TEST_F(WindowTest, AnErrorReportShowsItsTextsAsTyped)
{
    // The texts hold markup, an ampersand and several kinds of placeholder. Rich text would
    // swallow the tags, and a text used as a format would lose its percent signs.
    const QString message = QStringLiteral("<b>Label</b> & %1 cannot be saved");
    const QString details = QStringLiteral("100% full: %@ %s %d <i>disk</i>\nsecond line");
    // Its parts never flash up as windows of their own while it is built.
    struct StrayWindows : QObject {
        QStringList shown;
        // As a filter on the application it sees the events of all widgets. It notes each window
        // shown that is not the alert itself, and returns false so that the events go on as usual.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Show && w && w->isWindow() && !qobject_cast<TRAlertDialog*>(w))
                shown << QString::fromLatin1(w->metaObject()->className());
            return false;
        }
    } stray;
    qApp->installEventFilter(&stray);
    postError(message, {{"Details", details}});
    qApp->removeEventFilter(&stray);
    EXPECT_TRUE(stray.shown.isEmpty()) << stray.shown.join(QStringLiteral(", ")).toStdString();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    TRAlertDialog* alert = shown.front();
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal) << "a sheet on the window";
    EXPECT_EQ(alert->parentWidget(), window.get());
    EXPECT_EQ(alert->messageLabel()->text(), message);
    EXPECT_EQ(alert->informativeLabel()->text(), details);
    EXPECT_EQ(alert->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->informativeLabel()->textFormat(), Qt::PlainText);
    const auto buttons = alert->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), "OK");

    // A second report while the first hangs on the window waits for it to be
    // answered, then shows application-modal; none hides another.
    postError(QStringLiteral("Second"), {});
    EXPECT_EQ(alerts(), std::vector<TRAlertDialog*>{alert});
    // The dialog may be deleted when it is answered, so a guarded pointer is used. The check
    // accepts both a deleted and a hidden dialog.
    QPointer<TRAlertDialog> first(alert);
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    EXPECT_FALSE(first && first->isVisible());
    shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    TRAlertDialog* second = shown.front();
    EXPECT_EQ(second->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(second->messageLabel()->text(), "Second");
    EXPECT_TRUE(second->informativeLabel()->text().isEmpty()) << "no Details: an empty text";
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(WindowTest, AlertsWaitingForTheirTurnAnswerInOrderAndDropWhenTheirWindowGoes)
{
    QStringList answered;
    // An answer is noted as the message followed by the number of the button, so "a1" is Cancel on
    // the alert "a". Without withAnswer the function stays empty, which marks a plain report.
    auto present = [&answered](QWidget* on, bool asSheet, const QString& message, bool withAnswer) {
        TRAlert alert;
        alert.message = message;
        alert.buttons = {"OK", "Cancel"};
        alert.cancelButton = 1;
        std::function<void(int)> didEnd;
        if (withAnswer)
            didEnd = [&answered, message](int button) { answered << message + QString::number(button); };
        TRAlertPresenter::shared().present(on, asSheet, alert, didEnd);
    };
    auto gone = std::make_unique<QWidget>();
    gone->show();
    // The first alert holds the screen and the other four wait. When their window goes, the sheet
    // and the question are dropped, while the report, which needs no answer, and "b", which has no
    // window, are still shown.
    present(window.get(), true, "a", true);
    present(gone.get(), true, "sheet on a window that goes", true);
    present(gone.get(), false, "question about a window that goes", true);
    present(gone.get(), false, "report about a window that goes", false);
    present(nullptr, false, "b", true);
    gone.reset();
    auto answerShown = [](int button) {
        const auto shown = alerts();
        if (shown.size() != 1u) {
            // ASSERT macros return without a value and cannot be used in a lambda that returns
            // one, so the failure is added by hand.
            ADD_FAILURE() << shown.size() << " alerts on screen";
            return QString();
        }
        // The text is read before the click, as the dialog may be gone afterwards.
        const QString message = shown.front()->messageLabel()->text();
        QTest::mouseClick(shown.front()->findChildren<QAbstractButton*>()[button], Qt::LeftButton);
        QCoreApplication::processEvents();
        return message;
    };
    std::vector<QString> order;
    // The first alert is cancelled with button 1 and the other two are answered with OK, button 0.
    // The report leaves no entry, so only "a1" and "b0" are noted.
    for (int button : {1, 0, 0})
        order.push_back(answerShown(button));
    EXPECT_EQ(order, (std::vector<QString>{"a", "report about a window that goes", "b"}));
    EXPECT_EQ(answered, (QStringList{"a1", "b0"}));
    EXPECT_TRUE(alerts().empty());

    // One taken down with its window lets the next show.
    auto sheetHolder = std::make_unique<QWidget>();
    sheetHolder->show();
    // This time the alert is already on screen when its window is destroyed. It must leave without
    // calling its function and make room for "d".
    present(sheetHolder.get(), true, "c", true);
    present(window.get(), true, "d", false);
    ASSERT_EQ(alerts().size(), 1u);
    sheetHolder.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front()->messageLabel()->text(), "d");
    QTest::keyClick(alerts().front(), Qt::Key_Escape);
    // The list is the same as before: "c" went with its window unanswered, and "d" has no function
    // to call.
    EXPECT_EQ(answered, (QStringList{"a1", "b0"}));
}
