#include "services/desktop_ad_network.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "data/tavlo_storage_manager.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace zelvint {

using Clock = std::chrono::steady_clock;

// Queues notifications by due time and delivers them one at a time. The two mutexes are not held
// together: the queue is unlocked before a handler runs, so a handler may cause a new Post. It
// must not call SetEvents, which would wait for the delivery it is part of.
class DesktopAdNetwork::Courier {
public:
    enum class Kind { Opened, Started, Rewarded, Closed, ShowFailed, Loaded };

#ifdef __EMSCRIPTEN__
    // The page has no threads: the browser's timers bring the notifications between frames, as
    // the network's own thread would.
    Courier() { Live().insert(this); }
    // A timer cannot be called back, so a late one finds its courier gone from this set and does
    // nothing.
    ~Courier() { Live().erase(this); }
#else
    Courier() : thread_([this] { Run(); }) {}
    ~Courier() {
        {
            std::lock_guard lock(queueMutex_);
            // Set under the lock, so the thread cannot miss it between testing the flag and
            // starting to wait.
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for a handler that is still running; notifications left in the queue are dropped.
        thread_.join();
    }
#endif

    void SetEvents(RewardedVideoEvents events) {
        // Held by the thread while it calls a handler: once this returns, the old ones are done.
        std::lock_guard lock(deliveryMutex_);
        events_ = std::move(events);
    }
    void Post(Kind kind, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        {
            std::lock_guard lock(queueMutex_);
            Item item{Clock::now() + delay, kind};
            // Goes behind items with the same due time, so Opened and Started posted in one clock
            // tick keep their order. A failure due now still goes ahead of a load due in a second.
            auto at = std::upper_bound(queue_.begin(), queue_.end(), item,
                                       [](const Item& a, const Item& b) { return a.due < b.due; });
            queue_.insert(at, item);
        }
        wake_.notify_all();
#ifdef __EMSCRIPTEN__
        emscripten_async_call(&Courier::Pump, this, static_cast<int>(delay.count()));
#endif
    }
    // Throws away a pending load (a new show request makes the network busy again).
    void DropLoads() {
        std::lock_guard lock(queueMutex_);
        std::erase_if(queue_, [](const Item& i) { return i.kind == Kind::Loaded; });
    }

    // Atomic because the courier's thread sets it on delivery while the main thread reads it and
    // clears it for a show.
    std::atomic<bool> loaded{false};

private:
    struct Item {
        Clock::time_point due;
        Kind kind;
    };

#ifdef __EMSCRIPTEN__
    static std::set<void*>& Live() {
        static std::set<void*> live;
        return live;
    }
    // Delivers what is due, if this courier still exists.
    static void Pump(void* courier) {
        // Checked before the pointer is used, as the courier may have been destroyed since the
        // timer was set.
        if (!Live().count(courier)) return;
        auto* self = static_cast<Courier*>(courier);
        std::unique_lock lock(self->queueMutex_);
        while (!self->queue_.empty() && self->queue_.front().due <= Clock::now()) {
            const Kind kind = self->queue_.front().kind;
            self->queue_.pop_front();
            lock.unlock();
            self->Deliver(kind);
            lock.lock();
        }
        if (!self->queue_.empty()) {
            // Rounded up so the timer does not come before the item is due: 0.4 ms left becomes 1
            // ms. An item that fell due just now gives 0 or less, which is raised to 1.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(self->queue_.front().due - Clock::now());
            emscripten_async_call(&Courier::Pump, courier, static_cast<int>(std::max<int64_t>(1, wait.count())));
        }
    }
#endif
    // Sleeps until something is queued or the front item is due. After a wake it tests the stop
    // flag and the front again, so a stray wake does no harm and a newly posted earlier item is
    // served first.
    void Run() {
        std::unique_lock lock(queueMutex_);
        while (!stopping_) {
            if (queue_.empty()) {
                wake_.wait(lock);
                continue;
            }
            if (Clock::now() < queue_.front().due) {
                wake_.wait_until(lock, queue_.front().due);
                continue;
            }
            const Kind kind = queue_.front().kind;
            queue_.pop_front();
            lock.unlock();
            Deliver(kind);
            lock.lock();
        }
    }
    void Deliver(Kind kind) {
        std::lock_guard lock(deliveryMutex_);
        switch (kind) {
            case Kind::Opened:
                if (events_.opened) events_.opened();
                break;
            case Kind::Started:
                if (events_.started) events_.started();
                break;
            case Kind::Rewarded:
                if (events_.rewarded) events_.rewarded({"DefaultRewardedVideo", "reward", 1});
                break;
            case Kind::Closed:
                if (events_.closed) events_.closed();
                break;
            case Kind::ShowFailed:
                if (events_.showFailed) events_.showFailed({509, "no video loaded"});
                break;
            case Kind::Loaded:
                // Set before the handler runs, and even without one, so a receiver asking from
                // inside the handler already finds the video loaded.
                loaded = true;
                if (events_.availabilityChanged) events_.availabilityChanged(true);
                break;
        }
    }

    // Guards queue_ and stopping_; deliveryMutex_ guards events_.
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::mutex deliveryMutex_;
    RewardedVideoEvents events_;
    std::thread thread_;  // last: it starts once everything above exists
};

DesktopAdNetwork::DesktopAdNetwork(std::chrono::milliseconds loadDelay)
    : courier_(std::make_shared<Courier>()), loadDelay_(loadDelay) {}

// Gives up only this network's share of the courier: an overlay still on screen keeps it alive and
// delivering.
DesktopAdNetwork::~DesktopAdNetwork() = default;

void DesktopAdNetwork::SetRewardedVideoEvents(RewardedVideoEvents events) { courier_->SetEvents(std::move(events)); }

void DesktopAdNetwork::Init(const std::string& appKey) {
    // A second call must not queue a second load.
    if (initialized_) return;
    initialized_ = true;
    courier_->Post(Courier::Kind::Loaded, loadDelay_);
}

bool DesktopAdNetwork::IsRewardedVideoAvailable() {
    // Switching videos off in the settings leaves the load in place, so switching them on again
    // needs no new one.
    return initialized_ && courier_->loaded && TavloStorageManager::ReadSetting<bool>(AvailableTag, true);
}

float DesktopAdNetwork::VideoSeconds() {
    const float s = TavloStorageManager::ReadSetting<float>(SecondsTag, DefaultSeconds);
    // A length of 0.2 becomes 1 and 300 becomes 120. NaN has to be caught first, as clamp would
    // let it through.
    return std::isfinite(s) ? std::clamp(s, 1.0f, 120.0f) : DefaultSeconds;
}

void DesktopAdNetwork::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable()) {
        courier_->Post(Courier::Kind::ShowFailed);
        return;
    }
    auto prefab = engine::Resources::Load<engine::Prefab>(OverlayTemplate);
    engine::GameObject* go = prefab ? engine::Instantiate(*prefab) : nullptr;
    DesktopAdOverlay* overlay = go ? go->GetComponent<DesktopAdOverlay>() : nullptr;
    if (!overlay) {
        engine::Log::Error(std::string("rewarded video stand-in: the template ") + OverlayTemplate + " is missing");
        // An instance without the overlay component would stay on screen with nothing to close it.
        // The loaded flag is still set here, so a later request can try again.
        if (go) engine::Destroy(go);
        courier_->Post(Courier::Kind::ShowFailed);
        return;
    }
    // A scene change must not take the overlay away before it closes, or neither Closed nor the
    // next load would be queued.
    engine::DontDestroyOnLoad(go);
    // Cleared before the overlay begins, so a second request during the video gets ShowFailed.
    courier_->loaded = false;
    courier_->DropLoads();
    // The overlay may outlive this network; it holds the courier, not the network.
    std::shared_ptr<Courier> courier = courier_;
    const auto reload = loadDelay_;
    overlay->Begin(VideoSeconds(), [courier, reload](DesktopAdOverlay::Happening h) {
        switch (h) {
            case DesktopAdOverlay::Happening::Opened:
                courier->Post(Courier::Kind::Opened);
                courier->Post(Courier::Kind::Started);
                break;
            case DesktopAdOverlay::Happening::Rewarded: courier->Post(Courier::Kind::Rewarded); break;
            case DesktopAdOverlay::Happening::Closed:
                courier->Post(Courier::Kind::Closed);
                courier->Post(Courier::Kind::Loaded, reload);
                break;
        }
    });
}

