// Particle effects: a 2D particle system with the modules the game's effects use, and the
// renderer component that draws it.
//
// A ParticleSystem runs for `main.duration` seconds per cycle (looping or not), emits by rate and
// bursts from a circle, cone, edge or box, moves its particles under gravity and draws each as a
// tinted sprite quad, optionally with a trail. When a non-looping system has finished and its
// last particle and trail have gone, it stops and carries out `main.stopAction` (the end
// notification): nothing, deactivate the object, destroy it, or send "OnParticleSystemStopped"
// to the object's components.
//
// 2D conventions: a cone emits along the shape's local +y (its axis), spreading by `angle` to
// either side; rotation of the shape is its z angle. Trail lifetime is in seconds.
//
// Scene fields, as nested objects: "main", "emission", "shape", "colorOverLifetime",
// "sizeOverLifetime", "rotationOverLifetime", "trails", plus "randomSeed" and
// "useAutoRandomSeed". A MinMaxCurve is written as a number (constant), [min, max] (two
// constants), or {"mode": 0-3, "constant", "constantMin", "constantMax", "curve", "curveMin",
// "curveMax", "curveMultiplier"}.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/animation_curve.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/type_info.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"

namespace engine {

class Camera;
class Renderer;

enum class ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

struct MinMaxCurve {
    ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
    float constant = 0;
    float constantMin = 0;
    float constantMax = 0;
    AnimationCurve curve;
    AnimationCurve curveMin;
    AnimationCurve curveMax;
    float curveMultiplier = 1;

    MinMaxCurve() = default;
    MinMaxCurve(float c) : constant(c), constantMin(c), constantMax(c) {}  // NOLINT: as scenes write it
    static MinMaxCurve TwoConstants(float lo, float hi);
    static MinMaxCurve Curve(AnimationCurve c, float multiplier = 1);
    static MinMaxCurve TwoCurves(AnimationCurve lo, AnimationCurve hi, float multiplier = 1);

    // t: normalized time (0..1) along the curve; lerp: the random point between min and max.
    float Evaluate(float t, float lerp = 0) const;
    // The largest value it can give (curves by their keys).
    float Max() const;
};

// Colour keys and alpha keys, each linear between keys, clamped outside them.
struct Gradient {
    struct ColorKey {
        Color color = Color::white();
        float time = 0;
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
    };
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    Color Evaluate(float t) const;
};

enum class ParticleSystemGradientMode { Color = 0, Gradient = 1, TwoColors = 2, RandomColor = 4 };

struct MinMaxGradient {
    ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
    Color color = Color::white();
    Color colorMin = Color::white();
    Color colorMax = Color::white();
    Gradient gradient;

    MinMaxGradient() = default;
    MinMaxGradient(Color c) : color(c), colorMin(c), colorMax(c) {}  // NOLINT
    Color Evaluate(float t, float lerp = 0) const;
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemStopAction { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemShapeType { Sphere = 0, Cone = 4, Box = 5, Circle = 10, Edge = 12 };

struct ParticleBurst {
    float time = 0;
    MinMaxCurve count = MinMaxCurve(30);
    int cycleCount = 1;  // 0: every repeatInterval for ever
    float repeatInterval = 0.01f;
    float probability = 1;
};

class ParticleSystem : public Behaviour {
public:
    struct MainModule {
        float duration = 5;
        bool loop = true;
        bool prewarm = false;
        MinMaxCurve startDelay = MinMaxCurve(0);
        MinMaxCurve startLifetime = MinMaxCurve(5);
        MinMaxCurve startSpeed = MinMaxCurve(5);
        MinMaxCurve startSize = MinMaxCurve(1);
        MinMaxCurve startRotation = MinMaxCurve(0);  // degrees
        MinMaxGradient startColor;
        MinMaxCurve gravityModifier = MinMaxCurve(0);
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        float simulationSpeed = 1;
        bool useUnscaledTime = false;
        bool playOnAwake = true;
        int maxParticles = 1000;
        ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    };
    struct EmissionModule {
        bool enabled = true;
        MinMaxCurve rateOverTime = MinMaxCurve(10);  // over the cycle's normalized time
        std::vector<ParticleBurst> bursts;
    };
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1;
        float radiusThickness = 1;  // 0: from the rim only; 1: from anywhere inside
        float angle = 25;           // cone half-angle, degrees
        float arc = 360;            // circle arc, degrees from +x counter-clockwise
        Vector3 position;
        Vector3 rotation;                // z is used
        Vector3 scale = Vector3::one();  // box size
        float randomDirectionAmount = 0;
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        MinMaxGradient color;
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve size = MinMaxCurve(1);
    };
    struct RotationOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve z = MinMaxCurve(0);  // degrees per second
    };
    struct TrailModule {
        bool enabled = false;
        MinMaxCurve lifetime = MinMaxCurve(1);  // seconds
        float minVertexDistance = 0.2f;
        MinMaxCurve widthOverTrail = MinMaxCurve(1);  // × the particle's size
        MinMaxGradient colorOverTrail;
        bool inheritParticleColor = true;
        bool dieWithParticles = true;
    };

