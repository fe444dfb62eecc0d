// Checks whether the device clock agrees with network time, once when created and again each time
// the game comes back from the background (at most one request a minute: a quicker return keeps
// the last outcome). Callers ask for the outcome through TimeValidation(), waiting while a check
// is under way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/action_extensions.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/singleton_behaviour.h"
#include "services/time_validation_result.h"

namespace zelvint {

enum class TimeValidateState { Requesting = 0, Succeeded = 1, Failed = 2 };

// Given to a waiting caller: Remove() takes its callback out of the waiting list, once.
class TimeValidateHandle {
public:
    explicit TimeValidateHandle(Action removeAction) : removeAction_(std::move(removeAction)) {}
    void Remove() {
        Action action = std::move(removeAction_);
        removeAction_ = ActionExtensions::EmptyAction;
        action();
    }

private:
    Action removeAction_;
};

struct TimeValidateHandleExtensions {
    static void StopValidation(const std::shared_ptr<TimeValidateHandle>& handle) {
        if (handle) handle->Remove();
    }
};

class TimeValidator : public SingletonBehaviour<TimeValidator> {
public:
    using ResultCallback = std::function<void(TimeValidationResult)>;

    float boundaryMinutes = 5;
    // How long the first round waits for each server; every further round waits five times longer.
    int32_t firstTimeout = 3000;
    // Returns from the background send at most one request in this many milliseconds.
    static constexpr int64_t MinimumRequestSpacing = 60000;

    // Calls back at once with the last result when no check is under way (and returns null);
    // otherwise queues the callback and returns its handle.
    std::shared_ptr<TimeValidateHandle> TimeValidation(ResultCallback callback);
    // Starts a check; null when the network is unreachable (the result is then OffLine).
    RoutineHandle BeginTimeValidation();

    TimeValidateState state() const { return state_; }
    TimeValidationResult result() const { return result_; }

    // The outcome of the last check that finished in this process, whichever validator ran it.
    static std::optional<TimeValidationResult> LastFinishedResult();
    static void ResetLastFinishedResult();

    void Awake() override;
    void OnApplicationPause(bool paused) override;

private:
    struct Waiting {
        int id;
        ResultCallback callback;
    };
    engine::Routine CheckRoutine();
    engine::Routine BeginWhenDue(int64_t dueTick);
    void OnSucceeded(int64_t networkTime);
    void OnFailed();
    void Finish(TimeValidateState state, TimeValidationResult result);
    void CallBack();

    TimeValidateState state_ = TimeValidateState::Requesting;
    TimeValidationResult result_ = TimeValidationResult::TimeOut;
    std::vector<Waiting> callbackList;
    int nextCallbackId_ = 0;
    RoutineHandle validationRoutine;
    // When the last check that asked a server began (tick milliseconds), and how the last check
    // ended while none has begun since.
    std::optional<int64_t> lastRequestTick_;
    std::optional<TimeValidateState> lastFinishedState_;
    // Shared with the callbacks of requests that outlive a stopped check.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelvint
