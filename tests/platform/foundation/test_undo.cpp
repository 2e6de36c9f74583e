/*
 * Tests undo and redo on a small value whose setter registers its own inverse, so undoing a change
 * runs the setter again and thereby records the redo. Changes made between two runs of the event
 * loop form one step, which nextPass() closes. Explicit groups stay open across passes until they
 * are ended.
 */
#include "NotificationCenter.h"
#include "UndoManager.h"

#include "FoundationTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using fnd::UndoManager;

namespace {

// A value changed the undoable way: the inverse is registered before the change.
struct Value {
    UndoManager* undo;
    int value = 0;
    void set(int v)
    {
        int old = value;
        // The old value is captured by copy. Going from 0 to 1 registers set(0); when undo runs
        // that, the call registers set(1), which becomes the redo. The closure holds this object
        // by address, so it must not run after the object is gone.
        undo->registerUndo([this, old] { set(old); });
        value = v;
    }
};

class UndoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
    static void nextPass() { QCoreApplication::processEvents(); }

    UndoManager undo;
    Value v{&undo};
};

TEST_F(UndoTest, UndoAndRedoRunTheRegisteredInverses)
{
    v.set(1);
    nextPass();
    v.set(2);
    nextPass();
    undo.undo();
    EXPECT_EQ(v.value, 1);
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(v.value, 1);
    undo.redo();
    EXPECT_EQ(v.value, 2);
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(v.value, 1);
}

TEST_F(UndoTest, ANewChangeDropsTheRedoSteps)
{
    v.set(1);
    // No pass has run since the change, yet undo() takes the still open automatic group as a
    // finished step.
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    v.set(5);
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(v.value, 0);
}

TEST_F(UndoTest, ChangesOfOnePassAreOneStep)
{
    v.set(1);
    v.set(2);
    v.set(3);
    EXPECT_TRUE(undo.canUndo());
    nextPass();
    EXPECT_EQ(undo.groupingLevel(), 0);
    v.set(4);
    nextPass();
    undo.undo();
    EXPECT_EQ(v.value, 3);
    undo.undo();
    // The inverses give 2, 1, 0. In the order of registration they would end at 2.
    EXPECT_EQ(v.value, 0); // inverses ran last to first
    // The undo registered set(3), set(2) and set(1), which again run last to first and end at 3.
    undo.redo();
    EXPECT_EQ(v.value, 3);
}

TEST_F(UndoTest, ExplicitGroupSpansPassesAndNestedGroupsFold)
{
    undo.beginUndoGrouping();
    v.set(1);
    nextPass();
    undo.beginUndoGrouping();
    v.set(2);
    undo.endUndoGrouping();
    nextPass();
    // Only the outer group is left: the pass did not close it, and the inner one has ended.
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.undo(); // a gesture is under way: nothing happens
    EXPECT_EQ(v.value, 2);
    undo.endUndoGrouping();
    undo.undo();
    // One undo takes back both changes, since the nested group became part of the outer step.
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoTest, EmptyGroupsLeaveNoStep)
{
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping(); // unbalanced end is ignored
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoTest, DisabledRegistrationRecordsNothing)
{
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    v.set(1);
    // Disabling is counted. After two disables and one enable registration is still off, so set(2)
    // leaves no step.
    undo.enableUndoRegistration();
    v.set(2);
    EXPECT_FALSE(undo.canUndo());
    undo.enableUndoRegistration();
    v.set(3);
    undo.undo();
    // Only the change from 2 to 3 was recorded, so undo stops at 2.
    EXPECT_EQ(v.value, 2);
}

TEST_F(UndoTest, ActionNamesFollowTheStepIntoRedo)
{
    v.set(1);
    undo.setActionName("Move");
    nextPass();
    v.set(2);
    undo.setActionName("Resize");
    EXPECT_EQ(undo.undoActionName(), "Resize");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Move");
    EXPECT_EQ(undo.redoActionName(), "Resize");
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), "Resize");
}

TEST_F(UndoTest, RemoveAllActionsEmptiesBothStacksAndReenables)
{
    v.set(1);
    nextPass();
    v.set(2);
    // Leaves one step on each stack, so that the removal has something to clear on both.
    undo.undo();
    undo.disableUndoRegistration();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

TEST_F(UndoTest, ClosuresKeepTheirTargetAlive)
{
    std::weak_ptr<int> watch;
    {
        auto target = std::make_shared<int>(7);
        watch = target;
        // After the block ends, the copy in the closure is the only owner, so the weak pointer
        // shows whether the manager still keeps it.
        undo.registerUndo([target] { *target = 0; });
    }
    EXPECT_FALSE(watch.expired());
    undo.removeAllActions();
    EXPECT_TRUE(watch.expired());
}

TEST_F(UndoTest, PostsCloseUndoAndRedo)
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    std::vector<QString> seen;
    fnd::ScopedObserver observer(center, center.addObserver(QString(), fnd::objectVariant(&undo), [&](const fnd::Notification& n) { seen.push_back(n.name); }));
    v.set(1);
    nextPass();
    undo.undo();
    undo.redo();
    // The pass posts the one group closing. Undo and redo each add just their own notification.
    EXPECT_EQ(seen, (std::vector<QString>{UndoManager::DidCloseUndoGroupNotification, UndoManager::DidUndoChangeNotification,
                                            UndoManager::DidRedoChangeNotification}));
}

} // namespace