    struct Particle {
        Vector3 position;  // in the simulation space
        Vector3 velocity;
        float startLifetime = 1;
        float remainingLifetime = 1;
        float startSize = 1;
        Color startColor = Color::white();
        float rotation = 0;  // degrees
        float angularVelocity = 0;
        uint32_t randomSeed = 0;
        float trailLifetime = 0;
        std::vector<Vector3> trail;  // oldest first
        std::vector<float> trailAge;
        float age() const { return startLifetime - remainingLifetime; }
        float normalizedAge() const { return startLifetime > 0 ? age() / startLifetime : 1.0f; }
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    TrailModule trails;
    int randomSeed = 0;
    bool useAutoRandomSeed = true;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits now, wherever the system is in its cycle.
    void Emit(int count);
    // Advances by t seconds at once (in small steps), as if that much time had passed.
    void Simulate(float t, bool withChildren = true, bool restart = true);
    // Still playing, or particles or trails left (also in children).
    bool IsAlive(bool withChildren = true) const;

    bool isPlaying() const { return playing_ && !paused_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return static_cast<float>(time_); }
    const std::vector<Particle>& particles() const { return particles_; }

    // The particle's current size and colour (start values with the lifetime modules applied).
    float ParticleSize(const Particle& p) const;
    Color ParticleColor(const Particle& p) const;
    // Where a particle is in the world.
    Vector3 WorldPosition(const Vector3& simulationPosition) const;

    // One simulation step of dt seconds (the frame does this; tests may too).
    void Step(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Steps every playing system by the frame's time.
    static void UpdateAll();
    static const std::vector<ParticleSystem*>& active();

private:
    void Restart();
    void EmitOne(const Transform::Affine& m);
    void Finish();
    float SystemTime01() const;
    float Rand() { return rng_.NextFloat(); }
    template <typename F>
    void ForSelfAndChildren(bool withChildren, F&& f);

    std::vector<Particle> particles_;
    Random rng_{0};
    double time_ = 0;
    double delay_ = 0;
    double emitAccumulator_ = 0;
    std::vector<int> burstsDone_;
    bool playing_ = false;
    bool stopPending_ = false;  // stopped by a call; the end notification follows the last particle
    bool emitting_ = false;
    bool paused_ = false;
    bool firstStep_ = true;
    bool everPlayed_ = false;
    Vector3 lastEmitterPosition_;
};

// Draws a particle system's particles and trails (added automatically with the system).
class ParticleSystemRenderer : public Renderer2D {
public:
    std::shared_ptr<Sprite> sprite;  // null: a soft round dot
    BlendMode blendMode = BlendMode::Alpha;
    float maxParticleSize = 0.5f;  // fraction of the view's height a particle may cover
    // Drawn after every canvas instead of among the world's pictures, through the deepest camera
    // that sees its layer: an effect that must show over the interface (the touch effect).
    bool drawOverInterface = false;

    // Draws through the camera: particles as quads, trails as lines.
    void Draw(Renderer& r, const Camera& camera) const;

    static const std::vector<ParticleSystemRenderer*>& active();
    void OnEngineActivate() override;
    void OnEngineDeactivate() override;
};

// The round dot particles use when no sprite is set.
std::shared_ptr<Texture2D> DefaultParticleTexture();

// Scene-file forms of curves and gradients (see the top of this file).
template <>
struct FieldCodec<MinMaxCurve> {
    static void Read(const Json& j, MinMaxCurve& v, LoadContext& ctx);
};
template <>
struct FieldCodec<MinMaxGradient> {
    static void Read(const Json& j, MinMaxGradient& v, LoadContext& ctx);
};

}  // namespace engine
