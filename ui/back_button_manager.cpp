#include "ui/back_button_manager.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/core/input.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"

namespace zelvint {

void BackButtonManager::Awake() { CheckInstance(); }

void BackButtonManager::Update() {
    // While disabled, a press is dropped entirely and not even the generic action runs.
    if (!isEnable || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (backActionStack.empty()) {
        if (genericBackAction) genericBackAction();
        return;
    }
    PopAction(true);
}

void BackButtonManager::SetAction(Action action) {
    // A null action still takes a place on the stack, so the caller's later pop removes its own
    // entry and not the one below.
    if (!action) action = ActionExtensions::EmptyAction;
    backActionStack.push_back([action = std::move(action)](bool) { action(); });
}

void BackButtonManager::SetAction(ActionBool action) {
    if (!action) action = [](bool) {};
    backActionStack.push_back(std::move(action));
}

void BackButtonManager::PopAction(bool isPressedBackButton) {
    if (backActionStack.empty()) return;
    ActionBool action = std::move(backActionStack.back());
    backActionStack.pop_back();
    // A broken back action must not take the key down with it; the next press acts on the next
    // entry. Nothing above the data layer should throw, so what arrives here is a fault: logged.
    try {
        action(isPressedBackButton);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("BackButton: a back action threw (") + e.what() + "); the key goes on");
    } catch (...) {
        engine::Log::Error("BackButton: a back action threw something other than a std::exception; the key goes on");
    }
}

void BackButtonManager::DestroyOneAction() {
    if (!backActionStack.empty()) backActionStack.pop_back();
}

void BackButtonManager::DestroyAllAction() { backActionStack.clear(); }

void BackButtonManager::SetGenericAction(Action action) {
    genericBackAction = action ? std::move(action) : Action(ActionExtensions::EmptyAction);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::BackButtonManager, engine::Behaviour)
