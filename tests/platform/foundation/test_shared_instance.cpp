// The one shared instance: made on first use, the same until released, and
// ended with each application that made one.
#include "SharedInstance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct Counted {
    static inline int alive = 0;
    static inline int ended = 0;
    Counted() { ++alive; }
    ~Counted()
    {
        --alive;
        ++ended;
    }
};

using Shared = fnd::SharedInstance<Counted>;

// Each test runs its own applications, one after the other, as a program whose
// test cases each make and end one does.
class SharedInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::ended = 0; }
    void startApplication() { app.emplace(argc, argv); }
    void endApplication() { app.reset(); }

    int argc = 1;
    char name[24] = "shared_instance_tests";
    char* argv[2] = {name, nullptr};
    std::optional<QCoreApplication> app;
};

TEST_F(SharedInstanceTest, OneInstanceEndsWithEachApplication)
{
    for (int run = 1; run <= 3; ++run) {
        startApplication();
        EXPECT_EQ(Shared::existing(), nullptr);
        Counted& first = Shared::get();
        EXPECT_EQ(&Shared::get(), &first);
        EXPECT_EQ(Shared::existing(), &first);
        EXPECT_EQ(Counted::alive, 1);
        endApplication();
        EXPECT_EQ(Counted::alive, 0) << "run " << run;
        EXPECT_EQ(Counted::ended, run);
        EXPECT_EQ(Shared::existing(), nullptr);
    }
}

TEST_F(SharedInstanceTest, ReleasedEarlyIsMadeAgainAndEndedOnce)
{
    startApplication();
    Shared::get();
    Shared::release();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Shared::existing(), nullptr);
    Shared::get();
    EXPECT_EQ(Counted::alive, 1);
    endApplication();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Counted::ended, 2);
}

} // namespace
