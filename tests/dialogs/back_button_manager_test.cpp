/*
 * Exercises a stack of back actions through simulated presses: a press takes the top entry off and
 * runs it, and the generic action answers once the stack is empty. The fixture builds the
 * component on a fresh object, and recorded actions append their names to one shared string.
 * Comparing that string therefore shows which actions ran, how often and in what order, while the
 * action count shows what is left.
 */
#include "ui/back_button_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/io/log.h"
#include "tests/localization/ui_world_test.h"

using namespace zelvint;

namespace {

class BackButtonTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        back = NewObject("Root")->AddComponent<BackButtonManager>();
        back->SetGenericAction([this] { log += "generic;"; });
    }
    Action Record(std::string name) {
        return [this, name] { log += name + ";"; };
    }
    BackButtonManager* back = nullptr;
    std::string log;
};

TEST_F(BackButtonTest, EmptyStackRunsTheGenericAction) {
    PressBack();
    EXPECT_EQ(log, "generic;");
    Frame();
    EXPECT_EQ(log, "generic;") << "only a frame in which the key goes down counts";
}

TEST_F(BackButtonTest, OnlyTheTopActionRunsAndLearnsItWasTheKey) {
    back->SetAction(Record("lower"));
    back->SetAction(ActionBool([this](bool pressed) { log += pressed ? "top(key);" : "top(button);"; }));
    PressBack();
    EXPECT_EQ(log, "top(key);");
    EXPECT_EQ(back->ActionCount(), 1);
    PressBack();
    EXPECT_EQ(log, "top(key);lower;");
    PressBack();
    EXPECT_EQ(log, "top(key);lower;generic;");
}

TEST_F(BackButtonTest, DisabledKeyDoesNothing) {
    back->SetAction(Record("dialog"));
    back->SetDisable();
    PressBack();
    EXPECT_EQ(log, "");
    EXPECT_EQ(back->ActionCount(), 1);
    back->SetEnable();
    PressBack();
    EXPECT_EQ(log, "dialog;");
    back->SetDisable();
    PressBack();
    EXPECT_EQ(log, "dialog;") << "the generic action is off too";
}

TEST_F(BackButtonTest, AFailingActionIsLoggedAndTheNextPressActsOnTheNextEntry) {
    engine::ScopedLogCapture capture;
    back->SetAction(Record("lower"));
    // The throwing entry is still used up: the count falls from 2 to 1, and "lower" has to wait
    // for a second press.
    back->SetAction([]() { throw std::runtime_error("broken dialog"); });
    PressBack();
    EXPECT_EQ(back->ActionCount(), 1);
    EXPECT_EQ(log, "");
    EXPECT_TRUE(capture.Mentions(engine::LogLevel::Error, "BackButton: a back action threw (broken dialog)"));
    PressBack();
    EXPECT_EQ(log, "lower;");
}

TEST_F(BackButtonTest, PopFromCodeRunsWithoutTheKeyFlag) {
    // Starts as true, so the false checked below also proves that the action ran.
    bool flag = true;
    back->SetAction(ActionBool([&](bool pressed) { flag = pressed; }));
    back->PopAction();
    EXPECT_FALSE(flag);
    back->PopAction();  // empty: nothing happens
    back->PopAction(true);
    EXPECT_EQ(log, "");
}

TEST_F(BackButtonTest, DestroyDropsActionsWithoutRunningThem) {
    back->SetAction(Record("a"));
    back->SetAction(Record("b"));
    back->SetAction(Record("c"));
    // Drops the newest entry, "c", so the next press finds "b" on top and leaves "a" for
    // DestroyAllAction.
    back->DestroyOneAction();
    EXPECT_EQ(back->ActionCount(), 2);
    PressBack();
    EXPECT_EQ(log, "b;");
    back->DestroyAllAction();
    back->DestroyOneAction();
    EXPECT_EQ(back->ActionCount(), 0);
    PressBack();
    EXPECT_EQ(log, "b;generic;");
}

}  // namespace
