/*
 * Simulates particle systems on the CPU: each enabled system sits in a shared list that UpdateAll
 * walks once per frame, cutting frame time into short steps. Step advances the system clock, emits
 * by rate and by bursts through EmitOne, then moves and ages the particles and their trails, and
 * calls Finish when nothing is left. Play reaches Restart, which resets the clock, the random
 * source and the burst counters that Step relies on. Values that vary over a particle's life are
 * not stored but recomputed from its age and seed, so drawing code can ask for them at any time.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/render/internal/particle_internal.h"

namespace engine {
namespace {

using particle_internal::Hash01;

constexpr float kGravity = -9.81f;
// Large steps are cut into pieces so fast particles and trails stay smooth.
constexpr float kMaxStep = 1.0f / 30.0f;

// Counter-clockwise for positive degrees, with y up: (0, 1) turned by 90 gives (-1, 0).
Vector2 Rotate(Vector2 v, float degrees) {
    const float r = degrees * Mathf::Deg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Allocated once and not freed, so a system disabled during static destruction can still remove
// itself.
std::vector<ParticleSystem*>& Systems() {
    static auto* v = new std::vector<ParticleSystem*>();
    return *v;
}

const bool kParticlePhase = [] {
    // After the animators, so an animation that starts an effect sees it move the same frame.
    Engine::AddSystem(Phase::Animation, 100, [] { ParticleSystem::UpdateAll(); });
    return true;
}();

}  // namespace

// ---- The system -----------------------------------------------------------------------------

const std::vector<ParticleSystem*>& ParticleSystem::active() { return Systems(); }

void ParticleSystem::Awake() {}

void ParticleSystem::OnEnable() {
    Systems().push_back(this);
    // Starts this system alone; child systems start from their own OnEnable.
    if (main.playOnAwake) Play(false);
}

// Drops the particles and any pending end without calling Finish, so disabling a system does not
// trigger its stop action.
void ParticleSystem::OnDisable() {
    std::erase(Systems(), this);
    playing_ = emitting_ = paused_ = stopPending_ = false;
    particles_.clear();
}

template <typename F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    // The single case avoids building a component list.
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(false)) f(*ps);
}

float ParticleSystem::SystemTime01() const {
    // A duration of zero or less gives 0 instead of a division by zero; the clamp covers a
    // duration shortened during play.
    return main.duration > 0 ? static_cast<float>(std::clamp(time_ / main.duration, 0.0, 1.0)) : 0.0f;
}

// Brings all play state back to the start but leaves living particles alone, so playing again soon
// after a stop lets the old ones fade out among the new.
void ParticleSystem::Restart() {
    // A fixed randomSeed replays the same random sequence on each start; otherwise a new seed is
    // drawn from the shared source.
    if (useAutoRandomSeed)
        rng_ = Random(static_cast<int64_t>(Random::Shared().NextUInt()));
    else
        rng_ = Random(randomSeed);
    time_ = 0;
    emitAccumulator_ = 0;
    // One counter per burst, telling how many of its repeats have fired in the current cycle.
    burstsDone_.assign(emission.bursts.size(), 0);
    delay_ = std::max(0.0f, main.startDelay.Evaluate(0, Rand()));
    playing_ = true;
    stopPending_ = false;
    emitting_ = true;
    paused_ = false;
    firstStep_ = true;
    everPlayed_ = true;
    lastEmitterPosition_ = transform()->position();
    // For looping systems only. It has to come last, because Step needs the state set above.
    if (main.loop && main.prewarm && main.duration > 0) {
        // Starts as if one whole cycle had already run.
        double left = main.duration;
        while (left > 1e-9) {
            // Runs in the same short pieces as normal play; the 1e-9 limit keeps rounding
            // leftovers from adding another step.
            float dt = static_cast<float>(std::min<double>(left, kMaxStep));
            Step(dt);
            left -= dt;
        }
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        if (!ps.isActiveAndEnabled()) return;
        // A paused system resumes where it was. One already playing is left alone, so repeated
        // calls do not restart it.
        if (ps.paused_) {
            ps.paused_ = false;
            return;
        }
        if (ps.playing_) return;
        ps.Restart();
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
        // Stopped at once; the end notification waits for the last particle (or comes now when
        // the particles are cleared).
        if (ps.playing_ || ps.paused_) ps.stopPending_ = true;
        ps.playing_ = ps.emitting_ = ps.paused_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
        // With no particles left there is no later moment to wait for. The flag is cleared before
        // Finish, whose callback may call back into this system.
        if (ps.particles_.empty() && ps.stopPending_) {
            ps.stopPending_ = false;
            ps.Finish();
        }
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        // playing_ stays true during a pause; Step checks paused_ on its own.
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
    // Works on a stopped system too: Step keeps moving particles while there are any. The emission
    // module is not consulted, but maxParticles still applies.
    const auto& m = transform()->worldMatrix();
    for (int i = 0; i < count; ++i) EmitOne(m);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForSelfAndChildren(withChildren, [t, restart](ParticleSystem& ps) {
        if (restart) {
            // Clears first, because Restart by itself keeps the living particles.
            ps.particles_.clear();
            ps.playing_ = false;
            ps.Restart();
        }
        // Negative or non-finite times advance nothing, though a requested restart has already
        // happened by then.
        double left = std::isfinite(t) ? std::max(0.0f, t) : 0.0;
        while (left > 1e-9) {
            float dt = static_cast<float>(std::min<double>(left, kMaxStep));
            ps.Step(dt);
            left -= dt;
        }
    });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // Particles still fading after a stop count as alive.
    if (playing_ || paused_ || !particles_.empty()) return true;
    if (!withChildren) return false;
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(false))
        if (ps != this && (ps->playing_ || !ps->particles_.empty())) return true;
    return false;
}

// World-space particles are stored in world coordinates already. Local ones pass through the
// transform at each call, so they follow the emitter as it moves.
Vector3 ParticleSystem::WorldPosition(const Vector3& p) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) return p;
    return transform()->TransformPoint(p);
}

float ParticleSystem::ParticleSize(const Particle& p) const {
    float s = p.startSize;
    // The pick is hashed from the particle's seed, so it stays the same from frame to frame. Each
    // property uses its own salt (1 for size, 2 for colour, 3 for spin, 4 for trail lifetime), so
    // a large pick for one does not imply a large pick for another.
    if (sizeOverLifetime.enabled) s *= sizeOverLifetime.size.Evaluate(p.normalizedAge(), Hash01(p.randomSeed, 1));
    return std::max(0.0f, s);
}

Color ParticleSystem::ParticleColor(const Particle& p) const {
    Color c = p.startColor;
    // Multiplied with the start colour, so white in the gradient leaves that colour unchanged.
    if (colorOverLifetime.enabled) c = c * colorOverLifetime.color.Evaluate(p.normalizedAge(), Hash01(p.randomSeed, 2));
    return c;
}

// m is the emitter's world matrix, passed in so that a batch of particles fetches it once. It is
// used for world-space systems alone.
void ParticleSystem::EmitOne(const Transform::Affine& m) {
    // Dead particles whose trails are still fading take up room here too.
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    const float t01 = SystemTime01();
    Particle p;
    Vector2 pos{0, 0};
    // Straight up, used as it stands when the shape module is off.
    Vector2 dir{0, 1};
    if (shape.enabled) {
        const float r = std::max(0.0f, shape.radius);
        const float thick = Mathf::Clamp01(shape.radiusThickness);
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Circle:
            case ParticleSystemShapeType::Sphere: {
                // The arc is measured counter-clockwise from the local x axis, and particles fly
                // outward along the same angle.
                const float a = Rand() * std::clamp(shape.arc, 0.0f, 360.0f) * Mathf::Deg2Rad;
                dir = {std::cos(a), std::sin(a)};
                // Uniform over the ring between (1 - thickness) r and r.
                const float inner = 1.0f - thick;
                // The square root makes up for outer rings having more area. At full thickness a
                // draw of 0.25 lands at half the radius; at thickness 0.5 the distance runs from
                // 0.5 r to r; at 0 it is r.
                const float d = r * std::sqrt(inner * inner + (1 - inner * inner) * Rand());
                pos = dir * d;
                break;
            }
            case ParticleSystemShapeType::Cone: {
                const float s = (Rand() * 2.0f - 1.0f);
                // Thickness below 1 keeps particles out of the middle: at 0.2, s = 0.5 gives 0.8 +
                // 0.1 = 0.9, and the sign picks the side.
                const float along = thick >= 1.0f ? s : Mathf::Sign(s) * (1.0f - thick + thick * std::fabs(s));
                pos = {along * r, 0};
                // The tilt grows with the distance from the centre: angle 25 and along 0.5 lean
                // 12.5 degrees outward. With no radius there is no distance to go by, so the tilt
                // is drawn at random within the angle.
                const float spread = r > 0 ? along * shape.angle : (Rand() * 2.0f - 1.0f) * shape.angle;
                dir = Rotate({0, 1}, -spread);
                break;
            }
            case ParticleSystemShapeType::Edge:
                pos = {(Rand() * 2.0f - 1.0f) * r, 0};
                dir = {0, 1};
                break;
            case ParticleSystemShapeType::Box:
                pos = {(Rand() - 0.5f) * shape.scale.x, (Rand() - 0.5f) * shape.scale.y};
                dir = {0, 1};
                break;
        }
        if (shape.randomDirectionAmount > 0) {
            const float a = Rand() * 2.0f * Mathf::PI;
            Vector2 rnd{std::cos(a), std::sin(a)};
            dir = Vector2::Lerp(dir, rnd, Mathf::Clamp01(shape.randomDirectionAmount)).normalized();
            // Opposite directions mixed half and half cancel out: (0, 1) with (0, -1) leaves
            // nothing to normalise, so the random direction is taken.
            if (dir.sqrMagnitude() < 1e-8f) dir = rnd;
        }
        // Turned about the shape's own centre first and then shifted, so the rotation does not
        // swing shape.position around.
        pos = Rotate(pos, shape.rotation.z) + Vector2{shape.position.x, shape.position.y};
        dir = Rotate(dir, shape.rotation.z);
    }
    const float speed = main.startSpeed.Evaluate(t01, Rand());
    Vector2 vel = dir * speed;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        // The position takes the full matrix. The velocity leaves out the translation but does
        // take the scale, so a scaled emitter also throws its particles faster or slower.
        Vector2 wp{m.a * pos.x + m.b * pos.y + m.tx, m.c * pos.x + m.d * pos.y + m.ty};
        Vector2 wv{m.a * vel.x + m.b * vel.y, m.c * vel.x + m.d * vel.y};
        p.position = Vector3(wp.x, wp.y, m.tz);
        p.velocity = Vector3(wv.x, wv.y, 0);
    } else {
        p.position = Vector3(pos.x, pos.y, 0);
        p.velocity = Vector3(vel.x, vel.y, 0);
    }
    // At least a millisecond, so each new particle starts out alive by the remainingLifetime > 0
    // test used in Step and in drawing.
    p.startLifetime = std::max(1e-3f, main.startLifetime.Evaluate(t01, Rand()));
    p.remainingLifetime = p.startLifetime;
    p.startSize = std::max(0.0f, main.startSize.Evaluate(t01, Rand()));
    p.rotation = main.startRotation.Evaluate(t01, Rand());
    p.startColor = main.startColor.Evaluate(t01, Rand());
    p.randomSeed = rng_.NextUInt();
    // Picked once at birth from the start of the curve; the particle then spins at this rate for
    // life.
    if (rotationOverLifetime.enabled) p.angularVelocity = rotationOverLifetime.z.Evaluate(0, Hash01(p.randomSeed, 3));
    if (trails.enabled) {
        p.trailLifetime = std::max(0.0f, trails.lifetime.Evaluate(t01, Hash01(p.randomSeed, 4)));
        // trail and trailAge run in parallel, oldest first, and must be added to and trimmed
        // together.
        p.trail.push_back(p.position);
        p.trailAge.push_back(0);
    }
    particles_.push_back(std::move(p));
}

void ParticleSystem::Step(float dt) {
    // Written as !(dt > 0) so that NaN is turned away as well.
    if (paused_ || !(dt > 0) || !std::isfinite(dt)) return;
    // A stopped system goes on stepping until its last particle has gone.
    if (!playing_ && particles_.empty()) return;
    dt *= std::max(0.0f, main.simulationSpeed);
    if (dt <= 0) return;

    if (playing_ && emitting_) {
        double left = dt;
        // The delay is counted in scaled time. A delay of 0.02 within a step of 0.03 leaves 0.01
        // for emission in that same step.
        if (delay_ > 0) {
            const double d = std::min(delay_, left);
            delay_ -= d;
            left -= d;
        }
        // Scripts may change the bursts while the system plays.
        if (burstsDone_.size() != emission.bursts.size()) burstsDone_.resize(emission.bursts.size(), 0);
        const auto& m = transform()->worldMatrix();
        const double duration = std::max(1e-4f, main.duration);
        // One pass covers the time up to the end of the step or of the cycle. With duration 1, a
        // clock at 0.99 and 0.03 to go, it runs 0.01, wraps, and spends 0.02 in the next cycle.
        // The guard bounds the passes when a very short cycle meets a high simulation speed.
        for (int guard = 0; left > 0 && emitting_ && guard < 1000; ++guard) {
            const double from = time_;
            const double to = std::min(duration, time_ + left);
            // The clock below moves on even with emission off, so a system that does not loop
            // still comes to its end.
            if (emission.enabled) {
                const float rate = std::max(0.0f, emission.rateOverTime.Evaluate(SystemTime01(), Rand()));
                // The fraction is carried over, so slow rates are not lost to rounding: 45 per
                // second over steps of 1/30 adds 1.5, giving 1 particle now and 2 in the next
                // step.
                emitAccumulator_ += rate * (to - from);
                int n = static_cast<int>(std::floor(emitAccumulator_));
                emitAccumulator_ -= n;
                for (int i = 0; i < n; ++i) EmitOne(m);
                for (size_t b = 0; b < emission.bursts.size(); ++b) {
                    const ParticleBurst& burst = emission.bursts[b];
                    for (;;) {
                        const int c = burstsDone_[b];
                        // A cycleCount of zero or less sets no limit, so the burst repeats until
                        // the cycle ends.
                        if (burst.cycleCount > 0 && c >= burst.cycleCount) break;
                        // Time 0.5, interval 0.25 and 3 cycles fire at 0.5, 0.75 and 1.0. The
                        // minimum interval keeps this loop moving forward when the interval is
                        // zero.
                        const double at = burst.time + c * std::max(1e-4f, burst.repeatInterval);
                        const bool reached = (firstStep_ && from == 0) ? at >= from - 1e-9 : at > from - 1e-9;
                        // The tolerance lets a burst on the border between two steps match in
                        // both; the counter in burstsDone_ is what stops it from firing twice.
                        if (!reached || at > to + 1e-9) break;
                        // Counted before the chance is rolled, so a repeat that loses the roll is
                        // not tried again.
                        ++burstsDone_[b];
                        if (Rand() <= burst.probability) {
                            // Rounded to the nearest whole number, 2.5 becoming 3; a negative
                            // count emits nothing.
                            int count = static_cast<int>(std::lround(burst.count.Evaluate(SystemTime01(), Rand())));
                            for (int i = 0; i < count; ++i) EmitOne(m);
                        }
                    }
                }
            }
            firstStep_ = false;
            left -= to - from;
            time_ = to;
            if (time_ >= duration - 1e-9) {
                if (main.loop) {
                    // A new cycle starts its bursts afresh. emitAccumulator_ is kept, so the rate
                    // runs smoothly across the seam.
                    time_ = 0;
                    firstStep_ = true;
                    std::fill(burstsDone_.begin(), burstsDone_.end(), 0);
                } else {
                    // Ends emission but leaves playing_ set, so the end below waits for the last
                    // particle.
                    emitting_ = false;
                }
            }
        }
    }

    // Move, age and trail the particles.
    const float gravity = kGravity * main.gravityModifier.Evaluate(SystemTime01(), 0.5f);
    const bool trailing = trails.enabled;
    const float minDist2 = trails.minVertexDistance * trails.minVertexDistance;
    for (auto& p : particles_) {
        const bool alive = p.remainingLifetime > 0;
        if (alive) {
            // Particles emitted in this step are moved and aged by the whole step as well.
            p.remainingLifetime -= dt;
            if (p.remainingLifetime < 1e-6f) p.remainingLifetime = 0;  // frame times sum to a lifetime up to rounding
            // Velocity changes before position, so the move already includes this step's gravity.
            p.velocity.y += gravity * dt;
            p.position += p.velocity * dt;
            p.rotation += p.angularVelocity * dt;
        }
        if (!trailing) continue;
        // Also runs for dead particles, whose trails have to go on ageing until they are gone.
        for (float& a : p.trailAge) a += dt;
        // The distance test keeps slow particles from piling up points; the comparison is between
        // squares, which saves a root.
        if (alive && (p.trail.empty() || (p.position - p.trail.back()).sqrMagnitude() >= minDist2)) {
            p.trail.push_back(p.position);
            p.trailAge.push_back(0);
        }
        // Ages fall from front to back, so counting stops at the first point that is still young
        // enough.
        size_t drop = 0;
        while (drop < p.trailAge.size() && p.trailAge[drop] > p.trailLifetime) ++drop;
        if (drop) {
            p.trail.erase(p.trail.begin(), p.trail.begin() + static_cast<long>(drop));
            p.trailAge.erase(p.trailAge.begin(), p.trailAge.begin() + static_cast<long>(drop));
        }
    }
    // A particle goes when its life is over; with trails that outlive it, when its trail has gone.
    std::erase_if(particles_, [&](const Particle& p) {
        if (p.remainingLifetime > 0) return false;
        return !trailing || trails.dieWithParticles || p.trail.empty();
    });
    lastEmitterPosition_ = transform()->position();

    // emitting_ stays true during a start delay, so a delayed system does not end before it has
    // begun. The flags are cleared before Finish so that the end is reported once.
    if (!emitting_ && particles_.empty() && (playing_ || stopPending_)) {
        playing_ = stopPending_ = false;
        Finish();
    }
}

void ParticleSystem::Finish() {
    // May deactivate or destroy the object, or run script code, so callers do this last.
    switch (main.stopAction) {
        case ParticleSystemStopAction::None: break;
        case ParticleSystemStopAction::Disable: gameObject()->SetActive(false); break;
        case ParticleSystemStopAction::Destroy: Destroy(gameObject()); break;
        case ParticleSystemStopAction::Callback: gameObject()->SendMessage("OnParticleSystemStopped"); break;
    }
}

void ParticleSystem::UpdateAll() {
    // Copy: a stop action may deactivate or destroy systems. The buffer is kept between frames.
    static std::vector<Ref<ParticleSystem>> list;
    // Held as Refs, so a system destroyed by an earlier one's stop action reads as null instead of
    // dangling.
    list.assign(Systems().begin(), Systems().end());
    for (auto& r : list) {
        ParticleSystem* ps = r.get();
        if (!ps || !ps->isActiveAndEnabled()) continue;
        float dt = ps->main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        // r is tested before each piece, because Step itself may have destroyed the system. A
        // frame of 0.05 runs as about 0.033 and 0.017.
        while (dt > 1e-9f && r) {
            float step = std::min(dt, kMaxStep);
            ps->Step(step);
            dt -= step;
        }
    }
    // Lets go of the Refs but keeps the buffer's capacity for the next frame.
    list.clear();
}

// ---- Registration ---------------------------------------------------------------------------

ENGINE_REGISTER_STRUCT(Gradient::ColorKey,
                       .Field("color", &Gradient::ColorKey::color).Field("time", &Gradient::ColorKey::time))
ENGINE_REGISTER_STRUCT(Gradient::AlphaKey,
                       .Field("alpha", &Gradient::AlphaKey::alpha).Field("time", &Gradient::AlphaKey::time))
ENGINE_REGISTER_STRUCT(Gradient, .Field("colorKeys", &Gradient::colorKeys).Field("alphaKeys", &Gradient::alphaKeys))
ENGINE_REGISTER_STRUCT(ParticleSystem::MainModule,
                       .Field("duration", &ParticleSystem::MainModule::duration)
                           .Field("loop", &ParticleSystem::MainModule::loop)
                           .Field("prewarm", &ParticleSystem::MainModule::prewarm)
                           .Field("startDelay", &ParticleSystem::MainModule::startDelay)
                           .Field("startLifetime", &ParticleSystem::MainModule::startLifetime)
                           .Field("startSpeed", &ParticleSystem::MainModule::startSpeed)
                           .Field("startSize", &ParticleSystem::MainModule::startSize)
                           .Field("startRotation", &ParticleSystem::MainModule::startRotation)
                           .Field("startColor", &ParticleSystem::MainModule::startColor)
                           .Field("gravityModifier", &ParticleSystem::MainModule::gravityModifier)
                           .Field("simulationSpace", &ParticleSystem::MainModule::simulationSpace)
                           .Field("simulationSpeed", &ParticleSystem::MainModule::simulationSpeed)
                           .Field("useUnscaledTime", &ParticleSystem::MainModule::useUnscaledTime)
                           .Field("playOnAwake", &ParticleSystem::MainModule::playOnAwake)
                           .Field("maxParticles", &ParticleSystem::MainModule::maxParticles)
                           .Field("stopAction", &ParticleSystem::MainModule::stopAction))
ENGINE_REGISTER_STRUCT(ParticleBurst, .Field("time", &ParticleBurst::time)
                                          .Field("count", &ParticleBurst::count)
                                          .Field("cycleCount", &ParticleBurst::cycleCount)
                                          .Field("repeatInterval", &ParticleBurst::repeatInterval)
                                          .Field("probability", &ParticleBurst::probability))
ENGINE_REGISTER_STRUCT(ParticleSystem::EmissionModule,
                       .Field("enabled", &ParticleSystem::EmissionModule::enabled)
                           .Field("rateOverTime", &ParticleSystem::EmissionModule::rateOverTime)
                           .Field("bursts", &ParticleSystem::EmissionModule::bursts))
ENGINE_REGISTER_STRUCT(ParticleSystem::ShapeModule,
                       .Field("enabled", &ParticleSystem::ShapeModule::enabled)
                           .Field("shapeType", &ParticleSystem::ShapeModule::shapeType)
                           .Field("radius", &ParticleSystem::ShapeModule::radius)
                           .Field("radiusThickness", &ParticleSystem::ShapeModule::radiusThickness)
                           .Field("angle", &ParticleSystem::ShapeModule::angle)
                           .Field("arc", &ParticleSystem::ShapeModule::arc)
                           .Field("position", &ParticleSystem::ShapeModule::position)
                           .Field("rotation", &ParticleSystem::ShapeModule::rotation)
                           .Field("scale", &ParticleSystem::ShapeModule::scale)
                           .Field("randomDirectionAmount", &ParticleSystem::ShapeModule::randomDirectionAmount))
ENGINE_REGISTER_STRUCT(ParticleSystem::ColorOverLifetimeModule,
                       .Field("enabled", &ParticleSystem::ColorOverLifetimeModule::enabled)
                           .Field("color", &ParticleSystem::ColorOverLifetimeModule::color))
ENGINE_REGISTER_STRUCT(ParticleSystem::SizeOverLifetimeModule,
                       .Field("enabled", &ParticleSystem::SizeOverLifetimeModule::enabled)
                           .Field("size", &ParticleSystem::SizeOverLifetimeModule::size))
ENGINE_REGISTER_STRUCT(ParticleSystem::RotationOverLifetimeModule,
                       .Field("enabled", &ParticleSystem::RotationOverLifetimeModule::enabled)
                           .Field("z", &ParticleSystem::RotationOverLifetimeModule::z))
ENGINE_REGISTER_STRUCT(ParticleSystem::TrailModule,
                       .Field("enabled", &ParticleSystem::TrailModule::enabled)
                           .Field("lifetime", &ParticleSystem::TrailModule::lifetime)
                           .Field("minVertexDistance", &ParticleSystem::TrailModule::minVertexDistance)
                           .Field("widthOverTrail", &ParticleSystem::TrailModule::widthOverTrail)
                           .Field("colorOverTrail", &ParticleSystem::TrailModule::colorOverTrail)
                           .Field("inheritParticleColor", &ParticleSystem::TrailModule::inheritParticleColor)
                           .Field("dieWithParticles", &ParticleSystem::TrailModule::dieWithParticles))
ENGINE_REGISTER(ParticleSystem, Behaviour,
                .Field("main", &ParticleSystem::main)
                    .Field("emission", &ParticleSystem::emission)
                    .Field("shape", &ParticleSystem::shape)
                    .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
                    .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
                    .Field("rotationOverLifetime", &ParticleSystem::rotationOverLifetime)
                    .Field("trails", &ParticleSystem::trails)
                    .Field("randomSeed", &ParticleSystem::randomSeed)
                    .Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed))
ENGINE_REGISTER(ParticleSystemRenderer, Renderer2D,
                .Field("sprite", &ParticleSystemRenderer::sprite)
                    .Field("blendMode", &ParticleSystemRenderer::blendMode)
                    .Field("maxParticleSize", &ParticleSystemRenderer::maxParticleSize)
                    .Field("drawOverInterface", &ParticleSystemRenderer::drawOverInterface))

}  // namespace engine
