/*
 * Runs Behaviour-owned coroutines one step at a time. Start puts a coroutine in a slot and resumes
 * it at once; at a co_await on a wait, WaitAwaiter files a slot and generation pair in one of four
 * lists, and the frame loop's Resume calls take those lists up again. The lists hold no pointers,
 * so stopping a routine leaves its record behind, to be skipped when Lookup finds another
 * generation. All state sits in one SchedulerState without locking.
 */
#include "engine/core/routine.h"

#include <chrono>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {

// One started routine together with the sub-routines it is awaiting. The slots own entries through
// unique_ptr, so an entry's address holds even when a nested Start grows the slot vector.
struct RoutineEntry {
    Behaviour* owner = nullptr;
    std::vector<Routine::Handle> stack;  // [0] is the routine started; the back runs
    WaitKind wait = WaitKind::None;
    // Deadline on the scaled clock for Seconds, on the real-time clock for RealSeconds.
    double until = 0;
    std::function<bool()> pred;
    int slot = -1;
    // Equals gens[slot] while the routine lives; Free raises the slot's counter and so breaks the
    // match.
    uint32_t gen = 0;
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

namespace {

struct Waiting {
    int slot;
    uint32_t gen;
};

struct SchedulerState {
    std::vector<std::unique_ptr<RoutineEntry>> slots;
    std::vector<uint32_t> gens;
    std::vector<int> freeSlots;
    std::vector<Waiting> nextFrame, physics, endOfFrame, polled;
    // Swap partner for the list being resumed, so both buffers keep their capacity.
    std::vector<Waiting> processing;
    RoutineEntry* current = nullptr;
    size_t active = 0;
};

// Allocated and never deleted, so the state still exists for calls made during static destruction.
SchedulerState& St() {
    static SchedulerState* s = new SchedulerState();
    return *s;
}

// Null for a null handle (slot -1) or an outdated one. Example: a routine in slot 3 has generation
// 1; freeing it raises gens[3] to 2, so the pair (3, 1) finds nothing even after the slot is
// reused as (3, 2).
RoutineEntry* Lookup(int slot, uint32_t gen) {
    auto& s = St();
    if (slot < 0 || slot >= static_cast<int>(s.slots.size())) return nullptr;
    if (s.gens[slot] != gen) return nullptr;
    return s.slots[slot].get();
}

void Free(RoutineEntry* e) {
    auto& s = St();
    // Innermost first: a sub-routine may hold references to locals in the frame that awaits it.
    for (auto it = e->stack.rbegin(); it != e->stack.rend(); ++it) it->destroy();
    e->stack.clear();
    e->pred = nullptr;
    int slot = e->slot;
    ++s.gens[slot];
    s.freeSlots.push_back(slot);
    --s.active;
    // The entry object is kept for reuse; the generation makes old handles inert.
    e->owner = nullptr;
}

// Runs one step, up to the next suspension. Steps nest when a routine starts another, hence the
// saved current. While running is set, Stop and StopAllOf just mark the entry, because a coroutine
// must not be destroyed while it executes; the Free at the end acts on that mark.
void Resume(RoutineEntry* e) {
    auto& s = St();
    RoutineEntry* prev = s.current;
    s.current = e;
    e->running = true;
    e->wait = WaitKind::None;
    e->stack.back().resume();
    e->running = false;
    s.current = prev;
    if (e->stopped || e->finished) Free(e);
}

void ResumeList(std::vector<Waiting>& list) {
    auto& s = St();
    // Waits filed during this pass land in the emptied list and are left for the next pass, so a
    // routine that waits again in a loop cannot keep this one going forever.
    s.processing.swap(list);
    for (const Waiting& w : s.processing) {
        RoutineEntry* e = Lookup(w.slot, w.gen);
        if (e && !e->stopped) Resume(e);
    }
    s.processing.clear();
}

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    RoutineEntry* e = p.entry;
    if (p.parent && e) {
        // Copied out first, since p lives in the frame destroyed below. Popping the child makes
        // the parent the back of the stack, and returning its handle continues it within the same
        // step.
        std::coroutine_handle<> parent = p.parent;
        e->stack.pop_back();
        h.destroy();
        return parent;
    }
    // The outermost frame stays suspended here until Resume sees the flag and frees it.
    if (e) e->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    Log::Error("A routine ended with an exception; it is stopped.");
    if (entry) entry->stopped = true;
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    RoutineEntry* e = parent.promise().entry;
    // The child shares its parent's entry, so a wait inside it parks the whole stack and Resume
    // continues at the innermost frame.
    child.promise().entry = e;
    child.promise().parent = parent;
    if (e) e->stack.push_back(child);
    Handle c = child;
    // The entry's stack now owns the frame; the awaiter gives up its handle.
    child = nullptr;
    return c;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = h.promise().entry;
    if (!e) {
        Log::Error("A routine waited without having been started; it will never resume.");
        return;
    }
    auto& s = St();
    e->wait = kind;
    Waiting w{e->slot, e->gen};
    switch (kind) {
        case WaitKind::NextFrame: s.nextFrame.push_back(w); break;
        case WaitKind::PhysicsStep: s.physics.push_back(w); break;
        case WaitKind::EndOfFrame: s.endOfFrame.push_back(w); break;
        case WaitKind::Seconds:
            // Example: a wait of 0.5 filed at time 2.0 gives 2.5, so a frame at 2.49 passes it
            // over and one at 2.51 resumes it.
            e->until = Time::timeAsDouble() + amount;
            s.polled.push_back(w);
            break;
        case WaitKind::RealSeconds:
            e->until = Time::realtimeSinceStartupAsDouble() + amount;
            s.polled.push_back(w);
            break;
        case WaitKind::Until:
            e->pred = std::move(pred);
            s.polled.push_back(w);
            break;
        case WaitKind::None: s.nextFrame.push_back(w); break;
    }
}

bool RoutineHandle::IsRunning() const { return RoutineScheduler::IsRunning(*this); }

// Takes over the coroutine frame, so a refused start has to destroy it. The first step runs before
// this returns; if the routine ends within it, the returned handle is already inert.
RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (owner ? owner->name() : std::string("null")) + "' is inactive!");
        h.destroy();
        return {};
    }
    auto& s = St();
    int slot;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(s.slots.size());
        s.slots.push_back(std::make_unique<RoutineEntry>());
        s.gens.push_back(1);
    }
    RoutineEntry* e = s.slots[slot].get();
    e->owner = owner;
    e->stack.clear();
    e->stack.push_back(h);
    e->slot = slot;
    e->gen = s.gens[slot];
    e->running = e->stopped = e->finished = false;
    e->wait = WaitKind::None;
    h.promise().entry = e;
    ++s.active;
    RoutineHandle handle(slot, e->gen);
    Resume(e);
    return handle;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
    RoutineEntry* e = Lookup(h.slot_, h.gen_);
    if (!e || e->stopped) return;
    if (e->running)
        e->stopped = true;  // freed when its step returns
    else
        Free(e);
}

