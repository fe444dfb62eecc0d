#include <gtest/gtest.h>

#include <string>

#include "ui/dialog_manager.h"
#include "ui/overlap_dialog_manager.h"

using namespace zelvint;

namespace {

// Both queues follow the same rules; each test runs against each of them. The overlay queue
// has no IsShowingDialog: whether a show action runs at once tells whether the queue is idle.
template <class Q>
bool Busy() {
    bool ranAtOnce = false;
    Q::ShowDialogFastest([&] { ranAtOnce = true; });
    const bool busy = !ranAtOnce;
    Q::HideDialog();  // idle: frees the queue again; busy: runs the probe, which changes nothing now
    return busy;
}

template <class Q>
class DialogQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogManager::ResetAll();
        OverlapDialogManager::ResetAll();
    }
    void TearDown() override { SetUp(); }
    Action Record(const char* name) {
        return [this, name] { shown += name; };
    }
    std::string shown;
};

using Queues = ::testing::Types<DialogManager, OverlapDialogManager>;
TYPED_TEST_SUITE(DialogQueueTest, Queues);

TYPED_TEST(DialogQueueTest, FastestGoesAheadOfWaitingEntries) {
    TypeParam::ShowDialog(this->Record("a"));
    EXPECT_EQ(this->shown, "a") << "an idle queue shows at once";
    TypeParam::ShowDialog(this->Record("b"));
    TypeParam::ShowDialogFastest(this->Record("c"));
    EXPECT_EQ(this->shown, "a");
    EXPECT_TRUE(TypeParam::ExistsDialog());

    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "ac");
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "acb");
    EXPECT_FALSE(TypeParam::ExistsDialog());
    EXPECT_TRUE(Busy<TypeParam>()) << "the last waiting dialog is up";
    TypeParam::HideDialog();
    EXPECT_FALSE(Busy<TypeParam>());
    TypeParam::ShowDialog(this->Record("d"));
    EXPECT_EQ(this->shown, "acbd");
}

TYPED_TEST(DialogQueueTest, FastestOnAnIdleQueueShowsAtOnce) {
    TypeParam::ShowDialogFastest(this->Record("a"));
    EXPECT_EQ(this->shown, "a");
}

TYPED_TEST(DialogQueueTest, HideOnAnIdleQueueLeavesItIdle) {
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    TypeParam::ShowDialog(this->Record("a"));
    EXPECT_EQ(this->shown, "a");
}

TYPED_TEST(DialogQueueTest, ResetAllForgetsWaitingAndFreesTheQueue) {
    TypeParam::ShowDialog(this->Record("a"));
    TypeParam::ShowDialog(this->Record("b"));
    TypeParam::ResetAll();
    EXPECT_FALSE(TypeParam::ExistsDialog());
    TypeParam::ShowDialog(this->Record("c"));
    EXPECT_EQ(this->shown, "ac");
}

TYPED_TEST(DialogQueueTest, RemoveAllCallbackKeepsTheDialogThatIsUp) {
    TypeParam::ShowDialog(this->Record("a"));
    TypeParam::ShowDialog(this->Record("b"));
    TypeParam::RemoveAllCallback();
    EXPECT_FALSE(TypeParam::ExistsDialog());
    TypeParam::ShowDialog(this->Record("c"));
    EXPECT_EQ(this->shown, "a") << "still busy with a";
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "ac");
}

// A dialog brought up by HideDialog may queue another one first in line from its show action;
// the entry that was taken must not be confused with the new one.
TYPED_TEST(DialogQueueTest, ShowActionThatQueuesFastestKeepsBoth) {
    TypeParam::ShowDialog(this->Record("a"));
    TypeParam::ShowDialog([this] {
        this->shown += "b";
        TypeParam::ShowDialogFastest(this->Record("c"));
    });
    TypeParam::ShowDialog(this->Record("d"));
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    TypeParam::HideDialog();
    EXPECT_EQ(this->shown, "abcd");
}

TEST(DialogQueues, AnOverlayComesUpWhileAnOrdinaryDialogIsUp) {
    DialogManager::ResetAll();
    OverlapDialogManager::ResetAll();
    std::string shown;
    DialogManager::ShowDialog([&] { shown += "settings"; });
    DialogManager::ShowDialog([&] { shown += "+avatar"; });
    OverlapDialogManager::ShowDialog([&] { shown += "+offer"; });
    EXPECT_EQ(shown, "settings+offer");
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    OverlapDialogManager::HideDialog();
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    EXPECT_TRUE(DialogManager::ExistsDialog()) << "the overlay queue does not free the ordinary one";
    DialogManager::HideDialog();
    EXPECT_EQ(shown, "settings+offer+avatar");
    DialogManager::ResetAll();
}

}  // namespace
