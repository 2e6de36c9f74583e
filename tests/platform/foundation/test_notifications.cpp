/*
 * Posts notifications through a local center and through the shared default one, checking who is
 * called, in what order and on which thread. Posting on a center runs the matching observers
 * before the call returns. postMainThreadNotification queues instead, so its test must run the
 * event loop. Observers on the default center sit in a ScopedObserver, because that center
 * outlives the locals their callbacks capture.
 */
#include "MainThreadNotificationCategory.h"
#include "NotificationCenter.h"

#include "FoundationTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using fnd::Notification;
using fnd::NotificationCenter;

namespace {

class NotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
    NotificationCenter center;
};

TEST_F(NotificationTest, ObserversMatchByNameAndObject)
{
    int a = 0, b = 0;
    std::vector<QString> seen;
    auto record = [&seen](const QString& tag) { return [&seen, tag](const Notification&) { seen.push_back(tag); }; };
    center.addObserver("Changed", record("name"));
    // Only the addresses of a and b matter, as identities to match. An empty name, as used below,
    // matches any name.
    center.addObserver("Changed", fnd::objectVariant(&a), record("name+a"));
    center.addObserver(QString(), fnd::objectVariant(&b), record("any+b"));
    center.addObserver(QString(), QVariant(QStringLiteral("S1")), record("any+S1"));

    center.post("Changed", fnd::objectVariant(&a));
    center.post("Changed", fnd::objectVariant(&b));
    center.post("Other", fnd::objectVariant(&b));
    center.post("Other", QStringLiteral("S1")); // texts match by value
    // By post: "name" and "name+a", then "name" and "any+b", then "any+b", then "any+S1". Within
    // one post, observers run in the order they were added.
    EXPECT_EQ(seen, (std::vector<QString>{"name", "name+a", "name", "any+b", "any+b", "any+S1"}));
}

TEST_F(NotificationTest, CarriesObjectAndUserInfo)
{
    int sender = 0;
    Notification got;
    center.addObserver("N", [&](const Notification& n) { got = n; });
    center.post("N", fnd::objectVariant(&sender), {{"Path", "/tmp/x"}});
    EXPECT_EQ(got.sender<int>(), &sender);
    EXPECT_EQ(got.userInfo.value("Path").toString(), "/tmp/x");
    center.post("N", QStringLiteral("message"));
    // The object is a text here and not a pointer, so asking for a sender gives null.
    EXPECT_EQ(got.sender<int>(), nullptr);
    EXPECT_EQ(got.object.toString(), "message");
}

TEST_F(NotificationTest, RemovedObserverIsNotCalledEvenWithinThePost)
{
    int calls = 0;
    fnd::ObserverToken second = 0;
    // Captured by reference, because the token is assigned only after this observer has been
    // added. Being first, it runs before the one it removes.
    center.addObserver("N", [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("N", [&](const Notification&) { ++calls; });
    center.post("N");
    EXPECT_EQ(calls, 0);
    center.removeObserver(second); // twice: nothing
    {
        fnd::ScopedObserver scoped(center, center.addObserver("M", [&](const Notification&) { ++calls; }));
        center.post("M");
    }
    center.post("M");
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationTest, MainThreadPostsArriveLaterInOrderFromAnyThread)
{
    auto& main = NotificationCenter::defaultCenter();
    std::vector<int> order;
    fnd::ScopedObserver observer(main, main.addObserver("TRTestQueued", [&](const Notification& n) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        order.push_back(n.userInfo.value("n").toInt());
    }));

    fnd::postMainThreadNotification("TRTestQueued", QStringLiteral("P1"), {{"n", 0}});
    EXPECT_TRUE(order.empty()); // not inside the posting call
    std::thread worker([] {
        for (int i = 1; i <= 50; ++i)
            fnd::postMainThreadNotification("TRTestQueued", QStringLiteral("P1"), {{"n", i}});
    });
    // Waiting here fixes the order: 0 from this thread, 1 to 50 from the worker, then 51.
    worker.join();
    fnd::postMainThreadNotification("TRTestQueued", {}, {{"n", 51}});

    QElapsedTimer timer;
    timer.start();
    // The time limit turns a lost notification into a failed count instead of an endless loop.
    while (order.size() < 52 && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
    ASSERT_EQ(order.size(), 52u);
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(NotificationTest, PackedFormHoldsOnlyWhatWasGiven)
{
    auto& main = NotificationCenter::defaultCenter();
    Notification got;
    bool called = false;
    fnd::ScopedObserver observer(main, main.addObserver("TRTestPacked", [&](const Notification& n) { got = n; called = true; }));
    fnd::postNotificationOnMainThread({{"name", "TRTestPacked"}});
    // True without running the event loop: called on the main thread, this form delivers before it
    // returns.
    ASSERT_TRUE(called);
    EXPECT_FALSE(got.object.isValid());
    EXPECT_TRUE(got.userInfo.isEmpty());
}

} // namespace
