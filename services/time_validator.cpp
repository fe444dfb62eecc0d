/*
 * Measures the gap between the device's UTC clock and network time, classifies it and answers
 * everyone waiting. CheckRoutine asks for the time in up to three rounds, and its outcomes end in
 * Finish, which records the result and empties the waiting list. While state_ is Requesting,
 * callers are queued; otherwise they get result_ at once. A pause stops the running routine but
 * keeps the queue, so a later Finish can still answer those callers.
 */
#include "services/time_validator.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "services/ntp_packet.h"
#include "services/ntp_request.h"
#include "services/service_clock.h"

namespace zelvint {

namespace {
// A static inside the function is built on first use and outlives each validator.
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
        // Callers who ask from here on are queued instead of being given an outcome from before
        // the pause.
        state_ = TimeValidateState::Requesting;
        return;
    }
    // A player who goes away and back again and again sends one request a minute at most: within
    // a minute of the last request, the outcome of a check that finished still holds, and a
    // check cut short starts again when the minute is up.
    const int64_t now = ServiceClock::Current().TickMilliseconds();
    // With the last request at tick 100000, a return at 130000 is only 30000 later: a finished
    // outcome is reused, otherwise the next check waits for tick 160000. The tick count is used
    // because changing the wall clock does not move it.
    if (lastRequestTick_ && now - *lastRequestTick_ < MinimumRequestSpacing) {
        if (lastFinishedState_) {
            // The pause put state_ back to Requesting, so Finish is needed to restore it and to
            // answer whoever queued since.
            Finish(*lastFinishedState_, result_);
            return;
        }
        validationRoutine = StartCoroutine(BeginWhenDue(*lastRequestTick_ + MinimumRequestSpacing));
        return;
    }
    validationRoutine = BeginTimeValidation();
}

engine::Routine TimeValidator::BeginWhenDue(int64_t dueTick) {
    co_await engine::WaitUntil([dueTick] { return ServiceClock::Current().TickMilliseconds() >= dueTick; });
    // Replaces this routine's own handle with the check's, so that the next pause stops the check.
    validationRoutine = BeginTimeValidation();
}

std::shared_ptr<TimeValidateHandle> TimeValidator::TimeValidation(ResultCallback callback) {
    if (state_ != TimeValidateState::Requesting) {
        callback(result_);
        return nullptr;
    }
    const int id = nextCallbackId_++;
    callbackList.push_back({id, std::move(callback)});
    // The handle can outlive the validator, so Remove tests this before it touches the list.
    std::weak_ptr<bool> alive = alive_;
    return std::make_shared<TimeValidateHandle>([this, alive, id] {
        if (alive.expired()) return;  // the validator is gone
        // Matched by id because positions shift as others leave; once the callback has been
        // answered, nothing matches and nothing happens.
        std::erase_if(callbackList, [id](const Waiting& w) { return w.id == id; });
    });
}

RoutineHandle TimeValidator::BeginTimeValidation() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        // No server is asked here, so lastRequestTick_ is left alone and an offline result does
        // not start a new minute of waiting.
        result_ = TimeValidationResult::OffLine;
        state_ = TimeValidateState::Failed;
        lastFinishedState_ = state_;
        LastFinished() = result_;
        return nullptr;
    }
    state_ = TimeValidateState::Requesting;
    // Cleared so that a check cut short by a pause leaves no older outcome for the return to
    // reuse.
    lastFinishedState_.reset();
    lastRequestTick_ = ServiceClock::Current().TickMilliseconds();
    return StartCoroutine(CheckRoutine());
}

engine::Routine TimeValidator::CheckRoutine() {
    int attemptsLeft = 3;
    // Shared with the success callback, which may run after this routine was stopped.
    auto timedOut = std::make_shared<bool>(true);
    // With the default of 3000 the rounds use 3000, 15000 and 75000 milliseconds.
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
        co_await engine::WaitUntil([wait] { return !wait.IsRunning(); });
        if (*timedOut && request->unreachable()) {
            // The machine could not send to any server: no network, whatever its settings said.
            Finish(TimeValidateState::Failed, TimeValidationResult::OffLine);
            co_return;
        }
        attemptsLeft -= 1;
        timeout *= 5;
    }
    // An answer has already gone through OnSucceeded and Finish, so only the case without one is
    // left to report.
    if (*timedOut) OnFailed();
}

void TimeValidator::OnSucceeded(int64_t networkTime) {
    // Network time counts from the NTP epoch, so the Unix time is shifted to match before the two
    // are compared.
    const int64_t now = ServiceClock::Current().UtcNowMilliseconds() + NtpEpochToUnixMilliseconds;
    // In minutes: a gap of 300000 milliseconds gives 5.0, which still succeeds at the default
    // boundary, while 360000 gives 6.0 and fails. The sign is dropped here, so the direction is
    // decided below by comparing the two times again.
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
    // The fields are set before the callbacks run, so a callback that calls TimeValidation again
    // gets this result at once.
    state_ = state;
    lastFinishedState_ = state;
    result_ = result;
    LastFinished() = result;
    CallBack();
}

void TimeValidator::CallBack() {
    // A callback may ask again or remove another; it sees the list already emptied.
    std::vector<Waiting> waiting = std::move(callbackList);
    // A moved-from vector is valid but not guaranteed empty, so it is cleared explicitly.
    callbackList.clear();
    for (auto& w : waiting) w.callback(result_);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TimeValidator, engine::Behaviour,
                .Field("boundaryMinutes", &zelvint::TimeValidator::boundaryMinutes)
                    .Field("firstTimeout", &zelvint::TimeValidator::firstTimeout))
