#include "services/time_validator.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "services/ntp_packet.h"
#include "services/ntp_request.h"
#include "services/service_clock.h"

namespace zelvint {

namespace {
std::optional<TimeValidationResult>& LastFinished() {
    static std::optional<TimeValidationResult> result;
    return result;
}
}  // namespace

std::optional<TimeValidationResult> TimeValidator::LastFinishedResult() { return LastFinished(); }
void TimeValidator::ResetLastFinishedResult() { LastFinished().reset(); }

void TimeValidator::Awake() {
    if (CheckInstance()) return;
    validationRoutine = BeginTimeValidation();
}

void TimeValidator::OnApplicationPause(bool paused) {
    if (paused) {
        BehaviourExtensions::SafeStopRoutine(this, validationRoutine);
        validationRoutine = nullptr;
        state_ = TimeValidateState::Requesting;
    } else {
        validationRoutine = BeginTimeValidation();
    }
}

std::shared_ptr<TimeValidateHandle> TimeValidator::TimeValidation(ResultCallback callback) {
    if (state_ != TimeValidateState::Requesting) {
        callback(result_);
        return nullptr;
    }
    const int id = nextCallbackId_++;
    callbackList.push_back({id, std::move(callback)});
    std::weak_ptr<bool> alive = alive_;
    return std::make_shared<TimeValidateHandle>([this, alive, id] {
        if (alive.expired()) return;  // the validator is gone
        std::erase_if(callbackList, [id](const Waiting& w) { return w.id == id; });
    });
}

RoutineHandle TimeValidator::BeginTimeValidation() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        result_ = TimeValidationResult::OffLine;
        state_ = TimeValidateState::Failed;
        LastFinished() = result_;
        return nullptr;
    }
    state_ = TimeValidateState::Requesting;
    return StartCoroutine(CheckRoutine());
}

engine::Routine TimeValidator::CheckRoutine() {
    int attemptsLeft = 3;
    // Shared with the success callback, which may run after this routine was stopped.
    auto timedOut = std::make_shared<bool>(true);
    int32_t timeout = firstTimeout;
    std::weak_ptr<bool> alive = alive_;
    while (*timedOut && attemptsLeft > 0) {
        auto request = std::make_shared<NtpRequest>();
        RoutineHandle wait = request->GetNetworkTime(
            this,
            [this, alive, timedOut](int64_t networkTime) {
                *timedOut = false;
                if (!alive.expired()) OnSucceeded(networkTime);
            },
            ActionExtensions::EmptyAction, timeout);
        request.reset();  // the waiting routine holds it for as long as it runs
        co_await engine::WaitUntil([wait] { return !wait.IsRunning(); });
        attemptsLeft -= 1;
        timeout *= 5;
    }
    if (*timedOut) OnFailed();
}

void TimeValidator::OnSucceeded(int64_t networkTime) {
    const int64_t now = ServiceClock::Current().UtcNowMilliseconds() + NtpEpochToUnixMilliseconds;
    const double difference = std::fabs(static_cast<double>(networkTime - now)) / 60000.0;
    if (difference <= boundaryMinutes)
        Finish(TimeValidateState::Succeeded, TimeValidationResult::Success);
    else if (networkTime < now)
        Finish(TimeValidateState::Failed, TimeValidationResult::HardwareTimeShiftLater);
    else
        Finish(TimeValidateState::Failed, TimeValidationResult::HardwareTimeShiftFaster);
}

void TimeValidator::OnFailed() { Finish(TimeValidateState::Failed, TimeValidationResult::TimeOut); }

void TimeValidator::Finish(TimeValidateState state, TimeValidationResult result) {
    state_ = state;
    result_ = result;
    LastFinished() = result;
    CallBack();
}

void TimeValidator::CallBack() {
    // A callback may ask again or remove another; it sees the list already emptied.
    std::vector<Waiting> waiting = std::move(callbackList);
    callbackList.clear();
    for (auto& w : waiting) w.callback(result_);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TimeValidator, engine::Behaviour,
                .Field("boundaryMinutes", &zelvint::TimeValidator::boundaryMinutes)
                    .Field("firstTimeout", &zelvint::TimeValidator::firstTimeout))
