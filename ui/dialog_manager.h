// The waiting queue of ordinary dialogs: only one shows at a time, the others wait their turn.
//
// A dialog's static ShowDialog hands the queue a show action; the action runs at once when the
// queue is idle, or later, when the dialog that is up calls HideDialog after it has closed. The
// queue does not see dialogs itself: it trusts each dialog to call HideDialog exactly once.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "foundation/action_extensions.h"

namespace zelvint {

// One queue's state and rules, process-wide. Each category type is a queue of its own:
// DialogManager and OverlapDialogManager know nothing of each other.
template <class Category>
class DialogQueue {
public:
    struct ShowActionData {
        Action showAction;
        Category category{};
    };

    // Runs showAction now when no dialog of this queue is up, otherwise queues it last.
    static void ShowDialog(Action showAction, Category category = Category::Other) {
        Show(std::move(showAction), category, false);
    }
    // The same, but a waiting entry goes first.
    static void ShowDialogFastest(Action showAction, Category category = Category::Other) {
        Show(std::move(showAction), category, true);
    }
    // The dialog that was up has closed: brings up the next waiting one, or makes the queue idle.
    static void HideDialog() {
        if (callbackList.empty()) {
            isShowing = false;
            return;
        }
        // Taken off first, so a show action that queues another dialog sees the list as it is now.
        ShowActionData next = std::move(callbackList.front());
        callbackList.pop_front();
        Run(next.showAction);
    }
    // Forgets the waiting entries and marks the queue idle.
    static void ResetAll() {
        callbackList.clear();
        isShowing = false;
    }
    // Forgets the waiting entries only.
    static void RemoveAllCallback() { callbackList.clear(); }
    static bool ExistsDialog() { return !callbackList.empty(); }

protected:
    static bool IsShowing() { return isShowing; }

private:
    static void Show(Action showAction, Category category, bool fastest) {
        if (!isShowing) {
            isShowing = true;
            Run(showAction);
            return;
        }
        ShowActionData data{std::move(showAction), category};
        if (fastest)
            callbackList.push_front(std::move(data));
        else
            callbackList.push_back(std::move(data));
    }
    static void Run(const Action& action) {
        if (action) action();
    }

    static inline bool isShowing = false;
    static inline std::deque<ShowActionData> callbackList;
};

enum class DialogCategory : int32_t { Other = 0 };

class DialogManager : public DialogQueue<DialogCategory> {
public:
    // A dialog of this queue is up, or is being brought up.
    static bool IsShowingDialog() { return IsShowing(); }
};

}  // namespace zelvint