void RoutineScheduler::StopAllOf(const Behaviour* owner) {
    auto& s = St();
    if (s.active == 0 || !owner) return;
    for (auto& e : s.slots) {
        if (e->owner != owner || e->stopped) continue;
        if (s.gens[e->slot] != e->gen) continue;
        if (e->running)
            e->stopped = true;
        else
            Free(e.get());
    }
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) {
    RoutineEntry* e = Lookup(h.slot_, h.gen_);
    return e && !e->stopped && !e->finished;
}

// Looks at the innermost running step. A stopped routine keeps executing until it next suspends,
// which is why code inside it may need to ask.
bool RoutineScheduler::CurrentStopped() {
    RoutineEntry* c = St().current;
    return c && c->stopped;
}

void RoutineScheduler::ResumePhysicsStep() { ResumeList(St().physics); }

void RoutineScheduler::ResumeFrame() {
    auto& s = St();
    // Goes before the polled waits, so a timed or until wait filed by these routines is already
    // checked in this same call.
    ResumeList(s.nextFrame);
    if (s.polled.empty()) return;
    std::vector<Waiting> polled;
    // Polled waits that are not ready, and those filed during the loop, go into the emptied
    // s.polled for the next frame.
    polled.swap(s.polled);
    const double now = Time::timeAsDouble();
    const double real = Time::realtimeSinceStartupAsDouble();
    for (const Waiting& w : polled) {
        RoutineEntry* e = Lookup(w.slot, w.gen);
        if (!e || e->stopped) continue;
        bool ready = false;
        switch (e->wait) {
            // The small tolerance keeps floating-point rounding from costing an extra frame.
            case WaitKind::Seconds: ready = Time::timeScale() > 0 && now >= e->until - 1e-9; break;
            case WaitKind::RealSeconds: ready = real >= e->until - 1e-9; break;
            case WaitKind::Until: ready = !e->pred || e->pred(); break;
            default: ready = true; break;
        }
        if (!Lookup(w.slot, w.gen) || e->stopped) continue;  // the predicate may stop it
        if (ready)
            Resume(e);
        else
            s.polled.push_back(w);
    }
}

void RoutineScheduler::ResumeEndOfFrame() { ResumeList(St().endOfFrame); }

// Generations survive, so handles from before the call stay inert when their slots are reused.
void RoutineScheduler::Clear() {
    auto& s = St();
    for (auto& e : s.slots)
        if (s.gens[e->slot] == e->gen && e->owner) Free(e.get());
    s.nextFrame.clear();
    s.physics.clear();
    s.endOfFrame.clear();
    s.polled.clear();
}

size_t RoutineScheduler::ActiveCount() { return St().active; }

// ---- Behaviour's routine members -------------------------------------------------------------
RoutineHandle Behaviour::StartCoroutine(Routine routine) { return RoutineScheduler::Start(this, std::move(routine)); }
void Behaviour::StopCoroutine(const RoutineHandle& handle) { RoutineScheduler::Stop(handle); }
void Behaviour::StopAllCoroutines() { RoutineScheduler::StopAllOf(this); }

}  // namespace engine
