// The device back key (Escape on the desktop): a stack of back actions, the newest on top.
//
// Every open dialog (and sub-panel) pushes its close action. A press runs only the top action;
// with nothing on the stack the generic action runs (start-up makes it the exit confirmation).
#pragma once

#include <functional>
#include <vector>

#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

class BackButtonManager : public SingletonBehaviour<BackButtonManager> {
public:
    void Awake() override;
    void Update() override;

    // Pushes an action that ignores whether the back key caused it.
    void SetAction(Action action);
    // Pushes an action that is told whether the back key caused it.
    void SetAction(ActionBool action);
    void PopAction() { PopAction(false); }
    // Pops the top action and runs it with the flag. An empty stack, or a failure inside the
    // action, is dropped: the popped action is gone either way.
    void PopAction(bool isPressedBackButton);
    // Pops the top action without running it.
    void DestroyOneAction();
    // Empties the stack without running anything.
    void DestroyAllAction();
    void SetEnable() { isEnable = true; }
    void SetDisable() { isEnable = false; }
    void SetGenericAction(Action action);

    bool IsEnable() const { return isEnable; }
    int ActionCount() const { return static_cast<int>(backActionStack.size()); }

private:
    std::vector<ActionBool> backActionStack;
    bool isEnable = true;
    Action genericBackAction = ActionExtensions::EmptyAction;
};

}  // namespace zelvint