void DesktopAdNetwork::OnApplicationPause(bool paused) {}

void DesktopAdOverlay::Begin(float seconds, std::function<void(Happening)> report) {
    report_ = std::move(report);
    seconds_ = seconds;
    begun_ = true;
    if (report_) report_(Happening::Opened);
    // Fills in the countdown and bar at once instead of showing the template's own values until
    // the next frame.
    Update();
}

void DesktopAdOverlay::Update() {
    if (!begun_ || closed_) return;
    // The game is frozen while a video plays: the stand-in runs on real frame time.
    const float dt = engine::Time::unscaledDeltaTime();
    if (!finished_) {
        // Capped at the length, so the bar ends at exactly 1 and the countdown at 0. Rounding up
        // shows "5" with 4.7 s left and "0" only at the end.
        elapsed_ = std::min(seconds_, elapsed_ + dt);
        if (progressFill) progressFill->fillAmount = seconds_ > 0 ? elapsed_ / seconds_ : 1;
        if (countdownText) countdownText->text = std::to_string(static_cast<int>(std::ceil(seconds_ - elapsed_)));
        if (elapsed_ >= seconds_) Finish();
    } else {
        endElapsed_ += dt;
        if (endElapsed_ >= endCardSeconds) Close();
    }
    if (art) {
        // elapsed_ stops at the length and endElapsed_ goes on from there, so the movement runs
        // through the end card without a jump.
        const float t = elapsed_ + endElapsed_;
        // The absolute value turns the wave into hops: the height below runs from -40 to 50, the
        // sideways swing 80 either way.
        const float bounce = std::fabs(std::sin(t * 3.2f));
        art->SetAnchoredPosition({std::sin(t * 1.3f) * 80, bounce * 90 - 40});
        art->SetLocalEulerAngles({0, 0, std::sin(t * 2.6f) * 8});
    }
}

