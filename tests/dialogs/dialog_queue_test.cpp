#include <gtest/gtest.h>

#include <string>

#include "ui/dialog_manager.h"
#include "ui/overwrap_dialog_manager.h"

using namespace zelvint;

namespace {

// Both queues follow the same rules; each test runs against each of them.
template <class Q>
struct QueueOps;
template <>
struct QueueOps<DialogManager> {
    static void Show(Action a) { DialogManager::ShowDialog(std::move(a), DialogCategory::Other); }
    static void Fastest(Action a) { DialogManager::ShowDialogFastest(std::move(a), DialogCategory::Other); }
    static bool Showing() { return DialogManager::IsShowingDialog(); }
};
template <>
struct QueueOps<OverwrapDialogManager> {
    static void Show(Action a) { OverwrapDialogManager::ShowDialog(std::move(a), OverwrapDialogCategory::Other); }
    static void Fastest(Action a) {
        OverwrapDialogManager::ShowDialogFastest(std::move(a), OverwrapDialogCategory::Other);
    }
    // The overlay queue has no IsShowingDialog; an idle queue runs a show action at once.
    static bool Showing() {
        bool ranAtOnce = false;
        OverwrapDialogManager::ShowDialogFastest([&] { ranAtOnce = true; });
        if (ranAtOnce) {
            OverwrapDialogManager::HideDialog();
            return false;
        }
        OverwrapDialogManager::HideDialog();  // runs the probe itself, which does nothing now
        return true;
    }
};

template <class Q>
class DialogQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogManager::ResetAll();
        OverwrapDialogManager::ResetAll();
    }
    void TearDown() override { SetUp(); }
    Action Record(const char* name) {
        return [this, name] { shown += name; };
    }
    std::string shown;
};

using Queues = ::testing::Types<DialogManager, OverwrapDialogManager>;
TYPED_TEST_SUITE(DialogQueueTest, Queues);

TYPED_TEST(DialogQueueTest, FastestGoesAheadOfWaitingEntries) {
    using Ops = QueueOps<TypeParam>;
    Ops::Show(this->Record("a"));
    EXPECT_EQ(this->shown, "a") << "an idle queue shows at once";
    Ops::Show(this->Record("b"));
    Ops::Fastest(this->Record("c"));
    EXPECT_EQ(this->shown, "a");
    EXPECT_TRUE(TypeParam::ExistsDialog());

    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "ac");
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "acb");
    EXPECT_FALSE(TypeParam::ExistsDialog());
    EXPECT_TRUE(Ops::Showing()) << "the last waiting dialog is up";
    TypeParam::HideDialog();
    EXPECT_FALSE(Ops::Showing());
    Ops::Show(this->Record("d"));
    EXPECT_EQ(this->shown, "acbd");
}

TYPED_TEST(DialogQueueTest, FastestOnAnIdleQueueShowsAtOnce) {
    QueueOps<TypeParam>::Fastest(this->Record("a"));
    EXPECT_EQ(this->shown, "a");
}

TYPED_TEST(DialogQueueTest, HideOnAnIdleQueueLeavesItIdle) {
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    QueueOps<TypeParam>::Show(this->Record("a"));
    EXPECT_EQ(this->shown, "a");
}

TYPED_TEST(DialogQueueTest, ResetAllForgetsWaitingAndFreesTheQueue) {
    using Ops = QueueOps<TypeParam>;
    Ops::Show(this->Record("a"));
    Ops::Show(this->Record("b"));
    TypeParam::ResetAll();
    EXPECT_FALSE(TypeParam::ExistsDialog());
    Ops::Show(this->Record("c"));
    EXPECT_EQ(this->shown, "ac");
}

TYPED_TEST(DialogQueueTest, RemoveAllCallbackKeepsTheDialogThatIsUp) {
    using Ops = QueueOps<TypeParam>;
    Ops::Show(this->Record("a"));
    Ops::Show(this->Record("b"));
    TypeParam::RemoveAllCallback();
    EXPECT_FALSE(TypeParam::ExistsDialog());
    Ops::Show(this->Record("c"));
    EXPECT_EQ(this->shown, "a") << "still busy with a";
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "ac");
}

// A dialog brought up by HideDialog may queue another one first in line from its show action;
// the entry that was taken must not be confused with the new one.
TYPED_TEST(DialogQueueTest, ShowActionThatQueuesFastestKeepsBoth) {
    using Ops = QueueOps<TypeParam>;
    Ops::Show(this->Record("a"));
    Ops::Show([this] {
        this->shown += "b";
        QueueOps<TypeParam>::Fastest(this->Record("c"));
    });
    Ops::Show(this->Record("d"));
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "abcd");
}

TEST(DialogQueues, AnOverlayComesUpWhileAnOrdinaryDialogIsUp) {
    DialogManager::ResetAll();
    OverwrapDialogManager::ResetAll();
    std::string shown;
    DialogManager::ShowDialog([&] { shown += "settings"; });
    DialogManager::ShowDialog([&] { shown += "+avatar"; });
    OverwrapDialogManager::ShowDialog([&] { shown += "+offer"; });
    EXPECT_EQ(shown, "settings+offer");
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    OverwrapDialogManager::HideDialog();
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    EXPECT_TRUE(DialogManager::ExistsDialog()) << "the overlay queue does not free the ordinary one";
    DialogManager::HideDialog();
    EXPECT_EQ(shown, "settings+offer+avatar");
    DialogManager::ResetAll();
}

}  // namespace