void DesktopAdOverlay::Finish() {
    finished_ = true;
    if (countdown) countdown->SetActive(false);
    if (endCard) endCard->SetActive(true);
    // The reward is reported when the countdown ends, not on closing, so closing the end card
    // early keeps it and closing before the end earns none.
    if (report_) report_(Happening::Rewarded);
}

void DesktopAdOverlay::OnClose() { Close(); }

void DesktopAdOverlay::Close() {
    // The button and the end card's timer can both lead here; Closed and the next load must be
    // queued once.
    if (closed_) return;
    closed_ = true;
    if (report_) report_(Happening::Closed);
    engine::Destroy(gameObject());
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::DesktopAdOverlay, engine::Behaviour,
                .Field("countdownText", &zelvint::DesktopAdOverlay::countdownText)
                    .Field("progressFill", &zelvint::DesktopAdOverlay::progressFill)
                    .Field("countdown", &zelvint::DesktopAdOverlay::countdown)
                    .Field("endCard", &zelvint::DesktopAdOverlay::endCard)
                    .Field("art", &zelvint::DesktopAdOverlay::art)
                    .Field("endCardSeconds", &zelvint::DesktopAdOverlay::endCardSeconds)
                    .Method("OnClose", &zelvint::DesktopAdOverlay::OnClose))
